// The "Working" notice: a small modeless window that tells the user to wait while the wizard does
// something long on its own thread. The owner stays disabled while it shows.
#pragma once

#include <windows.h>

namespace wizard {

class WorkingWindow {
 public:
  WorkingWindow() = default;
  ~WorkingWindow() { Close(); }
  WorkingWindow(const WorkingWindow&) = delete;
  WorkingWindow& operator=(const WorkingWindow&) = delete;

  // Shows the notice over `owner` with a caption and a text from the owner's module. Nothing is
  // shown when `owner` is not a window.
  void Open(HWND owner, UINT captionId, UINT textId);
  // Enables the owner again and destroys the notice.
  void Close();

  HWND Window() const { return window_; }

 private:
  HWND owner_ = nullptr;
  HWND window_ = nullptr;
};

// Centres `window` over `parent`, or over the screen when there is none.
void CenterWindow(HWND window, HWND parent);

}  // namespace wizard
