// The input device page: lists the ways this machine can take a signature.
#include "InputSource.h"
#include "Messages.h"
#include "Pages.h"
#include "Resource.h"
#include "WizardData.h"

#include <marlin/RegKey.h>

namespace wizard {
namespace {

// The kind of a list entry, kept in the low word of its item value.
enum DeviceKind : WORD {
  kMouse = 2,
  kScannedImage = 3,
  kPalm = 4,
  kWinCE = 5,
  kFax = 6,
};

bool DeviceAvailable(WORD kind) {
  marlin::RegKey key;
  switch (kind) {
    case kMouse:
    case kScannedImage:
    case kFax:
      return true;
    case kPalm: {
      char path[261];
      return key.Open(HKEY_CURRENT_USER, "Software\\U.S. Robotics\\Pilot Desktop\\Core",
                      KEY_READ) == ERROR_SUCCESS &&
             key.ReadText("Path", path, sizeof path);
    }
    case kWinCE:
      return key.Open(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows CE Services\\Partners",
                      KEY_READ) == ERROR_SUCCESS;
    default:
      return false;
  }
}

}  // namespace

void DevicePage::OnInit() { FillDeviceList(false); }

void DevicePage::FillDeviceList(bool showAll) {
  HWND list = Item(IDC_DEVICE_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  static const struct {
    const char* text;
    WORD kind;
  } kBuiltIn[] = {{"Mouse", kMouse},
                  {"Scanned Image", kScannedImage},
                  {"Fax", kFax},
                  {"Palm Computing Device", kPalm},
                  {"Windows CE Device", kWinCE}};
  // Each entry goes to the top, so the list shows them in reverse order.
  for (const auto& entry : kBuiltIn) {
    if (!showAll && !DeviceAvailable(entry.kind)) continue;
    const LRESULT index =
        SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(entry.text));
    if (index >= 0) SendMessageA(list, LB_SETITEMDATA, index, entry.kind);
  }
  SendMessageA(list, LB_SETCURSEL, 0, 0);
}

bool DevicePage::OnCommand(WORD id, WORD code) {
  if (id != IDC_SHOW_ALL || code != BN_CLICKED) return false;
  FillDeviceList(IsDlgButtonChecked(Page(), IDC_SHOW_ALL) == BST_CHECKED);
  return true;
}

LRESULT DevicePage::OnNext() {
  HWND list = Item(IDC_DEVICE_LIST);
  const LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
  const WORD kind =
      selected == LB_ERR ? 0 : LOWORD(SendMessageA(list, LB_GETITEMDATA, selected, 0));
  switch (kind) {
    case kMouse:
      Data().inputSource.reset(new MouseSource);
      if (Data().inputSource->Initialize()) return IDD_SIGNATURE_INPUT;
      ShowMessage(Page(), IDS_DEVICE_INIT_FAILED, IDS_CAPTION_WARNING);
      return kStay;
    case kScannedImage:
      return IDD_SCANNER;
    case kFax:
      return IDD_FAX;
    // The handhelds' signature applications are installed from their pages.
    case kPalm:
      return IDD_PALM_INSTALL;
    case kWinCE:
      return IDD_WINCE_INSTALL;
    default:
      ShowMessage(Page(), IDS_DEVICE_UNAVAILABLE, IDS_CAPTION_WARNING);
      return kStay;
  }
}

LRESULT PendingDevicePage::OnNext() {
  ShowMessage(Page(), IDS_DEVICE_UNAVAILABLE, IDS_CAPTION_WARNING);
  return kStay;
}

}  // namespace wizard
