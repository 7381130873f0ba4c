#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fs {

// The run mode chosen by the screensaver arguments.
enum TRunMode : int32_t {
  rmConfig = 1,
  rmConfigForHost = 2,
  rmSaver = 3,
  rmPreview = 4,
  rmChangePassword = 5,
};

// What the command line selects. Window handles are the 32-bit values the host passes; 0 is none.
struct CommandLine {
  TRunMode RunMode = rmConfig;
  int32_t HostWindow = 0;
  intptr_t StartForeground = 0;
};

// Turns the arguments (program name excluded; empty arguments already dropped) into a run mode.
// `foregroundWindow` is asked once, and only when the mode is the full-screen saver.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::function<intptr_t()>& foregroundWindow);

// The second argument as a window handle by the settings file's number rule; 0 when malformed.
int32_t ReadHostWindow(const std::string& text);

}  // namespace fs
