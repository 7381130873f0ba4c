#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "settings/SettingsStore.h"
#include "ui/Controls.h"

namespace fs {

// The preview window: black, the saver's name in bold white and the credit line, placed inside
// the host's preview window as a child that covers it (an ordinary window when there is no host).
class TOtherPreviewForm : public ui::Form {
 public:
  TOtherPreviewForm(SettingsStore& store, HWND hostWindow);

  ui::Label& Label1;
  ui::Label& Label2;

  void CreateParams(DWORD& style, DWORD& exStyle, HWND& parent);
  void FormCreate();
  void FormShow();
  void Label2Click();

 private:
  SettingsStore& store_;
  HWND hostWindow_;
};

// Creates the preview window for `hostWindow` (null: none) and makes it the application's main
// form; Application::instance().run() then shows it.
std::unique_ptr<TOtherPreviewForm> CreateOtherPreviewForm(SettingsStore& store, HWND hostWindow);

// Opens a link target with the shell when it is a web or mail address; anything else opens
// nothing. The shell's result is not examined.
void OpenLink(const std::string& target);
// What OpenLink hands an accepted target to: ShellExecuteA with the default verb and SW_SHOW.
// Tests put a recorder here.
extern std::function<void(const std::string&)> ShellOpen;

}  // namespace fs
