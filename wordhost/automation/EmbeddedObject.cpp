#include "EmbeddedObject.h"

#include "PropertyBag.h"

#include <EmbeddedPayload.h>

#include <olectl.h>

namespace wordhost {

HRESULT EmbeddedObject::Create(REFCLSID clsid, HWND parent, IOleContainer* container,
                               const SIZEL* extentHimetric, const std::vector<uint8_t>* data,
                               uint32_t persistence, marlin::ComPtr<EmbeddedObject>* out) {
  marlin::ComPtr<EmbeddedObject> site(new EmbeddedObject(parent, container));
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                IID_IOleObject, site->object_.ReceiveVoid());
  if (FAILED(hr)) return hr;
  IOleObject* object = site->object_.Get();
  DWORD status = 0;
  object->GetMiscStatus(DVASPECT_CONTENT, &status);
  // Controls that read ambient properties while they initialise want their site first.
  const bool siteFirst = (status & OLEMISC_SETCLIENTSITEFIRST) != 0;
  if (siteFirst) object->SetClientSite(site.Get());

  marlin::ComPtr<IPersistStreamInit> persist;
  marlin::ComPtr<IPersistPropertyBag> bagPersist;
  const bool fromData = data && !data->empty();
  if (FAILED(object->QueryInterface(IID_IPersistStreamInit, persist.ReceiveVoid())) &&
      SUCCEEDED(object->QueryInterface(IID_IPersistPropertyBag, bagPersist.ReceiveVoid()))) {
    // An object that keeps its data only as named properties.
    Properties properties;
    if (!fromData) {
      hr = bagPersist->InitNew();
    } else if (persistence != EmbeddedPayload::kPropertyBag ||
               !ParseProperties(*data, &properties)) {
      hr = E_FAIL;
    } else {
      PropertyBag bag(std::move(properties));
      hr = bagPersist->Load(&bag, nullptr);
    }
  } else if (persist) {
    if (fromData && persistence != EmbeddedPayload::kStream) {
      hr = E_FAIL;
    } else if (fromData) {
      marlin::ComPtr<IStream> stream;
      hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive());
      if (SUCCEEDED(hr)) {
        ULONG written = 0;
        hr = stream->Write(data->data(), static_cast<ULONG>(data->size()), &written);
        LARGE_INTEGER start = {};
        if (SUCCEEDED(hr)) hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
        if (SUCCEEDED(hr)) hr = persist->Load(stream.Get());
      }
    } else {
      hr = persist->InitNew();
    }
  } else {
    hr = S_OK;  // an object that keeps no data starts as it is made
  }
  if (FAILED(hr)) {
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    return hr;
  }
  if (!siteFirst) object->SetClientSite(site.Get());
  object->SetHostNames(L"Word Host", L"Document");
  if (extentHimetric) site->SetExtent(*extentHimetric);
  object->Advise(site.Get(), &site->adviseCookie_);
  marlin::ComPtr<IViewObject> view;
  if (SUCCEEDED(object->QueryInterface(IID_IViewObject, view.ReceiveVoid())))
    view->SetAdvise(DVASPECT_CONTENT, 0, site.Get());
  *out = std::move(site);
  return S_OK;
}

bool EmbeddedObject::Extent(SIZEL* himetric) {
  return object_ && SUCCEEDED(object_->GetExtent(DVASPECT_CONTENT, himetric));
}

void EmbeddedObject::SetExtent(SIZEL himetric) {
  if (object_) object_->SetExtent(DVASPECT_CONTENT, &himetric);
}

HRESULT EmbeddedObject::Activate(const RECT& position) {
  if (!object_) return E_UNEXPECTED;
  position_ = position;
  RECT rect = position;
  return object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, parent_, &rect);
}

void EmbeddedObject::Deactivate() {
  marlin::ComPtr<IOleInPlaceObject> inPlace;
  if (object_ && SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace.ReceiveVoid())))
    inPlace->InPlaceDeactivate();
  active_ = false;
}

void EmbeddedObject::MoveTo(const RECT& position) {
  position_ = position;
  marlin::ComPtr<IOleInPlaceObject> inPlace;
  if (active_ && object_ &&
      SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, inPlace.ReceiveVoid())))
    inPlace->SetObjectRects(&position_, &position_);
}

HRESULT EmbeddedObject::Save(std::vector<uint8_t>* data, uint32_t* persistence) {
  data->clear();
  *persistence = EmbeddedPayload::kStream;
  marlin::ComPtr<IPersistStreamInit> persist;
  if (!object_) return E_UNEXPECTED;
  if (FAILED(object_->QueryInterface(IID_IPersistStreamInit, persist.ReceiveVoid()))) {
    marlin::ComPtr<IPersistPropertyBag> bagPersist;
    if (FAILED(object_->QueryInterface(IID_IPersistPropertyBag, bagPersist.ReceiveVoid())))
      return S_FALSE;  // nothing to keep
    PropertyBag bag;
    const HRESULT hr = bagPersist->Save(&bag, TRUE, TRUE);
    if (FAILED(hr)) return hr;
    *data = SerializeProperties(bag.properties());
    *persistence = EmbeddedPayload::kPropertyBag;
    return S_OK;
  }
  marlin::ComPtr<IStream> stream;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive());
  if (SUCCEEDED(hr)) hr = persist->Save(stream.Get(), TRUE);
  if (FAILED(hr)) return hr;
  HGLOBAL block = nullptr;
  hr = GetHGlobalFromStream(stream.Get(), &block);
  if (FAILED(hr)) return hr;
  STATSTG stat = {};
  stream->Stat(&stat, STATFLAG_NONAME);
  const size_t size = static_cast<size_t>(stat.cbSize.QuadPart);
  if (size > GlobalSize(block)) return E_UNEXPECTED;
  const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(block));
  if (!bytes) return E_OUTOFMEMORY;
  data->assign(bytes, bytes + size);
  GlobalUnlock(block);
  return S_OK;
}

bool EmbeddedObject::Draw(HDC dc, const RECT& bounds) {
  marlin::ComPtr<IViewObject> view;
  if (!object_ || FAILED(object_->QueryInterface(IID_IViewObject, view.ReceiveVoid())))
    return false;
  const RECTL rect = {bounds.left, bounds.top, bounds.right, bounds.bottom};
  return SUCCEEDED(
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &rect, nullptr, nullptr, 0));
}

std::vector<uint8_t> EmbeddedObject::Picture(SIZE size) {
  std::vector<uint8_t> bytes;
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  if (!dc) return bytes;
  const RECT bounds = {0, 0, size.cx, size.cy};
  Draw(dc, bounds);
  HENHMETAFILE picture = CloseEnhMetaFile(dc);
  if (!picture) return bytes;
  const UINT length = GetEnhMetaFileBits(picture, 0, nullptr);
  bytes.resize(length);
  if (length) GetEnhMetaFileBits(picture, length, bytes.data());
  DeleteEnhMetaFile(picture);
  return bytes;
}

IDispatch* EmbeddedObject::Automation() {
  IDispatch* dispatch = nullptr;
  if (object_) object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  return dispatch;
}

void EmbeddedObject::Close() {
  if (!object_) return;
  if (active_) Deactivate();
  if (adviseCookie_) object_->Unadvise(adviseCookie_);
  object_->Close(OLECLOSE_NOSAVE);
  object_->SetClientSite(nullptr);
  object_.Reset();
  container_ = nullptr;
}

// --- IUnknown

HRESULT EmbeddedObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (iid == IID_IOleControlSite) {
    *out = static_cast<IOleControlSite*>(this);
  } else if (iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
  } else if (iid == IID_IAdviseSink) {
    *out = static_cast<IAdviseSink*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG EmbeddedObject::AddRef() { return InterlockedIncrement(&refs_); }

ULONG EmbeddedObject::Release() {
  const LONG refs = InterlockedDecrement(&refs_);
  if (refs == 0) delete this;
  return refs;
}

// --- IOleClientSite

HRESULT EmbeddedObject::SaveObject() { return S_OK; }
HRESULT EmbeddedObject::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}
HRESULT EmbeddedObject::GetContainer(IOleContainer** container) {
  if (!container) return E_POINTER;
  *container = marlin::ComPtr<IOleContainer>::Share(container_).Detach();
  return *container ? S_OK : E_NOINTERFACE;
}
HRESULT EmbeddedObject::ShowObject() { return S_OK; }
HRESULT EmbeddedObject::OnShowWindow(BOOL) { return S_OK; }
HRESULT EmbeddedObject::RequestNewObjectLayout() { return E_NOTIMPL; }

// --- IOleWindow

HRESULT EmbeddedObject::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = parent_;
  return S_OK;
}
HRESULT EmbeddedObject::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

// --- IOleInPlaceSite

HRESULT EmbeddedObject::CanInPlaceActivate() { return S_OK; }
HRESULT EmbeddedObject::OnInPlaceActivate() {
  active_ = true;
  return S_OK;
}
HRESULT EmbeddedObject::OnUIActivate() { return S_OK; }

HRESULT EmbeddedObject::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                         RECT* position, RECT* clip, OLEINPLACEFRAMEINFO* info) {
  if (!frame || !doc || !position || !clip || !info) return E_POINTER;
  AddRef();
  *frame = this;
  *doc = nullptr;
  *position = position_;
  GetClientRect(parent_, clip);
  info->fMDIApp = FALSE;
  info->hwndFrame = parent_;
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

HRESULT EmbeddedObject::Scroll(SIZE) { return E_NOTIMPL; }
HRESULT EmbeddedObject::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT EmbeddedObject::OnInPlaceDeactivate() {
  active_ = false;
  return S_OK;
}
HRESULT EmbeddedObject::DiscardUndoState() { return S_OK; }
HRESULT EmbeddedObject::DeactivateAndUndo() { return E_NOTIMPL; }
HRESULT EmbeddedObject::OnPosRectChange(const RECT* position) {
  if (position) MoveTo(*position);
  return S_OK;
}

// --- IOleInPlaceUIWindow and IOleInPlaceFrame

HRESULT EmbeddedObject::GetBorder(RECT*) { return INPLACE_E_NOTOOLSPACE; }
HRESULT EmbeddedObject::RequestBorderSpace(const BORDERWIDTHS*) { return INPLACE_E_NOTOOLSPACE; }
HRESULT EmbeddedObject::SetBorderSpace(const BORDERWIDTHS*) { return S_OK; }
HRESULT EmbeddedObject::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) { return S_OK; }
HRESULT EmbeddedObject::InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) { return S_OK; }
HRESULT EmbeddedObject::SetMenu(HMENU, HOLEMENU, HWND) { return S_OK; }
HRESULT EmbeddedObject::RemoveMenus(HMENU) { return S_OK; }
HRESULT EmbeddedObject::SetStatusText(LPCOLESTR) { return S_OK; }
HRESULT EmbeddedObject::EnableModeless(BOOL) { return S_OK; }
HRESULT EmbeddedObject::TranslateAccelerator(MSG*, WORD) { return S_FALSE; }

// --- IOleControlSite

HRESULT EmbeddedObject::OnControlInfoChanged() { return S_OK; }
HRESULT EmbeddedObject::LockInPlaceActive(BOOL) { return S_OK; }
HRESULT EmbeddedObject::GetExtendedControl(IDispatch** control) {
  if (control) *control = nullptr;
  return E_NOTIMPL;
}
HRESULT EmbeddedObject::TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) {
  if (!himetric || !container) return E_POINTER;
  // Container coordinates are pixels of the host's screen.
  HDC screen = GetDC(nullptr);
  const float dpiX = static_cast<float>(GetDeviceCaps(screen, LOGPIXELSX));
  const float dpiY = static_cast<float>(GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
    container->x = himetric->x * dpiX / 2540.0f;
    container->y = himetric->y * dpiY / 2540.0f;
  } else {
    himetric->x = static_cast<LONG>(container->x * 2540.0f / dpiX);
    himetric->y = static_cast<LONG>(container->y * 2540.0f / dpiY);
  }
  return S_OK;
}
HRESULT EmbeddedObject::TranslateAccelerator(MSG*, DWORD) { return S_FALSE; }
HRESULT EmbeddedObject::OnFocus(BOOL) { return S_OK; }
HRESULT EmbeddedObject::ShowPropertyFrame() { return E_NOTIMPL; }

// --- IDispatch: ambient properties

HRESULT EmbeddedObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}
HRESULT EmbeddedObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT EmbeddedObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return DISP_E_UNKNOWNNAME;
}
HRESULT EmbeddedObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                               EXCEPINFO*, UINT*) {
  if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
  VariantInit(result);
  switch (id) {
    case DISPID_AMBIENT_USERMODE:  // the document is being used, not designed
      V_VT(result) = VT_BOOL;
      V_BOOL(result) = VARIANT_TRUE;
      return S_OK;
    case DISPID_AMBIENT_UIDEAD:
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_SHOWGRABHANDLES:
      V_VT(result) = VT_BOOL;
      V_BOOL(result) = VARIANT_FALSE;
      return S_OK;
    case DISPID_AMBIENT_BACKCOLOR:
      V_VT(result) = VT_I4;
      V_I4(result) = static_cast<LONG>(RGB(255, 255, 255));
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// --- IAdviseSink: the host repaints after every client call and every edit already.

void EmbeddedObject::OnDataChange(FORMATETC*, STGMEDIUM*) {}
void EmbeddedObject::OnViewChange(DWORD, LONG) {
  if (parent_) InvalidateRect(parent_, nullptr, FALSE);
}
void EmbeddedObject::OnRename(IMoniker*) {}
void EmbeddedObject::OnSave() {}
void EmbeddedObject::OnClose() {}

}  // namespace wordhost
