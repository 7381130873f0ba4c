// Stand-in for the host's "PASSWORD.CPL": answers the password check as FS_DOUBLE_VERIFY_ANSWER
// says (1 when unset) and records the parent window it was given.
#include "DoubleLog.h"

__declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND parent) {
    char line[96];
    snprintf(line, sizeof line, "VerifyScreenSavePwd %llu",
             (unsigned long long)(ULONG_PTR)parent);
    doubleLogLine(line);
    return (BOOL)doubleAnswer("FS_DOUBLE_VERIFY_ANSWER", 1);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
