// Windows-side test driver for the end-to-end tests: it sees what only Win32 can see.
//
//   fsdriver run [--hold-mutex] TIMEOUT_MS PROGRAM [ARGS...]
//       Starts PROGRAM, waits for it to end (at most TIMEOUT_MS), and prints
//       "exit=<code> windows=<count of visible top-level windows it showed>"; with --hold-mutex the
//       saver's single-instance mutex is held meanwhile, as a running copy would. Exits 3 when the
//       program did not end in time (it is then terminated).
//   fsdriver screensaver-running
//       Prints "running=<0|1>" from SPI_GETSCREENSAVERRUNNING.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

struct WindowSearch {
  DWORD processId;
  std::set<HWND>* seen;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->processId && IsWindowVisible(window)) search->seen->insert(window);
  return TRUE;
}

std::string quoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

int run(int argc, char** argv) {
  int i = 0;
  bool holdMutex = false;
  if (i < argc && std::strcmp(argv[i], "--hold-mutex") == 0) {
    holdMutex = true;
    ++i;
  }
  if (argc - i < 2) {
    std::fprintf(stderr, "usage: fsdriver run [--hold-mutex] TIMEOUT_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const DWORD timeoutMs = static_cast<DWORD>(std::strtoul(argv[i++], nullptr, 10));
  std::string commandLine;
  for (int k = i; k < argc; ++k) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += quoteArgument(argv[k]);
  }

  HANDLE mutex = nullptr;
  if (holdMutex) mutex = CreateMutexA(nullptr, FALSE, "kelvarascreensaverflash");

  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(argv[i], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::fprintf(stderr, "fsdriver: cannot start %s (error %lu)\n", argv[i], GetLastError());
    return 2;
  }

  std::set<HWND> seen;
  WindowSearch search{pi.dwProcessId, &seen};
  const DWORD start = GetTickCount();
  DWORD wait;
  do {
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&search));
    wait = WaitForSingleObject(pi.hProcess, 20);
  } while (wait == WAIT_TIMEOUT && GetTickCount() - start < timeoutMs);

  int rc = 0;
  if (wait == WAIT_TIMEOUT) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
    std::printf("timeout windows=%u\n", static_cast<unsigned>(seen.size()));
    rc = 3;
  } else {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf("exit=%lu windows=%u\n", code, static_cast<unsigned>(seen.size()));
  }
  std::fflush(stdout);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (mutex) CloseHandle(mutex);
  return rc;
}

int screensaverRunning() {
  BOOL running = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
  std::printf("running=%d\n", running ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return run(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "screensaver-running") == 0) return screensaverRunning();
  std::fprintf(stderr, "usage: fsdriver run|screensaver-running ...\n");
  return 2;
}
