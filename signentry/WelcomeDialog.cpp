#include "WelcomeDialog.h"

#include "Resource.h"
#include "WizardStart.h"

#include <marlin/Settings.h>
#include <marlin/com/Module.h>

#include <windows.h>

namespace marlin::signentry {
namespace {

constexpr char kWelcomeSetting[] = "Welcome";

INT_PTR CALLBACK WelcomeProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_WELCOME_DONT_SHOW:
          // Stored at once: the choice counts even when the dialog is then cancelled.
          SetSettingFlag(kWelcomeSetting,
                         IsDlgButtonChecked(dialog, IDC_WELCOME_DONT_SHOW) != BST_CHECKED);
          return TRUE;
        case IDC_WELCOME_WIZARD:
          // A wizard that cannot start is not worth a message; the dialog stays for Sign Now.
          StartSignatureWizard();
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

bool WelcomeWanted() { return GetSettingFlag(kWelcomeSetting, true); }

bool ShowWelcomeDialog() {
  return DialogBoxParamA(com::Module::Instance(), MAKEINTRESOURCEA(IDD_WELCOME), nullptr,
                         WelcomeProc, 0) == IDOK;
}

}  // namespace marlin::signentry
