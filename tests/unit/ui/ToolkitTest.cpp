// The window toolkit as real windows (under Wine in the tests).
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/StdControls.h"

namespace fs::ui {
namespace {

// Dispatches messages until `done` holds or `ms` milliseconds have passed.
template <class Done>
bool pumpUntil(Done done, DWORD ms) {
  // Because GetTickCount differences are taken in unsigned DWORD arithmetic, the timeout stays
  // correct when the counter wraps around.
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // Waits up to 10 ms or until input arrives, so the loop does not spin while waiting for timer
    // messages.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

TEST(Toolkit, TimerRunsWhileEnabled) {
  Form form("TimerForm");
  form.setBounds(0, 0, 100, 100);
  Timer timer(form, 7);
  int ticks = 0;
  timer.onTimer = [&] { ++ticks; };
  timer.setInterval(20);
  timer.setEnabled(true);  // before the window exists: starts with it
  form.create();
  // Three ticks at 20 ms apart should arrive well within 3 seconds. A false result means the timer
  // did not start when the window was created.
  EXPECT_TRUE(pumpUntil([&] { return ticks >= 3; }, 3000));
  timer.setEnabled(false);
  const int stopped = ticks;
  // The condition never holds, so this pumps for the full 100 ms, giving any leftover timer
  // message time to arrive.
  pumpUntil([] { return false; }, 100);
  EXPECT_EQ(stopped, ticks);
}

TEST(Toolkit, LabelSizesItselfToItsText) {
  Form form("LabelForm");
  Label& label = form.add(std::make_unique<Label>("L"));
  // While autoSize is on, setCaption overwrites this 1 by 1 size, as the width checks below show.
  label.setBounds(5, 5, 1, 1);
  label.setCaption("Flash Size:");
  const int width = label.bounds().width;
  EXPECT_GT(width, 20);
  EXPECT_GT(label.bounds().height, 8);
  label.setCaption("Flash Size: and more");
  EXPECT_GT(label.bounds().width, width);
  Label& fixed = form.add(std::make_unique<Label>("F"));
  // With autoSize off, the width set below stays at 144 however long the caption is.
  fixed.autoSize = false;
  fixed.setBounds(0, 0, 144, 13);
  fixed.setCaption("a much longer text than fits in the label at all, by far");
  EXPECT_EQ(144, fixed.bounds().width);
}

TEST(Toolkit, GraphicControlsTakeTheMouseTopmostFirstAndClickOnRelease) {
  Form form("MouseForm");
  form.setBounds(0, 0, 300, 200);
  // Added first, the picture lies below the labels added after it, so a press at (52,52) goes to
  // the topmost visible label.
  Picture& below = form.add(std::make_unique<Picture>("below"));
  below.setBounds(0, 0, 300, 200);
  Label& above = form.add(std::make_unique<Label>("above"));
  above.setBounds(50, 50, 1, 1);
  above.setCaption("link");
  Label& hidden = form.add(std::make_unique<Label>("hidden"));
  hidden.setBounds(50, 50, 1, 1);
  hidden.setCaption("hidden link");
  // This hidden label covers the same spot as above, and hiddenClicks staying 0 shows that it
  // takes no mouse input.
  hidden.setVisible(false);
  int belowDown = 0, aboveClicks = 0, hiddenClicks = 0;
  below.onMouseDown = [&](int, int, int) { ++belowDown; };
  above.onClick = [&](Control&) { ++aboveClicks; };
  hidden.onClick = [&](Control&) { ++hiddenClicks; };
  form.create();
  auto press = [&](int x, int y, int upX, int upY) {
    // The messages go straight to the form in its client coordinates, and the form hands them to
    // the control under the point.
    SendMessageA(form.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(form.handle(), WM_LBUTTONUP, 0, MAKELPARAM(upX, upY));
  };
  press(52, 52, 52, 52);
  EXPECT_EQ(1, aboveClicks);
  EXPECT_EQ(0, belowDown);
  EXPECT_EQ(0, hiddenClicks);
  press(52, 52, 250, 150);  // released elsewhere: no click
  EXPECT_EQ(1, aboveClicks);
  // (200,150) lies outside both labels, so only the picture sees the press.
  press(200, 150, 200, 150);
  EXPECT_EQ(1, belowDown);
}

TEST(Toolkit, HintsOfVisibleLabelsAndTheProgramWideDelay) {
  Form form("HintForm");
  form.setBounds(0, 0, 300, 200);
  Label& a = form.add(std::make_unique<Label>("a"));
  a.setCaption("a");
  a.hint = "first";
  Label& b = form.add(std::make_unique<Label>("b"));
  b.setCaption("b");
  b.hint = "second";
  form.create();
  HWND tooltip = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr);
  // Walks all tooltip windows and keeps the one owned by this form, skipping those of other
  // windows.
  for (; tooltip; tooltip = FindWindowExA(nullptr, tooltip, TOOLTIPS_CLASSA, nullptr))
    if (GetWindow(tooltip, GW_OWNER) == form.handle()) break;
  ASSERT_NE(nullptr, tooltip);
  EXPECT_EQ(2, SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0));
  // Hiding a label removes its tool, so the count falls from 2 to 1.
  b.setVisible(false);
  EXPECT_EQ(1, SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0));
  // The delay is set program-wide on the application, yet the tooltip of an already created form
  // reports it.
  Application::instance().setHintPause(100);
  EXPECT_EQ(100, SendMessageA(tooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
}

TEST(Toolkit, PageControlWithHiddenTabsKeepsItsActivePage) {
  Form form("PageForm");
  form.setBounds(0, 0, 400, 300);
  PageControl& pages = form.add(std::make_unique<PageControl>("pages"));
  pages.setBounds(10, 10, 300, 200);
  for (const char* name : {"One", "Two", "Three"}) pages.addSheet(std::make_unique<TabSheet>(name)).caption = name;
  form.create();
  auto tabs = [&] { return static_cast<int>(SendMessageA(pages.handle(), TCM_GETITEMCOUNT, 0, 0)); };
  EXPECT_EQ(3, tabs());
  // Hidden tabs are removed from the tab control. After hiding two, only the third remains, at tab
  // index 0 even though its page index is 2.
  pages.setTabVisible(0, false);
  pages.setTabVisible(1, false);
  pages.setActivePage(2);
  EXPECT_EQ(1, tabs());
  EXPECT_EQ(0, SendMessageA(pages.handle(), TCM_GETCURSEL, 0, 0));
  // With no tab left, activePage still reports page 2, and that sheet's window stays visible.
  pages.setTabVisible(2, false);
  EXPECT_EQ(0, tabs());
  EXPECT_EQ(2, pages.activePage());
  EXPECT_TRUE(GetWindowLongA(pages.sheets()[2]->handle(), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(GetWindowLongA(pages.sheets()[0]->handle(), GWL_STYLE) & WS_VISIBLE);
}

TEST(Toolkit, RadioButtonsOfOneContainerFormOneGroup) {
  Form form("RadioForm");
  form.setBounds(0, 0, 200, 100);
  GroupBox& box = form.add(std::make_unique<GroupBox>("box"));
  box.setBounds(0, 0, 200, 100);
  RadioButton& a = box.add(std::make_unique<RadioButton>("a"));
  a.setBounds(10, 20, 80, 17);
  RadioButton& b = box.add(std::make_unique<RadioButton>("b"));
  b.setBounds(10, 50, 80, 17);
  // With groupStart off, b joins a's group, so checking either one unchecks the other.
  b.groupStart = false;
  int clicks = 0;
  b.onClick = [&](Control&) { ++clicks; };
  a.setChecked(true);
  form.create();
  EXPECT_TRUE(a.checked());
  // BM_CLICK acts like a user's click, so onClick fires once when b becomes checked.
  SendMessageA(b.handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(b.checked());
  EXPECT_FALSE(a.checked());
  EXPECT_EQ(1, clicks);
  SendMessageA(b.handle(), BM_CLICK, 0, 0);  // already checked: nothing changes
  EXPECT_TRUE(b.checked());
  EXPECT_EQ(1, clicks);
  // setChecked on a clears b, just as a click would.
  a.setChecked(true);
  EXPECT_FALSE(b.checked());
}

}  // namespace
}  // namespace fs::ui
