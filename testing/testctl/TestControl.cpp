// The test control: one object with every interface a container needs to embed it, activate it
// in place, draw it without a window and persist it.
#include "Module.h"

#include <marlin/ByteOrder.h>
#include <marlin/ComPtr.h>

#include <ocidl.h>
#include <olectl.h>
#include <oleidl.h>

#include <cwchar>
#include <new>
#include <string>
#include <vector>

namespace marlin_testctl {
namespace {

using marlin::ComPtr;

constexpr DWORD kMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE |
                              OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
                              OLEMISC_RECOMPOSEONRESIZE;
constexpr wchar_t kWindowClass[] = L"MarlinTestControlWindow";
constexpr wchar_t kInitialValue[] = L"initial";

constexpr DISPID kDispidValue = 1;
constexpr DISPID kDispidWindowCreated = 2;
constexpr DISPID kDispidCreateCount = 3;

constexpr uint32_t kStreamVersion = 1;
constexpr uint32_t kHeaderBytes = 8;
// Values are short; a larger length means a damaged stream.
constexpr uint32_t kMaxValueUnits = 1024 * 1024 / sizeof(uint16_t);

// 2 x 1 inch in HIMETRIC.
constexpr SIZEL kDefaultExtent = {5080, 2540};

// A GDI object owned for the scope, and its selection into a DC undone at the end.
class ScopedSelect {
 public:
  ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~ScopedSelect() { SelectObject(dc_, old_); }
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

class ScopedGdiObject {
 public:
  explicit ScopedGdiObject(HGDIOBJ object) : object_(object) {}
  ~ScopedGdiObject() {
    if (object_) DeleteObject(object_);
  }
  ScopedGdiObject(const ScopedGdiObject&) = delete;
  ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
  HGDIOBJ Get() const { return object_; }

 private:
  HGDIOBJ object_;
};

// The control's picture, the same on screen, in metafiles and on printers.
void Paint(HDC dc, const RECT& bounds, const std::wstring& value) {
  ScopedGdiObject brush(CreateSolidBrush(RGB(255, 255, 224)));
  ScopedGdiObject pen(CreatePen(PS_SOLID, 1, RGB(64, 64, 64)));
  const int saved = SaveDC(dc);
  {
    ScopedSelect selectBrush(dc, brush.Get());
    ScopedSelect selectPen(dc, pen.Get());
    ScopedSelect selectFont(dc, GetStockObject(DEFAULT_GUI_FONT));
    Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    const std::wstring text = L"Test control: " + value;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT inside = {bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1};
    ExtTextOutW(dc, bounds.left + 4, bounds.top + 4, ETO_CLIPPED, &inside, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
  }
  RestoreDC(dc, saved);
}

// Reads exactly `size` bytes; a short stream is a read fault.
HRESULT ReadExactly(IStream* stream, void* data, ULONG size) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(data, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : STG_E_READFAULT;
}

// The bytes left after the stream's position, when the stream can tell.
bool BytesLeft(IStream* stream, ULONGLONG* left) {
  STATSTG stat = {};
  ULARGE_INTEGER position = {};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
  if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position))) return false;
  *left = stat.cbSize.QuadPart > position.QuadPart ? stat.cbSize.QuadPart - position.QuadPart : 0;
  return true;
}

class TestControl;
LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

bool EnsureWindowClass() {
  WNDCLASSW existing = {};
  if (GetClassInfoW(ModuleInstance(), kWindowClass, &existing)) return true;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ControlWindowProc;
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  return RegisterClassW(&wc) != 0;
}

class TestControl final : public IDispatch,
                          public IOleObject,
                          public IOleInPlaceObject,
                          public IOleControl,
                          public IViewObject2,
                          public IPersistStreamInit,
                          public IPersistPropertyBag {
 public:
  // A bag-only control keeps its data in a property bag and has no stream persistence.
  explicit TestControl(bool bagOnly) : bagOnly_(bagOnly) { ModuleLock(); }
  ~TestControl() {
    DestroyControlWindow();
    ModuleUnlock();
  }
  TestControl(const TestControl&) = delete;
  TestControl& operator=(const TestControl&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch)
      *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IOleObject)
      *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
      *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IOleControl)
      *out = static_cast<IOleControl*>(this);
    else if (iid == IID_IViewObject || iid == IID_IViewObject2)
      *out = static_cast<IViewObject2*>(this);
    else if (iid == IID_IPersist)
      *out = static_cast<IPersistStreamInit*>(this);
    else if (iid == IID_IPersistStreamInit && !bagOnly_)
      *out = static_cast<IPersistStreamInit*>(this);
    else if (iid == IID_IPersistPropertyBag && bagOnly_)
      *out = static_cast<IPersistPropertyBag*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = InterlockedDecrement(&refs_);
    if (refs == 0) delete this;
    return refs;
  }

  // IDispatch: three properties by name, no type information.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (!names || !ids) return E_POINTER;
    static const struct {
      const wchar_t* name;
      DISPID id;
    } kNames[] = {{L"Value", kDispidValue},
                  {L"WindowCreated", kDispidWindowCreated},
                  {L"CreateCount", kDispidCreateCount}};
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      // Only the member name is known; argument names never are.
      for (const auto& entry : kNames)
        if (i == 0 && names[i] && _wcsicmp(names[i], entry.name) == 0) ids[i] = entry.id;
      if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT* argError) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!params) return E_INVALIDARG;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      // The other properties are read-only.
      if (id != kDispidValue) return DISP_E_MEMBERNOTFOUND;
      if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      VARIANT text;
      VariantInit(&text);
      const HRESULT hr = VariantChangeType(&text, &params->rgvarg[0], 0, VT_BSTR);
      if (FAILED(hr)) {
        if (argError) *argError = 0;
        return DISP_E_TYPEMISMATCH;
      }
      SetValue(text.bstrVal ? std::wstring(text.bstrVal, SysStringLen(text.bstrVal))
                            : std::wstring());
      VariantClear(&text);
      return S_OK;
    }
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) return E_INVALIDARG;
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    VARIANT ignored;
    VARIANT* out = result ? result : &ignored;
    VariantInit(out);
    switch (id) {
      case kDispidValue:
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(value_.data(), static_cast<UINT>(value_.size()));
        if (!out->bstrVal) {
          out->vt = VT_EMPTY;
          return E_OUTOFMEMORY;
        }
        break;
      case kDispidWindowCreated:
        out->vt = VT_BOOL;
        out->boolVal = window_ ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case kDispidCreateCount:
        out->vt = VT_I4;
        out->lVal = createCount_;
        break;
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
    if (!result) VariantClear(out);
    return S_OK;
  }

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
    clientSite_ = ComPtr<IOleClientSite>::Share(site);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = ComPtr<IOleClientSite>(clientSite_).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override {
    InPlaceDeactivate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** data) override {
    if (data) *data = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND,
                                   LPCRECT) override {
    switch (verb) {
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW:
      case OLEIVERB_INPLACEACTIVATE:
      case OLEIVERB_UIACTIVATE:
        return InPlaceActivate(activeSite ? activeSite : clientSite_.Get());
      case OLEIVERB_HIDE:
        return InPlaceDeactivate();
      default:
        // Unknown positive verbs mean the primary one.
        if (verb > 0) {
          const HRESULT hr = InPlaceActivate(activeSite ? activeSite : clientSite_.Get());
          return FAILED(hr) ? hr : OLEOBJ_S_INVALIDVERB;
        }
        return E_NOTIMPL;
    }
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override {
    if (verbs) *verbs = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override { return GetClassID(clsid); }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* name) override {
    if (name) *name = nullptr;
    return OLE_S_USEREG;
  }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    extent_ = *size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) override {
    const HRESULT hr = EnsureAdviseHolder();
    return FAILED(hr) ? hr : adviseHolder_->Advise(sink, cookie);
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    return adviseHolder_ ? adviseHolder_->Unadvise(cookie) : OLE_E_NOCONNECTION;
  }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advises) override {
    if (!advises) return E_POINTER;
    *advises = nullptr;
    const HRESULT hr = EnsureAdviseHolder();
    return FAILED(hr) ? hr : adviseHolder_->EnumAdvise(advises);
  }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = aspect == DVASPECT_CONTENT ? kMiscStatus : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow / IOleInPlaceObject
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (!window) return E_POINTER;
    *window = window_;
    return window_ ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
    if (!inPlaceSite_) return S_OK;
    DestroyControlWindow();
    // The site may release us: keep its pointer alive only on the stack.
    ComPtr<IOleInPlaceSite> site = std::move(inPlaceSite_);
    site->OnInPlaceDeactivate();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT) override {
    if (!position) return E_POINTER;
    if (window_)
      MoveWindow(window_, position->left, position->top, position->right - position->left,
                 position->bottom - position->top, TRUE);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

  // IOleControl: no mnemonics, no events.
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override {
    if (!info) return E_POINTER;
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL) override { return S_OK; }

  // IViewObject2
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc,
                                 LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                 ULONG_PTR) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!dc || !bounds) return E_INVALIDARG;
    Paint(dc, RECT{bounds->left, bounds->top, bounds->right, bounds->bottom}, value_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                        LOGPALETTE** colors) override {
    if (colors) *colors = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Freeze(DWORD, LONG, void*, DWORD* freeze) override {
    if (freeze) *freeze = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override {
    viewSink_ = ComPtr<IAdviseSink>::Share(sink);
    viewAspects_ = aspects;
    viewFlags_ = flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override {
    if (aspects) *aspects = viewAspects_;
    if (flags) *flags = viewFlags_;
    if (sink) *sink = ComPtr<IAdviseSink>(viewSink_).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) override {
    return GetExtent(aspect, size);
  }

  // IPersistStreamInit
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = bagOnly_ ? kClsidBagControl : kClsidTestControl;
    return S_OK;
  }

  // IPersistPropertyBag: Value as the property "Value".
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override {
    if (!bag) return E_POINTER;
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    const HRESULT hr = bag->Read(L"Value", &value, log);
    if (FAILED(hr)) return hr;
    if (V_VT(&value) != VT_BSTR) {
      VariantClear(&value);
      return E_FAIL;
    }
    SetValue(std::wstring(V_BSTR(&value), SysStringLen(V_BSTR(&value))));
    VariantClear(&value);
    dirty_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL) override {
    if (!bag) return E_POINTER;
    VARIANT value;
    VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = SysAllocStringLen(value_.data(), static_cast<UINT>(value_.size()));
    const HRESULT hr = bag->Write(L"Value", &value);
    VariantClear(&value);
    if (SUCCEEDED(hr) && clearDirty) dirty_ = false;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE InitNew() override {
    SetValue(kInitialValue);
    dirty_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    uint8_t header[kHeaderBytes];
    HRESULT hr = ReadExactly(stream, header, sizeof header);
    if (FAILED(hr)) return hr;
    marlin::ByteReader reader(header, sizeof header);
    uint32_t version = 0, units = 0;
    reader.ReadU32(&version);
    reader.ReadU32(&units);
    if (version != kStreamVersion || units > kMaxValueUnits) return E_FAIL;
    const ULONG bytes = units * sizeof(uint16_t);
    ULONGLONG left = 0;
    if (BytesLeft(stream, &left) && left < bytes) return STG_E_READFAULT;

    std::vector<uint8_t> data(bytes);
    hr = ReadExactly(stream, data.data(), bytes);
    if (FAILED(hr)) return hr;
    std::wstring value(units, L'\0');
    marlin::ByteReader text(data.data(), data.size());
    for (wchar_t& unit : value) {
      uint16_t v = 0;
      text.ReadU16(&v);
      unit = static_cast<wchar_t>(v);
    }
    SetValue(std::move(value));
    dirty_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override {
    if (!stream) return E_POINTER;
    std::vector<uint8_t> data(SavedSize());
    marlin::ByteWriter writer(data.data(), data.size());
    writer.WriteU32(kStreamVersion).WriteU32(static_cast<uint32_t>(value_.size()));
    for (wchar_t unit : value_) writer.WriteU16(static_cast<uint16_t>(unit));
    if (!writer.Ok()) return E_UNEXPECTED;
    ULONG written = 0;
    const HRESULT hr = stream->Write(data.data(), static_cast<ULONG>(data.size()), &written);
    if (FAILED(hr)) return hr;
    if (written != data.size()) return STG_E_WRITEFAULT;
    if (clearDirty) dirty_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override {
    if (!size) return E_POINTER;
    size->QuadPart = SavedSize();
    return S_OK;
  }

  // The window's painting and its end, from the window procedure.
  void PaintWindow(HDC dc, const RECT& client) const { Paint(dc, client, value_); }
  void WindowGone() { window_ = nullptr; }

 private:
  size_t SavedSize() const { return kHeaderBytes + value_.size() * sizeof(uint16_t); }

  void SetValue(std::wstring value) {
    value_ = std::move(value);
    dirty_ = true;
    if (window_) InvalidateRect(window_, nullptr, TRUE);
    if (viewSink_ && (viewAspects_ & DVASPECT_CONTENT))
      viewSink_->OnViewChange(DVASPECT_CONTENT, -1);
  }

  HRESULT EnsureAdviseHolder() {
    return adviseHolder_ ? S_OK : CreateOleAdviseHolder(adviseHolder_.Receive());
  }

  HRESULT InPlaceActivate(IOleClientSite* clientSite) {
    if (window_) return S_OK;
    if (!clientSite) return E_UNEXPECTED;
    ComPtr<IOleInPlaceSite> site;
    if (FAILED(clientSite->QueryInterface(IID_IOleInPlaceSite, site.ReceiveVoid())))
      return E_NOINTERFACE;
    if (site->CanInPlaceActivate() != S_OK) return E_FAIL;
    HRESULT hr = site->OnInPlaceActivate();
    if (FAILED(hr)) return hr;

    HWND parent = nullptr;
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> document;
    RECT position = {}, clip = {};
    OLEINPLACEFRAMEINFO frameInfo = {};
    frameInfo.cb = sizeof frameInfo;
    hr = site->GetWindow(&parent);
    if (SUCCEEDED(hr))
      hr =
          site->GetWindowContext(frame.Receive(), document.Receive(), &position, &clip, &frameInfo);
    if (SUCCEEDED(hr)) hr = CreateControlWindow(parent, position);
    if (FAILED(hr)) {
      site->OnInPlaceDeactivate();
      return hr;
    }
    inPlaceSite_ = std::move(site);
    return S_OK;
  }

  HRESULT CreateControlWindow(HWND parent, const RECT& position) {
    if (!EnsureWindowClass()) return HRESULT_FROM_WIN32(GetLastError());
    window_ =
        CreateWindowExW(0, kWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                        position.left, position.top, position.right - position.left,
                        position.bottom - position.top, parent, nullptr, ModuleInstance(), this);
    if (!window_) return E_FAIL;
    ++createCount_;
    return S_OK;
  }

  void DestroyControlWindow() {
    if (window_) DestroyWindow(window_);
    window_ = nullptr;
  }

  LONG refs_ = 1;
  std::wstring value_ = kInitialValue;
  const bool bagOnly_;
  bool dirty_ = false;
  SIZEL extent_ = kDefaultExtent;
  HWND window_ = nullptr;
  LONG createCount_ = 0;
  ComPtr<IOleClientSite> clientSite_;
  ComPtr<IOleInPlaceSite> inPlaceSite_;
  ComPtr<IOleAdviseHolder> adviseHolder_;
  ComPtr<IAdviseSink> viewSink_;
  DWORD viewAspects_ = 0;
  DWORD viewFlags_ = 0;
};

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* control = reinterpret_cast<TestControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_PAINT:
      if (control) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        control->PaintWindow(dc, client);
        EndPaint(window, &ps);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      // WM_PAINT covers the whole window.
      return 1;
    case WM_NCDESTROY:
      // Destroyed with its parent, not by the control.
      if (control) control->WindowGone();
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

HRESULT CreateTestControl(REFCLSID clsid, REFIID iid, void** out) {
  auto* control = new (std::nothrow) TestControl(IsEqualCLSID(clsid, kClsidBagControl) != FALSE);
  if (!control) return E_OUTOFMEMORY;
  const HRESULT hr = control->QueryInterface(iid, out);
  control->Release();
  return hr;
}

void UnregisterControlWindowClass() { UnregisterClassW(kWindowClass, ModuleInstance()); }

}  // namespace marlin_testctl
