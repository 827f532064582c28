// The control base without a window: drawing into device contexts, the metafile presentation,
// extents, verbs, automation through the type library, class information, the event connection
// point and the property pages.
#include "OleProbe.h"

#include <marlin/ScopedGdi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using marlin::Variant;
using ole_testing::ComPtr;
using ole_testing::NewProbe;
using ole_testing::Probe;

using OleControlTest = ole_testing::OleTest;

// A memory device context with a white bitmap of `size` pixels selected.
class Canvas {
 public:
  // A new bitmap's pixels are undefined, hence the white fill. The bitmap is made with 32 bits per
  // pixel because one compatible with a fresh memory context would be monochrome and lose the
  // probe's colour.
  explicit Canvas(SIZE size)
      : dc_(CreateCompatibleDC(nullptr)),
        bitmap_(CreateBitmap(size.cx, size.cy, 1, 32, nullptr)),
        selection_(dc_, bitmap_.Get()) {
    const RECT all = {0, 0, size.cx, size.cy};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // GDI does not delete a bitmap that is still selected, so the selection is undone first. The
  // bitmap itself goes after this body, when the members are destroyed.
  ~Canvas() {
    selection_.Deselect();
    DeleteDC(dc_);
  }
  // A copy would delete the same device context twice.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC Dc() const { return dc_; }

 private:
  // Members are initialised in this order, and the selection needs the context and the bitmap to
  // exist already.
  HDC dc_;
  marlin::ScopedBitmap bitmap_;
  marlin::ScopedSelection selection_;
};

// Draws the whole content (-1) with no target device, window bounds or continue callback, so the
// bounds and the context are all that a test varies.
HRESULT DrawProbe(Probe* probe, HDC dc, const RECTL& bounds) {
  return probe->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr,
                     0);
}

TEST_F(OleControlTest, DrawHandsAnyDeviceContextToOnDrawAndRestoresItsState) {
  ComPtr<Probe> probe = NewProbe();
  Canvas canvas({64, 32});
  // Differs from the default black, so the check below would also catch a context that was reset
  // to its defaults instead of restored.
  SetTextColor(canvas.Dc(), RGB(9, 9, 9));
  ASSERT_EQ(S_OK, DrawProbe(probe.Get(), canvas.Dc(), {4, 2, 60, 30}));
  EXPECT_EQ(1, probe->draws);
  EXPECT_EQ(4, probe->drawnBounds.left);
  EXPECT_EQ(30, probe->drawnBounds.bottom);
  // (30, 16) lies inside the bounds 4..60 by 2..30, and the canvas was white, so the colour there
  // can only come from OnDraw.
  EXPECT_EQ(ole_testing::kProbeFill, GetPixel(canvas.Dc(), 30, 16));
  EXPECT_EQ(RGB(9, 9, 9), GetTextColor(canvas.Dc())) << "OnDraw's changes are taken back";

  // The container's cached picture: a metafile.
  HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, recorder);
  const HRESULT drawn = DrawProbe(probe.Get(), recorder, {0, 0, 100, 40});
  // Closing turns the recording context into a metafile handle, which needs its own delete. Both
  // happen before the checks, so a failed one leaks nothing.
  DeleteEnhMetaFile(CloseEnhMetaFile(recorder));
  EXPECT_EQ(S_OK, drawn);
  EXPECT_EQ(2, probe->draws);
  EXPECT_EQ(100, probe->drawnBounds.right);

  // The aspect is refused although the bounds are null too, so it is the aspect's error that is
  // reported.
  EXPECT_EQ(DV_E_DVASPECT, probe->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, canvas.Dc(),
                                       nullptr, nullptr, nullptr, 0));
}

TEST_F(OleControlTest, TheDataObjectGivesAMetafileThatPlaysBackWhatOnDrawDrew) {
  ComPtr<Probe> probe = NewProbe();
  // An inch has 2540 HIMETRIC units, so at 96 dots per inch 2540 gives 96 pixels and 1270 gives
  // 48.
  SIZEL extent = {2540, 1270};  // 96 x 48 pixels
  ASSERT_EQ(S_OK, probe->SetExtent(DVASPECT_CONTENT, &extent));
  FORMATETC format = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  STGMEDIUM medium = {};
  ASSERT_EQ(S_OK, probe.As<IDataObject>()->GetData(&format, &medium));
  ASSERT_EQ(static_cast<DWORD>(TYMED_MFPICT), medium.tymed);
  METAFILEPICT picture = {};
  // This copies the structure, not the metafile: picture.hMF still belongs to the medium, which
  // therefore is released only after the picture has been played.
  if (auto* locked = static_cast<METAFILEPICT*>(GlobalLock(medium.hMetaFilePict))) {
    picture = *locked;
    GlobalUnlock(medium.hMetaFilePict);
  }
  EXPECT_EQ(MM_ANISOTROPIC, picture.mm);
  EXPECT_EQ(2540, picture.xExt);
  EXPECT_EQ(1270, picture.yExt);
  EXPECT_EQ(0, probe->drawnBounds.left);
  EXPECT_EQ(96, probe->drawnBounds.right);
  EXPECT_EQ(48, probe->drawnBounds.bottom);

  // Played into 40 x 20 pixels, the picture fills them with OnDraw's colour.
  Canvas canvas({40, 20});
  // The viewport extent has an effect only in a scalable mapping mode; under MM_TEXT the next call
  // would be ignored and the picture would not shrink to 40 x 20.
  SetMapMode(canvas.Dc(), MM_ANISOTROPIC);
  SetViewportExtEx(canvas.Dc(), 40, 20, nullptr);
  ASSERT_TRUE(PlayMetaFile(canvas.Dc(), picture.hMF));
  // GetPixel takes logical coordinates, so MM_TEXT is restored to make them pixels again.
  SetMapMode(canvas.Dc(), MM_TEXT);
  // One point near the lower left corner and one near the upper right: a picture scaled wrongly in
  // either direction would leave one of them white.
  EXPECT_EQ(ole_testing::kProbeFill, GetPixel(canvas.Dc(), 1, 18));
  EXPECT_EQ(ole_testing::kProbeFill, GetPixel(canvas.Dc(), 38, 1));
  ReleaseStgMedium(&medium);
}

TEST_F(OleControlTest, TheDataObjectOffersOnlyTheMetafilePicture) {
  ComPtr<IDataObject> data = NewProbe().As<IDataObject>();
  // The medium is a set of bits, so the second row passes because one of its two bits fits. The
  // last three rows are refused for the format, the aspect and the medium, each with its own
  // error.
  const struct {
    FORMATETC format;
    HRESULT expected;
  } kFormats[] = {
      {{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT}, S_OK},
      {{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_MFPICT}, S_OK},
      {{CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF}, DV_E_FORMATETC},
      {{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT}, DV_E_DVASPECT},
      {{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_TYMED},
  };
  // Each row is copied because QueryGetData takes a pointer to a non-const FORMATETC.
  for (auto f : kFormats) EXPECT_EQ(f.expected, data->QueryGetData(&f.format)) << f.format.cfFormat;

  ComPtr<IEnumFORMATETC> formats;
  ASSERT_EQ(S_OK, data->EnumFormatEtc(DATADIR_GET, formats.Receive()));
  FORMATETC listed[2] = {};
  ULONG count = 0;
  // Asking for two and getting S_FALSE with a count of one shows that the list ends after the
  // metafile picture.
  EXPECT_EQ(S_FALSE, formats->Next(2, listed, &count));
  ASSERT_EQ(1u, count);
  EXPECT_EQ(CF_METAFILEPICT, listed[0].cfFormat);
  EXPECT_EQ(static_cast<DWORD>(TYMED_MFPICT), listed[0].tymed);
}

TEST_F(OleControlTest, AFixedSizeControlKeepsItsExtent) {
  const struct {
    bool fixed;
    HRESULT expected;
    LONG width;
  } kCases[] = {{false, S_OK, 3000}, {true, E_FAIL, 1000}};
  // Both probes are asked for 3000 x 2000. The free one takes it; the fixed one answers E_FAIL and
  // must still report its initial width of 1000.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixed);
    ComPtr<Probe> probe = NewProbe();
    probe->fixedSize = c.fixed;
    SIZEL requested = {3000, 2000};
    EXPECT_EQ(c.expected, probe->SetExtent(DVASPECT_CONTENT, &requested));
    SIZEL object = {}, view = {};
    ASSERT_EQ(S_OK, probe.As<IOleObject>()->GetExtent(DVASPECT_CONTENT, &object));
    // The extent can be read through two interfaces, and a container may use either, so both have
    // to agree.
    ASSERT_EQ(S_OK, probe.As<IViewObject2>()->GetExtent(DVASPECT_CONTENT, -1, nullptr, &view));
    EXPECT_EQ(c.width, object.cx);
    EXPECT_EQ(c.width, view.cx);
    EXPECT_EQ(DV_E_DVASPECT, probe->SetExtent(DVASPECT_ICON, &requested));
  }
}

TEST_F(OleControlTest, EnumVerbsListsTheClassVerbsWithTheirNames) {
  ComPtr<IEnumOLEVERB> verbs;
  ASSERT_EQ(S_OK, NewProbe().As<IOleObject>()->EnumVerbs(verbs.Receive()));
  // The order of the next steps matters: the clone is taken after one verb was skipped and so
  // starts at the second, and resetting the original afterwards must not move the clone.
  ASSERT_EQ(S_OK, verbs->Skip(1));
  ComPtr<IEnumOLEVERB> clone;
  ASSERT_EQ(S_OK, verbs->Clone(clone.Receive()));
  ASSERT_EQ(S_OK, verbs->Reset());
  const struct {
    IEnumOLEVERB* enumerator;
    std::vector<std::pair<LONG, std::wstring>> expected;
  } kLists[] = {
      {verbs.Get(), {{OLEIVERB_PRIMARY, L"&Probe"}, {ole_testing::kOtherVerb, L"&Other"}}},
      {clone.Get(), {{ole_testing::kOtherVerb, L"&Other"}}}};
  for (const auto& list : kLists) {
    OLEVERB listed[3] = {};
    ULONG count = 0;
    // Three is more than either list holds, so S_FALSE and the count together show where the list
    // ends.
    EXPECT_EQ(S_FALSE, list.enumerator->Next(3, listed, &count));
    ASSERT_EQ(list.expected.size(), count);
    for (ULONG i = 0; i < count; ++i) {
      EXPECT_EQ(list.expected[i].first, listed[i].lVerb);
      EXPECT_EQ(list.expected[i].second, listed[i].lpszVerbName);
      EXPECT_EQ(static_cast<DWORD>(OLEVERBATTRIB_ONCONTAINERMENU), listed[i].grfAttribs);
      // The enumerator allocates the names with the task allocator, and the caller has to free
      // them.
      CoTaskMemFree(listed[i].lpszVerbName);
    }
  }
}

DISPID IdOf(IDispatch* dispatch, const wchar_t* name, HRESULT* hr = nullptr) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  // A value no test expects, so that a lookup which leaves the identifier unwritten is noticed.
  // For an unknown name the call itself has to store DISPID_UNKNOWN.
  DISPID id = 12345;
  const HRESULT result = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (hr) *hr = result;
  return id;
}

TEST_F(OleControlTest, NamesAndTypeInformationComeFromTheTypeLibrary) {
  ComPtr<IDispatch> dispatch = NewProbe().As<IDispatch>();
  // "nUMBER" and "doclick" are spelled with odd case on purpose: names are matched without regard
  // to it.
  const struct {
    const wchar_t* name;
    DISPID id;
  } kNames[] = {{L"nUMBER", 1},
                {L"Add", 2},
                {L"Refresh", DISPID_REFRESH},
                {L"doclick", DISPID_DOCLICK},
                {L"AboutBox", DISPID_ABOUTBOX}};
  for (const auto& n : kNames) EXPECT_EQ(n.id, IdOf(dispatch.Get(), n.name)) << n.name;
  HRESULT hr = S_OK;
  EXPECT_EQ(DISPID_UNKNOWN, IdOf(dispatch.Get(), L"Missing", &hr));
  EXPECT_EQ(DISP_E_UNKNOWNNAME, hr);

  UINT count = 0;
  ASSERT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
  EXPECT_EQ(1u, count);
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(S_OK, dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Receive()));
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
  EXPECT_EQ(DIID__DOleProbe, attributes->guid);
  EXPECT_EQ(TKIND_DISPATCH, attributes->typekind);
  // The attributes belong to the type information that returned them and go back to it, before
  // `info` is used again for the next call.
  info->ReleaseTypeAttr(attributes);
  // There is one type information, at index 0, so 1 is the first index out of range.
  EXPECT_EQ(DISP_E_BADINDEX, dispatch->GetTypeInfo(1, LOCALE_USER_DEFAULT, info.Receive()));

  // The dispatch interface's own identifier reaches IDispatch too.
  ComPtr<IUnknown> byDispinterface;
  EXPECT_EQ(S_OK, dispatch->QueryInterface(DIID__DOleProbe, byDispinterface.ReceiveVoid()));
}

struct Call {
  const char* what;
  DISPID id;
  WORD flags;
  std::vector<Variant> arguments;  // in the caller's order
  HRESULT expected;
  // Also 0 for the calls that fail or return nothing, as their result stays empty and reads as 0.
  long result;
  UINT argumentError;  // 99: not set
};

HRESULT Invoke(IDispatch* dispatch, const Call& call, Variant* result, UINT* argumentError) {
  std::vector<VARIANT> reversed;
  // DISPPARAMS wants the last argument first, so Add(2, 3) is passed as {3, 2}. The VARIANTs are
  // plain copies that share any string with `call`, which still owns it; they must not be cleared
  // here.
  for (auto it = call.arguments.rbegin(); it != call.arguments.rend(); ++it)
    reversed.push_back(*it->Get());
  // Automation marks the new value of a property put as a named argument with this identifier. The
  // other calls pass no named arguments.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  if (call.flags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  return dispatch->Invoke(call.id, IID_NULL, LOCALE_USER_DEFAULT, call.flags, &params,
                          result->Get(), nullptr, argumentError);
}

TEST_F(OleControlTest, InvokeDispatchesByDispid) {
  ole_testing::AdviseSink sink;  // outlives the probe, which holds it
  ComPtr<Probe> probe = NewProbe();
  ComPtr<IDispatch> dispatch = probe.As<IDispatch>();
  ASSERT_EQ(S_OK, probe->SetAdvise(DVASPECT_CONTENT, 0, &sink));
  // The calls run in order on a single probe: the get reads the 41 that the put before it stored,
  // converted from text. Rows cannot be reordered freely.
  const Call kCalls[] = {
      {"put Number", 1, DISPATCH_PROPERTYPUT, {Variant(L"41")}, S_OK, 0, 99},
      {"get Number", 1, DISPATCH_PROPERTYGET, {}, S_OK, 41, 99},
      {"Add", 2, DISPATCH_METHOD, {Variant(2), Variant(3)}, S_OK, 5, 99},
      {"Add, one argument", 2, DISPATCH_METHOD, {Variant(2)}, DISP_E_BADPARAMCOUNT, 0, 99},
      // The first argument, which DISPPARAMS holds last.
      {"Add, not a number",
       2,
       DISPATCH_METHOD,
       {Variant(L"x"), Variant(3)},
       DISP_E_TYPEMISMATCH,
       0,
       1},
      {"Refresh", DISPID_REFRESH, DISPATCH_METHOD, {}, S_OK, 0, 99},
      {"DoClick", DISPID_DOCLICK, DISPATCH_METHOD, {}, S_OK, 0, 99},
      {"AboutBox", DISPID_ABOUTBOX, DISPATCH_METHOD, {}, S_OK, 0, 99},
      {"AboutBox with an argument",
       DISPID_ABOUTBOX,
       DISPATCH_METHOD,
       {Variant(1)},
       DISP_E_BADPARAMCOUNT,
       0,
       99},
      {"no such member", 99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0, 99},
  };
  for (const Call& call : kCalls) {
    Variant result;
    // 99 is no index these calls could report, so finding it afterwards shows that the argument
    // error was left alone.
    UINT argumentError = 99;
    EXPECT_EQ(call.expected, Invoke(dispatch.Get(), call, &result, &argumentError)) << call.what;
    EXPECT_EQ(call.result, result.AsLong()) << call.what;
    EXPECT_EQ(call.argumentError, argumentError) << call.what;
  }
  // The sink was attached before the first call, so a count of one covers the whole table,
  // including the put of Number.
  EXPECT_EQ(1, sink.viewChanges) << "Refresh repaints";
  // The call with a surplus argument must have been refused before it opened a second box.
  EXPECT_EQ(1, probe->aboutBoxes);

  Variant result;
  DISPPARAMS none = {};
  // The same property get succeeded above with IID_NULL. The reserved interface argument is the
  // difference that makes it fail.
  EXPECT_EQ(DISP_E_UNKNOWNINTERFACE,
            dispatch->Invoke(1, IID_IDispatch, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                             result.Get(), nullptr, nullptr));
}

TEST_F(OleControlTest, ClassInformationNamesTheCoclassAndTheEventInterface) {
  ComPtr<IProvideClassInfo2> provider = NewProbe().As<IProvideClassInfo2>();
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(S_OK, provider->GetClassInfo(info.Receive()));
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
  EXPECT_EQ(CLSID_OleProbe, attributes->guid);
  EXPECT_EQ(TKIND_COCLASS, attributes->typekind);
  info->ReleaseTypeAttr(attributes);
  GUID events = GUID_NULL;
  ASSERT_EQ(S_OK, provider->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events));
  EXPECT_EQ(DIID__DOleProbeEvents, events);
  // The kind one past the known one stands for a request the control does not understand.
  EXPECT_EQ(E_INVALIDARG, provider->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID + 1, &events));
}

// An event sink: it answers the event interface.
class EventSink final : public IDispatch {
 public:
  explicit EventSink(REFIID events) : events_(events) {}
  // Hands itself out without counting a reference, since the sink's lifetime is not counted at
  // all.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown || iid == IID_IDispatch || iid == events_
               ? static_cast<IDispatch*>(this)
               : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  // Fixed answers, because the tests keep the sink on the stack and a Release must not destroy it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return S_OK;
  }

 private:
  // Decides whom the sink can serve: with the probe's event interface Advise accepts it, with an
  // unrelated one it does not.
  IID events_;
};

std::vector<DWORD> CookiesOf(IConnectionPoint* point, IUnknown* expectedSink) {
  std::vector<DWORD> cookies;
  ComPtr<IEnumConnections> connections;
  if (FAILED(point->EnumConnections(connections.Receive()))) return cookies;
  CONNECTDATA data = {};
  // The fetched count may be null because a single element is asked for; S_OK then means that
  // `data` was filled.
  while (connections->Next(1, &data, nullptr) == S_OK) {
    // An enumerated connection carries a reference on its sink that the receiver has to release.
    ComPtr<IUnknown> sink(data.pUnk);
    // Plain pointers can be compared here because EventSink returns the same address for each
    // interface it answers.
    if (sink.Get() == expectedSink) cookies.push_back(data.dwCookie);
  }
  return cookies;
}

TEST_F(OleControlTest, TheEventConnectionPointKeepsItsSinks) {
  ComPtr<IConnectionPointContainer> container = NewProbe().As<IConnectionPointContainer>();
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(S_OK, container->FindConnectionPoint(DIID__DOleProbeEvents, point.Receive()));
  EXPECT_EQ(CONNECT_E_NOCONNECTION,
            container->FindConnectionPoint(DIID__DOleProbe, ComPtr<IConnectionPoint>().Receive()));
  IID iid = GUID_NULL;
  ASSERT_EQ(S_OK, point->GetConnectionInterface(&iid));
  EXPECT_EQ(DIID__DOleProbeEvents, iid);
  ComPtr<IConnectionPointContainer> owner;
  ASSERT_EQ(S_OK, point->GetConnectionPointContainer(owner.Receive()));
  // COM promises a stable identity for IUnknown alone, so both sides are converted before the
  // pointers are compared.
  EXPECT_EQ(container.As<IUnknown>().Get(), owner.As<IUnknown>().Get());

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(S_OK, container->EnumConnectionPoints(points.Receive()));
  IConnectionPoint* listed[2] = {};
  ULONG count = 0;
  EXPECT_EQ(S_FALSE, points->Next(2, listed, &count));
  ASSERT_EQ(1u, count);
  ComPtr<IConnectionPoint> listedPoint(listed[0]);
  EXPECT_EQ(point.Get(), listedPoint.Get());

  // Destroyed before the container and the point declared above it, so it has to be disconnected
  // before the test ends.
  EventSink sink(DIID__DOleProbeEvents);
  DWORD cookie = 0;
  ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));
  EXPECT_EQ(std::vector<DWORD>{cookie}, CookiesOf(point.Get(), &sink));
  EXPECT_EQ(S_OK, point->Unadvise(cookie));
  EXPECT_TRUE(CookiesOf(point.Get(), &sink).empty());
  // The cookie was valid a moment ago; using it twice must be reported rather than ignored.
  EXPECT_EQ(CONNECT_E_NOCONNECTION, point->Unadvise(cookie));
  // It still answers IUnknown and IDispatch, so the refusal shows that the point insists on its
  // own event interface.
  EventSink stranger(IID_IPropertyBag);
  EXPECT_EQ(CONNECT_E_CANNOTCONNECT, point->Advise(&stranger, &cookie));
}

TEST_F(OleControlTest, PropertyPagesAndMiscStatusComeFromTheClass) {
  ComPtr<Probe> probe = NewProbe();
  CAUUID pages = {};
  ASSERT_EQ(S_OK, probe.As<ISpecifyPropertyPages>()->GetPages(&pages));
  ASSERT_EQ(2u, pages.cElems);
  EXPECT_EQ(CLSID_OleProbe, pages.pElems[0]);
  EXPECT_EQ(DIID__DOleProbe, pages.pElems[1]);
  // GetPages returns an array from the task allocator, which the caller frees.
  CoTaskMemFree(pages.pElems);
  DWORD status = 0;
  ASSERT_EQ(S_OK, probe.As<IOleObject>()->GetMiscStatus(DVASPECT_CONTENT, &status));
  EXPECT_EQ(ole_testing::kProbeMiscStatus, status);
}

}  // namespace
