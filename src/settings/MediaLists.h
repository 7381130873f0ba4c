#pragma once
#include <vector>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "settings/SaverSetting.h"

namespace fs {

struct SettingsStore;

inline constexpr const char* kResourcePrefix = "(Resource) ";  // eleven characters
// An internet shortcut file is a few lines; a larger one is not read.
inline constexpr size_t kMaxShortcutBytes = 1024 * 1024;

// The entries of a list, kept sorted by the user's collation without regard to letter case, so
// that a picture folder's files can be tested against the whole list in n log n. It follows one
// list: entries appended to the list by others since its last use are taken in first.
class CollatedIndex {
 public:
  explicit CollatedIndex(FileSystem& files) : less_{&files} {}
  // Takes in the list's entries it has not seen yet.
  void catchUp(const MediaList& list);
  bool contains(const std::string& entry) const;
  // Appends to the list, in their order, the entries for which the list holds no equal entry
  // (nor an equal one appended just before it: equal entries of a sorted batch stand together).
  void appendNew(const std::vector<std::string>& entries, MediaList& list);

 private:
  struct Less {
    FileSystem* files;
    bool operator()(const std::string& a, const std::string& b) const {
      return files->compareNames(a, b) < 0;
    }
  };
  void mergeIn(std::vector<std::string> entries);
  Less less_;
  std::vector<std::string> sorted_;
  size_t seen_ = 0;
};

// Turns an entry of a media section into a usable path, in place; false when it is not usable.
bool ResolveMediaPath(SettingsStore& store, std::string& entry);
// Appends the usable, enabled entries of a media section to the list.
void BuildMediaList(SettingsStore& store, const std::string& section, MediaList& list);
// Appends the folder's JPEG, then GIF, then BMP files, each kind sorted, leaving out any the list
// holds already. `index`, when given, follows `list` across calls.
void ExpandPictureFolder(SettingsStore& store, const std::string& folder, MediaList& list,
                         CollatedIndex* index = nullptr);
// Appends the addresses of the folder's internet shortcut files, in the order the system lists them.
void ExpandShortcutFolder(SettingsStore& store, const std::string& folder, MediaList& list);
// Fills the list with the names of the folder's files that match the mask.
void ListFiles(FileSystem& files, const std::string& folder, const std::string& mask,
               std::vector<std::string>& list);

}  // namespace fs
