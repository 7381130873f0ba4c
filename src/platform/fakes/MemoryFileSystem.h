#pragma once
#include <map>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace fs {

// An in-memory tree of files and folders for the native tests. Paths compare without regard to
// ASCII letter case, as on Windows; a relative path is taken relative to `currentFolder`.
class MemoryFileSystem : public FileSystem {
 public:
  std::string currentFolder = "C:\\Work\\";

  // Adds or overwrites a file, creating its folders.
  void addFile(const std::string& path, const std::string& bytes = std::string());
  void addFolder(const std::string& path);
  void removeFile(const std::string& path);
  bool hasFile(const std::string& path) const;
  // The bytes of a file; empty when there is none.
  std::string contents(const std::string& path) const;
  // Every file path, as added.
  std::vector<std::string> filePaths() const;

  // Failure injection.
  bool failReplace = false;            // every replaceFile fails
  std::set<std::string> unreadable;    // lower-cased full paths whose read fails
  int replaceCalls = 0;
  int readCalls = 0;

  ReadResult readFile(const std::string& path, size_t limit, std::string& bytes) override;
  bool replaceFile(const std::string& path, const std::string& bytes) override;
  bool fileExists(const std::string& path) override;
  bool folderExists(const std::string& path) override;
  std::vector<std::string> listFiles(const std::string& folder, const std::string& mask) override;
  int compareNames(const std::string& a, const std::string& b) override;

  // The full, lower-cased form of a path, folders without a final "\".
  std::string key(const std::string& path) const;

 private:
  struct File {
    std::string path;
    std::string bytes;
  };
  std::unordered_map<std::string, File> files_;
  std::set<std::string> folders_;
  std::map<std::string, std::vector<std::string>> children_;  // folder key -> file names, in order
};

// Wildcard match of "*" and "?" ignoring ASCII letter case.
bool matchesMask(const std::string& name, const std::string& mask);

}  // namespace fs
