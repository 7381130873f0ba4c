#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"

namespace fs {

// One private-profile ("INI") file, kept parsed in memory: reads see earlier writes, and
// FlushFile rewrites the whole file in one step (written beside it, then put in its place).
//
// Format: lines end in CR LF (a lone LF or CR is read as a line end too, and kept as it was). A
// line "[name]" (blanks allowed around it) opens a section; a line "key=value" is an entry of the
// section above it; section and key names compare without regard to ASCII letter case; blanks at
// either end of a key or value are not part of it, and a value between a matching pair of double
// or single quotes is read without them. Lines that are neither (no "=", an empty key, a "[" with
// no "]") and entries before the first section are kept as they are but never read. Where a
// section or key stands twice, the first one is read and written. Bytes are kept as they are.
class ProfileFile {
 public:
  static constexpr size_t kMaxFileBytes = 64u * 1024 * 1024;  // larger files read as empty
  static constexpr size_t kMaxValueChars = 2047;               // longer values are cut
  static constexpr size_t kKeyListChars = 16384;                // names listed per section

  ProfileFile(FileSystem& files, std::string fileName);

  const std::string& fileName() const { return fileName_; }

  std::string ReadText(std::string_view section, std::string_view key,
                       std::string_view defaultValue) const;
  int32_t ReadNumber(std::string_view section, std::string_view key, int32_t defaultValue) const;
  bool ReadFlag(std::string_view section, std::string_view key, bool defaultValue) const;
  // Empties `keys`, then adds the section's key names in file order (within kKeyListChars).
  void ListSectionKeys(std::string_view section, std::vector<std::string>& keys) const;
  // Whether the section holds the key.
  bool HasKey(std::string_view section, std::string_view key) const;

  // Writes in memory; FlushFile puts them on disk. A value is cut at its first CR or LF (a
  // value cannot span lines). False when the section or key cannot be written as a line: empty,
  // holding CR or LF, a key holding "=" or a section holding "]".
  bool WriteText(std::string_view section, std::string_view key, std::string_view value);
  bool WriteNumber(std::string_view section, std::string_view key, int32_t value);
  bool WriteFlag(std::string_view section, std::string_view key, bool value);

  // Writes the whole file when anything changed since it was read or last flushed. False when
  // the file could not be replaced, and always when the file existed but could not be read (so
  // that it is never overwritten by what little we know of it); the file on disk is then as it was.
  bool FlushFile();

  // The file's bytes as FlushFile would write them.
  std::string Serialize() const;

 private:
  struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n", "\r", or empty for a last line without one
  };
  struct Section {
    bool hasHeader = false;
    Line header;
    std::vector<Line> body;
    std::unordered_map<std::string, size_t> keys;  // lower-cased key -> body line (first one)
  };

  void parse(const std::string& bytes);
  const Section* findSection(std::string_view section) const;
  const Line* findEntry(std::string_view section, std::string_view key) const;
  void terminateLastLine();

  FileSystem* files_;
  std::string fileName_;
  FileSystem::ReadResult readResult_;
  bool dirty_ = false;
  std::vector<Section> sections_;  // [0] holds the lines before the first section header
  std::unordered_map<std::string, size_t> sectionIndex_;  // lower-cased name -> first section
};

// The parts of an entry line; false for a line that is not an entry.
bool splitEntryLine(std::string_view line, std::string_view& key, std::string_view& value);
// A value as read: blanks trimmed, one matching pair of enclosing quotes removed.
std::string_view readableValue(std::string_view raw);

}  // namespace fs
