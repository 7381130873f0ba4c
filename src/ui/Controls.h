#pragma once
// The window toolkit: forms and the controls placed on them.
//
// Controls come in two kinds. Graphic controls (Label, Picture, OutlineShape) have no window of
// their own: their container paints them, in the order they were added (the first at the bottom),
// and passes them the mouse where they lie on top. Windowed controls (buttons, boxes, the page
// control, containers) are child windows; they lie above every graphic control of their container,
// and their tab order is the order they were added in.
//
// A control tree is built first (objects and properties), then Form::create makes the windows.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/JpegImage.h"

namespace fs::ui {

// A font by face, character height in pixels (negative: without internal leading), style and
// character set. Handles are shared and live until the process ends.
struct FontSpec {
  std::string face = "MS Sans Serif";
  int height = -11;
  bool bold = false;
  bool underline = false;
  BYTE charset = DEFAULT_CHARSET;
  COLORREF color = CLR_INVALID;  // CLR_INVALID: the system window-text colour
};
HFONT fontHandle(const FontSpec& wanted);
COLORREF textColor(const FontSpec& wanted);

class Container;

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
  bool contains(int x, int y) const {
    return x >= left && y >= top && x < left + width && y < top + height;
  }
};

class Control {
 public:
  explicit Control(std::string name) : name_(std::move(name)) {}
  virtual ~Control() = default;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& name() const { return name_; }
  Container* parent() const { return parent_; }
  virtual bool isWindowed() const { return false; }
  HWND handle() const { return hwnd_; }

  const Bounds& bounds() const { return bounds_; }
  virtual void setBounds(int left, int top, int width, int height);
  void setTop(int top) { setBounds(bounds_.left, top, bounds_.width, bounds_.height); }
  bool visible() const { return visible_; }
  virtual void setVisible(bool visible);
  bool enabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);

  // Pointer, hint and click of graphic controls.
  bool handCursor = false;
  std::string hint;
  std::function<void(Control&)> onClick;
  std::function<void(int button, int x, int y)> onMouseDown;
  std::function<void(int x, int y)> onMouseMove;
  std::function<void(int button, int x, int y)> onMouseUp;

  // Graphic controls: drawn by the container in its client coordinates.
  virtual void paint(HDC) {}
  // Windowed controls: makes the window as a child of `parentWindow`.
  virtual void createWindow(HWND /*parentWindow*/) {}
  // Notifications the container passes on to the windowed control that sent them.
  virtual void command(int /*code*/) {}
  virtual LRESULT notify(NMHDR*) { return 0; }
  virtual bool drawItem(DRAWITEMSTRUCT*) { return false; }
  // Colours of a standard control: the brush for WM_CTLCOLOR*, or null for the container's.
  virtual HBRUSH controlColor(HDC) { return nullptr; }

 protected:
  friend class Container;
  void invalidate();
  std::string name_;
  Container* parent_ = nullptr;
  HWND hwnd_ = nullptr;
  Bounds bounds_;
  bool visible_ = true;
  bool enabled_ = true;
};

// A windowed control that holds other controls and paints the graphic ones: forms, group boxes,
// tab sheets.
class Container : public Control {
 public:
  explicit Container(std::string name) : Control(std::move(name)) {}
  ~Container() override;
  bool isWindowed() const override { return true; }

  // Adds a control; the container owns it. Returns it for setting up.
  template <class T>
  T& add(std::unique_ptr<T> control) {
    T& ref = *control;
    ref.parent_ = this;
    children_.push_back(std::move(control));
    return ref;
  }
  const std::vector<std::unique_ptr<Control>>& children() const { return children_; }

  COLORREF color = GetSysColor(COLOR_BTNFACE);
  FontSpec font;
  bool showHints = true;

  void createWindow(HWND parentWindow) override;
  void setVisible(bool visible) override;
  // Re-reads the hints and bounds of the graphic controls into the tooltip.
  void refreshHints();
  HBRUSH backgroundBrush();
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  // Window styles of the container's own window.
  virtual DWORD style() const;
  virtual DWORD exStyle() const { return WS_EX_CONTROLPARENT; }
  virtual HWND ownerOrParent(HWND parentWindow) const { return parentWindow; }
  virtual const char* windowText() const { return ""; }
  virtual void paintBackground(HDC dc, const RECT& client);
  void createChildren();
  virtual LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT defaultHandling(UINT msg, WPARAM wParam, LPARAM lParam);
  Control* graphicAt(int x, int y);

  std::vector<std::unique_ptr<Control>> children_;
  HWND tooltip_ = nullptr;
  HBRUSH brush_ = nullptr;
  Control* pressed_ = nullptr;
  Control* lastHover_ = nullptr;
};

class Timer;

// A window of its own: top level, or a child of a given window.
class Form : public Container {
 public:
  explicit Form(std::string name) : Container(std::move(name)) {}
  ~Form() override;

  std::string caption;
  bool borderless = false;     // no border, no title bar
  bool centerOnScreen = false;
  bool taskbarButton = true;   // a top-level form with a button of its own on the taskbar
  HWND hostParent = nullptr;   // when set, the form is a child window of this one
  // Tab, the arrow keys, Enter, Esc and access keys move between the form's controls (dialog
  // navigation). Off, every key goes to the window it is aimed at, untouched.
  bool dialogNavigation = false;
  int defaultButtonId = 0;     // the control id that Enter presses

  // Events: after the window exists, before it is first shown, when it has been closed.
  std::function<void()> onCreate;
  std::function<void()> onShow;
  std::function<void()> onClose;
  // Changes to the window's creation parameters before the window is made.
  std::function<void(DWORD& style, DWORD& exStyle, HWND& parent)> onCreateParams;

  // Makes the window and every control in it (not shown yet).
  void create();
  // Runs onShow, then shows the window.
  void show();
  void close();
  int clientWidth() const;
  int clientHeight() const;
  void setClientSize(int width, int height);
  void setCaption(const std::string& text);
  // Moves the window; for a child window the position is in the parent's client coordinates.
  void setBounds(int left, int top, int width, int height) override;

 protected:
  DWORD style() const override;
  DWORD exStyle() const override;
  HWND ownerOrParent(HWND parentWindow) const override;
  const char* windowText() const override { return caption.c_str(); }
  LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool clientSized_ = false;
  bool shown_ = false;

 private:
  friend class Timer;
  std::vector<Timer*> timers_;
};

// A timer of a form: onTimer runs from the message loop every `interval` milliseconds while the
// timer is enabled and the form's window exists.
class Timer {
 public:
  Timer(Form& owner, UINT_PTR id);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  std::function<void()> onTimer;
  UINT interval() const { return interval_; }
  void setInterval(UINT milliseconds);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  UINT_PTR id() const { return id_; }
  // Starts the system timer once the form's window exists (called by the form).
  void apply();

 private:
  Form& owner_;
  UINT_PTR id_;
  UINT interval_ = 1000;
  bool enabled_ = false;
};

class Label : public Control {
 public:
  explicit Label(std::string name) : Control(std::move(name)) {}
  FontSpec font;
  bool ownFont = false;  // false: the container's font
  bool transparent = true;
  bool autoSize = true;
  bool wordWrap = false;
  UINT alignment = DT_LEFT;  // DT_LEFT, DT_CENTER, DT_RIGHT
  const std::string& caption() const { return caption_; }
  void setCaption(const std::string& text);
  void setFont(const FontSpec& wanted);
  void adjustSize();
  void paint(HDC dc) override;

 private:
  const FontSpec& effectiveFont() const;
  std::string caption_;
};

class Picture : public Control {
 public:
  explicit Picture(std::string name) : Control(std::move(name)) {}
  ~Picture() override;
  // Takes a decoded picture; the control sizes itself to it.
  void setImage(const BgraImage& image);
  void paint(HDC dc) override;

 private:
  HBITMAP bitmap_ = nullptr;
};

// A hollow rectangle in a pen colour; it takes the mouse over its whole rectangle.
class OutlineShape : public Control {
 public:
  explicit OutlineShape(std::string name) : Control(std::move(name)) {}
  COLORREF penColor = RGB(0, 0, 0);
  void paint(HDC dc) override;
};

// The control behind a window handle, for routing notifications.
void registerControlHandle(HWND hwnd, Control* control);
void unregisterControlHandle(HWND hwnd);
Control* controlFromHandle(HWND hwnd);

// The decoded picture of a JPEG held in the program's resources (type RCDATA), or an empty one.
BgraImage loadJpegResource(const char* resourceName);

}  // namespace fs::ui
