#include "CertificateDialog.h"

#include "CertificateDialogIds.h"
#include "CertificateRecord.h"
#include "ModalDialog.h"
#include "ReportList.h"

#include <commctrl.h>

#include <utility>

namespace marlin::certinfo {
namespace {

struct Row {
  const char* field;
  std::string CertificateTexts::*value;
  int icon;
};

// The rows in the order the dialog lists them; the thumbprint has the certificate icon.
const Row kRows[] = {
    {"Serial Number", &CertificateTexts::serialNumber, 0},
    {"Issuer", &CertificateTexts::issuer, 0},
    {"Valid From", &CertificateTexts::validFrom, 0},
    {"Valid To", &CertificateTexts::validTo, 0},
    {"Subject", &CertificateTexts::subject, 0},
    {"Thumbprint", &CertificateTexts::thumbprint, 1},
};
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];

// One run of the dialog: the texts it shows live as long as it does.
class CertificateDialog : public ModalDialog<CertificateDialog> {
 public:
  explicit CertificateDialog(CertificateTexts texts) : texts_(std::move(texts)) {}

  void OnInit(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_CERTIFICATE_LIST);
    SetSmallIcons(list, reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE)),
                  {IDI_FIELD, IDI_CERTIFICATE});
    AddColumn(list, 0, "Field", 120);
    AddColumn(list, 1, "Value", 220);
    // Six rows fit: the list never scrolls. Without scrolling the report view does not place its
    // header by itself.
    SetWindowLongPtrA(list, GWL_STYLE, GetWindowLongPtrA(list, GWL_STYLE) | LVS_NOSCROLL);
    if ((GetWindowLongPtrA(list, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT) LayOutHeader(list);
    ListView_SetItemCount(list, kRowCount);
    for (const Row& row : kRows) AddRow(list, row.field, texts_.*row.value, row.icon);
    ListView_EnsureVisible(list, 0, FALSE);
  }

  INT_PTR OnMessage(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_NOTIFY:
        OnNotify(dialog, *reinterpret_cast<const NMHDR*>(lparam));
        return FALSE;
      case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
          EndDialog(dialog, LOWORD(wparam));
          return TRUE;
        }
        break;
    }
    return FALSE;
  }

 private:
  static void LayOutHeader(HWND list) {
    HWND header = ListView_GetHeader(list);
    if (!header) return;
    RECT client = {};
    GetClientRect(list, &client);
    WINDOWPOS position = {};
    HDLAYOUT layout = {&client, &position};
    if (Header_Layout(header, &layout))
      SetWindowPos(header, position.hwndInsertAfter, position.x, position.y, position.cx,
                   position.cy, position.flags | SWP_SHOWWINDOW);
  }

  void OnNotify(HWND dialog, const NMHDR& header) {
    if (header.idFrom != IDC_CERTIFICATE_LIST || header.code != LVN_ITEMCHANGED) return;
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    if (!(change.uChanged & LVIF_STATE) || !(change.uNewState & LVIS_SELECTED) ||
        (change.uOldState & LVIS_SELECTED) || change.iItem < 0 || change.iItem >= kRowCount)
      return;
    SetDlgItemTextA(dialog, IDC_CERTIFICATE_VALUE, (texts_.*kRows[change.iItem].value).c_str());
  }

  CertificateTexts texts_;
};

}  // namespace

INT_PTR ShowCertificateInfo(HINSTANCE instance, HWND owner, HGLOBAL record) {
  CertificateTexts texts;
  if (!ReadCertificateRecord(record, &texts)) return -1;
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  return CertificateDialog(std::move(texts)).Run(instance, IDD_CERTIFICATE_INFO, owner);
}

}  // namespace marlin::certinfo
