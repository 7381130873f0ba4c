/*
 * Implements the standard windowed controls: buttons, check and radio boxes, group boxes, combo
 * and colour boxes, a spin edit, a memo and a page control. Each control keeps its state in fields
 * until its window exists; createWindow passes that state to the window through makeWindow, and
 * the getters then read the window itself. Containers route WM_COMMAND, WM_NOTIFY and owner-draw
 * messages to command, notify and drawItem. flatFrameProc redraws the borders of the boxes.
 * Brushes come from a per-colour cache that is kept until the process ends.
 */
#include "ui/StdControls.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdlib>
#include <unordered_map>

#include "ui/NamedColors.h"

namespace fs::ui {

namespace {

// Each call returns the next id, counting up from 1000. makeWindow only uses it when no id was
// set.
int nextControlId() {
  static int id = 1000;
  return id++;
}

HBRUSH solidBrush(COLORREF color) {
  // The map is never deleted, so each cached brush stays valid for the rest of the process. There
  // is one brush per distinct colour.
  static std::unordered_map<COLORREF, HBRUSH>* brushes = new std::unordered_map<COLORREF, HBRUSH>;
  auto it = brushes->find(color);
  if (it != brushes->end()) return it->second;
  HBRUSH brush = CreateSolidBrush(color);
  (*brushes)[color] = brush;
  return brush;
}

// A whole decimal number with an optional sign; false for anything else or out of int range.
bool parseDecimal(const std::string& text, long long& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // The bound of 2^31 keeps `v` from overflowing and still lets "-2147483648" through. For
    // example, "2147483648" passes this loop and is then rejected below. Leading spaces are
    // skipped; trailing spaces are not.
    if (v > 0x7fffffffLL + 1) return false;
  }
  value = negative ? -v : v;
  return value >= -0x80000000LL && value <= 0x7fffffffLL;
}

}  // namespace

// Draws the flat frame of a box over the three-dimensional edge the system painted: one line in
// the border colour, one in the field's colour inside it.
static LRESULT CALLBACK flatFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) {
  // The system paints first, so these frames are drawn on top of its edge.
  const LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
  if (msg == WM_PAINT || msg == WM_NCPAINT || msg == WM_SETFOCUS || msg == WM_KILLFOCUS ||
      msg == WM_ENABLE) {
    // With WS_BORDER, the one-pixel border is in the non-client area and is drawn through the
    // window DC. Otherwise two frames go inside the client area.
    const bool nonClient = (GetWindowLongA(hwnd, GWL_STYLE) & WS_BORDER) != 0;
    HDC dc = nonClient ? GetWindowDC(hwnd) : GetDC(hwnd);
    RECT r;
    if (nonClient) {
      GetWindowRect(hwnd, &r);
      OffsetRect(&r, -r.left, -r.top);
    } else {
      GetClientRect(hwnd, &r);
    }
    FrameRect(dc, &r, solidBrush(static_cast<COLORREF>(data)));
    if (!nonClient) {
      InflateRect(&r, -1, -1);
      FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    }
    ReleaseDC(hwnd, dc);
  }
  // Subclass id 2 is the one that ComboBox, ColorComboBox and SpinEdit install with their border
  // colour as `data`.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, flatFrameProc, 2);
  return result;
}

// ---- WindowedControl ----------------------------------------------------------------------

WindowedControl::~WindowedControl() {
  if (hwnd_) unregisterControlHandle(hwnd_);
}

HWND WindowedControl::makeWindow(HWND parent, const char* windowClass, DWORD style, DWORD exStyle,
                                 const std::string& text, int height) {
  // The id becomes the child window's HMENU, so the parent's WM_COMMAND can name the control.
  if (id == 0) id = nextControlId();
  style |= WS_CHILD | (visible_ ? WS_VISIBLE : 0) | (tabStop ? WS_TABSTOP : 0) |
           (groupStart ? WS_GROUP : 0) | (enabled_ ? 0 : WS_DISABLED);
  hwnd_ = CreateWindowExA(exStyle, windowClass, text.c_str(), style, bounds_.left, bounds_.top,
                          bounds_.width, height, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          GetModuleHandleA(nullptr), nullptr);
  if (!hwnd_) return nullptr;
  // Registered so that notifications carrying this handle reach this object, until the destructor
  // unregisters it.
  registerControlHandle(hwnd_, this);
  // Without a parent container, the default FontSpec is used.
  const FontSpec& font = parent_ ? parent_->font : FontSpec{};
  SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle(font)), FALSE);
  return hwnd_;
}

// ---- Button, check box, radio button ------------------------------------------------------

void Button::createWindow(HWND parent) {
  makeWindow(parent, "BUTTON", isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 0, caption,
             bounds_.height);
}

void Button::command(int code) {
  if (code == BN_CLICKED && onClick) onClick(*this);
}

bool CheckBox::checked() const {
  if (hwnd_) return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return checked_;
}

void CheckBox::setChecked(bool checked) {
  // onClick fires only on a real change, whether it comes from code or from the user.
  const bool changed = checked != this->checked();
  checked_ = checked;
  if (hwnd_) SendMessageA(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (changed && onClick) onClick(*this);
}

void CheckBox::createWindow(HWND parent) {
  makeWindow(parent, "BUTTON", buttonStyle() | BS_FLAT, 0, caption, bounds_.height);
  // The state set before the window existed is passed to the window here.
  if (hwnd_ && checked_) SendMessageA(hwnd_, BM_SETCHECK, BST_CHECKED, 0);
}

void CheckBox::command(int code) {
  if (code != BN_CLICKED) return;
  // The cached flag is refreshed from the window so that it still holds after the window is gone.
  checked_ = checked();
  if (onClick) onClick(*this);
}

void RadioButton::setChecked(bool checked) {
  // Every other RadioButton among the same container's children is unchecked, both in its cache
  // and in its window. The group is the container, not a WS_GROUP run.
  if (checked && parent_) {
    for (auto& sibling : parent_->children())
      if (auto* radio = dynamic_cast<RadioButton*>(sibling.get()); radio && radio != this) {
        radio->checked_ = false;
        if (radio->hwnd_) SendMessageA(radio->hwnd_, BM_SETCHECK, BST_UNCHECKED, 0);
      }
  }
  CheckBox::setChecked(checked);
}

void RadioButton::command(int code) {
  if (code != BN_CLICKED) return;
  // The window may already have switched the radios, so every sibling's cache is re-read. onClick
  // fires only when this button went from unchecked to checked; clicking a checked radio does not
  // fire it.
  const bool was = checked_;
  if (parent_) {
    for (auto& sibling : parent_->children())
      if (auto* radio = dynamic_cast<RadioButton*>(sibling.get())) radio->checked_ = radio->checked();
  }
  if (!was && checked_ && onClick) onClick(*this);
}

// ---- Group box ----------------------------------------------------------------------------

void GroupBox::paintBackground(HDC dc, const RECT& client) {
  Container::paintBackground(dc, client);
  HGDIOBJ oldFont = SelectObject(dc, fontHandle(font));
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  // The frame's top edge runs through the middle of the caption line. For example, tmHeight 13
  // puts it at y=6.
  const int top = metrics.tmHeight / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, borderColor);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 0, top, client.right, client.bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  if (!caption.empty()) {
    // The caption starts at x=8. DT_CALCRECT only measures it, extending the right edge to the
    // text width.
    RECT text{8, 0, 8, metrics.tmHeight};
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_CALCRECT | DT_SINGLELINE);
    // The rectangle is widened by 2 pixels each side and filled with the background, which cuts a
    // gap in the frame line behind the text.
    text.left -= 2;
    text.right += 2;
    FillRect(dc, &text, backgroundBrush());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColor(font));
    text.left += 2;
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE);
  }
  SelectObject(dc, oldFont);
}

// ---- Combo boxes --------------------------------------------------------------------------

int ComboBox::itemIndex() const {
  if (hwnd_) return static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0));
  return index_;
}

void ComboBox::setItemIndex(int index) {
  // Any value outside 0..items-1 becomes -1, which clears the selection.
  if (index < -1 || index >= static_cast<int>(items.size())) index = -1;
  index_ = index;
  if (hwnd_) SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ComboBox::createWindow(HWND parent) {
  // The window's height includes the dropped-down list.
  if (!makeWindow(parent, "COMBOBOX", comboStyle(), 0, "", bounds_.height + 200)) return;
  for (const std::string& item : items)
    SendMessageA(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  // Index -1 sets the height of the selection field, here the bounds' height minus 6. Index 0 sets
  // the height of the list items.
  SendMessageA(hwnd_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), bounds_.height - 6);
  SendMessageA(hwnd_, CB_SETITEMHEIGHT, 0, itemHeight);
  SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index_), 0);
  SetWindowSubclass(hwnd_, flatFrameProc, 2, borderColor);
}

void ComboBox::command(int code) {
  if (code == CBN_SELCHANGE) index_ = itemIndex();
}

ColorComboBox::ColorComboBox(std::string name) : ComboBox(std::move(name)) {
  // Items 0–15 follow kNamedColors, and "Custom" sits at index kNamedColorCount.
  for (const NamedColor& c : kNamedColors) items.emplace_back(c.name);
  items.emplace_back("Custom");
  chooseColor = [](HWND owner, COLORREF& color) {
    // Static, so the dialog's custom colours are kept between calls across all colour boxes.
    static COLORREF customColors[16] = {};
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = owner;
    cc.rgbResult = color;
    cc.lpCustColors = customColors;
    // CC_RGBINIT opens the dialog on the current colour. The lambda returns false when the dialog
    // is cancelled.
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorA(&cc)) return false;
    color = cc.rgbResult;
    return true;
  };
}

void ColorComboBox::createWindow(HWND parent) {
  if (!makeWindow(parent, "COMBOBOX",
                  CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL, 0, "",
                  bounds_.height + 260))
    return;
  for (const std::string& item : items)
    SendMessageA(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  SendMessageA(hwnd_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), bounds_.height - 6);
  SendMessageA(hwnd_, CB_SETITEMHEIGHT, 0, 14);
  selectFor(value_);
  SetWindowSubclass(hwnd_, flatFrameProc, 2, borderColor);
}

void ColorComboBox::selectFor(COLORREF color) {
  int index = NamedColorIndex(color);
  // A colour that is not named selects "Custom" and becomes the colour its swatch shows.
  if (index < 0) {
    custom_ = color;
    index = kNamedColorCount;
  }
  index_ = index;
  if (hwnd_) {
    SendMessageA(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // The owner-drawn field is repainted so that it shows the new swatch.
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

void ColorComboBox::setValue(COLORREF color) {
  // Only the low 24 bits are kept, so values compare equal to the named 0x00BBGGRR values.
  value_ = color & 0xFFFFFF;
  selectFor(value_);
}

void ColorComboBox::command(int code) {
  if (code != CBN_SELCHANGE) return;
  const int index = itemIndex();
  if (index >= 0 && index < kNamedColorCount) {
    value_ = kNamedColors[index].value;
    index_ = index;
  } else if (index == kNamedColorCount) {
    // The dialog starts from the last custom colour, or from the current value if there is none.
    // Either way selectFor puts the list back on the entry that matches value_.
    COLORREF color = custom_.value_or(value_);
    if (chooseColor && chooseColor(GetAncestor(hwnd_, GA_ROOT), color)) {
      value_ = color & 0xFFFFFF;
      selectFor(value_);
    } else {
      selectFor(value_);  // cancelled: the value stays
    }
  }
}

bool ColorComboBox::drawItem(DRAWITEMSTRUCT* item) {
  // -1 means there is no item to draw, as with an empty list or no selection. It still counts as
  // handled.
  if (item->itemID == static_cast<UINT>(-1)) return true;
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const int index = static_cast<int>(item->itemID);
  std::optional<COLORREF> swatch;
  if (index < kNamedColorCount) swatch = kNamedColors[index].value;
  else swatch = custom_;
  if (swatch) {
    RECT box{r.left + 2, r.top + 2, r.left + 14, r.bottom - 2};
    HBRUSH brush = CreateSolidBrush(*swatch);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  if (index >= 0 && index < static_cast<int>(items.size())) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text{r.left + 18, r.top, r.right, r.bottom};
    DrawTextA(dc, items[index].c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
  return true;
}

// ---- Spin edit ----------------------------------------------------------------------------

std::string SpinEdit::text() const {
  if (!hwnd_) return text_;
  char buffer[64] = {};
  GetWindowTextA(hwnd_, buffer, sizeof buffer);
  return buffer;
}

void SpinEdit::setValue(int value) {
  if (value < minValue) value = minValue;
  if (value > maxValue) value = maxValue;
  text_ = std::to_string(value);
  if (hwnd_) SetWindowTextA(hwnd_, text_.c_str());
  if (upDown_) SendMessageA(upDown_, UDM_SETPOS32, 0, value);
}

void SpinEdit::createWindow(HWND parent) {
  // The up/down buttons take the right end of the bounds, overlapping the field's border.
  const int width = bounds_.width;
  // The edit is made 2 pixels wider so that its right border lies under the up/down buttons.
  // bounds_ is restored right after.
  bounds_.width = width + 2;
  HWND edit = makeWindow(parent, "EDIT", ES_AUTOHSCROLL | WS_BORDER, 0, text_, bounds_.height);
  bounds_.width = width;
  if (!edit) return;
  // 11 characters fit "-2147483648".
  SendMessageA(hwnd_, EM_SETLIMITTEXT, 11, 0);
  // UDS_ALIGNRIGHT places the buttons at the right end of the buddy edit once UDM_SETBUDDY is
  // sent, which is why it is created at zero size. The up/down control has no id and is not
  // registered.
  upDown_ = CreateWindowExA(0, UPDOWN_CLASSA, nullptr,
                            WS_CHILD | (visible_ ? WS_VISIBLE : 0) | UDS_ALIGNRIGHT |
                                UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                            0, 0, 0, 0, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (upDown_) {
    SendMessageA(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(hwnd_), 0);
    SendMessageA(upDown_, UDM_SETRANGE32, minValue, maxValue);
    long long v = 0;
    if (parseDecimal(text_, v)) SendMessageA(upDown_, UDM_SETPOS32, 0, static_cast<LPARAM>(v));
    // Writes text_ back to the edit after the range and position have been set.
    SetWindowTextA(hwnd_, text_.c_str());
  }
  // editProc receives `this` as `data`, so the object must outlive its window.
  SetWindowSubclass(hwnd_, editProc, 1, reinterpret_cast<DWORD_PTR>(this));
  SetWindowSubclass(hwnd_, flatFrameProc, 2, borderColor);
}

void SpinEdit::setVisible(bool visible) {
  Control::setVisible(visible);
  // The up/down control is a separate sibling window, so it has to follow the edit. SW_SHOWNA
  // shows it without activating it.
  if (upDown_) ShowWindow(upDown_, visible ? SW_SHOWNA : SW_HIDE);
}

void SpinEdit::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  if (upDown_) EnableWindow(upDown_, enabled);
}

HBRUSH SpinEdit::controlColor(HDC dc) {
  // The field is drawn in the page's colour, and in white while it has the focus or the pointer.
  const COLORREF color = (focused_ || hover_) ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE);
  SetBkColor(dc, color);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // The cached brush means repeated WM_CTLCOLOR messages create no new brushes.
  return solidBrush(color);
}

void SpinEdit::putBackInRange() {
  long long v = 0;
  // Text that does not parse is left as it is. Only numbers outside the range are clamped. For
  // example, with a range of 0..100, "250" becomes 100.
  if (!parseDecimal(text(), v)) return;
  if (v < minValue || v > maxValue) setValue(static_cast<int>(v < minValue ? minValue : maxValue));
}

LRESULT CALLBACK SpinEdit::editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR data) {
  auto* self = reinterpret_cast<SpinEdit*>(data);
  switch (msg) {
    case WM_CHAR: {
      const char c = static_cast<char>(wParam);
      char separator[8] = ".";
      GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, sizeof separator);
      // Control characters below 0x20, such as backspace and the Ctrl shortcuts, pass through. Of
      // the locale's decimal separator, only its first character is allowed.
      const bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == separator[0] ||
                           static_cast<unsigned char>(c) < 0x20;
      if (!allowed) {
        MessageBeep(0);
        // A rejected character is swallowed here and never reaches the edit.
        return 0;
      }
      break;
    }
    case WM_SETFOCUS:
      self->focused_ = true;
      // Each focus, hover or leave change repaints the field so that controlColor's colour takes
      // effect.
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_KILLFOCUS:
      self->focused_ = false;
      self->putBackInRange();
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_MOUSEMOVE:
      if (!self->hover_) {
        self->hover_ = true;
        // Leave tracking is asked for once on each entry, so WM_MOUSELEAVE can reset hover_.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      break;
    case WM_MOUSELEAVE:
      self->hover_ = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(hwnd, editProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// ---- Memo ---------------------------------------------------------------------------------

void Memo::setText(const std::string& text) {
  text_ = text;
  if (hwnd_) SetWindowTextA(hwnd_, text_.c_str());
}

void Memo::createWindow(HWND parent) {
  if (!makeWindow(parent, "EDIT", ES_MULTILINE | ES_READONLY, WS_EX_CLIENTEDGE, "", bounds_.height))
    return;
  // A limit of 0 lifts the edit's default text limit. It is set before the text so long text is
  // not cut.
  SendMessageA(hwnd_, EM_SETLIMITTEXT, 0, 0);
  SetWindowTextA(hwnd_, text_.c_str());
}

HBRUSH Memo::controlColor(HDC dc) {
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_BTNFACE);
}

// ---- Page control -------------------------------------------------------------------------

TabSheet& PageControl::addSheet(std::unique_ptr<TabSheet> sheet) {
  // Sheets are kept in sheets_, not among the container's children. Their windows are children of
  // the tab control.
  sheets_.push_back(std::move(sheet));
  return *sheets_.back();
}

void PageControl::createWindow(HWND parent) {
  if (!makeWindow(parent, WC_TABCONTROLA, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                  "", bounds_.height))
    return;
  for (auto& sheet : sheets_) {
    // Each sheet takes the page control's container font, starts hidden and is then created.
    // setActivePage shows only the active one.
    sheet->font = parent_ ? parent_->font : FontSpec{};
    sheet->setVisible(false);
    sheet->createWindow(hwnd_);
  }
  rebuildTabs();
  setActivePage(active_);
}

void PageControl::rebuildTabs() {
  if (!hwnd_) return;
  SendMessageA(hwnd_, TCM_DELETEALLITEMS, 0, 0);
  int position = 0;
  for (size_t i = 0; i < sheets_.size(); ++i) {
    if (!sheets_[i]->tabVisible) continue;
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<char*>(sheets_[i]->caption.c_str());
    // Each tab carries its sheet's index, because hidden tabs shift positions. For example, with
    // sheet 1 hidden, tabs 0 and 1 carry sheets 0 and 2.
    item.lParam = static_cast<LPARAM>(i);
    SendMessageA(hwnd_, TCM_INSERTITEMA, position++, reinterpret_cast<LPARAM>(&item));
  }
  placeSheets();
}

void PageControl::placeSheets() {
  RECT r;
  GetClientRect(hwnd_, &r);
  int tabs = 0;
  for (auto& sheet : sheets_) tabs += sheet->tabVisible ? 1 : 0;
  if (tabs > 0) {
    // TCM_ADJUSTRECT shrinks the client rectangle to the display area below the tab row. Every
    // sheet gets the same bounds.
    SendMessageA(hwnd_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  } else {
    InflateRect(&r, -4, -4);  // no tab row: the page fills the frame
  }
  for (auto& sheet : sheets_)
    sheet->setBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void PageControl::setActivePage(int index) {
  // Indexes out of range are ignored. Before the window exists, the index is only stored.
  if (index < 0 || index >= static_cast<int>(sheets_.size())) return;
  active_ = index;
  if (!hwnd_) return;
  int tab = -1, position = 0;
  for (int i = 0; i < static_cast<int>(sheets_.size()); ++i) {
    if (!sheets_[i]->tabVisible) continue;
    if (i == index) tab = position;
    ++position;
  }
  // If the active sheet's tab is hidden, `tab` stays -1 and no tab is selected, yet the sheet is
  // still shown.
  SendMessageA(hwnd_, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
  for (int i = 0; i < static_cast<int>(sheets_.size()); ++i) sheets_[i]->setVisible(i == index);
}

void PageControl::setTabVisible(int index, bool visible) {
  if (index < 0 || index >= static_cast<int>(sheets_.size())) return;
  sheets_[index]->tabVisible = visible;
  // Positions change when tabs are rebuilt, so the active page is selected again.
  rebuildTabs();
  setActivePage(active_);
}

LRESULT PageControl::notify(NMHDR* header) {
  if (header->code == TCN_SELCHANGE) {
    const int tab = static_cast<int>(SendMessageA(hwnd_, TCM_GETCURSEL, 0, 0));
    TCITEMA item{};
    item.mask = TCIF_PARAM;
    // The tab's lParam maps the clicked tab position back to its sheet index.
    if (tab >= 0 && SendMessageA(hwnd_, TCM_GETITEMA, tab, reinterpret_cast<LPARAM>(&item)))
      setActivePage(static_cast<int>(item.lParam));
  }
  return 0;
}

}  // namespace fs::ui
