#include "host/HostServices.h"

namespace fs {

std::uint32_t SavedWaveVolume = 0;

namespace {

constexpr std::uint32_t kSetScreenSaverRunning = 97;  // SPI_SETSCREENSAVERRUNNING

// True between a mute that read the volume and the restore that sets it back.
bool waveOutMuted = false;

// True while a password check waits for the host's dialog. That dialog runs a message loop of its
// own, which keeps dispatching the saver's messages; input seen there must not open a second
// dialog on top of the first.
bool passwordCheckRunning = false;

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A host library loaded from the system folder for the length of one operation.
class SystemLibrary {
public:
    SystemLibrary(HostServicesApi& api, const char* fileName) : api_(api) {
        const std::string path = systemLibraryPath(api.systemFolder(), fileName);
        if (!path.empty()) handle_ = api.loadLibrary(path);
    }
    ~SystemLibrary() {
        if (handle_ == 0) return;
        try {
            api_.freeLibrary(handle_);
        } catch (...) {
        }
    }
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    explicit operator bool() const { return handle_ != 0; }
    HostServicesApi::ExportAddress findExport(const char* name) {
        return api_.findExport(handle_, name);
    }

private:
    HostServicesApi& api_;
    HostServicesApi::LibraryHandle handle_ = 0;
};

// Shows the cursor for the host's password dialog and hides it again on the way out, however the
// check ends.
class CursorShown {
public:
    CursorShown(HostServicesApi& api, bool wanted) : api_(api) {
        if (!wanted) return;
        api_.showCursor(true);
        shown_ = true;
    }
    ~CursorShown() {
        if (!shown_) return;
        try {
            api_.showCursor(false);
        } catch (...) {
        }
    }
    CursorShown(const CursorShown&) = delete;
    CursorShown& operator=(const CursorShown&) = delete;

private:
    HostServicesApi& api_;
    bool shown_ = false;
};

class CheckRunning {
public:
    CheckRunning() { passwordCheckRunning = true; }
    ~CheckRunning() { passwordCheckRunning = false; }
    CheckRunning(const CheckRunning&) = delete;
    CheckRunning& operator=(const CheckRunning&) = delete;
};

}  // namespace

std::string systemLibraryPath(const std::string& systemFolder, const char* fileName) {
    if (systemFolder.empty()) return std::string();
    std::string path = systemFolder;
    if (path.back() != '\\') path += '\\';
    const bool drive = path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' && path[2] == '\\';
    const bool share = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
    if (!drive && !share) return std::string();
    return path + fileName;
}

bool VerifySaverPassword(HostServicesApi& api, HostServicesApi::WindowHandle parent,
                         bool changeCursor) {
    if (passwordCheckRunning) return false;  // the dialog already up decides
    try {
        std::uint32_t usePassword = 0;
        if (api.readCurrentUserDword("Control Panel\\desktop", "ScreenSaveUsePassword",
                                     usePassword) != HostServicesApi::DwordRead::Ok)
            return true;
        if (usePassword == 0) return true;

        // Destroyed in reverse order: the library is freed before the cursor is hidden again.
        CursorShown cursor(api, changeCursor);
        SystemLibrary library(api, "PASSWORD.CPL");
        if (!library) return true;
        const auto verify = library.findExport("VerifyScreenSavePwd");
        if (verify == 0) return true;
        CheckRunning running;
        return api.callVerifyScreenSavePwd(verify, parent) != 0;
    } catch (...) {
        return true;
    }
}

std::int32_t ChangeSaverPassword(HostServicesApi& api, HostServicesApi::WindowHandle hostWindow) {
    std::int32_t result = -1;
    try {
        SystemLibrary library(api, "MPR.DLL");
        if (!library) return result;
        const auto change = library.findExport("PwdChangePasswordA");
        if (change != 0) result = api.callPwdChangePasswordA(change, "SCRSAVE", hostWindow, 0, 0);
    } catch (...) {
    }
    return result;
}

void SetSaverRunning(HostServicesApi& api, bool stopped, bool changeCursor) {
    try {
        std::uint32_t previous = 0;  // the earlier state, not needed
        api.systemParametersInfo(kSetScreenSaverRunning, stopped ? 0 : 1, &previous, 0);
        if (changeCursor) api.showCursor(stopped);
    } catch (...) {
    }
}

void MuteWaveOut(HostServicesApi& api, bool mute) {
    try {
        if (mute) {
            if (waveOutMuted) return;  // keep the volume saved by the first mute
            std::uint32_t volume = 0;
            if (!api.waveOutGetVolume(volume)) return;  // nothing to set back later: stay audible
            SavedWaveVolume = volume;
            waveOutMuted = true;
            api.waveOutSetVolume(0);
        } else {
            if (!waveOutMuted) return;  // no volume of this process to set back
            waveOutMuted = false;
            api.waveOutSetVolume(SavedWaveVolume);
        }
    } catch (...) {
    }
}

#ifdef _WIN32
bool VerifySaverPassword(HostServicesApi::WindowHandle parent, bool changeCursor) {
    return VerifySaverPassword(systemHostServices(), parent, changeCursor);
}
std::int32_t ChangeSaverPassword(HostServicesApi::WindowHandle hostWindow) {
    return ChangeSaverPassword(systemHostServices(), hostWindow);
}
void SetSaverRunning(bool stopped, bool changeCursor) {
    SetSaverRunning(systemHostServices(), stopped, changeCursor);
}
void MuteWaveOut(bool mute) { MuteWaveOut(systemHostServices(), mute); }
#endif

}  // namespace fs
