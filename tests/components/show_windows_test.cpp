// The windows that show an existing signature: the file window (pen-point and BMP files) and the
// static window, in real windows.
#include "ByteBuilder.h"
#include "TempDir.h"

#include <VekComponents.h>
#include <marlin/ComPtr.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <vector>

namespace {

using marlin::ComPtr;
using namespace marlin_testing;

// Child windows of the signature window class under the host.
int SignatureWindows(HWND host) {
  // FindWindowEx looks only at direct children and continues after the window it is given, so
  // passing the last match back in visits each one once. A host without signature windows gives 0.
  int count = 0;
  for (HWND w = FindWindowExA(host, nullptr, "__Vekara/ccwindow", nullptr); w;
       w = FindWindowExA(host, w, "__Vekara/ccwindow", nullptr))
    ++count;
  return count;
}

// A pen-point file: version, a word, three empty skipped blocks, the count, the points.
Bytes PenPointFile(const std::vector<std::pair<int, int>>& points, uint16_t version = 256) {
  // The header takes 12 bytes and each point 4, so a file with two points is 20 bytes long. The
  // cut-file case further down relies on this layout.
  Bytes b;
  PutU16(b, version);
  PutU16(b, 0);
  for (int i = 0; i < 3; ++i) PutU16(b, 0);
  PutU16(b, static_cast<uint16_t>(points.size()));
  for (const auto& p : points) {
    // Each x is stored with its top bit set, so 10 is written as 0x800A. Coordinates must stay
    // below 0x8000 or they would run into that bit.
    PutU16(b, static_cast<uint16_t>(p.first | 0x8000));
    PutU16(b, static_cast<uint16_t>(p.second));
  }
  return b;
}

// A BMP file of a 4 x 2 black 24-bit bitmap; `sizeField` overrides the file size it states.
Bytes BmpFile(uint32_t sizeField = 0) {
  Bytes dib;
  PutU32(dib, 40);
  PutU32(dib, 4);
  PutU32(dib, 2);
  PutU16(dib, 1);
  PutU16(dib, 24);
  // Six zero values complete the 40-byte header after the 16 bytes above. Among them is the
  // compression field, where zero means uncompressed.
  for (int i = 0; i < 6; ++i) PutU32(dib, 0);
  // A row of 4 pixels at 3 bytes is 12 bytes, already a multiple of 4, so it needs no padding. Two
  // rows give 24 zero bytes, which makes the pixels black.
  dib.resize(dib.size() + 2 * 12, 0);
  Bytes file = {'B', 'M'};
  // The file header is 14 bytes, so the true size is 14 + 40 + 24 = 78. A sizeField of 0 means
  // this true size and therefore cannot itself be written as a false one.
  PutU32(file, sizeField ? sizeField : static_cast<uint32_t>(14 + dib.size()));
  PutU32(file, 0);
  PutU32(file, 14 + 40);
  Append(file, dib);
  return file;
}

// Works on its own copy and drops the last n bytes. n must not exceed the length, since the
// unsigned subtraction would wrap to a huge size.
Bytes Cut(Bytes b, size_t n) {
  b.resize(b.size() - n);
  return b;
}

class ShowWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    host_ = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500, 300,
                            nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(host_);
    CoUninitialize();
  }

  // A file window on the host for a file of this content and type.
  HRESULT ShowFile(const Bytes& content, LONG type, ComPtr<IVekSigWindow>* window) {
    // The same path is used on each call, so a later file replaces the earlier one.
    const std::string path = dir_.File("signature.file");
    EXPECT_TRUE(WriteFileBytes(path, content));
    ComPtr<IVekFileSettingsEdit> settings;
    EXPECT_EQ(CoCreateInstance(CLSID_VekDefaultWinFileSettings, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekFileSettingsEdit, settings.ReceiveVoid()),
              S_OK);
    // Widens byte by byte, which is correct only for an ASCII path.
    const std::wstring wide(path.begin(), path.end());
    settings->SetFileName(wide.c_str());
    settings->SetFileType(type);
    EXPECT_EQ(CoCreateInstance(CLSID_VekFileWindow, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekSigWindow, window->ReceiveVoid()),
              S_OK);
    const RECT rect = {10, 10, 410, 210};
    // Only the result of Create is returned. The window object is handed out even when Create
    // fails, so callers can check what state it was left in. The settings pointer is released on
    // return, so the window cannot count on the caller to keep them alive.
    return (*window)->Create(host_, &rect, settings.Get(), nullptr);
  }

  HWND host_ = nullptr;
  // A member, so the directory outlives the test body and TearDown, and the file stays in place
  // while a window is shown.
  ScopedTempDir dir_;
};

TEST_F(ShowWindows, PenPointFileIsShownFlippedAndMoved) {
  ComPtr<IVekSigWindow> window;
  ASSERT_EQ(ShowFile(PenPointFile({{10, 5}, {20, 15}}), 1, &window), S_OK);
  EXPECT_EQ(SignatureWindows(host_), 1);
  ComPtr<IVekVecImage> image;
  ASSERT_EQ(window->GetImage(IID_IVekVecImage, image.ReceiveVoid()), S_OK);
  LONG extent[2];
  // The extent counts both end points: x runs from 10 to 20 and y from 5 to 15, so each side is 20
  // - 10 + 1 = 11.
  ASSERT_EQ(image->GetExtent(extent), S_OK);
  EXPECT_EQ(extent[0], 11);
  EXPECT_EQ(extent[1], 11);
  ComPtr<IVekEnumPoints> points;
  ASSERT_EQ(image->EnumPoints(points.Receive()), S_OK);
  VekPenPoint p[2];
  ULONG fetched = 0;
  ASSERT_EQ(points->Next(2, p, &fetched), S_OK);
  // x is moved by the smallest x and y is measured down from the largest: (10, 5) becomes (10 -
  // 10, 15 - 5) = (0, 10), and (20, 15) becomes (10, 0).
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[0].y, 10);
  EXPECT_EQ(p[1].x, 10);
  EXPECT_EQ(p[1].y, 0);
  ASSERT_EQ(window->Destroy(), S_OK);
  EXPECT_EQ(SignatureWindows(host_), 0);
  // Destroying is not repeatable: once the window is gone, a second call reports an error.
  EXPECT_EQ(window->Destroy(), E_UNEXPECTED);
}

TEST_F(ShowWindows, MoreThan2048PointsKeepTheFirstAndStillShow) {
  std::vector<std::pair<int, int>> many;
  // The remainders keep x below 500 and y below 300, well clear of the top bit, so the number of
  // points is the only unusual thing about this file.
  for (int i = 0; i < 3000; ++i) many.push_back({i % 500, i % 300});
  ComPtr<IVekSigWindow> window;
  ASSERT_EQ(ShowFile(PenPointFile(many), 1, &window), S_OK);
  ComPtr<IVekVecImage> image;
  ASSERT_EQ(window->GetImage(IID_IVekVecImage, image.ReceiveVoid()), S_OK);
  ULONG count = 0;
  ASSERT_EQ(image->GetPointCount(&count), S_OK);
  // The surplus points are dropped without an error, since Create above still returned S_OK for a
  // file of 3000.
  EXPECT_EQ(count, 2048u);
}

TEST_F(ShowWindows, BmpFileIsShownAsABitmapImage) {
  ComPtr<IVekSigWindow> window;
  ASSERT_EQ(ShowFile(BmpFile(), 2, &window), S_OK);
  ComPtr<IVekStaticImage> image;
  // The image behind a BMP file answers the static image interface, where a pen-point file gives a
  // vectorial one.
  EXPECT_EQ(window->GetImage(IID_IVekStaticImage, image.ReceiveVoid()), S_OK);
}

TEST_F(ShowWindows, BadFilesAndTypesLeaveNoWindow) {
  struct Case {
    const char* name;
    Bytes content;
    LONG type;
    HRESULT expected;
  };
  // Each row breaks one thing. Cutting 3 of 20 bytes leaves the second point incomplete, and a
  // stated size of 5000 exceeds the real 78. The "XY" row has a full 14-byte header, so it fails
  // on its signature and not for being short. The last row is a valid pen-point file, so only its
  // type can be refused.
  const Case cases[] = {
      {"version 257", PenPointFile({{1, 1}}, 257), 1, VEK_E_BADFORMAT},
      {"cut inside the points", Cut(PenPointFile({{1, 1}, {2, 2}}), 3), 1, VEK_E_READFAULT},
      {"BMP size past the file", BmpFile(5000), 2, VEK_E_READFAULT},
      {"BMP that is not one", Bytes{'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2,
       VEK_E_BADFORMAT},
      {"file type 3", PenPointFile({{1, 1}}), 3, VEK_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IVekSigWindow> window;
    EXPECT_EQ(ShowFile(c.content, c.type, &window), c.expected) << c.name;
    EXPECT_EQ(SignatureWindows(host_), 0) << c.name;
    void* image = nullptr;
    // A failed Create must leave the object as if it had never been shown, with no child window
    // and no image to hand out.
    EXPECT_EQ(window->GetImage(IID_IUnknown, &image), E_UNEXPECTED) << c.name;
  }
}

TEST_F(ShowWindows, StaticWindowShowsAndHandsBackTheSameImage) {
  ComPtr<IVekWinSettingsEdit> settings;
  ASSERT_EQ(CoCreateInstance(CLSID_VekDefaultWinSettings, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IVekWinSettingsEdit, settings.ReceiveVoid()),
            S_OK);
  ComPtr<IVekSigWindow> window;
  ASSERT_EQ(CoCreateInstance(CLSID_VekStaticWindow, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IVekSigWindow, window.ReceiveVoid()),
            S_OK);
  const RECT rect = {10, 10, 410, 210};
  // The same window object is used again below, so this failure and the next one must not prevent
  // a later Create from succeeding.
  EXPECT_EQ(window->Create(host_, &rect, settings.Get(), nullptr), E_UNEXPECTED) << "no image";
  EXPECT_EQ(SignatureWindows(host_), 0);
  ComPtr<IUnknown> fileSettings;
  ASSERT_EQ(CoCreateInstance(CLSID_VekDefaultWinFileSettings, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IUnknown, fileSettings.ReceiveVoid()),
            S_OK);
  // File settings lack an interface the static window asks for, and the error of that query
  // reaches the caller.
  EXPECT_EQ(window->Create(host_, &rect, fileSettings.Get(), nullptr), E_NOINTERFACE);

  ComPtr<IVekSigImage> image;
  ASSERT_EQ(CoCreateInstance(CLSID_VekVecImage, nullptr, CLSCTX_INPROC_SERVER, IID_IVekSigImage,
                             image.ReceiveVoid()),
            S_OK);
  // The window was given nothing new directly: it finds the image through the settings. The image
  // has no points, and an empty one is still accepted.
  ASSERT_EQ(settings->SetImage(image.Get()), S_OK);
  ASSERT_EQ(window->Create(host_, &rect, settings.Get(), nullptr), S_OK);
  EXPECT_EQ(SignatureWindows(host_), 1);
  // While a window is shown, a second Create is refused. The count of signature windows above was
  // 1 and Destroy brings it to 0, so one object stands for one window at a time.
  EXPECT_EQ(window->Create(host_, &rect, settings.Get(), nullptr), E_UNEXPECTED);
  ComPtr<IVekSigImage> back;
  ASSERT_EQ(window->GetImage(IID_IVekSigImage, back.ReceiveVoid()), S_OK);
  EXPECT_EQ(back.Get(), image.Get()) << "the very object, not a copy";
  ASSERT_EQ(window->Destroy(), S_OK);
  EXPECT_EQ(SignatureWindows(host_), 0);
  ComPtr<IVekCaptureWindow> capture;
  EXPECT_EQ(window->QueryInterface(IID_IVekCaptureWindow, capture.ReceiveVoid()), E_NOINTERFACE);
}

}  // namespace
