// The mouse window in a real window under the X server, driven by real mouse input.
#include "GuiDriver.h"
#include "VectorImage.h"

#include <VekComponents.h>
#include <marlin/ComPtr.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using marlin::ComPtr;

// Drives a capture window with injected mouse input and checks the points it records. The fixture
// creates a visible host window, places the capture window in it and converts client positions to
// screen positions for the input. Messages are pumped after each injected step, because the window
// runs on the test's own thread and handles input only while that thread pumps. The tests then
// read the result through TakePoints() or GetImage().
void Pump(DWORD ms = 30) { marlin_testing::PumpMessages(ms); }

void SendMouse(DWORD flags, int screenX, int screenY) {
  marlin_testing::SendMouseAt(flags, POINT{screenX, screenY});
}

class MouseWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MarlinTestHost";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    // The result is not checked: when an earlier test in the process has registered the class,
    // this call fails and that registration serves.
    RegisterClassA(&wc);
    host_ = CreateWindowExA(0, "MarlinTestHost", "Signature host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            60, 60, 520, 320, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(host_, nullptr);
    // Mouse input goes to the window under the pointer, so the host must not be covered.
    SetForegroundWindow(host_);
    Pump(100);
    ASSERT_EQ(CoCreateInstance(CLSID_VekMouseWindow, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVekCaptureWindow, window_.ReceiveVoid()),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_VekDefaultWinSettings, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, settings_.ReceiveVoid()),
              S_OK);
    // Left, top, right and bottom: the capture window is 400 wide and 200 high.
    const RECT rect = {20, 20, 420, 220};
    ASSERT_EQ(window_->Create(host_, &rect, settings_.Get(), &child_), S_OK);
    ASSERT_NE(child_, nullptr);
    Pump(100);
  }

  void TearDown() override {
    // TearDown also runs after a failed SetUp, when the pointer may be null. The capture window
    // goes before its host, and both pointers are released before COM is closed.
    if (window_) window_->Destroy();
    window_.Reset();
    settings_.Reset();
    DestroyWindow(host_);
    Pump(50);
    CoUninitialize();
  }

  // Client coordinates of the mouse window to the screen.
  POINT Screen(int x, int y) {
    POINT p = {x, y};
    ClientToScreen(child_, &p);
    return p;
  }
  void MoveTo(int x, int y) {
    const POINT p = Screen(x, y);
    SendMouse(MOUSEEVENTF_MOVE, p.x, p.y);
    // Pumping after each move matters because Windows merges pending mouse moves into one message,
    // which would lose points.
    Pump(5);
  }
  void Press(DWORD down, DWORD up, int x, int y) {
    MoveTo(x, y);
    SendMouse(down, Screen(x, y).x, Screen(x, y).y);
    Pump(20);
    SendMouse(up, Screen(x, y).x, Screen(x, y).y);
    Pump(20);
  }

  std::vector<VekPenPoint> TakePoints() { return marlin_testing::WindowPoints(window_.Get()); }

  HWND host_ = nullptr;
  HWND child_ = nullptr;
  ComPtr<IVekCaptureWindow> window_;
  ComPtr<IUnknown> settings_;
};

TEST_F(MouseWindow, ClickWithoutMovingLeavesADot) {
  Press(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 50, 60);
  const std::vector<VekPenPoint> points = TakePoints();
  // A click gives a pen-up start and a pen-down point at the same place.
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].down, 0);
  EXPECT_EQ(points[1].down, 0x8000);
  EXPECT_EQ(points[0].x, points[1].x);
  EXPECT_EQ(points[0].y, points[1].y);
}

TEST_F(MouseWindow, MovingAndOtherButtonsAddNothing) {
  for (int i = 0; i < 10; ++i) MoveTo(30 + i * 20, 40 + i * 10);
  Press(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 100, 100);
  Press(MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 120, 100);
  EXPECT_TRUE(TakePoints().empty());
}

TEST_F(MouseWindow, DragOutsideDropsOutsidePointsAndTheStrokeGoesOn) {
  MoveTo(10, 10);
  SendMouse(MOUSEEVENTF_LEFTDOWN, Screen(10, 10).x, Screen(10, 10).y);
  Pump(20);
  MoveTo(100, 10);
  MoveTo(450, 50);   // right of the window (400 wide)
  MoveTo(200, 250);  // below it (200 high)
  MoveTo(200, 100);
  SendMouse(MOUSEEVENTF_LEFTUP, Screen(200, 100).x, Screen(200, 100).y);
  Pump(20);
  const std::vector<VekPenPoint> points = TakePoints();
  ASSERT_EQ(points.size(), 4u);
  // Normalised: the smallest point is at (0, 0).
  EXPECT_EQ(points[2].x, 90);
  EXPECT_EQ(points[2].y, 0);
  EXPECT_EQ(points[3].x, 190);
  EXPECT_EQ(points[3].y, 90);
  EXPECT_EQ(points[3].down, 0x8000) << "a line from the last inside point";
}

TEST_F(MouseWindow, PointLimitTellsTheUserOnceAndClearStartsAgain) {
  // Must exist before the limit is reached, since a message box holds up the thread until it is
  // closed.
  marlin_testing::MessageBoxDismisser boxes("Error");
  MoveTo(5, 5);
  SendMouse(MOUSEEVENTF_LEFTDOWN, Screen(5, 5).x, Screen(5, 5).y);
  Pump(10);
  // Neighbouring moves never repeat a position: x alternates between 5 and 8, and y goes up by one
  // every second move, from 5 to 154 and round again, all inside the window. The 2060 moves exceed
  // the 2048 points an image can hold.
  for (int i = 0; i < 2060; ++i) MoveTo(5 + (i % 2) * 3, 5 + (i / 2) % 150);
  SendMouse(MOUSEEVENTF_LEFTUP, Screen(5, 5).x, Screen(5, 5).y);
  Pump(300);
  Press(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 300, 150);  // ignored at the limit
  // Leaves time for a second box to show up, which the count below would reveal.
  Pump(1000);
  EXPECT_EQ(boxes.Dismissed(), 1) << "OnMaxPoints exactly once";

  ASSERT_EQ(window_->Clear(), S_OK);
  Press(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 300, 150);
  EXPECT_EQ(TakePoints().size(), 2u) << "input is accepted again after Clear";
}

TEST_F(MouseWindow, GetImageClearDestroyAndCreateAgain) {
  Press(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 50, 60);
  ComPtr<IVekVecImage> first, second;
  ASSERT_EQ(window_->GetImage(IID_IVekVecImage, first.ReceiveVoid()), S_OK);
  ASSERT_EQ(window_->GetImage(IID_IVekVecImage, second.ReceiveVoid()), S_OK);
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_EQ(window_->Clear(), E_UNEXPECTED) << "the recording has ended";
  Press(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 80, 60);
  ULONG count = 0;
  ASSERT_EQ(first->GetPointCount(&count), S_OK);
  EXPECT_EQ(count, 2u) << "input after GetImage is ignored";

  const RECT rect = {0, 0, 100, 100};
  // Refused because the first window still exists; Destroy has to come first.
  EXPECT_EQ(window_->Create(host_, &rect, settings_.Get(), nullptr), E_UNEXPECTED);
  ASSERT_EQ(window_->Destroy(), S_OK);
  EXPECT_EQ(window_->Destroy(), E_UNEXPECTED);
  ASSERT_EQ(first->GetPointCount(&count), S_OK) << "the image outlives the window";
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(window_->Create(host_, nullptr, settings_.Get(), nullptr), E_POINTER);
  // Works after the refused call with a null rectangle, and replaces child_, whose old window is
  // gone. TearDown destroys this new window.
  ASSERT_EQ(window_->Create(host_, &rect, settings_.Get(), &child_), S_OK);
  ComPtr<IVekVecImage> fresh;
  ASSERT_EQ(window_->GetImage(IID_IVekVecImage, fresh.ReceiveVoid()), S_OK);
  // The first image is still referenced here, so its address cannot have been reused and the
  // comparison is meaningful.
  EXPECT_NE(fresh.Get(), first.Get()) << "a new image after Create";
}

}  // namespace
