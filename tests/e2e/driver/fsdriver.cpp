// Windows-side test driver for the end-to-end tests: it sees what only Win32 can see.
//
//   fsdriver run [--hold-mutex] TIMEOUT_MS PROGRAM [ARGS...]
//       Starts PROGRAM, waits for it to end (at most TIMEOUT_MS), and prints
//       "exit=<code> windows=<count of visible top-level windows it showed>"; with --hold-mutex the
//       saver's single-instance mutex is held meanwhile, as a running copy would. Exits 3 when the
//       program did not end in time (it is then terminated).
//   fsdriver screensaver-running
//       Prints "running=<0|1>" from SPI_GETSCREENSAVERRUNNING.
//   fsdriver preview-host WIDTH HEIGHT DONE_FILE PROGRAM
//       Makes a host window whose preview area is WIDTH x HEIGHT (a child window, as in the display
//       settings), starts "PROGRAM /p <its handle>" and waits (at most 20 s) for the preview to
//       appear inside it. Prints one line of "key=value" facts: the preview's parent, styles,
//       window and client rectangles relative to the host, whether its client area covers the host,
//       the host's place on the screen; then starts a second copy with the same arguments and
//       reports how it ended. Then waits (at most 60 s) for DONE_FILE to exist, destroys the host
//       and reports how the first copy ended.
//   fsdriver wait-window TITLE TIMEOUT_MS
//       Waits for a visible top-level window with this title; prints
//       "window=<left>,<top>,<width>,<height> client=<left>,<top>,<width>,<height>" (screen
//       coordinates) and "style=<hex> exstyle=<hex>". Exits 1 when none appeared in time.
//   fsdriver wait-gone TITLE TIMEOUT_MS
//       Waits until no window has this title; prints "gone=1", or "gone=0" and exits 1.
//   fsdriver wait-class CLASS TIMEOUT_MS
//       Waits for a visible top-level window of this class (such as a tooltip); prints
//       "window=<left>,<top>,<width>,<height>" (screen), or "window=none" and exits 1.
//   fsdriver window-handle TITLE
//       Prints "handle=<decimal>" of the top-level window with this title, or "handle=none" and
//       exits 1.
//   fsdriver tab-page-area WIDTH HEIGHT TABS FACE HEIGHT_PX
//       Makes a tab control of WIDTH x HEIGHT with TABS tabs in the font FACE of character height
//       HEIGHT_PX and prints the area its pages fill ("<left>,<top>,<width>,<height>"), as this
//       machine's fonts and tab metrics give it.
//   fsdriver controls TITLE
//       One line for each window inside the top-level window TITLE, parents first, in the order
//       of the system's child list (the tab order): "<depth> <class> <left>,<top>,<width>,<height>
//       visible=<0|1> enabled=<0|1> [checked=<0|1>] [selection=<n>] [tabs=<count> tab=<n>]
//       text=<text>", positions in the parent's client coordinates.
#include <windows.h>
#include <commctrl.h>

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

struct FoundChild {
  DWORD processId;
  HWND window;
};

BOOL CALLBACK findChildOfProcess(HWND window, LPARAM param) {
  auto* found = reinterpret_cast<FoundChild*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == found->processId && GetParent(window) != nullptr) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

// Dispatches this thread's messages for up to `ms` milliseconds, or until `handle` is signalled.
bool pumpUntil(HANDLE handle, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) return false;
    const DWORD count = handle ? 1 : 0;
    DWORD r = MsgWaitForMultipleObjects(count, handle ? &handle : nullptr, FALSE,
                                        (ms - elapsed) < 20 ? (ms - elapsed) : 20, QS_ALLINPUT);
    if (handle && r == WAIT_OBJECT_0) return true;
  }
}

bool startProgram(const std::string& program, const std::string& args, PROCESS_INFORMATION& pi) {
  std::string commandLine = quoteArgument(program) + " " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  return CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &si, &pi) != 0;
}

std::string endOf(PROCESS_INFORMATION& pi, DWORD timeoutMs) {
  if (!pumpUntil(pi.hProcess, timeoutMs)) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
    return "timeout";
  }
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  return std::to_string(code);
}

int previewHost(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: fsdriver preview-host WIDTH HEIGHT DONE_FILE PROGRAM\n");
    return 2;
  }
  const int width = std::atoi(argv[0]), height = std::atoi(argv[1]);
  const std::string doneFile = argv[2], program = argv[3];

  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = CreateSolidBrush(RGB(0, 128, 0));  // green: any gap in the cover shows
  wc.lpszClassName = "FsDriverPreviewHost";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "FsDriverPreviewHost", "Preview host",
                               WS_POPUP | WS_BORDER | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40,
                               width + 80, height + 80, nullptr, nullptr, wc.hInstance, nullptr);
  HWND host = CreateWindowExA(0, "FsDriverPreviewHost", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                              40, 40, width, height, frame, nullptr, wc.hInstance, nullptr);
  pumpUntil(nullptr, 100);

  const std::string args =
      "/p " + std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(host)));
  PROCESS_INFORMATION pi{};
  if (!startProgram(program, args, pi)) {
    std::printf("start-failed\n");
    return 2;
  }
  FoundChild found{pi.dwProcessId, nullptr};
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 20000) {
    found.window = nullptr;
    EnumChildWindows(host, findChildOfProcess, reinterpret_cast<LPARAM>(&found));
    if (found.window && IsWindowVisible(found.window)) break;
    found.window = nullptr;
    if (pumpUntil(pi.hProcess, 50)) break;
  }
  if (!found.window) {
    std::printf("preview=none exit=%s\n", endOf(pi, 1000).c_str());
    return 1;
  }
  pumpUntil(nullptr, 300);  // let it paint
  RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  pumpUntil(nullptr, 300);
  HWND preview = found.window;
  const LONG style = GetWindowLongA(preview, GWL_STYLE);
  RECT window, client, hostClient, hostScreen;
  GetWindowRect(preview, &window);
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&window), 2);
  GetClientRect(preview, &client);
  MapWindowPoints(preview, host, reinterpret_cast<POINT*>(&client), 2);
  GetClientRect(host, &hostClient);
  GetWindowRect(host, &hostScreen);
  const bool covers = client.left <= 0 && client.top <= 0 && client.right >= hostClient.right &&
                      client.bottom >= hostClient.bottom;
  char title[128] = {};
  GetWindowTextA(preview, title, sizeof title);
  std::printf(
      "parent-is-host=%d child=%d caption=%d window=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld "
      "covers=%d host-screen=%ld,%ld,%ld,%ld title=%s\n",
      GetParent(preview) == host ? 1 : 0, (style & WS_CHILD) ? 1 : 0,
      (style & WS_CAPTION) == WS_CAPTION ? 1 : 0, window.left, window.top,
      window.right - window.left, window.bottom - window.top, client.left, client.top,
      client.right - client.left, client.bottom - client.top, covers ? 1 : 0, hostScreen.left,
      hostScreen.top, hostScreen.right - hostScreen.left, hostScreen.bottom - hostScreen.top, title);
  std::fflush(stdout);

  PROCESS_INFORMATION second{};
  if (startProgram(program, args, second)) {
    std::printf("second-exit=%s\n", endOf(second, 10000).c_str());
    CloseHandle(second.hThread);
    CloseHandle(second.hProcess);
  }
  std::fflush(stdout);

  const DWORD waitStart = GetTickCount();
  while (GetFileAttributesA(doneFile.c_str()) == INVALID_FILE_ATTRIBUTES &&
         GetTickCount() - waitStart < 60000)
    if (pumpUntil(pi.hProcess, 50)) break;
  DestroyWindow(frame);
  std::printf("exit-after-host-gone=%s\n", endOf(pi, 10000).c_str());
  std::fflush(stdout);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 0;
}

HWND findVisibleWindow(const char* title) {
  HWND window = FindWindowA(nullptr, title);
  return (window && IsWindowVisible(window)) ? window : nullptr;
}

int waitWindow(int argc, char** argv) {
  if (argc < 2) return 2;
  const DWORD timeoutMs = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  const DWORD start = GetTickCount();
  HWND window = nullptr;
  while (!(window = findVisibleWindow(argv[0])) && GetTickCount() - start < timeoutMs) Sleep(50);
  if (!window) {
    std::printf("window=none\n");
    return 1;
  }
  Sleep(200);  // one more round of painting before anyone looks
  RECT w, c;
  GetWindowRect(window, &w);
  GetClientRect(window, &c);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&c), 2);
  std::printf("window=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld style=%08lx exstyle=%08lx\n", w.left,
              w.top, w.right - w.left, w.bottom - w.top, c.left, c.top, c.right - c.left,
              c.bottom - c.top, static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)));
  return 0;
}

int waitClass(int argc, char** argv) {
  if (argc < 2) return 2;
  const DWORD timeoutMs = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  const DWORD start = GetTickCount();
  for (;;) {
    for (HWND w = FindWindowExA(nullptr, nullptr, argv[0], nullptr); w;
         w = FindWindowExA(nullptr, w, argv[0], nullptr)) {
      if (!IsWindowVisible(w)) continue;
      RECT r;
      GetWindowRect(w, &r);
      std::printf("window=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
      return 0;
    }
    if (GetTickCount() - start >= timeoutMs) break;
    Sleep(50);
  }
  std::printf("window=none\n");
  return 1;
}

int waitGone(int argc, char** argv) {
  if (argc < 2) return 2;
  const DWORD timeoutMs = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  const DWORD start = GetTickCount();
  while (FindWindowA(nullptr, argv[0]) && GetTickCount() - start < timeoutMs) Sleep(50);
  const bool gone = FindWindowA(nullptr, argv[0]) == nullptr;
  std::printf("gone=%d\n", gone ? 1 : 0);
  return gone ? 0 : 1;
}

void describeChildren(HWND parent, int depth) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[64] = {}, text[256] = {};
    GetClassNameA(child, cls, sizeof cls);
    // WM_GETTEXT itself: GetWindowText does not ask a window of another process for its text.
    SendMessageA(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    std::string extra;
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (_stricmp(cls, "Button") == 0) {
      const LONG kind = style & BS_TYPEMASK;
      if (kind == BS_AUTOCHECKBOX || kind == BS_AUTORADIOBUTTON || kind == BS_CHECKBOX ||
          kind == BS_RADIOBUTTON)
        extra += " checked=" + std::to_string(SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED);
    } else if (_stricmp(cls, "ComboBox") == 0) {
      extra += " selection=" + std::to_string(static_cast<long>(SendMessageA(child, CB_GETCURSEL, 0, 0)));
    } else if (_stricmp(cls, "SysTabControl32") == 0) {
      // Item texts cannot be asked across processes; the screenshots show them.
      extra += " tabs=" + std::to_string(static_cast<long>(SendMessageA(child, TCM_GETITEMCOUNT, 0, 0))) +
               " tab=" + std::to_string(static_cast<long>(SendMessageA(child, TCM_GETCURSEL, 0, 0)));
    }
    std::string shown = text;
    for (char& ch : shown)
      if (ch == '\r' || ch == '\n') ch = ' ';
    if (shown.size() > 60) shown = shown.substr(0, 60);
    std::printf("%d %s %ld,%ld,%ld,%ld visible=%d enabled=%d%s text=%s\n", depth, cls, r.left, r.top,
                r.right - r.left, r.bottom - r.top, IsWindowVisible(child) ? 1 : 0,
                IsWindowEnabled(child) ? 1 : 0, extra.c_str(), shown.c_str());
    describeChildren(child, depth + 1);
  }
}

int windowHandle(int argc, char** argv) {
  if (argc < 1) return 2;
  HWND window = FindWindowA(nullptr, argv[0]);
  if (!window) {
    std::printf("handle=none\n");
    return 1;
  }
  std::printf("handle=%llu\n", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)));
  return 0;
}

int tabPageArea(int argc, char** argv) {
  if (argc < 5) return 2;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);
  HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
  HWND tab = CreateWindowExA(WS_EX_CONTROLPARENT, WC_TABCONTROLA, "", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                             0, 0, std::atoi(argv[0]), std::atoi(argv[1]), host, nullptr, nullptr, nullptr);
  HFONT font = CreateFontA(-std::atoi(argv[4]), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           argv[3]);
  SendMessageA(tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (int i = 0; i < std::atoi(argv[2]); ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    char text[] = "Tab";
    item.pszText = text;
    SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  RECT r;
  GetClientRect(tab, &r);
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  std::printf("%ld,%ld,%ld,%ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
  DestroyWindow(host);
  DeleteObject(font);
  return 0;
}

int controls(int argc, char** argv) {
  if (argc < 1) return 2;
  HWND window = FindWindowA(nullptr, argv[0]);
  if (!window) {
    std::printf("window=none\n");
    return 1;
  }
  describeChildren(window, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return run(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "screensaver-running") == 0) return screensaverRunning();
  if (argc >= 2 && std::strcmp(argv[1], "preview-host") == 0) return previewHost(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "wait-window") == 0) return waitWindow(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "wait-gone") == 0) return waitGone(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "wait-class") == 0) return waitClass(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "window-handle") == 0) return windowHandle(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "controls") == 0) return controls(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "tab-page-area") == 0) return tabPageArea(argc - 2, argv + 2);
  std::fprintf(stderr, "usage: fsdriver run|screensaver-running|preview-host ...\n");
  return 2;
}
