/*
 * Gives Windows controls a common base: windowed controls own an HWND, while windowless ones
 * (labels, pictures, outline shapes) are painted and hit-tested by the Container that holds them.
 * A process-wide map from HWND to Control lets a container route WM_COMMAND, WM_NOTIFY,
 * WM_DRAWITEM and colour messages back to the child that sent them. A container paints its
 * windowless children off screen, sends mouse input to the topmost one under the cursor (holding
 * capture while a button is down), and keeps a tooltip window for their hints. Form is a top-level
 * container owned by the Application's hidden window; it starts its timers once its window exists
 * and reports its destruction so the message loop can end.
 */
#include "ui/Controls.h"

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "ui/Application.h"

namespace fs::ui {

namespace {

const char kContainerClass[] = "FsContainer";

// Filled when a container's window gets WM_NCCREATE and emptied on WM_NCDESTROY or destruction; a
// handle that was never registered looks up as null, so messages from it are ignored.
std::unordered_map<HWND, Control*>& controlMap() {
  static std::unordered_map<HWND, Control*> map;
  return map;
}

// The static flag makes this register the class once per process. CS_DBLCLKS makes the
// double-click messages that handleMessage handles reach the window.
void registerContainerClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = Container::windowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kContainerClass;
  RegisterClassA(&wc);
}

// 0 is left and 1 is right; middle-button messages, like any other message, give 2.
int buttonOf(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: return 0;
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return 1;
    default: return 2;
  }
}

}  // namespace

void registerControlHandle(HWND hwnd, Control* control) { controlMap()[hwnd] = control; }
void unregisterControlHandle(HWND hwnd) { controlMap().erase(hwnd); }
Control* controlFromHandle(HWND hwnd) {
  auto it = controlMap().find(hwnd);
  return it == controlMap().end() ? nullptr : it->second;
}

// One GDI font per distinct face, height, bold, underline and charset, kept for the life of the
// process. Callers must not delete the handle, because the next lookup returns the same one.
// Colour is not part of the key because it is applied when drawing.
HFONT fontHandle(const FontSpec& wanted) {
  static std::map<std::tuple<std::string, int, bool, bool, int>, HFONT> cache;
  auto key = std::make_tuple(wanted.face, wanted.height, wanted.bold, wanted.underline, int{wanted.charset});
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  HFONT font = CreateFontA(wanted.height, 0, 0, 0, wanted.bold ? FW_BOLD : FW_NORMAL, FALSE,
                           wanted.underline, FALSE, wanted.charset, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           wanted.face.c_str());
  cache[key] = font;
  return font;
}

// CLR_INVALID in the spec means the system's window text colour.
COLORREF textColor(const FontSpec& wanted) {
  return wanted.color == CLR_INVALID ? GetSysColor(COLOR_WINDOWTEXT) : wanted.color;
}

// ---- Control ------------------------------------------------------------------------------

void Control::invalidate() {
  // A windowless control has no window of its own, so it marks its rectangle in the parent's
  // client area instead. Nothing happens while the parent has no window. Erase is FALSE because
  // the container repaints its whole client area off screen.
  if (hwnd_) {
    InvalidateRect(hwnd_, nullptr, TRUE);
  } else if (parent_ && parent_->handle()) {
    RECT r{bounds_.left, bounds_.top, bounds_.left + bounds_.width, bounds_.top + bounds_.height};
    InvalidateRect(parent_->handle(), &r, FALSE);
  }
}

void Control::setBounds(int left, int top, int width, int height) {
  // A windowless control invalidates its old rectangle here and its new one after the move, so
  // both areas get repainted. Hints are refreshed because the tooltip rectangles copy the bounds.
  if (!isWindowed()) invalidate();
  bounds_ = Bounds{left, top, width, height};
  if (hwnd_) {
    MoveWindow(hwnd_, left, top, width, height, TRUE);
  } else {
    invalidate();
    if (parent_) parent_->refreshHints();
  }
}

// SW_SHOWNA shows the window without activating it, so focus stays where it was.
void Control::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  if (hwnd_) {
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
  } else {
    invalidate();
    if (parent_) parent_->refreshHints();
  }
}

void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (hwnd_) EnableWindow(hwnd_, enabled);
  else invalidate();
}

// ---- Container ----------------------------------------------------------------------------

Container::~Container() {
  // The tooltip is unregistered before it is destroyed, so setHintPause never sends to a dead
  // handle. Clearing GWLP_USERDATA makes windowProc pass any later message for the window to
  // DefWindowProcA instead of this object.
  if (tooltip_) {
    Application::instance().unregisterTooltip(tooltip_);
    DestroyWindow(tooltip_);
  }
  if (hwnd_) {
    unregisterControlHandle(hwnd_);
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
  }
  if (brush_) DeleteObject(brush_);
}

DWORD Container::style() const {
  return WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible_ ? WS_VISIBLE : 0);
}

// Application::initialize also initialises the common controls that the tooltip class needs.
// Passing this as the create parameter binds the object at WM_NCCREATE, so hwnd_ is already set
// when CreateWindowExA returns.
void Container::createWindow(HWND parentWindow) {
  Application::instance().initialize();
  registerContainerClass();
  hwnd_ = CreateWindowExA(exStyle(), kContainerClass, windowText(), style(), bounds_.left,
                          bounds_.top, bounds_.width, bounds_.height, ownerOrParent(parentWindow),
                          nullptr, GetModuleHandleA(nullptr), this);
  if (!hwnd_) return;
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle(font)), FALSE);
  // Children are made only after hwnd_ exists, because they take it as their parent window.
  createChildren();
  refreshHints();
}

void Container::createChildren() {
  for (auto& child : children_) {
    if (!child->isWindowed()) continue;
    // A nested container takes this container's font before its window is made, so the font passes
    // down the tree. Windowless children are skipped because this container paints them.
    if (auto* container = dynamic_cast<Container*>(child.get())) container->font = font;
    child->createWindow(hwnd_);
  }
}

// Unlike Control::setVisible, there is no equality check, no invalidation and no parent hint
// refresh here.
void Container::setVisible(bool visible) {
  visible_ = visible;
  if (hwnd_) ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}

// The brush is made from color on first use and kept until destruction, so a later change to color
// does not reach an existing brush.
HBRUSH Container::backgroundBrush() {
  if (!brush_) brush_ = CreateSolidBrush(color);
  return brush_;
}

// No tooltip window is made until some windowless child has a hint. Once it exists, every call
// removes all tools and adds them again from the current children.
void Container::refreshHints() {
  if (!hwnd_) return;
  bool any = false;
  for (auto& child : children_)
    if (!child->isWindowed() && !child->hint.empty()) any = true;
  if (!any && !tooltip_) return;
  if (!tooltip_) {
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!tooltip_) return;
    Application::instance().registerTooltip(tooltip_);
  }
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  // Asks each time for the tool at index 0 and deletes it until none remain; info is reset so each
  // query starts from a clean struct.
  while (SendMessageA(tooltip_, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&info))) {
    SendMessageA(tooltip_, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    info = TOOLINFOA{};
    info.cbSize = sizeof info;
  }
  // With showHints off the tools are cleared, but the tooltip window stays registered for the hint
  // delay.
  if (!showHints) return;
  // Ids follow child position, counting skipped children too: the first child gets 2 and the third
  // gets 4. TTF_SUBCLASS lets the tooltip see mouse moves over this container's own window.
  UINT_PTR id = 1;
  for (auto& child : children_) {
    ++id;
    if (child->isWindowed() || !child->visible() || child->hint.empty()) continue;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = id;
    const Bounds& b = child->bounds();
    tool.rect = RECT{b.left, b.top, b.left + b.width, b.top + b.height};
    tool.lpszText = const_cast<char*>(child->hint.c_str());
    SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void Container::paintBackground(HDC dc, const RECT& client) {
  FillRect(dc, &client, backgroundBrush());
}

// The search runs from last to first because later children are painted on top, so the visible one
// wins. Windowed children get their own mouse messages and are ignored.
Control* Container::graphicAt(int x, int y) {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    Control* c = it->get();
    if (!c->isWindowed() && c->visible() && c->bounds().contains(x, y)) return c;
  }
  return nullptr;
}

// WM_NCCREATE is the first message that carries the create parameters. Messages that come earlier
// find no user data and go to DefWindowProcA.
LRESULT CALLBACK Container::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Container*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    registerControlHandle(hwnd, self);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Container*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return self->handleMessage(msg, wParam, lParam);
}

LRESULT Container::defaultHandling(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd_, msg, wParam, lParam);
}

LRESULT Container::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Claims the background is erased, because WM_PAINT fills the whole client area anyway.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      RECT client;
      GetClientRect(hwnd_, &client);
      // Painted off screen first, so that the picture and the labels on it never flicker.
      HDC memory = CreateCompatibleDC(dc);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
      HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
      paintBackground(memory, client);
      // Children are painted in list order, so later ones cover earlier ones, which matches
      // graphicAt's search from the back.
      for (auto& child : children_)
        if (!child->isWindowed() && child->visible()) child->paint(memory);
      BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      SelectObject(memory, oldBitmap);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_COMMAND:
      // A zero lParam means a menu or accelerator, not a control, and is ignored.
      if (lParam) {
        if (Control* c = controlFromHandle(reinterpret_cast<HWND>(lParam))) c->command(HIWORD(wParam));
      }
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (Control* c = controlFromHandle(header->hwndFrom)) return c->notify(header);
      return 0;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (Control* c = controlFromHandle(item->hwndItem)) return c->drawItem(item) ? TRUE : FALSE;
      return FALSE;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // itemID -1 asks for the height of a combo box's selection field (16); list items get 13.
      item->itemHeight = item->itemID == static_cast<UINT>(-1) ? 16 : 13;
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      Control* c = controlFromHandle(reinterpret_cast<HWND>(lParam));
      if (c) {
        // A child may supply its own brush. Otherwise statics and buttons are drawn transparent on
        // the container's colour, while edits fall through to default handling.
        if (HBRUSH brush = c->controlColor(dc)) return reinterpret_cast<LRESULT>(brush);
      }
      if (msg == WM_CTLCOLOREDIT) break;
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, color);
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(backgroundBrush());
    }
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == hwnd_ && LOWORD(lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd_, &p);
        // While a button is held, the pressed control keeps its hand cursor even when the pointer
        // leaves its bounds.
        Control* c = pressed_ ? pressed_ : graphicAt(p.x, p.y);
        if (c && c->handCursor) {
          SetCursor(LoadCursor(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: {
      // The cast through short keeps coordinates negative when the pointer is left of or above the
      // window.
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      // Capture makes the release reach the same control even outside it. Coordinates are relative
      // to the control: a press at (50,30) on a control at (40,20) gives (10,10).
      if (Control* c = graphicAt(x, y)) {
        pressed_ = c;
        SetCapture(hwnd_);
        if (c->onMouseDown) c->onMouseDown(buttonOf(msg), x - c->bounds().left, y - c->bounds().top);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      Control* c = pressed_ ? pressed_ : graphicAt(x, y);
      if (c && c->onMouseMove) c->onMouseMove(x - c->bounds().left, y - c->bounds().top);
      return 0;
    }
    // The press is forgotten before capture is released. onClick fires only for a left release
    // inside the control's bounds while it is still visible, so dragging off the control cancels
    // the click.
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
      const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
      Control* c = pressed_;
      pressed_ = nullptr;
      if (GetCapture() == hwnd_) ReleaseCapture();
      if (c) {
        if (c->onMouseUp) c->onMouseUp(buttonOf(msg), x - c->bounds().left, y - c->bounds().top);
        if (msg == WM_LBUTTONUP && c->onClick && c->visible() && c->bounds().contains(x, y))
          c->onClick(*c);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing capture to another window, or to none, drops the press, so a later release never
      // fires a click.
      if (reinterpret_cast<HWND>(lParam) != hwnd_) pressed_ = nullptr;
      return 0;
    // The last message for the window: the object is unbound so later lookups cannot reach it. The
    // tooltip is owned by this window and is destroyed with it, so only its handle is forgotten.
    case WM_NCDESTROY: {
      HWND hwnd = hwnd_;
      unregisterControlHandle(hwnd);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      hwnd_ = nullptr;
      if (tooltip_) Application::instance().unregisterTooltip(tooltip_);
      tooltip_ = nullptr;  // destroyed with its owner
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    default:
      break;
  }
  return defaultHandling(msg, wParam, lParam);
}

// ---- Form ---------------------------------------------------------------------------------

Form::~Form() {
  // Unbinding before DestroyWindow keeps WM_DESTROY (onClose and formDestroyed) away from an
  // object that is being destroyed; those messages go to DefWindowProcA.
  if (hwnd_) {
    HWND hwnd = hwnd_;
    unregisterControlHandle(hwnd);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
  }
}

DWORD Form::style() const {
  DWORD s = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (borderless) return s | WS_POPUP;
  return s | WS_OVERLAPPEDWINDOW;
}

DWORD Form::exStyle() const {
  DWORD ex = WS_EX_CONTROLPARENT;
  // WS_EX_APPWINDOW forces a taskbar button even though the hidden application window owns the
  // form; a form placed in a host window never gets one.
  if (taskbarButton && !hostParent) ex |= WS_EX_APPWINDOW;
  return ex;
}

// The host window when one is given; otherwise the hidden application window, which then owns the
// form.
HWND Form::ownerOrParent(HWND) const {
  return hostParent ? hostParent : Application::instance().handle();
}

void Form::create() {
  Application::instance().initialize();
  registerContainerClass();
  DWORD st = style();
  DWORD ex = exStyle();
  HWND parent = ownerOrParent(nullptr);
  // The hook may change the style, extended style and parent. The client-size adjustment below
  // uses the changed values.
  if (onCreateParams) onCreateParams(st, ex, parent);
  int width = bounds_.width, height = bounds_.height;
  // setClientSize stored a client size; it is grown here by the frame for the final style, so
  // afterwards bounds_ holds the outer window size.
  if (clientSized_) {
    RECT r{0, 0, bounds_.width, bounds_.height};
    AdjustWindowRectEx(&r, st, FALSE, ex);
    width = r.right - r.left;
    height = r.bottom - r.top;
    bounds_.width = width;
    bounds_.height = height;
  }
  // WS_VISIBLE is removed so the window first appears in show(), after centering.
  hwnd_ = CreateWindowExA(ex, kContainerClass, caption.c_str(), st & ~WS_VISIBLE, bounds_.left,
                          bounds_.top, width, height, parent, nullptr, GetModuleHandleA(nullptr),
                          static_cast<Container*>(this));
  if (!hwnd_) return;
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle(font)), FALSE);
  createChildren();
  refreshHints();
  // Timers set up before the window existed have no handle to run on; apply starts the ones that
  // are enabled and have an interval.
  for (Timer* timer : timers_) timer->apply();
  if (onCreate) onCreate();
}

void Form::show() {
  // onShow may close the form, which destroys its window, hence the second check of hwnd_.
  if (!hwnd_) create();
  if (!hwnd_) return;
  if (onShow) onShow();
  if (!hwnd_) return;
  if (centerOnScreen && !(GetWindowLongA(hwnd_, GWL_STYLE) & WS_CHILD)) {
    RECT r;
    GetWindowRect(hwnd_, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Centers the outer window rectangle, since setBounds takes outer sizes.
    setBounds((GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h);
  }
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
  // Focus is set only on the first show and only for a top-level form: the first tab stop, or else
  // the form itself so that keys reach it.
  if (!shown_) {
    shown_ = true;
    if (GetWindowLongA(hwnd_, GWL_STYLE) & WS_CHILD) return;  // inside another program's window
    if (HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE)) SetFocus(first);
    else SetFocus(hwnd_);
  }
}

void Form::close() {
  // Takes the same path as a close by the user: WM_CLOSE, then DestroyWindow, onClose and
  // formDestroyed.
  if (hwnd_) SendMessageA(hwnd_, WM_CLOSE, 0, 0);
}

int Form::clientWidth() const {
  // Before the window exists this is the stored width, which is a client width only if
  // setClientSize was used.
  if (!hwnd_) return bounds_.width;
  RECT r;
  GetClientRect(hwnd_, &r);
  return r.right;
}

int Form::clientHeight() const {
  if (!hwnd_) return bounds_.height;
  RECT r;
  GetClientRect(hwnd_, &r);
  return r.bottom;
}

// Takes effect only when the window is created; an existing window keeps its size.
void Form::setClientSize(int width, int height) {
  bounds_.width = width;
  bounds_.height = height;
  clientSized_ = true;
}

void Form::setCaption(const std::string& text) {
  caption = text;
  if (hwnd_) SetWindowTextA(hwnd_, text.c_str());
}

void Form::setBounds(int left, int top, int width, int height) {
  bounds_ = Bounds{left, top, width, height};
  if (hwnd_) SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT Form::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case DM_GETDEFID:
      // IsDialogMessage sends DM_GETDEFID to find the button that Enter presses; 0 means there is
      // none.
      if (defaultButtonId) return MAKELRESULT(defaultButtonId, DC_HASDEFID);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return 0;
    case WM_TIMER:
      for (Timer* timer : timers_)
        if (timer->id() == wParam) {
          if (timer->enabled() && timer->onTimer) timer->onTimer();
          return 0;
        }
      // Timer ids that belong to no Timer of this form get default handling.
      return Container::handleMessage(msg, wParam, lParam);
    case WM_DESTROY:
      if (onClose) onClose();
      Application::instance().formDestroyed(this);
      return 0;
    default:
      return Container::handleMessage(msg, wParam, lParam);
  }
}

// ---- Timer --------------------------------------------------------------------------------

Timer::Timer(Form& owner, UINT_PTR id) : owner_(owner), id_(id) { owner_.timers_.push_back(this); }

// The timer is killed while the owner still has a window, and is then removed from the owner's
// list so that create and WM_TIMER no longer reach it.
Timer::~Timer() {
  if (owner_.handle()) KillTimer(owner_.handle(), id_);
  auto& timers = owner_.timers_;
  timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

void Timer::setInterval(UINT milliseconds) {
  interval_ = milliseconds;
  apply();
}

void Timer::setEnabled(bool enabled) {
  enabled_ = enabled;
  apply();
}

// SetTimer with an existing id replaces that timer. A zero interval or a disabled timer stops it.
void Timer::apply() {
  if (!owner_.handle()) return;
  if (enabled_ && interval_ > 0) SetTimer(owner_.handle(), id_, interval_, nullptr);
  else KillTimer(owner_.handle(), id_);
}

// ---- Label --------------------------------------------------------------------------------

const FontSpec& Label::effectiveFont() const {
  // The label uses its parent's font until setFont is called; a label with no parent uses its own.
  if (ownFont || !parent_) return font;
  return parent_->font;
}

void Label::setFont(const FontSpec& wanted) {
  font = wanted;
  ownFont = true;
  adjustSize();
  invalidate();
}

void Label::setCaption(const std::string& text) {
  caption_ = text;
  adjustSize();
  invalidate();
}

// DT_CALCRECT only measures. An empty caption is measured as a space, so the label keeps one
// line's height. With wordWrap, the current width is the limit and the height grows. The label is
// invalidated before and after the resize, so both the old and the new area repaint.
void Label::adjustSize() {
  if (!autoSize) return;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, fontHandle(effectiveFont()));
  std::string text = caption_.empty() ? std::string(" ") : caption_;
  RECT r{0, 0, wordWrap ? bounds_.width : 0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_EXPANDTABS | (wordWrap ? DT_WORDBREAK : 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  invalidate();
  bounds_.width = r.right - r.left;
  bounds_.height = r.bottom - r.top;
  invalidate();
  if (parent_) parent_->refreshHints();
}

// Bounds are in the parent's coordinates because the DC is the container's off-screen one.
void Label::paint(HDC dc) {
  RECT r{bounds_.left, bounds_.top, bounds_.left + bounds_.width, bounds_.top + bounds_.height};
  if (!transparent && parent_) FillRect(dc, &r, parent_->backgroundBrush());
  const FontSpec& f = effectiveFont();
  HGDIOBJ old = SelectObject(dc, fontHandle(f));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, enabled_ ? textColor(f) : GetSysColor(COLOR_GRAYTEXT));
  // A single-line caption is drawn whole even where a glyph reaches past its advance width.
  DrawTextA(dc, caption_.c_str(), static_cast<int>(caption_.size()), &r,
            alignment | DT_EXPANDTABS | (wordWrap ? DT_WORDBREAK : DT_NOCLIP));
  SelectObject(dc, old);
}

// ---- Picture and shape --------------------------------------------------------------------

Picture::~Picture() {
  if (bitmap_) DeleteObject(bitmap_);
}

// The pixels are copied byte for byte into a 32-bit width×height buffer, so they are expected to
// hold width*height*4 BGRA bytes in top-down rows. An empty image leaves no bitmap and a zero-size
// control.
void Picture::setImage(const BgraImage& image) {
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  if (image.width > 0 && image.height > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ && bits) memcpy(bits, image.pixels.data(), image.pixels.size());
  }
  setBounds(bounds_.left, bounds_.top, image.width, image.height);
}

void Picture::paint(HDC dc) {
  if (!bitmap_) return;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, bitmap_);
  BitBlt(dc, bounds_.left, bounds_.top, bounds_.width, bounds_.height, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void OutlineShape::paint(HDC dc) {
  // Only the border is drawn, because the interior uses NULL_BRUSH. The pen is made for each paint
  // and deleted afterwards.
  HPEN pen = CreatePen(PS_SOLID, 1, penColor);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, bounds_.left, bounds_.top, bounds_.left + bounds_.width, bounds_.top + bounds_.height);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// Returns an empty image when the resource is missing or has zero size. Resource memory belongs to
// the module and is not freed here.
BgraImage loadJpegResource(const char* resourceName) {
  BgraImage image;
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC info = FindResourceA(module, resourceName, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!info) return image;
  HGLOBAL data = LoadResource(module, info);
  const DWORD size = SizeofResource(module, info);
  const void* bytes = data ? LockResource(data) : nullptr;
  if (!bytes || size == 0) return image;
  DecodeJpeg(std::string_view(static_cast<const char*>(bytes), size), image);
  return image;
}

}  // namespace fs::ui
