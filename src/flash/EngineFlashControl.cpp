// The built-in engine as a Flash control: a child window that loads a movie, advances it at its
// frame rate on a window timer and draws each frame through a DIB section without flicker. Its
// sound goes to the wave-out device from the same thread; a movie whose root plays a stream sound
// follows the sound's clock instead of the frame timer's.
#include "flash/EngineFlashControl.h"

#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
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
const UINT_PTR kFrameTimer = 1;
// How often the control looks at the wave-out volume (the saver mutes by setting it to 0).
const DWORD kMuteCheckMs = 500;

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

// Reads a whole local file, at most `cap` bytes; false for a folder, a missing file or a
// larger one. With `inside` set, only a file whose real place lies in that folder is read (a
// link beside the movie may point anywhere).
bool readLocalFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t cap = kMaxMovieBytes,
                   const std::string* inside = nullptr) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (inside) {
    HANDLE folder = CreateFileA(inside->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    std::wstring base = folder == INVALID_HANDLE_VALUE ? std::wstring() : finalPath(folder);
    if (folder != INVALID_HANDLE_VALUE) CloseHandle(folder);
    const std::wstring real = finalPath(file);
    if (!base.empty() && base.back() != L'\\') base += L'\\';
    if (base.empty() || real.compare(0, base.size(), base) != 0) {
      CloseHandle(file);
      return false;
    }
  }
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && static_cast<uint64_t>(size.QuadPart) <= cap;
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
        if (bytes.size() + got > kMaxMovieBytes) {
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

class EngineFlashControl : public FlashControl {
 public:
  static std::unique_ptr<FlashControl> create(HWND parent, int width, int height, bool muted) {
    registerClass();
    auto control = std::unique_ptr<EngineFlashControl>(new EngineFlashControl());
    control->saverMuted_ = muted;
    HWND window = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                  width, height, parent, nullptr, GetModuleHandleA(nullptr),
                                  control.get());
    if (!window) return nullptr;
    return control;
  }

  ~EngineFlashControl() override {
    cancelDownload();
    audio_.reset();  // the sound stops before the window goes
    if (window_) {
      KillTimer(window_, kFrameTimer);
      SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
    }
    freeSurface();
  }

  void* window() const override { return window_; }
  void setBounds(int left, int top, int width, int height) override {
    MoveWindow(window_, left, top, width, height, TRUE);
  }

  bool setBackgroundColor(int32_t rgb) override {
    // The colour of the area the movie does not cover; the stage keeps the movie's own.
    options_.borderColor = rgb < 0 ? -1 : (rgb & 0xFFFFFF);
    redraw();
    return true;
  }
  bool setQuality(int32_t quality) override {
    // 0 low, 1 high, 2 automatic low, 3 automatic high.
    options_.quality = (quality == 0 || quality == 2) ? swf::Quality::Low : swf::Quality::High;
    redraw();
    return true;
  }
  bool setAlignMode(int32_t alignMode) override {
    options_.alignMode = alignMode & 0xF;
    redraw();
    return true;
  }
  bool setScaleMode(int32_t scaleMode) override {
    if (scaleMode < 0 || scaleMode > 3) return false;
    options_.scaleMode = static_cast<swf::ScaleMode>(scaleMode);
    redraw();
    return true;
  }
  bool getMovie(std::string& movie) override {
    movie = movie_;
    return true;
  }
  bool setMovie(const std::string& movie) override {
    movie_ = movie;
    cancelDownload();
    unloadMovie();
    ++generation_;
    if (startsWithNoCase(movie, "http://") || startsWithNoCase(movie, "https://")) {
      download_ = std::make_shared<Download>();
      download_->window = window_;
      download_->generation = generation_;
      std::thread(downloadMovie, download_, movie).detach();
      return true;
    }
    if (movie.find("://") != std::string::npos) return true;  // a scheme we do not fetch
    std::vector<uint8_t> bytes;
    if (readLocalFile(movie, bytes)) {
      // The movie's folder, for the files its scripts load.
      const size_t slash = movie.find_last_of("\\/");
      startMovie(bytes, slash == std::string::npos ? std::string(".") : movie.substr(0, slash),
                 slash == std::string::npos ? movie : movie.substr(slash + 1));
    }
    return true;
  }
  bool getFrameNum(int32_t& frame) override {
    frame = player_ ? player_->currentFrame() : -1;
    return true;
  }
  bool getTotalFrames(int32_t& frames) override {
    frames = player_ ? player_->frameCount() : 0;
    return true;
  }
  bool rewind() override {
    if (player_) {
      player_->gotoFrame(0);
      player_->stop();
      redraw();
    }
    return true;
  }
  bool play() override {
    if (player_) {
      player_->play();
      restartClock();
    }
    return true;
  }

 private:
  EngineFlashControl() = default;

  static void registerClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;  // every pixel is drawn from the surface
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
        self->freeSurface();
        self->redraw();
        return 0;
      case WM_TIMER:
        if (wp == kFrameTimer) self->onFrameTimer();
        return 0;
      case kMovieArrived:
        self->onDownloadFinished(static_cast<unsigned>(wp));
        return 0;
      case MM_WOM_DONE:
        self->pumpSound();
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

  void unloadMovie() {
    KillTimer(window_, kFrameTimer);
    audio_.reset();
    player_.reset();
    redraw();
  }

  void onDownloadFinished(unsigned generation) {
    if (!download_ || generation != generation_) return;
    std::vector<uint8_t> bytes;
    bool ok;
    {
      std::lock_guard<std::mutex> guard(download_->lock);
      bytes.swap(download_->bytes);
      ok = download_->ok;
    }
    download_.reset();
    if (ok) startMovie(bytes, std::string(), movie_);  // a downloaded movie has no folder to load from
  }

  // The scripts' clock starts at the machine's time and zone (a clock movie shows the real time);
  // their requests to open addresses or send commands are dropped (the default).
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

  static swf::ScriptOptions scriptOptions(const std::string& folder, const std::string& name) {
    swf::ScriptOptions options;
    options.load = [folder](const std::string& url) { return loadBesideMovie(folder, url); };
    options.url = name;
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

  // Device text is drawn with the system's fonts, read through GDI.
  void startMovie(const std::vector<uint8_t>& bytes, const std::string& folder, const std::string& name) {
    swf::LoadResult result = swf::Player::load(bytes.data(), bytes.size(), scriptOptions(folder, name),
                                                  std::make_shared<GdiFonts>());
    if (!result.player) return;  // shows no frame: the player's load limit moves on
    player_ = std::move(result.player);
    float rate = player_->frameRate();
    if (!(rate >= 1.0f)) rate = 1.0f;
    if (rate > 120.0f) rate = 120.0f;
    frameSeconds_ = 1.0 / rate;
    // A tick a little more often than the frame rate; due frames are counted from the clock.
    UINT period = static_cast<UINT>(std::max(1.0, 1000.0 * frameSeconds_ / 2));
    SetTimer(window_, kFrameTimer, period, nullptr);
    restartClock();
    muteCheckedAt_ = GetTickCount() - kMuteCheckMs;
    deviceFailed_ = false;
    updateSound();
    redraw();
  }

  // Sound follows the mute: while the volume is zero the device is closed and the engine decodes
  // nothing; a device that cannot be opened leaves the movie silent.
  void updateSound() {
    if (!player_) return;
    DWORD now = GetTickCount();
    if (now - muteCheckedAt_ < kMuteCheckMs) return;
    muteCheckedAt_ = now;
    const bool muted = saverMuted_ || waveOutMuted();
    if (muted && audio_) audio_.reset();
    if (!muted && !audio_ && !deviceFailed_) {
      audio_ = WaveOutput::open(window_);
      deviceFailed_ = !audio_;
    }
    player_->setSoundEnabled(audio_ != nullptr);
    pumpSound();
  }

  void pumpSound() {
    if (!audio_ || !player_) return;
    audio_->pump([this](int16_t* samples, size_t frames) { player_->mixAudio(samples, frames); });
  }

  void restartClock() {
    QueryPerformanceCounter(&lastFrameAt_);
  }

  void onFrameTimer() {
    if (!player_) return;
    updateSound();
    pumpSound();
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    double elapsed = static_cast<double>(now.QuadPart - lastFrameAt_.QuadPart) / frequency.QuadPart;
    int due = static_cast<int>(std::floor(elapsed / frameSeconds_));  // negative: the clock is ahead
    const int bySound = player_->soundFramesDue(audio_ ? audio_->unheard() : 0);
    if (bySound >= 0) {
      // The root's stream sets the pace: the frames its sound has reached run now, drawn once, so
      // that a movie whose drawing falls behind skips frames rather than lose its sound. The
      // sound's clock may hold frames back but never runs them faster than time passes (a device
      // that takes sound faster than it plays, as a null device does, must not race the movie).
      const int kMaxSkip = 120;  // frames a tick; far behind, the movie catches up over ticks
      const int run = std::min({bySound, due + 1, kMaxSkip});
      for (int i = 0; i < run; ++i) player_->advance();
      const LONGLONG frameCounts = static_cast<LONGLONG>(frameSeconds_ * frequency.QuadPart);
      lastFrameAt_.QuadPart += run * frameCounts;
      // Frames the sound held back are not owed to the clock afterwards.
      if (run == bySound && now.QuadPart - lastFrameAt_.QuadPart > frameCounts)
        lastFrameAt_.QuadPart = now.QuadPart - frameCounts;
      if (run > 0) redraw();
      return;
    }
    if (due <= 0) return;
    // After a long pause (a dialog, a busy machine) the movie resumes instead of racing ahead.
    const int kMaxCatchUp = 4;
    if (due > kMaxCatchUp) {
      due = kMaxCatchUp;
      lastFrameAt_ = now;
    } else {
      lastFrameAt_.QuadPart += static_cast<LONGLONG>(due * frameSeconds_ * frequency.QuadPart);
    }
    for (int i = 0; i < due; ++i) player_->advance();
    redraw();
  }

  void redraw() {
    if (window_) InvalidateRect(window_, nullptr, FALSE);
  }

  void freeSurface() {
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = nullptr;
    bits_ = nullptr;
  }

  bool ensureSurface(int width, int height) {
    if (bitmap_ && width == surfaceWidth_ && height == surfaceHeight_) return true;
    freeSurface();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap_) return false;
    bits_ = static_cast<uint32_t*>(bits);
    surfaceWidth_ = width;
    surfaceHeight_ = height;
    return true;
  }

  void paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_, &ps);
    RECT client;
    GetClientRect(window_, &client);
    const int width = client.right, height = client.bottom;
    if (width > 0 && height > 0 && ensureSurface(width, height)) {
      if (player_) {
        swf::Surface surface{bits_, width, height, width * 4};
        player_->render(surface, options_);
      } else {
        uint32_t fill = 0xFF000000u | static_cast<uint32_t>(options_.borderColor < 0 ? 0 : options_.borderColor);
        std::fill(bits_, bits_ + static_cast<size_t>(width) * height, fill);
      }
      GdiFlush();
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, bitmap_);
      BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    EndPaint(window_, &ps);
  }

  HWND window_ = nullptr;
  std::string movie_;
  std::unique_ptr<swf::Player> player_;
  std::unique_ptr<WaveOutput> audio_;
  bool deviceFailed_ = false;
  bool saverMuted_ = false;
  DWORD muteCheckedAt_ = 0;
  swf::RenderOptions options_;
  std::shared_ptr<Download> download_;
  unsigned generation_ = 0;
  double frameSeconds_ = 1.0 / 12;
  LARGE_INTEGER lastFrameAt_{};
  HBITMAP bitmap_ = nullptr;
  uint32_t* bits_ = nullptr;
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
};

}  // namespace

std::unique_ptr<FlashControl> CreateEngineFlashControl(HWND parent, int width, int height, bool muted) {
  return EngineFlashControl::create(parent, width, height, muted);
}

}  // namespace fs
