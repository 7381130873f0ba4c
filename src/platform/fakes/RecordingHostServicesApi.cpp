/*
 * Provides a scripted host API for tests. Every call is appended as text to calls, and record
 * throws when a call's text starts with throwOn, so any step can be made to fail. Library handles
 * and export addresses are 1-based indexes into loaded_ and exports_, which keeps 0 meaning none.
 * A freed library is marked rather than removed, so a stale handle or an export used after the
 * free can be detected. Answers come from fields the test sets, while cursorCount and
 * librariesLoaded show whether calls stayed balanced.
 */
#include "platform/fakes/RecordingHostServicesApi.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace fs {
namespace {

// 65535 gives "0x0000FFFF"; the 16-byte buffer holds these 10 characters and the NUL.
std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void RecordingHostServicesApi::addLibrary(const std::string& path, std::set<std::string> exports) {
    libraries[path] = std::move(exports);
}

// The call is logged before the throw, so the failing call is the last entry. The match is on the
// start of the text only.
void RecordingHostServicesApi::record(std::string call) {
    calls.push_back(std::move(call));
    if (!throwOn.empty() && calls.back().compare(0, throwOn.size(), throwOn) == 0)
        throw std::runtime_error("host failure in " + calls.back());
}

HostServicesApi::DwordRead RecordingHostServicesApi::readCurrentUserDword(
    const char* keyPath, const char* valueName, std::uint32_t& value) {
    // A throw happens before value is touched, and value is written only when passwordSetting is
    // Ok.
    record(std::string("RegQueryValueExA(HKEY_CURRENT_USER\\") + keyPath + ", " + valueName + ")");
    if (passwordSetting == DwordRead::Ok) value = passwordValue;
    return passwordSetting;
}

std::string RecordingHostServicesApi::systemFolder() {
    record("GetSystemDirectoryA");
    return folder;
}

HostServicesApi::LibraryHandle RecordingHostServicesApi::loadLibrary(const std::string& fullPath) {
    record("LoadLibraryA(" + fullPath + ")");
    // Only a path registered through addLibrary with exactly the same text loads.
    if (libraries.find(fullPath) == libraries.end()) return 0;
    loaded_.push_back({fullPath, false});
    ++librariesLoaded;
    // The first load gives handle 1, and loading the same path twice gives two handles.
    return loaded_.size();
}

HostServicesApi::ExportAddress RecordingHostServicesApi::findExport(LibraryHandle library,
                                                                    const char* name) {
    // The call is logged even for a bad handle, naming the library "?".
    record(std::string("GetProcAddress(") +
           (library >= 1 && library <= loaded_.size() ? fileNameOf(loaded_[library - 1].path)
                                                      : std::string("?")) +
           ", " + name + ")");
    // An out-of-range or freed handle finds nothing.
    if (library < 1 || library > loaded_.size() || loaded_[library - 1].freed) return 0;
    const auto& exports = libraries[loaded_[library - 1].path];
    if (exports.count(name) == 0) return 0;
    exports_.push_back({library - 1, name});
    // Each successful lookup creates a new address, even for a name already looked up.
    return exports_.size();
}

void RecordingHostServicesApi::freeLibrary(LibraryHandle library) {
    // A bad or already freed handle only logs "FreeLibrary(?)" and leaves librariesLoaded alone.
    if (library < 1 || library > loaded_.size() || loaded_[library - 1].freed) {
        record("FreeLibrary(?)");
        return;
    }
    // The library is marked freed before the log entry, so a throwOn match on FreeLibrary still
    // leaves it freed.
    loaded_[library - 1].freed = true;
    --librariesLoaded;
    record("FreeLibrary(" + fileNameOf(loaded_[library - 1].path) + ")");
}

// An export is usable only when the address is in range, its library is still loaded and its name
// matches the call, so passing one export's address to the other call fails.
bool RecordingHostServicesApi::exportUsable(ExportAddress address, const char* name) {
    if (address < 1 || address > exports_.size()) return false;
    const Export& found = exports_[address - 1];
    if (loaded_[found.library].freed) {
        exportCalledAfterFree = true;
        return false;
    }
    return found.name == name;
}

std::int32_t RecordingHostServicesApi::callVerifyScreenSavePwd(ExportAddress verify,
                                                               WindowHandle parent) {
    const bool usable = exportUsable(verify, "VerifyScreenSavePwd");
    record("VerifyScreenSavePwd(" + std::to_string(parent) + ")" + (usable ? "" : " on a bad address"));
    // Runs inside the check, so a test can act while the dialog would be up, for example by
    // starting a second check.
    if (duringVerify) duringVerify();
    // A bad address answers 0 whatever verifyAnswer is.
    return usable ? verifyAnswer : 0;
}

std::int32_t RecordingHostServicesApi::callPwdChangePasswordA(ExportAddress change,
                                                              const char* provider,
                                                              WindowHandle parent,
                                                              std::uint32_t reserved1,
                                                              std::uintptr_t reserved2) {
    const bool usable = exportUsable(change, "PwdChangePasswordA");
    record(std::string("PwdChangePasswordA(") + (provider ? provider : "(null)") + ", " +
           std::to_string(parent) + ", " + std::to_string(reserved1) + ", " +
           std::to_string(reserved2) + ")" + (usable ? "" : " on a bad address"));
    return usable ? changeAnswer : 0;
}

int RecordingHostServicesApi::showCursor(bool show) {
    // The count changes before the log entry, so it moves even when record throws.
    cursorCount += show ? 1 : -1;
    record(show ? "ShowCursor(TRUE)" : "ShowCursor(FALSE)");
    return cursorCount;
}

bool RecordingHostServicesApi::systemParametersInfo(std::uint32_t action, std::uint32_t param,
                                                    std::uint32_t* data, std::uint32_t winIni) {
    record("SystemParametersInfoA(" + std::to_string(action) + ", " + std::to_string(param) +
           ", " + (data ? "&previous" : "NULL") + ", " + std::to_string(winIni) + ")");
    // Other actions return false without touching data. Here data receives the old flag, then the
    // flag becomes 1 for any nonzero param and 0 otherwise.
    if (action != 97) return false;  // SPI_SETSCREENSAVERRUNNING
    if (data) *data = runningFlag;
    runningFlag = param != 0 ? 1 : 0;
    return true;
}

bool RecordingHostServicesApi::waveOutGetVolume(std::uint32_t& value) {
    record("waveOutGetVolume");
    // Without a device the read fails and leaves value untouched; it is still logged.
    if (!waveDevice) return false;
    value = volume;
    return true;
}

bool RecordingHostServicesApi::waveOutSetVolume(std::uint32_t value) {
    record("waveOutSetVolume(" + hex32(value) + ")");
    // Without a device the set fails and volume keeps its old value.
    if (!waveDevice) return false;
    volume = value;
    return true;
}

}  // namespace fs
