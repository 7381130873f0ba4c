#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/HostServicesApi.h"

namespace fs {

// An in-memory host for the screensaver services: it answers from the fields below and writes
// every call, with its arguments, to `calls` in the order made, so a test can compare the whole
// sequence. Call texts look like the Win32 calls they stand for, e.g.
//   "LoadLibraryA(C:\WINDOWS\system32\PASSWORD.CPL)", "ShowCursor(TRUE)",
//   "SystemParametersInfoA(97, 1, &previous, 0)", "waveOutSetVolume(0x00000000)".
class RecordingHostServicesApi final : public HostServicesApi {
public:
    // --- what the host answers ---
    DwordRead passwordSetting = DwordRead::KeyMissing;  // answer for any value read
    std::uint32_t passwordValue = 0;                    // the value when the answer is Ok
    std::string folder = "C:\\WINDOWS\\system32";       // the system folder; empty: none
    // Libraries that load, by the exact path asked for, with the exports each one has.
    std::map<std::string, std::set<std::string>> libraries;
    std::int32_t verifyAnswer = 1;   // what "VerifyScreenSavePwd" returns
    std::int32_t changeAnswer = 0;   // what "PwdChangePasswordA" returns
    bool waveDevice = true;          // false: both wave-out calls fail
    std::uint32_t volume = 0;        // the device's volume
    // When not empty, the call whose text starts with this throws std::runtime_error (after it
    // is recorded), standing for a failure raised inside the host.
    std::string throwOn;
    // Runs inside "VerifyScreenSavePwd", while the host's dialog would be up: messages the
    // dialog's own loop dispatches to the saver can call back into the services from there.
    std::function<void()> duringVerify;

    // --- what the host saw ---
    std::vector<std::string> calls;
    int cursorCount = 0;              // the cursor display counter
    std::uint32_t runningFlag = 0;    // the screensaver-running flag
    int librariesLoaded = 0;          // loaded and not yet freed
    bool exportCalledAfterFree = false;

    // Makes the library at `path` loadable with the given exports.
    void addLibrary(const std::string& path, std::set<std::string> exports);

    DwordRead readCurrentUserDword(const char* keyPath, const char* valueName,
                                   std::uint32_t& value) override;
    std::string systemFolder() override;
    LibraryHandle loadLibrary(const std::string& fullPath) override;
    ExportAddress findExport(LibraryHandle library, const char* name) override;
    void freeLibrary(LibraryHandle library) override;
    std::int32_t callVerifyScreenSavePwd(ExportAddress verify, WindowHandle parent) override;
    std::int32_t callPwdChangePasswordA(ExportAddress change, const char* provider,
                                        WindowHandle parent, std::uint32_t reserved1,
                                        std::uintptr_t reserved2) override;
    int showCursor(bool show) override;
    bool systemParametersInfo(std::uint32_t action, std::uint32_t param, std::uint32_t* data,
                              std::uint32_t winIni) override;
    bool waveOutGetVolume(std::uint32_t& volume) override;
    bool waveOutSetVolume(std::uint32_t volume) override;

private:
    struct Loaded {
        std::string path;
        bool freed = false;
    };
    struct Export {
        std::size_t library;  // index into loaded_
        std::string name;
    };
    void record(std::string call);
    bool exportUsable(ExportAddress address, const char* name);

    std::vector<Loaded> loaded_;   // handle = index + 1
    std::vector<Export> exports_;  // address = index + 1
};

}  // namespace fs
