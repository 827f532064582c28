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

// Some common-controls implementations never let an exterior page erase its background (the
// sheet paints its watermark behind it), and the sheet repaints only what the previous page
// covered: after an interior page, its margins would stay grey. The page paints its own.
bool ExteriorPage::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(Page(), &paint);
  FillRect(dc, &paint.rcPaint, Background(dc));
  EndPaint(Page(), &paint);
  return true;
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
