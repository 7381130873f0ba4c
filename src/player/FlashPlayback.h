#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "flash/FlashControl.h"
#include "player/PlayerSettings.h"
#include "player/RandomSource.h"

namespace fs {

// What the player window does for the playback logic: the host services, the control's
// creation and the window itself.
class PlaybackHost {
 public:
  virtual ~PlaybackHost() = default;
  virtual void muteWaveOut(bool mute) = 0;
  virtual void setSaverRunning(bool stopped, bool changeCursor) = 0;
  // Creates the Flash control over the whole window. `created` receives the control when it
  // could be made at all; the result is false when any step of placing it failed.
  virtual bool createControl(FlashControl*& created) = 0;
  // The "Playing Flash failed" message with the offer of the download page.
  virtual void showFlashFailure() = 0;
  virtual void destroyControl() = 0;
  virtual void enablePlaybackTimer(bool enabled) = 0;
  virtual void closeWindow() = 0;
  virtual void hideWindow() = 0;
  virtual void showInformation(const std::string& text) = 0;
};

// The process-wide state of the player.
struct PlayerState {
  std::string CurrentMovie;
  bool PlaybackFailed = false;
  int32_t StallTicks = 0;
  int32_t HighestFrame = 0;
  bool AwaitingLoad = false;
  int32_t MouseMoveBudget = 0;
};

// `FlashSize` as the control's scale mode; false when the setting asks for none.
bool FlashScaleMode(int32_t flashSize, int32_t& scaleMode);

// A Windows colour (red in the lowest byte) in the control's order (red in the third byte).
int32_t ColorToFlashRGB(int32_t color);

// "$$" in the closing message stands for a line break.
std::string ExpandNagText(const std::string& nagText);

// The playlist, the progress watchdog and the close sequence of the full-screen player, driven by
// the window's events.
class FlashPlayback {
 public:
  // The shuffle gives up looking for a different entry after this many draws (a list whose
  // entries all equal the current one has none).
  static constexpr int kMaxShuffleDraws = 64;

  FlashPlayback(const PlayerSettings& settings, const std::vector<std::string>& flashList,
                bool saverMode, PlaybackHost& host, RandomSource& random);

  void FormShow();
  void Timer1Timer();
  void FormClose();
  void PlayNextMovie();
  FlashControl* CreateFlashControl(FlashControl* existing);
  // Writes background colour, quality, alignment and scale mode; false when a write failed.
  bool ApplyFlashSettings(FlashControl* control);

  PlayerState& state() { return state_; }
  const PlayerState& state() const { return state_; }
  bool started() const { return started_; }
  FlashControl* control() const { return control_; }

 private:
  size_t nextIndex();

  const PlayerSettings& settings_;
  const std::vector<std::string>& flashList_;
  bool saverMode_;
  PlaybackHost& host_;
  RandomSource& random_;
  PlayerState state_;
  bool started_ = false;  // the window's started flag
  FlashControl* control_ = nullptr;
};

}  // namespace fs
