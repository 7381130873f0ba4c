/*
 * Drives the full-screen player from the window's events: FormShow arms the timer, each
 * Timer1Timer tick either starts playback (control, settings, first movie) or runs the progress
 * watchdog, and FormClose undoes all of it. PlayerState carries the current movie, the stall
 * counters and the failure flag between ticks. PlayNextMovie picks the next entry through
 * nextIndex, in order or at random, and loads or rewinds it. The host reaches the window and the
 * services through PlaybackHost.
 */
#include "player/FlashPlayback.h"

namespace fs {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

}  // namespace

bool FlashScaleMode(int32_t flashSize, int32_t& scaleMode) {
  switch (flashSize) {
    case 0: scaleMode = 0; return true;  // "Fullscreen": show all
    case 1: scaleMode = 2; return true;  // "Extact Fit": exact fit
    case 2: scaleMode = 3; return true;  // "Original": no scale
    default: return false;
  }
}

int32_t ColorToFlashRGB(int32_t color) {
  const uint32_t c = static_cast<uint32_t>(color);
  // 0x00332211 splits into red 0x11, green 0x22, blue 0x33 and becomes 0x112233.
  const uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
  return static_cast<int32_t>(red * 65536 + green * 256 + blue);
}

std::string ExpandNagText(const std::string& nagText) {
  std::string out;
  out.reserve(nagText.size());
  for (size_t i = 0; i < nagText.size(); ++i) {
    // "a$$b" becomes "a\r\nb"; "$$$" becomes "\r\n$".
    if (nagText[i] == '$' && i + 1 < nagText.size() && nagText[i + 1] == '$') {
      out += "\r\n";
      ++i;
    } else {
      out += nagText[i];
    }
  }
  return out;
}

FlashPlayback::FlashPlayback(const PlayerSettings& settings,
                             const std::vector<std::string>& flashList, bool saverMode,
                             PlaybackHost& host, RandomSource& random)
    : settings_(settings), flashList_(flashList), saverMode_(saverMode), host_(host),
      random_(random) {}

void FlashPlayback::FormShow() {
  if (settings_.FlashMute) host_.muteWaveOut(true);
  state_.AwaitingLoad = false;
  state_.PlaybackFailed = false;
  state_.MouseMoveBudget = 6;
  host_.enablePlaybackTimer(true);
}

void FlashPlayback::Timer1Timer() {
  if (state_.PlaybackFailed) {
    host_.closeWindow();
    return;
  }

  if (!started_) {
    // With an empty list `started_` stays false, so every tick returns here.
    if (flashList_.empty()) return;
    started_ = true;
    // Passing the current control reuses it instead of creating another.
    control_ = CreateFlashControl(control_);
    // Without a control, or when a setting cannot be written, the tick ends here; the next one
    // closes the window or, once a movie has been chosen, the watchdog takes over.
    if (!control_) return;
    if (!ApplyFlashSettings(control_)) return;
    state_.CurrentMovie.clear();
    PlayNextMovie();
    return;
  }

  // Sent on every tick once playback has started.
  host_.setSaverRunning(false, !settings_.ShowCursor);
  if (!control_) return;

  // Movies given by address get the download limit instead of the stop limit.
  const bool byAddress = state_.CurrentMovie.find("://") != std::string::npos;
  const int32_t stallLimit = byAddress ? settings_.FlashDownloadTime : settings_.FlashStopTime;

  // A control that cannot tell its frame counts as one without a frame: the load limit then
  // moves on to the next movie instead of the player stopping on a broken one.
  int32_t frame = -1;
  if (!control_->getFrameNum(frame)) frame = -1;
  if (frame < 0) {
    state_.AwaitingLoad = true;
    ++state_.StallTicks;
    // FlashDownloadTime 3 moves on at the 31st tick without a frame; the 64-bit product cannot
    // overflow.
    if (static_cast<int64_t>(settings_.FlashDownloadTime) * 10 < state_.StallTicks) PlayNextMovie();
    return;
  }

  int32_t f = frame;
  if (!control_->getFrameNum(f)) f = frame;
  // A frame no higher than the best so far counts as a stall, unless the movie was still loading;
  // progress resets the count.
  if (!state_.AwaitingLoad && f <= state_.HighestFrame)
    ++state_.StallTicks;
  else
    state_.StallTicks = 0;
  state_.AwaitingLoad = false;
  if (f > state_.HighestFrame) state_.HighestFrame = f;

  bool advance = false;
  // With a limit of 5, the 51st stalled tick moves on.
  if (static_cast<int64_t>(stallLimit) * 10 < state_.StallTicks) {
    state_.StallTicks = 0;
    advance = true;
  }
  if (!advance) {
    int32_t total = 0;
    // Moves on once the frame reaches the total; with 100 frames that is frame 100, and a total of
    // 0 moves on at any frame.
    if (control_->getTotalFrames(total)) advance = static_cast<int64_t>(f) > static_cast<int64_t>(total) - 1;
  }
  if (advance) PlayNextMovie();
}

size_t FlashPlayback::nextIndex() {
  const size_t count = flashList_.size();
  if (settings_.FlashRandom) {
    // A single entry is returned without drawing.
    if (count == 1) return 0;
    size_t n = random_.below(static_cast<uint32_t>(count));
    // Redraws while the entry equals the current movie, at most kMaxShuffleDraws times in all.
    for (int draws = 1; flashList_[n] == state_.CurrentMovie && draws < kMaxShuffleDraws; ++draws)
      n = random_.below(static_cast<uint32_t>(count));
    return n;
  }
  for (size_t i = 0; i < count; ++i)
    if (equalIgnoringAsciiCase(flashList_[i], state_.CurrentMovie)) return i + 1 < count ? i + 1 : 0;
  return 0;
}

void FlashPlayback::PlayNextMovie() {
  if (flashList_.empty()) return;
  // The counters are reset before the new movie loads so its first frames are not counted as
  // stalls.
  state_.StallTicks = 0;
  state_.HighestFrame = 0;
  state_.CurrentMovie = flashList_[nextIndex()];
  if (!control_) return;

  std::string loaded;
  if (!control_->getMovie(loaded)) return;
  // The same file already loaded is rewound and played instead of being set again.
  if (loaded == state_.CurrentMovie) {
    if (control_->rewind()) control_->play();
  } else {
    control_->setMovie(state_.CurrentMovie);
  }
}

FlashControl* FlashPlayback::CreateFlashControl(FlashControl* existing) {
  if (existing) return existing;
  FlashControl* created = nullptr;
  if (!host_.createControl(created)) {
    // Set before the message shows: a tick arriving while it is open closes the window.
    state_.PlaybackFailed = true;
    host_.showFlashFailure();
  }
  return created;
}

bool FlashPlayback::ApplyFlashSettings(FlashControl* control) {
  if (!control) return false;
  if (!control->setBackgroundColor(ColorToFlashRGB(settings_.FlashColor))) return false;
  if (!control->setQuality(settings_.FlashQuality)) return false;
  if (!control->setAlignMode(0)) return false;
  int32_t scaleMode = 0;
  // A FlashSize with no scale mode gives true without writing one.
  return !FlashScaleMode(settings_.FlashSize, scaleMode) || control->setScaleMode(scaleMode);
}

void FlashPlayback::FormClose() {
  if (settings_.FlashMute) host_.muteWaveOut(false);
  // Marks the saver stopped and changes the cursor, whatever ShowCursor says.
  host_.setSaverRunning(true, true);
  host_.enablePlaybackTimer(false);
  started_ = false;
  if (control_) {
    host_.destroyControl();
    control_ = nullptr;
  }
  // Only in saver mode is the window hidden.
  if (saverMode_) host_.hideWindow();
  // The closing message comes last, after the control is gone.
  if (!settings_.nagText.empty()) host_.showInformation(ExpandNagText(settings_.nagText));
}

}  // namespace fs
