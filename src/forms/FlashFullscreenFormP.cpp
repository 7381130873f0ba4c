/*
 * Runs the full-screen player window, which hosts FlashPlayback and ExitRules and implements their
 * host callbacks with Win32 calls. WM_TIMER with Timer1 drives playback; this timer runs at 100 ms
 * and playback starts and stops it through enablePlaybackTimer. MouseTimer, set when the window is
 * created, drives the exit rules' mouse-move budget. Application messages are routed to the exit
 * rules. The checkingPassword_ and showingFailure_ flags pause playback ticks while a modal box is
 * open, and closing_ makes the close sequence run only once.
 */
#include "forms/FlashFullscreenFormP.h"

#include "flash/ActiveXFlashControl.h"
#include "flash/EngineFlashControl.h"
#include "forms/OtherPreviewFormP.h"
#include "host/HostServices.h"
#include "ui/Application.h"

namespace fs {

const char kFlashDownloadPage[] = FLASHSAVER_FLASH_DOWNLOAD_PAGE;

namespace {

// Copies the fields the playback and exit rules read into settings_, which both of them hold by
// reference.
PlayerSettings playerSettings(const TSaverSetting& s) {
  PlayerSettings p;
  p.FlashRandom = s.FlashRandom;
  p.FlashSize = s.FlashSize;
  p.FlashQuality = s.FlashQuality;
  p.FlashColor = s.FlashColor;
  p.FlashMute = s.FlashMute;
  p.FlashStopTime = s.FlashStopTime;
  p.FlashDownloadTime = s.FlashDownloadTime;
  p.ShowCursor = s.ShowCursor;
  p.nagText = s.nagText;
  p.MouseMove = s.MouseMove;
  p.MousePress = s.MousePress;
  p.KeyboardPress = s.KeyboardPress;
  p.OnlyEscKeyExit = s.OnlyEscKeyExit;
  return p;
}

HostServicesApi::WindowHandle handleValue(HWND window) {
  return reinterpret_cast<HostServicesApi::WindowHandle>(window);
}

}  // namespace

// Initializer order follows the declaration order. settings_ and random_ must exist before
// playback_, and playback_ before exitRules_, which takes its mouse-move budget. flashList_ refers
// into the store, so the store must outlive the form.
TFlashFullscreenForm::TFlashFullscreenForm(SettingsStore& store, bool saverMode,
                                           FlashControlChoice controls)
    : ui::Form("FlashFullscreenForm"),
      settings_(playerSettings(store.SaverSetting)),
      flashList_(store.SaverSetting.FlashList),
      controls_(controls),
      frameDeadlineMs_(store.SaverSetting.FlashFrameDeadline),
      random_(store.RandomSeed),
      playback_(settings_, flashList_, saverMode, *this, random_),
      exitRules_(settings_, playback_.state().MouseMoveBudget, *this) {
  caption = "FlashFullscreenForm";
  color = RGB(0, 0, 0);
  borderless = true;
  taskbarButton = false;
  showHints = false;
  // Maximized: the whole primary screen.
  bounds_ = ui::Bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  onCreateParams = [](DWORD&, DWORD& exStyle, HWND&) { exStyle |= WS_EX_TOPMOST; };
  // The mouse timer can only be set once a window handle exists, so it starts in onCreate.
  onCreate = [this] { SetTimer(handle(), MouseTimer, 2000, nullptr); };
  onShow = [this] { FormShow(); };
  ui::Application::instance().onMessage = [this](MSG& msg) { return ApplicationEvents1Message(msg); };
}

TFlashFullscreenForm::~TFlashFullscreenForm() {
  // Clears the application hook, whose lambda captures this, so no message reaches a destroyed
  // form.
  ui::Application::instance().onMessage = nullptr;
  flashControl_.reset();
}

void TFlashFullscreenForm::FormShow() { playback_.FormShow(); }

void TFlashFullscreenForm::Timer1Timer() {
  // While the password dialog of an exit attempt is open, playback waits: a tick would hide the
  // cursor over the dialog and could switch movies under it.
  if (checkingPassword_) return;
  // The failure message is answered first: a tick closing the window under it would end the
  // application, and the box with it, before the user could choose.
  if (showingFailure_) return;
  playback_.Timer1Timer();
}

void TFlashFullscreenForm::MouseTimerTimer() { exitRules_.MouseTimerTimer(); }

void TFlashFullscreenForm::FormClose() {
  // WM_CLOSE can arrive more than once; playback's close sequence runs only the first time.
  if (closing_) return;
  closing_ = true;
  playback_.FormClose();
}

bool TFlashFullscreenForm::ApplicationEvents1Message(MSG& msg) {
  HWND window = handle();
  const bool visible = window && IsWindowVisible(window);
  return exitRules_.ApplicationEvents1Message(msg.message, msg.wParam, visible);
}

LRESULT TFlashFullscreenForm::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      if (wParam == Timer1) Timer1Timer();
      else if (wParam == MouseTimer) MouseTimerTimer();
      return 0;
    case WM_CLOSE:
      // The close sequence runs while the window still exists, then the window goes.
      FormClose();
      return ui::Form::handleMessage(msg, wParam, lParam);
    case WM_SIZE:
      // In WM_SIZE, the low and high words of lParam are the new client width and height, so the
      // control keeps filling the window.
      if (flashControl_) flashControl_->setBounds(0, 0, LOWORD(lParam), HIWORD(lParam));
      return ui::Form::handleMessage(msg, wParam, lParam);
    default:
      return ui::Form::handleMessage(msg, wParam, lParam);
  }
}

void TFlashFullscreenForm::muteWaveOut(bool mute) {
  MuteWaveOut(mute);
  // The built-in engine is told as well: where the device's volume cannot be set (it is the
  // session's, or the driver does not support it) the mute must still silence the movie.
  soundMuted_ = mute;
}

void TFlashFullscreenForm::setSaverRunning(bool stopped, bool changeCursor) {
  SetSaverRunning(stopped, changeCursor);
}

// Tries the ActiveX control first when allowed, then the built-in engine, and fails if neither is
// created. The created pointer stays owned by flashControl_. The control is first sized from the
// window rectangle, then fitted to the client rectangle.
bool TFlashFullscreenForm::createControl(FlashControl*& created) {
  created = nullptr;
  RECT outer{};
  GetWindowRect(handle(), &outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  if (controls_.activeX) flashControl_ = CreateActiveXFlashControl(handle(), width, height);
  if (!flashControl_ && controls_.engine) flashControl_ = CreateEngineFlashControl(handle(), width, height, soundMuted_, frameDeadlineMs_);
  if (!flashControl_) return false;
  created = flashControl_.get();
  HWND control = static_cast<HWND>(flashControl_->window());
  if (control) SendMessageA(control, WM_LBUTTONDOWN, 0, 0);
  RECT client{};
  GetClientRect(handle(), &client);
  flashControl_->setBounds(0, 0, client.right, client.bottom);
  return true;
}

void TFlashFullscreenForm::showFlashFailure() {
  // The flag covers only the modal call, so playback ticks resume once the box is answered.
  showingFailure_ = true;
  const int answer = MessageBoxA(ui::Application::instance().handle(),
                                 "Playing Flash failed, Please install Shockware Flash firstly.",
                                 "Error", MB_YESNO);
  showingFailure_ = false;
  if (answer == IDYES) OpenLink(kFlashDownloadPage);
}

void TFlashFullscreenForm::destroyControl() {
  flashControl_.reset();
}

void TFlashFullscreenForm::enablePlaybackTimer(bool enabled) {
  // Calls made before the window exists, or after it is gone, are ignored.
  if (!handle()) return;
  // SetTimer with an existing id replaces that timer, so enabling twice does not add a second one.
  if (enabled) SetTimer(handle(), Timer1, 100, nullptr);
  else KillTimer(handle(), Timer1);
}

void TFlashFullscreenForm::closeWindow() { close(); }

void TFlashFullscreenForm::hideWindow() {
  if (handle()) ShowWindow(handle(), SW_HIDE);
}

void TFlashFullscreenForm::showInformation(const std::string& text) {
  MessageBoxA(ui::Application::instance().handle(), text.c_str(), "Information",
              MB_OK | MB_ICONINFORMATION);
}

// Win32 ShowCursor adjusts a display counter rather than setting a state, so each hide needs a
// matching show.
void TFlashFullscreenForm::showCursor(bool show) { ShowCursor(show ? TRUE : FALSE); }

bool TFlashFullscreenForm::verifyPassword(bool changeCursor) {
  // Playback ticks are skipped only while the password check is running; see Timer1Timer.
  checkingPassword_ = true;
  const bool accepted = VerifySaverPassword(handleValue(handle()), changeCursor);
  checkingPassword_ = false;
  return accepted;
}

std::unique_ptr<TFlashFullscreenForm> CreateFlashFullscreenForm(SettingsStore& store,
                                                                FlashControlChoice controls) {
  // This factory always creates the form in saver mode and creates the window before making it the
  // main form.
  auto form = std::make_unique<TFlashFullscreenForm>(store, true, controls);
  form->create();
  ui::Application::instance().setMainForm(form.get());
  return form;
}

}  // namespace fs
