// The tablet window in a real window under the X server, fed by the test input device, with the
// host's frame window activated and moved for real.
#include "GuiDriver.h"
#include "VectorImage.h"
#include "TestInputDevice.h"

#include <VekComponents.h>
#include <marlin/ComPtr.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using marlin::ComPtr;
using marlin_testing::TestInputDevice;
using Calls = std::vector<std::string>;

// The window property whose presence on the host, together with a changed window procedure, counts
// in these tests as the mark of a watched frame.
constexpr char kFrameProperty[] = "__Vekara/framethis";

void Pump(DWORD ms = 30) { marlin_testing::PumpMessages(ms); }

// Callback for EnumChildWindows. The LPARAM carries the address of the caller's int, which stays
// valid because the enumeration ends before the call returns. TRUE keeps the enumeration going, so
// more than one matching window is counted.
BOOL CALLBACK CountCaptureWindow(HWND window, LPARAM count) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::string(name) == "__Vekara/ccwindow") ++*reinterpret_cast<int*>(count);
  return TRUE;
}

int CaptureWindows(HWND host) {
  int count = 0;
  EnumChildWindows(host, CountCaptureWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// Builds the text the test device is expected to log for a screen mapping: the window's rectangle
// in screen coordinates, then the screen size. It reads the position at the moment of the call, so
// call it after a move has settled and before the next one.
std::string Mapping(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  HDC screen = GetDC(nullptr);
  const int width = GetDeviceCaps(screen, HORZRES);
  const int height = GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  return "SetScreenMapping(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ";" + std::to_string(width) +
         "," + std::to_string(height) + ")";
}

// Needs the MarlinTabletHost class that SetUp registers. The window is created visible and so may
// take the activation from the host; tests that depend on the active window call Activate
// afterwards.
HWND MakeTopLevel(const char* title, int x, int y) {
  return CreateWindowExA(0, "MarlinTabletHost", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 520,
                         320, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Whether anything but the white background shows near (x, y) of the window's client area.
bool Inked(HWND window, int x, int y) {
  // Looks at up to nine pixels in one column, from y - 4 to y + 4, and stops at the first that is
  // not white. GetPixel gives CLR_INVALID for a clipped pixel, which also counts as ink, so the
  // spot must be visible on screen.
  HDC dc = GetDC(window);
  bool inked = false;
  for (int dy = -4; dy <= 4 && !inked; ++dy) inked = GetPixel(dc, x, y + dy) != RGB(255, 255, 255);
  ReleaseDC(window, dc);
  return inked;
}

// The pump gives both frames time to handle their activation messages; a check of the device's
// calls made straight after the switch could come too early.
void Activate(HWND window) {
  SetForegroundWindow(window);
  SetActiveWindow(window);
  Pump(150);
}

// Fixture with one host window, one test device, one settings object and one capture window per
// test. SetUp stops short of creating the capture window's HWND, so a test can change the settings
// or the device first and then call Create. The order in SetUp matters: COM, then the device's
// class registration, then the objects made through CoCreateInstance.
class TabletWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    registration_ = std::make_unique<marlin_testing::ScopedTestInputDevice>();
    ASSERT_TRUE(registration_->Registered());
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MarlinTabletHost";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    // The result is not checked because the class is not unregistered in TearDown: from the second
    // test in the same process on, the name already exists and the earlier registration serves.
    RegisterClassA(&wc);
    host_ = MakeTopLevel("Signature host", 60, 60);
    ASSERT_NE(host_, nullptr);
    Activate(host_);
    // Taken before Create can subclass the host, since both frame checks compare against this
    // value.
    hostProc_ = GetWindowLongPtrA(host_, GWLP_WNDPROC);

    ComPtr<IVekInputDevice> device;
    ASSERT_EQ(CoCreateInstance(marlin_testing::CLSID_TestInputDevice, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekInputDevice, device.ReceiveVoid()),
              S_OK);
    device_ = TestInputDevice::From(device.Get());
    ASSERT_EQ(CoCreateInstance(CLSID_VekDefaultWinSettings, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekWinSettingsEdit, settings_.ReceiveVoid()),
              S_OK);
    ASSERT_EQ(settings_->SetInputDevice(device.Get()), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_VekTabletWindow, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekCaptureWindow, window_.ReceiveVoid()),
              S_OK);
  }

  // Runs even when an assertion in SetUp failed, hence the test of window_. Destroy comes while
  // the host still exists, and its result is ignored because a test may have destroyed the window
  // already. The interfaces are released before the device's registration goes and before
  // CoUninitialize.
  void TearDown() override {
    if (window_) window_->Destroy();
    window_.Reset();
    settings_.Reset();
    if (other_) DestroyWindow(other_);
    DestroyWindow(host_);
    Pump(50);
    registration_.reset();
    CoUninitialize();
  }

  // Writes the mode into the settings before the window reads them. The rectangle is 400 x 200 in
  // the host's client area, the same 2:1 shape as the device's 10000 x 5000 units, so 25 units
  // fall on one pixel.
  HRESULT Create(LONG mode = 1) {
    settings_->SetMode(mode);
    const RECT rect = {20, 20, 420, 220};
    const HRESULT hr = window_->Create(host_, &rect, settings_.Get(), &child_);
    Pump(50);
    return hr;
  }

  // Also ends the recording: after it, packets get E_UNEXPECTED and the frame is no longer
  // watched. Check live behaviour before calling it. A second call gives the same points again.
  std::vector<VekPenPoint> TakePoints() { return marlin_testing::WindowPoints(window_.Get()); }

  // Not the plain opposite of FrameRestored. If only one of the two signs had changed, both
  // functions would return false and either expectation would fail.
  bool FrameSubclassed() const {
    return GetPropA(host_, kFrameProperty) != nullptr &&
           GetWindowLongPtrA(host_, GWLP_WNDPROC) != hostProc_;
  }
  bool FrameRestored() const {
    return GetPropA(host_, kFrameProperty) == nullptr &&
           GetWindowLongPtrA(host_, GWLP_WNDPROC) == hostProc_;
  }

  std::unique_ptr<marlin_testing::ScopedTestInputDevice> registration_;
  HWND host_ = nullptr;
  // Second top-level window, made only by the activation tests; TearDown destroys it when it is
  // set.
  HWND other_ = nullptr;
  HWND child_ = nullptr;
  LONG_PTR hostProc_ = 0;
  TestInputDevice* device_ = nullptr;  // owned by the settings and the window
  ComPtr<IVekCaptureWindow> window_;
  ComPtr<IVekWinSettingsEdit> settings_;
};

// GetImage is what ends the recording, so Close and the restored frame are expected there, before
// Destroy. Mode 1 is used, so no SetScreenMapping appears in the list.
TEST_F(TabletWindow, DeviceCallsFromCreateToDestroy) {
  ASSERT_EQ(Create(), S_OK);
  ASSERT_NE(child_, nullptr);
  EXPECT_TRUE(IsWindowVisible(child_));
  EXPECT_EQ(GetParent(child_), host_);
  EXPECT_EQ(device_->Calls(), (Calls{"Open", "GetGeometry", "Advise", "Start", "Enable(1)"}));
  EXPECT_TRUE(FrameSubclassed()) << "the parent is the frame by default";

  device_->ForgetCalls();
  ComPtr<IVekSigImage> image;
  ASSERT_EQ(window_->GetImage(IID_IVekSigImage, image.ReceiveVoid()), S_OK);
  EXPECT_EQ(device_->Calls(), (Calls{"Close"}));
  EXPECT_TRUE(FrameRestored());
  LONG extent[2], resolution[2];
  ASSERT_EQ(image->GetExtent(extent), S_OK);
  ASSERT_EQ(image->GetResolution(resolution), S_OK);
  EXPECT_EQ(extent[0], 10000) << "the image works in the device's units";
  EXPECT_EQ(extent[1], 5000);
  EXPECT_EQ(resolution[0], 100);
  EXPECT_EQ(resolution[1], 100);
  EXPECT_EQ(window_->Clear(), E_UNEXPECTED);

  ASSERT_EQ(window_->Destroy(), S_OK);
  // The log still holds the Close from GetImage, so the second entry is the one Destroy adds.
  EXPECT_EQ(device_->Calls(), (Calls{"Close", "Close"}));
  EXPECT_EQ(CaptureWindows(host_), 0);
  EXPECT_EQ(window_->Destroy(), E_UNEXPECTED);
}

// A kind 1 packet stores two points at one place, pen up and then pen down; a kind 2 packet stores
// one. The two kind 1 packets and the one accepted move therefore give 2 + 2 + 1 = 5 points.
// Subtracting the smallest x and y, both 1000, turns (6000, 2000) into (5000, 1000).
TEST_F(TabletWindow, PacketsTapMoveOtherKindsAndLatePackets) {
  ASSERT_EQ(Create(), S_OK);
  EXPECT_EQ(device_->Packet(1000, 1000, 1), S_OK);  // a tap
  EXPECT_EQ(device_->Packet(4000, 3000, 1), S_OK);  // pen down
  EXPECT_EQ(device_->Packet(6000, 2000, 2), S_OK);  // moved while down
  EXPECT_EQ(device_->Packet(9000, 4000, 5), S_OK) << "unknown kinds are ignored";
  EXPECT_EQ(device_->Packet(90000, 4000, 2), S_OK) << "outside the extent: dropped";
  const std::vector<VekPenPoint> points = TakePoints();
  ASSERT_EQ(points.size(), 5u);
  // Normalised by the end of the recording: the smallest point is at (0, 0).
  const VekPenPoint expected[] = {
      {0, 0, 0}, {0, 0, 0x8000}, {3000, 2000, 0}, {3000, 2000, 0x8000}, {5000, 1000, 0x8000}};
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].x, expected[i].x) << i;
    EXPECT_EQ(points[i].y, expected[i].y) << i;
    EXPECT_EQ(points[i].down, expected[i].down) << i;
  }

  // The recording ended with TakePoints, so even an unknown or clearing packet is refused, and the
  // late kind 7 must not reach the device as a Reset.
  for (LONG kind : {1, 2, 7}) EXPECT_EQ(device_->Packet(500, 500, kind), E_UNEXPECTED) << kind;
  EXPECT_EQ(TakePoints().size(), 5u) << "late packets are recorded nowhere";
  EXPECT_EQ(device_->Count("Reset"), 0);
}

TEST_F(TabletWindow, ClearPacketEmptiesRepaintsAndResetsTheDevice) {
  ASSERT_EQ(Create(), S_OK);
  // A thick stroke across the middle of the window, drawn live.
  device_->Packet(0, 2500, 1);
  // 9999 is the last x inside the extent of 10000. The y of 2500 is half of 5000 and so lands at
  // pixel row 100 of 200, where Inked looks.
  device_->Packet(9999, 2500, 2);
  Pump(50);
  EXPECT_TRUE(Inked(child_, 200, 100));

  device_->ForgetCalls();
  // Kind 7 clears the recording. The pump before the next check lets the window repaint, as the
  // old stroke stays on screen until then.
  EXPECT_EQ(device_->Packet(0, 0, 7), S_OK);
  Pump(100);
  EXPECT_FALSE(Inked(child_, 200, 100)) << "repainted white";
  EXPECT_EQ(device_->Calls(), (Calls{"Reset"}));
  device_->Packet(700, 800, 1);
  EXPECT_EQ(TakePoints().size(), 2u) << "only the tap after the clear";
}

TEST_F(TabletWindow, FrameActivationAndMenusSwitchTheDevice) {
  // A visible new top-level window takes the activation: made before the recording starts.
  other_ = MakeTopLevel("Another program", 200, 200);
  ASSERT_NE(other_, nullptr);
  // Creating the other window may have activated it, so the host is brought back before Create to
  // start from a known state.
  Activate(host_);
  ASSERT_EQ(Create(), S_OK);
  device_->ForgetCalls();
  Activate(other_);
  EXPECT_EQ(device_->Calls(), (Calls{"Enable(0)"}));
  Activate(host_);
  EXPECT_EQ(device_->Calls(), (Calls{"Enable(0)", "Enable(1)"}));

  device_->ForgetCalls();
  HMENU menu = CreatePopupMenu();
  // WM_INITMENU and WM_INITMENUPOPUP each switch the device off. WM_MENUSELECT with flags 0xFFFF
  // and a null menu means the menu has closed and switches it on again. Five messages thus give
  // four calls, the item selection giving none. SendMessage returns after handling, so no pump is
  // needed.
  SendMessageA(host_, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  SendMessageA(host_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  SendMessageA(host_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  SendMessageA(host_, WM_MENUSELECT, MAKEWPARAM(2, MF_POPUP),
               reinterpret_cast<LPARAM>(menu));  // an item, not the end of the menu
  SendMessageA(host_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  DestroyMenu(menu);
  EXPECT_EQ(device_->Calls(), (Calls{"Enable(0)", "Enable(1)", "Enable(0)", "Enable(1)"}));

  TakePoints();
  device_->ForgetCalls();
  Activate(other_);
  Activate(host_);
  EXPECT_EQ(device_->Calls(), Calls{}) << "the frame is no longer watched after GetImage";
}

TEST_F(TabletWindow, WithoutFrameWindowNothingIsSubclassed) {
  // Has to come before Create, which is when the frame would be subclassed.
  ASSERT_EQ(settings_->SetFrameWindow(nullptr, FALSE), S_OK);
  ASSERT_EQ(Create(), S_OK);
  EXPECT_TRUE(FrameRestored());
  other_ = MakeTopLevel("Another program", 200, 200);
  Activate(other_);
  Activate(host_);
  SendMessageA(host_, WM_INITMENU, 0, 0);
  // The list is exactly what Create alone produces, so neither the two activation changes nor the
  // menu message added an Enable.
  EXPECT_EQ(device_->Calls(), (Calls{"Open", "GetGeometry", "Advise", "Start", "Enable(1)"}));
}

TEST_F(TabletWindow, ScreenMappingOnlyInMode2AfterCreateAndOnEveryMove) {
  for (LONG mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    device_->ForgetCalls();
    ASSERT_EQ(Create(mode), S_OK);
    Calls expected = {"Open", "GetGeometry"};
    // The mapping comes after GetGeometry and before Advise. The child has not moved since Create,
    // so its current rectangle is still the one the device was told.
    if (mode == 2) expected.push_back(Mapping(child_));
    expected.insert(expected.end(), {"Advise", "Start", "Enable(1)"});
    EXPECT_EQ(device_->Calls(), expected);

    device_->ForgetCalls();
    Calls moves;
    for (int step = 1; step <= 2; ++step) {
      // Moves the host to (100, 85) and then (140, 110). The child moves with it on screen, so
      // each step has its own mapping text, read before the next move. In modes 1 and 3 the list
      // stays empty and no call is expected.
      SetWindowPos(host_, nullptr, 60 + 40 * step, 60 + 25 * step, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      Pump(50);
      if (mode == 2) moves.push_back(Mapping(child_));
    }
    EXPECT_EQ(device_->Calls(), moves);
    ASSERT_EQ(window_->Destroy(), S_OK);
    SetWindowPos(host_, nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump(50);
  }
}

TEST_F(TabletWindow, FailedCreateLeavesNoWindowAndClosesAnOpenedDevice) {
  // A failure code that Create has to hand back unchanged.
  constexpr HRESULT kBroken = static_cast<HRESULT>(0x80040999);
  struct Case {
    const char* name;
    bool noDevice;
    HRESULT open, geometry, mapping;
    HRESULT expected;
    // A failed Open gives 1 call and no Close. A failed GetGeometry gives Open, GetGeometry,
    // Close. A failed SetScreenMapping puts that call before Close and makes 4.
    size_t calls;  // the calls the device gets; the last is Close when it was opened
  };
  const Case cases[] = {
      {"no device", true, S_OK, S_OK, S_OK, E_UNEXPECTED, 0},
      {"Open fails", false, kBroken, S_OK, S_OK, kBroken, 1},
      {"GetGeometry fails", false, S_OK, kBroken, S_OK, kBroken, 3},
      {"SetScreenMapping fails", false, S_OK, S_OK, kBroken, kBroken, 4},
  };
  // Keeps the device alive while the first case puts null into the settings in its place.
  ComPtr<IVekInputDevice> device = ComPtr<IVekInputDevice>::Share(device_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device_->ForgetCalls();
    device_->openResult = c.open;
    device_->geometryResult = c.geometry;
    device_->mappingResult = c.mapping;
    settings_->SetInputDevice(c.noDevice ? nullptr : device.Get());
    // A junk handle, so the null found afterwards proves that a failing Create writes the output.
    // Mode 2 is passed because the mapping step is reached only there.
    child_ = reinterpret_cast<HWND>(1);
    EXPECT_EQ(Create(2), c.expected);
    EXPECT_EQ(child_, nullptr);
    EXPECT_EQ(CaptureWindows(host_), 0);
    EXPECT_EQ(FindWindowExA(host_, nullptr, "__Vekara/ccwindow", nullptr), nullptr);
    EXPECT_TRUE(FrameRestored());
    ASSERT_EQ(device_->Calls().size(), c.calls);
    if (c.calls > 1) {
      EXPECT_EQ(device_->Calls().back(), "Close");
    }
    EXPECT_EQ(device_->Count("Close"), c.calls > 1 ? 1 : 0);
    EXPECT_EQ(window_->Destroy(), E_UNEXPECTED);
  }
  device_->openResult = device_->geometryResult = device_->mappingResult = S_OK;
  settings_->SetInputDevice(device.Get());
  EXPECT_EQ(Create(2), S_OK) << "the failures left the window object usable";
}

TEST_F(TabletWindow, PointLimitTellsTheUserOnceAndClearStartsAgain) {
  // Set up before the packets, since the message box appears while they are being sent.
  marlin_testing::MessageBoxDismisser boxes("Error");
  ASSERT_EQ(Create(), S_OK);
  device_->Packet(100, 100, 1);
  // With the two points of the first packet, 2100 moves go past the 2048 points an image holds.
  // The alternating x and rising y make successive points differ, and the largest y, 2199, stays
  // inside the extent.
  for (LONG i = 0; i < 2100; ++i) device_->Packet(100 + (i % 2) * 50, 100 + i, 2);
  device_->Packet(5000, 2000, 1);  // ignored at the limit
  Pump(500);
  EXPECT_EQ(boxes.Dismissed(), 1) << "OnMaxPoints exactly once";

  device_->ForgetCalls();
  ASSERT_EQ(window_->Clear(), S_OK);
  EXPECT_EQ(device_->Calls(), (Calls{"Reset"}));
  device_->Packet(5000, 2000, 1);
  EXPECT_EQ(TakePoints().size(), 2u) << "packets are accepted again after Clear";
}

TEST_F(TabletWindow, PlugInManagerCreatesTheTestDevice) {
  ComPtr<IVekRegistryManager> manager;
  ASSERT_EQ(CoCreateInstance(CLSID_VekRegistryManager, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IVekRegistryManager, manager.ReceiveVoid()),
            S_OK);
  ComPtr<IVekInputDevice> device;
  ASSERT_EQ(manager->CreatePlugin(L"Input", marlin_testing::CLSID_TestInputDevice,
                                  IID_IVekInputDevice, device.ReceiveVoid()),
            S_OK);
  // The manager calls Initialize itself; a device made by plain CoCreateInstance, as in SetUp, has
  // no such entry.
  EXPECT_EQ(TestInputDevice::From(device.Get())->Calls(), (Calls{"Initialize"}));
  // Replaces the fixture's device in the settings, so from here on the calls are read from this
  // device and not through device_.
  ASSERT_EQ(settings_->SetInputDevice(device.Get()), S_OK);
  ASSERT_EQ(Create(), S_OK);
  EXPECT_EQ(TestInputDevice::From(device.Get())->Count("Advise"), 1);
}

}  // namespace
