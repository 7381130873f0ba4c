// Hosting of the installed Shockwave Flash ActiveX control: a minimal in-place activation site
// (client site, in-place site and frame) and property access through the control's dispatch
// interface by dispatch id.
#include "flash/ActiveXFlashControl.h"

#include <ole2.h>
#include <oleauto.h>
#include <ocidl.h>

#include <string>
#include <vector>

namespace fs {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
const CLSID kShockwaveFlashClsid = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

// Converts from the ANSI code page to UTF-16 in two passes: the first call only measures the
// length, the second fills a buffer of that size. Empty input returns early, so the API is never
// asked to convert zero characters.
std::wstring widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

// Reverse of widen, measuring then converting into the ANSI code page. A null pointer or a zero
// length, as SysStringLen gives for a null BSTR, yields an empty string.
std::string narrow(const wchar_t* text, UINT length) {
  if (!text || length == 0) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

// The container side of in-place activation. The control keeps a reference to it; it lives until
// the last one is released.
class Site : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  // The new site holds one reference, which the creator owns. parent_ is the window reported to
  // the control by GetWindow and GetWindowContext.
  explicit Site(HWND parent) : parent_(parent) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is always answered with the IOleClientSite base, so every query for identity
    // returns the same pointer; IOleWindow goes to the in-place site base.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
      *out = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IOleInPlaceFrame || riid == IID_IOleInPlaceUIWindow)
      *out = static_cast<IOleInPlaceFrame*>(this);
    else
      return E_NOINTERFACE;
    // COM requires that each pointer handed out by QueryInterface carries its own reference.
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  // The count is copied before deletion because the members are gone once delete this has run.
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  // Out parameters are cleared even on failure, so a caller that releases them regardless finds
  // null.
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (shared by the in-place site and the frame)
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = parent_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // The frame pointer handed out is this same object, with its own reference for the control to
  // release. Position and clip are both the parent's whole client area, read at the time of the
  // call, and no accelerator table is offered.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    if (frame) {
      *frame = static_cast<IOleInPlaceFrame*>(this);
      AddRef();
    }
    if (document) *document = nullptr;
    RECT client{};
    GetClientRect(parent_, &client);
    if (position) *position = client;
    if (clip) *clip = client;
    if (info) {
      info->fMDIApp = FALSE;
      info->hwndFrame = parent_;
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow / IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return OLE_E_INVALIDRECT; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE tells the control that the site did not handle the keystroke.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  // A private destructor leaves Release as the only way to delete a Site.
  virtual ~Site() = default;
  HWND parent_;
  ULONG refs_ = 1;
};

// Owns one reference to each of the site, object, in-place object and dispatch interface; any of
// them may be null when creation stopped partway.
class ActiveXFlashControl : public FlashControl {
 public:
  ActiveXFlashControl(Site* site, IOleObject* object, IOleInPlaceObject* inPlace,
                      IDispatch* dispatch, HWND window)
      : site_(site), object_(object), inPlace_(inPlace), dispatch_(dispatch), window_(window) {}

  // Deactivation comes before release. SetClientSite(nullptr) makes the control drop its reference
  // to the site before the site's own last reference, the creator's, is released below.
  ~ActiveXFlashControl() override {
    if (inPlace_) {
      inPlace_->InPlaceDeactivate();
      inPlace_->Release();
    }
    if (dispatch_) dispatch_->Release();
    if (object_) {
      object_->Close(OLECLOSE_NOSAVE);
      object_->SetClientSite(nullptr);
      object_->Release();
    }
    if (site_) site_->Release();
  }

  void* window() const override { return window_; }

  void setBounds(int left, int top, int width, int height) override {
    // Width and height become right and bottom edges: (10, 20, 300, 200) gives the rectangle 10,20
    // to 310,220. The same rectangle is passed as position and as clip.
    RECT r{left, top, left + width, top + height};
    if (inPlace_) inPlace_->SetObjectRects(&r, &r);
  }

  // Each setter and getter reports only whether Invoke succeeded on that dispatch id.
  bool setBackgroundColor(int32_t v) override { return putInt(kDispBackgroundColor, v); }
  bool setQuality(int32_t v) override { return putInt(kDispQuality, v); }
  bool setAlignMode(int32_t v) override { return putInt(kDispAlignMode, v); }
  bool setScaleMode(int32_t v) override { return putInt(kDispScaleMode, v); }
  bool getFrameNum(int32_t& v) override { return getInt(kDispFrameNum, v); }
  bool getTotalFrames(int32_t& v) override { return getInt(kDispTotalFrames, v); }

  bool getMovie(std::string& movie) override {
    VARIANT result;
    VariantInit(&result);
    if (!invoke(kDispMovie, DISPATCH_PROPERTYGET, nullptr, &result)) return false;
    // The result is coerced to a string in place, whatever type the control returned; VariantClear
    // then frees what the coercion left.
    bool ok = SUCCEEDED(VariantChangeType(&result, &result, 0, VT_BSTR));
    if (ok) movie = narrow(result.bstrVal, SysStringLen(result.bstrVal));
    VariantClear(&result);
    return ok;
  }

  bool setMovie(const std::string& movie) override {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    std::wstring wide = widen(movie);
    // A null bstrVal means the allocation failed; VariantClear below still runs safely on it.
    value.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    bool ok = value.bstrVal && put(kDispMovie, value);
    VariantClear(&value);
    return ok;
  }

  bool rewind() override { return callMethod(L"Rewind"); }
  bool play() override { return callMethod(L"Play"); }

 private:
  // A null params pointer is replaced by an empty DISPPARAMS. The caller owns any strings Invoke
  // writes into EXCEPINFO, so they are freed here even though they are not read.
  bool invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {
    if (!dispatch_) return false;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXCEPINFO error{};
    UINT badArgument = 0;
    HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params ? params : &none,
                                   result, &error, &badArgument);
    if (error.bstrSource) SysFreeString(error.bstrSource);
    if (error.bstrDescription) SysFreeString(error.bstrDescription);
    if (error.bstrHelpFile) SysFreeString(error.bstrHelpFile);
    return SUCCEEDED(hr);
  }

  bool put(DISPID id, VARIANT& value) {
    // A property put needs its single argument named DISPID_PROPERTYPUT; Invoke rejects it
    // otherwise.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&value, &named, 1, 1};
    return invoke(id, DISPATCH_PROPERTYPUT, &params, nullptr);
  }

  bool putInt(DISPID id, int32_t v) {
    // A VT_I4 variant owns no memory, so no VariantClear is needed after the put.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = v;
    return put(id, value);
  }

  bool getInt(DISPID id, int32_t& v) {
    VARIANT result;
    VariantInit(&result);
    if (!invoke(id, DISPATCH_PROPERTYGET, nullptr, &result)) return false;
    bool ok = SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4));
    if (ok) v = result.lVal;
    VariantClear(&result);
    return ok;
  }

  // The method's dispatch id is looked up by name on every call, not cached.
  bool callMethod(const wchar_t* name) {
    if (!dispatch_) return false;
    LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) return false;
    return invoke(id, DISPATCH_METHOD, nullptr, nullptr);
  }

  Site* site_;
  IOleObject* object_;
  IOleInPlaceObject* inPlace_;
  IDispatch* dispatch_;
  HWND window_;
};

}  // namespace

// COM object, site, persistence init, client site, in-place activation, then in-place and dispatch
// interfaces, in that order. The control is returned only when every step succeeded and a window
// exists.
std::unique_ptr<FlashControl> CreateActiveXFlashControl(HWND parent, int width, int height) {
  IOleObject* object = nullptr;
  if (FAILED(CoCreateInstance(kShockwaveFlashClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&object))) ||
      !object)
    return nullptr;

  // The reference this site starts with passes to the control object, which releases it in its
  // destructor.
  Site* site = new Site(parent);
  IPersistStreamInit* persist = nullptr;
  // InitNew is attempted only when the control supports IPersistStreamInit; its result is not
  // checked.
  if (SUCCEEDED(object->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist))) &&
      persist) {
    persist->InitNew();
    persist->Release();
  }

  IOleInPlaceObject* inPlace = nullptr;
  IDispatch* dispatch = nullptr;
  HWND window = nullptr;
  RECT area{0, 0, width, height};
  // The && chain stops at the first failure, leaving the later pointers null, which the destructor
  // tolerates.
  bool ok = SUCCEEDED(object->SetClientSite(site)) &&
            SUCCEEDED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, parent, &area)) &&
            SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
            inPlace && SUCCEEDED(inPlace->GetWindow(&window)) && window &&
            SUCCEEDED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) && dispatch;

  // Built before ok is checked, so that on failure its destructor releases the object, the site
  // and whatever interfaces were already obtained.
  auto control = std::make_unique<ActiveXFlashControl>(site, object, inPlace, dispatch, window);
  if (!ok) return nullptr;  // the destructor deactivates and releases what was made
  // Bounds are set again after activation, then the control's window is made visible.
  control->setBounds(0, 0, width, height);
  ShowWindow(window, SW_SHOW);
  return control;
}

}  // namespace fs
