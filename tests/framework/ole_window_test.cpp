// The control base with real windows: in-place activation in a site's window, the verbs, user
// interface deactivation telling the container's sinks, the window's messages reaching the
// control's handlers, the ambient UserMode, and the property page base.
#include "OleProbe.h"

#include <marlin/ole/PropertyPage.h>

#include <gtest/gtest.h>

#include <windowsx.h>

namespace {

using ole_testing::ComPtr;
using ole_testing::NewProbe;
using ole_testing::ParentWindow;
using ole_testing::Probe;
using ole_testing::Site;

constexpr RECT kPosition = {10, 20, 130, 68};

class OleControlWindow : public ole_testing::OleTest {
 protected:
  void SetUp() override {
    OleTest::SetUp();
    ASSERT_NE(nullptr, parent_.Get());
    probe_ = NewProbe();
    ASSERT_EQ(S_OK, probe_->SetClientSite(&site_));
  }
  void TearDown() override {
    probe_->Close(OLECLOSE_NOSAVE);
    probe_->SetClientSite(nullptr);
    probe_.Reset();
    OleTest::TearDown();
  }

  HRESULT DoVerb(LONG verb, const RECT& position = kPosition) {
    return probe_->DoVerb(verb, nullptr, &site_, 0, parent_.Get(), &position);
  }

  // The window's place in its parent's client area.
  RECT PlaceOf(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, parent_.Get(), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  ParentWindow parent_;
  Site site_{parent_.Get(), kPosition};
  ComPtr<Probe> probe_;
};

TEST_F(OleControlWindow, InPlaceActivationMakesAChildOfTheSiteWindowWhereTheSiteSays) {
  const RECT elsewhere = {0, 0, 300, 100};
  ASSERT_EQ(S_OK, DoVerb(OLEIVERB_INPLACEACTIVATE, elsewhere));
  EXPECT_EQ(1, site_.inPlaceActivations);
  EXPECT_EQ(0, site_.uiActivations);
  HWND window = nullptr;
  ASSERT_EQ(S_OK, probe_->GetWindow(&window));
  EXPECT_EQ(parent_.Get(), GetParent(window));
  const RECT place = PlaceOf(window);
  EXPECT_TRUE(EqualRect(&kPosition, &place));
  EXPECT_EQ(1, probe_->creations);
  EXPECT_TRUE(probe_->createdWithWindow);
  EXPECT_TRUE(probe_->createdInPlaceActive);

  ASSERT_EQ(S_OK, probe_->InPlaceDeactivate());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(nullptr, probe_->Window());
  EXPECT_EQ(1, probe_->destructions);
  EXPECT_EQ(1, site_.inPlaceDeactivations);
  EXPECT_FALSE(probe_->IsInPlaceActive());
}

TEST_F(OleControlWindow, ARefusedCreationFailsTheActivationAndTellsTheSite) {
  probe_->refuseCreation = true;
  EXPECT_TRUE(FAILED(DoVerb(OLEIVERB_INPLACEACTIVATE)));
  EXPECT_EQ(nullptr, probe_->Window());
  EXPECT_FALSE(probe_->IsInPlaceActive());
  EXPECT_EQ(1, site_.inPlaceDeactivations);
}

TEST_F(OleControlWindow, VerbsActivateOrGoToTheControl) {
  const struct {
    const char* what;
    LONG verb;
    HRESULT expected;
    int primaryVerbs;
    LONG otherVerb;
    bool active;
    bool uiActive;
  } kVerbs[] = {
      {"primary", OLEIVERB_PRIMARY, S_OK, 1, 0, true, true},
      {"the control's other verb", ole_testing::kOtherVerb, S_OK, 0, ole_testing::kOtherVerb, false,
       false},
      {"an unknown positive verb", 7, OLEOBJ_S_INVALIDVERB, 1, 0, true, true},
      {"show", OLEIVERB_SHOW, S_OK, 0, 0, true, true},
      {"UI activate", OLEIVERB_UIACTIVATE, S_OK, 0, 0, true, true},
      {"in-place activate", OLEIVERB_INPLACEACTIVATE, S_OK, 0, 0, true, false},
      {"an unknown negative verb", -99, E_NOTIMPL, 0, 0, false, false},
  };
  for (const auto& v : kVerbs) {
    SCOPED_TRACE(v.what);
    ComPtr<Probe> probe = NewProbe();
    const RECT position = {5, 5, 105, 45};
    EXPECT_EQ(v.expected, probe->DoVerb(v.verb, nullptr, &site_, 0, parent_.Get(), &position));
    EXPECT_EQ(v.primaryVerbs, probe->primaryVerbs);
    const RECT primaryPosition = v.primaryVerbs ? position : RECT{};
    EXPECT_TRUE(EqualRect(&primaryPosition, &probe->primaryPosition));
    EXPECT_EQ(v.otherVerb, probe->otherVerb);
    EXPECT_EQ(v.active, probe->IsInPlaceActive());
    EXPECT_EQ(v.uiActive, probe->IsUIActive());
    probe->Close(OLECLOSE_NOSAVE);
  }
  EXPECT_EQ(S_OK, DoVerb(OLEIVERB_PROPERTIES));
  EXPECT_EQ(1, site_.propertyFrames) << "the container shows the property frame";
}

TEST_F(OleControlWindow, UIDeactivationRepaintsAndTellsTheSinksThenTheControl) {
  ole_testing::AdviseSink sink;
  ASSERT_EQ(S_OK, probe_->SetAdvise(DVASPECT_CONTENT, 0, &sink));
  FORMATETC format = {CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
  DWORD connection = 0;
  ASSERT_EQ(S_OK, probe_->DAdvise(&format, ADVF_NODATA, &sink, &connection));
  probe_->watchedSink = &sink;

  ASSERT_EQ(S_OK, DoVerb(OLEIVERB_UIACTIVATE));
  EXPECT_EQ(1, site_.uiActivations);
  EXPECT_NE(nullptr, site_.activeObject);
  EXPECT_EQ(probe_->Window(), GetFocus());
  const int viewChangesBefore = sink.viewChanges;
  UpdateWindow(probe_->Window());
  const int drawsBefore = probe_->draws;

  ASSERT_EQ(S_OK, probe_->UIDeactivate());
  EXPECT_EQ(1, site_.uiDeactivations);
  EXPECT_EQ(nullptr, site_.activeObject);
  EXPECT_EQ(1, sink.dataChanges);
  EXPECT_EQ(viewChangesBefore + 1, sink.viewChanges);
  EXPECT_EQ(1, probe_->uiDeactivations);
  EXPECT_EQ(sink.changes(), probe_->changesSeenAtUIDeactivated) << "the sinks hear first";
  UpdateWindow(probe_->Window());
  EXPECT_EQ(drawsBefore + 1, probe_->draws) << "the window is repainted";
  EXPECT_TRUE(probe_->IsInPlaceActive());
  EXPECT_EQ(S_OK, probe_->DUnadvise(connection));
  // The sink goes with the test; the probe stays until TearDown.
  probe_->watchedSink = nullptr;
  ASSERT_EQ(S_OK, probe_->SetAdvise(DVASPECT_CONTENT, 0, nullptr));
}

TEST_F(OleControlWindow, TheWindowsMessagesReachTheHandlers) {
  ASSERT_EQ(S_OK, DoVerb(OLEIVERB_INPLACEACTIVATE));
  const HWND window = probe_->Window();
  ASSERT_NE(nullptr, window);

  SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(-5, 300));
  EXPECT_EQ(-5, probe_->contextPoint.x) << "a monitor left of the primary one";
  EXPECT_EQ(300, probe_->contextPoint.y);
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(32772, 0), 0);
  EXPECT_EQ(32772, probe_->command);

  SetFocus(window);
  EXPECT_EQ(1, probe_->focusGains);
  EXPECT_EQ(1, site_.focusReports);
  EXPECT_TRUE(probe_->IsUIActive()) << "the focus brings the user interface";

  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  RECT client = {};
  GetClientRect(window, &client);
  EXPECT_TRUE(EqualRect(&client, &probe_->drawnBounds));
}

TEST_F(OleControlWindow, AFixedExtentAppliedInPlaceAsksTheSiteForTheRectangle) {
  ASSERT_EQ(S_OK, DoVerb(OLEIVERB_INPLACEACTIVATE));
  probe_->fixedSize = true;
  probe_->fixedExtent = {2540, 1270};  // 96 x 48 pixels
  probe_->ApplyExtent({5000, 5000});
  const RECT expected = {kPosition.left, kPosition.top, kPosition.left + 96, kPosition.top + 48};
  EXPECT_TRUE(EqualRect(&expected, &site_.newPosition));
  EXPECT_EQ(S_OK, probe_->IsDirty());
}

TEST_F(OleControlWindow, AmbientUserModeComesFromTheSite) {
  const struct {
    Site::UserMode mode;
    bool expected;
  } kModes[] = {{Site::UserMode::kNone, true},
                {Site::UserMode::kRun, true},
                {Site::UserMode::kDesign, false}};
  for (const auto& m : kModes) {
    Site site(parent_.Get(), kPosition, m.mode);
    ComPtr<Probe> probe = NewProbe();
    ASSERT_EQ(S_OK, probe->SetClientSite(&site));
    EXPECT_EQ(m.expected, probe->AmbientUserMode()) << static_cast<int>(m.mode);
    probe->SetClientSite(nullptr);
  }
}

// A page over the test program's dialog template.
class ProbePage final : public marlin::ole::PropertyPage {
 public:
  explicit ProbePage(IUnknown* outer) : PropertyPage(outer, IDD_PROBE_PAGE, IDS_PAGE_TITLE) {}
  HWND initialized = nullptr;
  int applies = 0;

 protected:
  void OnInitDialog(HWND dialog) override { initialized = dialog; }
  void OnCommand(WORD id, WORD notification) override {
    if (id == IDC_PAGE_EDIT && notification == EN_CHANGE) SetDirty(true);
  }
  bool OnApply() override {
    ++applies;
    return true;
  }
};

class PageSite final : public IPropertyPageSite {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown || iid == IID_IPropertyPageSite ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override {
    statusFlags = flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override {
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override {
    *container = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

  DWORD statusFlags = 0;
};

TEST_F(OleControlWindow, APropertyPageShowsItsTemplateInTheFrameAndAppliesWhenDirty) {
  ComPtr<ProbePage> page(new ProbePage(nullptr));
  PROPPAGEINFO info = {};
  ASSERT_EQ(S_OK, page->GetPageInfo(&info));
  EXPECT_STREQ(L"Probe page", info.pszTitle);
  CoTaskMemFree(info.pszTitle);

  PageSite site;
  ASSERT_EQ(S_OK, page->SetPageSite(&site));
  IUnknown* objects[] = {probe_.As<IUnknown>().Get()};
  ASSERT_EQ(S_OK, page->SetObjects(1, objects));
  const RECT place = {8, 8, 8 + info.size.cx, 8 + info.size.cy};
  ASSERT_EQ(S_OK, page->Activate(parent_.Get(), &place, FALSE));
  const HWND dialog = page->initialized;
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ(parent_.Get(), GetParent(dialog));
  // The template is 120 x 60 dialog units in its font.
  RECT units = {0, 0, 120, 60};
  MapDialogRect(dialog, &units);
  EXPECT_EQ(units.right, info.size.cx);
  EXPECT_EQ(units.bottom, info.size.cy);

  EXPECT_EQ(S_FALSE, page->IsPageDirty());
  SetDlgItemTextW(dialog, IDC_PAGE_EDIT, L"changed");
  EXPECT_EQ(S_OK, page->IsPageDirty());
  EXPECT_TRUE(site.statusFlags & PROPPAGESTATUS_DIRTY);
  ASSERT_EQ(S_OK, page->Apply());
  EXPECT_EQ(1, page->applies);
  EXPECT_EQ(S_FALSE, page->IsPageDirty());

  ASSERT_EQ(S_OK, page->Deactivate());
  EXPECT_FALSE(IsWindow(dialog));
  page->SetObjects(0, nullptr);
  page->SetPageSite(nullptr);
}

}  // namespace
