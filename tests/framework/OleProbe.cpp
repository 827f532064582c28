/*
 * Supplies both sides of an OLE control conversation for tests. The probe overrides the control
 * base's hooks, notes what it was asked in plain fields and, for several of them, passes the call
 * on to the base. Site, AdviseSink and PropertyBag answer as a container would, with fixed
 * replies, counters or stored values. They have constant reference counts, so the test that
 * declares them must keep them alive for as long as a control may hold them. OleTest has to start
 * OLE before any of this is used.
 */
#include "OleProbe.h"

#include <marlin/HResult.h>
#include <marlin/ScopedGdi.h>
#include <marlin/ScopedHandle.h>
#include <marlin/com/Module.h>
#include <marlin/ole/DispatchArguments.h>

namespace ole_testing {
namespace {

constexpr DISPID kDispidNumber = 1;
constexpr DISPID kDispidAdd = 2;

const marlin::ole::ControlVerb kVerbs[] = {{OLEIVERB_PRIMARY, IDS_PROBE_VERB},
                                           {kOtherVerb, IDS_OTHER_VERB}};
const CLSID* const kPages[] = {&CLSID_OleProbe, &DIID__DOleProbe};

// Starts from an all-zero structure, so a member not set here stays zero or null. The identifiers
// are held by address and must therefore outlive the class description, which objects of static
// storage do.
marlin::ole::ControlClass ProbeClass(bool propertyBagOnly) {
  marlin::ole::ControlClass c = {};
  c.clsid = &CLSID_OleProbe;
  c.typeLibrary = &LIBID_OleProbeLib;
  c.dispatch = &DIID__DOleProbe;
  c.events = &DIID__DOleProbeEvents;
  c.miscStatus = kProbeMiscStatus;
  c.initialSizePixels = kProbeSizePixels;
  c.propertySetVersion = kProbeVersion;
  c.verbs = kVerbs;
  c.verbCount = sizeof kVerbs / sizeof kVerbs[0];
  c.propertyPages = kPages;
  c.propertyPageCount = sizeof kPages / sizeof kPages[0];
  c.propertyBagOnly = propertyBagOnly;
  return c;
}

}  // namespace

const marlin::ole::ControlClass kProbeClass = ProbeClass(false);
const marlin::ole::ControlClass kBagOnlyProbeClass = ProbeClass(true);

void OleTest::SetUp() {
  // Exactly S_OK is wanted: S_FALSE would mean that OLE was already initialized on this thread,
  // for instance by a test that did not balance its calls.
  ASSERT_EQ(S_OK, OleInitialize(nullptr));
  marlin::com::Module::SetInstance(GetModuleHandleW(nullptr));
}

void OleTest::TearDown() { OleUninitialize(); }

// Keeps the bounds as received, so a test can compare them with what it asked the base to draw.
// The fill covers the whole rectangle, which makes any point clear of the text readable as
// kProbeFill.
void Probe::OnDraw(HDC dc, const RECT& bounds) {
  ++draws;
  drawnBounds = bounds;
  const marlin::ScopedBrush fill(CreateSolidBrush(kProbeFill));
  FillRect(dc, &bounds, fill.Get());
  // State the base must take back from the device context afterwards.
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, bounds.left + 2, bounds.top + 2, L"probe", 5);
}

// The defaults repeat the field initializers in the header (7, -1, false, "default"). Change both
// together, or a fresh probe and one loaded from an empty source would differ.
void Probe::DoPropExchange(marlin::ole::PropertyExchange& exchange) {
  exchangedVersion = exchange.Version();
  exchange.Short(L"Short", &shortValue, 7);
  exchange.Long(L"Long", &longValue, -1);
  exchange.Bool(L"Bool", &boolValue, false);
  exchange.Blob(L"Blob", &blob, kProbeBlobBound);
  exchange.Text(L"Text", &text, L"default", kProbeTextBound);
}

// Handles one property and one method, choosing by both id and flags. A known id with other flags,
// such as kDispidAdd with a property get, falls through to the base like an unknown id.
HRESULT Probe::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                            UINT* argumentError) {
  const marlin::ole::DispatchArguments arguments(params, argumentError);
  if (id == kDispidNumber && (flags & DISPATCH_PROPERTYPUT)) {
    MARLIN_RETURN_IF_FAILED(arguments.Expect(1));
    return arguments.Long(0, &number);
  }
  if (id == kDispidNumber && (flags & DISPATCH_PROPERTYGET)) {
    MARLIN_RETURN_IF_FAILED(arguments.Expect(0));
    marlin::ole::ResultLong(result, number);
    return S_OK;
  }
  if (id == kDispidAdd && (flags & DISPATCH_METHOD)) {
    int16_t first = 0, second = 0;
    MARLIN_RETURN_IF_FAILED(arguments.Expect(2));
    MARLIN_RETURN_IF_FAILED(arguments.Short(0, &first));
    MARLIN_RETURN_IF_FAILED(arguments.Short(1, &second));
    // The two int16_t values are promoted to int before the addition, so 32767 + 1 gives 32768 and
    // does not wrap.
    marlin::ole::ResultLong(result, first + second);
    return S_OK;
  }
  return OleControl::InvokeMember(id, flags, params, result, argumentError);
}

HRESULT Probe::OnPrimaryVerb(IOleClientSite* site, HWND parent, const RECT* position) {
  ++primaryVerbs;
  // Without a position the last recorded rectangle stays, so primaryVerbs is what tells that a
  // call came.
  if (position) primaryPosition = *position;
  return OleControl::OnPrimaryVerb(site, parent, position);
}

HRESULT Probe::OnOtherVerb(LONG verb, IOleClientSite*, HWND, const RECT*) {
  otherVerb = verb;
  return S_OK;
}

// Window and activation state are noted before the answer, so they can be checked for a refused
// creation too.
bool Probe::OnCreate() {
  ++creations;
  createdWithWindow = Window() != nullptr;
  createdInPlaceActive = IsInPlaceActive();
  return !refuseCreation;
}

void Probe::OnUIDeactivated() {
  ++uiDeactivations;
  // A snapshot taken during the callback shows order, which a final total could not: changes sent
  // later do not alter it. Without a watched sink the value stays at -1.
  if (watchedSink) changesSeenAtUIDeactivated = watchedSink->changes();
}

ComPtr<Probe> NewProbe(const marlin::ole::ControlClass& controlClass) {
  return ComPtr<Probe>(new Probe(nullptr, controlClass));
}

// --- AdviseSink, PropertyBag

HRESULT AdviseSink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = iid == IID_IUnknown || iid == IID_IAdviseSink ? static_cast<IAdviseSink*>(this) : nullptr;
  return *out ? S_OK : E_NOINTERFACE;
}

HRESULT PropertyBag::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out =
      iid == IID_IUnknown || iid == IID_IPropertyBag ? static_cast<IPropertyBag*>(this) : nullptr;
  return *out ? S_OK : E_NOINTERFACE;
}

HRESULT PropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
  const auto found = values.find(name);
  if (found == values.end()) return E_INVALIDARG;
  // VariantCopy clears its destination first, so the caller's VARIANT is made empty beforehand;
  // leftover bytes could otherwise be freed as a string or an interface. Any type the caller asked
  // for in it is ignored.
  VariantInit(value);
  return VariantCopy(value, found->second.Get());
}

HRESULT PropertyBag::Write(LPCOLESTR name, VARIANT* value) {
  marlin::Variant copy;
  // The copy is made before the map is touched, so a failed copy leaves an earlier value of that
  // name in place. A successful one replaces it.
  MARLIN_RETURN_IF_FAILED(VariantCopy(copy.Get(), value));
  values[name] = std::move(copy);
  return S_OK;
}

// --- Site

HRESULT Site::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Each cast selects one base's vtable. IOleWindow is inherited through both the in-place site
  // and the frame, so it has to be reached through a named one. With UserMode::kNone, IDispatch is
  // denied and the control sees a container without ambient properties.
  if (iid == IID_IUnknown || iid == IID_IOleClientSite)
    *out = static_cast<IOleClientSite*>(this);
  else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
    *out = static_cast<IOleInPlaceSite*>(this);
  else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
    *out = static_cast<IOleInPlaceFrame*>(this);
  else if (iid == IID_IOleControlSite)
    *out = static_cast<IOleControlSite*>(this);
  else if (iid == IID_IDispatch && userMode_ != UserMode::kNone)
    *out = static_cast<IDispatch*>(this);
  return *out ? S_OK : E_NOINTERFACE;
}

HRESULT Site::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT Site::GetContainer(IOleContainer** container) {
  *container = nullptr;
  return E_NOINTERFACE;
}

HRESULT Site::GetWindow(HWND* window) {
  *window = parent_;
  return S_OK;
}

// The parent window serves as both frame and document window; a null doc is how OLE expresses
// that. The clip rectangle is the parent's whole client area, in the same coordinates as the
// position.
HRESULT Site::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, RECT* position,
                               RECT* clip, OLEINPLACEFRAMEINFO* info) {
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

HRESULT Site::GetExtendedControl(IDispatch** control) {
  *control = nullptr;
  return E_NOTIMPL;
}

HRESULT Site::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

HRESULT Site::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                     UINT*) {
  // UserMode is the one ambient property offered. Automation booleans are -1 and 0, hence the
  // VARIANT_ constants and not TRUE.
  if (id != DISPID_AMBIENT_USERMODE || !result) return DISP_E_MEMBERNOTFOUND;
  V_VT(result) = VT_BOOL;
  V_BOOL(result) = userMode_ == UserMode::kRun ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// --- Windows

ParentWindow::ParentWindow()
    : window_(CreateWindowExW(0, L"STATIC", L"control base test",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 400, 300,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {}

ParentWindow::~ParentWindow() {
  if (window_) DestroyWindow(window_);
}

}  // namespace ole_testing
