#include "AboutBox.h"

#include "Resource.h"
#include "VendorSite.h"

#include <marlin/com/Module.h>

namespace marlin::control {
namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_WEB_SITE:
          // The box has done its job once the user goes to the site.
          OpenWebSite(dialog);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDOK:
        case IDCANCEL:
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
