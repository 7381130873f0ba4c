// Program entry of FlashSaver.scr: wires the start-up sequence to Win32.
#include <windows.h>
#include <objbase.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/Startup.h"
#include "forms/FlashConfigFormP.h"
#include "forms/FlashFullscreenFormP.h"
#include "forms/OtherPreviewFormP.h"
#include "host/HostServices.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32SystemEnvironment.h"
#include "settings/SettingsStore.h"
#include "ui/Application.h"

namespace {

const char kMutexName[] = "kelvarascreensaverflash";

// The Flash controls the player may use. A test build leaves out the built-in engine to show the
// path where no control can be created.
fs::FlashControlChoice flashControls() {
  fs::FlashControlChoice choice;
#ifdef FLASHSAVER_WITHOUT_ENGINE_CONTROL
  choice.engine = false;
#endif
  return choice;
}

class Win32StartupServices : public fs::StartupServices {
 public:
  bool acquireSingleInstance() override {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      if (mutex) CloseHandle(mutex);
      return false;
    }
    // The handle stays open for the life of the process: its existence is the signal.
    return true;
  }

  intptr_t foregroundWindow() override {
    return reinterpret_cast<intptr_t>(GetForegroundWindow());
  }

  void loadSettings() override {
    fs::LoadSettings(fs::Win32FileSystem::instance(), fs::Win32SystemEnvironment::instance());
  }

  void changePassword(int32_t hostWindow) override {
    // Handles are 32-bit values, sign-extended on 64-bit Windows.
    fs::ChangeSaverPassword(
        static_cast<fs::HostServicesApi::WindowHandle>(static_cast<intptr_t>(hostWindow)));
  }

  void initializeApplication() override {
    // The Flash control is an apartment-threaded ActiveX control on this thread.
    OleInitialize(nullptr);
  }

  void createMainWindow(const fs::CommandLine& commandLine) override {
    fs::SettingsStore& store = fs::Settings();
    switch (commandLine.RunMode) {
      case fs::rmConfig:
      case fs::rmConfigForHost:
        mainForm_ = fs::CreateDistributeConfigForm(store);
        break;
      case fs::rmPreview:
        // Handles are 32-bit values, sign-extended on 64-bit Windows.
        mainForm_ = fs::CreateOtherPreviewForm(
            store, reinterpret_cast<HWND>(static_cast<intptr_t>(commandLine.HostWindow)));
        break;
      case fs::rmSaver:
        mainForm_ = fs::CreateFlashFullscreenForm(store, flashControls());
        break;
      default:
        break;
    }
  }

  void runMessageLoop() override {
    if (!mainForm_ || !mainForm_->handle()) return;
    // Shows the main form and dispatches until it has closed.
    fs::ui::Application::instance().run();
  }

  void setForegroundWindow(intptr_t window) override {
    SetForegroundWindow(reinterpret_cast<HWND>(window));
  }

 private:
  std::unique_ptr<fs::ui::Form> mainForm_;
};

// The arguments as the platform splits them, without the program name; empty ones do not count.
std::vector<std::string> programArguments() {
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i)
    if (__argv[i] && __argv[i][0] != '\0') args.emplace_back(__argv[i]);
  return args;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Win32StartupServices services;
  return fs::RunStartup(programArguments(), services);
}
