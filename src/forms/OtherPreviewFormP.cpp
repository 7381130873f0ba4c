/*
 * Builds the preview window that sits inside a host window: a black form with the saver's name and
 * a clickable credit line, plus the link opener behind that click. The constructor lays out both
 * labels and wires CreateParams, FormCreate and FormShow as the form's callbacks. CreateParams
 * runs before the window exists and makes it a child of the host. FormCreate then moves and sizes
 * it from the real frame sizes, and FormShow fills the labels from the settings store.
 * CreateOtherPreviewForm creates the window and registers it as the application's main form.
 */
#include "forms/OtherPreviewFormP.h"

#include <shellapi.h>

#include "forms/FlashConfigRules.h"
#include "forms/OtherPreviewRules.h"
#include "ui/Application.h"

namespace fs {

namespace {

// The container owns the new control and returns a reference to it. Label1 and Label2 are
// reference members bound this way in the initializer list, so they exist before the constructor
// body sets them up.
template <class T>
T& addControl(ui::Container& parent, const char* name) {
  return parent.add(std::make_unique<T>(name));
}

}  // namespace

// OpenLink checks this function for emptiness before calling it, so an empty function makes
// accepted links open nothing.
std::function<void(const std::string&)> ShellOpen = [](const std::string& target) {
  ShellExecuteA(nullptr, nullptr, target.c_str(), nullptr, nullptr, SW_SHOW);
};

void OpenLink(const std::string& target) {
  // Targets rejected by IsOpenableLink never reach the shell.
  if (!IsOpenableLink(target)) return;
  if (ShellOpen) ShellOpen(target);
}

TOtherPreviewForm::TOtherPreviewForm(SettingsStore& store, HWND hostWindow)
    : ui::Form("OtherPreviewForm"),
      Label1(addControl<ui::Label>(*this, "Label1")),
      Label2(addControl<ui::Label>(*this, "Label2")),
      store_(store),
      hostWindow_(hostWindow) {
  caption = "OtherPreviewForm";
  color = RGB(0, 0, 0);
  font = ui::FontSpec{"MS Sans Serif", -11, false, false, DEFAULT_CHARSET, CLR_INVALID};
  // These are the form's own bounds; FormCreate replaces them when there is a host window.
  bounds_ = ui::Bounds{360, 233, 517, 392};
  taskbarButton = false;

  Label1.autoSize = false;
  Label1.wordWrap = true;
  Label1.setBounds(8, 12, 143, 79);
  Label1.setFont(ui::FontSpec{"MS Sans Serif", -11, true, false, DEFAULT_CHARSET, RGB(255, 255, 255)});
  Label1.setCaption("Label1");

  Label2.setBounds(36, 95, 113, 13);
  Label2.setFont(ui::FontSpec{"MS Sans Serif", -11, false, false, DEFAULT_CHARSET, RGB(216, 216, 216)});
  Label2.handCursor = true;
  Label2.setCaption(std::string("- Powered by ") + kMakerDomain);
  Label2.hint = std::string("Visit ") + kMakerWebsite;
  Label2.onClick = [this](ui::Control&) { Label2Click(); };

  hostParent = hostWindow;
  // Style and parent can only be chosen here, before the handle is created; afterwards the window
  // cannot become a child this way.
  onCreateParams = [this](DWORD& style, DWORD& exStyle, HWND& parent) {
    CreateParams(style, exStyle, parent);
  };
  onCreate = [this] { FormCreate(); };
  onShow = [this] { FormShow(); };
}

// Without a host, style and parent stay as the framework set them, which gives an ordinary
// top-level window.
void TOtherPreviewForm::CreateParams(DWORD& style, DWORD& /*exStyle*/, HWND& parent) {
  if (hostWindow_) {
    style |= WS_CHILD;
    parent = hostWindow_;
  }
}

void TOtherPreviewForm::FormCreate() {
  // Real window rectangles are needed, so both the host and this form's handle must exist.
  if (!hostWindow_ || !handle()) return;
  RECT outer;
  GetWindowRect(handle(), &outer);
  RECT host{};
  GetWindowRect(hostWindow_, &host);
  // Example: a 525x420 window with a 517x392 client area inside a 200x150 host gives left -8, top
  // -28, width 218 and height 188.
  PreviewBounds b = PreviewBoundsInHost(outer.right - outer.left, outer.bottom - outer.top,
                                        clientWidth(), clientHeight(), host.right - host.left,
                                        host.bottom - host.top);
  setBounds(b.left, b.top, b.width, b.height);
}

void TOtherPreviewForm::FormShow() {
  const std::string name = SaverNameFromPath(*store_.system, store_.system->moduleFileName());
  Label1.setCaption(name);
  const TSaverSetting& s = store_.SaverSetting;
  Label2.setVisible(PreviewCreditVisible(s.resell, s.HideMaroviText));
  // The application object's own window is hidden each time the form shows.
  ShowWindow(ui::Application::instance().handle(), SW_HIDE);
}

void TOtherPreviewForm::Label2Click() { OpenLink(kMakerWebsite); }

// The form is created before it becomes the main form. The caller owns it through the returned
// pointer while the application keeps a raw pointer, so the caller must keep it alive for as long
// as the application uses it.
std::unique_ptr<TOtherPreviewForm> CreateOtherPreviewForm(SettingsStore& store, HWND hostWindow) {
  auto form = std::make_unique<TOtherPreviewForm>(store, hostWindow);
  form->create();
  ui::Application::instance().setMainForm(form.get());
  return form;
}

}  // namespace fs
