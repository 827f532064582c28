// Drives real windows the way a user does: finds them, clicks and types through the system's input
// queue (SendInput), and reads back what they show.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <future>
#include <string>
#include <thread>

namespace marlin_testing {

// A visible top-level window of this process with this caption (and window class, when given),
// waited for up to `timeoutMs`; null when none appeared.
HWND WaitForWindow(const char* caption, const char* windowClass = "#32770",
                   DWORD timeoutMs = 10000);
// The same for a window of process `processId`; 0 takes a window of any process.
HWND WaitForWindowOf(DWORD processId, const char* caption, const char* windowClass = "#32770",
                     DWORD timeoutMs = 10000);

// Waits until the window is destroyed or hidden.
bool WaitUntilGone(HWND window, DWORD timeoutMs = 10000);

std::string WindowText(HWND window);
std::string ItemText(HWND dialog, int id);
// The text a message box shows.
std::string MessageBoxText(HWND box);

// Brings the window to the front and clicks the left mouse button at the centre of `control`.
void Click(HWND control);
// Types ASCII text as key strokes into whatever has the keyboard focus.
void TypeText(const std::string& text);
void PressKey(WORD virtualKey, int times = 1);
// Handles the calling thread's queued messages for `ms` milliseconds: what a thread that owns
// windows does between inputs.
void PumpMessages(DWORD ms = 30);
// One mouse input at a screen position (MOUSEEVENTF_MOVE, _LEFTDOWN, ...), through SendInput.
void SendMouseAt(DWORD flags, POINT screen);

// The process that owns `window`.
DWORD ProcessOfWindow(HWND window);

// Brings `window`'s top-level window to the front, right-clicks the middle of `window` with the
// mouse and waits for the popup menu (#32768) of its process; null when none opened. Then moves
// the pointer off to `window`'s corner, so that where it rests chooses no entry: the menu is
// driven with the keyboard. *at, when given, is where the click went.
HWND RightClickForMenu(HWND window, POINT* at = nullptr);

// Clicks into an edit and removes its text with the keyboard, as a user would.
void ClearEdit(HWND edit);

// Watches for message boxes with `caption` from a thread of its own, counts them and dismisses each
// with a click on its OK button, until it goes.
class MessageBoxDismisser {
 public:
  // `processId` 0 watches every process's boxes.
  explicit MessageBoxDismisser(const char* caption, DWORD processId = GetCurrentProcessId());
  ~MessageBoxDismisser();
  MessageBoxDismisser(const MessageBoxDismisser&) = delete;
  MessageBoxDismisser& operator=(const MessageBoxDismisser&) = delete;

  int Dismissed() const { return dismissed_; }
  // The text of the last box dismissed.
  std::string LastText() const {
    std::lock_guard<std::mutex> lock(guard_);
    return lastText_;
  }

 private:
  std::atomic<bool> watching_{true};
  std::atomic<int> dismissed_{0};
  mutable std::mutex guard_;
  std::string lastText_;
  std::thread watcher_;
};

// Runs a modal call (a dialog function) on a thread of its own with COM initialised, so the test
// thread can drive its windows. If the call is still running when this goes, its windows are
// closed and the thread is joined.
class ModalCall {
 public:
  explicit ModalCall(std::function<int()> call);
  ~ModalCall();
  ModalCall(const ModalCall&) = delete;
  ModalCall& operator=(const ModalCall&) = delete;

  // The call's result; -9999 when it did not return within `timeoutMs`.
  int Result(DWORD timeoutMs = 10000);

 private:
  std::future<int> result_;
  DWORD threadId_ = 0;
};

}  // namespace marlin_testing
