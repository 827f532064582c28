// The host's window in the X server: it shows the active document, takes typing at the selection,
// and stops repainting while screen updating is off.
#include "GuiDriver.h"
#include "word_test_support.h"

#include <cstdint>
#include <vector>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

// The pixels of the window's client area.
std::vector<uint32_t> ClientPixels(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  // This DC covers the client area alone, so the copy starts at 0, 0 and the client rectangle's
  // right and bottom serve as width and height.
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = client.right;
  // A negative height makes the bitmap top-down, so the first pixel is the top left one. At 32
  // bits a pixel the rows need no padding, and width times height values cover the whole picture.
  info.bmiHeader.biHeight = -client.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Copies what is displayed now without asking the window to paint, which is what lets a test
  // tell whether it repainted.
  BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
  // GDI may batch drawing calls; the copy has to be finished before the bits are read directly.
  GdiFlush();
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                               static_cast<const uint32_t*>(bits) + client.right * client.bottom);
  // The bitmap must be out of the DC before it is deleted. Its bits go with it, so the pixels were
  // copied out first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return pixels;
}

class HostWindow : public wordhost_testing::WordDocumentTest {
 protected:
  void SetUp() override {
    WordDocumentTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(marlin::Call(Range(0, 0).Get(), L"InsertBefore", {Variant(L"Hello host")}).Ok());
    ASSERT_TRUE(marlin::Put(word_.Get(), L"Visible", Variant(true)).Ok());
    // The host runs in its own process, so its window may take a while: up to 100 tries with 50 ms
    // of pumping between them, about 5 seconds.
    for (int i = 0; i < 100 && !window_; ++i) {
      window_ = FindWindowW(L"WordHostDocumentWindow", L"Document1 - Word Host");
      if (!window_) marlin_testing::PumpMessages(50);
    }
    ASSERT_NE(window_, nullptr) << "Visible shows the window";
    // Keystrokes go to the foreground window, so the tests that type depend on this.
    SetForegroundWindow(window_);
    marlin_testing::PumpMessages(300);
  }
  std::wstring Text() { return marlin::Get(Content().Get(), L"Text").value.AsText(); }

  HWND window_ = nullptr;
};

TEST_F(HostWindow, TypingGoesInAtTheSelection) {
  // The selection of a new document is at its start.
  marlin_testing::Click(window_);
  // The click may have put the selection anywhere; this fixes it between "Hello" and the space.
  ASSERT_TRUE(marlin::Call(Range(5, 5).Get(), L"Select").Ok());
  marlin_testing::TypeText(",");
  marlin_testing::PumpMessages(200);
  EXPECT_EQ(Text(), L"Hello, host\r");
  // Two backspaces from 6 take the comma and the "o", leaving the caret at 4, where Delete then
  // takes the space after it.
  marlin_testing::PressKey(VK_BACK, 2);
  marlin_testing::PumpMessages(200);
  EXPECT_EQ(Text(), L"Hell host\r");
  marlin_testing::PressKey(VK_DELETE);
  marlin_testing::PumpMessages(200);
  EXPECT_EQ(Text(), L"Hellhost\r");
  EXPECT_FALSE(marlin::Get(document_.Get(), L"Saved").value.AsBool());
}

// Where the host's caret is, in its window's client coordinates; (-1, -1) when it has none.
POINT CaretOf(HWND window) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  // The caret belongs to the host's thread, so it is asked for by thread id. A thread without a
  // caret reports a null window, which also fails the comparison.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ||
      info.hwndCaret != window)
    return {-1, -1};
  return {info.rcCaret.left, info.rcCaret.top};
}

TEST_F(HostWindow, TheCaretFollowsTheSelectionAndTheFocus) {
  // Uses EXPECT because a failed ASSERT returns without a value, which a lambda returning a point
  // cannot do. The pumping gives the host time to move its caret before it is read.
  auto caretAfter = [&](long position) {
    EXPECT_TRUE(marlin::Call(Range(position, position).Get(), L"Select").Ok());
    marlin_testing::PumpMessages(200);
    return CaretOf(window_);
  };
  const POINT start = caretAfter(0);
  ASSERT_GE(start.x, 0) << "the focused window has a caret";
  const POINT fifth = caretAfter(5);
  EXPECT_GT(fifth.x, start.x);
  EXPECT_EQ(fifth.y, start.y);
  marlin_testing::TypeText(",");
  marlin_testing::PumpMessages(200);
  const POINT typed = CaretOf(window_);
  EXPECT_GT(typed.x, fifth.x) << "typing moves it on";
  EXPECT_EQ(caretAfter(0).x, start.x) << "and a client call moves it back";

  // The focus goes elsewhere and comes back: the caret shows where it was, and where a client
  // call moved it in between.
  EXPECT_EQ(caretAfter(6).x, typed.x) << "after the comma typed there";
  // A window of the test's own process, there to take the foreground from the host.
  HWND other = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr) << GetLastError();
  auto focusAway = [&] {
    SetForegroundWindow(other);
    marlin_testing::PumpMessages(300);
    EXPECT_EQ(CaretOf(window_).x, -1) << "no caret without the focus";
  };
  auto focusBack = [&] {
    SetForegroundWindow(window_);
    marlin_testing::PumpMessages(300);
    return CaretOf(window_);
  };
  focusAway();
  EXPECT_EQ(focusBack().x, typed.x) << "where it was";
  focusAway();
  // Moves the selection while the host has no caret. The text before 5 is still "Hello", so the
  // caret must come back at the x measured before the comma was typed.
  ASSERT_TRUE(marlin::Call(Range(5, 5).Get(), L"Select").Ok());
  EXPECT_EQ(focusBack().x, fifth.x) << "where the call put it";
  DestroyWindow(other);
}

TEST_F(HostWindow, ScreenUpdatingOffKeepsThePictureUntilItIsOnAgain) {
  const std::vector<uint32_t> before = ClientPixels(window_);
  ASSERT_TRUE(marlin::Put(word_.Get(), L"ScreenUpdating", Variant(false)).Ok());
  ASSERT_TRUE(
      marlin::Call(Range(0, 0).Get(), L"InsertBefore", {Variant(L"More text. More text. ")}).Ok());
  // Asks for a repaint outright, so the picture has to stay the same even when the window is told
  // to paint, not just because nothing prompted it.
  InvalidateRect(window_, nullptr, FALSE);
  marlin_testing::PumpMessages(400);
  EXPECT_EQ(ClientPixels(window_), before) << "nothing repainted while updating is off";

  ASSERT_TRUE(marlin::Put(word_.Get(), L"ScreenUpdating", Variant(true)).Ok());
  marlin_testing::PumpMessages(400);
  EXPECT_NE(ClientPixels(window_), before) << "the new text shows once it is on";
}

}  // namespace
