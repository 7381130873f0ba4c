// Stand-in for the host's "MPR.DLL": records the four arguments of the password change and
// answers as FS_DOUBLE_CHANGE_ANSWER says (0 when unset).
#include "DoubleLog.h"

__declspec(dllexport) DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND parent,
                                                      DWORD reserved1, LPVOID reserved2) {
    char line[400];
    snprintf(line, sizeof line, "PwdChangePasswordA %.200s %llu %lu %llu",
             provider ? provider : "(null)", (unsigned long long)(ULONG_PTR)parent,
             (unsigned long)reserved1, (unsigned long long)(ULONG_PTR)reserved2);
    doubleLogLine(line);
    return (DWORD)doubleAnswer("FS_DOUBLE_CHANGE_ANSWER", 0);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
