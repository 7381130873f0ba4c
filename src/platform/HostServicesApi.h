#pragma once
#include <cstdint>
#include <string>

namespace fs {

// The few operating-system calls behind the host's screensaver services: the current user's
// password setting, the system folder, run-time loading of the host's password libraries and
// calling their two exports, the cursor display counter, the screensaver-running flag and the
// wave-out volume of device 0. Window handles travel as integers so that the logic above stays
// free of Windows headers.
class HostServicesApi {
public:
    using WindowHandle = std::uintptr_t;
    using LibraryHandle = std::uintptr_t;  // 0: not loaded
    using ExportAddress = std::uintptr_t;  // 0: no such export

    enum class DwordRead {
        Ok,            // the value exists and is a 32-bit integer
        KeyMissing,    // the key cannot be opened
        ValueMissing,  // the key has no such value
        NotDword,      // the value has another type or size
    };

    virtual ~HostServicesApi() = default;

    // Reads a REG_DWORD value of a key under HKEY_CURRENT_USER, opening the key read-only and
    // never creating it. `value` is written only when the result is Ok.
    virtual DwordRead readCurrentUserDword(const char* keyPath, const char* valueName,
                                           std::uint32_t& value) = 0;

    // The system folder as the system reports it, or empty when it cannot be had in full.
    virtual std::string systemFolder() = 0;

    // Loads a library from exactly this path; 0 when it cannot be loaded.
    virtual LibraryHandle loadLibrary(const std::string& fullPath) = 0;
    virtual ExportAddress findExport(LibraryHandle library, const char* name) = 0;
    virtual void freeLibrary(LibraryHandle library) = 0;

    // BOOL WINAPI VerifyScreenSavePwd(HWND parent)
    virtual std::int32_t callVerifyScreenSavePwd(ExportAddress verify, WindowHandle parent) = 0;
    // DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD reserved, LPVOID reserved)
    virtual std::int32_t callPwdChangePasswordA(ExportAddress change, const char* provider,
                                                WindowHandle parent, std::uint32_t reserved1,
                                                std::uintptr_t reserved2) = 0;

    // ShowCursor: raises (true) or lowers (false) the cursor display counter by one and returns
    // the new count.
    virtual int showCursor(bool show) = 0;

    // SystemParametersInfoA with a pointer to a 32-bit variable as its third argument.
    virtual bool systemParametersInfo(std::uint32_t action, std::uint32_t param,
                                      std::uint32_t* data, std::uint32_t winIni) = 0;

    // waveOutGetVolume / waveOutSetVolume on device 0 (low 16 bits left, high 16 bits right).
    // The read writes `volume` only when it succeeds.
    virtual bool waveOutGetVolume(std::uint32_t& volume) = 0;
    virtual bool waveOutSetVolume(std::uint32_t volume) = 0;
};

#ifdef _WIN32
// The real Win32 calls; one instance for the whole process.
HostServicesApi& systemHostServices();
#endif

}  // namespace fs
