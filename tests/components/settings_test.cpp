// The window settings objects, created through the registered server.
#include "GuiDriver.h"

#include <VekComponents.h>
#include <marlin/ComPtr.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

namespace {

using marlin::ComPtr;

// The interface id must be the one of T, because the pointer passes through void** and the
// compiler cannot check the match. EXPECT is used because the ASSERT macros return without a value
// and so cannot stand in a function that returns one.
template <typename T>
ComPtr<T> Create(const CLSID& clsid, const IID& iid) {
  ComPtr<T> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.ReceiveVoid()),
            S_OK);
  return object;
}

// Asks the same object for another of its interfaces. The result holds a reference of its own, so
// it stays valid even when the pointer it came from is released first. As above, the id must
// belong to T.
template <typename T, typename From>
ComPtr<T> As(const ComPtr<From>& from, const IID& iid) {
  ComPtr<T> to;
  EXPECT_EQ(from->QueryInterface(iid, to.ReceiveVoid()), S_OK);
  return to;
}

// A stand-in image that only counts its references.
class CountedImage final : public IVekSigImage {
 public:
  // Since every query fails, the settings can keep this image only by storing the given pointer
  // and calling AddRef on it.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetSize(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetExtent(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetResolution(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Draw(HDC, const RECT*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IVekSigImage**) override { return E_NOTIMPL; }
  // The 1 stands for the test's own reference. The object lives on the stack and Release does not
  // delete it, so the count can still be read after the settings are gone.
  ULONG refs = 1;
};

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(Settings, NewWindowSettingsHoldTheDefaults) {
  auto settings = Create<IVekWinSettings>(CLSID_VekDefaultWinSettings, IID_IVekWinSettings);
  // The outputs start with values that are not the defaults, so a getter that returns S_OK without
  // writing anything would be noticed.
  LONG pen[2] = {-1, -1};
  ASSERT_EQ(settings->GetPen(pen), S_OK);
  EXPECT_EQ(pen[0], 0);
  EXPECT_EQ(pen[1], 50);
  EXPECT_EQ(settings->GetPen(nullptr), E_POINTER);

  auto tablet = As<IVekTabletSettings>(settings, IID_IVekTabletSettings);
  LONG mode = 0;
  ASSERT_EQ(tablet->GetMode(&mode), S_OK);
  EXPECT_EQ(mode, 1);
  // A new object answers S_OK with a null frame. This differs from a null frame set explicitly
  // with FALSE, which gives S_FALSE in the next test.
  HWND frame = reinterpret_cast<HWND>(1);
  EXPECT_EQ(tablet->GetFrameWindow(&frame), S_OK);
  EXPECT_EQ(frame, nullptr);
  IVekInputDevice* device = reinterpret_cast<IVekInputDevice*>(1);
  // Nothing has been set yet, which is reported as E_UNEXPECTED, while a null out pointer is
  // E_POINTER. The image getter below keeps the same distinction.
  EXPECT_EQ(tablet->GetInputDevice(&device), E_UNEXPECTED);
  EXPECT_EQ(tablet->GetFrameWindow(nullptr), E_POINTER);
  EXPECT_EQ(tablet->GetMode(nullptr), E_POINTER);
  EXPECT_EQ(tablet->GetInputDevice(nullptr), E_POINTER);

  auto images = As<IVekImageSettings>(settings, IID_IVekImageSettings);
  IVekSigImage* image = nullptr;
  EXPECT_EQ(images->GetImage(&image), E_UNEXPECTED);
  EXPECT_EQ(images->GetImage(nullptr), E_POINTER);
}

TEST_F(Settings, FrameWindowAndUseParent) {
  auto edit = Create<IVekWinSettingsEdit>(CLSID_VekDefaultWinSettings, IID_IVekWinSettingsEdit);
  // Both interfaces belong to one object, so what is written through the edit interface can be
  // read back through this one.
  auto tablet = As<IVekTabletSettings>(edit, IID_IVekTabletSettings);
  HWND frame = reinterpret_cast<HWND>(1);
  ASSERT_EQ(edit->SetFrameWindow(nullptr, FALSE), S_OK);
  EXPECT_EQ(tablet->GetFrameWindow(&frame), S_FALSE);
  EXPECT_EQ(frame, nullptr);
  // Not a real window. The settings must store the handle as it is, without checking that it
  // exists.
  HWND some = reinterpret_cast<HWND>(0x1234);
  ASSERT_EQ(edit->SetFrameWindow(some, FALSE), S_OK);
  EXPECT_EQ(tablet->GetFrameWindow(&frame), S_OK);
  EXPECT_EQ(frame, some);
  const LONG pen[2] = {0x00FF00, 30};
  ASSERT_EQ(edit->SetPen(pen), S_OK);
  EXPECT_EQ(edit->SetPen(nullptr), E_POINTER);
  ASSERT_EQ(edit->SetMode(7), S_OK);
  LONG read[2] = {}, mode = 0;
  // The temporary pointer lives until the end of the statement, long enough for the call, and then
  // gives back its reference.
  As<IVekWinSettings>(edit, IID_IVekWinSettings)->GetPen(read);
  tablet->GetMode(&mode);
  EXPECT_EQ(read[0], 0x00FF00);
  EXPECT_EQ(read[1], 30);
  EXPECT_EQ(mode, 7);
}

TEST_F(Settings, ImageReferencesAreSwappedAndReleased) {
  CountedImage a, b;
  {
    // The inner scope ends the life of both interface pointers, and with them the settings object,
    // while the two images still exist to be checked.
    auto edit = Create<IVekWinSettingsEdit>(CLSID_VekDefaultWinSettings, IID_IVekWinSettingsEdit);
    auto images = As<IVekImageSettings>(edit, IID_IVekImageSettings);
    ASSERT_EQ(edit->SetImage(&a), S_OK);
    EXPECT_EQ(a.refs, 2u);
    // Replacing the image takes a reference on the new one and drops the old: a goes from 2 back
    // to 1 and b from 1 to 2.
    ASSERT_EQ(edit->SetImage(&b), S_OK);
    EXPECT_EQ(a.refs, 1u) << "A lost the settings' reference";
    EXPECT_EQ(b.refs, 2u);
    // The getter adds a reference for the caller, taking b to 3, and the Release below returns it.
    IVekSigImage* got = nullptr;
    ASSERT_EQ(images->GetImage(&got), S_OK);
    EXPECT_EQ(got, &b);
    EXPECT_EQ(b.refs, 3u);
    got->Release();
    // Null is a valid argument that clears the image, after which the getter fails as it does on
    // new settings.
    ASSERT_EQ(edit->SetImage(nullptr), S_OK);
    EXPECT_EQ(b.refs, 1u);
    EXPECT_EQ(images->GetImage(&got), E_UNEXPECTED);
    // Attached again so that the destructor has a reference to drop. Without this the final check
    // would pass trivially.
    ASSERT_EQ(edit->SetImage(&a), S_OK);
  }
  EXPECT_EQ(a.refs, 1u) << "destroying the settings releases the image";
}

TEST_F(Settings, FileSettings) {
  auto edit =
      Create<IVekFileSettingsEdit>(CLSID_VekDefaultWinFileSettings, IID_IVekFileSettingsEdit);
  auto read = As<IVekFileSettings>(edit, IID_IVekFileSettings);
  // Each successful name getter returns a new block from the COM task allocator that the caller
  // must free, which is why name is freed before it is reused. An unset name is an empty string,
  // not null.
  LPWSTR name = nullptr;
  ASSERT_EQ(read->GetFileName(&name), S_OK);
  EXPECT_STREQ(name, L"");
  CoTaskMemFree(name);
  LONG type = 0;
  ASSERT_EQ(read->GetFileType(&type), S_OK);
  EXPECT_EQ(type, 1);

  // The limit is 260 characters without the terminator: 260 are accepted and 261 refused. The name
  // is read again after the refusal to show that the check comes before the old value is touched.
  const std::wstring longest(260, L'n');
  ASSERT_EQ(edit->SetFileName(longest.c_str()), S_OK);
  ASSERT_EQ(read->GetFileName(&name), S_OK);
  EXPECT_EQ(std::wstring(name), longest);
  CoTaskMemFree(name);
  EXPECT_EQ(edit->SetFileName(std::wstring(261, L'x').c_str()), E_INVALIDARG);
  ASSERT_EQ(read->GetFileName(&name), S_OK);
  EXPECT_EQ(std::wstring(name), longest) << "a refused name changes nothing";
  CoTaskMemFree(name);

  ASSERT_EQ(edit->SetFileName2(L"second.pps"), S_OK);
  ASSERT_EQ(read->GetFileName2(&name), S_OK);
  EXPECT_STREQ(name, L"second.pps");
  CoTaskMemFree(name);
  ASSERT_EQ(edit->SetFileType(2), S_OK);
  read->GetFileType(&type);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(edit->SetFileName(nullptr), E_POINTER);
  EXPECT_EQ(read->GetFileName(nullptr), E_POINTER);
  EXPECT_EQ(read->GetFileType(nullptr), E_POINTER);
}

// COM is not initialised on the test thread here: objects of a server without a threading model
// live in the process's first single-threaded apartment, which must be the thread that shows the
// message.
TEST(SettingsMessage, OnMaxPointsShowsTheLimitMessageEveryTime) {
  // The second pass uses a new settings object and must show the box again, so the message is not
  // limited to once per process.
  for (int i = 0; i < 2; ++i) {
    // OnMaxPoints does not return until its box is closed, so it runs inside the modal call while
    // the test finds the box and presses its button. The object is created there too, and -1 marks
    // a failed creation, which cannot be confused with S_OK.
    marlin_testing::ModalCall call([] {
      ComPtr<IVekWinSettings> settings;
      CoCreateInstance(CLSID_VekDefaultWinSettings, nullptr, CLSCTX_INPROC_SERVER,
                       IID_IVekWinSettings, settings.ReceiveVoid());
      return settings ? static_cast<int>(settings->OnMaxPoints()) : -1;
    });
    HWND box = marlin_testing::WaitForWindow("Error");
    ASSERT_NE(box, nullptr) << "call " << i;
    EXPECT_EQ(marlin_testing::MessageBoxText(box),
              "The maximum number of points has been reached. \nPress the \"Sign Again\" button "
              "to start a new signature.");
    marlin_testing::Click(GetDlgItem(box, IDOK));
    // The result is available only after the click has closed the box, and it is read before the
    // next pass looks for a box with the same title.
    EXPECT_EQ(call.Result(), S_OK);
  }
}

}  // namespace
