// One page of the wizard's property sheet: a dialog procedure that forwards the sheet's
// notifications to the page object it was created with.
#pragma once

#include <windows.h>

#include <commctrl.h>

namespace wizard {

struct WizardData;

class WizardPage {
 public:
  explicit WizardPage(WizardData& data) : data_(data) {}
  virtual ~WizardPage() = default;
  WizardPage(const WizardPage&) = delete;
  WizardPage& operator=(const WizardPage&) = delete;

  // The dialog procedure of every page; PROPSHEETPAGE::lParam holds the page object.
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // Answers to Next and Back: the sheet's default, stay, or a page template number.
  static constexpr LRESULT kDefaultPage = 0;
  static constexpr LRESULT kStay = -1;

  virtual void OnInit() {}
  // The sheet's wizard buttons while this page shows (PSWIZB_*).
  virtual DWORD Buttons() const = 0;
  virtual void OnActivate() { PropSheet_SetWizButtons(Sheet(), Buttons()); }
  virtual LRESULT OnNext() { return kDefaultPage; }
  virtual LRESULT OnBack() { return kDefaultPage; }
  // Pages that ask before the wizard quits answer the cancel request with the quit confirmation.
  virtual bool AsksBeforeCancel() const { return true; }
  // A control's notification; true when handled.
  virtual bool OnCommand(WORD /*id*/, WORD /*code*/) { return false; }
  // The brush for the page's and its texts' background; null for the dialog's own.
  virtual HBRUSH Background(HDC /*dc*/) { return nullptr; }
  // WM_PAINT; true when the page painted itself.
  virtual bool OnPaint() { return false; }

  HWND Page() const { return page_; }
  HWND Sheet() const { return GetParent(page_); }
  HWND Item(int id) const { return GetDlgItem(page_, id); }
  WizardData& Data() const { return data_; }

  // Asks the sheet to close as if the user had cancelled.
  void CloseSheet() const { PostMessageA(Sheet(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0); }
  // Lets an edit take no more than a user text holds, so that nothing typed is cut off unseen.
  void LimitToTextSize(int editId) const;

 private:
  // True when the cancel request is refused.
  bool RefuseCancel() const;
  INT_PTR OnNotify(const NMHDR& header);

  WizardData& data_;
  HWND page_ = nullptr;
};

}  // namespace wizard
