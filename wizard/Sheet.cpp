/*
 * Builds the wizard's property sheet from one table and runs it. RunSheet walks the table, has
 * MakePage create the page object for each template, and passes that object to the sheet page
 * through lParam, where WizardPage::DialogProc picks it up. The objects, the two bitmaps and the
 * shared WizardData must all live until the modal call returns, because the pages and the sheet
 * hold plain pointers and handles to them.
 */
#include "Sheet.h"

#include "Pages.h"
#include "Resource.h"
#include "WizardData.h"

#include <marlin/ScopedGdi.h>

#include <memory>
#include <vector>

namespace wizard {
namespace {

// Exterior pages have no header and show the watermark; interior pages show the header with a
// title, a subtitle and the header picture.
enum class Kind { kExterior, kInterior };

// The header fields are string resource ids. Exterior rows set them to 0, and RunSheet does not
// read them there.
struct PageEntry {
  WORD templateId;
  Kind kind;
  UINT headerTitle;
  UINT headerSubtitle;
};

// Sheet order; the command line's start pages are indexes into this table.
constexpr PageEntry kPages[] = {
    {IDD_WELCOME, Kind::kExterior, 0, 0},
    {IDD_DEVICE, Kind::kInterior, IDS_DEVICE_TITLE, IDS_DEVICE_SUBTITLE},
    {IDD_PALM_INSTALL, Kind::kInterior, IDS_PALM_INSTALL_TITLE, IDS_PALM_INSTALL_SUBTITLE},
    {IDD_PALM_HOTSYNC, Kind::kInterior, IDS_PALM_INSTALL_TITLE, IDS_PALM_INSTALL_SUBTITLE},
    {IDD_PALM_SIGNING, Kind::kInterior, IDS_PALM_SIGNING_TITLE, IDS_PALM_SIGNING_SUBTITLE},
    {IDD_WINCE_INSTALL, Kind::kInterior, IDS_WINCE_INSTALL_TITLE, IDS_WINCE_INSTALL_SUBTITLE},
    {IDD_WINCE_FINISH, Kind::kExterior, 0, 0},
    {IDD_FAX, Kind::kInterior, IDS_FAX_TITLE, IDS_FAX_SUBTITLE},
    {IDD_SCANNER, Kind::kInterior, IDS_SCANNER_TITLE, IDS_SCANNER_SUBTITLE},
    {IDD_SIGNATURE_INPUT, Kind::kInterior, IDS_INPUT_TITLE, IDS_INPUT_SUBTITLE},
    {IDD_SAVING, Kind::kInterior, IDS_SAVING_TITLE, IDS_SAVING_SUBTITLE},
    {IDD_FAX_FINISH, Kind::kExterior, 0, 0},
    {IDD_SCANNER_FINISH, Kind::kExterior, 0, 0},
    {IDD_SUCCESS_FINISH, Kind::kExterior, 0, 0},
};
// Taken from the table, so the handle array, the page count and the start page check follow when a
// row is added.
constexpr int kPageCount = sizeof kPages / sizeof kPages[0];

// The four finish templates share one class. A template without a case here becomes an
// InstructionPage without any error, so a new row with behaviour of its own needs a case too.
std::unique_ptr<WizardPage> MakePage(WORD templateId, WizardData& data) {
  switch (templateId) {
    case IDD_WELCOME:
      return std::make_unique<WelcomePage>(data);
    case IDD_DEVICE:
      return std::make_unique<DevicePage>(data);
    case IDD_SIGNATURE_INPUT:
      return std::make_unique<SignatureInputPage>(data);
    case IDD_SAVING:
      return std::make_unique<SavingPage>(data);
    case IDD_WINCE_FINISH:
    case IDD_FAX_FINISH:
    case IDD_SCANNER_FINISH:
    case IDD_SUCCESS_FINISH:
      return std::make_unique<FinishPage>(data);
    case IDD_FAX:
      return std::make_unique<FaxPage>(data);
    case IDD_SCANNER:
      return std::make_unique<ScannerPage>(data);
    case IDD_PALM_INSTALL:
      return std::make_unique<PalmInstallPage>(data);
    case IDD_PALM_SIGNING:
      return std::make_unique<PalmSigningPage>(data);
    case IDD_WINCE_INSTALL:
      return std::make_unique<WinCEInstallPage>(data);
    default:  // the HotSync page only instructs
      return std::make_unique<InstructionPage>(data);
  }
}

}  // namespace

void RunSheet(WizardData& data, int startPage) {
  const HINSTANCE module = GetModuleHandleA(nullptr);
  // Owns the page objects. Growth of the vector moves only the owning pointers, so the raw
  // pointers already stored in lParam stay valid.
  std::vector<std::unique_ptr<WizardPage>> pages;
  HPROPSHEETPAGE handles[kPageCount] = {};
  for (int i = 0; i < kPageCount; ++i) {
    const PageEntry& entry = kPages[i];
    pages.push_back(MakePage(entry.templateId, data));
    PROPSHEETPAGEA page = {};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_USETITLE | PSP_USEICONID;
    if (entry.kind == Kind::kExterior) {
      page.dwFlags |= PSP_HIDEHEADER;
    } else {
      page.dwFlags |= PSP_USEHEADERTITLE | PSP_USEHEADERSUBTITLE;
      page.pszHeaderTitle = MAKEINTRESOURCEA(entry.headerTitle);
      page.pszHeaderSubTitle = MAKEINTRESOURCEA(entry.headerSubtitle);
    }
    page.hInstance = module;
    page.pszTemplate = MAKEINTRESOURCEA(entry.templateId);
    page.pszIcon = MAKEINTRESOURCEA(IDI_WIZARD);
    page.pszTitle = MAKEINTRESOURCEA(IDS_WIZARD_TITLE);
    page.pfnDlgProc = WizardPage::DialogProc;
    page.lParam = reinterpret_cast<LPARAM>(pages.back().get());
    handles[i] = CreatePropertySheetPageA(&page);
    if (!handles[i]) {
      // The sheet takes over the page handles only when PropertySheetA gets them; until then they
      // must be destroyed here. If page 3 fails, handles 0, 1 and 2 are released and no sheet
      // appears.
      for (int j = 0; j < i; ++j) DestroyPropertySheetPage(handles[j]);
      return;
    }
  }

  // The pictures are handed over as bitmaps rather than resource ids: some implementations of the
  // common controls load a header bitmap named by id but never draw it.
  const marlin::ScopedBitmap watermark(static_cast<HBITMAP>(
      LoadImageA(module, MAKEINTRESOURCEA(IDB_WATERMARK), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
  const marlin::ScopedBitmap headerPicture(static_cast<HBITMAP>(
      LoadImageA(module, MAKEINTRESOURCEA(IDB_HEADER), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));

  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_WIZARD97 | PSH_WATERMARK | PSH_USEHBMWATERMARK | PSH_HEADER |
                   PSH_USEHBMHEADER | PSH_USEICONID;
  header.hwndParent = nullptr;
  header.hInstance = module;
  header.pszIcon = MAKEINTRESOURCEA(IDI_WIZARD);
  header.nPages = kPageCount;
  // An index outside the table falls back to the welcome page: 13 starts at the last page, while
  // 14 and -1 both give 0.
  header.nStartPage = startPage >= 0 && startPage < kPageCount ? startPage : 0;
  header.phpage = handles;
  header.hbmWatermark = watermark.Get();
  header.hbmHeader = headerPicture.Get();
  // Blocks until the sheet closes; its result is dropped, so the caller cannot tell finishing from
  // cancelling.
  PropertySheetA(&header);
}

}  // namespace wizard
