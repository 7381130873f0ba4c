/*
 * Creates a uniquely named folder inside the system's temporary folder when constructed, and
 * deletes it with all its files and subfolders when destroyed. The name joins the process id with
 * a counter shared by all instances, so folders made in one process differ, and so do those of
 * test processes running side by side. write and read take names relative to the folder.
 */
#pragma once
#include <windows.h>

#include <string>

namespace fs {

// A fresh folder under the temporary folder, removed with everything in it afterwards.
class Win32TestFolder {
 public:
  Win32TestFolder() {
    char temp[MAX_PATH + 1];
    GetTempPathA(sizeof temp, temp);
    static int counter = 0;
    // For process 1234, the second folder is <temp>fs-settings-1234-2\. The trailing backslash
    // lets write, read and removeTree append names directly.
    path_ = std::string(temp) + "fs-settings-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter) + "\\";
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~Win32TestFolder() { removeTree(path_); }
  const std::string& path() const { return path_; }

  void write(const std::string& name, const std::string& bytes) const {
    HANDLE h = CreateFileA((path_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
  }
  std::string read(const std::string& name) const {
    std::string bytes;
    HANDLE h = CreateFileA((path_ + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A missing file yields an empty string, exactly as an empty file does.
    if (h == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(h);
    return bytes;
  }

 private:
  static void removeTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    // Because the folder ends in a backslash, this pattern lists every entry inside it. "." and
    // ".." are skipped so the recursion stays below the folder.
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string full = folder + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          removeTree(full + "\\");
        } else {
          // Clearing the attributes first lets read-only files be deleted. The RemoveDirectoryA
          // call below succeeds only once the folder is empty.
          SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(full.c_str());
        }
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
  }
  std::string path_;
};

}  // namespace fs
