/*
 * Finds top-level windows by polling EnumWindows, sends them mouse and key input with SendInput,
 * and reads their text with WM_GETTEXT. Input goes to the system rather than to a given window, so
 * the target must be in front, and have the focus, before keys are sent. Fixed pauses give the
 * receiving thread time to react. Two classes add a second thread beside the test: one clears
 * message boxes as they appear, the other runs a blocking call while the test thread drives its
 * windows.
 */
#include "GuiDriver.h"

#include <objbase.h>

#include <chrono>
#include <thread>
#include <vector>

namespace marlin_testing {
namespace {

struct Search {
  DWORD process;
  const char* caption;
  const char* windowClass;
  HWND found;
};

// TRUE continues the enumeration, FALSE ends it at the first match. The process and visibility
// tests come first because WindowText sends a message and can wait up to 2 s on a hung window. The
// caption must not be null and has to match exactly; the class name is compared without regard to
// case.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  Search* s = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if ((s->process && process != s->process) || !IsWindowVisible(window)) return TRUE;
  if (WindowText(window) != s->caption) return TRUE;
  if (s->windowClass) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpiA(name, s->windowClass) != 0) return TRUE;
  }
  s->found = window;
  return FALSE;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM windows) {
  reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SendKey(WORD vk, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

}  // namespace

HWND WaitForWindow(const char* caption, const char* windowClass, DWORD timeoutMs) {
  return WaitForWindowOf(GetCurrentProcessId(), caption, windowClass, timeoutMs);
}

HWND WaitForWindowOf(DWORD processId, const char* caption, const char* windowClass,
                     DWORD timeoutMs) {
  // The unsigned difference of two tick counts stays right when the counter wraps: from 0xFFFFFFF0
  // to 0x10 is 32 ms. The loop tests the time last, so even a timeout of 0 searches once.
  const DWORD start = GetTickCount();
  do {
    Search s = {processId, caption, windowClass, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&s));
    if (s.found) {
      Pause(100);  // let the dialog finish its initialisation
      return s.found;
    }
    Pause(20);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

bool WaitUntilGone(HWND window, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount() - start > timeoutMs) return false;
    Pause(20);
  }
  return true;
}

// The buffer starts zeroed, so a window that does not answer within 2 s reads as empty text.
// Longer texts are cut to 1023 characters.
std::string WindowText(HWND window) {
  char text[1024] = {};
  // WM_GETTEXT rather than GetWindowText: the window may belong to another thread.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 2000, nullptr);
  return text;
}

std::string ItemText(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }

std::string MessageBoxText(HWND box) {
  // The message text is the box's static control with id 0xFFFF.
  return ItemText(box, 0xFFFF);
}

void Click(HWND control) {
  HWND top = GetAncestor(control, GA_ROOT);
  SetForegroundWindow(top);
  Pause(50);
  RECT r;
  GetWindowRect(control, &r);
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT inputs[3] = {};
  for (INPUT& in : inputs) {
    in.type = INPUT_MOUSE;
    // Absolute mouse input runs from 0 to 65535 across the primary screen, whatever its size: on a
    // width of 1024, x = 512 becomes 512 * 65535 / 1023 = 32799.
    in.mi.dx = (x * 65535) / (width - 1);
    in.mi.dy = (y * 65535) / (height - 1);
  }
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  // One call for all three inputs keeps other mouse or keyboard input from slipping in between the
  // move, the press and the release.
  SendInput(3, inputs, sizeof(INPUT));
  Pause(100);
}

void TypeText(const std::string& text) {
  int typed = 0;
  for (char c : text) {
    // Keys that come much faster than the window takes them are lost: long texts go in bursts.
    if (++typed % 32 == 0) Pause(50);
    // The low byte is the virtual key, and bit 0 of the high byte means Shift: on a US layout 'A'
    // gives 0x0141, key 0x41 with Shift. Ctrl and Alt bits are not looked at, so each character
    // must be one that the layout types with Shift at most.
    const SHORT scan = VkKeyScanA(c);
    const WORD vk = LOBYTE(scan);
    const bool shift = (HIBYTE(scan) & 1) != 0;
    if (shift) SendKey(VK_SHIFT, false);
    SendKey(vk, false);
    SendKey(vk, true);
    if (shift) SendKey(VK_SHIFT, true);
  }
  Pause(100);
}

void PressKey(WORD virtualKey, int times) {
  for (int i = 0; i < times; ++i) {
    SendKey(virtualKey, false);
    SendKey(virtualKey, true);
  }
  Pause(100);
}

void PumpMessages(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    // Drains the whole queue before looking at the clock, so messages already waiting are handled
    // even when `ms` is 0.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(1);
  } while (GetTickCount() - start < ms);
}

DWORD ProcessOfWindow(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

HWND RightClickForMenu(HWND window, POINT* at) {
  RECT r = {};
  GetWindowRect(window, &r);
  const POINT middle = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  if (at) *at = middle;
  SetForegroundWindow(GetAncestor(window, GA_ROOT));
  PumpMessages(100);
  SendMouseAt(MOUSEEVENTF_MOVE, middle);
  SendMouseAt(MOUSEEVENTF_RIGHTDOWN, middle);
  SendMouseAt(MOUSEEVENTF_RIGHTUP, middle);
  // The menu is looked for in the window's own process, which need not be the caller's. *at is
  // already set by now, even if no menu opens.
  HWND menu = WaitForWindowOf(ProcessOfWindow(window), "", "#32768", 5000);
  if (menu) {
    SendMouseAt(MOUSEEVENTF_MOVE, {r.left + 4, r.top + 4});
    PumpMessages(100);
  }
  return menu;
}

void SendMouseAt(DWORD flags, POINT screen) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = (screen.x * 65535) / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = (screen.y * 65535) / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof input);
}

// For a single-line edit: End puts the caret behind the text, then Backspace is pressed once more
// than there are characters, so "abc" takes four strokes.
void ClearEdit(HWND edit) {
  Click(edit);
  PressKey(VK_END);
  PressKey(VK_BACK, static_cast<int>(WindowText(edit).size()) + 1);
}

// The thread starts in the initialiser list and uses the other members at once, so watcher_ must
// stay the last member declared. Only the caption's pointer is captured: the string has to outlive
// this object.
MessageBoxDismisser::MessageBoxDismisser(const char* caption, DWORD processId)
    : watcher_([this, caption, processId] {
        while (watching_) {
          HWND box = WaitForWindowOf(processId, caption, "#32770", 200);
          if (!box) continue;
          {
            // The text is stored before the count goes up, so a test that sees the new count also
            // finds that box's text.
            std::lock_guard<std::mutex> lock(guard_);
            lastText_ = MessageBoxText(box);
          }
          ++dismissed_;
          Click(GetDlgItem(box, IDOK));
          // Without this wait the next search could find the same box still closing and count it
          // twice.
          WaitUntilGone(box, 5000);
        }
      }) {}

MessageBoxDismisser::~MessageBoxDismisser() {
  // The thread sees the flag only between rounds: the 200 ms search limit keeps this short when no
  // box is up, while a box being dismissed is finished first.
  watching_ = false;
  watcher_.join();
}

// The call's thread uses the local promise by reference, so the constructor waits for the id
// before it returns. The destructor needs that id to find the call's windows.
ModalCall::ModalCall(std::function<int()> call) {
  std::promise<DWORD> started;
  std::future<DWORD> id = started.get_future();
  result_ = std::async(std::launch::async, [call, &started] {
    started.set_value(GetCurrentThreadId());
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int result = call();
    CoUninitialize();
    return result;
  });
  threadId_ = id.get();
}

ModalCall::~ModalCall() {
  // Repeats every 50 ms because closing one window may let the call open another. Once Result has
  // fetched the value the future is no longer valid and the loop is skipped.
  while (result_.valid() &&
         result_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    // Close whatever the call still shows, the innermost window first.
    std::vector<HWND> windows;
    EnumThreadWindows(threadId_, CollectWindow, reinterpret_cast<LPARAM>(&windows));
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
      PostMessageA(*it, WM_COMMAND, IDCANCEL, 0);
  }
}

// After -9999 the call is still running and Result may be called again. A fetched result uses up
// the future, so do not ask for it twice.
int ModalCall::Result(DWORD timeoutMs) {
  if (result_.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
    return -9999;
  return result_.get();
}

}  // namespace marlin_testing
