// The configuration dialog and the preview window as real windows (under Wine in the tests), over
// the in-memory file system: what the show-time setup puts on the controls, what OK writes, what
// Cancel leaves, the links, the drag and the preview's place inside its host.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/FlashConfigFormP.h"
#include "forms/FlashConfigRules.h"
#include "forms/OtherPreviewFormP.h"
#include "platform/fakes/FakeSystemEnvironment.h"
#include "platform/fakes/MemoryFileSystem.h"
#include "settings/SettingsStore.h"
#include "ui/Application.h"
#include "ui/NamedColors.h"

namespace fs {
namespace {

// The module path the fake environment reports; kIni is the settings file beside it, with the same
// base name and the .002 extension.
const char* kExe = "C:\\Windows\\System32\\Sunset Movies.scr";
const char* kIni = "C:\\Windows\\System32\\Sunset Movies.002";
const char* kReadme = "C:\\Program Files\\marovi\\Screensaver\\readme.txt";

// Fixture that builds the store over the in-memory files and the fake environment, and routes
// ShellOpen into the opened list.
class FormTest : public ::testing::Test {
 protected:
  FormTest() : store(files, system) {
    system.modulePath = kExe;
    files.addFolder("C:\\Windows\\System32");
    // ShellOpen is a global hook and this lambda captures this, so the destructor clears it before
    // the fixture is gone.
    ShellOpen = [this](const std::string& target) { opened.push_back(target); };
  }
  ~FormTest() override { ShellOpen = nullptr; }

  // Writing kIni again replaces its earlier contents, so a test can call load as often as it
  // needs.
  void load(const std::string& ini) {
    files.addFile(kIni, ini);
    store.SettingsIni.reset();  // read the file afresh
    LoadSettings(store);
  }

  // The dialog made and set up as when it is shown, without showing it.
  std::unique_ptr<TDistributeConfigForm> dialog() {
    // create must run before FormShow, because FormShow fills the controls created here.
    auto form = std::make_unique<TDistributeConfigForm>(store);
    form->create();
    form->FormShow();
    return form;
  }

  MemoryFileSystem files;
  FakeSystemEnvironment system;
  SettingsStore store;
  std::vector<std::string> opened;
};

TEST_F(FormTest, SettingsAreShownOnTheControls) {
  // FlashColor=255 reaches the colour box as 0x0000FF, which matches a named entry.
  // FlashDownloadTime=0 lies below the spin's range.
  load("[Set]\r\nScrName=Sunset\r\nFlashRandom=1\r\nFlashSize=5\r\nFlashQuality=3\r\n"
       "FlashColor=255\r\nFlashDownloadTime=0\r\nFlashMute=1\r\nMouseMove=1\r\nMousePress=0\r\n"
       "KeyboardPress=1\r\nShowCursor=0\r\nOnlyEscKeyExit=1\r\n");
  auto f = dialog();
  EXPECT_EQ("Flash Saver Setting - Sunset", f->caption);
  EXPECT_EQ("Sunset", f->title_label.caption());
  EXPECT_TRUE(f->FlashShuffleRadio.checked());
  EXPECT_FALSE(f->FlashNormalizeRadio.checked());
  EXPECT_EQ(-1, f->FlashSizeCb.itemIndex());  // 5 is past the items
  EXPECT_EQ(3, f->FlashQualityCb.itemIndex());
  EXPECT_EQ(0x0000FFu, f->FlashColorCb.value());
  EXPECT_EQ(9, f->FlashColorCb.itemIndex());  // "Red"
  EXPECT_EQ("1", f->FlashDownloadTimeSpin.text());  // clamped
  EXPECT_TRUE(f->FlashMuteCheck.checked());
  EXPECT_TRUE(f->MouseMoveCheck.checked());
  EXPECT_FALSE(f->MousePressCheck.checked());
  EXPECT_TRUE(f->KeyboardCheck.checked());
  EXPECT_TRUE(f->EscKeyCheck.checked());
  // "Exit only when press ESC key" disables the three boxes, keeping their states.
  EXPECT_FALSE(f->MouseMoveCheck.enabled());
  EXPECT_FALSE(f->MousePressCheck.enabled());
  EXPECT_FALSE(f->KeyboardCheck.enabled());
  EXPECT_EQ(0, f->PageControl1.activePage());
}

// The first dialog's edits are dropped through Button1Click, and replaceCalls staying 0 proves
// nothing was written. A fresh dialog then saves through OK, and a second store rereads the file.
TEST_F(FormTest, OkWritesEveryControlAndCancelWritesNothing) {
  load("[Set]\r\nScrName=Sunset\r\nFlashSize=5\r\nFlashColor=1193046\r\nFlashStopTime=33\r\n"
       "Unknown=kept\r\n");
  {
    auto f = dialog();
    f->FlashSizeCb.setItemIndex(-1);
    f->MouseMoveCheck.setChecked(true);
    f->Button1Click();
    EXPECT_EQ(0, files.replaceCalls);
  }
  // Snapshot taken so the final check can prove that OK really changed the file.
  const std::string before = files.contents(kIni);
  auto f = dialog();
  // 1193046 is 0x123456, which matches no named colour, so the box selects the entry after the
  // named ones.
  EXPECT_EQ(kNamedColorCount, f->FlashColorCb.itemIndex());  // not a named colour: "Custom"
  f->FlashNormalizeRadio.setChecked(false);
  f->FlashShuffleRadio.setChecked(true);
  f->FlashQualityCb.setItemIndex(2);
  f->FlashDownloadTimeSpin.setValue(345);
  f->FlashMuteCheck.setChecked(true);
  f->MouseMoveCheck.setChecked(true);
  f->MousePressCheck.setChecked(false);
  f->ShowCursorCheck.setChecked(true);
  f->_BtnOKClick();
  // OK writes the file through exactly one replace.
  EXPECT_EQ(1, files.replaceCalls);

  SettingsStore reread(files, system);
  LoadSettings(reread);
  const TSaverSetting& s = reread.SaverSetting;
  EXPECT_TRUE(s.FlashRandom);
  EXPECT_EQ(-1, s.FlashSize);  // nothing was selected
  EXPECT_EQ(2, s.FlashQuality);
  EXPECT_EQ(1193046, s.FlashColor);  // the custom colour goes back unchanged
  EXPECT_EQ(345, s.FlashDownloadTime);
  EXPECT_TRUE(s.FlashMute);
  EXPECT_TRUE(s.MouseMove);
  EXPECT_FALSE(s.MousePress);
  EXPECT_TRUE(s.KeyboardPress);
  EXPECT_TRUE(s.ShowCursor);
  EXPECT_FALSE(s.OnlyEscKeyExit);
  // FlashStopTime has no control on the dialog, yet its loaded value survives the save, as does
  // the unrecognised key checked next.
  EXPECT_EQ(33, s.FlashStopTime);
  EXPECT_NE(std::string::npos, files.contents(kIni).find("Unknown=kept"));
  EXPECT_NE(before, files.contents(kIni));
}

// With "NoUserSetting" only the readme page shows, yet OK still saves: every Flash and exit value
// goes back exactly as it was loaded (none takes the controls' design values).
TEST_F(FormTest, OkWithOnlyTheReadmeShownWritesTheLoadedValuesBack) {
  load("[Set]\r\nNoUserSetting=1\r\nFlashRandom=1\r\nFlashSize=2\r\nFlashQuality=3\r\n"
       "FlashColor=1193046\r\nFlashDownloadTime=345\r\nFlashMute=1\r\nMouseMove=1\r\n"
       "MousePress=0\r\nKeyboardPress=0\r\nShowCursor=1\r\nOnlyEscKeyExit=1\r\n"
       "[Flash]\r\nhttp://example.org/a.swf=1\r\n");
  ASSERT_TRUE(SaveSettings(store));  // every key in its written form
  const std::string canonical = files.contents(kIni);
  // One key in a form the save rewrites, so that the save shows in the file.
  std::string before = canonical;
  // SaveSettings writes the stop time as 10. 0xA loads as the same 10 but is rewritten on save, so
  // an identical file afterwards proves that the save ran and changed no value.
  const std::string stop = "FlashStopTime=10\r\n";
  ASSERT_NE(std::string::npos, before.find(stop));
  before.replace(before.find(stop), stop.size(), "FlashStopTime=0xA\r\n");
  files.addFile(kReadme, "Read me\n");
  load(before);
  auto f = dialog();
  // Only the readme tab remains, yet activePage reports 2: the page keeps its own index even
  // though its tab is the only one.
  ASSERT_EQ(1, static_cast<int>(SendMessageA(f->PageControl1.handle(), TCM_GETITEMCOUNT, 0, 0)));
  ASSERT_EQ(2, f->PageControl1.activePage());
  f->_BtnOKClick();
  EXPECT_EQ(canonical, files.contents(kIni));
}

TEST_F(FormTest, DownloadTimeTextThatIsNoNumberIsWrittenAsOne) {
  load("[Set]\r\nFlashDownloadTime=50\r\n");
  auto f = dialog();
  // Empty text is no number, and the test expects it to be written as 1.
  SetWindowTextA(f->FlashDownloadTimeSpin.handle(), "");
  f->_BtnOKClick();
  SettingsStore reread(files, system);
  LoadSettings(reread);
  EXPECT_EQ(1, reread.SaverSetting.FlashDownloadTime);
}

// With NoUserSetting, only the readme page is left, and an empty or missing readme drops even that
// tab while page 2 stays active. HideMaroviText hides the three branding labels, but AuthorLabel
// always stays visible.
TEST_F(FormTest, PagesAndBrandingBySettings) {
  struct {
    const char* name;
    const char* ini;
    const char* readme;  // nullptr: no file
    int tabs;
    int activePage;
    bool branding;
  } cases[] = {
      {"plain", "[Set]\r\n", "Read me\n", 3, 0, true},
      {"no_user_setting_with_readme", "[Set]\r\nNoUserSetting=1\r\n", "Read me\n", 1, 2, true},
      {"no_user_setting_empty_readme", "[Set]\r\nNoUserSetting=1\r\n", "", 0, 2, true},
      {"no_user_setting_no_readme", "[Set]\r\nNoUserSetting=1\r\n", nullptr, 0, 2, true},
      {"hide_branding", "[Set]\r\nHideMaroviText=1\r\n", nullptr, 3, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The readme is removed first so that a file from an earlier row cannot carry over.
    files.removeFile(kReadme);
    if (c.readme) files.addFile(kReadme, c.readme);
    load(c.ini);
    auto f = dialog();
    EXPECT_EQ(c.tabs, static_cast<int>(SendMessageA(f->PageControl1.handle(), TCM_GETITEMCOUNT, 0, 0)));
    EXPECT_EQ(c.activePage, f->PageControl1.activePage());
    // dialog() never shows the form, so the active sheet only has to be visible once the form
    // itself is.
    EXPECT_TRUE(IsWindowVisible(f->PageControl1.sheets()[c.activePage]->handle()) ||
                !IsWindowVisible(f->handle()));
    EXPECT_EQ(c.branding, f->CaptionLabel.visible());
    EXPECT_EQ(c.branding, f->_Textmarovi.visible());
    EXPECT_EQ(c.branding, f->_TextWebsite.visible());
    EXPECT_TRUE(f->AuthorLabel.visible());
    // The memo holds text only when the readme exists and is non-empty.
    EXPECT_EQ(c.readme ? std::string(c.readme).size() > 0 : false, !f->Memo1.text().empty());
  }
}

// Line feeds are shown as CR LF. A readme one byte over kReadmeMaxBytes is not shown at all.
TEST_F(FormTest, ReadmeShowsWithCrLfAndAnOversizedOneStaysEmpty) {
  files.addFile(kReadme, "one\ntwo\n");
  load("[Set]\r\n");
  EXPECT_EQ("one\r\ntwo\r\n", dialog()->Memo1.text());
  // No load follows this change, yet the next dialog shows different text, so the readme is read
  // when the dialog is set up.
  files.addFile(kReadme, std::string(kReadmeMaxBytes + 1, 'x'));
  EXPECT_EQ("", dialog()->Memo1.text());
}

// The website label drops the scheme, matched in any case. With no website, it shows the address
// and opens mailto. A program path is shown but opens nothing. The author label becomes a mail
// link only when both an address and a website exist. It moves down from 48 to 63 when neither
// exists, and its right edge stays at 416.
TEST_F(FormTest, LinkLabelsOpenOnlyWebAndMailAddresses) {
  struct {
    const char* name;
    const char* email;
    const char* website;
    const char* websiteOpens;  // nullptr: nothing
    const char* authorOpens;
    int authorTop;
    const char* websiteText;
  } cases[] = {
      {"both", "ann@example.org", "http://example.org", "http://example.org",
       "mailto:ann@example.org", 48, "example.org"},
      {"email_only", "ann@example.org", "", "mailto:ann@example.org", nullptr, 48,
       "ann@example.org"},
      {"website_only", "", "HTTP://Example.org", "HTTP://Example.org", nullptr, 48, "Example.org"},
      {"program_path", "", "C:\\Windows\\notepad.exe", nullptr, nullptr, 48,
       "C:\\Windows\\notepad.exe"},
      {"neither", "", "", nullptr, nullptr, 63, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    load(std::string("[Set]\r\nAuthor=Ann\r\nScrEmail=") + c.email + "\r\nWebsite=" + c.website +
         "\r\n");
    auto f = dialog();
    EXPECT_EQ(c.websiteText, f->WebsiteLabel.caption());
    EXPECT_EQ(c.authorTop, f->AuthorLabel.bounds().top);
    EXPECT_EQ(416, f->AuthorLabel.bounds().left + f->AuthorLabel.bounds().width);
    opened.clear();
    // A label without a handler, or a hidden one, is not clicked, just as a user could not click
    // it.
    if (f->WebsiteLabel.onClick && f->WebsiteLabel.visible()) f->WebsiteLabel.onClick(f->WebsiteLabel);
    EXPECT_EQ(c.websiteOpens ? std::vector<std::string>{c.websiteOpens} : std::vector<std::string>{},
              opened);
    opened.clear();
    if (f->AuthorLabel.onClick) f->AuthorLabel.onClick(f->AuthorLabel);
    EXPECT_EQ(c.authorOpens ? std::vector<std::string>{c.authorOpens} : std::vector<std::string>{},
              opened);
    // The hand cursor and the underline appear only when the author label is a link.
    EXPECT_EQ(c.authorOpens != nullptr, f->AuthorLabel.handCursor);
    EXPECT_EQ(c.authorOpens != nullptr, f->AuthorLabel.ownFont && f->AuthorLabel.font.underline);
  }
}

// Values 3000 characters long, ampersands and control characters in the author, and the int32
// extremes must all load, paint and click without failing.
TEST_F(FormTest, HostileValuesShowWithoutHarm) {
  const std::string longText(3000, 'w');
  load("[Set]\r\nScrName=" + longText + "\r\nAuthor=Tom && &Jerry\t\x01\r\nWebsite=http://" +
       longText + "\r\nScrEmail=" + longText + "\r\nFlashSize=-2147483648\r\n"
       "FlashQuality=2147483647\r\nFlashColor=-1\r\nFlashDownloadTime=-7\r\n");
  auto f = dialog();
  // The website caption is cut to 100 characters.
  EXPECT_EQ(100u, f->WebsiteLabel.caption().size());
  EXPECT_EQ(-1, f->FlashSizeCb.itemIndex());
  EXPECT_EQ(-1, f->FlashQualityCb.itemIndex());
  // -1 keeps only its low 24 bits here, so it becomes 0xFFFFFF.
  EXPECT_EQ(0xFFFFFFu, f->FlashColorCb.value());  // shown as the white it is
  EXPECT_EQ("1", f->FlashDownloadTimeSpin.text());
  // Forces a paint with the hostile texts in place.
  UpdateWindow(f->handle());
  opened.clear();
  f->AuthorLabel.onClick(f->AuthorLabel);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(0u, opened[0].find("mailto:"));
}

// The download-time label and spin appear only when some entry holds an http address anywhere in
// its text, in any letter case. The list is set on the store directly and each dialog reads it
// afresh.
TEST_F(FormTest, DownloadTimeControlsShowForWebMovies) {
  load("[Set]\r\n");
  for (bool web : {false, true}) {
    store.SaverSetting.FlashList = {"C:\\a.swf"};
    if (web) store.SaverSetting.FlashList.push_back("see HtTp://example.org/m.swf");
    auto f = dialog();
    EXPECT_EQ(web, f->flashlabel.visible());
    EXPECT_EQ(web, f->FlashDownloadTimeSpin.visible());
  }
}

// Checking ShowCursor disables the three exit boxes but keeps their checks. While Esc is still
// checked, unchecking ShowCursor leaves them disabled. Unchecking Esc as well enables all three
// again. BM_CLICK goes through the controls' own notification path.
TEST_F(FormTest, EnablingRuleFollowsTheTwoOverridingBoxes) {
  load("[Set]\r\nMouseMove=1\r\n");
  auto f = dialog();
  EXPECT_TRUE(f->MouseMoveCheck.enabled());
  SendMessageA(f->ShowCursorCheck.handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(f->ShowCursorCheck.checked());
  EXPECT_FALSE(f->MouseMoveCheck.enabled());
  EXPECT_FALSE(f->KeyboardCheck.enabled());
  EXPECT_TRUE(f->MouseMoveCheck.checked());
  SendMessageA(f->EscKeyCheck.handle(), BM_CLICK, 0, 0);
  SendMessageA(f->ShowCursorCheck.handle(), BM_CLICK, 0, 0);
  EXPECT_FALSE(f->MousePressCheck.enabled());
  SendMessageA(f->EscKeyCheck.handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(f->MouseMoveCheck.enabled());
  EXPECT_TRUE(f->MousePressCheck.enabled());
  EXPECT_TRUE(f->KeyboardCheck.enabled());
}

TEST_F(FormTest, DraggingThePictureMovesTheWindow) {
  load("[Set]\r\n");
  auto f = dialog();
  RECT before;
  GetWindowRect(f->handle(), &before);
  // A press at (10,100) followed by a move to (40,130) is a drag of 30 by 30, which the window
  // follows.
  SendMessageA(f->handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 100));
  SendMessageA(f->handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 130));
  SendMessageA(f->handle(), WM_LBUTTONUP, 0, MAKELPARAM(40, 130));
  RECT after;
  GetWindowRect(f->handle(), &after);
  EXPECT_EQ(before.left + 30, after.left);
  EXPECT_EQ(before.top + 30, after.top);
  // Over the frame of the title area the picture takes no press.
  SendMessageA(f->handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 75));
  SendMessageA(f->handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 95));
  SendMessageA(f->handle(), WM_LBUTTONUP, 0, MAKELPARAM(90, 95));
  RECT still;
  GetWindowRect(f->handle(), &still);
  EXPECT_EQ(after.left, still.left);
  EXPECT_EQ(after.top, still.top);
}

// The rows share one dialog and run in order. "cancelled" expects the 0x00FFFF and item 11 left by
// the row before it, since a refused chooser keeps the previous value and selection.
TEST_F(FormTest, ColourBoxCustomItemAsksTheChooser) {
  load("[Set]\r\n");
  auto f = dialog();
  struct {
    const char* name;
    bool confirmed;
    COLORREF chosen;
    COLORREF value;
    int item;
  } cases[] = {
      {"custom", true, 0x123456, 0x123456, kNamedColorCount},
      {"equal_to_a_named_colour", true, 0x00FFFF, 0x00FFFF, 11},
      {"cancelled", false, 0x654321, 0x00FFFF, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The hook captures the row by reference and is replaced on each pass. It writes the chosen
    // colour and reports whether the user confirmed.
    f->FlashColorCb.chooseColor = [&](HWND, COLORREF& color) {
      color = c.chosen;
      return c.confirmed;
    };
    // Selecting the entry after the named colours and sending CBN_SELCHANGE is what calls the
    // chooser.
    SendMessageA(f->FlashColorCb.handle(), CB_SETCURSEL, kNamedColorCount, 0);
    f->FlashColorCb.command(CBN_SELCHANGE);
    EXPECT_EQ(c.value, f->FlashColorCb.value());
    EXPECT_EQ(c.item, f->FlashColorCb.itemIndex());
  }
}

TEST_F(FormTest, SpinEditRefusesLettersAndPutsTypedValuesBackInRange) {
  // A web entry makes the spin visible. No load runs, so the store keeps the fixture's defaults.
  store.SaverSetting.FlashList = {"http://example.org/m.swf"};
  auto f = std::make_unique<TDistributeConfigForm>(store);
  f->create();
  f->FormShow();
  HWND edit = f->FlashDownloadTimeSpin.handle();
  SetWindowTextA(edit, "");
  // The letter is refused at WM_CHAR and the digit is kept.
  SendMessageA(edit, WM_CHAR, 'a', 0);
  SendMessageA(edit, WM_CHAR, '7', 0);
  EXPECT_EQ("7", f->FlashDownloadTimeSpin.text());
  SetWindowTextA(edit, "99999");
  // Losing focus puts typed values back into range: 99999 becomes 10000 and 0 becomes 1.
  SendMessageA(edit, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ("10000", f->FlashDownloadTimeSpin.text());
  SetWindowTextA(edit, "0");
  SendMessageA(edit, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ("1", f->FlashDownloadTimeSpin.text());
}

// ---- Preview ------------------------------------------------------------------------------

LRESULT CALLBACK plainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// Creates a bare popup of the given size to serve as the preview's host. Registering the class
// again on later calls fails, but the class from the first call remains usable.
HWND makeHost(int width, int height) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = plainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "FormTestHost";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "FormTestHost", "host", WS_POPUP, 0, 0, width, height, nullptr,
                         nullptr, wc.hInstance, nullptr);
}

// For both sizes, the preview becomes a child of the host, and its client area covers the host
// fully. Its window edges end 10 pixels beyond the host's right and bottom.
TEST_F(FormTest, PreviewCoversItsHostAsAChild) {
  load("[Set]\r\n");
  for (auto size : {std::pair<int, int>{152, 112}, std::pair<int, int>{400, 300}}) {
    HWND host = makeHost(size.first, size.second);
    auto f = std::make_unique<TOtherPreviewForm>(store, host);
    f->create();
    EXPECT_EQ(host, GetParent(f->handle()));
    EXPECT_TRUE(GetWindowLongA(f->handle(), GWL_STYLE) & WS_CHILD);
    RECT client;
    GetClientRect(f->handle(), &client);
    MapWindowPoints(f->handle(), host, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_LE(client.left, 0);
    EXPECT_LE(client.top, 0);
    EXPECT_GE(client.right, size.first);
    EXPECT_GE(client.bottom, size.second);
    RECT window;
    GetWindowRect(f->handle(), &window);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&window), 2);
    EXPECT_EQ(size.first + 10, window.right);
    EXPECT_EQ(size.second + 10, window.bottom);
    // The preview is destroyed before its host, so it is never left behind as an orphaned child.
    f.reset();
    DestroyWindow(host);
  }
}

// With no host, the preview keeps the position, size and caption it was designed with.
TEST_F(FormTest, PreviewWithoutHostIsAnOrdinaryWindowAtItsDesignPlace) {
  load("[Set]\r\n");
  TOtherPreviewForm f(store, nullptr);
  f.create();
  EXPECT_FALSE(GetWindowLongA(f.handle(), GWL_STYLE) & WS_CHILD);
  RECT window;
  GetWindowRect(f.handle(), &window);
  EXPECT_EQ(360, window.left);
  EXPECT_EQ(233, window.top);
  EXPECT_EQ(517, window.right - window.left);
  EXPECT_EQ(392, window.bottom - window.top);
  EXPECT_EQ(std::string("OtherPreviewForm"), f.caption);
}

// The shown name is the file name cut at its first dot. A shell display name replaces a short
// name, with any extension removed. resell or HideMaroviText hides the credit line, but its click
// still opens an http link and its hint is "Visit " followed by that link.
TEST_F(FormTest, PreviewNameAndCreditLine) {
  struct {
    const char* name;
    const char* exe;
    const char* displayName;  // nullptr: the shell gives none
    const char* ini;
    const char* shown;
    bool credit;
  } cases[] = {
      {"plain", "C:\\S\\Sunset Movies.scr", nullptr, "[Set]\r\n", "Sunset Movies", true},
      {"cut_at_first_extension", "C:\\S\\a.scr.scr", nullptr, "[Set]\r\n", "a", true},
      {"short_name", "C:\\S\\SUNSET~1.SCR", "Sunset Movies.scr", "[Set]\r\n", "Sunset Movies", true},
      {"display_name_without_extension", "C:\\S\\SUNSET~1.SCR", "Sunset Movies", "[Set]\r\n",
       "Sunset Movies", true},
      {"resell", "C:\\S\\x.scr", nullptr, "[Set]\r\nresell=1\r\nHideMaroviText=0\r\n", "x", false},
      {"hide_text", "C:\\S\\x.scr", nullptr, "[Set]\r\nHideMaroviText=1\r\n", "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system.modulePath = c.exe;
    system.displayNames.clear();
    if (c.displayName) system.displayNames[c.exe] = c.displayName;
    files.addFolder("C:\\S");
    // The settings file is placed beside each executable by swapping its last extension for .002.
    files.addFile(std::string(c.exe).substr(0, std::string(c.exe).rfind('.')) + ".002", c.ini);
    store.SettingsIni.reset();
    LoadSettings(store);
    TOtherPreviewForm f(store, nullptr);
    f.create();
    f.FormShow();
    EXPECT_EQ(c.shown, f.Label1.caption());
    EXPECT_EQ(c.credit, f.Label2.visible());
    opened.clear();
    f.Label2.onClick(f.Label2);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(0u, opened[0].find("http://"));
    EXPECT_EQ("Visit " + opened[0], f.Label2.hint);
  }
}

}  // namespace
}  // namespace fs
