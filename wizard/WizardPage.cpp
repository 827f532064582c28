/*
 * Routes window messages to the page object stored with each dialog. WM_INITDIALOG ties window and
 * object together; later messages look the object up and go to its virtual methods, and the
 * sheet's notifications are answered through Answer.
 */
#include "WizardPage.h"

#include "Messages.h"
#include "WizardData.h"

namespace wizard {
namespace {

// A dialog procedure's return value only says whether the message was handled; the sheet reads the
// real answer from DWLP_MSGRESULT.
INT_PTR Answer(HWND page, LRESULT result) {
  SetWindowLongPtrA(page, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK WizardPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<WizardPage*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->page_ = window;
    self->OnInit();
    return TRUE;
  }
  auto* self = reinterpret_cast<WizardPage*>(GetWindowLongPtrA(window, DWLP_USER));
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet.
  if (!self) return FALSE;
  switch (message) {
    case WM_NOTIFY:
      return self->OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
      return self->OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    case WM_PAINT:
      return self->OnPaint() ? TRUE : FALSE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      // Colour messages are an exception: the brush is returned directly, not through
      // DWLP_MSGRESULT.
      return reinterpret_cast<INT_PTR>(self->Background(reinterpret_cast<HDC>(wParam)));
    default:
      return FALSE;
  }
}

INT_PTR WizardPage::OnNotify(const NMHDR& header) {
  switch (header.code) {
    case PSN_SETACTIVE:
      OnActivate();
      return Answer(page_, 0);
    case PSN_WIZNEXT:
      return Answer(page_, OnNext());
    case PSN_WIZBACK:
      return Answer(page_, OnBack());
    case PSN_QUERYCANCEL:
      return Answer(page_, RefuseCancel() ? TRUE : FALSE);
    default:
      return FALSE;
  }
}

void WizardPage::LimitToTextSize(int editId) const {
  SendMessageA(Item(editId), EM_LIMITTEXT, kTextSize - 1, 0);
}

// The question appears only if both conditions hold. Any answer but Yes keeps the wizard open.
bool WizardPage::RefuseCancel() const {
  if (!AsksBeforeCancel() || !Data().confirmQuit) return false;
  return ConfirmQuit(page_) != IDYES;
}

}  // namespace wizard
