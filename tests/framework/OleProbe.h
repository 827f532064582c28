// What the control base's tests share: a probe control that records what the base asks of it,
// and the container's side (site, frame, advise sink, property bag) as small stand-ins.
#pragma once

#include "OleProbe_h.h"
#include "OleProbeResources.h"

#include <marlin/Automation.h>
#include <marlin/ComPtr.h>
#include <marlin/ole/OleControl.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ole_testing {

using marlin::ComPtr;

constexpr COLORREF kProbeFill = RGB(0, 128, 255);
// A blob bound far beyond any test stream: only the stream's own length can keep a count short.
constexpr uint32_t kProbeBlobBound = 256u * 1024 * 1024;
constexpr uint32_t kProbeTextBound = 32;
constexpr DWORD kProbeVersion = 0x00020003;
constexpr DWORD kProbeMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE;
constexpr LONG kOtherVerb = 1;
constexpr SIZE kProbeSizePixels = {120, 48};

// Counts the notifications a container's sink hears.
class AdviseSink final : public IAdviseSink {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  // Lives on the test's stack.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override { ++dataChanges; }
  void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override { ++viewChanges; }
  void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
  void STDMETHODCALLTYPE OnSave() override {}
  void STDMETHODCALLTYPE OnClose() override {}

  int dataChanges = 0;
  int viewChanges = 0;
  // Both kinds together, for the order of events.
  int changes() const { return dataChanges + viewChanges; }
};

// Each test runs with OLE started and the test program as the server's module, whose resources
// hold the probe's type library, strings and page.
class OleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

extern const marlin::ole::ControlClass kProbeClass;
extern const marlin::ole::ControlClass kBagOnlyProbeClass;

// The control under test. Its fields are the tests' to set and read.
class Probe final : public marlin::ole::OleControl {
 public:
  explicit Probe(IUnknown* outer, const marlin::ole::ControlClass& controlClass = kProbeClass)
      : OleControl(outer, controlClass) {}

  // Persisted properties, with their defaults.
  int16_t shortValue = 7;
  int32_t longValue = -1;
  bool boolValue = false;
  std::vector<uint8_t> blob;
  std::wstring text = L"default";

  // The version DoPropExchange was given.
  DWORD exchangedVersion = 0;

  // Automation.
  int32_t number = 0;
  int aboutBoxes = 0;

  // A fixed extent, when set.
  bool fixedSize = false;
  SIZEL fixedExtent = {1000, 500};

  // What the base asked.
  int draws = 0;
  RECT drawnBounds = {};
  int primaryVerbs = 0;
  RECT primaryPosition = {};
  LONG otherVerb = 0;
  bool refuseCreation = false;
  int creations = 0;
  bool createdWithWindow = false;
  bool createdInPlaceActive = false;
  int destructions = 0;
  int focusGains = 0;
  POINT contextPoint = {};
  WORD command = 0;
  int uiDeactivations = 0;
  // Set from OnUIDeactivated: what `watchedSink` had heard of by then.
  const AdviseSink* watchedSink = nullptr;
  int changesSeenAtUIDeactivated = -1;

  using OleControl::AmbientUserMode;
  using OleControl::ApplyExtent;
  using OleControl::IsInPlaceActive;
  using OleControl::IsUIActive;
  using OleControl::Window;

 protected:
  void OnDraw(HDC dc, const RECT& bounds) override;
  void DoPropExchange(marlin::ole::PropertyExchange& exchange) override;
  HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                       UINT* argumentError) override;
  void OnAboutBox() override { ++aboutBoxes; }
  HRESULT OnPrimaryVerb(IOleClientSite* site, HWND parent, const RECT* position) override;
  HRESULT OnOtherVerb(LONG verb, IOleClientSite* site, HWND parent, const RECT* position) override;
  SIZEL OnSetExtent(const SIZEL& requested) override { return fixedSize ? fixedExtent : requested; }
  bool OnCreate() override;
  void OnDestroy() override { ++destructions; }
  void OnSetFocus() override { ++focusGains; }
  void OnContextMenu(POINT screenPoint) override { contextPoint = screenPoint; }
  void OnCommand(WORD id) override { command = id; }
  void OnUIDeactivated() override;
};

// A new probe, held by the returned pointer.
ComPtr<Probe> NewProbe(const marlin::ole::ControlClass& controlClass = kProbeClass);

// A property bag that hands back what it holds, in whatever type that is.
class PropertyBag final : public IPropertyBag {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override;
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override;

  std::map<std::wstring, marlin::Variant> values;
};

// The container's side of in-place activation: client site, in-place site and frame, control
// site, and the ambient UserMode when `userMode` says one.
class Site final : public IOleClientSite,
                   public IOleInPlaceSite,
                   public IOleInPlaceFrame,
                   public IOleControlSite,
                   public IDispatch {
 public:
  enum class UserMode { kNone, kRun, kDesign };
  Site(HWND parent, RECT position, UserMode userMode = UserMode::kNone)
      : parent_(parent), position_(position), userMode_(userMode) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override {
    ++layoutRequests;
    return S_OK;
  }

  // IOleWindow
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    ++inPlaceActivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override {
    ++uiActivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             RECT* position, RECT* clip,
                                             OLEINPLACEFRAMEINFO* info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override {
    ++uiDeactivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    ++inPlaceDeactivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(const RECT* position) override {
    newPosition = *position;
    return S_OK;
  }

  // IOleInPlaceUIWindow, IOleInPlaceFrame
  HRESULT STDMETHODCALLTYPE GetBorder(RECT*) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(const BORDERWIDTHS*) override {
    return INPLACE_E_NOTOOLSPACE;
  }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(const BORDERWIDTHS*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) override {
    activeObject = object;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, WORD) override { return S_FALSE; }

  // IOleControlSite
  HRESULT STDMETHODCALLTYPE OnControlInfoChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** control) override;
  HRESULT STDMETHODCALLTYPE TransformCoords(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*, DWORD) override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE OnFocus(BOOL focused) override {
    focusReports += focused ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShowPropertyFrame() override {
    ++propertyFrames;
    return S_OK;
  }

  // IDispatch: the ambient properties.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result,
                                   EXCEPINFO*, UINT*) override;

  int inPlaceActivations = 0;
  int uiActivations = 0;
  int uiDeactivations = 0;
  int inPlaceDeactivations = 0;
  int layoutRequests = 0;
  int focusReports = 0;
  int propertyFrames = 0;
  RECT newPosition = {};
  IOleInPlaceActiveObject* activeObject = nullptr;

 private:
  HWND parent_;
  RECT position_;
  UserMode userMode_;
};

// A visible top-level window for controls to live in.
class ParentWindow {
 public:
  ParentWindow();
  ~ParentWindow();
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
  HWND Get() const { return window_; }

 private:
  HWND window_;
};

}  // namespace ole_testing
