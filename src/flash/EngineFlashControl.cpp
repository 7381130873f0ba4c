// The built-in engine as a Flash control: a child window showing a movie that plays on a thread
// of its own at its frame rate, each frame drawn into a DIB section and copied to the window
// without flicker. Its sound goes to the wave-out device from the engine's thread; a movie whose
// root plays a stream sound follows the sound's clock instead of the frame rate's. Nothing a
// movie does holds up the window: a frame past its deadline is abandoned, and closing waits on
// the engine only a moment.
#include "flash/EngineFlashControl.h"

#include <shlobj.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "flash/GdiFonts.h"
#include "flash/WaveOutput.h"
#include "swf/Limits.h"
#include "swf/Player.h"

namespace fs {

namespace {

const char kWindowClass[] = "FlashSaverEngineControl";
const UINT kMovieArrived = WM_APP + 1;
const UINT kFrameReady = WM_APP + 2;  // the engine's thread finished a frame

// The saver's "mute" sets the volume of wave-out device 0 to zero, for the ActiveX control and
// this one alike; a device whose volume cannot be read is not muted.
bool waveOutMuted() {
  DWORD volume = 0;
  return waveOutGetVolume(nullptr, &volume) == MMSYSERR_NOERROR && volume == 0;
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The final path of an open file or folder (links and junctions followed), upper-cased for
// comparing; empty when Windows cannot tell.
std::wstring finalPath(HANDLE handle) {
  wchar_t buf[4096];
  DWORD n = GetFinalPathNameByHandleW(handle, buf, 4096, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= 4096) return std::wstring();
  std::wstring out(buf, n);
  CharUpperBuffW(&out[0], static_cast<DWORD>(out.size()));
  return out;
}

// The real path of a folder (links and junctions followed), upper-cased and ending in '\\';
// empty when it cannot be opened. Opening a folder to ask touches no device.
std::wstring realFolder(const std::string& folder) {
  HANDLE handle = CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::wstring();
  std::wstring path = finalPath(handle);
  CloseHandle(handle);
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

bool startsWith(const std::wstring& text, const std::wstring& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// Where the saver keeps what a movie's SharedObjects store, so that a movie finds its state
// again the next time the saver runs: %APPDATA%\FlashSaver\SharedObjects\<movie's file name
// escaped>\<key escaped>.sol (names by swf::sharedObjectFileName: no separators, no dots of
// their own). The folders are made at the first write; a write goes to a file beside the object's
// first and then takes its place. Without an application data folder nothing is kept.
class SharedObjectFolder : public swf::SharedObjectStore {
 public:
  explicit SharedObjectFolder(const std::string& movieName) {
    wchar_t appData[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) != S_OK) return;
    root_ = appData;
    const std::string escaped = swf::sharedObjectFileName(movieName);
    folder_ = root_ + L"\\FlashSaver\\SharedObjects\\" + std::wstring(escaped.begin(), escaped.end());
  }

  bool read(const std::string& key, size_t limit, std::string& bytes) override {
    if (folder_.empty()) return false;
    HANDLE file = CreateFileW(fileOf(key).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
              static_cast<uint64_t>(size.QuadPart) <= limit;
    if (ok) {
      bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
      DWORD got = 0;
      ok = bytes.empty() || (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                             got == bytes.size());
    }
    CloseHandle(file);
    return ok;
  }

  bool write(const std::string& key, const std::string& bytes) override {
    if (folder_.empty()) return false;
    CreateDirectoryW((root_ + L"\\FlashSaver").c_str(), nullptr);
    CreateDirectoryW((root_ + L"\\FlashSaver\\SharedObjects").c_str(), nullptr);
    CreateDirectoryW(folder_.c_str(), nullptr);
    const std::wstring target = fileOf(key);
    const std::wstring part = target + L".new";
    HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size());
    ok = FlushFileBuffers(file) && ok;
    CloseHandle(file);
    ok = ok && MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(part.c_str());
    return ok;
  }

  void remove(const std::string& key) override {
    if (!folder_.empty()) DeleteFileW(fileOf(key).c_str());
  }

  uint64_t totalBytes() override {
    uint64_t total = 0;
    if (folder_.empty()) return total;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return total;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        total += (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return total;
  }

 private:
  std::wstring fileOf(const std::string& key) const {
    const std::string name = swf::sharedObjectFileName(key) + ".sol";
    return folder_ + L"\\" + std::wstring(name.begin(), name.end());
  }
  std::wstring root_, folder_;
};

// Reads a whole local file, at most `cap` bytes; false for a folder, a device, a missing file or
// a larger one. With `inside` set, only a plain file whose real place lies in that folder is
// read, and that is known before the file is opened: the file itself may not be a link (a link
// beside the movie may point anywhere), and the folder that holds it must lie, links followed,
// inside `inside`. The opened file is checked once more, in case the folder changed meanwhile.
bool readLocalFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t cap = swf::kMaxMovieFileBytes,
                   const std::string* inside = nullptr) {
  std::wstring base;
  if (inside) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
      return false;
    base = realFolder(*inside);
    const size_t slash = path.find_last_of("\\/");
    if (base.empty() || slash == std::string::npos || !startsWith(realFolder(path.substr(0, slash)), base))
      return false;
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileType(file) == FILE_TYPE_DISK && (!inside || startsWith(finalPath(file), base));
  LARGE_INTEGER size{};
  ok = ok && GetFileSizeEx(file, &size) && size.QuadPart > 0 && static_cast<uint64_t>(size.QuadPart) <= cap;
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (ok && done < bytes.size()) {
      DWORD got = 0;
      DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
      ok = ReadFile(file, bytes.data() + done, want, &got, nullptr) && got > 0;
      done += got;
    }
  }
  CloseHandle(file);
  return ok;
}

// One background download. The window and the download thread share it; whichever lets go last
// frees it. Closing the session handle makes a blocked network call return.
struct Download {
  std::mutex lock;
  HWND window = nullptr;  // cleared when the control goes away
  HINTERNET session = nullptr;
  std::vector<uint8_t> bytes;
  bool ok = false;
  unsigned generation = 0;

  void cancel() {
    std::lock_guard<std::mutex> guard(lock);
    window = nullptr;
    if (session) InternetCloseHandle(session);
    session = nullptr;
  }
};

void downloadMovie(std::shared_ptr<Download> job, std::string url) {
  HINTERNET session = InternetOpenA("FlashSaver", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  {
    std::lock_guard<std::mutex> guard(job->lock);
    if (!job->window) {
      if (session) InternetCloseHandle(session);
      return;
    }
    job->session = session;
  }
  std::vector<uint8_t> bytes;
  bool ok = false;
  if (session) {
    HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0,
                                         INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES, 0);
    if (request) {
      DWORD status = 0, length = sizeof status;
      bool statusOk = !HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                                      &status, &length, nullptr) ||
                      (status >= 200 && status < 300);
      ok = statusOk;
      uint8_t buffer[64 * 1024];
      while (ok) {
        DWORD got = 0;
        if (!InternetReadFile(request, buffer, sizeof buffer, &got)) {
          ok = false;
          break;
        }
        if (got == 0) break;
        if (bytes.size() + got > swf::kMaxMovieFileBytes) {
          ok = false;
          break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
      }
      ok = ok && !bytes.empty();
      InternetCloseHandle(request);
    }
  }
  std::lock_guard<std::mutex> guard(job->lock);
  if (job->session) InternetCloseHandle(job->session);
  job->session = nullptr;
  if (!job->window) return;
  job->bytes = std::move(bytes);
  job->ok = ok;
  PostMessageA(job->window, kMovieArrived, job->generation, 0);
}

// Pixels the engine draws a frame into and the window copies to the screen: a DIB section, drawn
// by the engine's thread and copied by the window's, never both at once.
class Picture {
 public:
  static std::unique_ptr<Picture> make(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    std::unique_ptr<Picture> picture(new Picture());
    picture->bitmap = bitmap;
    picture->bits = static_cast<uint32_t*>(bits);
    picture->width = width;
    picture->height = height;
    return picture;
  }
  ~Picture() { DeleteObject(bitmap); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  HBITMAP bitmap = nullptr;
  uint32_t* bits = nullptr;
  int width = 0, height = 0;

 private:
  Picture() = default;
};

// One movie, played on a thread of its own so that nothing the movie does can hold up the window:
// the window thread only shows finished frames, reads the frame number the saver's watchdog asks
// for, passes commands, and abandons a frame that runs past its deadline. The thread holds the
// session as long as it runs; a session the window has let go of ends at its next step.
class EngineSession : public std::enable_shared_from_this<EngineSession> {
 public:
  struct Start {
    std::string path;            // a local movie, read on the engine's thread; or
    std::vector<uint8_t> bytes;  // a downloaded one
    std::string folder;          // where the movie's scripts load files from; empty: nowhere
    std::string name;            // the movie's own address as its scripts see it
    bool muted = false;
    int deadlineMs = swf::kDefaultFrameDeadlineMs;
  };

  static std::shared_ptr<EngineSession> start(HWND notify, Start start, const swf::RenderOptions& options,
                                              int width, int height) {
    std::shared_ptr<EngineSession> session(new EngineSession(notify, std::move(start), options, width, height));
    if (!session->wake_) return nullptr;
    // The thread owns a reference of its own until it ends. Its stack is reserved, not
    // committed, so a large one costs address space only.
    auto* hold = new std::shared_ptr<EngineSession>(session);
    session->thread_ = CreateThread(nullptr, swf::kEngineStackBytes, threadMain, hold,
                                    STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!session->thread_) {
      delete hold;
      return nullptr;
    }
    return session;
  }

  ~EngineSession() {
    if (wake_) CloseHandle(wake_);
    if (soundEvent_) CloseHandle(soundEvent_);
  }

  // Ends the session: the frame under way is interrupted and the thread ends after it. Waits a
  // moment for that; a thread still busy after it ends on its own, with no window to tell.
  void close() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      quit_ = true;
      notify_ = nullptr;
    }
    interrupt_->request();
    SetEvent(wake_);
    if (thread_) {
      WaitForSingleObject(thread_, kCloseWaitMs);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
  }

  void setOptions(const swf::RenderOptions& options) {
    std::lock_guard<std::mutex> guard(lock_);
    options_ = options;
    redraw_ = true;
    SetEvent(wake_);
  }
  void resize(int width, int height) {
    std::lock_guard<std::mutex> guard(lock_);
    width_ = width;
    height_ = height;
    redraw_ = true;
    SetEvent(wake_);
  }
  // Back to the first frame, stopped. The watchdog reads frame 0 from now on, whatever frame
  // the engine is finishing meanwhile.
  void rewind() {
    std::lock_guard<std::mutex> guard(lock_);
    if (empty_) return;  // nothing plays: it stays at its end
    commands_.push_back(Command::Rewind);
    if (frame_ >= 0) frame_ = 0;
    SetEvent(wake_);
  }
  void play() {
    std::lock_guard<std::mutex> guard(lock_);
    if (empty_) return;
    commands_.push_back(Command::Play);
    SetEvent(wake_);
  }
  // The last finished frame's number, -1 before the first; the movie's frame count.
  int frameNum() {
    std::lock_guard<std::mutex> guard(lock_);
    return frame_;
  }
  int totalFrames() {
    std::lock_guard<std::mutex> guard(lock_);
    return total_;
  }
  // Copies the last finished frame to the window; false when there is none yet.
  bool paint(HDC dc) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!front_) return false;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, front_->bitmap);
    BitBlt(dc, 0, 0, front_->width, front_->height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
  }
  // Called on the window's thread a few times a second: a frame that has run past its deadline
  // is interrupted.
  void checkDeadline() {
    const uint64_t began = frameBegan_.load();
    if (began && GetTickCount64() - began > static_cast<uint64_t>(start_.deadlineMs)) interrupt_->request();
  }

 private:
  enum class Command { Rewind, Play };
  static constexpr DWORD kCloseWaitMs = 300;
  // How often the wave-out volume is looked at (the saver mutes by setting it to 0).
  static constexpr DWORD kMuteCheckMs = 500;

  EngineSession(HWND notify, Start start, const swf::RenderOptions& options, int width, int height)
      : start_(std::move(start)), notify_(notify), options_(options), width_(width), height_(height) {
    wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    soundEvent_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    interrupt_ = std::make_shared<swf::Interrupt>();
  }

  static DWORD WINAPI threadMain(void* arg) {
    std::shared_ptr<EngineSession> self = std::move(*static_cast<std::shared_ptr<EngineSession>*>(arg));
    delete static_cast<std::shared_ptr<EngineSession>*>(arg);
    try {
      self->run();
    } catch (...) {
      // Out of memory outside the engine's own guards: the movie shows no further frame and
      // the watchdog moves on.
    }
    self->audio_.reset();
    self->player_.reset();
    return 0;
  }

  bool quitting() {
    std::lock_guard<std::mutex> guard(lock_);
    return quit_;
  }

  // Work on one frame is timed from here to endWork(); the window interrupts it past the deadline.
  void beginWork() {
    interrupt_->clear();
    frameBegan_.store(GetTickCount64());
  }
  // True when the work finished without being interrupted.
  bool endWork() {
    frameBegan_.store(0);
    return !interrupt_->requested();
  }

  void run() {
    std::vector<uint8_t> bytes = std::move(start_.bytes);
    if (!start_.path.empty() && !readLocalFile(start_.path, bytes)) return;  // no frame: the load timeout moves on
    if (quitting()) return;
    beginWork();
    swf::LoadResult result = swf::Player::load(bytes.data(), bytes.size(), scriptOptions(),
                                                std::make_shared<GdiFonts>());
    const bool loadedWhole = endWork();
    std::vector<uint8_t>().swap(bytes);
    if (!result.player) return;
    player_ = std::move(result.player);
    abandoned_ = !loadedWhole;  // its first frame ran past the deadline
    {
      std::lock_guard<std::mutex> guard(lock_);
      total_ = player_->frameCount();
      // A movie that only ActionScript 3 would fill shows nothing here: its frame number stands
      // past its last frame at once, so that the saver moves on without waiting out the stall
      // time. What else the engine passed over stays out of sight, as every error does.
      if (player_->emptyWithoutActionScript3()) {
        empty_ = true;
        frame_ = total_;
        return;
      }
    }
    float rate = player_->frameRate();
    if (!(rate >= 1.0f)) rate = 1.0f;
    if (rate > 120.0f) rate = 120.0f;
    frameSeconds_ = 1.0 / rate;
    // A look a little more often than the frame rate; due frames are counted from the clock.
    const DWORD period = static_cast<DWORD>(std::max(1.0, 1000.0 * frameSeconds_ / 2));
    restartClock();
    muteCheckedAt_ = GetTickCount() - kMuteCheckMs;
    bool draw = true;
    for (;;) {
      std::vector<Command> commands;
      int width, height;
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (quit_) return;
        commands.swap(commands_);
        drawOptions_ = options_;
        width = width_;
        height = height_;
        draw = draw || redraw_;
        redraw_ = false;
      }
      beginWork();
      bool whole = true;
      for (Command command : commands) {
        if (command == Command::Rewind) {
          // The saver starts the movie again: an abandoned movie gets another chance, without
          // its scripts (they stay stopped).
          abandoned_ = false;
          whole = whole && player_->gotoFrame(0);
          player_->stop();
        } else {
          player_->play();
          restartClock();
        }
        draw = true;
      }
      updateSound();
      pumpSound();
      if (!abandoned_) {
        if (advanceDue(whole) > 0) draw = true;
        if (draw && whole) whole = drawFrame(width, height);
      }
      // A frame cut short by its deadline is abandoned, and so is the movie: it plays no further
      // frame (until the saver rewinds it), the last finished frame stays shown, and its frame
      // number stands still for the watchdog.
      if (!endWork() || !whole) {
        abandoned_ = true;
        player_->setSoundEnabled(false);
      } else if (draw && !abandoned_) {
        draw = false;
        publish();
      }
      HANDLE events[2] = {wake_, soundEvent_};
      WaitForMultipleObjects(audio_ ? 2 : 1, events, FALSE, period);
    }
  }

  // Runs the frames due by the clock (or by the root's stream sound); `whole` turns false when
  // one of them was cut short. Returns how many ran.
  int advanceDue(bool& whole) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    const double elapsed = static_cast<double>(now.QuadPart - lastFrameAt_.QuadPart) / frequency.QuadPart;
    int due = static_cast<int>(std::floor(elapsed / frameSeconds_));  // negative: the clock is ahead
    const int bySound = player_->soundFramesDue(audio_ ? audio_->unheard() : 0);
    int run = 0;
    if (bySound >= 0) {
      // The root's stream sets the pace: the frames its sound has reached run now, drawn once, so
      // that a movie whose drawing falls behind skips frames rather than lose its sound. The
      // sound's clock may hold frames back but never runs them faster than time passes (a device
      // that takes sound faster than it plays, as a null device does, must not race the movie).
      const int kMaxSkip = 120;  // frames a step; far behind, the movie catches up over steps
      run = std::min({bySound, due + 1, kMaxSkip});
      const LONGLONG frameCounts = static_cast<LONGLONG>(frameSeconds_ * frequency.QuadPart);
      lastFrameAt_.QuadPart += run * frameCounts;
      // Frames the sound held back are not owed to the clock afterwards.
      if (run == bySound && now.QuadPart - lastFrameAt_.QuadPart > frameCounts)
        lastFrameAt_.QuadPart = now.QuadPart - frameCounts;
    } else if (due > 0) {
      // After a long pause (a slow frame, a busy machine) the movie resumes instead of racing.
      const int kMaxCatchUp = 4;
      if (due > kMaxCatchUp) {
        due = kMaxCatchUp;
        lastFrameAt_ = now;
      } else {
        lastFrameAt_.QuadPart += static_cast<LONGLONG>(due * frameSeconds_ * frequency.QuadPart);
      }
      run = due;
    }
    for (int i = 0; i < run && whole; ++i) whole = player_->advance();
    return run;
  }

  bool drawFrame(int width, int height) {
    if (width <= 0 || height <= 0) return true;
    if (!back_ || back_->width != width || back_->height != height) {
      back_.reset();
      back_ = Picture::make(width, height);
      if (!back_) return true;
    }
    swf::Surface surface{back_->bits, width, height, width * 4};
    const bool whole = player_->render(surface, drawOptions_);
    GdiFlush();
    return whole;
  }

  // The frame just drawn becomes the one the window shows, and its number the one the watchdog
  // reads, unless a rewind arrived meanwhile (its frame comes next).
  void publish() {
    HWND notify;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!commands_.empty()) return;
      if (back_) std::swap(front_, back_);
      frame_ = player_->currentFrame();
      notify = notify_;
    }
    if (notify) PostMessageA(notify, kFrameReady, 0, 0);
  }

  // The scripts' clock starts at the machine's time and zone (a clock movie shows the real time);
  // their requests to open addresses or send commands are dropped (the default).
  swf::ScriptOptions scriptOptions() const {
    swf::ScriptOptions options;
    const std::string folder = start_.folder;
    options.load = [folder](const std::string& url) { return loadBesideMovie(folder, url); };
    options.url = start_.name;
    options.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    options.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    options.interrupt = interrupt_;
    options.sharedObjects = std::make_shared<SharedObjectFolder>(start_.name);
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    FILETIME utcFile, localFile;
    SystemTimeToFileTime(&utc, &utcFile);
    SystemTimeToFileTime(&local, &localFile);
    auto ticks = [](const FILETIME& f) {  // 100 ns since 1601
      return static_cast<int64_t>((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    };
    const int64_t kUnixEpoch = 116444736000000000LL;
    options.startTime = double((ticks(utcFile) - kUnixEpoch) / 10000);
    // Whole minutes, rounded: the two clock reads lie a few ticks apart.
    options.timezoneOffsetMinutes = static_cast<int>(std::llround(double(ticks(localFile) - ticks(utcFile)) / 600000000.0));
    options.randomSeed = GetTickCount() ^ (uint64_t(GetCurrentProcessId()) << 32);
    return options;
  }

  // Files beside a local movie, under the engine's path rule: a relative path inside the
  // movie's folder. Network addresses are refused (the saver reaches no network for a movie);
  // anything else the rule turns down, and everything for a downloaded movie, is not found.
  static swf::LoadedFile loadBesideMovie(const std::string& folder, const std::string& url) {
    swf::LoadedFile out;
    const swf::FileUrl where = swf::fileBesideMovie(url);
    if (where.refused) {
      out.status = swf::LoadedFile::Refused;
      return out;
    }
    if (where.path.empty() || folder.empty()) return out;
    std::string full = folder + "\\";
    for (char c : where.path) full += c == '/' ? '\\' : c;
    std::vector<uint8_t> bytes;
    if (!readLocalFile(full, bytes, swf::kMaxLoadedFileBytes, &folder)) return out;
    out.status = swf::LoadedFile::Loaded;
    out.data.assign(bytes.begin(), bytes.end());
    return out;
  }

  // Sound follows the mute: while the volume is zero the device is closed and the engine decodes
  // nothing; a device that cannot be opened leaves the movie silent.
  void updateSound() {
    DWORD now = GetTickCount();
    if (now - muteCheckedAt_ < kMuteCheckMs) return;
    muteCheckedAt_ = now;
    const bool muted = start_.muted || waveOutMuted();
    if (muted && audio_) audio_.reset();
    if (!muted && !audio_ && !deviceFailed_) {
      audio_ = WaveOutput::open(soundEvent_);
      deviceFailed_ = !audio_;
    }
    player_->setSoundEnabled(audio_ != nullptr && !abandoned_);
  }

  void pumpSound() {
    if (!audio_) return;
    audio_->pump([this](int16_t* samples, size_t frames) { player_->mixAudio(samples, frames); });
  }

  void restartClock() { QueryPerformanceCounter(&lastFrameAt_); }

  // Set once, read by the engine's thread.
  Start start_;
  HANDLE thread_ = nullptr;
  HANDLE wake_ = nullptr;
  HANDLE soundEvent_ = nullptr;
  std::shared_ptr<swf::Interrupt> interrupt_;
  std::atomic<uint64_t> frameBegan_{0};  // when the work under way began; 0 while idle

  // Shared with the window's thread.
  std::mutex lock_;
  HWND notify_;
  bool quit_ = false;
  std::vector<Command> commands_;
  swf::RenderOptions options_;
  bool redraw_ = false;
  int width_, height_;
  std::unique_ptr<Picture> front_;
  int frame_ = -1;
  int total_ = 0;
  bool empty_ = false;  // the movie has nothing to show without ActionScript 3

  // The engine's thread's own.
  std::unique_ptr<swf::Player> player_;
  std::unique_ptr<Picture> back_;
  swf::RenderOptions drawOptions_;
  std::unique_ptr<WaveOutput> audio_;
  bool deviceFailed_ = false;
  bool abandoned_ = false;  // a frame ran past its deadline: the movie stands still
  DWORD muteCheckedAt_ = 0;
  double frameSeconds_ = 1.0 / 12;
  LARGE_INTEGER lastFrameAt_{};
};

class EngineFlashControl : public FlashControl {
 public:
  static std::unique_ptr<FlashControl> create(HWND parent, int width, int height, bool muted, int deadlineMs) {
    registerClass();
    auto control = std::unique_ptr<EngineFlashControl>(new EngineFlashControl());
    control->saverMuted_ = muted;
    control->deadlineMs_ = deadlineMs >= 100 && deadlineMs <= 60000 ? deadlineMs : swf::kDefaultFrameDeadlineMs;
    HWND window = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                  width, height, parent, nullptr, GetModuleHandleA(nullptr),
                                  control.get());
    if (!window) return nullptr;
    SetTimer(window, kDeadlineTimer, kDeadlineCheckMs, nullptr);
    return control;
  }

  ~EngineFlashControl() override {
    cancelDownload();
    endSession();
    if (window_) {
      KillTimer(window_, kDeadlineTimer);
      SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
    }
  }

  void* window() const override { return window_; }
  void setBounds(int left, int top, int width, int height) override {
    MoveWindow(window_, left, top, width, height, TRUE);
  }

  bool setBackgroundColor(int32_t rgb) override {
    // The colour of the area the movie does not cover; the stage keeps the movie's own.
    options_.borderColor = rgb < 0 ? -1 : (rgb & 0xFFFFFF);
    optionsChanged();
    return true;
  }
  bool setQuality(int32_t quality) override {
    // 0 low, 1 high, 2 automatic low, 3 automatic high.
    options_.quality = (quality == 0 || quality == 2) ? swf::Quality::Low : swf::Quality::High;
    optionsChanged();
    return true;
  }
  bool setAlignMode(int32_t alignMode) override {
    options_.alignMode = alignMode & 0xF;
    optionsChanged();
    return true;
  }
  bool setScaleMode(int32_t scaleMode) override {
    if (scaleMode < 0 || scaleMode > 3) return false;
    options_.scaleMode = static_cast<swf::ScaleMode>(scaleMode);
    optionsChanged();
    return true;
  }
  bool getMovie(std::string& movie) override {
    movie = movie_;
    return true;
  }
  // Never waits on the movie before: a movie busy in a frame is interrupted and let go of.
  bool setMovie(const std::string& movie) override {
    movie_ = movie;
    cancelDownload();
    endSession();
    ++generation_;
    if (startsWithNoCase(movie, "http://") || startsWithNoCase(movie, "https://")) {
      download_ = std::make_shared<Download>();
      download_->window = window_;
      download_->generation = generation_;
      std::thread(downloadMovie, download_, movie).detach();
      return true;
    }
    if (movie.find("://") != std::string::npos) return true;  // a scheme we do not fetch
    EngineSession::Start start;
    start.path = movie;
    // The movie's folder, for the files its scripts load.
    const size_t slash = movie.find_last_of("\\/");
    start.folder = slash == std::string::npos ? std::string(".") : movie.substr(0, slash);
    start.name = slash == std::string::npos ? movie : movie.substr(slash + 1);
    startSession(std::move(start));
    return true;
  }
  bool getFrameNum(int32_t& frame) override {
    frame = session_ ? session_->frameNum() : -1;
    return true;
  }
  bool getTotalFrames(int32_t& frames) override {
    frames = session_ ? session_->totalFrames() : 0;
    return true;
  }
  bool rewind() override {
    if (session_) session_->rewind();
    return true;
  }
  bool play() override {
    if (session_) session_->play();
    return true;
  }

 private:
  static constexpr UINT_PTR kDeadlineTimer = 1;
  static constexpr UINT kDeadlineCheckMs = 100;

  EngineFlashControl() = default;

  static void registerClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;  // every pixel is drawn from the frame or the border colour
    registered = RegisterClassA(&wc) != 0;
  }

  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* self = static_cast<EngineFlashControl*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
      self->window_ = hwnd;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<EngineFlashControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    switch (msg) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT:
        self->paint();
        return 0;
      case WM_SIZE:
        if (self->session_) self->session_->resize(LOWORD(lp), HIWORD(lp));
        self->redraw();
        return 0;
      case WM_TIMER:
        if (wp == kDeadlineTimer && self->session_) self->session_->checkDeadline();
        return 0;
      case kFrameReady:
        self->redraw();
        return 0;
      case kMovieArrived:
        self->onDownloadFinished(static_cast<unsigned>(wp));
        return 0;
      case WM_NCDESTROY:
        self->window_ = nullptr;
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }

  void cancelDownload() {
    if (download_) download_->cancel();
    download_.reset();
  }

  void endSession() {
    if (session_) session_->close();
    session_.reset();
    redraw();
  }

  void startSession(EngineSession::Start start) {
    RECT client{};
    GetClientRect(window_, &client);
    start.muted = saverMuted_;
    start.deadlineMs = deadlineMs_;
    session_ = EngineSession::start(window_, std::move(start), options_, client.right, client.bottom);
  }

  void optionsChanged() {
    if (session_) session_->setOptions(options_);
    redraw();
  }

  void onDownloadFinished(unsigned generation) {
    if (!download_ || generation != generation_) return;
    EngineSession::Start start;
    bool ok;
    {
      std::lock_guard<std::mutex> guard(download_->lock);
      start.bytes.swap(download_->bytes);
      ok = download_->ok;
    }
    download_.reset();
    if (!ok) return;
    start.name = movie_;  // a downloaded movie has no folder to load from
    startSession(std::move(start));
  }

  void redraw() {
    if (window_) InvalidateRect(window_, nullptr, FALSE);
  }

  // The last finished frame, or the border colour until the movie has one.
  void paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_, &ps);
    if (!session_ || !session_->paint(dc)) {
      RECT client;
      GetClientRect(window_, &client);
      const int colour = options_.borderColor < 0 ? 0 : options_.borderColor;
      HBRUSH brush = CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
      FillRect(dc, &client, brush);
      DeleteObject(brush);
    }
    EndPaint(window_, &ps);
  }

  HWND window_ = nullptr;
  std::string movie_;
  std::shared_ptr<EngineSession> session_;
  bool saverMuted_ = false;
  int deadlineMs_ = swf::kDefaultFrameDeadlineMs;
  swf::RenderOptions options_;
  std::shared_ptr<Download> download_;
  unsigned generation_ = 0;
};

}  // namespace

std::unique_ptr<FlashControl> CreateEngineFlashControl(HWND parent, int width, int height, bool muted,
                                                       int frameDeadlineMs) {
  return EngineFlashControl::create(parent, width, height, muted, frameDeadlineMs);
}

}  // namespace fs
