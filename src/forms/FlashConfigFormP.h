#pragma once
#include <windows.h>

#include <memory>

#include "settings/SettingsStore.h"
#include "ui/Controls.h"
#include "ui/StdControls.h"

namespace fs {

// The configuration dialog: a borderless window skinned by its background picture, with the
// author's links, the Flash options, the exit conditions and the readme. OK writes the settings
// file; every other way of closing writes nothing.
class TDistributeConfigForm : public ui::Form {
 public:
  explicit TDistributeConfigForm(SettingsStore& store);

  // On the form, bottom to top; then the page control and the buttons.
  ui::Picture& Image1;
  ui::OutlineShape& Shape1;
  ui::Label& AuthorLabel;
  ui::Label& WebsiteLabel;
  ui::Label& title_label;
  ui::Label& CaptionLabel;
  ui::Label& _Textmarovi;
  ui::Label& _TextWebsite;
  ui::PageControl& PageControl1;
  ui::Button& _BtnOK;
  ui::Button& Button1;
  // "Options"
  ui::TabSheet& TabSheet1;
  ui::GroupBox& FlatGroupBox10;
  ui::Label& Label17;
  ui::Label& Label15;
  ui::Label& Label30;
  ui::ComboBox& FlashQualityCb;
  ui::ComboBox& FlashSizeCb;
  ui::ColorComboBox& FlashColorCb;
  ui::GroupBox& FlatGroupBox9;
  ui::RadioButton& FlashNormalizeRadio;
  ui::RadioButton& FlashShuffleRadio;
  ui::Label& flashlabel;
  ui::SpinEdit& FlashDownloadTimeSpin;
  ui::CheckBox& FlashMuteCheck;
  // "Exit Conditions"
  ui::TabSheet& TabSheet4;
  ui::GroupBox& FlatGroupBox6;
  ui::CheckBox& MouseMoveCheck;
  ui::CheckBox& MousePressCheck;
  ui::CheckBox& KeyboardCheck;
  ui::CheckBox& ShowCursorCheck;
  ui::CheckBox& EscKeyCheck;
  // "Readme"
  ui::TabSheet& TabSheet2;
  ui::Memo& Memo1;

  void FormShow();
  void _BtnOKClick();
  void Button1Click();
  void ShowCursorCheckClick();
  void _TextWebsiteClick(ui::Control& sender);
  void Image1MouseDown(int button, int x, int y);
  void Image1MouseMove(int x, int y);
  void Image1MouseUp(int button, int x, int y);

 private:
  SettingsStore& store_;
  bool DragActive = false;
  int32_t DragX = 0;
  int32_t DragY = 0;
};

// Creates the dialog and makes it the application's main form; Application::instance().run()
// then shows it.
std::unique_ptr<TDistributeConfigForm> CreateDistributeConfigForm(SettingsStore& store);

}  // namespace fs
