// The window of an in-place active control: one window class for the module, registered when the
// first control window is made, and a procedure that hands the messages to the control's
// handlers.
#pragma once

#include <windows.h>

namespace marlin::ole {

class OleControl;

class ControlWindow {
 public:
  ControlWindow() = delete;

  // Makes `control`'s window as a child of `parent` at `position`; the control's Window() is set
  // from the first message on. A window that cannot be made, or whose OnCreate refuses it,
  // gives the thread's last error.
  static HRESULT Create(OleControl& control, HWND parent, const RECT& position);
  // Cuts the window off from its control, whose handlers then no longer run.
  static void Detach(HWND window);
  static void UnregisterClass();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT Dispatch(OleControl& control, HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam);
  static void Paint(OleControl& control, HWND window);
  static void TellSiteOfFocus(OleControl& control, bool focused);
};

}  // namespace marlin::ole
