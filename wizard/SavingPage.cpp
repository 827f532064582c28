// The saving page: file name and password, then the signature file itself.
#include "Defaults.h"
#include "Messages.h"
#include "Pages.h"
#include "Resource.h"
#include "WizardData.h"
#include "WorkingWindow.h"

#include <MarlinTk.h>
#include <marlin/ComPtr.h>
#include <marlin/SecretBuffer.h>

#include <cstring>
#include <ctime>
#include <string>

namespace wizard {
namespace {

// The new identity is valid for five years (1826 days) from the moment of saving.
constexpr long kValiditySeconds = 157766400;

constexpr WORD kPasswordProtected = 0x0800;

bool FileExists(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool ConfirmReplace(HWND page, const char* path) {
  const std::string text =
      std::string("The file ") + path + " already exists.\n" + "Do you want to replace it?";
  return AskDefaultNo(page, text, MB_ICONQUESTION);
}

// Device names that Windows takes whatever the extension: "con.gly" would be the console.
bool IsDeviceName(const std::string& name) {
  // Windows looks at the part before the first dot, without trailing spaces.
  std::string stem = name.substr(0, name.find('.'));
  stem.erase(stem.find_last_not_of(' ') + 1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL"})
    if (_stricmp(stem.c_str(), device) == 0) return true;
  return stem.size() == 4 &&
         (_strnicmp(stem.c_str(), "COM", 3) == 0 || _strnicmp(stem.c_str(), "LPT", 3) == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

// The name part of the signature file for what the user typed into the file-name box, or an
// empty text when that is no plain file name: a folder or drive in it (the folder is always the
// installation's), a character Windows does not allow in names, a trailing dot or space (which
// Windows drops), nothing before the extension, or a device name.
std::string BaseName(const std::string& typed) {
  for (unsigned char c : typed)
    if (c < 32 || std::strchr("<>:\"/\\|?*", c)) return "";
  if (typed.empty() || typed.back() == '.' || typed.back() == ' ' || IsDeviceName(typed)) return "";
  const std::string base = typed.substr(0, typed.rfind('.'));
  return IsBlank(base.c_str()) ? "" : base;
}

}  // namespace

void SavingPage::OnInit() {
  for (int edit : {IDC_FILE_NAME, IDC_PASSWORD, IDC_CONFIRMATION}) LimitToTextSize(edit);
  // Only the name part of the proposed path is offered; the folder is always the installation's.
  const char* path = Data().signatureFilePath;
  if (path[0]) {
    const char* slash = std::strrchr(path, '\\');
    SetDlgItemTextA(Page(), IDC_FILE_NAME, slash ? slash + 1 : "");
    Data().pageFlags.fileNameChanged = true;
  }
  SetFocus(Item(IDC_PASSWORD));
}

void SavingPage::OnActivate() {
  WizardPage::OnActivate();
  // The sheet moves the focus when it shows a page; the password box takes it back afterwards.
  PostMessageA(Sheet(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDC_PASSWORD)), TRUE);
}

DWORD SavingPage::Buttons() const {
  const PageFlags& flags = Data().pageFlags;
  return flags.fileNameChanged && flags.passwordChanged ? PSWIZB_NEXT : 0;
}

bool SavingPage::OnCommand(WORD id, WORD code) {
  if (code != EN_CHANGE) return false;
  switch (id) {
    case IDC_PASSWORD:
      Data().pageFlags.passwordChanged = true;
      break;
    case IDC_CONFIRMATION:
      Data().pageFlags.confirmationChanged = true;
      break;
    case IDC_FILE_NAME:
      Data().pageFlags.fileNameChanged = true;
      break;
    default:
      return false;
  }
  // Once all three boxes have changed, Next stays available even if one is emptied again.
  const PageFlags& flags = Data().pageFlags;
  if (flags.passwordChanged && flags.fileNameChanged && flags.confirmationChanged)
    PropSheet_SetWizButtons(Sheet(), PSWIZB_NEXT);
  return true;
}

LRESULT SavingPage::Refuse(UINT messageId, int focusId) {
  if (messageId) ShowMessage(Page(), messageId, IDS_CAPTION_WARNING);
  SetFocus(Item(focusId));
  return kStay;
}

LRESULT SavingPage::OnNext() {
  WizardData& data = Data();
  char typed[kTextSize] = {};
  GetDlgItemTextA(Page(), IDC_FILE_NAME, typed, kTextSize);
  const std::string name = BaseName(typed);
  if (name.empty()) return Refuse(IDS_BAD_FILE_NAME, IDC_FILE_NAME);

  char installPath[kInstallPathSize];
  const bool installed = ReadInstallPath(installPath);
  const std::string folder = std::string(installPath) + "\\Gly";
  const std::string path = folder + "\\" + name + ".gly";
  // A path that does not fit would be saved cut off, under another name.
  if (path.size() >= kTextSize) return Refuse(IDS_BAD_FILE_NAME, IDC_FILE_NAME);
  CopyText(data.signatureFilePath, path.c_str());

  {
    marlin::SecretBuffer<kTextSize> confirmation;
    confirmation.ReadItem(Page(), IDC_CONFIRMATION);
    GetDlgItemTextA(Page(), IDC_PASSWORD, data.password, kTextSize);
    if (std::strcmp(data.password, confirmation.Get()) != 0)
      return Refuse(IDS_PASSWORDS_DIFFER, IDC_PASSWORD);
  }
  // Without a password the file opens for anyone who has it: only on the user's word.
  if (!data.password[0] && !AskDefaultNo(Page(), LoadText(IDS_CONFIRM_NO_PASSWORD), MB_ICONWARNING))
    return Refuse(0, IDC_PASSWORD);
  if (FileExists(data.signatureFilePath) && !ConfirmReplace(Page(), data.signatureFilePath))
    return Refuse(0, IDC_FILE_NAME);

  // Without an installation folder there is nowhere to save. A first run may find the folder
  // without its "Gly" subfolder: it is made here rather than refusing to save.
  if (!installed ||
      (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) ||
      !SaveSignatureFile(Page(), data)) {
    ShowMessage(Page(), IDS_SAVE_FAILED, IDS_CAPTION_WARNING);
    return kStay;
  }
  RememberSignatureFile(data);
  return IDD_SUCCESS_FINISH;
}

bool SaveSignatureFile(HWND page, WizardData& data) {
  WorkingWindow working;
  working.Open(page, IDS_WORKING, IDS_SAVING);
  VekGLYFile file;

  const VekTime from(static_cast<long>(std::time(nullptr)));
  const VekTime to(from.GetTime() + kValiditySeconds);
  SYSTEMTIME notBefore = {}, notAfter = {};
  from.GetAsSystemTime(&notBefore, 1);
  to.GetAsSystemTime(&notAfter, 1);
  if (file.m_pDigId->CreateSelfSigned(data.userName, notBefore, notAfter) != MTK_OK) return false;

  marlin::ComPtr<IVekPersistMem> image;
  if (data.image) data.image->QueryInterface(IID_IVekPersistMem, image.ReceiveVoid());
  file.SetImage(image.Get());
  file.SetUserName(data.userName);

  VekGLYFile::VekGLYFileParams params;
  params.wFlags = kPasswordProtected;
  from.GetAsSystemTime(&params.stTime, 0);
  if (file.SetParams(&params) != MTK_OK) return false;
  if (file.Save(data.signatureFilePath, data.password, "") != MTK_OK) return false;

  // A point file a handheld delivered is used up by the signature made from it.
  if (data.deleteDeviceFile) DeleteFileA(data.deviceFilePath);
  return true;
}

}  // namespace wizard
