/*
 * These tests check ExitRules, which takes each window message and decides whether it starts an
 * exit attempt and whether it is swallowed. The outcome depends on PlayerSettings, on whether the
 * window is shown, and on a mouse-move budget that the caller owns and passes by reference. A
 * recording host logs the calls that an attempt makes. The table test feeds messages and
 * MouseTimerTimer ticks in order, and the host refuses the password so that the saver stays open
 * and every message is judged. Two separate tests cover the hidden window and the order of calls
 * inside AttemptExit.
 */
#include "player/ExitRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs {
namespace {

// Records the host calls in order. attempts() counts the entries that begin with "verify", since
// rfind at position 0 is a prefix test; there is one such entry per password check.
class RecordingExitHost : public ExitHost {
 public:
  bool passwordAccepted = true;
  std::vector<std::string> calls;
  void showCursor(bool show) override { calls.push_back(show ? "show cursor" : "hide cursor"); }
  bool verifyPassword(bool changeCursor) override {
    calls.push_back(changeCursor ? "verify cursor" : "verify");
    return passwordAccepted;
  }
  void closeWindow() override { calls.push_back("close"); }
  int attempts() const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind("verify", 0) == 0;
    return n;
  }
};

struct Message {
  uint32_t id;
  uintptr_t wParam;
};
// Messages with names in the ExitRules header use those names. The rest use bare ids that the
// header shown here does not name.
const Message kKeyA{kWmKeyDown, 'A'};
const Message kEsc{kWmKeyDown, kVkEscape};
const Message kAltEsc{kWmSysKeyDown, kVkEscape};
const Message kMove{kWmMouseMove, 0};
const Message kLeft{kWmLButtonDown, 0};
const Message kRight{kWmRButtonDown, 0};
const Message kMiddle{0x0207, 0};
const Message kWheel{0x020A, 0};
const Message kKeyUp{0x0101, 'A'};
const Message kChar{0x0102, 'a'};
const Message kScreenSave{kWmSysCommand, kScScreenSave};
const Message kScreenSaveLowBits{kWmSysCommand, kScScreenSave | 2};
// The test loop picks this id out and calls MouseTimerTimer instead, so it never reaches
// ApplicationEvents1Message.
const Message kTimer{0xFFFFFFFF, 0};  // not a message: a MouseTimer tick

struct ExitCase {
  const char* name;
  PlayerSettings settings;
  std::vector<Message> messages;
  int attempts;
  // An empty list means that swallowing is not checked for this case.
  std::vector<bool> swallowed;  // per message (timer ticks excluded)
};

// Builds default settings and applies one change to them. The table passes captureless lambdas,
// which convert to this function pointer.
PlayerSettings with(void (*change)(PlayerSettings&)) {
  PlayerSettings s;
  change(s);
  return s;
}

class ExitRulesTest : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitRulesTest, AttemptsAndSwallows) {
  const ExitCase& c = GetParam();
  RecordingExitHost host;
  host.passwordAccepted = false;  // keep the saver open so every message is seen
  // Starting from kMouseMoveBudget, six moves do not exit and the seventh does. A timer tick
  // refills the budget, and so does each attempt: 14 moves give attempts at the 7th and the 14th.
  int32_t budget = ExitRules::kMouseMoveBudget;
  ExitRules rules(c.settings, budget, host);
  std::vector<bool> swallowed;
  for (const Message& m : c.messages) {
    if (m.id == kTimer.id) {
      rules.MouseTimerTimer();
      continue;
    }
    // The third argument says whether the window is shown. NothingWhileHidden passes false.
    swallowed.push_back(rules.ApplicationEvents1Message(m.id, m.wParam, true));
  }
  EXPECT_EQ(host.attempts(), c.attempts);
  if (!c.swallowed.empty()) {
    EXPECT_EQ(swallowed, c.swallowed);
  }
}

std::vector<Message> repeat(const Message& m, int n) { return std::vector<Message>(n, m); }
std::vector<Message> concat(std::vector<Message> a, const std::vector<Message>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Clicks are swallowed by default, but they pass through when OnlyEscKeyExit or ShowCursor is set.
// With ShowCursor, a key still exits even when KeyboardPress is off. Only the exact screen-save
// command is swallowed: adding low bits to it lets it through.
INSTANTIATE_TEST_SUITE_P(
    Table, ExitRulesTest,
    ::testing::Values(
        ExitCase{"DefaultsKeyExits", {}, {kKeyA}, 1, {false}},
        ExitCase{"DefaultsClicksExitAndAreSwallowed", {}, {kLeft, kRight}, 2, {true, true}},
        ExitCase{"DefaultsIgnoreMovement", {}, repeat(kMove, 50), 0, {}},
        ExitCase{"NeverAttempting", {}, {kMiddle, kWheel, kKeyUp, kChar}, 0, {false, false, false, false}},
        ExitCase{"SixMovesDoNotExit", with([](PlayerSettings& s) { s.MouseMove = true; }), repeat(kMove, 6), 0, {}},
        ExitCase{"SeventhMoveExits", with([](PlayerSettings& s) { s.MouseMove = true; }), repeat(kMove, 7), 1, {}},
        ExitCase{"TimerRefillsBudget", with([](PlayerSettings& s) { s.MouseMove = true; }),
                 concat(concat(repeat(kMove, 6), {kTimer}), repeat(kMove, 6)), 0, {}},
        ExitCase{"AttemptRefillsBudget", with([](PlayerSettings& s) { s.MouseMove = true; }),
                 repeat(kMove, 14), 2, {}},
        ExitCase{"OnlyEscIgnoresOthers",
                 with([](PlayerSettings& s) { s.OnlyEscKeyExit = true; s.MouseMove = true; }),
                 concat({kKeyA, kLeft}, repeat(kMove, 20)), 0, {}},
        ExitCase{"OnlyEscExitsOnEscAndAltEsc", with([](PlayerSettings& s) { s.OnlyEscKeyExit = true; }),
                 {kEsc, kAltEsc}, 2, {false, false}},
        ExitCase{"OnlyEscClickPassesThrough", with([](PlayerSettings& s) { s.OnlyEscKeyExit = true; }),
                 {kLeft}, 0, {false}},
        ExitCase{"ShowCursorKeyExitsEvenWithoutKeyboardPress",
                 with([](PlayerSettings& s) { s.ShowCursor = true; s.KeyboardPress = false; }), {kKeyA}, 1, {}},
        ExitCase{"ShowCursorClicksPassToControl", with([](PlayerSettings& s) { s.ShowCursor = true; s.MouseMove = true; }),
                 concat({kLeft, kRight}, repeat(kMove, 20)), 0, std::vector<bool>(22, false)},
        ExitCase{"KeyboardPressOff", with([](PlayerSettings& s) { s.KeyboardPress = false; }), {kKeyA, kEsc}, 0, {}},
        ExitCase{"MousePressOff", with([](PlayerSettings& s) { s.MousePress = false; }), {kLeft}, 0, {false}},
        ExitCase{"ScreenSaveCommandSwallowedExactly", {}, {kScreenSave, kScreenSaveLowBits}, 0, {true, false}}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

// The budget is 0 and MouseMove is on. Even so, a hidden window swallows nothing and makes no host
// call.
TEST(ExitRules, NothingWhileHidden) {
  PlayerSettings settings;
  settings.MouseMove = true;
  RecordingExitHost host;
  int32_t budget = 0;
  ExitRules rules(settings, budget, host);
  for (const Message& m : {kKeyA, kLeft, kMove, kScreenSave})
    EXPECT_FALSE(rules.ApplicationEvents1Message(m.id, m.wParam, false));
  EXPECT_TRUE(host.calls.empty());
}

// An attempt shows the cursor, then checks the password, and closes only when the password is
// accepted. The password check changes the cursor only when the ShowCursor setting is off. The
// budget is refilled whether the password is accepted or not.
TEST(ExitRules, AttemptShowsCursorChecksPasswordClosesAndRefills) {
  struct Case {
    bool showCursorSetting, accepted;
    std::vector<std::string> calls;
  };
  for (const Case& c : {Case{false, true, {"show cursor", "verify cursor", "close"}},
                        Case{false, false, {"show cursor", "verify cursor"}},
                        Case{true, true, {"show cursor", "verify", "close"}}}) {
    PlayerSettings settings;
    settings.ShowCursor = c.showCursorSetting;
    RecordingExitHost host;
    host.passwordAccepted = c.accepted;
    int32_t budget = 0;
    ExitRules rules(settings, budget, host);
    rules.AttemptExit();
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(budget, ExitRules::kMouseMoveBudget);
  }
}

}  // namespace
}  // namespace fs
