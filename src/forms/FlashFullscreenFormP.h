#pragma once
#include <windows.h>

#include <memory>

#include "flash/FlashControl.h"
#include "player/ExitRules.h"
#include "player/FlashPlayback.h"
#include "player/RandomSource.h"
#include "settings/SettingsStore.h"
#include "ui/Controls.h"

namespace fs {

// Which Flash controls the player may create, the installed ActiveX control first.
struct FlashControlChoice {
  bool activeX = true;
  bool engine = true;
};

// The full-screen player: a black, borderless, topmost window over the whole screen that plays
// the movies of the Flash list and ends on the user input the settings choose.
class TFlashFullscreenForm : public ui::Form, private PlaybackHost, private ExitHost {
 public:
  TFlashFullscreenForm(SettingsStore& store, bool saverMode, FlashControlChoice controls);
  ~TFlashFullscreenForm() override;

  static constexpr UINT_PTR Timer1 = 1;      // 100 ms: playback and watchdog
  static constexpr UINT_PTR MouseTimer = 2;  // 2000 ms: mouse-move budget

  void FormShow();
  void Timer1Timer();
  void MouseTimerTimer();
  void FormClose();
  bool ApplicationEvents1Message(MSG& msg);

 protected:
  LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // PlaybackHost
  void muteWaveOut(bool mute) override;
  void setSaverRunning(bool stopped, bool changeCursor) override;
  bool createControl(FlashControl*& created) override;
  void showFlashFailure() override;
  void destroyControl() override;
  void enablePlaybackTimer(bool enabled) override;
  void closeWindow() override;
  void hideWindow() override;
  void showInformation(const std::string& text) override;
  // ExitHost
  void showCursor(bool show) override;
  bool verifyPassword(bool changeCursor) override;

  PlayerSettings settings_;
  const std::vector<std::string>& flashList_;
  FlashControlChoice controls_;
  int frameDeadlineMs_;  // the built-in engine's frame deadline ("FlashFrameDeadline")
  LinearRandom random_;
  FlashPlayback playback_;
  ExitRules exitRules_;
  std::unique_ptr<FlashControl> flashControl_;
  bool closing_ = false;
  bool checkingPassword_ = false;
  bool showingFailure_ = false;
  bool soundMuted_ = false;  // between the saver's mute and its restore
};

// Creates the player window as the application's main form; Application::instance().run()
// then shows it.
std::unique_ptr<TFlashFullscreenForm> CreateFlashFullscreenForm(SettingsStore& store,
                                                                FlashControlChoice controls);

// The page the failure message offers when no Flash control can be created.
extern const char kFlashDownloadPage[];

}  // namespace fs
