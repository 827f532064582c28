// The fax page: the user checks the name and e-mail address the fax service answers to, and Word
// prints the fax form carrying them.
#include "FormPrinting.h"
#include "Messages.h"
#include "Pages.h"
#include "Resource.h"
#include "WizardData.h"

namespace wizard {

void FaxPage::OnInit() {
  LimitToTextSize(IDC_USER_NAME);
  LimitToTextSize(IDC_EMAIL);
  SetDlgItemTextA(Page(), IDC_USER_NAME, Data().userName);
  SetDlgItemTextA(Page(), IDC_EMAIL, Data().email);
}

LRESULT FaxPage::OnNext() {
  GetDlgItemTextA(Page(), IDC_USER_NAME, Data().userName, kTextSize);
  GetDlgItemTextA(Page(), IDC_EMAIL, Data().email, kTextSize);
  if (!Data().userName[0]) {
    ShowMessage(Page(), IDS_BAD_USER_NAME, IDS_CAPTION_WARNING);
    return kStay;
  }
  if (!Data().email[0]) {
    ShowMessage(Page(), IDS_BAD_EMAIL, IDS_CAPTION_WARNING);
    return kStay;
  }
  if (PrintForm(Page(), Data().userName, Data().email, LoadText(IDS_FAX_FORM)))
    return IDD_FAX_FINISH;
  ShowMessage(Page(), IDS_FAX_PRINT_FAILED, IDS_CAPTION_WARNING);
  return kStay;
}

LRESULT FaxPage::OnBack() { return IDD_DEVICE; }

}  // namespace wizard
