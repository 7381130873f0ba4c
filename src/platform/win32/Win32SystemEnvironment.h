#pragma once
#include "platform/SystemEnvironment.h"

namespace fs {

// Module path, shell display name, registry and clock over the Win32 API (ANSI calls).
class Win32SystemEnvironment : public SystemEnvironment {
 public:
  std::string moduleFileName() override;
  bool shellDisplayName(const std::string& path, std::string& name) override;
  bool readMachineKeyDefault(const std::string& subKey, std::string& value) override;
  uint32_t utcMillisecondsOfDay() override;

  // The one instance the program uses.
  static Win32SystemEnvironment& instance();
};

}  // namespace fs
