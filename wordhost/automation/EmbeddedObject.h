// The container's side of one embedded object: its client site, in-place site and frame, control
// site and ambient properties, and the advise sink that hears of its changes.
#pragma once

#include <ole2.h>
#include <ocidl.h>

#include <marlin/ComPtr.h>

#include <cstdint>
#include <vector>

namespace wordhost {

class EmbeddedObject final : public IOleClientSite,
                             public IOleInPlaceSite,
                             public IOleInPlaceFrame,
                             public IOleControlSite,
                             public IDispatch,
                             public IAdviseSink {
 public:
  // Creates the object of `clsid` in this process, initialised new (no data) or from the data it
  // saved before (through its stream, or a property bag when that is how it saved), with its
  // client site set first when it asks for that, and given extentHimetric unless that is null
  // (it then keeps the extent it has). Does not activate it. `container` is the document that holds
  // the object, which its site names as its container until the object is closed.
  static HRESULT Create(REFCLSID clsid, HWND parent, IOleContainer* container,
                        const SIZEL* extentHimetric, const std::vector<uint8_t>* data,
                        uint32_t persistence, marlin::ComPtr<EmbeddedObject>* out);

  // The object's extent in HIMETRIC as it tells it; false when it does not.
  bool Extent(SIZEL* himetric);
  // Gives the object an extent in HIMETRIC; one of a fixed size may refuse it.
  void SetExtent(SIZEL himetric);

  // Activates the object in place at `position` (parent's client coordinates): its window is made.
  HRESULT Activate(const RECT& position);
  void Deactivate();
  bool Active() const { return active_; }
  void MoveTo(const RECT& position);
  // The object's data as it saves it: through its stream, or as a property bag when it offers
  // only that (`persistence` tells which).
  HRESULT Save(std::vector<uint8_t>* data, uint32_t* persistence);
  // The object draws itself into `dc` at `bounds` (any device context, a printer's included).
  bool Draw(HDC dc, const RECT& bounds);
  // The object's picture as an enhanced metafile of `size` pixels, drawn by the object.
  std::vector<uint8_t> Picture(SIZE size);
  // The object's automation interface, with a reference for the caller; null when it has none.
  IDispatch* Automation();
  // Ends the object without saving; the site lets it go.
  void Close();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override;
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override;
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override;
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;

  // IOleWindow (both the in-place site and the frame answer with the host's window)
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override;

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnUIActivate() override;
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             RECT* position, RECT* clip,
                                             OLEINPLACEFRAMEINFO* info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override;
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
  HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* position) override;

  // IOleInPlaceUIWindow and IOleInPlaceFrame: the host has no toolbars or menus to share.
  HRESULT STDMETHODCALLTYPE GetBorder(RECT*) override;
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(const BORDERWIDTHS*) override;
  HRESULT STDMETHODCALLTYPE SetBorderSpace(const BORDERWIDTHS*) override;
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override;
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override;
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override;
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override;
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, WORD) override;

  // IOleControlSite
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override;
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override;
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) override;
  HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* himetric, POINTF* container,
                                            DWORD flags) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override;
  HRESULT STDMETHODCALLTYPE OnFocus(BOOL) override;
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override;

  // IDispatch: the ambient properties.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                   VARIANT* result, EXCEPINFO*, UINT*) override;

  // IAdviseSink
  void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override;
  void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override;
  void STDMETHODCALLTYPE OnRename(IMoniker*) override;
  void STDMETHODCALLTYPE OnSave() override;
  void STDMETHODCALLTYPE OnClose() override;

 private:
  EmbeddedObject(HWND parent, IOleContainer* container) : parent_(parent), container_(container) {}
  ~EmbeddedObject() = default;

  LONG refs_ = 1;
  HWND parent_;
  // Not counted: the document holds its objects and closes them before it goes.
  IOleContainer* container_;
  RECT position_ = {};
  bool active_ = false;
  DWORD adviseCookie_ = 0;
  marlin::ComPtr<IOleObject> object_;
};

}  // namespace wordhost
