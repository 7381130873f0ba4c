#pragma once
// What the password-library doubles share: the test tells them what to answer through
// environment variables of the process that loads them, and they append one line per call to
// the file named by FS_DOUBLE_LOG (a Windows path), so the test can see what was passed.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

static void doubleLogLine(const char* line) {
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("FS_DOUBLE_LOG", path, sizeof path);
    if (length == 0 || length >= sizeof path) return;
    FILE* file = fopen(path, "ab");
    if (!file) return;
    fputs(line, file);
    fputs("\r\n", file);
    fclose(file);
}

static long doubleAnswer(const char* variable, long fallback) {
    char text[32];
    const DWORD length = GetEnvironmentVariableA(variable, text, sizeof text);
    if (length == 0 || length >= sizeof text) return fallback;
    return strtol(text, NULL, 10);
}
