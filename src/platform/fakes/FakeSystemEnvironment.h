#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/SystemEnvironment.h"

namespace fs {

// Module path, display names, registry keys and clock as the test sets them.
class FakeSystemEnvironment : public SystemEnvironment {
 public:
  std::string modulePath = "C:\\Windows\\System32\\Sunset Movies.scr";
  std::map<std::string, std::string> displayNames;  // path -> shell display name
  std::map<std::string, std::string> machineKeys;   // key path -> default value text
  std::set<std::string> unopenableKeys;             // keys that exist but refuse reading
  uint32_t millisecondsOfDay = 12345678;

  std::vector<std::string> keysAsked;  // every key path asked for, in order
  std::vector<std::string> displayNamesAsked;

  std::string moduleFileName() override { return modulePath; }
  bool shellDisplayName(const std::string& path, std::string& name) override;
  bool readMachineKeyDefault(const std::string& subKey, std::string& value) override;
  uint32_t utcMillisecondsOfDay() override { return millisecondsOfDay; }
};

}  // namespace fs
