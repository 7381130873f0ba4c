// The host's screensaver services against a recording host: which calls are made, in which order,
// with which arguments, and where the cursor counter and the volume end.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/HostServices.h"
#include "platform/fakes/RecordingHostServicesApi.h"

namespace fs {
namespace {

using Calls = std::vector<std::string>;
using DwordRead = HostServicesApi::DwordRead;

// The tests expect LoadLibraryA to receive exactly these full paths, which are the system folder
// joined to each library name.
const std::string kCpl = "C:\\WINDOWS\\system32\\PASSWORD.CPL";
const std::string kMpr = "C:\\WINDOWS\\system32\\MPR.DLL";
// Every password check records this registry read first.
const std::string kReadSetting =
    "RegQueryValueExA(HKEY_CURRENT_USER\\Control Panel\\desktop, ScreenSaveUsePassword)";

// ---------------------------------------------------------------- the password check

struct VerifyCase {
    const char* name;
    // This is the outcome of reading the setting; value is looked at only when this is Ok.
    DwordRead setting;
    std::uint32_t value;
    // This is the folder that GetSystemDirectoryA reports; an empty or relative folder stops the
    // check before anything is loaded.
    const char* folder;
    bool cplLoads;
    // When this is false, the library exports only an unrelated name, so the lookup finds nothing.
    bool hasExport;
    // The fake export returns this value; a non-zero value means the password was confirmed.
    std::int32_t answer;
    // This is passed as the third argument and decides whether ShowCursor calls bracket the
    // dialog.
    bool changeCursor;
    // The fake throws on the call with this name; an empty name means it never throws.
    const char* throwOn;
    bool expected;
    Calls calls;
};

class VerifySaverPasswordTest : public ::testing::TestWithParam<VerifyCase> {};

// Each case starts with the cursor counter at -1. The check must return with the counter unchanged
// and no library left loaded. It must also never call the export after FreeLibrary.
TEST_P(VerifySaverPasswordTest, AnswersAndCallsInOrder) {
    const VerifyCase& c = GetParam();
    RecordingHostServicesApi host;
    host.passwordSetting = c.setting;
    host.passwordValue = c.value;
    host.folder = c.folder;
    if (c.cplLoads)
        host.addLibrary(kCpl, c.hasExport ? std::set<std::string>{"VerifyScreenSavePwd"}
                                          : std::set<std::string>{"CPlApplet"});
    host.verifyAnswer = c.answer;
    host.throwOn = c.throwOn;
    host.cursorCount = -1;  // hidden by the saver

    // 4660 is passed through unchanged, as the recorded VerifyScreenSavePwd(4660) shows.
    EXPECT_EQ(VerifySaverPassword(host, 4660, c.changeCursor), c.expected);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(host.cursorCount, -1) << "the check must leave the cursor counter where it was";
    EXPECT_EQ(host.librariesLoaded, 0) << "the library must be freed before the check returns";
    EXPECT_FALSE(host.exportCalledAfterFree);
}

// The expected call lists are built from these recorded texts, so each case reads as an order of
// calls.
const std::string kShow = "ShowCursor(TRUE)";
const std::string kHide = "ShowCursor(FALSE)";
const std::string kSysDir = "GetSystemDirectoryA";
const std::string kLoadCpl = "LoadLibraryA(" + kCpl + ")";
const std::string kFindVerify = "GetProcAddress(PASSWORD.CPL, VerifyScreenSavePwd)";
const std::string kVerify = "VerifyScreenSavePwd(4660)";
const std::string kFreeCpl = "FreeLibrary(PASSWORD.CPL)";
const char* const kWin = "C:\\WINDOWS\\system32";

// The check goes past the registry read only when the read is Ok and the value is non-zero; a
// throwing read counts as no password. Otherwise, the cursor is shown right after the read and
// hidden as the last call. A missing library or export, or a throw inside the export, gives true.
// A folder with a trailing backslash still yields the same single-separator path. The lambda names
// each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, VerifySaverPasswordTest,
    ::testing::Values(
        // No password setting: true at once, the cursor untouched.
        VerifyCase{"KeyMissing", DwordRead::KeyMissing, 0, kWin, true, true, 0, true, "", true,
                   {kReadSetting}},
        VerifyCase{"ValueMissing", DwordRead::ValueMissing, 0, kWin, true, true, 0, true, "",
                   true, {kReadSetting}},
        VerifyCase{"ValueNotAnInteger", DwordRead::NotDword, 1, kWin, true, true, 0, true, "",
                   true, {kReadSetting}},
        VerifyCase{"ValueZero", DwordRead::Ok, 0, kWin, true, true, 0, true, "", true,
                   {kReadSetting}},
        VerifyCase{"ReadingTheSettingFails", DwordRead::Ok, 1, kWin, true, true, 0, true,
                   "RegQueryValueExA", true, {kReadSetting}},
        // A password in use, the library missing: true, cursor shown and hidden again.
        VerifyCase{"LibraryMissing", DwordRead::Ok, 1, kWin, false, true, 0, true, "", true,
                   {kReadSetting, kShow, kSysDir, kLoadCpl, kHide}},
        VerifyCase{"LibraryMissingCursorKept", DwordRead::Ok, 1, kWin, false, true, 0, false, "",
                   true, {kReadSetting, kSysDir, kLoadCpl}},
        VerifyCase{"ExportMissing", DwordRead::Ok, 1, kWin, true, false, 0, true, "", true,
                   {kReadSetting, kShow, kSysDir, kLoadCpl, kFindVerify, kFreeCpl, kHide}},
        // The host's answer decides.
        VerifyCase{"Confirmed", DwordRead::Ok, 1, kWin, true, true, 1, true, "", true,
                   {kReadSetting, kShow, kSysDir, kLoadCpl, kFindVerify, kVerify, kFreeCpl,
                    kHide}},
        VerifyCase{"NotConfirmed", DwordRead::Ok, 1, kWin, true, true, 0, true, "", false,
                   {kReadSetting, kShow, kSysDir, kLoadCpl, kFindVerify, kVerify, kFreeCpl,
                    kHide}},
        VerifyCase{"NotConfirmedCursorKept", DwordRead::Ok, 1, kWin, true, true, 0, false, "",
                   false, {kReadSetting, kSysDir, kLoadCpl, kFindVerify, kVerify, kFreeCpl}},
        VerifyCase{"AnyNonZeroAnswerConfirms", DwordRead::Ok, 1, kWin, true, true, -1, true, "",
                   true, {kReadSetting, kShow, kSysDir, kLoadCpl, kFindVerify, kVerify, kFreeCpl,
                          kHide}},
        VerifyCase{"AnyNonZeroSettingMeansPassword", DwordRead::Ok, 0xFFFFFFFFu, kWin, true,
                   true, 0, true, "", false,
                   {kReadSetting, kShow, kSysDir, kLoadCpl, kFindVerify, kVerify, kFreeCpl,
                    kHide}},
        // A failure inside the host's export: true, library freed, cursor hidden again.
        VerifyCase{"FailureInsideTheExport", DwordRead::Ok, 1, kWin, true, true, 0, true,
                   "VerifyScreenSavePwd", true,
                   {kReadSetting, kShow, kSysDir, kLoadCpl, kFindVerify, kVerify, kFreeCpl,
                    kHide}},
        // No usable system folder: nothing is loaded from anywhere else.
        VerifyCase{"NoSystemFolder", DwordRead::Ok, 1, "", true, true, 0, true, "", true,
                   {kReadSetting, kShow, kSysDir, kHide}},
        VerifyCase{"RelativeSystemFolder", DwordRead::Ok, 1, "system32", true, true, 0, true, "",
                   true, {kReadSetting, kShow, kSysDir, kHide}},
        VerifyCase{"FolderEndingInBackslash", DwordRead::Ok, 1, "C:\\WINDOWS\\system32\\", true,
                   true, 0, true, "", false,
                   {kReadSetting, kShow, kSysDir, kLoadCpl, kFindVerify, kVerify, kFreeCpl,
                    kHide}}),
    [](const ::testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

// The host's dialog runs its own message loop, which dispatches the saver's messages; an exit
// attempt made from there must not stack a second dialog, and must not close the saver.
TEST(VerifySaverPasswordNestingTest, ACheckFromInsideTheHostDialogAnswersFalse) {
    // The loop runs once with only the nested check and once with a throw from inside the host's
    // dialog as well; the outer answer is true both times.
    for (bool failInside : {false, true}) {
        RecordingHostServicesApi host;
        host.passwordSetting = DwordRead::Ok;
        host.passwordValue = 1;
        host.addLibrary(kCpl, {"VerifyScreenSavePwd"});
        host.verifyAnswer = 1;
        int nestedFalse = 0;
        // This runs while the fake is inside VerifyScreenSavePwd. The nested check must answer
        // false without recording a call, since the expected list holds the calls of one check
        // only.
        host.duringVerify = [&] {
            if (!VerifySaverPassword(host, 99, true)) ++nestedFalse;
            if (failInside) throw std::runtime_error("failure inside the host's dialog");
        };

        EXPECT_TRUE(VerifySaverPassword(host, 4660, true));
        EXPECT_EQ(nestedFalse, 1);
        EXPECT_EQ(host.calls,
                  (Calls{kReadSetting, "ShowCursor(TRUE)", "GetSystemDirectoryA",
                         "LoadLibraryA(" + kCpl + ")",
                         "GetProcAddress(PASSWORD.CPL, VerifyScreenSavePwd)",
                         "VerifyScreenSavePwd(4660)", "FreeLibrary(PASSWORD.CPL)",
                         "ShowCursor(FALSE)"}));
        // This host starts its counter at 0, so one show and one hide return it to 0.
        EXPECT_EQ(host.cursorCount, 0);

        // Once the dialog is gone, the next check asks the host again.
        host.duringVerify = nullptr;
        host.verifyAnswer = 0;
        EXPECT_FALSE(VerifySaverPassword(host, 4660, true)) << "failInside " << failInside;
        EXPECT_EQ(host.librariesLoaded, 0);
    }
}

// ---------------------------------------------------------------- the password change

struct ChangeCase {
    const char* name;
    const char* folder;
    bool mprLoads;
    bool hasExport;
    std::int32_t answer;
    // The window is passed as the second argument and recorded as unsigned decimal.
    HostServicesApi::WindowHandle hostWindow;
    const char* throwOn;
    // The export's result is passed on as it is. Every failure gives -1, which cannot be told
    // apart from a host that returns -1 itself.
    std::int32_t expected;
    Calls calls;
};

class ChangeSaverPasswordTest : public ::testing::TestWithParam<ChangeCase> {};

// The change passes the "SCRSAVE" provider, the window and two zero arguments. It touches no
// cursor and frees the library before returning.
TEST_P(ChangeSaverPasswordTest, PassesProviderAndHostWindow) {
    const ChangeCase& c = GetParam();
    RecordingHostServicesApi host;
    host.folder = c.folder;
    if (c.mprLoads)
        host.addLibrary(kMpr, c.hasExport ? std::set<std::string>{"PwdChangePasswordA"}
                                          : std::set<std::string>{"WNetGetUserA"});
    host.changeAnswer = c.answer;
    host.throwOn = c.throwOn;

    EXPECT_EQ(ChangeSaverPassword(host, c.hostWindow), c.expected);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(host.librariesLoaded, 0);
    EXPECT_EQ(host.cursorCount, 0);
}

const std::string kLoadMpr = "LoadLibraryA(" + kMpr + ")";
const std::string kFindChange = "GetProcAddress(MPR.DLL, PwdChangePasswordA)";
const std::string kFreeMpr = "FreeLibrary(MPR.DLL)";

// A throw from GetSystemDirectoryA, or an empty folder, stops after that call with nothing loaded.
// A missing export or a throw inside the export still frees the library. The window 0x89ABCDEF is
// recorded as 2309737967, so it is not narrowed to a signed value.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ChangeSaverPasswordTest,
    ::testing::Values(
        ChangeCase{"ResultOfTheHost", kWin, true, true, 0, 1234, "", 0,
                   {kSysDir, kLoadMpr, kFindChange, "PwdChangePasswordA(SCRSAVE, 1234, 0, 0)",
                    kFreeMpr}},
        ChangeCase{"NonZeroResultPassedOn", kWin, true, true, 1223, 1234, "", 1223,
                   {kSysDir, kLoadMpr, kFindChange, "PwdChangePasswordA(SCRSAVE, 1234, 0, 0)",
                    kFreeMpr}},
        ChangeCase{"MinusOneFromTheHost", kWin, true, true, -1, 1234, "", -1,
                   {kSysDir, kLoadMpr, kFindChange, "PwdChangePasswordA(SCRSAVE, 1234, 0, 0)",
                    kFreeMpr}},
        ChangeCase{"HostWindowAboveSigned32Bits", kWin, true, true, 0, 0x89ABCDEFu, "", 0,
                   {kSysDir, kLoadMpr, kFindChange,
                    "PwdChangePasswordA(SCRSAVE, 2309737967, 0, 0)", kFreeMpr}},
        ChangeCase{"LibraryMissing", kWin, false, true, 0, 1234, "", -1, {kSysDir, kLoadMpr}},
        ChangeCase{"ExportMissing", kWin, true, false, 0, 1234, "", -1,
                   {kSysDir, kLoadMpr, kFindChange, kFreeMpr}},
        ChangeCase{"FailureInsideTheExport", kWin, true, true, 0, 1234, "PwdChangePasswordA", -1,
                   {kSysDir, kLoadMpr, kFindChange, "PwdChangePasswordA(SCRSAVE, 1234, 0, 0)",
                    kFreeMpr}},
        ChangeCase{"NoSystemFolder", "", true, true, 0, 1234, "", -1, {kSysDir}},
        ChangeCase{"FailureGettingTheSystemFolder", kWin, true, true, 0, 1234,
                   "GetSystemDirectoryA", -1, {kSysDir}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- library path

TEST(SystemLibraryPathTest, OnlyAbsoluteFoldersGiveAPath) {
    struct Row {
        const char* folder;
        const char* expected;
    };
    // A folder must be a drive letter and colon, with or without more path, or a \\server\share
    // path. A separator is added only when the folder lacks one. Relative folders, folders rooted
    // without a drive, a third leading backslash, a digit drive and a drive-relative "C:WINDOWS"
    // all give an empty path.
    const Row rows[] = {
        {"C:\\WINDOWS\\system32", "C:\\WINDOWS\\system32\\MPR.DLL"},
        {"C:\\WINDOWS\\system32\\", "C:\\WINDOWS\\system32\\MPR.DLL"},
        {"C:\\", "C:\\MPR.DLL"},
        {"c:", "c:\\MPR.DLL"},
        {"\\\\server\\share\\system32", "\\\\server\\share\\system32\\MPR.DLL"},
        {"", ""},
        {"system32", ""},
        {"\\WINDOWS\\system32", ""},
        {"\\\\\\x", ""},
        {"1:\\x", ""},
        {"C:WINDOWS", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(systemLibraryPath(row.folder, "MPR.DLL"), row.expected) << "folder " << row.folder;
}

// ---------------------------------------------------------------- running flag and cursor

TEST(SetSaverRunningTest, EachCallWithCursorMovesTheCounterOnce) {
    // Each call records the settings call and then one ShowCursor call. A call with false sets the
    // flag to 1, and calling it twice leaves the flag at 1 but hides the cursor twice. A call with
    // true clears the flag to 0 and shows the cursor once.
    RecordingHostServicesApi host;
    host.cursorCount = 0;
    SetSaverRunning(host, false, true);
    EXPECT_EQ(host.runningFlag, 1u);
    SetSaverRunning(host, false, true);
    EXPECT_EQ(host.runningFlag, 1u);
    SetSaverRunning(host, true, true);

    EXPECT_EQ(host.runningFlag, 0u);
    EXPECT_EQ(host.cursorCount, -1) << "two hides and one show leave the counter one lower";
    EXPECT_EQ(host.calls, (Calls{"SystemParametersInfoA(97, 1, &previous, 0)", kHide,
                                 "SystemParametersInfoA(97, 1, &previous, 0)", kHide,
                                 "SystemParametersInfoA(97, 0, &previous, 0)", kShow}));
}

// When the last argument is false, no ShowCursor call is made, so the counter stays at 0.
TEST(SetSaverRunningTest, WithoutCursorOnlyTheFlagChanges) {
    RecordingHostServicesApi host;
    SetSaverRunning(host, false, false);
    EXPECT_EQ(host.runningFlag, 1u);
    SetSaverRunning(host, true, false);
    EXPECT_EQ(host.runningFlag, 0u);
    EXPECT_EQ(host.cursorCount, 0);
    EXPECT_EQ(host.calls, (Calls{"SystemParametersInfoA(97, 1, &previous, 0)",
                                 "SystemParametersInfoA(97, 0, &previous, 0)"}));
}

// The fake throws on the settings call, and SetSaverRunning must catch it.
TEST(SetSaverRunningTest, AFailureInsideIsSwallowed) {
    RecordingHostServicesApi host;
    host.throwOn = "SystemParametersInfoA";
    EXPECT_NO_THROW(SetSaverRunning(host, false, true));
}

// ---------------------------------------------------------------- wave-out mute

class MuteWaveOutTest : public ::testing::Test {
protected:
    // SavedWaveVolume is shared across tests, so each test starts from 0.
    void SetUp() override { SavedWaveVolume = 0; }
    // Restoring through a fresh fake clears any mute a test left behind, so it cannot reach the
    // next test.
    void TearDown() override {
        // Leave no mute behind for the next test.
        RecordingHostServicesApi host;
        MuteWaveOut(host, false);
    }
};

TEST_F(MuteWaveOutTest, RestoreSetsBackBothChannels) {
    // Left and right differ, and both lie outside what a 16-bit or signed value would keep.
    for (std::uint32_t volume : {0x8000FFFFu, 0xFFFF8000u, 0x12345678u, 0u}) {
        RecordingHostServicesApi host;
        // The mute must save all 32 bits, covering both channels, before setting the volume to
        // zero.
        host.volume = volume;
        MuteWaveOut(host, true);
        EXPECT_EQ(host.volume, 0u);
        EXPECT_EQ(SavedWaveVolume, volume);
        MuteWaveOut(host, false);
        EXPECT_EQ(host.volume, volume);
        char text[16];
        // The expected restore text is the saved volume as eight upper-case hex digits.
        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(volume));
        EXPECT_EQ(host.calls, (Calls{"waveOutGetVolume", "waveOutSetVolume(0x00000000)",
                                     std::string("waveOutSetVolume(") + text + ")"}));
    }
}

// With no device, only the read is recorded. The earlier SavedWaveVolume is kept, and the later
// restore makes no call, because no mute took place.
TEST_F(MuteWaveOutTest, NoDeviceChangesNothing) {
    RecordingHostServicesApi host;
    host.waveDevice = false;
    SavedWaveVolume = 0x11112222u;
    MuteWaveOut(host, true);
    MuteWaveOut(host, false);
    EXPECT_EQ(SavedWaveVolume, 0x11112222u);
    EXPECT_EQ(host.calls, (Calls{"waveOutGetVolume"}));
}

// Restoring without an earlier mute makes no call at all.
TEST_F(MuteWaveOutTest, RestoreWithoutMuteLeavesTheVolume) {
    RecordingHostServicesApi host;
    host.volume = 0x40004000u;
    MuteWaveOut(host, false);
    EXPECT_EQ(host.volume, 0x40004000u);
    EXPECT_TRUE(host.calls.empty());
}

// The second mute must not save the volume, which is already zero, over the first saved value;
// otherwise the restore would leave the volume at zero.
TEST_F(MuteWaveOutTest, SecondMuteKeepsTheFirstVolume) {
    RecordingHostServicesApi host;
    host.volume = 0xC000A000u;
    MuteWaveOut(host, true);
    MuteWaveOut(host, true);
    MuteWaveOut(host, false);
    EXPECT_EQ(host.volume, 0xC000A000u);
    EXPECT_EQ(SavedWaveVolume, 0xC000A000u);
}

// The fake throws on each set, and both the mute and the restore must catch it.
TEST_F(MuteWaveOutTest, AFailureInsideIsSwallowed) {
    RecordingHostServicesApi host;
    host.volume = 0x00010001u;
    host.throwOn = "waveOutSetVolume";
    EXPECT_NO_THROW(MuteWaveOut(host, true));
    EXPECT_NO_THROW(MuteWaveOut(host, false));
}

}  // namespace
}  // namespace fs
