// The host services over the real Win32 calls, under wine64, in a prefix whose system folder holds
// the password-library doubles (see tests/doubles/password/with-password-doubles). The test writes
// the password setting of the current user itself and reads back what the doubles were given.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/HostServices.h"

namespace fs {
namespace {

// Returns the system folder with no trailing separator, which is why callers add "\\" before a
// file name. A result of MAX_PATH or more means the buffer was too small, and that gives an empty
// string, as a failed call with length 0 does. SystemFolderIsTheSystemsOwn checks for that empty
// string.
constexpr UINT kGetScreenSaverRunning = 114;  // SPI_GETSCREENSAVERRUNNING

std::string systemDirectory() {
    char buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
    return std::string(buffer, length < MAX_PATH ? length : 0);
}

// GetTempPathA returns a path that ends in a separator, so callers add bare file names to it. A
// path too long for the buffer gives an empty string.
std::string tempDirectory() {
    char buffer[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, buffer);
    return std::string(buffer, length < MAX_PATH ? length : 0);
}

// The cursor display counter, read without moving it.
int cursorCount() {
    // ShowCursor returns the counter after it changes it, so raising by one and lowering at once
    // leaves the counter where it was. Example: a counter of -1 makes ShowCursor(TRUE) return 0,
    // and the function returns -1.
    const int raised = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return raised - 1;
}

// Absent deletes the value and Text stores it as a string. Zero, One and Large store a DWORD.
enum class Setting { Absent, Zero, One, Large, Text };

void writeSetting(Setting setting) {
    HKEY key = nullptr;
    // This ASSERT sits in a void helper, so on failure it returns only from writeSetting and the
    // calling test goes on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\desktop", 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char* name = "ScreenSaveUsePassword";
    DWORD number = 0;
    switch (setting) {
    case Setting::Absent: RegDeleteValueA(key, name); break;
    case Setting::Zero: number = 0; break;
    case Setting::One: number = 1; break;
    // Only the high bit is set. The HighBitSetting case expects this to count as a password
    // setting that is switched on.
    case Setting::Large: number = 0x80000000u; break;
    case Setting::Text:
        // Writes "1" together with its terminating zero, which is why the size is 2 bytes.
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
        break;
    }
    // The DWORD is written after the switch, and only for the three numeric settings. Absent and
    // Text have already done their own work inside the switch.
    if (setting == Setting::Zero || setting == Setting::One || setting == Setting::Large)
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                       sizeof number);
    RegCloseKey(key);
}

// Puts the double set aside by a test back in place.
void putBack(const std::string& away, const std::string& place) {
    // Deletes whatever now sits at the double's place, such as the MPR.DLL copy used by
    // WithoutExport. This is needed because MoveFileA fails when the target exists.
    DeleteFileA(place.c_str());
    MoveFileA(away.c_str(), place.c_str());
}

class Win32HostServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The doubles find this path through FS_DOUBLE_LOG. Deleting any old log first means log()
        // sees only this test's lines.
        logPath_ = tempDirectory() + "fs_password_doubles.log";
        DeleteFileA(logPath_.c_str());
        SetEnvironmentVariableA("FS_DOUBLE_LOG", logPath_.c_str());
        // Passing nullptr deletes these variables, so the doubles give their default answers
        // unless a test sets them.
        SetEnvironmentVariableA("FS_DOUBLE_VERIFY_ANSWER", nullptr);
        SetEnvironmentVariableA("FS_DOUBLE_CHANGE_ANSWER", nullptr);
        cpl_ = systemDirectory() + "\\PASSWORD.CPL";
        // The ASSERT in SetUp stops the test body from running when the PASSWORD.CPL double is not
        // installed.
        ASSERT_NE(GetFileAttributesA(cpl_.c_str()), INVALID_FILE_ATTRIBUTES)
            << "the PASSWORD.CPL double is not in the system folder; run through "
               "with-password-doubles";
    }
    void TearDown() override {
        // Removes the password value so that one test's setting never carries over into the next
        // test.
        writeSetting(Setting::Absent);
        DeleteFileA(logPath_.c_str());
    }

    // Returns the log as lines, with any trailing "\r" removed. A missing log file gives an empty
    // vector, which the tests read as "nothing was called".
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        std::ifstream in(logPath_);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    std::string logPath_;
    std::string cpl_;
};

// What the system folder holds as "PASSWORD.CPL".
enum class Cpl { Double, Missing, WithoutExport };

struct VerifyCase {
    const char* name;
    Setting setting;
    Cpl cpl;
    // changeCursor is passed to VerifySaverPassword, and expected is the result the call must
    // give. doubleCalled says whether the log must hold exactly one VerifyScreenSavePwd line.
    const char* answer;  // what the double answers; nullptr: its default (1)
    bool changeCursor;
    bool expected;
    bool doubleCalled;
};

class Win32VerifyTest : public Win32HostServicesTest,
                        public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(Win32VerifyTest, AnswersAsTheHostSays) {
    const VerifyCase& c = GetParam();
    writeSetting(c.setting);
    SetEnvironmentVariableA("FS_DOUBLE_VERIFY_ANSWER", c.answer);
    const std::string away = cpl_ + ".away";
    // For the Missing and WithoutExport cases the real double is moved aside. The system folder
    // then holds either no PASSWORD.CPL or the MPR.DLL copy, which lacks the export.
    if (c.cpl != Cpl::Double) {
        ASSERT_TRUE(MoveFileA(cpl_.c_str(), away.c_str()));
    }
    if (c.cpl == Cpl::WithoutExport) {
        // The MPR.DLL double lacks "VerifyScreenSavePwd".
        ASSERT_TRUE(CopyFileA((systemDirectory() + "\\MPR.DLL").c_str(), cpl_.c_str(), FALSE));
    }

    const HWND parent = GetDesktopWindow();
    // The counter is read before and after the call. However VerifySaverPassword changes the
    // cursor, it must leave the counter as it found it.
    const int cursorBefore = cursorCount();
    const bool result = VerifySaverPassword(reinterpret_cast<std::uintptr_t>(parent), c.changeCursor);
    const int cursorAfter = cursorCount();
    // The double is restored right after the call and before the checks, so the next case finds it
    // in place.
    if (c.cpl != Cpl::Double) putBack(away, cpl_);

    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(cursorAfter, cursorBefore);
    // The expected log line is the export's name followed by the parent window handle, written as
    // an unsigned decimal.
    const std::vector<std::string> expectedLog =
        c.doubleCalled ? std::vector<std::string>{"VerifyScreenSavePwd " +
                                                  std::to_string(reinterpret_cast<std::uintptr_t>(parent))}
                       : std::vector<std::string>{};
    EXPECT_EQ(log(), expectedLog);
    // Asking for the module by its full path and getting null shows that the check freed
    // PASSWORD.CPL afterwards.
    EXPECT_EQ(GetModuleHandleA(cpl_.c_str()), nullptr) << "PASSWORD.CPL stayed loaded";
}

// Absent, zero and text settings answer true without calling the double. With the setting at one,
// or with only the high bit set, the double's answer decides. A missing library or a missing
// export answers true with no call.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Win32VerifyTest,
    ::testing::Values(
        VerifyCase{"SettingAbsent", Setting::Absent, Cpl::Double, "0", true, true, false},
        VerifyCase{"SettingZero", Setting::Zero, Cpl::Double, "0", true, true, false},
        VerifyCase{"SettingIsText", Setting::Text, Cpl::Double, "0", true, true, false},
        VerifyCase{"Confirmed", Setting::One, Cpl::Double, "1", true, true, true},
        VerifyCase{"NotConfirmed", Setting::One, Cpl::Double, "0", true, false, true},
        VerifyCase{"NotConfirmedCursorKept", Setting::One, Cpl::Double, "0", false, false, true},
        VerifyCase{"HighBitSetting", Setting::Large, Cpl::Double, "0", true, false, true},
        VerifyCase{"LibraryMissing", Setting::One, Cpl::Missing, "0", true, true, false},
        VerifyCase{"ExportMissing", Setting::One, Cpl::WithoutExport, "0", true, true, false}),
    [](const ::testing::TestParamInfo<VerifyCase>& info) { return std::string(info.param.name); });

// A PASSWORD.CPL that lies only along the search path (current folder, DLL folder) is never
// loaded: with none in the system folder the check answers true and nothing is called.
TEST_F(Win32HostServicesTest, LibraryOnTheSearchPathIsNotLoaded) {
    // The setting is on and the double would refuse. So if the check loaded the stray copy by its
    // bare name, the result would be false and the log would hold a line.
    writeSetting(Setting::One);
    SetEnvironmentVariableA("FS_DOUBLE_VERIFY_ANSWER", "0");
    const std::string folder = tempDirectory() + "fs_search_path";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string stray = folder + "\\PASSWORD.CPL";
    ASSERT_TRUE(CopyFileA(cpl_.c_str(), stray.c_str(), FALSE));
    const std::string away = cpl_ + ".away";
    // The copy in the system folder is moved aside, leaving the stray in the current folder and
    // the DLL folder as the only PASSWORD.CPL.
    ASSERT_TRUE(MoveFileA(cpl_.c_str(), away.c_str()));
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(folder.c_str());
    SetDllDirectoryA(folder.c_str());

    const bool result = VerifySaverPassword(0, true);

    // The DLL folder, the current folder and the system double are all restored before the checks,
    // so a failing EXPECT leaves nothing changed.
    SetDllDirectoryA(nullptr);
    SetCurrentDirectoryA(previous);
    MoveFileA(away.c_str(), cpl_.c_str());
    DeleteFileA(stray.c_str());
    RemoveDirectoryA(folder.c_str());
    EXPECT_TRUE(result);
    EXPECT_TRUE(log().empty());
}

TEST_F(Win32HostServicesTest, ChangePassesProviderAndHostWindow) {
    struct Row {
        const char* answer;
        std::uintptr_t hostWindow;
        std::int32_t expected;
    };
    // Row one has no answer, so the double's default comes back as 0. "-5" shows that a negative
    // answer passes through as int32. 0x89ABCDEF shows that the window is logged as an unsigned
    // decimal.
    for (const Row& row : {Row{nullptr, 1234, 0}, Row{"1223", 0x89ABCDEFu, 1223},
                           Row{"-5", 42, -5}}) {
        // The log is cleared for each row, so every row expects exactly one line.
        DeleteFileA(logPath_.c_str());
        SetEnvironmentVariableA("FS_DOUBLE_CHANGE_ANSWER", row.answer);
        EXPECT_EQ(ChangeSaverPassword(row.hostWindow), row.expected);
        EXPECT_EQ(log(), std::vector<std::string>{"PwdChangePasswordA SCRSAVE " +
                                                  std::to_string(row.hostWindow) + " 0 0"});
    }
    // MPR.DLL must be freed again after each change call.
    EXPECT_EQ(GetModuleHandleA((systemDirectory() + "\\MPR.DLL").c_str()), nullptr)
        << "MPR.DLL stayed loaded";
}

// After SetSaverRunning(false, true) the running flag is on. Each call with changeCursor true
// moves the counter: two lowering calls take it to start - 2, and SetSaverRunning(true, true)
// raises it to start - 1 and clears the flag.
TEST_F(Win32HostServicesTest, RunningFlagAndCursorCounter) {
    const int start = cursorCount();
    BOOL running = FALSE;

    SetSaverRunning(false, true);
    ASSERT_TRUE(SystemParametersInfoA(kGetScreenSaverRunning, 0, &running, 0));
    EXPECT_TRUE(running);
    SetSaverRunning(false, true);
    EXPECT_EQ(cursorCount(), start - 2);
    SetSaverRunning(true, true);
    ASSERT_TRUE(SystemParametersInfoA(kGetScreenSaverRunning, 0, &running, 0));
    EXPECT_FALSE(running);
    EXPECT_EQ(cursorCount(), start - 1);

    // With changeCursor false, neither call moves the counter, so it stays at start - 1.
    SetSaverRunning(false, false);
    SetSaverRunning(true, false);
    EXPECT_EQ(cursorCount(), start - 1);
    // Raises the counter once more, back to where the test found it.
    ShowCursor(TRUE);
}

TEST_F(Win32HostServicesTest, MuteAndRestore) {
    DWORD original = 0;
    // A marker value that MuteWaveOut may only change when there is a device to mute.
    SavedWaveVolume = 0x0BAD0BADu;
    if (waveOutGetVolume(nullptr, &original) != MMSYSERR_NOERROR) {
        // No wave-out device in this prefix: nothing happens.
        std::printf("no wave-out device: checking that nothing changes\n");
        MuteWaveOut(true);
        MuteWaveOut(false);
        EXPECT_EQ(SavedWaveVolume, 0x0BAD0BADu);
        return;
    }
    const DWORD chosen = 0x9000A000u;  // left and right differ
    waveOutSetVolume(nullptr, chosen);
    DWORD now = 0;
    // The volume is read back into now, so the checks compare against what the device reports
    // rather than against chosen.
    waveOutGetVolume(nullptr, &now);
    MuteWaveOut(true);
    // Starts at 1 so that a failed read cannot pass the check for zero.
    DWORD muted = 1;
    waveOutGetVolume(nullptr, &muted);
    EXPECT_EQ(muted, 0u);
    EXPECT_EQ(SavedWaveVolume, now);
    MuteWaveOut(false);
    DWORD restored = 0;
    waveOutGetVolume(nullptr, &restored);
    EXPECT_EQ(restored, now);
    // Gives the device back the volume it had before the test.
    waveOutSetVolume(nullptr, original);
}

TEST_F(Win32HostServicesTest, SystemFolderIsTheSystemsOwn) {
    EXPECT_EQ(systemHostServices().systemFolder(), systemDirectory());
    // Also confirms that systemDirectory did not fall back to an empty string.
    EXPECT_FALSE(systemDirectory().empty());
}

}  // namespace
}  // namespace fs
