/*
 * Answers shell display names and machine registry defaults from the test's maps, logging every
 * request first so a test can check what was asked even when the answer is false.
 */
#include "platform/fakes/FakeSystemEnvironment.h"

namespace fs {

bool FakeSystemEnvironment::shellDisplayName(const std::string& path, std::string& name) {
  displayNamesAsked.push_back(path);
  auto it = displayNames.find(path);
  if (it == displayNames.end()) return false;
  name = it->second;
  return true;
}

bool FakeSystemEnvironment::readMachineKeyDefault(const std::string& subKey, std::string& value) {
  keysAsked.push_back(subKey);
  // Cleared before any failure, so a false answer always leaves value empty. A key in both
  // unopenableKeys and machineKeys reads as unopenable.
  value.clear();
  if (unopenableKeys.count(subKey)) return false;
  auto it = machineKeys.find(subKey);
  if (it == machineKeys.end()) return false;
  value = it->second;
  return true;
}

}  // namespace fs
