/*
 * Runs RunStartup against a StartupServices that records every call and compares the exact call
 * sequence for each command line. RecordingServices logs each call as a string, adding its
 * argument where it has one. It answers the single-instance check from otherCopyRunning and
 * reports a fixed foreground window. As a result, the expected lists pin down both which effects
 * happen and their order. Every row expects RunStartup to return 0, including when another copy is
 * already running.
 */
#include "app/Startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs {
namespace {

// Records every effect start-up asks for, in order.
class RecordingServices : public StartupServices {
 public:
  // Set per row before RunStartup; true makes the single-instance check fail.
  bool otherCopyRunning = false;
  std::vector<std::string> calls;

  bool acquireSingleInstance() override {
    calls.push_back("mutex");
    // The rows that flag another copy expect start-up to stop right after this call, whatever the
    // mode.
    return !otherCopyRunning;
  }
  intptr_t foregroundWindow() override {
    calls.push_back("foreground");
    // The same 500 is expected in "setforeground 500", which shows that the window read before the
    // loop is the one restored after it.
    return 500;
  }
  void loadSettings() override { calls.push_back("load"); }
  void changePassword(int32_t hostWindow) override {
    calls.push_back("password " + std::to_string(hostWindow));
  }
  void initializeApplication() override { calls.push_back("init"); }
  void createMainWindow(const CommandLine& c) override {
    // The run mode is logged as a number so the expected lists can tell the modes apart.
    calls.push_back("window " + std::to_string(c.RunMode));
  }
  void runMessageLoop() override { calls.push_back("loop"); }
  void setForegroundWindow(intptr_t w) override {
    calls.push_back("setforeground " + std::to_string(w));
  }
};

struct StartupCase {
  const char* name;
  std::vector<std::string> args;
  bool otherCopyRunning;
  std::vector<std::string> calls;
};

class StartupSequenceTest : public ::testing::TestWithParam<StartupCase> {};

// The returned code and the call log are checked separately, so a wrong order fails even when the
// result is 0.
TEST_P(StartupSequenceTest, CallsInOrder) {
  const StartupCase& c = GetParam();
  RecordingServices services;
  services.otherCopyRunning = c.otherCopyRunning;
  EXPECT_EQ(RunStartup(c.args, services), 0);
  EXPECT_EQ(services.calls, c.calls);
}

// In saver mode the foreground window is read before settings load and restored after the loop. A
// password change with a number loads settings, then calls changePassword and nothing more. With
// "abc" as the number, no password call and no window follow, only init and the loop.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupSequenceTest,
    ::testing::Values(
        StartupCase{"SecondCopySaver", {"/s"}, true, {"mutex"}},
        StartupCase{"SecondCopyConfig", {"/c"}, true, {"mutex"}},
        StartupCase{"SecondCopyPreview", {"/p", "1234"}, true, {"mutex"}},
        StartupCase{"SecondCopyPassword", {"/a", "1234"}, true, {"mutex"}},
        StartupCase{"Saver",
                    {"/s"},
                    false,
                    {"mutex", "foreground", "load", "init", "window 3", "loop",
                     "setforeground 500"}},
        StartupCase{"ConfigNoArgument", {}, false, {"mutex", "load", "init", "window 1", "loop"}},
        StartupCase{"ConfigForHost", {"/c:99"}, false, {"mutex", "load", "init", "window 2", "loop"}},
        StartupCase{"Preview", {"/p", "1234"}, false, {"mutex", "load", "init", "window 4", "loop"}},
        StartupCase{"PasswordChange", {"/a", "1234"}, false, {"mutex", "load", "password 1234"}},
        StartupCase{"PasswordNotANumber",
                    {"/a", "abc"},
                    false,
                    {"mutex", "load", "init", "loop"}}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return info.param.name; });

}  // namespace
}  // namespace fs
