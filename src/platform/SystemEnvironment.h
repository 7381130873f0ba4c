#pragma once
#include <cstdint>
#include <string>

namespace fs {

// What the settings store asks of the system besides files.
class SystemEnvironment {
 public:
  virtual ~SystemEnvironment() = default;

  // The full path of the running executable.
  virtual std::string moduleFileName() = 0;

  // The name under which the shell shows the file at `path`; false when the shell gives none.
  virtual bool shellDisplayName(const std::string& path, std::string& name) = 0;

  // The default (unnamed) value of the key `subKey` (no leading "\") under HKEY_LOCAL_MACHINE,
  // opened for reading only. False when the key does not exist or cannot be opened for reading.
  // When the key opens, `value` is the text of a string value up to its first NUL, or empty when
  // the default value is absent or is not a string.
  virtual bool readMachineKeyDefault(const std::string& subKey, std::string& value) = 0;

  // Milliseconds since midnight of the current system time in UTC.
  virtual uint32_t utcMillisecondsOfDay() = 0;
};

}  // namespace fs
