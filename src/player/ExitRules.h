#pragma once
#include <cstdint>

#include "player/PlayerSettings.h"

namespace fs {

// What an exit attempt needs from the player window and the host.
class ExitHost {
 public:
  virtual ~ExitHost() = default;
  virtual void showCursor(bool show) = 0;
  // The host's password check, owned by the player window; true when the saver may close.
  virtual bool verifyPassword(bool changeCursor) = 0;
  // Closes the player window; its close sequence runs before this returns.
  virtual void closeWindow() = 0;
};

// Input messages the rules look at.
enum : uint32_t {
  kWmKeyDown = 0x0100,
  kWmSysKeyDown = 0x0104,
  kWmSysCommand = 0x0112,
  kWmMouseMove = 0x0200,
  kWmLButtonDown = 0x0201,
  kWmRButtonDown = 0x0204,
  kScScreenSave = 0xF140,
  kVkEscape = 27,
};

// Ends the saver on the input chosen in the settings, after the password check, with the
// mouse-move budget that a 2 s timer refills.
class ExitRules {
 public:
  static constexpr int32_t kMouseMoveBudget = 6;

  ExitRules(const PlayerSettings& settings, int32_t& mouseMoveBudget, ExitHost& host)
      : settings_(settings), budget_(mouseMoveBudget), host_(host) {}

  // Sees a queued message before it is dispatched; returns whether it is swallowed.
  bool ApplicationEvents1Message(uint32_t message, uintptr_t wParam, bool windowVisible);
  void AttemptExit();
  void MouseTimerTimer() { budget_ = kMouseMoveBudget; }

 private:
  const PlayerSettings& settings_;
  int32_t& budget_;
  ExitHost& host_;
};

}  // namespace fs
