#pragma once
// Windowed controls: push buttons, the flat group box, check box, radio button, pick-only and
// colour combo boxes, the integer spin edit, the read-only memo and the page control.
#include <optional>

#include "ui/Controls.h"

namespace fs::ui {

// A control with a standard window of its own.
class WindowedControl : public Control {
 public:
  explicit WindowedControl(std::string name) : Control(std::move(name)) {}
  ~WindowedControl() override;
  bool isWindowed() const override { return true; }
  int id = 0;  // control id; 0: given by the container
  bool tabStop = true;
  bool groupStart = true;  // starts a group for the arrow keys (WS_GROUP)

 protected:
  HWND makeWindow(HWND parent, const char* windowClass, DWORD style, DWORD exStyle,
                  const std::string& text, int height);
};

class Button : public WindowedControl {
 public:
  explicit Button(std::string name) : WindowedControl(std::move(name)) {}
  std::string caption;  // "&" marks the access key
  bool isDefault = false;
  void createWindow(HWND parent) override;
  void command(int code) override;
};

class CheckBox : public WindowedControl {
 public:
  explicit CheckBox(std::string name) : WindowedControl(std::move(name)) {}
  std::string caption;
  COLORREF borderColor = RGB(143, 143, 143);
  bool checked() const;
  // Raises onClick when the state changes, as a click would.
  void setChecked(bool checked);
  void createWindow(HWND parent) override;
  void command(int code) override;

 protected:
  virtual DWORD buttonStyle() const { return BS_AUTOCHECKBOX; }
  bool checked_ = false;
};

// Radio buttons of one container form one group: checking one unchecks the others.
class RadioButton : public CheckBox {
 public:
  explicit RadioButton(std::string name) : CheckBox(std::move(name)) {}
  void setChecked(bool checked);
  void command(int code) override;

 protected:
  DWORD buttonStyle() const override { return BS_AUTORADIOBUTTON; }
};

// A frame with a caption; holds controls of its own.
class GroupBox : public Container {
 public:
  explicit GroupBox(std::string name) : Container(std::move(name)) {}
  std::string caption;
  COLORREF borderColor = RGB(143, 143, 143);

 protected:
  void paintBackground(HDC dc, const RECT& client) override;
};

// A drop-down list to pick from; no typing.
class ComboBox : public WindowedControl {
 public:
  explicit ComboBox(std::string name) : WindowedControl(std::move(name)) {}
  std::vector<std::string> items;
  int itemHeight = 13;
  COLORREF borderColor = RGB(150, 150, 150);
  int itemIndex() const;
  void setItemIndex(int index);  // -1: no selection
  void createWindow(HWND parent) override;
  void command(int code) override;

 protected:
  virtual DWORD comboStyle() const { return CBS_DROPDOWNLIST | WS_VSCROLL; }
  int index_ = -1;
};

// The sixteen named colours and "Custom", which asks the system colour chooser.
class ColorComboBox : public ComboBox {
 public:
  explicit ColorComboBox(std::string name);
  COLORREF value() const { return value_; }
  void setValue(COLORREF color);
  void command(int code) override;
  bool drawItem(DRAWITEMSTRUCT* item) override;
  void createWindow(HWND parent) override;
  // Chooses a colour for "Custom"; the system colour chooser unless replaced (tests).
  std::function<bool(HWND owner, COLORREF& color)> chooseColor;

 private:
  void selectFor(COLORREF color);
  COLORREF value_ = 0;
  std::optional<COLORREF> custom_;
};

// An edit field for an integer with up/down buttons.
class SpinEdit : public WindowedControl {
 public:
  explicit SpinEdit(std::string name) : WindowedControl(std::move(name)) {}
  int minValue = 1;
  int maxValue = 100;
  COLORREF borderColor = RGB(143, 143, 143);
  std::string text() const;
  void setValue(int value);  // clamped into range
  void createWindow(HWND parent) override;
  void setVisible(bool visible) override;
  void setEnabled(bool enabled) override;
  HBRUSH controlColor(HDC dc) override;
  HWND upDownHandle() const { return upDown_; }

 private:
  static LRESULT CALLBACK editProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  void putBackInRange();
  std::string text_;
  HWND upDown_ = nullptr;
  bool focused_ = false;
  bool hover_ = false;
};

// Multi-line text, read-only, lines wrapped at the width, no scroll bars.
class Memo : public WindowedControl {
 public:
  explicit Memo(std::string name) : WindowedControl(std::move(name)) {}
  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  void createWindow(HWND parent) override;
  HBRUSH controlColor(HDC dc) override;

 private:
  std::string text_;
};

class TabSheet : public Container {
 public:
  explicit TabSheet(std::string name) : Container(std::move(name)) {}
  std::string caption;
  bool tabVisible = true;
};

// Pages with tabs; a page whose tab is hidden can still be the active page.
class PageControl : public WindowedControl {
 public:
  explicit PageControl(std::string name) : WindowedControl(std::move(name)) {}
  TabSheet& addSheet(std::unique_ptr<TabSheet> sheet);
  const std::vector<std::unique_ptr<TabSheet>>& sheets() const { return sheets_; }
  int activePage() const { return active_; }
  void setActivePage(int index);
  void setTabVisible(int index, bool visible);
  void createWindow(HWND parent) override;
  LRESULT notify(NMHDR* header) override;

 private:
  void rebuildTabs();
  void placeSheets();
  std::vector<std::unique_ptr<TabSheet>> sheets_;
  int active_ = 0;
};

}  // namespace fs::ui
