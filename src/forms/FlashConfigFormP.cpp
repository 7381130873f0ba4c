/*
 * Builds the saver's settings dialog and moves values between it and store_.SaverSetting. The
 * constructor creates every control at its design bounds inside the form, page control, pages and
 * group boxes, then wires handlers. Each showing runs FormShow, which reads the settings and the
 * readme, asks PlanConfigDialog what to show, and fills the controls from that plan. OK copies the
 * controls back into the same settings and saves them; dragging on the background image moves the
 * borderless window. CreateDistributeConfigForm builds the window and makes the form the
 * application's main form.
 */
#include "forms/FlashConfigFormP.h"

#include "forms/FlashConfigRules.h"
#include "forms/OtherPreviewFormP.h"
#include "forms/OtherPreviewRules.h"
#include "ui/Application.h"

namespace fs {

namespace {

const char kDesignCaption[] = "Flash Saver Setting";
const char kBackgroundResource[] = "CONFIGBACKGROUND";

const COLORREF kBorder143 = RGB(143, 143, 143);  // 9408399
const COLORREF kBorder150 = RGB(150, 150, 150);  // 9868950

ui::FontSpec formFont() { return ui::FontSpec{"MS Sans Serif", -11, false, false, DEFAULT_CHARSET, CLR_INVALID}; }
ui::FontSpec linkFont(COLORREF color) {
  return ui::FontSpec{"MS Sans Serif", -12, false, true, ANSI_CHARSET, color};
}

// The parent owns the new control; the returned reference stays valid while the parent lives.
template <class T>
T& place(ui::Container& parent, const char* name, int left, int top, int width, int height) {
  T& control = parent.add(std::make_unique<T>(name));
  control.setBounds(left, top, width, height);
  return control;
}

ui::TabSheet& sheet(ui::PageControl& pages, const char* name, const char* caption) {
  ui::TabSheet& s = pages.addSheet(std::make_unique<ui::TabSheet>(name));
  s.caption = caption;
  return s;
}

ui::Label& label(ui::Container& parent, const char* name, int left, int top, const char* caption) {
  ui::Label& l = place<ui::Label>(parent, name, left, top, 0, 0);
  l.setCaption(caption);
  return l;
}

ui::CheckBox& checkBox(ui::Container& parent, const char* name, int left, int top, int width,
                       const char* caption) {
  ui::CheckBox& c = place<ui::CheckBox>(parent, name, left, top, width, 17);
  c.caption = caption;
  c.borderColor = kBorder143;
  return c;
}

}  // namespace

// Every control is added to a container named earlier in this list; since members are built in
// declaration order, each container must be declared before the controls placed on it.
TDistributeConfigForm::TDistributeConfigForm(SettingsStore& store)
    : ui::Form("DistributeConfigForm"),
      Image1(place<ui::Picture>(*this, "Image1", 0, 0, 442, 342)),
      Shape1(place<ui::OutlineShape>(*this, "Shape1", 30, 33, 396, 51)),
      AuthorLabel(place<ui::Label>(*this, "AuthorLabel", 272, 48, 144, 13)),
      WebsiteLabel(place<ui::Label>(*this, "WebsiteLabel", 140, 63, 276, 13)),
      title_label(place<ui::Label>(*this, "title_label", 40, 36, 228, 26)),
      CaptionLabel(label(*this, "CaptionLabel", 44, 8, "Marovi Flash Screensaver Properties")),
      _Textmarovi(place<ui::Label>(*this, "_Textmarovi", 41, 308, 62, 13)),
      _TextWebsite(place<ui::Label>(*this, "_TextWebsite", 106, 308, 75, 13)),
      PageControl1(place<ui::PageControl>(*this, "PageControl1", 29, 95, 397, 201)),
      _BtnOK(place<ui::Button>(*this, "_BtnOK", 265, 305, 73, 25)),
      Button1(place<ui::Button>(*this, "Button1", 349, 305, 73, 25)),
      TabSheet1(sheet(PageControl1, "TabSheet1", "Options")),
      FlatGroupBox10(place<ui::GroupBox>(TabSheet1, "FlatGroupBox10", 17, 15, 244, 98)),
      Label17(label(FlatGroupBox10, "Label17", 18, 24, "Flash Size:")),
      Label15(label(FlatGroupBox10, "Label15", 18, 47, "Flash Quality:")),
      Label30(label(FlatGroupBox10, "Label30", 18, 70, "Background Color:")),
      FlashQualityCb(place<ui::ComboBox>(FlatGroupBox10, "FlashQualityCb", 118, 43, 100, 21)),
      FlashSizeCb(place<ui::ComboBox>(FlatGroupBox10, "FlashSizeCb", 118, 20, 100, 21)),
      FlashColorCb(place<ui::ColorComboBox>(FlatGroupBox10, "FlashColorCb", 118, 66, 100, 22)),
      FlatGroupBox9(place<ui::GroupBox>(TabSheet1, "FlatGroupBox9", 275, 15, 96, 98)),
      FlashNormalizeRadio(place<ui::RadioButton>(FlatGroupBox9, "FlashNormalizeRadio", 16, 27, 73, 17)),
      FlashShuffleRadio(place<ui::RadioButton>(FlatGroupBox9, "FlashShuffleRadio", 16, 55, 57, 17)),
      flashlabel(label(TabSheet1, "flashlabel", 112, 128, "Max download waiting time (for web flash):")),
      FlashDownloadTimeSpin(place<ui::SpinEdit>(TabSheet1, "FlashDownloadTimeSpin", 320, 125, 49, 20)),
      FlashMuteCheck(checkBox(TabSheet1, "FlashMuteCheck", 26, 127, 87, "Mute Sound")),
      TabSheet4(sheet(PageControl1, "TabSheet4", "Exit Conditions")),
      FlatGroupBox6(place<ui::GroupBox>(TabSheet4, "FlatGroupBox6", 18, 11, 255, 96)),
      MouseMoveCheck(checkBox(FlatGroupBox6, "MouseMoveCheck", 20, 21, 181, "Mouse Move Event")),
      MousePressCheck(checkBox(FlatGroupBox6, "MousePressCheck", 20, 45, 173, "Mouse Button Press")),
      KeyboardCheck(checkBox(FlatGroupBox6, "KeyboardCheck", 20, 69, 173, "Keyboard Button Press")),
      ShowCursorCheck(checkBox(TabSheet4, "ShowCursorCheck", 30, 115, 257,
                               "Show mouse cursor && Ignore mouse events")),
      EscKeyCheck(checkBox(TabSheet4, "EscKeyCheck", 30, 136, 257, "Exit only when press ESC key ")),
      TabSheet2(sheet(PageControl1, "TabSheet2", "Readme")),
      Memo1(place<ui::Memo>(TabSheet2, "Memo1", 0, 0, 389, 173)),
      store_(store) {
  // The window.
  caption = kDesignCaption;
  // With no frame, the window is moved only through the background image's mouse handlers.
  borderless = true;
  centerOnScreen = true;
  dialogNavigation = true;
  setClientSize(442, 342);
  font = formFont();
  defaultButtonId = IDOK;

  // The skin and the title area.
  Image1.setImage(ui::loadJpegResource(kBackgroundResource));
  Image1.onMouseDown = [this](int b, int x, int y) { Image1MouseDown(b, x, y); };
  Image1.onMouseMove = [this](int x, int y) { Image1MouseMove(x, y); };
  Image1.onMouseUp = [this](int b, int x, int y) { Image1MouseUp(b, x, y); };
  Shape1.penColor = RGB(64, 128, 128);  // 8421440

  // Fixed width with right alignment keeps both labels' right edges at 416 (272 + 144 and 140 +
  // 276).
  AuthorLabel.autoSize = false;
  AuthorLabel.alignment = DT_RIGHT;
  AuthorLabel.setCaption("AuthorLabel");

  WebsiteLabel.autoSize = false;
  WebsiteLabel.alignment = DT_RIGHT;
  WebsiteLabel.handCursor = true;
  WebsiteLabel.setFont(linkFont(RGB(55, 55, 255)));  // 16725815
  WebsiteLabel.setCaption(kMakerWebsite);
  WebsiteLabel.hint = kMakerWebsite;
  // Both link labels open the sender's hint, so changing a label's hint changes the link it opens.
  WebsiteLabel.onClick = [this](ui::Control& sender) { _TextWebsiteClick(sender); };

  title_label.setFont(ui::FontSpec{"Comic Sans MS", -19, false, false, ANSI_CHARSET, CLR_INVALID});
  title_label.setCaption("title_label");

  _Textmarovi.transparent = false;
  _Textmarovi.setFont(ui::FontSpec{"MS Sans Serif", -11, false, false, DEFAULT_CHARSET, RGB(128, 128, 128)});
  _Textmarovi.setCaption("- Powered by");

  _TextWebsite.handCursor = true;
  _TextWebsite.setFont(linkFont(RGB(128, 128, 128)));
  _TextWebsite.setCaption(kMakerDomain);
  _TextWebsite.hint = kMakerWebsite;
  _TextWebsite.onClick = [this](ui::Control& sender) { _TextWebsiteClick(sender); };

  // Buttons: Enter presses OK; no button answers Esc.
  _BtnOK.caption = "&OK";
  _BtnOK.isDefault = true;
  _BtnOK.id = IDOK;
  _BtnOK.onClick = [this](ui::Control&) { _BtnOKClick(); };
  // Cancel gets no id and saves nothing; only OK writes the settings.
  Button1.caption = "&Cancel";
  Button1.onClick = [this](ui::Control&) { Button1Click(); };

  // "Options".
  FlatGroupBox10.caption = "Flash Options";
  FlatGroupBox10.borderColor = kBorder143;
  // Item positions are the saved FlashSize and FlashQuality values, both shown and stored by
  // index, so reordering items changes what saved settings mean.
  FlashSizeCb.items = {"Fullscreen", "Extact Fit", "Original"};
  FlashQualityCb.items = {"Low", "High", "Auto Low", "Auto High"};
  for (ui::ComboBox* box : {&FlashSizeCb, &FlashQualityCb}) {
    box->borderColor = kBorder150;
    box->itemHeight = 13;
  }
  FlashColorCb.setValue(0);
  FlashColorCb.borderColor = kBorder143;
  FlashDownloadTimeSpin.borderColor = kBorder143;
  FlatGroupBox9.caption = "Play Sequence";
  FlatGroupBox9.borderColor = kBorder143;
  FlashNormalizeRadio.caption = "Normalize";
  FlashNormalizeRadio.setChecked(true);
  FlashShuffleRadio.caption = "Shuffle";
  // Not starting a new group keeps Shuffle in Normalize's radio group, so checking one clears the
  // other.
  FlashShuffleRadio.groupStart = false;
  for (ui::RadioButton* r : {&FlashNormalizeRadio, &FlashShuffleRadio}) r->borderColor = kBorder143;
  flashlabel.setFont(ui::FontSpec{"MS Sans Serif", -11, false, false, DEFAULT_CHARSET, RGB(42, 42, 42)});
  // Hidden until FormShow applies plan.downloadTimeVisible; the spin follows the label.
  flashlabel.setVisible(false);
  FlashDownloadTimeSpin.minValue = kDownloadTimeMin;
  FlashDownloadTimeSpin.maxValue = kDownloadTimeMax;
  FlashDownloadTimeSpin.setValue(20);
  FlashDownloadTimeSpin.setVisible(false);

  // "Exit Conditions".
  FlatGroupBox6.caption = "Saver Exit Conditions";
  FlatGroupBox6.borderColor = kBorder143;
  // Every exit box reruns the enabling rule, since ShowCursor and EscKey decide it and the rest
  // leave it unchanged.
  for (ui::CheckBox* box :
       {&MouseMoveCheck, &MousePressCheck, &KeyboardCheck, &ShowCursorCheck, &EscKeyCheck})
    box->onClick = [this](ui::Control&) { ShowCursorCheckClick(); };

  // Runs on each showing, so the controls always reflect the stored settings at that moment.
  onShow = [this] { FormShow(); };
}

void TDistributeConfigForm::FormShow() {
  const TSaverSetting& s = store_.SaverSetting;
  // 1-2.
  PageControl1.setActivePage(kPageOptions);
  // values holds what the dialog only displays; choices holds what the user may edit, which the
  // plan returns, possibly changed, as plan.shown.
  ConfigReadOnly values;
  values.ScrName = s.ScrName;
  values.Author = s.Author;
  values.Website = s.Website;
  values.ScrEmail = s.ScrEmail;
  values.HideMaroviText = s.HideMaroviText;
  values.NoUserSetting = s.NoUserSetting;
  values.FlashList = s.FlashList;
  ConfigChoices choices;
  choices.FlashRandom = s.FlashRandom;
  choices.FlashSize = s.FlashSize;
  choices.FlashQuality = s.FlashQuality;
  // The stored signed colour is carried bit for bit as unsigned; OK casts it back.
  choices.FlashColor = static_cast<uint32_t>(s.FlashColor);
  choices.FlashDownloadTime = s.FlashDownloadTime;
  choices.FlashMute = s.FlashMute;
  choices.MouseMove = s.MouseMove;
  choices.MousePress = s.MousePress;
  choices.KeyboardPress = s.KeyboardPress;
  choices.ShowCursor = s.ShowCursor;
  choices.OnlyEscKeyExit = s.OnlyEscKeyExit;

  // 5. The readme, read with a size cap; one that cannot be read leaves the memo empty.
  std::string readme;
  // Joined without a separator, so InstallFolder must already end with one.
  const std::string readmePath = store_.InstallFolder + "readme.txt";
  if (store_.files->fileExists(readmePath)) {
    std::string bytes;
    // Any result other than Ok, including a file over kReadmeMaxBytes, leaves readme empty.
    if (store_.files->readFile(readmePath, kReadmeMaxBytes, bytes) == FileSystem::ReadResult::Ok)
      readme = ReadmeMemoText(bytes);
  }
  // Gets the design caption set in the constructor, and whether a readme exists, which can decide
  // the Readme tab.
  const ConfigDialogPlan plan = PlanConfigDialog(caption, values, choices, readme.empty());

  AuthorLabel.setCaption(s.Author);
  // Replaced by plan.links.websiteText below; the author caption is kept.
  WebsiteLabel.setCaption(s.Website);
  // 3-4.
  setCaption(plan.caption);
  title_label.setCaption(plan.titleText);
  Memo1.setText(readme);
  // 6. Settings into controls; a check box that changes raises its click.
  FlashShuffleRadio.setChecked(plan.shown.FlashRandom);
  FlashNormalizeRadio.setChecked(!plan.shown.FlashRandom);
  FlashSizeCb.setItemIndex(plan.shown.FlashSize);
  FlashQualityCb.setItemIndex(plan.shown.FlashQuality);
  FlashColorCb.setValue(plan.shown.FlashColor);
  FlashDownloadTimeSpin.setValue(plan.shown.FlashDownloadTime);
  FlashMuteCheck.setChecked(plan.shown.FlashMute);
  MouseMoveCheck.setChecked(plan.shown.MouseMove);
  MousePressCheck.setChecked(plan.shown.MousePress);
  KeyboardCheck.setChecked(plan.shown.KeyboardPress);
  ShowCursorCheck.setChecked(plan.shown.ShowCursor);
  EscKeyCheck.setChecked(plan.shown.OnlyEscKeyExit);
  // 7.
  ShowCursorCheckClick();
  // 8.
  _TextWebsite.setVisible(plan.brandingVisible);
  _Textmarovi.setVisible(plan.brandingVisible);
  // 9.
  for (int page = kPageOptions; page <= kPageReadme; ++page)
    if (!plan.tabVisible[page]) PageControl1.setTabVisible(page, false);
  // Set after hiding so the active page is one the plan left visible.
  PageControl1.setActivePage(plan.activePage);
  // 10-11.
  ui::Application::instance().setHintPause(100);
  CaptionLabel.setVisible(plan.brandingVisible);
  // 12. Link labels.
  WebsiteLabel.hint = plan.links.websiteHint;
  WebsiteLabel.setCaption(plan.links.websiteText);
  // Copying the web-site label's click handler works because it opens the sender's hint, so the
  // author label opens authorHint.
  if (plan.links.authorIsLink) {
    AuthorLabel.setFont(WebsiteLabel.font);
    AuthorLabel.handCursor = WebsiteLabel.handCursor;
    AuthorLabel.onClick = WebsiteLabel.onClick;
    AuthorLabel.hint = plan.links.authorHint;
  }
  AuthorLabel.setTop(plan.links.authorTop);
  // The empty web-site label left over the author's name takes no pointer.
  WebsiteLabel.setVisible(!plan.links.websiteText.empty() || !plan.links.websiteHint.empty());
  // Picks up the hints changed above.
  refreshHints();
  // 13.
  flashlabel.setVisible(plan.downloadTimeVisible);
  FlashDownloadTimeSpin.setVisible(flashlabel.visible());
}

void TDistributeConfigForm::ShowCursorCheckClick() {
  // The three event boxes always share MouseMoveCheck's enabled state.
  const bool enabled = ExitBoxesEnabled(ShowCursorCheck.checked(), EscKeyCheck.checked());
  MouseMoveCheck.setEnabled(enabled);
  MousePressCheck.setEnabled(MouseMoveCheck.enabled());
  KeyboardCheck.setEnabled(MouseMoveCheck.enabled());
}

void TDistributeConfigForm::_BtnOKClick() {
  TSaverSetting& s = store_.SaverSetting;
  s.MouseMove = MouseMoveCheck.checked();
  s.MousePress = MousePressCheck.checked();
  s.KeyboardPress = KeyboardCheck.checked();
  s.ShowCursor = ShowCursorCheck.checked();
  s.OnlyEscKeyExit = EscKeyCheck.checked();
  // Normalize stores nothing of its own; FlashRandom is true only when Shuffle is checked.
  s.FlashRandom = FlashShuffleRadio.checked();
  s.FlashSize = FlashSizeCb.itemIndex();
  s.FlashQuality = FlashQualityCb.itemIndex();
  s.FlashColor = static_cast<int32_t>(FlashColorCb.value());
  // Parsed from the spin's text, not its value, so typed text that was never committed still
  // counts.
  s.FlashDownloadTime = DownloadTimeFromText(FlashDownloadTimeSpin.text());
  s.FlashMute = FlashMuteCheck.checked();
  // Saved before closing, so the store holds the new values even if closing ends the program.
  SaveSettings(store_);
  close();
}

void TDistributeConfigForm::Button1Click() { close(); }

void TDistributeConfigForm::_TextWebsiteClick(ui::Control& sender) { OpenLink(sender.hint); }

// Any mouse button starts a drag; the press point is kept in image coordinates.
void TDistributeConfigForm::Image1MouseDown(int, int x, int y) {
  DragActive = true;
  DragX = x;
  DragY = y;
}

// The window moves by the pointer's offset from the press point, size unchanged: left 100, press
// at x 50, move to x 60 gives left 110.
void TDistributeConfigForm::Image1MouseMove(int x, int y) {
  if (!DragActive || !handle()) return;
  RECT r;
  GetWindowRect(handle(), &r);
  setBounds(r.left + x - DragX, r.top + y - DragY, r.right - r.left, r.bottom - r.top);
}

// Any button release ends the drag.
void TDistributeConfigForm::Image1MouseUp(int, int, int) { DragActive = false; }

std::unique_ptr<TDistributeConfigForm> CreateDistributeConfigForm(SettingsStore& store) {
  auto form = std::make_unique<TDistributeConfigForm>(store);
  form->create();
  // The caller keeps ownership through the returned pointer while the application uses the form as
  // its main form.
  ui::Application::instance().setMainForm(form.get());
  return form;
}

}  // namespace fs
