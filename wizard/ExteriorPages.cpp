// The welcome page and the four finish pages.
#include "Pages.h"
#include "Resource.h"
#include "WizardData.h"
#include "WorkingWindow.h"

namespace wizard {

void ExteriorPage::OnInit() {
  SendMessageA(Item(IDC_TITLE), WM_SETFONT, reinterpret_cast<WPARAM>(Data().titleFont), TRUE);
}

HBRUSH ExteriorPage::Background(HDC dc) {
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return GetSysColorBrush(COLOR_WINDOW);
}

void WelcomePage::OnInit() {
  ExteriorPage::OnInit();
  CenterWindow(Sheet(), nullptr);
}

void FinishPage::OnActivate() {
  EnableWindow(GetDlgItem(Sheet(), IDCANCEL), FALSE);
  PropSheet_SetWizButtons(Sheet(), Buttons());
  PropSheet_SetFinishText(Sheet(), "OK");
}

bool FinishPage::OnCommand(WORD id, WORD code) {
  if (id != IDC_VISIT_US || code != BN_CLICKED) return false;
  LaunchBrowser(Page(), IDS_WEB_SITE);  // a failed launch shows nothing
  return true;
}

}  // namespace wizard
