/*
 * Reads, replaces, checks, lists and compares files with the ANSI Win32 calls. Reads and writes
 * move at most 1 << 24 bytes (16 MiB) per call, so each count fits the DWORD the calls take, and a
 * local handle owner closes the file on every return path. replaceFile writes a sibling ".tmp"
 * file, flushes and closes it, and only then moves it over the target, so a failed write leaves
 * the target untouched. instance() returns a function-local static built on first use.
 */
#include "platform/win32/Win32FileSystem.h"

#include <windows.h>

#include <algorithm>

namespace fs {

namespace {

// Owns one file handle.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() { close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Can be called early to learn whether CloseHandle succeeded; it resets the handle so the
  // destructor does not close it a second time.
  bool close() {
    bool ok = true;
    if (valid()) ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// A pattern never counts as an existing file or folder in the checks below.
bool hasWildcard(const std::string& path) {
  return path.find_first_of("*?") != std::string::npos;
}

}  // namespace

FileSystem::ReadResult Win32FileSystem::readFile(const std::string& path, size_t limit,
                                                 std::string& bytes) {
  // Every result but Ok leaves `bytes` empty: it is cleared here and again when a read fails.
  bytes.clear();
  // The share flags let other processes keep reading and writing the file while it is open.
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    DWORD err = GetLastError();
    // Only a missing file or folder gives Missing; access or sharing errors give Failed.
    return (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) ? ReadResult::Missing
                                                                         : ReadResult::Failed;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return ReadResult::Failed;
  // With limit 1000, a 1000-byte file is read and a 1001-byte file is TooLarge without reading
  // anything.
  if (static_cast<unsigned long long>(size.QuadPart) > limit) return ReadResult::TooLarge;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    // A 40 MiB file is read as 16, 16 and 8 MiB.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    DWORD got = 0;
    if (!ReadFile(file.get(), &bytes[done], chunk, &got, nullptr)) {
      bytes.clear();
      return ReadResult::Failed;
    }
    if (got == 0) break;  // the file shrank while we read it
    done += got;
  }
  // Cuts `bytes` to what was read if the file shrank; a file that grew is cut at the size measured
  // above.
  bytes.resize(done);
  return ReadResult::Ok;
}

bool Win32FileSystem::replaceFile(const std::string& path, const std::string& bytes) {
  // A read-only file stays as it is, as it would for a write into the file itself.
  DWORD attr = GetFileAttributesA(path.c_str());
  // A folder is refused too; a missing path passes and is created by the move.
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return false;
  // CREATE_ALWAYS below overwrites any existing file of this name.
  const std::string temp = path + ".tmp";
  {
    FileHandle file(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
      DWORD put = 0;
      // A short write counts as a failure; the bytes it did put are still added.
      ok = WriteFile(file.get(), bytes.data() + done, chunk, &put, nullptr) && put == chunk;
      done += put;
    }
    ok = ok && FlushFileBuffers(file.get());
    // close() is evaluated first, so the handle is closed even when an earlier step already
    // failed.
    ok = file.close() && ok;
    if (!ok) {
      DeleteFileA(temp.c_str());
      return false;
    }
  }
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move is flushed to disk.
  if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

bool Win32FileSystem::fileExists(const std::string& path) {
  if (path.empty() || hasWildcard(path)) return false;
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileSystem::folderExists(const std::string& path) {
  if (path.empty() || hasWildcard(path)) return false;
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> Win32FileSystem::listFiles(const std::string& folder,
                                                    const std::string& mask) {
  std::vector<std::string> names;
  std::string pattern = folder;
  // "C:\x" with "*.swf" gives "C:\x\*.swf"; an empty folder gives "\*.swf".
  if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
  pattern += mask;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // In a do-while, continue jumps to the condition, so the next entry is still fetched.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // also "." and ".."
    found.cFileName[MAX_PATH - 1] = '\0';
    names.emplace_back(found.cFileName);
  } while (names.size() < kMaxListedFiles && FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

int Win32FileSystem::compareNames(const std::string& a, const std::string& b) {
  int r = CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                         b.data(), static_cast<int>(b.size()));
  // CompareStringA returns 1, 2 or 3 for less, equal, greater; minus CSTR_EQUAL (2) that gives -1,
  // 0 or 1, so "readme" against "README" gives 0.
  if (r == 0) return a.compare(b);  // the call failed: fall back to byte order
  return r - CSTR_EQUAL;
}

Win32FileSystem& Win32FileSystem::instance() {
  static Win32FileSystem files;
  return files;
}

}  // namespace fs
