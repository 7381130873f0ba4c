// The host's screensaver services over the real Win32 calls.
#include "platform/HostServicesApi.h"

#include <windows.h>
#include <mmsystem.h>

namespace fs {
namespace {

using VerifyScreenSavePwdProc = BOOL(WINAPI*)(HWND);
using PwdChangePasswordAProc = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);

// Each method turns the portable handle, address and window integers back into Win32 types and
// calls the matching API; only systemHostServices creates an instance.
class Win32HostServicesApi final : public HostServicesApi {
public:
    DwordRead readCurrentUserDword(const char* keyPath, const char* valueName,
                                   std::uint32_t& value) override {
        HKEY key = nullptr;
        // Opened with query access only; any failure to open, not just absence, reports
        // KeyMissing.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            return DwordRead::KeyMissing;
        DWORD type = 0;
        DWORD data = 0;
        // In and out: RegQueryValueExA sets it to the value's real size, checked below.
        DWORD size = sizeof data;
        const LONG status = RegQueryValueExA(key, valueName, nullptr, &type,
                                             reinterpret_cast<BYTE*>(&data), &size);
        RegCloseKey(key);
        if (status == ERROR_FILE_NOT_FOUND) return DwordRead::ValueMissing;
        // ERROR_MORE_DATA and every other failure: whatever is there is no 32-bit integer.
        if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
            return DwordRead::NotDword;
        // `value` is written only on Ok; every other result leaves the caller's value as it was.
        value = data;
        return DwordRead::Ok;
    }

    std::string systemFolder() override {
        char buffer[MAX_PATH];
        const UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
        // 0 is a failure; MAX_PATH or more is the size a larger buffer would need, and the
        // buffer then holds nothing usable.
        if (length == 0 || length >= MAX_PATH) return std::string();
        return std::string(buffer, length);
    }

    LibraryHandle loadLibrary(const std::string& fullPath) override {
        // A failed load gives 0, which findExport and freeLibrary treat as no library.
        return reinterpret_cast<LibraryHandle>(LoadLibraryA(fullPath.c_str()));
    }

    ExportAddress findExport(LibraryHandle library, const char* name) override {
        // A zero handle gives zero without calling GetProcAddress.
        if (library == 0) return 0;
        return reinterpret_cast<ExportAddress>(
            GetProcAddress(reinterpret_cast<HMODULE>(library), name));
    }

    void freeLibrary(LibraryHandle library) override {
        if (library != 0) FreeLibrary(reinterpret_cast<HMODULE>(library));
    }

    std::int32_t callVerifyScreenSavePwd(ExportAddress verify, WindowHandle parent) override {
        // The address is called as given, so callers pass only a nonzero result of findExport for
        // this export.
        const auto proc = reinterpret_cast<VerifyScreenSavePwdProc>(verify);
        return static_cast<std::int32_t>(proc(reinterpret_cast<HWND>(parent)));
    }

    std::int32_t callPwdChangePasswordA(ExportAddress change, const char* provider,
                                        WindowHandle parent, std::uint32_t reserved1,
                                        std::uintptr_t reserved2) override {
        const auto proc = reinterpret_cast<PwdChangePasswordAProc>(change);
        return static_cast<std::int32_t>(proc(provider, reinterpret_cast<HWND>(parent),
                                              reserved1, reinterpret_cast<LPVOID>(reserved2)));
    }

    // ShowCursor returns the new display counter; the cursor shows while it is 0 or more.
    int showCursor(bool show) override { return ShowCursor(show ? TRUE : FALSE); }

    bool systemParametersInfo(std::uint32_t action, std::uint32_t param, std::uint32_t* data,
                              std::uint32_t winIni) override {
        // `data` is passed through untouched; what it points to depends on `action`.
        return SystemParametersInfoA(action, param, data, winIni) != FALSE;
    }

    bool waveOutGetVolume(std::uint32_t& volume) override {
        DWORD read = 0;
        // A null handle addresses wave-out device 0.
        if (::waveOutGetVolume(nullptr, &read) != MMSYSERR_NOERROR) return false;
        volume = read;
        return true;
    }

    bool waveOutSetVolume(std::uint32_t volume) override {
        return ::waveOutSetVolume(nullptr, volume) == MMSYSERR_NOERROR;
    }
};

}  // namespace

HostServicesApi& systemHostServices() {
    // Built once, on the first call.
    static Win32HostServicesApi api;
    return api;
}

}  // namespace fs
