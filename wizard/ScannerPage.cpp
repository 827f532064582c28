// The scanned image page: the user picks a bitmap of a signature scanned earlier, which the
// signature input page then shows, or has a form printed to sign and scan.
#include "FormPrinting.h"
#include "InputSource.h"
#include "Messages.h"
#include "Pages.h"
#include "Resource.h"
#include "WizardData.h"

#include <MarlinTk.h>

#include <memory>

namespace wizard {
namespace {

constexpr char kBitmapFilter[] = "Bitmap Image (*.bmp)\0*.bmp\0";

}  // namespace

void ScannerPage::OnInit() {
  // Setting the text counts as a change of it, which offers Next.
  SetDlgItemTextA(Page(), IDC_SCANNER_FILE, Data().deviceFilePath);
  CheckRadioButton(Page(), IDC_EXISTING_BITMAP, IDC_NEW_BITMAP, IDC_EXISTING_BITMAP);
}

DWORD ScannerPage::Buttons() const {
  return Data().pageFlags.scannerFileChanged ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK;
}

bool ScannerPage::OnCommand(WORD id, WORD code) {
  switch (id) {
    case IDC_SCANNER_FILE:
      if (code != EN_CHANGE) return false;
      Data().pageFlags.scannerFileChanged = true;
      PropSheet_SetWizButtons(Sheet(), Buttons());
      return true;
    case IDC_BROWSE:
      if (code != BN_CLICKED) return false;
      Browse();
      return true;
    case IDC_EXISTING_BITMAP:
    case IDC_NEW_BITMAP:
      if (code != BN_CLICKED) return false;
      // The texts between the two buttons start groups of their own, so the buttons' automatic
      // grouping does not reach the other one: the page keeps exactly one chosen itself.
      CheckRadioButton(Page(), IDC_EXISTING_BITMAP, IDC_NEW_BITMAP, id);
      EnableFileChoice(id == IDC_EXISTING_BITMAP);
      return true;
    default:
      return false;
  }
}

LRESULT ScannerPage::OnBack() { return IDD_DEVICE; }

void ScannerPage::Browse() {
  char file[kTextSize] = {};
  if (GrabFileName(Page(), "Select File", Data().signatureFolder, kBitmapFilter, file,
                   sizeof file) != 0)
    return;
  CopyText(Data().deviceFilePath, file);
  SetDlgItemTextA(Page(), IDC_SCANNER_FILE, Data().deviceFilePath);
}

void ScannerPage::EnableFileChoice(bool enable) {
  EnableWindow(Item(IDC_SCANNER_FILE), enable);
  EnableWindow(Item(IDC_BROWSE), enable);
}

LRESULT ScannerPage::OnNext() {
  if (IsDlgButtonChecked(Page(), IDC_NEW_BITMAP) == BST_CHECKED) {
    // The scanner form goes back to nobody: its e-mail is "none". The file box does not matter.
    if (PrintForm(Page(), Data().userName, "none", LoadText(IDS_SCANNER_FORM)))
      return IDD_SCANNER_FINISH;
    ShowMessage(Page(), IDS_SCANNER_PRINT_FAILED, IDS_CAPTION_WARNING);
    return kStay;
  }
  GetDlgItemTextA(Page(), IDC_SCANNER_FILE, Data().deviceFilePath, kTextSize);
  if (!Data().deviceFilePath[0]) {
    ShowMessage(Page(), IDS_BAD_FILE_NAME, IDS_CAPTION_WARNING);
    return kStay;
  }
  // A bitmap the user chose is the user's: it is never deleted.
  Data().deleteDeviceFile = 0;
  Data().inputSource = std::make_unique<FileSource>(Data().deviceFilePath, FileSource::kBitmap);
  if (Data().inputSource->Initialize()) return IDD_SIGNATURE_INPUT;
  ShowMessage(Page(), IDS_INIT_INPUT_FAILED, IDS_CAPTION_WARNING);
  return kStay;
}

}  // namespace wizard
