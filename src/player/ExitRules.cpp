/*
 * Decides for each queued input message whether to attempt an exit and whether to swallow it. An
 * attempt shows the cursor, asks for the password, closes the window when allowed, and refills the
 * mouse-move budget shared by reference with the timer.
 */
#include "player/ExitRules.h"

namespace fs {

bool ExitRules::ApplicationEvents1Message(uint32_t message, uintptr_t wParam, bool windowVisible) {
  if (!windowVisible) return false;
  const bool mouseIgnored = settings_.ShowCursor || settings_.OnlyEscKeyExit;
  switch (message) {
    case kWmKeyDown:
    case kWmSysKeyDown:
      if (settings_.OnlyEscKeyExit) {
        if (wParam == kVkEscape) AttemptExit();
      } else if (settings_.ShowCursor || settings_.KeyboardPress) {
        AttemptExit();
      }
      return false;
    case kWmMouseMove:
      if (mouseIgnored || !settings_.MouseMove) return false;
      // After a refill, six moves are absorbed and the seventh within the 2 s window attempts an
      // exit.
      if (budget_ > 0)
        --budget_;
      else
        AttemptExit();
      return false;
    case kWmLButtonDown:
    case kWmRButtonDown:
      if (mouseIgnored || !settings_.MousePress) return false;
      AttemptExit();
      // A click that attempts an exit is swallowed.
      return true;
    case kWmSysCommand:
      // Only the screen-save command is swallowed.
      return wParam == kScScreenSave;
    default:
      return false;
  }
}

void ExitRules::AttemptExit() {
  host_.showCursor(true);
  if (host_.verifyPassword(!settings_.ShowCursor)) host_.closeWindow();
  budget_ = kMouseMoveBudget;
}

}  // namespace fs
