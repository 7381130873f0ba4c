#pragma once
#include <windows.h>

#include <functional>
#include <vector>

namespace fs::ui {

class Form;

// The application object: the hidden top-level window that owns the forms (and would carry the
// program's taskbar button), the program-wide hint delay, the message loop and its message hook.
class Application {
 public:
  static Application& instance();

  // Registers the window classes and makes the hidden application window. Safe to call twice.
  void initialize();
  HWND handle() const { return window_; }

  // The form whose closing ends the message loop.
  void setMainForm(Form* form) { mainForm_ = form; }
  Form* mainForm() const { return mainForm_; }

  // Sees every queued message before it is dispatched; true means handled (not dispatched).
  std::function<bool(MSG&)> onMessage;

  // Shows the main form and runs the message loop until the main form has closed. Returns at once
  // without a main form.
  void run();
  // Called by a form whose window has gone.
  void formDestroyed(Form* form);

  // The delay before a hint is shown, for every tooltip of the program (default 500 ms).
  int hintPause() const { return hintPause_; }
  void setHintPause(int milliseconds);
  void registerTooltip(HWND tooltip);
  void unregisterTooltip(HWND tooltip);

 private:
  HWND window_ = nullptr;
  Form* mainForm_ = nullptr;
  bool mainFormGone_ = false;
  int hintPause_ = 500;
  std::vector<HWND> tooltips_;
};

}  // namespace fs::ui
