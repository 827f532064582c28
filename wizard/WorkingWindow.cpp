#include "WorkingWindow.h"

#include "Messages.h"
#include "Resource.h"

#include <utility>

namespace wizard {
namespace {

INT_PTR CALLBACK WorkingProc(HWND window, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    CenterWindow(window, GetParent(window));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void CenterWindow(HWND window, HWND parent) {
  RECT area;
  if (parent) {
    GetWindowRect(parent, &area);
  } else {
    area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  RECT self;
  GetWindowRect(window, &self);
  const int width = self.right - self.left, height = self.bottom - self.top;
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WorkingWindow::Open(HWND owner, UINT captionId, UINT textId) {
  Close();
  if (!IsWindow(owner)) return;
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE));
  const std::string caption = LoadText(captionId, module);
  const std::string text = LoadText(textId, module);
  // A popup's owner is always a top-level window: for a page that is the sheet, which must not
  // take input while the notice shows.
  owner_ = GetAncestor(owner, GA_ROOT);
  EnableWindow(owner_, FALSE);
  window_ = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_WORKING), owner, WorkingProc, 0);
  if (!window_) return;
  SetWindowTextA(window_, caption.c_str());
  SetDlgItemTextA(window_, IDC_WORKING_TEXT, text.c_str());
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

void WorkingWindow::Close() {
  if (owner_) EnableWindow(std::exchange(owner_, nullptr), TRUE);
  if (window_) DestroyWindow(std::exchange(window_, nullptr));
}

}  // namespace wizard
