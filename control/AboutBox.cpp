#include "AboutBox.h"

#include "Resource.h"

#include <marlin/com/Module.h>

namespace marlin::control {
namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

void ShowAboutBox(HWND owner) {
  DialogBoxParamW(marlin::com::Module::Instance(), MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutProc,
                  0);
}

}  // namespace marlin::control
