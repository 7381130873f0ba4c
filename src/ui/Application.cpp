#include "ui/Application.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/Controls.h"

namespace fs::ui {

namespace {

const char kApplicationClass[] = "FsApplication";

LRESULT CALLBACK applicationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

Application& Application::instance() {
  static Application app;
  return app;
}

void Application::initialize() {
  if (window_) return;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES |
                                           ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSA wc{};
  wc.lpfnWndProc = applicationProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kApplicationClass;
  RegisterClassA(&wc);
  // Hidden and never shown: the forms it owns carry no taskbar button unless they ask for one.
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kApplicationClass, "FlashSaver", WS_POPUP, 0, 0, 0, 0,
                            nullptr, nullptr, wc.hInstance, nullptr);
}

void Application::run() {
  if (!mainForm_) return;
  mainFormGone_ = false;
  mainForm_->show();
  MSG msg;
  while (!mainFormGone_ && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (onMessage && onMessage(msg)) continue;
    // Dialog keys (Tab, arrows, Enter, access keys) for the controls of a main form that asks for
    // them; in any other form a key reaches its target as it is (a movie needs its arrow keys).
    HWND form = mainForm_ && mainForm_->dialogNavigation ? mainForm_->handle() : nullptr;
    if (form && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST &&
        (msg.hwnd == form || IsChild(form, msg.hwnd)) && IsDialogMessageA(form, &msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void Application::formDestroyed(Form* form) {
  if (form != mainForm_) return;
  mainFormGone_ = true;
  PostQuitMessage(0);
}

void Application::setHintPause(int milliseconds) {
  hintPause_ = milliseconds;
  for (HWND tip : tooltips_) SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(milliseconds, 0));
}

void Application::registerTooltip(HWND tooltip) {
  tooltips_.push_back(tooltip);
  SendMessageA(tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(hintPause_, 0));
}

void Application::unregisterTooltip(HWND tooltip) {
  tooltips_.erase(std::remove(tooltips_.begin(), tooltips_.end(), tooltip), tooltips_.end());
}

}  // namespace fs::ui
