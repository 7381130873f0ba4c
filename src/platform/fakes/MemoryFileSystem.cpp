/*
 * Implements the file system in memory. key() reduces every path to a full, lower-cased string.
 * files_ maps keys to files and keeps each path as it was added, folders_ holds every folder key
 * up to the drive, and children_ lists file names per folder in insertion order, which is the
 * order listFiles returns. addFile and removeFile keep files_ and children_ in step. The
 * FileSystem overrides read these maps, count their calls and honour the injected failures.
 */
#include "platform/fakes/MemoryFileSystem.h"

#include <algorithm>

namespace fs {

namespace {

// Only ASCII letters change; bytes above 127 pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string s) {
  for (char& c : s) c = lower(c);
  return s;
}

// Splits at the last backslash or colon, so "C:a.txt" gives "a.txt".
std::string nameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "c:\work\a.txt" gives "c:\work", "c:\work" gives "c:", and "c:" gives the empty string.
std::string parentOf(const std::string& key) {
  size_t slash = key.find_last_of('\\');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

// Example: "Photo.JPG" against "*.jpg" lets the star absorb "Photo", retrying one character
// further each time a later character fails, until ".JPG" matches ".jpg" without regard to case.
// "?" matches any one character.
bool matchesMask(const std::string& name, const std::string& mask) {
  // Iterative match with one backtrack point for the last "*".
  size_t n = 0, m = 0, starM = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || lower(mask[m]) == lower(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// A path is absolute when its second character is ':' or it starts with '\'; otherwise
// currentFolder is put in front. Trailing backslashes are trimmed only while the key is longer
// than 3 characters, so "C:\" stays "c:\" and "a.txt" becomes "c:\work\a.txt".
std::string MemoryFileSystem::key(const std::string& path) const {
  std::string full = path;
  bool absolute = (full.size() >= 2 && full[1] == ':') || (!full.empty() && full[0] == '\\');
  if (!absolute) full = currentFolder + full;
  while (full.size() > 3 && full.back() == '\\') full.pop_back();
  return lowered(full);
}

void MemoryFileSystem::addFolder(const std::string& path) {
  std::string k = key(path);
  // Climbs toward the drive and stops at the first folder already present, since its ancestors
  // were inserted with it, or at the empty parent of "c:".
  while (!k.empty() && folders_.insert(k).second) {
    std::string parent = parentOf(k);
    if (parent == k) break;
    k = parent;
  }
}

void MemoryFileSystem::addFile(const std::string& path, const std::string& bytes) {
  std::string k = key(path);
  std::string parent = parentOf(k);
  addFolder(parent);
  auto it = files_.find(k);
  if (it == files_.end()) {
    // A new file keeps the path as given and appends its name to the parent's list. An overwrite
    // changes only the bytes, keeping the first path and the file's place in the list.
    files_[k] = File{path, bytes};
    children_[parent].push_back(nameOf(path));
  } else {
    it->second.bytes = bytes;
  }
}

void MemoryFileSystem::removeFile(const std::string& path) {
  std::string k = key(path);
  auto it = files_.find(k);
  if (it == files_.end()) return;
  // The stored name is compared without regard to case, and every matching entry in the parent's
  // list is removed.
  const std::string name = lowered(nameOf(it->second.path));
  files_.erase(it);
  auto& list = children_[parentOf(k)];
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&name](const std::string& n) { return lowered(n) == name; }),
             list.end());
}

// Unlike fileExists, wildcards and a trailing backslash are not rejected here; the key simply
// trims the backslash.
bool MemoryFileSystem::hasFile(const std::string& path) const { return files_.count(key(path)) > 0; }

std::string MemoryFileSystem::contents(const std::string& path) const {
  auto it = files_.find(key(path));
  return it == files_.end() ? std::string() : it->second.bytes;
}

std::vector<std::string> MemoryFileSystem::filePaths() const {
  std::vector<std::string> paths;
  for (const auto& f : files_) paths.push_back(f.second.path);
  return paths;
}

FileSystem::ReadResult MemoryFileSystem::readFile(const std::string& path, size_t limit,
                                                  std::string& bytes) {
  ++readCalls;
  // bytes is emptied on every path. A path listed in unreadable fails even when no such file
  // exists, and a size equal to limit is still Ok.
  bytes.clear();
  std::string k = key(path);
  if (unreadable.count(k)) return ReadResult::Failed;
  auto it = files_.find(k);
  if (it == files_.end()) return ReadResult::Missing;
  if (it->second.bytes.size() > limit) return ReadResult::TooLarge;
  bytes = it->second.bytes;
  return ReadResult::Ok;
}

bool MemoryFileSystem::replaceFile(const std::string& path, const std::string& bytes) {
  ++replaceCalls;
  if (failReplace) return false;
  std::string k = key(path);
  // Fails when the path is itself a folder or its parent folder does not exist; otherwise the
  // write always succeeds.
  if (folders_.count(k) || !folders_.count(parentOf(k))) return false;
  addFile(path, bytes);
  return true;
}

bool MemoryFileSystem::fileExists(const std::string& path) {
  // A name with wildcards or a trailing backslash never counts as a file.
  if (path.empty() || path.find_first_of("*?") != std::string::npos) return false;
  if (path.back() == '\\') return false;
  return files_.count(key(path)) > 0;
}

bool MemoryFileSystem::folderExists(const std::string& path) {
  // A trailing backslash is allowed because key() trims it.
  if (path.empty() || path.find_first_of("*?") != std::string::npos) return false;
  return folders_.count(key(path)) > 0;
}

std::vector<std::string> MemoryFileSystem::listFiles(const std::string& folder,
                                                     const std::string& mask) {
  std::vector<std::string> names;
  auto it = children_.find(key(folder));
  if (it == children_.end()) return names;
  for (const std::string& name : it->second) {
    // Stops once kMaxListedFiles names have been collected.
    if (names.size() >= kMaxListedFiles) break;
    if (matchesMask(name, mask)) names.push_back(name);
  }
  return names;
}

// Byte order after ASCII lowering, with a shorter prefix first: "abc" against "ABCd" gives -1.
int MemoryFileSystem::compareNames(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(lower(a[i]));
    unsigned char y = static_cast<unsigned char>(lower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace fs
