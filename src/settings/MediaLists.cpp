/*
 * Builds media lists from a settings section. Each key is resolved to an existing path or address
 * and filtered by its enabled flag. Picture folders and shortcut folders are expanded into their
 * files or addresses. CollatedIndex keeps a sorted copy of one list's entries, merged in batches,
 * so a folder's pictures are checked against the whole list by binary search. One index serves all
 * picture folders of a BuildMediaList call and catches up with entries that other branches
 * appended in between.
 */
#include "settings/MediaLists.h"

#include <algorithm>

#include "settings/ProfileFile.h"
#include "settings/SettingsStore.h"

namespace fs {

namespace {

bool startsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Every "**" becomes "=", left to right without overlap.
void replaceDoubleStars(std::string& entry) {
  size_t at = entry.find("**");
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(entry.size());
  size_t from = 0;
  while (at != std::string::npos) {
    // For example, a**b****c becomes a=b==c. The search resumes just after each pair, so three
    // stars become = followed by *.
    out.append(entry, from, at - from).push_back('=');
    from = at + 2;
    at = entry.find("**", from);
  }
  out.append(entry, from, std::string::npos);
  entry.swap(out);
}

}  // namespace

void CollatedIndex::mergeIn(std::vector<std::string> entries) {
  if (entries.empty()) return;
  // The batch is sorted on its own, then merged with sorted_ in linear time. On ties std::merge
  // takes from sorted_ first.
  std::stable_sort(entries.begin(), entries.end(), less_);
  std::vector<std::string> merged;
  merged.reserve(sorted_.size() + entries.size());
  std::merge(std::make_move_iterator(sorted_.begin()), std::make_move_iterator(sorted_.end()),
             std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()),
             std::back_inserter(merged), less_);
  sorted_.swap(merged);
}

void CollatedIndex::catchUp(const MediaList& list) {
  if (seen_ > list.size()) {  // the list was emptied: start again
    sorted_.clear();
    seen_ = 0;
  }
  // Only entries from position seen_ onward are merged, so entries before seen_ are taken to be
  // unchanged since the last call.
  if (seen_ == list.size()) return;
  mergeIn(std::vector<std::string>(list.begin() + static_cast<std::ptrdiff_t>(seen_), list.end()));
  seen_ = list.size();
}

bool CollatedIndex::contains(const std::string& entry) const {
  auto at = std::lower_bound(sorted_.begin(), sorted_.end(), entry, less_);
  // lower_bound gives the first entry not less than the one sought. That entry is equal only if
  // the sought entry is not less than it either.
  return at != sorted_.end() && !less_(entry, *at);
}

void CollatedIndex::appendNew(const std::vector<std::string>& entries, MediaList& list) {
  catchUp(list);
  std::vector<std::string> added;
  for (const std::string& entry : entries) {
    if (contains(entry)) continue;
    // added is not yet merged into sorted_. This test against its last entry is what stops an
    // equal entry that directly follows it from being appended twice.
    if (!added.empty() && !less_(added.back(), entry) && !less_(entry, added.back())) continue;
    added.push_back(entry);
    list.push_back(entry);
  }
  // The list now ends with exactly the entries in added. Setting seen_ before merging added keeps
  // seen_ and sorted_ in step without taking those entries in twice.
  seen_ = list.size();
  mergeIn(std::move(added));
}

bool ResolveMediaPath(SettingsStore& store, std::string& entry) {
  FileSystem& files = *store.files;
  replaceDoubleStars(entry);
  if (entry.empty()) return false;
  // Anything holding a scheme separator is accepted as it is, with no check.
  if (entry.find("://") != std::string::npos) return true;
  // A trailing backslash marks a folder, which must exist.
  if (entry.back() == '\\') return files.folderExists(entry);
  // A resource entry is checked by the name after the prefix, but the entry keeps its prefix.
  if (startsWith(entry, kResourcePrefix))
    return files.fileExists(entry.substr(std::char_traits<char>::length(kResourcePrefix)));
  if (files.fileExists(entry)) return true;
  // When the path does not exist, the part FileNamePart takes is tried in the application folder,
  // then in the install folder's sample folder. The first one found replaces the entry.
  const std::string name(FileNamePart(entry));
  for (const std::string& candidate :
       {store.AppFolder + name, store.InstallFolder + "sample\\" + name}) {
    if (files.fileExists(candidate)) {
      entry = candidate;
      return true;
    }
  }
  return false;
}

void ListFiles(FileSystem& files, const std::string& folder, const std::string& mask,
               std::vector<std::string>& list) {
  list.clear();
  std::string searchFolder = folder;
  // The folder is made to end in a backslash so the search runs inside it. An empty folder becomes
  // a lone backslash.
  if (searchFolder.empty() || searchFolder.back() != '\\') searchFolder += '\\';
  list = files.listFiles(searchFolder, mask);
}

void ExpandPictureFolder(SettingsStore& store, const std::string& folder, MediaList& list,
                         CollatedIndex* index) {
  FileSystem& files = *store.files;
  if (!files.folderExists(folder)) return;
  CollatedIndex local(files);
  // Without a caller's index a local one is used. On its first appendNew it takes in the whole
  // list, so duplicates are still checked against every entry.
  CollatedIndex& seen = index ? *index : local;
  std::vector<std::string> names;
  for (const char* mask : {"*.jpg", "*.gif", "*.bmp"}) {
    ListFiles(files, folder, mask, names);
    // stable_sort keeps the system's listing order among names that compareNames finds equal.
    std::stable_sort(names.begin(), names.end(), [&files](const std::string& a, const std::string& b) {
      return files.compareNames(a, b) < 0;
    });
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(folder + name);
    // Each mask's batch goes through appendNew separately, so GIF and BMP files are also checked
    // against the files already appended for the earlier masks.
    seen.appendNew(paths, list);
  }
}

void ExpandShortcutFolder(SettingsStore& store, const std::string& folder, MediaList& list) {
  FileSystem& files = *store.files;
  if (!files.folderExists(folder)) return;
  std::vector<std::string> names;
  ListFiles(files, folder, "*.url", names);
  for (const std::string& name : names) {
    // Each shortcut is read as a small INI file, capped at kMaxShortcutBytes. A larger or
    // unreadable file reads as empty and so gives no address.
    ProfileFile shortcut(files, folder + name, kMaxShortcutBytes);
    std::string address = shortcut.ReadText("InternetShortcut", "URL", "");
    if (!address.empty()) list.push_back(std::move(address));
  }
}

void BuildMediaList(SettingsStore& store, const std::string& section, MediaList& list) {
  const ProfileFile& ini = *store.SettingsIni;
  // The list being built is identified by its address in the store, so only these two lists get
  // folder expansion.
  const bool pictures = &list == &store.SaverSetting.PictureList;
  const bool web = &list == &store.SaverSetting.WebList;
  CollatedIndex pictureIndex(*store.files);
  ini.ListSectionKeys(section, store.KeyList);
  for (const std::string& key : store.KeyList) {
    std::string entry = key;
    // The flag below is read under the key as written, because entry may have been rewritten here.
    // A key that does not resolve is skipped whatever its flag.
    if (!ResolveMediaPath(store, entry)) continue;
    // The default is true, so a key whose value is missing or fails the number rule counts as
    // enabled.
    if (!ini.ReadFlag(section, key, true)) continue;
    if ((pictures || web) && store.files->folderExists(entry)) {
      if (pictures)
        ExpandPictureFolder(store, entry, list, &pictureIndex);
      else
        ExpandShortcutFolder(store, entry, list);
      continue;
    }
    // Resource entries are not kept in the web list.
    if (web && startsWith(entry, kResourcePrefix)) continue;
    list.push_back(std::move(entry));
  }
}

}  // namespace fs
