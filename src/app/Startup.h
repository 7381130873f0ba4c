#pragma once
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace fs {

// The effects start-up needs, in the order it needs them. The Win32 program implements them; the
// tests record them.
class StartupServices {
 public:
  virtual ~StartupServices() = default;
  // Creates the named single-instance mutex; false when another copy already holds it (the
  // handle just returned is closed again). Any other outcome lets start-up go on.
  virtual bool acquireSingleInstance() = 0;
  virtual intptr_t foregroundWindow() = 0;
  virtual void loadSettings() = 0;
  virtual void changePassword(int32_t hostWindow) = 0;
  virtual void initializeApplication() = 0;
  // Creates the main window of the mode (not called for the password change).
  virtual void createMainWindow(const CommandLine& commandLine) = 0;
  // Runs the message loop until the main window closes; returns at once without one.
  virtual void runMessageLoop() = 0;
  virtual void setForegroundWindow(intptr_t window) = 0;
};

// The whole start-up sequence; returns the process's exit code (0 on every path).
int RunStartup(const std::vector<std::string>& args, StartupServices& services);

}  // namespace fs
