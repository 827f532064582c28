/*
 * Shows a signature file in a modal dialog and can save it under a new password. ViewSignatureFile
 * settles the path and password, then ShowSignatureView opens the file and gathers its facts in a
 * ViewRecord, which the dialog uses by reference. The record lives on the stack of
 * ShowSignatureView, so the file stays open while the dialog runs and a password change saves that
 * same open file. A file that cannot be opened or has no image ends the viewer, but missing
 * certificate facts only lead to a message when they are asked for.
 */
#include "SignatureView.h"

#include "Messages.h"
#include "Resource.h"
#include "WizardData.h"

#include <CertificateDialog.h>
#include <CertificateRecord.h>
#include <ModalDialog.h>
#include <ReportList.h>
#include <MarlinTk.h>
#include <VekComponents.h>
#include <marlin/ComPtr.h>
#include <marlin/SecretBuffer.h>
#include <marlin/ScopedGdi.h>
#include <marlin/ScopedHandle.h>

#include <commctrl.h>

#include <cstring>
#include <string>

namespace wizard {
namespace {

constexpr size_t kNewPasswordSize = 50;
// The record starts small; BuildCertificateInfo grows it to the certificate's texts.
constexpr SIZE_T kCertificateRecordStart = 128;

// Everything the view shows, and the open file it changes.
struct ViewRecord {
  HINSTANCE instance = nullptr;
  std::string path;
  std::string userName;
  std::string creationDate;
  VekGLYFile file;
  // Declared after the file, so it is released before the file object is destroyed.
  marlin::ComPtr<IVekSigImage> image;
  // Empty when the certificate's facts could not be read.
  marlin::GlobalBlock certificate;
};

int ShowViewMessage(HWND owner, UINT textId) {
  return MessageBoxA(owner, LoadText(textId).c_str(), LoadText(IDS_VIEW_ERROR_CAPTION).c_str(),
                     MB_OK | MB_ICONERROR);
}

// Gives "unknown" both when the parameters cannot be read and when the time cannot be put into
// words, so the list row is not left blank.
std::string CreationDate(VekGLYFile& file) {
  VekGLYFile::VekGLYFileParams params;
  if (file.GetParams(&params) != MTK_OK) return "unknown";
  const std::string text = marlin::certinfo::LongLocalTime(VekTime(params.stTime, -1).GetTime());
  return text.empty() ? "unknown" : text;
}

// The dialog: the file's facts in a list, the signature below them.
class SignatureViewDialog : public marlin::certinfo::ModalDialog<SignatureViewDialog> {
 public:
  explicit SignatureViewDialog(ViewRecord& record) : record_(record) {}

  void OnInit(HWND dialog) {
    CentreOverOwner(dialog);
    HWND list = GetDlgItem(dialog, IDC_VIEW_LIST);
    marlin::certinfo::SetSmallIcons(list, record_.instance, {IDI_FIELD});
    marlin::certinfo::AddColumn(list, 0, "Field", 100);
    marlin::certinfo::AddColumn(list, 1, "Value", 200);
    marlin::certinfo::AddRow(list, "GLY File Version", "5.00", 0);
    marlin::certinfo::AddRow(list, "User Name", record_.userName, 0);
    marlin::certinfo::AddRow(list, "Creation Date", record_.creationDate, 0);
  }

  INT_PTR OnMessage(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
      // Answering TRUE keeps the dialog manager from painting again after OnPaint.
      case WM_PAINT:
        OnPaint(dialog);
        return TRUE;
      case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wparam)) ? TRUE : FALSE;
      // Must be handled here: by default a dialog turns WM_CLOSE into the cancel command, whose id
      // belongs to the certificate button, so closing the window would open the certificate.
      case WM_CLOSE:
        EndDialog(dialog, 2);
        return TRUE;
    }
    return FALSE;
  }

 private:
  // Without an owner, or when its rectangle cannot be read, the dialog is centred in the desktop's
  // work area. With an owner from x = 100 to 900 and a dialog 400 wide, the left edge is 100 +
  // (800 - 400) / 2 = 300.
  static void CentreOverOwner(HWND dialog) {
    RECT area = {};
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner || !GetWindowRect(owner, &area)) SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT self = {};
    GetWindowRect(dialog, &self);
    const int width = self.right - self.left, height = self.bottom - self.top;
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The signature inside the frame, on white.
  void OnPaint(HWND dialog) {
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(dialog, &paint);
    if (dc) {
      RECT frame = {};
      // The frame's rectangle comes in screen coordinates, but the paint DC draws in client
      // coordinates, so it is mapped first. The insets keep the white fill off the frame's lines
      // and caption: (10, 20, 210, 120) becomes (14, 30, 206, 116).
      GetWindowRect(GetDlgItem(dialog, IDC_VIEW_FRAME), &frame);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&frame), 2);
      RECT inside = {frame.left + 4, frame.top + 10, frame.right - 4, frame.bottom - 4};
      FillRect(dc, &inside, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      if (record_.image) record_.image->Draw(dc, &inside, 0);
    }
    // Called even when BeginPaint gave no DC, to pair the two calls.
    EndPaint(dialog, &paint);
  }

  bool OnCommand(HWND dialog, WORD id) {
    switch (id) {
      case IDOK:
        EndDialog(dialog, 1);
        return true;
      case IDC_VIEW_CERTIFICATE:
        // The button's id is the one Escape sends: the key closes the view, as everywhere else.
        if (GetKeyState(VK_ESCAPE) < 0) {
          EndDialog(dialog, 2);
        } else {
          ShowCertificate(dialog);
        }
        return true;
      case IDC_CHANGE_PASSWORD:
        ChangePassword(dialog);
        return true;
    }
    return false;
  }

  void ShowCertificate(HWND dialog) {
    // An empty block is tested first, so ShowCertificateInfo runs only with a record; its -1 leads
    // to the same message.
    if (!record_.certificate || marlin::certinfo::ShowCertificateInfo(
                                    record_.instance, dialog, record_.certificate.Get()) == -1)
      ShowViewMessage(dialog, IDS_NO_CERTIFICATE_INFO);
  }

  // Asks for the password twice until both entries match, then saves the open file. Any answer but
  // 1 from the box returns before Save, so the file keeps its old password.
  void ChangePassword(HWND dialog) {
    marlin::SecretBuffer<kNewPasswordSize> password, confirmation;
    const std::string title = LoadText(IDS_NEW_PASSWORD_TITLE);
    const std::string passwordLabel = LoadText(IDS_NEW_PASSWORD_LABEL);
    const std::string confirmationLabel = LoadText(IDS_CONFIRM_PASSWORD_LABEL);
    for (;;) {
      InputField first = {1, passwordLabel.c_str(), password.Data(), 1,
                          static_cast<WORD>(password.Size())};
      InputField second = {1, confirmationLabel.c_str(), confirmation.Data(), 1,
                           static_cast<WORD>(confirmation.Size())};
      if (InputBox(dialog, &first, &second, title.c_str(), "OK", "Cancel") != 1) return;
      // An exact comparison: "Abc" and "abc" differ.
      if (std::strcmp(password.Get(), confirmation.Get()) == 0) break;
      // Both entries are cleared, so the next round does not start with the mismatched texts.
      password.Wipe();
      confirmation.Wipe();
      ShowViewMessage(dialog, IDS_NEW_PASSWORDS_DIFFER);
      SetFocus(GetDlgItem(dialog, IDOK));
    }
    // The file keeps its name, signature, identity and creation time; Save replaces the file on
    // disk only once the new one is completely written.
    if (record_.file.Save(record_.path.c_str(), password.Get(), "") != MTK_OK)
      ShowViewMessage(dialog, IDS_SAVE_GLY_FAILED);
  }

  ViewRecord& record_;
};

}  // namespace

// The dialog's own result is dropped: 0 means the view was started, whichever way it was closed.
// Certificate facts that cannot be built are discarded whole, so the dialog does not show a
// half-filled record.
int ShowSignatureView(HINSTANCE instance, HWND owner, const char* path, const char* password) {
  ViewRecord record;
  record.instance = instance;
  record.path = path;
  if (record.file.Open(path, password, "") != MTK_OK) return -1;
  if (record.file.GetImage(IID_IVekSigImage, record.image.ReceiveVoid()) != MTK_OK || !record.image)
    return -1;

  // Zeroed first, so the name is an empty text if the call writes nothing.
  char name[kTextSize] = {};
  record.file.GetUserNameA(name, sizeof name);
  record.userName = name;
  record.creationDate = CreationDate(record.file);

  if (!record.certificate.AllocateZeroed(kCertificateRecordStart) ||
      !BuildCertificateInfo(record.file.m_pDigId, record.certificate.Get()))
    record.certificate.Reset();

  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  SignatureViewDialog(record).Run(instance, IDD_SIGNATURE_VIEW, owner);
  return 0;
}

int ViewSignatureFile(HINSTANCE instance, char (&path)[kViewPathSize], const char* password) {
  // Declared outside the block below because `password` may point into it until the view has
  // closed.
  marlin::SecretBuffer<kTextSize> asked;
  // A password given by the caller skips the probe and the question. A null one leads to the
  // question only when the file has a password.
  if (!password) {
    VekGLYFile probe;
    if (probe.HasPassword(path)) {
      int remember = 0;
      // Any nonzero result ends the viewer without a further message here, unlike a failed open
      // below.
      if (GetValidatedGLYFile(nullptr, path, static_cast<int>(kTextSize), asked.Data(),
                              static_cast<int>(asked.Size()), &remember) != 0)
        return -1;
    }
    password = asked.Get();
  }
  if (ShowSignatureView(instance, nullptr, path, password) != 0) {
    ShowMessage(nullptr, IDS_OPEN_FILE_FAILED, IDS_CAPTION_ERROR);
    return -1;
  }
  return 0;
}

}  // namespace wizard
