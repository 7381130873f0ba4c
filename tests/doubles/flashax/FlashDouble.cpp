// A stand-in for the Shockwave Flash ActiveX control, registered for its class id only in a test
// prefix. It activates in place as a child window painted in its background colour, and records
// every property written and method called, one line each, in the file named by the environment
// variable FS_FLASH_DOUBLE_LOG, and every key that reaches its window ("WM_KEYDOWN <virtual key>").
// Its frame number counts tenths of a second since the movie was set.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <ocidl.h>

#include <cstdio>
#include <string>

namespace {

const CLSID kClsid = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
HMODULE g_module = nullptr;
LONG g_objects = 0;
LONG g_locks = 0;
const char kWindowClass[] = "FlashDoubleWindow";

// The log path is read on every call, so the test can set or change FS_FLASH_DOUBLE_LOG at any
// time; when the variable is unset (n is 0) or the path does not fit (n is the needed size, at
// least MAX_PATH), the line is dropped without error. The file is opened for append and closed for
// each line, so lines from several objects accumulate and are on disk as soon as they are logged.
void logLine(const std::string& line) {
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("FS_FLASH_DOUBLE_LOG", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Converts in two passes: WideCharToMultiByte with no buffer returns the byte count in the ANSI
// code page, and the second pass fills a string of exactly that size. The length comes from
// SysStringLen, not from a terminator. A null BSTR gives an empty string.
std::string narrow(BSTR text) {
  if (!text) return std::string();
  int len = static_cast<int>(SysStringLen(text));
  int n = WideCharToMultiByte(CP_ACP, 0, text, len, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, len, &out[0], n, nullptr, nullptr);
  return out;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // The colour is whatever Invoke stored for BackgroundColor, and 0 (black) until then. For
    // example 0xFF8000 gives red 255, green 128, blue 0, and every paint fills the whole client
    // area with a brush made and deleted on the spot.
    LONG rgb = static_cast<LONG>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // The control's colour order: red in the third byte.
    HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_LBUTTONDOWN) {
    logLine("WM_LBUTTONDOWN");
    SetFocus(hwnd);  // as the real control does: a click gives it the keyboard
  }
  if (msg == WM_KEYDOWN) logLine("WM_KEYDOWN " + std::to_string(static_cast<unsigned>(wp)));
  // No WM_GETDLGCODE answer: a window that applied dialog navigation to the player would take
  // Tab, the arrows and Enter away from the control.
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// One object serves all three interfaces through multiple inheritance. It is created with one
// reference and counted in g_objects, and its child window exists only after an accepted DoVerb.
class FlashDouble : public IOleObject, public IOleInPlaceObject, public IDispatch {
 public:
  // The instance count keeps DllCanUnloadNow answering S_FALSE while any instance lives; Release
  // undoes it.
  FlashDouble() { InterlockedIncrement(&g_objects); }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    // IUnknown always maps to the IOleObject base, so every QueryInterface for IUnknown returns
    // the same pointer. IOleWindow maps to IOleInPlaceObject because that interface derives from
    // it.
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject) *out = static_cast<IOleInPlaceObject*>(this);
    else if (riid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
  // On the last release, the window is destroyed and the site reference is dropped before the
  // object deletes itself.
  STDMETHODIMP_(ULONG) Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) {
      if (window_) DestroyWindow(window_);
      if (site_) site_->Release();
      InterlockedDecrement(&g_objects);
      delete this;
    }
    return static_cast<ULONG>(n);
  }

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The object holds one reference on the current site, given up when another site replaces it
    // or in Release.
    if (site_) site_->Release();
    site_ = site;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** out) override {
    *out = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override {
    logLine("Close");
    return S_OK;
  }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  // Only in-place activation and show are accepted. The first accepted call tells the in-place
  // site it is activating and creates the child window at rect inside parent. A later call leaves
  // the existing window as it is. The site passed with the call takes precedence over the one from
  // SetClientSite.
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) override {
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW) return OLEOBJ_E_INVALIDVERB;
    if (!window_) {
      IOleInPlaceSite* inPlace = nullptr;
      IOleClientSite* s = site ? site : site_;
      // The in-place site is needed only for this notification, so its reference is released at
      // once.
      if (s && SUCCEEDED(s->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace)))) {
        inPlace->OnInPlaceActivate();
        inPlace->Release();
      }
      window_ = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_VISIBLE, rect->left, rect->top,
                                rect->right - rect->left, rect->bottom - rect->top, parent, nullptr,
                                g_module, nullptr);
      logLine("activated");
    }
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* id) override {
    *id = kClsid;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return S_OK; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) override {
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow / IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* out) override {
    *out = window_;
    // Before DoVerb has made the window, this answers E_FAIL with a null handle.
    return window_ ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  // Only the position rectangle is used. Before activation there is nothing to move, and the call
  // still succeeds.
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (window_)
      MoveWindow(window_, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
    return S_OK;
  }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Names compare case-insensitively and only two are known. The first unknown name stops the loop
  // with DISP_E_UNKNOWNNAME.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) {
      if (lstrcmpiW(names[i], L"Rewind") == 0) ids[i] = 1001;
      else if (lstrcmpiW(names[i], L"Play") == 0) ids[i] = 1002;
      else return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  // The flags are checked in the order put, get, method. A put of 102 takes the movie as text;
  // every other put is first converted to a 32-bit integer. As a result, an unconvertible value
  // for an unknown id reports a type mismatch rather than member not found.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    if (flags & DISPATCH_PROPERTYPUT) {
      if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      VARIANT v;
      VariantInit(&v);
      if (id == 102) {
        if (FAILED(VariantChangeType(&v, &params->rgvarg[0], 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
        movie_ = narrow(v.bstrVal);
        VariantClear(&v);
        // This moment is the zero of the clock that a get of 107 reads.
        movieSetAt_ = GetTickCount();
        logLine("put Movie " + movie_);
        return S_OK;
      }
      if (FAILED(VariantChangeType(&v, &params->rgvarg[0], 0, VT_I4))) return DISP_E_TYPEMISMATCH;
      const char* name = id == 105 ? "Quality" : id == 120 ? "ScaleMode" : id == 121 ? "AlignMode"
                       : id == 123 ? "BackgroundColor" : nullptr;
      if (!name) return DISP_E_MEMBERNOTFOUND;
      // Before the window exists, the colour is only logged and is not kept for later painting.
      if (id == 123 && window_) {
        SetWindowLongPtrA(window_, GWLP_USERDATA, v.lVal);
        InvalidateRect(window_, nullptr, TRUE);
      }
      // For example, putting 1 to id 105 logs "put Quality 1".
      logLine(std::string("put ") + name + " " + std::to_string(v.lVal));
      return S_OK;
    }
    if (flags & DISPATCH_PROPERTYGET) {
      if (!result) return E_POINTER;
      VariantInit(result);
      if (id == 102) {
        // Widens byte by byte, so plain ASCII text comes back as it was put.
        std::wstring wide(movie_.begin(), movie_.end());
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        return S_OK;
      }
      result->vt = VT_I4;
      if (id == 107) {
        // For a movie put 2500 ms ago this gives 25. It gives -1 while no movie has been set.
        // DWORD subtraction keeps the count right when the tick count wraps.
        result->lVal = movie_.empty() ? -1 : static_cast<LONG>((GetTickCount() - movieSetAt_) / 100);
        return S_OK;
      }
      if (id == 124) {
        // Id 124 answers the same number on every call.
        result->lVal = 1000000;
        return S_OK;
      }
      return DISP_E_MEMBERNOTFOUND;
    }
    if (flags & DISPATCH_METHOD) {
      // Rewind restarts the clock, so a get of 107 counts from 0 again. Play only logs.
      if (id == 1001) {
        movieSetAt_ = GetTickCount();
        logLine("Rewind");
        return S_OK;
      }
      if (id == 1002) {
        logLine("Play");
        return S_OK;
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  // The destructor is private, so only Release can delete the object.
  virtual ~FlashDouble() = default;
  // This first reference belongs to the creator; CreateInstance drops it after QueryInterface.
  LONG refs_ = 1;
  IOleClientSite* site_ = nullptr;
  HWND window_ = nullptr;
  std::string movie_;
  // Holds the GetTickCount value at the last movie put or Rewind.
  DWORD movieSetAt_ = 0;
};

// A single static instance serves the DLL. AddRef and Release return fixed numbers and never
// delete it, since g_factory lives as long as the module.
class Factory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Setting FS_FLASH_DOUBLE_FAIL, even to an empty value, makes creation fail. The sequence is
  // new, then QueryInterface, then Release: on success the object survives with exactly the
  // caller's reference, and on an unsupported interface it is deleted at once. Either way,
  // "created" is logged.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    if (GetEnvironmentVariableA("FS_FLASH_DOUBLE_FAIL", nullptr, 0) > 0) return E_FAIL;
    FlashDouble* object = new FlashDouble();
    HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    logLine("created");
    return hr;
  }
  // Locks are counted in g_locks, which DllCanUnloadNow checks.
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock) InterlockedIncrement(&g_locks);
    else InterlockedDecrement(&g_locks);
    return S_OK;
  }
};

Factory g_factory;

}  // namespace

// This is the only way into the DLL. Only kClsid is served, and the caller gets the static
// factory.
extern "C" __declspec(dllexport) HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, out);
}

// Answers S_OK only when no instance lives and no lock is held.
extern "C" __declspec(dllexport) HRESULT __stdcall DllCanUnloadNow() {
  return (g_objects == 0 && g_locks == 0) ? S_OK : S_FALSE;
}

// On process attach, the module handle is saved and the window class is registered once, so every
// DoVerb can create windows of it.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
  }
  return TRUE;
}
