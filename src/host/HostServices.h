#pragma once
#include <cstdint>
#include <string>

#include "platform/HostServicesApi.h"

namespace fs {

// The saved wave-out volume of device 0 (low 16 bits left channel, high 16 bits right channel):
// written when `MuteWaveOut` mutes and set back when it restores. Starts as 0.
extern std::uint32_t SavedWaveVolume;

// The password check before the saver may close. True when it may close: every failure (no
// password setting, no password library, no export, a failure inside) answers true; false only
// when the host's "VerifyScreenSavePwd" answers 0. With `changeCursor` the cursor is shown for the
// host's dialog and hidden again, so the cursor counter ends where it started. A check made while
// another one waits for the host's dialog (from that dialog's message loop) answers false at once:
// the dialog already up decides.
bool VerifySaverPassword(HostServicesApi& api, HostServicesApi::WindowHandle parent,
                         bool changeCursor);

// The password change the host asks for, with `hostWindow` as the parent of its dialog. The result
// of "PwdChangePasswordA", or -1 when that export was not called.
std::int32_t ChangeSaverPassword(HostServicesApi& api, HostServicesApi::WindowHandle hostWindow);

// Tells the system that a screensaver runs (`stopped` false) or no longer runs (`stopped` true);
// with `changeCursor` the cursor counter is lowered (running) or raised (stopped) by one per call.
void SetSaverRunning(HostServicesApi& api, bool stopped, bool changeCursor);

// Mutes wave-out device 0, keeping its volume in `SavedWaveVolume` (`mute` true), or sets that
// volume back (`mute` false). A mute while muted, a restore without a mute and a mute whose volume
// cannot be read change nothing.
void MuteWaveOut(HostServicesApi& api, bool mute);

// The full path of a host library in the system folder `systemFolder`: the folder, a "\" unless
// it already ends in one, and `fileName`. Empty (load nothing) when the folder is empty or is not
// an absolute path ("X:\..." or "\\server\..."), so that a library is never looked up along the
// search path.
std::string systemLibraryPath(const std::string& systemFolder, const char* fileName);

#ifdef _WIN32
// The same services over the real Win32 calls.
bool VerifySaverPassword(HostServicesApi::WindowHandle parent, bool changeCursor);
std::int32_t ChangeSaverPassword(HostServicesApi::WindowHandle hostWindow);
void SetSaverRunning(bool stopped, bool changeCursor);
void MuteWaveOut(bool mute);
#endif

}  // namespace fs
