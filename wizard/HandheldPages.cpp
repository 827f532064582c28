// The handheld pages: installing the signature application on a Palm or Windows CE handheld, and
// picking up the signature a Palm delivered through HotSync.
#include "Handheld.h"
#include "InputFile.h"
#include "Messages.h"
#include "Pages.h"
#include "Resource.h"
#include "WizardData.h"

#include <string>

namespace wizard {

LRESULT PalmInstallPage::OnNext() {
  switch (InstallPalm(Page())) {
    case PalmInstall::kInstalled:
      ShowMessage(Page(), IDS_PALM_INSTALL_DONE, IDS_CAPTION_INFO);
      return IDD_PALM_HOTSYNC;
    case PalmInstall::kNothingToInstall:
      return IDD_PALM_HOTSYNC;
    case PalmInstall::kFailed:
      break;
  }
  ShowMessage(Page(), IDS_PALM_INSTALL_FAILED, IDS_CAPTION_WARNING);
  return kStay;
}

bool TakeDeliveredSignature(HWND page, WizardData& data, UINT noSignatureCaption) {
  std::string path;
  if (!FindDeliveredSignature(&path)) {
    ShowMessage(page, IDS_NO_DELIVERED_SIGNATURE, noSignatureCaption);
    return false;
  }
  if (UseDeliveredSignature(data, path.c_str())) return true;
  ShowMessage(page, IDS_DEVICE_INIT_FAILED, IDS_CAPTION_WARNING);
  return false;
}

LRESULT PalmSigningPage::OnNext() {
  return TakeDeliveredSignature(Page(), Data(), IDS_CAPTION_INFO) ? IDD_SIGNATURE_INPUT : kStay;
}

LRESULT WinCEInstallPage::OnNext() {
  // An installer the shell could not start is no installation either.
  if (StartCeInstaller(Page()) == CeInstallerStart::kStarted) return IDD_WINCE_FINISH;
  ShowMessage(Page(), IDS_WINCE_INSTALL_FAILED, IDS_CAPTION_WARNING);
  return kStay;
}

}  // namespace wizard
