#pragma once
#include "platform/FileSystem.h"

namespace fs {

// The file operations over the Win32 API (ANSI calls).
class Win32FileSystem : public FileSystem {
 public:
  ReadResult readFile(const std::string& path, size_t limit, std::string& bytes) override;
  bool replaceFile(const std::string& path, const std::string& bytes) override;
  bool fileExists(const std::string& path) override;
  bool folderExists(const std::string& path) override;
  std::vector<std::string> listFiles(const std::string& folder, const std::string& mask) override;
  int compareNames(const std::string& a, const std::string& b) override;

  // The one instance the program uses.
  static Win32FileSystem& instance();
};

}  // namespace fs
