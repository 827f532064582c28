// The Wintab plug-in as the signature wizard uses it: created through the plug-in manager, put
// into the settings of a real tablet window in a real window, fed by the stand-in wintab32.dll
// replaying a packet script (see testing/wintab32).
#include "GuiDriver.h"
#include "PixelGrid.h"
#include "PluginDll.h"
#include "TempDir.h"
#include "VectorImage.h"

#include <VekComponents.h>
#include <WintabPlugin.h>
#include <marlin/ComPtr.h>
#include <marlin/ScopedModule.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using marlin::ComPtr;

void Pump(DWORD ms = 100) { marlin_testing::PumpMessages(ms); }

HWND MakeTopLevel(const char* title, int x, int y) {
  return CreateWindowExA(0, "MarlinWintabHost", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 520,
                         320, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void Activate(HWND window) {
  SetForegroundWindow(window);
  SetActiveWindow(window);
  Pump(150);
}

// Non-white pixels of a grid inside [left, right) x [top, bottom).
int InkIn(const marlin_testing::PixelGrid& grid, int left, int top, int right, int bottom) {
  int ink = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) ink += grid.At(x, y) != RGB(255, 255, 255);
  return ink;
}

// The plug-in and a tablet window with it, on a host window, once a script is given.
class WintabTablet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // Held for the call log, which would go with the library when the plug-in frees it.
    standIn_.Reset(LoadLibraryA("wintab32.dll"));
    callLog_ = standIn_.Export<CallLogFn>("StandInCallLog");
    postNext_ = standIn_.Export<PostNextFn>("StandInPostNext");
    ASSERT_NE(callLog_, nullptr) << "the stand-in wintab32.dll must be loaded, not Wine's";
    ASSERT_NE(postNext_, nullptr);
    registration_ = std::make_unique<wintab_tests::ScopedPluginRegistration>();
    ASSERT_EQ(registration_->Result(), S_OK);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MarlinWintabHost";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    RegisterClassA(&wc);
    host_ = MakeTopLevel("Signature host", 60, 60);
    ASSERT_NE(host_, nullptr);
    Activate(host_);

    ComPtr<IVekRegistryManager> manager;
    ASSERT_EQ(CoCreateInstance(CLSID_VekRegistryManager, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekRegistryManager, manager.ReceiveVoid()),
              S_OK);
    ASSERT_EQ(manager->CreatePlugin(L"Input", CLSID_WintabInputDevice, IID_IVekInputDevice,
                                    device_.ReceiveVoid()),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_VekDefaultWinSettings, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekWinSettingsEdit, settings_.ReceiveVoid()),
              S_OK);
    ASSERT_EQ(settings_->SetInputDevice(device_.Get()), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_VekTabletWindow, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekCaptureWindow, window_.ReceiveVoid()),
              S_OK);
  }

  void TearDown() override {
    if (window_) window_->Destroy();
    window_.Reset();
    settings_.Reset();
    device_.Reset();
    if (other_) DestroyWindow(other_);
    if (host_) DestroyWindow(host_);
    Pump(50);
    registration_.reset();
    SetEnvironmentVariableA("MARLIN_WINTAB_SCRIPT", nullptr);
    CoUninitialize();
  }

  // The stand-in's tablet from now on (read when the device opens).
  void UseScript(const std::string& script) {
    const std::string path = dir_.File("script" + std::to_string(scripts_++) + ".txt");
    ASSERT_TRUE(marlin_testing::WriteFileBytes(path, {script.begin(), script.end()}));
    ASSERT_TRUE(SetEnvironmentVariableA("MARLIN_WINTAB_SCRIPT", path.c_str()));
  }

  // Creates the tablet window; its packets are not handled yet.
  HRESULT Create() {
    const RECT rect = {20, 20, 420, 220};
    return window_->Create(host_, &rect, settings_.Get(), &child_);
  }

  std::string CallLog() const {
    char text[1024] = {};
    callLog_(text, sizeof text);
    return text;
  }

  using CallLogFn = int(WINAPI*)(char*, int);
  using PostNextFn = void(WINAPI*)();
  marlin::ScopedModule standIn_;
  CallLogFn callLog_ = nullptr;
  PostNextFn postNext_ = nullptr;
  std::unique_ptr<wintab_tests::ScopedPluginRegistration> registration_;
  marlin_testing::ScopedTempDir dir_;
  int scripts_ = 0;
  HWND host_ = nullptr;
  HWND other_ = nullptr;
  HWND child_ = nullptr;
  ComPtr<IVekInputDevice> device_;
  ComPtr<IVekWinSettingsEdit> settings_;
  ComPtr<IVekCaptureWindow> window_;
};

struct StrokeCase {
  const char* name;
  const char* script;
  LONG extent[2];
  LONG resolution[2];
  // In the image's space (origin top left) before the image moves its corner to (0, 0).
  std::vector<VekPenPoint> points;
};

TEST_F(WintabTablet, ReplayedStrokesEndInTheImagePointForPoint) {
  const StrokeCase cases[] = {
      {"a tablet the image holds as it is",
       "device 20000 15000 inches 2540\n"
       "100 14000 0\n"  // hovering: nothing
       "100 14000 1\n"  // down
       "300 13000 1\n"  // moved
       "300 13000 1\n"  // not moved: nothing
       "900 12000 1\n"  // moved
       "900 12000 0\n"  // lifted: nothing
       "5000 5000 1\n"  // a tap
       "5000 5000 0\n",
       {20000, 15000},
       {100, 100},
       {{100, 999, 0},
        {100, 999, 0x8000},
        {300, 1999, 0x8000},
        {900, 2999, 0x8000},
        {5000, 9999, 0},
        {5000, 9999, 0x8000}}},
      {"a tablet too large for the image, halved",
       "device 44704 27940 inches 5080\n"
       "1000 20000 1\n"
       "3000 18000 1\n"
       "3000 18000 0\n"
       "40000 2000 1\n"
       "40002 2002 1\n",
       {22352, 13970},
       {100, 100},
       {{500, 3969, 0},
        {500, 3969, 0x8000},
        {1500, 4969, 0x8000},
        {20000, 12969, 0},
        {20000, 12969, 0x8000},
        {20001, 12968, 0x8000}}},
      {"a tablet measured in centimetres",
       "device 8000 6000 cm 400\n"
       "0 5999 1\n"
       "7999 0 1\n",
       {8000, 6000},
       {40, 40},
       {{0, 0, 0}, {0, 0, 0x8000}, {7999, 5999, 0x8000}}},
  };
  for (const StrokeCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseScript(c.script);
    ASSERT_EQ(Create(), S_OK);
    Pump();
    ComPtr<IVekVecImage> image;
    ASSERT_EQ(window_->GetImage(IID_IVekVecImage, image.ReceiveVoid()), S_OK);
    LONG extent[2], resolution[2];
    ASSERT_EQ(image->GetExtent(extent), S_OK);
    ASSERT_EQ(image->GetResolution(resolution), S_OK);
    EXPECT_EQ(extent[0], c.extent[0]);
    EXPECT_EQ(extent[1], c.extent[1]);
    EXPECT_EQ(resolution[0], c.resolution[0]);
    EXPECT_EQ(resolution[1], c.resolution[1]);

    LONG left = c.points[0].x, top = c.points[0].y;
    for (const VekPenPoint& p : c.points) {
      left = std::min(left, p.x);
      top = std::min(top, p.y);
    }
    const std::vector<VekPenPoint> points = marlin_testing::ImagePoints(image.Get());
    ASSERT_EQ(points.size(), c.points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].x, c.points[i].x - left) << i;
      EXPECT_EQ(points[i].y, c.points[i].y - top) << i;
      EXPECT_EQ(points[i].down, c.points[i].down) << i;
    }
    ASSERT_EQ(window_->Destroy(), S_OK);
  }
}

TEST_F(WintabTablet, AStrokeShowsWhereThePenWasOnTheTablet) {
  // Wintab counts y from the tablet's bottom: a stroke near the top-left corner of the tablet
  // shows at the top left of the window.
  UseScript(
      "device 20000 10000 inches 2540\n"
      "1000 9000 1\n"
      "3000 8000 1\n"
      "5000 9000 1\n");
  ASSERT_EQ(Create(), S_OK);
  Pump(300);
  RECT client;
  GetClientRect(child_, &client);
  POINT corner = {0, 0};
  ClientToScreen(child_, &corner);
  OffsetRect(&client, corner.x, corner.y);
  const marlin_testing::PixelGrid grid = marlin_testing::PixelGrid::OfScreen(client);
  ASSERT_FALSE(grid.Empty());
  const int w = grid.Width(), h = grid.Height();
  EXPECT_GT(InkIn(grid, 0, 0, w / 2, h / 2), 10) << marlin_testing::Describe(grid);
  EXPECT_EQ(InkIn(grid, 0, h / 2, w, h), 0) << "nothing in the lower half";
  EXPECT_EQ(InkIn(grid, w / 2, 0, w, h / 2), 0) << "nothing in the upper right";
}

TEST_F(WintabTablet, ContextOpensWithTheWindowAndClosesOnceWhateverClosesTheDevice) {
  UseScript("device 1000 1000 cm 100\n");
  ASSERT_EQ(Create(), S_OK);
  EXPECT_EQ(CallLog(), "WTOpenA WTEnable(1)");
  ComPtr<IVekSigImage> image;
  ASSERT_EQ(window_->GetImage(IID_IVekSigImage, image.ReceiveVoid()), S_OK);
  EXPECT_EQ(window_->Destroy(), S_OK) << "closes the device a second time";
  EXPECT_EQ(device_->Close(), S_OK);
  EXPECT_EQ(CallLog(), "WTOpenA WTEnable(1) WTClose");

  LONG extent[2], resolution[2];
  EXPECT_EQ(device_->GetGeometry(extent, resolution), E_UNEXPECTED) << "closed";
  EXPECT_EQ(device_->Enable(TRUE), E_UNEXPECTED) << "no context";
  EXPECT_EQ(Create(), S_OK) << "opens again after closing";
  EXPECT_EQ(CallLog(), "WTOpenA WTEnable(1) WTClose WTOpenA WTEnable(1)");
}

TEST_F(WintabTablet, PacketsAfterCloseReachNoSink) {
  // Closed before its packets are handled: they stay in the window's queue.
  UseScript("device 1000 1000 cm 100\n10 10 1\n20 20 1\n");
  ASSERT_EQ(Create(), S_OK);
  ASSERT_EQ(device_->Close(), S_OK);
  Pump();
  EXPECT_TRUE(marlin_testing::WindowPoints(window_.Get()).empty());
}

TEST_F(WintabTablet, ClearDropsTheStrokeInProgress) {
  // The host's Sign Again while the pen is down: the rest of that stroke is not recorded, the
  // next one is.
  UseScript(
      "device 1000 1000 cm 100\n"
      "10 10 1\n20 20 1\n"
      "---\n"
      "30 30 1\n30 30 0\n500 600 1\n");
  ASSERT_EQ(Create(), S_OK);
  Pump();
  ASSERT_EQ(window_->Clear(), S_OK);
  postNext_();
  Pump();
  const std::vector<VekPenPoint> points = marlin_testing::WindowPoints(window_.Get());
  ASSERT_EQ(points.size(), 2u) << "a tap after the clear, nothing of the stroke before";
  EXPECT_EQ(points[0].down, 0);
  EXPECT_EQ(points[1].down, 0x8000);
  ComPtr<IVekVecImage> image;
  ASSERT_EQ(window_->GetImage(IID_IVekVecImage, image.ReceiveVoid()), S_OK);
  LONG size[2];
  ASSERT_EQ(image->GetSize(size), S_OK);
  EXPECT_EQ(size[0], 0) << "one position";
  EXPECT_EQ(size[1], 0);
}

TEST_F(WintabTablet, EnableFollowsTheFrameWindowsActivation) {
  other_ = MakeTopLevel("Another program", 200, 200);
  ASSERT_NE(other_, nullptr);
  Activate(host_);
  UseScript("device 1000 1000 cm 100\n");
  ASSERT_EQ(Create(), S_OK);
  Activate(other_);
  Activate(host_);
  EXPECT_EQ(CallLog(), "WTOpenA WTEnable(1) WTEnable(0) WTEnable(1)");
}

TEST_F(WintabTablet, NoTabletMeansNoDeviceAndNoTabletWindow) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"the driver has no tablet", nullptr},
      {"a tablet without physical units", "device 1000 1000 none 100\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.script) {
      UseScript(c.script);
    } else {
      SetEnvironmentVariableA("MARLIN_WINTAB_SCRIPT", nullptr);
    }
    const HRESULT open = device_->Open();
    EXPECT_TRUE(FAILED(open));
    EXPECT_EQ(Create(), open);
    EXPECT_EQ(child_, nullptr);
    EXPECT_EQ(FindWindowExA(host_, nullptr, nullptr, nullptr), nullptr);
  }
}

TEST_F(WintabTablet, NullPointersAreRefused) {
  LONG values[2];
  RECT rect = {};
  EXPECT_EQ(device_->Advise(nullptr), E_POINTER);
  EXPECT_EQ(device_->GetGeometry(nullptr, values), E_POINTER);
  EXPECT_EQ(device_->GetGeometry(values, nullptr), E_POINTER);
  EXPECT_EQ(device_->SetScreenMapping(nullptr, values), E_POINTER);
  EXPECT_EQ(device_->SetScreenMapping(&rect, nullptr), E_POINTER);
  EXPECT_EQ(device_->SetScreenMapping(&rect, values), S_OK);
}

// Runs with wintab32 disabled for the process (see CMakeLists.txt).
TEST(WithoutDriver, OpenFailsAndSoDoesTheTabletWindow) {
  ASSERT_EQ(LoadLibraryA("wintab32.dll"), nullptr) << "this test needs wintab32 disabled";
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    wintab_tests::ScopedPluginRegistration registration;
    ASSERT_EQ(registration.Result(), S_OK);
    ComPtr<IVekRegistryManager> manager;
    ASSERT_EQ(CoCreateInstance(CLSID_VekRegistryManager, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekRegistryManager, manager.ReceiveVoid()),
              S_OK);
    ComPtr<IVekInputDevice> device;
    ASSERT_EQ(manager->CreatePlugin(L"Input", CLSID_WintabInputDevice, IID_IVekInputDevice,
                                    device.ReceiveVoid()),
              S_OK);
    const HRESULT open = device->Open();
    EXPECT_TRUE(FAILED(open));
    EXPECT_EQ(device->Start(), E_UNEXPECTED);
    EXPECT_EQ(device->Close(), S_OK);

    ComPtr<IVekWinSettingsEdit> settings;
    ASSERT_EQ(CoCreateInstance(CLSID_VekDefaultWinSettings, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekWinSettingsEdit, settings.ReceiveVoid()),
              S_OK);
    ASSERT_EQ(settings->SetInputDevice(device.Get()), S_OK);
    ComPtr<IVekCaptureWindow> window;
    ASSERT_EQ(CoCreateInstance(CLSID_VekTabletWindow, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekCaptureWindow, window.ReceiveVoid()),
              S_OK);
    HWND parent = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    const RECT rect = {0, 0, 200, 100};
    HWND child = reinterpret_cast<HWND>(1);
    EXPECT_EQ(window->Create(parent, &rect, settings.Get(), &child), open);
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(window->Destroy(), E_UNEXPECTED) << "no window was made";
    DestroyWindow(parent);
  }
  CoUninitialize();
}

}  // namespace
