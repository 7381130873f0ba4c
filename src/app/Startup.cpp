#include "app/Startup.h"

namespace fs {

int RunStartup(const std::vector<std::string>& args, StartupServices& services) {
  if (!services.acquireSingleInstance()) return 0;

  const CommandLine commandLine =
      ParseCommandLine(args, [&services] { return services.foregroundWindow(); });

  // Settings are loaded in every mode before any window exists, the password change included.
  services.loadSettings();

  if (commandLine.RunMode == rmChangePassword && commandLine.HostWindow != 0) {
    services.changePassword(commandLine.HostWindow);
    return 0;
  }

  services.initializeApplication();
  // The password change without a host window has no window: the loop returns at once.
  if (commandLine.RunMode != rmChangePassword) services.createMainWindow(commandLine);
  services.runMessageLoop();

  if (commandLine.RunMode == rmSaver && commandLine.StartForeground != 0)
    services.setForegroundWindow(commandLine.StartForeground);
  return 0;
}

}  // namespace fs
