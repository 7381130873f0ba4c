/*
 * Gives the executable's path, a file's shell display name, the default string of a machine
 * registry key and the UTC time of day over the ANSI Win32 calls. Each call stands alone; a local
 * key owner closes the registry key on every return path. instance() returns a function-local
 * static built on first use.
 */
#include "platform/win32/Win32SystemEnvironment.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

namespace fs {

namespace {

// Owns one open registry key.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (key_) RegCloseKey(key_);
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  bool open(HKEY root, const std::string& subKey, REGSAM access) {
    return RegOpenKeyExA(root, subKey.c_str(), 0, access, &key_) == ERROR_SUCCESS;
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// A registry string longer than this is not a folder path; it reads as absent.
constexpr DWORD kMaxRegistryText = 64 * 1024;

}  // namespace

std::string Win32SystemEnvironment::moduleFileName() {
  std::vector<char> buffer(MAX_PATH + 1);
  for (;;) {
    // The buffer starts at 261 and doubles (522, 1044, ... 33408) while the path fills it.
    DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    // A result shorter than size - 1 cannot have been cut off.
    if (n < buffer.size() - 1) return std::string(buffer.data(), n);
    // Past 32768 characters the possibly cut path is returned as it is.
    if (buffer.size() >= 32768) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

bool Win32SystemEnvironment::shellDisplayName(const std::string& path, std::string& name) {
  SHFILEINFOA info;
  ZeroMemory(&info, sizeof info);
  if (SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) == 0) return false;
  size_t length = 0;
  while (length < sizeof info.szDisplayName && info.szDisplayName[length] != '\0') ++length;
  name.assign(info.szDisplayName, length);
  return true;
}

bool Win32SystemEnvironment::readMachineKeyDefault(const std::string& subKey, std::string& value) {
  value.clear();
  RegistryKey key;
  if (!key.open(HKEY_LOCAL_MACHINE, subKey, KEY_QUERY_VALUE)) return false;
  DWORD type = 0;
  DWORD size = 0;
  // The first query passes no buffer, only to learn the type and size.
  if (RegQueryValueExA(key.get(), nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return true;  // no default value
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size > kMaxRegistryText) return true;
  // One extra zero byte keeps the data terminated even if the stored string is not.
  std::vector<char> data(size + 1, '\0');
  DWORD got = size;
  if (RegQueryValueExA(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                       &got) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return true;
  // The value can change between the two queries, so the count is held to the buffer.
  if (got > size) got = size;
  size_t length = 0;
  while (length < got && data[length] != '\0') ++length;
  value.assign(data.data(), length);
  return true;
}

uint32_t Win32SystemEnvironment::utcMillisecondsOfDay() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  // 13:05:07.250 gives ((13*60+5)*60+7)*1000+250 = 47107250; the range is 0 to 86399999.
  return ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds;
}

Win32SystemEnvironment& Win32SystemEnvironment::instance() {
  static Win32SystemEnvironment system;
  return system;
}

}  // namespace fs
