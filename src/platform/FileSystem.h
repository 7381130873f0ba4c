#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace fs {

// The file operations of the settings store. Paths are 8-bit text in the system's ANSI code page,
// with "\" between folders.
class FileSystem {
 public:
  enum class ReadResult { Ok, Missing, Failed, TooLarge };
  static constexpr size_t kMaxListedFiles = 1000000;

  virtual ~FileSystem() = default;

  // The whole file's bytes, at most `limit` of them: a larger file gives TooLarge and no bytes.
  virtual ReadResult readFile(const std::string& path, size_t limit, std::string& bytes) = 0;

  // Writes `bytes` to a new file beside `path`, then puts it in place of `path` in one step. On
  // failure the old file (if any) is left as it was and the file beside it is removed. A
  // read-only file is not replaced.
  virtual bool replaceFile(const std::string& path, const std::string& bytes) = 0;

  // Whether `path` names an existing file (not a folder); relative to the current folder.
  virtual bool fileExists(const std::string& path) = 0;
  // Whether `path` names an existing folder; a final "\" is allowed.
  virtual bool folderExists(const std::string& path) = 0;

  // The names (without folder) of the files in `folder` (ending with "\") that match `mask`
  // ("*.jpg"; the match ignores letter case), in the order of the system's search. Folders and the
  // entries "." and ".." are left out; files of every attribute are listed. At most
  // kMaxListedFiles names are given.
  virtual std::vector<std::string> listFiles(const std::string& folder, const std::string& mask) = 0;

  // The user's collation of two names, ignoring letter case: <0, 0 or >0.
  virtual int compareNames(const std::string& a, const std::string& b) = 0;
};

}  // namespace fs
