// The test control that the host tests embed: created by ProgID from the test prefix, it
// persists its value, draws without a window, activates in place in a site's window and answers
// its properties by name.
#include <marlin/ByteOrder.h>
#include <marlin/ComPtr.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>
#include <oleidl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using marlin::ComPtr;

// The status is compared as one whole value, so an OLEMISC bit that is added or lost fails the
// test just as a changed one does.
constexpr DWORD kExpectedMiscStatus = 131473;

class TestControlTest : public ::testing::Test {
 protected:
  // OleInitialize answers S_FALSE when the thread is already initialized, so insisting on S_OK
  // also shows that the test before balanced its own call.
  void SetUp() override { ASSERT_EQ(S_OK, OleInitialize(nullptr)); }
  void TearDown() override { OleUninitialize(); }
};

// Gives a null pointer when the ProgID is not registered or the object cannot be created, so
// callers assert on the result first. ReceiveVoid drops the type: `iid` must be the interface id
// of T.
template <typename T>
ComPtr<T> CreateControl(REFIID iid) {
  ComPtr<T> control;
  CLSID clsid = {};
  if (SUCCEEDED(CLSIDFromProgID(L"Marlin.TestControl", &clsid)))
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, control.ReceiveVoid());
  return control;
}

// The HRESULT is dropped on purpose: `id` starts as DISPID_UNKNOWN, so a failed lookup comes back
// as that value and can be compared directly.
DISPID IdOf(IDispatch* dispatch, const wchar_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  return id;
}

// A property read by name; VT_EMPTY when it fails.
VARIANT GetProperty(IDispatch* dispatch, const wchar_t* name) {
  VARIANT result;
  // Invoke may fail without touching the result. Initializing it first is what makes a failure
  // read as VT_EMPTY.
  VariantInit(&result);
  DISPPARAMS none = {};
  dispatch->Invoke(IdOf(dispatch, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                   &result, nullptr, nullptr);
  // The caller owns the returned VARIANT and must clear it when it holds a string, as GetValue
  // does.
  return result;
}

std::wstring GetValue(IDispatch* dispatch) {
  VARIANT value = GetProperty(dispatch, L"Value");
  // Copies the characters before VariantClear frees the BSTR. A value of another type, or a failed
  // read, becomes a marker text that matches none of the expected values.
  std::wstring text = value.vt == VT_BSTR ? std::wstring(value.bstrVal) : L"<not a text>";
  VariantClear(&value);
  return text;
}

HRESULT PutProperty(IDispatch* dispatch, const wchar_t* name, const wchar_t* text) {
  VARIANT arg;
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(text);
  // Automation wants the new value of a property put passed as a named argument with this special
  // id, hence one argument and one name in `params`.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&arg, &named, 1, 1};
  const HRESULT hr = dispatch->Invoke(IdOf(dispatch, name), IID_NULL, LOCALE_USER_DEFAULT,
                                      DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  // Arguments stay the caller's after Invoke, so the BSTR is freed here whether or not the put
  // succeeded.
  VariantClear(&arg);
  return hr;
}

// Gives a null pointer when the stream cannot be created. TRUE hands the memory block to the
// stream, which frees it on its last release.
ComPtr<IStream> StreamOf(const std::vector<uint8_t>& bytes) {
  ComPtr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()))) return stream;
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  // Writing leaves the position at the end. Without the rewind Load would find no bytes, and each
  // damaged stream would fail for the wrong reason.
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  return stream;
}

// A saved control: version, length in UTF-16 units, then as many units as `units` holds.
std::vector<uint8_t> SavedBytes(uint32_t length, const std::wstring& units) {
  // Two 32-bit header fields take 8 bytes and each unit 2, so L"four" gives 16 bytes. `length` is
  // written as passed and may disagree with the units, which is how the damaged streams are made.
  std::vector<uint8_t> bytes(8 + units.size() * 2);
  marlin::ByteWriter writer(bytes.data(), bytes.size());
  writer.WriteU32(1).WriteU32(length);
  for (wchar_t unit : units) writer.WriteU16(static_cast<uint16_t>(unit));
  return bytes;
}

TEST_F(TestControlTest, MiscStatusAsRegistered) {
  ComPtr<IOleObject> control = CreateControl<IOleObject>(IID_IOleObject);
  ASSERT_TRUE(control);
  DWORD status = 0;
  ASSERT_EQ(S_OK, control->GetMiscStatus(DVASPECT_CONTENT, &status));
  EXPECT_EQ(kExpectedMiscStatus, status);
}

TEST_F(TestControlTest, ValueByNameThroughIDispatch) {
  ComPtr<IDispatch> control = CreateControl<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(control);
  // The odd capitals show that names are matched without regard to case. The id itself is fixed at
  // 1 as well.
  EXPECT_EQ(1, IdOf(control.Get(), L"vALUE"));
  EXPECT_EQ(DISPID_UNKNOWN, IdOf(control.Get(), L"NoSuchProperty"));
  EXPECT_EQ(L"initial", GetValue(control.Get()));
  ASSERT_EQ(S_OK, PutProperty(control.Get(), L"Value", L"changed"));
  EXPECT_EQ(L"changed", GetValue(control.Get()));
  // CreateCount can be read, as the activation test does, but a put to it must be refused.
  EXPECT_TRUE(FAILED(PutProperty(control.Get(), L"CreateCount", L"5")));
}

TEST_F(TestControlTest, ValueSurvivesSaveAndLoad) {
  ComPtr<IDispatch> saved = CreateControl<IDispatch>(IID_IDispatch);
  ASSERT_TRUE(saved);
  // One character lies within Latin-1 and one outside it, so saving in a narrow encoding would not
  // bring the text back intact.
  ASSERT_EQ(S_OK, PutProperty(saved.Get(), L"Value", L"kept \u00e9\u4e2d"));
  ComPtr<IPersistStreamInit> savedPersist;
  ASSERT_EQ(S_OK, saved->QueryInterface(IID_IPersistStreamInit, savedPersist.ReceiveVoid()));
  // IsDirty answers S_OK for changed and S_FALSE for unchanged. Both count as success, so the
  // exact codes are compared.
  EXPECT_EQ(S_OK, savedPersist->IsDirty());
  ComPtr<IStream> stream;
  ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()));
  // TRUE asks Save to clear the dirty flag, which the next check relies on.
  ASSERT_EQ(S_OK, savedPersist->Save(stream.Get(), TRUE));
  EXPECT_EQ(S_FALSE, savedPersist->IsDirty());

  ASSERT_EQ(S_OK, stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
  // Loading into a second, fresh control proves that the text came from the stream and not from
  // state left in the first one.
  ComPtr<IPersistStreamInit> loaded = CreateControl<IPersistStreamInit>(IID_IPersistStreamInit);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(S_OK, loaded->Load(stream.Get()));
  ComPtr<IDispatch> loadedDispatch;
  ASSERT_EQ(S_OK, loaded->QueryInterface(IID_IDispatch, loadedDispatch.ReceiveVoid()));
  EXPECT_EQ(L"kept \u00e9\u4e2d", GetValue(loadedDispatch.Get()));
}

TEST_F(TestControlTest, DamagedStreamsFailToLoad) {
  const std::vector<std::vector<uint8_t>> damaged = {
      {1, 0, 0},                      // a header cut short
      SavedBytes(10, L"four"),        // fewer units than the length says
      SavedBytes(0xFFFFFFFFu, L"x"),  // an absurd length
      SavedBytes(0x00100000u, L"x"),  // more than a megabyte of text
  };
  for (const auto& bytes : damaged) {
    // Each case gets a new control, so finding "initial" afterwards shows that the failed Load
    // left the value alone.
    ComPtr<IPersistStreamInit> control = CreateControl<IPersistStreamInit>(IID_IPersistStreamInit);
    ASSERT_TRUE(control);
    ComPtr<IStream> stream = StreamOf(bytes);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(FAILED(control->Load(stream.Get()))) << bytes.size() << " bytes";
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, control->QueryInterface(IID_IDispatch, dispatch.ReceiveVoid()));
    EXPECT_EQ(L"initial", GetValue(dispatch.Get()));
  }
}

// Collects the text of every EMR_EXTTEXTOUTW record.
int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM texts) {
  if (record->iType == EMR_EXTTEXTOUTW) {
    const auto* text = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
    // offString counts from the start of the record, not from the emrtext member, so the address
    // is built from the record pointer.
    const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) +
                                                         text->emrtext.offString);
    // The length comes from nChars because the text in a record need not end in a null character.
    reinterpret_cast<std::vector<std::wstring>*>(texts)->emplace_back(chars, text->emrtext.nChars);
  }
  // A nonzero result continues the enumeration; 0 would stop it at the first record.
  return 1;
}

TEST_F(TestControlTest, DrawsIntoAnEnhancedMetafile) {
  ComPtr<IViewObject2> control = CreateControl<IViewObject2>(IID_IViewObject2);
  ASSERT_TRUE(control);
  SIZEL extent = {};
  ASSERT_EQ(S_OK, control->GetExtent(DVASPECT_CONTENT, -1, nullptr, &extent));
  // Extents are in hundredths of a millimetre: 5080 by 2540 is 2 by 1 inches, which at 96 pixels
  // per inch is the 192 by 96 rectangle drawn into below.
  EXPECT_EQ(5080, extent.cx);
  EXPECT_EQ(2540, extent.cy);

  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(dc);
  const RECTL bounds = {0, 0, 192, 96};
  const HRESULT drawn = control->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds,
                                      nullptr, nullptr, 0);
  // The metafile is closed before the result of Draw is asserted, because a failed assertion
  // leaves the test at once and the device context would stay open.
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  ASSERT_EQ(S_OK, drawn);
  ASSERT_TRUE(metafile);
  std::vector<std::wstring> texts;
  EnumEnhMetaFile(nullptr, metafile, CollectText, &texts, nullptr);
  DeleteEnhMetaFile(metafile);
  // Exactly one record means that the label and the value are drawn with a single text call.
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ(L"Test control: initial", texts[0]);
}

// The container's side of in-place activation, as little as the control needs. It lives on the
// test's stack, so references do not decide its lifetime.
class FakeSite final : public IOleClientSite, public IOleInPlaceSite {
 public:
  FakeSite(HWND parent, RECT position) : parent_(parent), position_(position) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // Both bases derive from IUnknown, so a plain cast to it would be ambiguous. IUnknown is
    // always answered through IOleClientSite, which keeps the object's COM identity the same for
    // each query.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
      *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
      *out = static_cast<IOleInPlaceSite*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  // Fixed counts: nothing is tracked or deleted, and Release never reports 0. The test must
  // therefore detach the control before the site goes out of scope.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    *window = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // S_OK permits the activation; S_FALSE would turn it down.
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override {
    ++activations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  // Success with a null frame and document window tells the control that there is no frame to
  // share menus or toolbars with. The position is in the parent's client coordinates and the clip
  // rectangle covers the whole client area.
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT position, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO) override {
    *frame = nullptr;
    *doc = nullptr;
    *position = position_;
    GetClientRect(parent_, clip);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override {
    ++deactivations;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  int activations = 0;
  int deactivations = 0;

 private:
  // Borrowed: ParentWindow destroys it, so the parent has to outlive the site.
  HWND parent_;
  RECT position_;
};

class ParentWindow {
 public:
  // Uses the system's STATIC class, so no window class or procedure has to be registered. A failed
  // creation leaves a null handle, which the test asserts on.
  ParentWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"test container",
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
  ~ParentWindow() {
    if (window_) DestroyWindow(window_);
  }
  // A copy would destroy the same window twice.
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
  HWND Get() const { return window_; }

 private:
  HWND window_;
};

TEST_F(TestControlTest, InPlaceActivationMakesAChildWindowAndDeactivationDestroysIt) {
  // Declared first so that it is destroyed last, after the site and the control's pointers that
  // depend on the window.
  ParentWindow parent;
  ASSERT_TRUE(parent.Get());
  const RECT position = {10, 20, 210, 70};
  FakeSite site(parent.Get(), position);
  ComPtr<IOleObject> control = CreateControl<IOleObject>(IID_IOleObject);
  ASSERT_TRUE(control);
  ComPtr<IDispatch> dispatch;
  ComPtr<IOleInPlaceObject> inPlace;
  ASSERT_EQ(S_OK, control->QueryInterface(IID_IDispatch, dispatch.ReceiveVoid()));
  ASSERT_EQ(S_OK, control->QueryInterface(IID_IOleInPlaceObject, inPlace.ReceiveVoid()));
  // The control is given its site before the verb runs, since activation reports back through it.
  ASSERT_EQ(S_OK, control->SetClientSite(&site));

  ASSERT_EQ(S_OK,
            control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, parent.Get(), &position));
  EXPECT_EQ(1, site.activations);
  HWND window = nullptr;
  ASSERT_EQ(S_OK, inPlace->GetWindow(&window));
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(parent.Get(), GetParent(window));
  RECT placed = {};
  GetWindowRect(window, &placed);
  // GetWindowRect gives screen coordinates. Mapping both corners into the parent's client area,
  // with the RECT taken as two points, makes them comparable with `position`.
  MapWindowPoints(HWND_DESKTOP, parent.Get(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(position.left, placed.left);
  EXPECT_EQ(position.top, placed.top);
  EXPECT_EQ(position.right, placed.right);
  EXPECT_EQ(position.bottom, placed.bottom);

  VARIANT created = GetProperty(dispatch.Get(), L"WindowCreated");
  EXPECT_EQ(VT_BOOL, created.vt);
  // VARIANT_TRUE is -1, not 1, so the test compares with the constant.
  EXPECT_EQ(VARIANT_TRUE, created.boolVal);
  VARIANT count = GetProperty(dispatch.Get(), L"CreateCount");
  EXPECT_EQ(VT_I4, count.vt);
  EXPECT_EQ(1, count.lVal);

  ASSERT_EQ(S_OK, inPlace->InPlaceDeactivate());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(1, site.deactivations);
  created = GetProperty(dispatch.Get(), L"WindowCreated");
  EXPECT_EQ(VARIANT_FALSE, created.boolVal);
  count = GetProperty(dispatch.Get(), L"CreateCount");
  // Still 1 after the window is gone: the property counts windows created, not windows that exist.
  EXPECT_EQ(1, count.lVal);

  // Close and the null site make the control let go of `site`, whose lifetime its references do
  // not extend.
  control->Close(OLECLOSE_NOSAVE);
  control->SetClientSite(nullptr);
}

}  // namespace
