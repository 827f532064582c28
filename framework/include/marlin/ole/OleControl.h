// The base of the project's ActiveX controls: everything a container such as Word uses to embed,
// persist, draw, activate in place and automate a control, so that a control class only says
// what it draws, what it persists, what its automation members do and how it answers its window.
//
// A control class derives from OleControl, hands the constructor a ControlClass that describes it
// (one static instance per class) and overrides the virtual functions below. It is created with
// marlin::com::CreateObject<T> and registered with the server kit as a control class.
//
// Persisted state, in a stream (IPersistStreamInit, and the "Contents" stream of IPersistStorage):
//   u32 property-set version (major << 16 | minor), i32 extent width, i32 extent height (HIMETRIC),
//   then the control's properties as its DoPropExchange lists them (PropertyExchange.h).
// In a property bag: "_Version", "_ExtentX", "_ExtentY", then the control's properties by name.
// A damaged stream does not fail the load: what cannot be read keeps its default.
#pragma once

#include <marlin/ComPtr.h>
#include <marlin/com/ComObject.h>
#include <marlin/ole/PropertyExchange.h>

#include <ocidl.h>
#include <olectl.h>
#include <oleidl.h>

#include <memory>

namespace marlin::ole {

class ConnectionPoint;

// One OLE verb a control offers beyond the standard ones; its name is a string resource of the
// control's module (an '&' marks the mnemonic).
struct ControlVerb {
  LONG verb;
  UINT nameId;
};

// What the base needs to know of a control class.
struct ControlClass {
  const CLSID* clsid;
  // The type library embedded in the module (TYPELIB resource 1; null when the control has none),
  // the control's dispatch interface and its event interface (null when it has none).
  const GUID* typeLibrary;
  const IID* dispatch;
  const IID* events;
  DWORD miscStatus;
  // The extent a new control starts with, in pixels of the screen.
  SIZE initialSizePixels;
  DWORD propertySetVersion;
  // The verbs EnumVerbs lists; the primary verb (0) is handled by OnPrimaryVerb.
  const ControlVerb* verbs;
  size_t verbCount;
  // The property pages ISpecifyPropertyPages names.
  const CLSID* const* propertyPages;
  size_t propertyPageCount;
  // A control whose data lives only in a property bag offers no stream or storage persistence.
  bool propertyBagOnly;
};

class OleControl : public com::ComObject,
                   public IDispatch,
                   public IOleObject,
                   public IOleInPlaceObject,
                   public IOleInPlaceActiveObject,
                   public IOleControl,
                   public IViewObject2,
                   public IDataObject,
                   public IPersistStreamInit,
                   public IPersistStorage,
                   public IPersistPropertyBag,
                   public IProvideClassInfo2,
                   public IConnectionPointContainer,
                   public ISpecifyPropertyPages {
 public:
  MARLIN_FORWARD_IUNKNOWN

  // The window class every control window of the module uses; unregister it when the module
  // unloads (from DllMain on DLL_PROCESS_DETACH), or its procedure would point into nothing.
  static void UnregisterWindowClass();

  // IDispatch: names and types from the control's type library; calls go to InvokeMember.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

  // IOleObject
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR application, LPCOLESTR object) override;
  HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD which, IMoniker* moniker) override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD reserved, IDataObject** data) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG message, IOleClientSite* activeSite, LONG index,
                                   HWND parent, LPCRECT position) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT STDMETHODCALLTYPE Update() override;
  HRESULT STDMETHODCALLTYPE IsUpToDate() override;
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* name) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advises) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* palette) override;

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window,
                                         BOOL frameWindow) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;

  // IOleControl
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* message) override;
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override;
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;

  // IViewObject2: the control draws itself into any device context through OnDraw.
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                                 HDC targetDc, HDC dc, LPCRECTL bounds, LPCRECTL windowBounds,
                                 BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                                 ULONG_PTR contArgument) override;
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD aspect, LONG index, void* aspectInfo,
                                        DVTARGETDEVICE* target, HDC targetDc,
                                        LOGPALETTE** colors) override;
  HRESULT STDMETHODCALLTYPE Freeze(DWORD aspect, LONG index, void* aspectInfo,
                                   DWORD* freeze) override;
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD freeze) override;
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target,
                                      LPSIZEL size) override;

  // IDataObject: the control's picture as a metafile (CF_METAFILEPICT), drawn by OnDraw.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                    DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advises) override;

  // IPersist, IPersistStreamInit, IPersistStorage, IPersistPropertyBag
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE InitNew(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE Load(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE Save(IStorage* storage, BOOL sameAsLoad) override;
  HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage* storage) override;
  HRESULT STDMETHODCALLTYPE HandsOffStorage() override;
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;

  // IProvideClassInfo2
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

  // IConnectionPointContainer: the event interface, whose sinks the control may fire.
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // ISpecifyPropertyPages
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

 protected:
  OleControl(IUnknown* outer, const ControlClass& controlClass);
  ~OleControl() override;

  IUnknown* FindInterface(REFIID iid) override;

  // --- What a control class supplies -----------------------------------------------------------

  // Draws the control into `dc` within `bounds`: its own window, the container's cached picture
  // (a metafile), a printer or any other device context the container hands to IViewObject::Draw.
  virtual void OnDraw(HDC dc, const RECT& bounds) = 0;

  // Exchanges the control's own properties, after the version and extent the base keeps.
  virtual void DoPropExchange(PropertyExchange& exchange);
  // The control's state in a stream (IPersistStreamInit, and IPersistStorage's "Contents"). The
  // default is the property set above; a control that keeps a persisted format of its own
  // overrides both, and its LoadState may fail the load.
  virtual HRESULT LoadState(IStream* stream);
  virtual HRESULT SaveState(IStream* stream);

  // Runs the automation member `id` of the dispatch interface (the stock DISPID_REFRESH and
  // DISPID_DOCLICK are the base's; DISPID_ABOUTBOX goes to OnAboutBox). Arguments come in
  // DISPPARAMS order (last first). DISP_E_MEMBERNOTFOUND for a member the control lacks.
  virtual HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                               UINT* argumentError);
  virtual void OnAboutBox() {}

  // The primary verb (also what a double click sends). The default activates the control in
  // place with its user interface; the result of that activation is the verb's.
  virtual HRESULT OnPrimaryVerb(IOleClientSite* site, HWND parent, const RECT* position);
  // Another verb of the control's list; OLEOBJ_S_INVALIDVERB by default.
  virtual HRESULT OnOtherVerb(LONG verb, IOleClientSite* site, HWND parent, const RECT* position);

  // The extent to take when the container (or the control itself) asks for `requested`, in
  // HIMETRIC. A control of fixed size answers its own.
  virtual SIZEL OnSetExtent(const SIZEL& requested) { return requested; }

  // The control's window: made on in-place activation, its messages offered to these handlers.
  // OnCreate returns false to fail the window's creation (and so the activation).
  virtual bool OnCreate() { return true; }
  virtual void OnDestroy() {}
  virtual void OnSetFocus() {}
  virtual void OnKillFocus() {}
  virtual void OnContextMenu(POINT /*screenPoint*/) {}
  virtual void OnCommand(WORD /*id*/) {}
  // Called after the base has repainted and told the container that the control's view and data
  // changed, once the control's user interface has been deactivated.
  virtual void OnUIDeactivated() {}
  // Every other message of the window; set *handled to keep the default handling away.
  virtual LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam, bool* handled);

  // --- What the base offers a control class ------------------------------------------------------

  HWND Window() const { return window_; }
  bool IsInPlaceActive() const { return inPlaceActive_; }
  bool IsUIActive() const { return uiActive_; }
  // The ambient UserMode of the container: true (run mode) when the site does not say.
  bool AmbientUserMode() const;
  IOleClientSite* ClientSite() const { return clientSite_.Get(); }
  SIZEL ExtentHimetric() const { return extent_; }
  // Asks the container for the control's fixed extent (through OnSetExtent).
  void ApplyExtent(const SIZEL& requested);
  // Repaints the control's window and tells the container its view changed.
  void InvalidateControl();
  // Tells the container that the control's data and view changed, so that it renews its cached
  // presentation.
  void SendDataAndViewChange();
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }
  bool IsModified() const { return modified_; }
  // Activates the control in place (making its window) and, when asked, with its user interface.
  // The window goes where the site's window context puts the object; `position` (the rectangle
  // that came with the verb, may be null) only stands in when the site gives an empty one.
  HRESULT InPlaceActivate(IOleClientSite* site, const RECT* position, bool withUserInterface);
  // The type library of the control class, loaded from the module once.
  ITypeLib* TypeLibrary() const;

 private:
  friend class ControlWindow;

  // The version, the extent, then the control's properties.
  void ExchangeState(PropertyExchange& exchange);
  // OnDraw with the device context's state saved and restored around it.
  void DrawInto(HDC dc, const RECT& bounds);
  // Takes the place the site gives the object and makes the window there; LeaveInPlace tells the
  // site the control left it.
  HRESULT EnterInPlace(IOleClientSite* clientSite, const RECT* position);
  void LeaveInPlace();
  HRESULT UIActivate();
  void SendViewChange();
  // The dispatch interface's type information, from TypeLibrary().
  HRESULT DispatchInfo(ITypeInfo** info) const;
  HRESULT EnsureAdviseHolder();
  HRESULT EnsureDataAdviseHolder();

  const ControlClass& class_;
  ComPtr<IOleClientSite> clientSite_;
  ComPtr<IOleInPlaceSite> inPlaceSite_;
  ComPtr<IOleInPlaceFrame> frame_;
  ComPtr<IOleInPlaceUIWindow> document_;
  ComPtr<IOleAdviseHolder> adviseHolder_;
  ComPtr<IDataAdviseHolder> dataAdviseHolder_;
  ComPtr<IAdviseSink> viewSink_;
  DWORD viewAspects_ = 0;
  DWORD viewFlags_ = 0;
  std::unique_ptr<ConnectionPoint> events_;
  HWND window_ = nullptr;
  // Where the window is, in its parent's client coordinates.
  RECT position_ = {};
  SIZEL extent_ = {};
  bool inPlaceActive_ = false;
  bool uiActive_ = false;
  bool modified_ = false;
};

}  // namespace marlin::ole
