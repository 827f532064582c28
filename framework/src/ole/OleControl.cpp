// The control's identity, its IOleObject (site, verbs, extent, advise) and IOleControl, and what
// the base offers a control class to tell its container of changes.
#include <marlin/ole/OleControl.h>

#include "ConnectionPoint.h"
#include "ControlWindow.h"
#include "Enumerator.h"
#include "ObjectSupport.h"

#include <marlin/Automation.h>
#include <marlin/HResult.h>

#include <algorithm>

namespace marlin::ole {

OleControl::OleControl(IUnknown* outer, const ControlClass& controlClass)
    : ComObject(outer),
      class_(controlClass),
      extent_(HimetricFromPixels(controlClass.initialSizePixels)) {
  // Without an event interface in the class description, `events_` stays null.
  if (class_.events) {
    events_ = std::make_unique<ConnectionPoint>(static_cast<IConnectionPointContainer*>(this),
                                                *class_.events);
  }
}

OleControl::~OleControl() {
  // The derived control is gone already: its handlers must not hear of the window's end.
  if (window_) {
    // With the link cut, the messages DestroyWindow sends go to DefWindowProcW. Otherwise the
    // window procedure would take a reference on an object already being destroyed.
    ControlWindow::Detach(window_);
    DestroyWindow(window_);
  }
}

void OleControl::UnregisterWindowClass() { ControlWindow::UnregisterClass(); }

// Each cast selects the base whose method table the caller will use, so the pointer must be
// returned as it is, not converted from another base. Null means the interface is not supported.
IUnknown* OleControl::FindInterface(REFIID iid) {
  if (iid == IID_IDispatch || (class_.dispatch && iid == *class_.dispatch))
    return static_cast<IDispatch*>(this);
  if (iid == IID_IOleObject) return static_cast<IOleObject*>(this);
  // IOleWindow is also a base of IOleInPlaceActiveObject; it is answered through
  // IOleInPlaceObject.
  if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
    return static_cast<IOleInPlaceObject*>(this);
  if (iid == IID_IOleInPlaceActiveObject) return static_cast<IOleInPlaceActiveObject*>(this);
  if (iid == IID_IOleControl) return static_cast<IOleControl*>(this);
  if (iid == IID_IViewObject || iid == IID_IViewObject2) return static_cast<IViewObject2*>(this);
  if (iid == IID_IDataObject) return static_cast<IDataObject*>(this);
  if (iid == IID_IPersistPropertyBag) return static_cast<IPersistPropertyBag*>(this);
  // IPersist is inherited along several paths, so the cast has to name one. It follows a
  // persistence interface that the class really offers.
  if (iid == IID_IPersist) {
    return class_.propertyBagOnly ? static_cast<IPersist*>(static_cast<IPersistPropertyBag*>(this))
                                  : static_cast<IPersist*>(static_cast<IPersistStreamInit*>(this));
  }
  // A class that persists only through property bags denies the stream and storage interfaces, so
  // a container cannot choose them.
  if (!class_.propertyBagOnly) {
    // IPersistStream's methods are the first ones of IPersistStreamInit.
    if (iid == IID_IPersistStreamInit || iid == IID_IPersistStream)
      return static_cast<IPersistStreamInit*>(this);
    if (iid == IID_IPersistStorage) return static_cast<IPersistStorage*>(this);
  }
  if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2)
    return static_cast<IProvideClassInfo2*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  if (iid == IID_ISpecifyPropertyPages) return static_cast<ISpecifyPropertyPages*>(this);
  return nullptr;
}

// --- IOleObject

HRESULT OleControl::SetClientSite(IOleClientSite* site) {
  clientSite_ = ComPtr<IOleClientSite>::Share(site);
  return S_OK;
}

HRESULT OleControl::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = ComPtr<IOleClientSite>(clientSite_).Detach();
  return S_OK;
}

HRESULT OleControl::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

// Saving comes first, while the control is still active, and the advise sinks hear of the closing
// last. Any option but OLECLOSE_NOSAVE saves a modified control without asking the user.
HRESULT OleControl::Close(DWORD saveOption) {
  if (saveOption != OLECLOSE_NOSAVE && modified_ && clientSite_) clientSite_->SaveObject();
  InPlaceDeactivate();
  if (adviseHolder_) adviseHolder_->SendOnClose();
  return S_OK;
}

HRESULT OleControl::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }

HRESULT OleControl::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT OleControl::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

HRESULT OleControl::GetClipboardData(DWORD, IDataObject** data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

// Standard verbs are handled first, then those in the class's table, then the rest. A table entry
// with the number of a standard verb handled in the switch therefore never reaches OnOtherVerb.
// The caller's site takes precedence over the stored one.
HRESULT OleControl::DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND parent,
                           LPCRECT position) {
  IOleClientSite* site = activeSite ? activeSite : clientSite_.Get();
  return Guarded([&]() -> HRESULT {
    switch (verb) {
      case OLEIVERB_PRIMARY:
        return OnPrimaryVerb(site, parent, position);
      case OLEIVERB_SHOW:
      case OLEIVERB_UIACTIVATE:
        return InPlaceActivate(site, position, true);
      case OLEIVERB_INPLACEACTIVATE:
        return InPlaceActivate(site, position, false);
      case OLEIVERB_HIDE:
        UIDeactivate();
        // The window is only hidden, not destroyed.
        if (window_) ShowWindow(window_, SW_HIDE);
        return S_OK;
      case OLEIVERB_PROPERTIES: {
        const ComPtr<IOleControlSite> controlSite = clientSite_.As<IOleControlSite>();
        return controlSite ? controlSite->ShowPropertyFrame() : E_NOTIMPL;
      }
      case OLEIVERB_DISCARDUNDOSTATE:
        return S_OK;
      default:
        break;
    }
    const ControlVerb* end = class_.verbs + class_.verbCount;
    if (class_.verbs &&
        std::any_of(class_.verbs, end, [verb](const ControlVerb& v) { return v.verb == verb; }))
      return OnOtherVerb(verb, site, parent, position);
    // Negative numbers are reserved for verbs defined by OLE, so an unknown one is refused instead
    // of running the primary verb.
    if (verb < 0) return E_NOTIMPL;
    // A verb the control does not know runs the primary one, and says so.
    const HRESULT hr = OnPrimaryVerb(site, parent, position);
    // A success code: an unknown verb 7 runs the primary verb, and the caller still learns that 7
    // was not recognized.
    return FAILED(hr) ? hr : OLEOBJ_S_INVALIDVERB;
  });
}

HRESULT OleControl::OnPrimaryVerb(IOleClientSite* site, HWND, const RECT* position) {
  return InPlaceActivate(site, position, true);
}

// The base carries out none of the verbs a class lists, so here they are reported as invalid.
HRESULT OleControl::OnOtherVerb(LONG, IOleClientSite*, HWND, const RECT*) {
  return OLEOBJ_S_INVALIDVERB;
}

HRESULT OleControl::EnumVerbs(IEnumOLEVERB** verbs) {
  return Guarded([&] {
    std::vector<VerbItem> items;
    // The names are loaded now, so the enumerator no longer depends on the class's table. A verb
    // without a string resource gets an empty name.
    for (size_t i = 0; i < class_.verbCount; ++i)
      items.push_back({class_.verbs[i].verb, ResourceString(class_.verbs[i].nameId)});
    return VerbEnumerator::Create(std::move(items), verbs);
  });
}

HRESULT OleControl::Update() { return S_OK; }
HRESULT OleControl::IsUpToDate() { return S_OK; }

HRESULT OleControl::GetUserClassID(CLSID* clsid) { return GetClassID(clsid); }

HRESULT OleControl::GetUserType(DWORD, LPOLESTR* name) {
  if (name) *name = nullptr;
  return OLE_S_USEREG;  // the registered name
}

HRESULT OleControl::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  return Guarded([&] {
    // OnSetExtent answers with the size the control takes, which is stored even if it is not the
    // one requested. Asked for 5000 x 3000, a control that answers 5000 x 2540 keeps the latter,
    // and the container gets E_FAIL.
    const SIZEL taken = OnSetExtent(*size);
    if (taken.cx != extent_.cx || taken.cy != extent_.cy) {
      extent_ = taken;
      modified_ = true;
    }
    // A control that keeps a size of its own refuses the container's.
    return taken.cx == size->cx && taken.cy == size->cy ? S_OK : E_FAIL;
  });
}

HRESULT OleControl::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = extent_;
  return S_OK;
}

HRESULT OleControl::Advise(IAdviseSink* sink, DWORD* connection) {
  MARLIN_RETURN_IF_FAILED(EnsureAdviseHolder());
  return adviseHolder_->Advise(sink, connection);
}

HRESULT OleControl::Unadvise(DWORD connection) {
  // The holder is made on first use, so without one there is no connection to end.
  return adviseHolder_ ? adviseHolder_->Unadvise(connection) : OLE_E_NOCONNECTION;
}

HRESULT OleControl::EnumAdvise(IEnumSTATDATA** advises) {
  if (!advises) return E_POINTER;
  *advises = nullptr;
  MARLIN_RETURN_IF_FAILED(EnsureAdviseHolder());
  return adviseHolder_->EnumAdvise(advises);
}

HRESULT OleControl::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (!status) return E_POINTER;
  *status = aspect == DVASPECT_CONTENT ? class_.miscStatus : 0;
  return S_OK;
}

HRESULT OleControl::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

// Must succeed before `adviseHolder_` is used; once the holder exists, further calls do nothing.
HRESULT OleControl::EnsureAdviseHolder() {
  return adviseHolder_ ? S_OK : CreateOleAdviseHolder(adviseHolder_.Receive());
}

// --- IOleControl: no mnemonics; the only ambient property read is UserMode, when needed.

HRESULT OleControl::GetControlInfo(CONTROLINFO* info) {
  if (!info) return E_POINTER;
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

HRESULT OleControl::OnMnemonic(MSG*) { return S_OK; }

HRESULT OleControl::OnAmbientPropertyChange(DISPID id) {
  // DISPID_UNKNOWN tells that several properties may have changed, UserMode possibly among them.
  if (id == DISPID_AMBIENT_USERMODE || id == DISPID_UNKNOWN) InvalidateControl();
  return S_OK;
}

HRESULT OleControl::FreezeEvents(BOOL) { return S_OK; }

// Asks the container whether the control is being used rather than designed. Without a site,
// without an IDispatch on it, or when the call fails, the answer is true.
bool OleControl::AmbientUserMode() const {
  const ComPtr<IDispatch> ambient = clientSite_.As<IDispatch>();
  if (!ambient) return true;
  Variant mode;
  DISPPARAMS none = {};
  if (FAILED(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT,
                             DISPATCH_PROPERTYGET, &none, mode.Get(), nullptr, nullptr)))
    return true;
  return mode.AsBool(true);
}

// --- What a control class uses

void OleControl::ApplyExtent(const SIZEL& requested) {
  // This is the way for a change that starts in the control: unlike SetExtent, it tells the
  // container and the view sink. An unchanged size ends here, with no notices and without marking
  // the control modified.
  const SIZEL taken = OnSetExtent(requested);
  if (taken.cx == extent_.cx && taken.cy == extent_.cy) return;
  extent_ = taken;
  modified_ = true;
  if (inPlaceSite_) {
    // The container places the object anew, and tells it through SetObjectRects.
    const SIZE pixels = PixelsFromHimetric(extent_);
    // Only a copy is changed, keeping the top left corner: with left at 10 and a width of 2540
    // HIMETRIC, right becomes 106 at 96 dpi. `position_` keeps its old value here.
    RECT position = position_;
    position.right = position.left + pixels.cx;
    position.bottom = position.top + pixels.cy;
    inPlaceSite_->OnPosRectChange(&position);
  } else if (clientSite_) {
    clientSite_->RequestNewObjectLayout();
  }
  SendViewChange();
}

void OleControl::InvalidateControl() {
  // No background erasing is needed, since drawing covers the whole window. The view sink is told
  // as well, for a container that draws the control itself.
  if (window_) InvalidateRect(window_, nullptr, FALSE);
  SendViewChange();
}

void OleControl::SendDataAndViewChange() {
  // The holder may fetch data from this object for its sinks during the call, so the new state
  // must be in place before it.
  if (dataAdviseHolder_) dataAdviseHolder_->SendOnDataChange(static_cast<IDataObject*>(this), 0, 0);
  SendViewChange();
}

void OleControl::SendViewChange() {
  // Sinks registered for other aspects, such as an icon, hear nothing.
  if (!viewSink_ || !(viewAspects_ & DVASPECT_CONTENT)) return;
  // The sink may call back into the control: it is kept alive here, not by the member.
  ComPtr<IAdviseSink> sink = viewSink_;
  // Dropped before the call, not after it: a sink that the callback newly registers would
  // otherwise be lost.
  if (viewFlags_ & ADVF_ONLYONCE) viewSink_.Reset();
  sink->OnViewChange(DVASPECT_CONTENT, -1);
}

}  // namespace marlin::ole
