// The input device page: lists the ways this machine can take a signature.
#include "Handheld.h"
#include "InputSource.h"
#include "Messages.h"
#include "Pages.h"
#include "Resource.h"
#include "WizardData.h"

#include <WintabPlugin.h>
#include <marlin/RegKey.h>

#include <memory>
#include <string>

namespace wizard {
namespace {

// The kind of a list entry, kept in the low word of its item value.
enum DeviceKind : WORD {
  kPlugin = 1,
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
      std::string folder;
      return ReadPalmDesktopPath(&folder);
    }
    case kWinCE:
      return key.Open(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows CE Services\\Partners",
                      KEY_READ) == ERROR_SUCCESS;
    default:
      return false;
  }
}

// Inserts `text` at the top of the list with its item value.
void InsertEntry(HWND list, const char* text, DWORD value) {
  const LRESULT index = SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (index >= 0) SendMessageA(list, LB_SETITEMDATA, index, value);
}

}  // namespace

void DevicePage::OnInit() {
  Data().devices.LoadPlugins();
  FillDeviceList(false);
}

void DevicePage::FillDeviceList(bool showAll) {
  HWND list = Item(IDC_DEVICE_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  DeviceCatalog& devices = Data().devices;
  // Only the tablet plug-in of this system is listed by default, and only with its driver.
  for (ULONG i = 0; i < devices.Count(); ++i) {
    const bool tablet = IsEqualCLSID(devices.Plugin(i).clsid, CLSID_WintabInputDevice);
    if (showAll || (tablet && devices.WintabPresent()))
      InsertEntry(list, devices.PluginName(i).c_str(), MAKELONG(kPlugin, i));
  }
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
    if (showAll || DeviceAvailable(entry.kind)) InsertEntry(list, entry.text, entry.kind);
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
  const DWORD value =
      selected == LB_ERR ? 0 : static_cast<DWORD>(SendMessageA(list, LB_GETITEMDATA, selected, 0));
  switch (LOWORD(value)) {
    case kPlugin: {
      const ULONG plugin = HIWORD(value);
      if (plugin >= Data().devices.Count()) break;
      Data().inputSource = std::make_unique<TabletSource>(Data().devices.Plugin(plugin).clsid);
      if (Data().inputSource->Initialize()) return IDD_SIGNATURE_INPUT;
      ShowMessage(Page(), IDS_DEVICE_INIT_FAILED, IDS_CAPTION_WARNING);
      return kStay;
    }
    case kMouse:
      Data().inputSource = std::make_unique<MouseSource>();
      if (Data().inputSource->Initialize()) return IDD_SIGNATURE_INPUT;
      ShowMessage(Page(), IDS_DEVICE_INIT_FAILED, IDS_CAPTION_WARNING);
      return kStay;
    case kScannedImage:
      return IDD_SCANNER;
    case kFax:
      return IDD_FAX;
    case kPalm:
      return PalmInstalled() ? IDD_PALM_SIGNING : IDD_PALM_INSTALL;
    case kWinCE:
      return ChooseWinCE();
    default:
      break;
  }
  ShowMessage(Page(), IDS_DEVICE_UNAVAILABLE, IDS_CAPTION_WARNING);
  return kStay;
}

// The Windows CE handheld delivers its signature at synchronisation; without the application
// installed the user installs it first.
LRESULT DevicePage::ChooseWinCE() {
  if (!CeInstalled()) return IDD_WINCE_INSTALL;
  return TakeDeliveredSignature(Page(), Data(), IDS_CAPTION_WARNING) ? IDD_SIGNATURE_INPUT : kStay;
}

}  // namespace wizard
