// A modal dialog whose messages go to an object: the object is kept with the window from
// WM_INITDIALOG on. T supplies OnInit(HWND) and OnMessage(HWND, UINT, WPARAM, LPARAM), which
// answers as a dialog procedure does (TRUE for a message it handled).
#pragma once

#include <windows.h>

namespace marlin::certinfo {

template <typename T>
class ModalDialog {
 public:
  INT_PTR Run(HINSTANCE instance, int templateId, HWND owner) {
    return DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId), owner, Procedure,
                           reinterpret_cast<LPARAM>(static_cast<T*>(this)));
  }

 private:
  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      reinterpret_cast<T*>(lparam)->OnInit(dialog);
      return TRUE;
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrA(dialog, DWLP_USER));
    return self ? self->OnMessage(dialog, message, wparam, lparam) : FALSE;
  }
};

}  // namespace marlin::certinfo
