// The toolkit's dialogs: choosing a signature file with its password, asking for one or two texts,
// and picking a file. The dialog templates are resources of MarlinTk.dll.
#include "MarlinTk.h"

#include "Module.h"
#include "ResultText.h"
#include "resource.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kWarningCaption[] = "Lumeda Warning";
constexpr char kErrorCaption[] = "Lumeda Error";
constexpr char kMissingEntries[] =
    "You must enter a Signature filename and a password to continue.";
constexpr char kSelectTitle[] = "Please select your Signature File.";
constexpr char kSignatureFilter[] = "Signature Files (*.gly)\0*.gly\0";
constexpr char kRememberedMask[] = "**********";

constexpr size_t kPathSize = 260;      // file name and folder fields
constexpr size_t kFullPathSize = 520;  // what callers of GetValidatedGLYFile provide
constexpr size_t kPasswordSize = 250;  // at most 249 password characters

// A password copy on the stack that does not outlive its scope in memory.
struct PasswordText {
  char text[kPasswordSize] = {};
  ~PasswordText() { SecureZeroMemory(text, sizeof text); }
};

// Centres a dialog on the screen, with the screen size from the display's capabilities.
void CentreOnScreen(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  HDC screen = GetDC(nullptr);
  const int width = GetDeviceCaps(screen, HORZRES);
  const int height = GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  SetWindowPos(dialog, nullptr, (width - (r.right - r.left)) / 2, (height - (r.bottom - r.top)) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Copies text into a buffer of `capacity` bytes, cut to fit and always terminated.
void CopyText(char* out, size_t capacity, const char* text) {
  if (capacity == 0) return;
  const size_t length = std::min(std::strlen(text), capacity - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

// ---------------------------------------------------------------------------------------------
// Signature file selection (dialog 106)

struct FileSelection {
  char fileName[kPathSize];
  char folder[kPathSize];
  int nameCapacity;
  char* password;           // the caller's buffer: the remembered password on entry
  size_t passwordCapacity;  // bytes of it the dialog may use
  int remember;
};

// One dialog at a time: the caller's record while it is shown, and whether the user typed a
// password (the edit shows only asterisks for a remembered one). The flag outlives the dialog on
// purpose: a dialog opened without a file name keeps it from the previous one.
FileSelection* g_selection = nullptr;
bool g_passwordTyped = false;

// Splits a path at its last backslash into folder and file name.
void SplitPath(const char* path, FileSelection* s) {
  const char* slash = std::strrchr(path, '\\');
  if (!slash) return;
  const size_t folderLength = std::min<size_t>(slash - path, kPathSize - 1);
  std::memcpy(s->folder, path, folderLength);
  s->folder[folderLength] = '\0';
  std::string name(slash + 1);
  CopyText(s->fileName, sizeof s->fileName, name.c_str());
}

// The full path of the chosen file: the file name alone when it holds a backslash, else joined
// to the folder.
std::string FullPath(const FileSelection& s, const char* fileName) {
  if (std::strchr(fileName, '\\')) return fileName;
  return std::string(s.folder) + "\\" + fileName;
}

void OnSelect(HWND dialog, FileSelection* s) {
  const int capacity = std::min<int>(s->nameCapacity, static_cast<int>(sizeof s->fileName));
  if (GrabFileName(dialog, kSelectTitle, s->folder, kSignatureFilter, s->fileName, capacity) != 0 ||
      !s->fileName[0])
    return;
  std::string chosen(s->fileName);
  SplitPath(chosen.c_str(), s);
  SetDlgItemTextA(dialog, IDC_FILE_NAME, s->fileName);
  SetFocus(GetDlgItem(dialog, IDC_PASSWORD));
}

void OnOk(HWND dialog, FileSelection* s) {
  char fileName[kPathSize] = {};
  GetDlgItemTextA(dialog, IDC_FILE_NAME, fileName, sizeof fileName);
  PasswordText password;
  const int readable = static_cast<int>(std::min(kPasswordSize, s->passwordCapacity));
  const size_t remembered = strnlen(s->password, s->passwordCapacity);
  if (!g_passwordTyped && remembered > 0 && remembered < s->passwordCapacity)
    std::memcpy(password.text, s->password, std::min(remembered, kPasswordSize - 1));
  else
    GetDlgItemTextA(dialog, IDC_PASSWORD, password.text, readable);

  if (!fileName[0] || !password.text[0]) {
    MessageBoxA(dialog, kMissingEntries, kWarningCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  VekGLYFile file;
  const VekResult rc = file.Open(FullPath(*s, fileName).c_str(), password.text, "");
  if (rc != MTK_OK) {
    MessageBoxA(dialog, marlintk::ResultText(rc), kErrorCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  CopyText(s->fileName, sizeof s->fileName, fileName);
  CopyText(s->password, s->passwordCapacity, password.text);
  s->remember = IsDlgButtonChecked(dialog, IDC_REMEMBER) == BST_CHECKED;
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK SignatureFileProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  FileSelection* s = g_selection;
  switch (message) {
    case WM_INITDIALOG: {
      BOOL focusSet = FALSE;
      if (std::strstr(s->fileName, ".gly")) {
        SetDlgItemTextA(dialog, IDC_FILE_NAME, s->fileName);
        if (s->password[0] && s->remember) {
          SetDlgItemTextA(dialog, IDC_PASSWORD, kRememberedMask);
          CheckDlgButton(dialog, IDC_REMEMBER, BST_CHECKED);
          SetFocus(GetDlgItem(dialog, IDOK));
          focusSet = TRUE;
        } else {
          SetDlgItemTextA(dialog, IDC_PASSWORD, "");
        }
        // Setting the edit's text above reported a change; the user has typed nothing yet.
        g_passwordTyped = false;
      }
      CentreOnScreen(dialog);
      return focusSet ? FALSE : TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SELECT:
          OnSelect(dialog, s);
          return TRUE;
        case IDC_PASSWORD:
          if (HIWORD(wParam) == EN_CHANGE) g_passwordTyped = true;
          return TRUE;
        case IDOK:
          OnOk(dialog, s);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------------------------
// InputBox (dialogs 103 and 105)

struct InputRequest {
  InputField* fields[2];
  int count;
  const char* title;
  const char* okText;
  const char* cancelText;
};

InputRequest* g_input = nullptr;

const int kFieldEdits[2] = {IDC_FIELD1_EDIT, IDC_FIELD2_EDIT};
const int kFieldLabels[2] = {IDC_FIELD1_LABEL, IDC_FIELD2_LABEL};

INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  InputRequest* r = g_input;
  switch (message) {
    case WM_INITDIALOG:
      if (r->title) SetWindowTextA(dialog, r->title);
      if (r->okText) SetDlgItemTextA(dialog, IDOK, r->okText);
      if (r->cancelText) SetDlgItemTextA(dialog, IDCANCEL, r->cancelText);
      for (int i = 0; i < r->count; ++i) {
        const InputField* f = r->fields[i];
        SetDlgItemTextA(dialog, kFieldLabels[i], f->label ? f->label : "");
        SetDlgItemTextA(dialog, kFieldEdits[i], f->buffer ? f->buffer : "");
        if (f->masked) SendDlgItemMessageA(dialog, kFieldEdits[i], EM_SETPASSWORDCHAR, '*', 0);
      }
      CentreOnScreen(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        for (int i = 0; i < r->count; ++i) {
          InputField* f = r->fields[i];
          if (f->buffer && f->capacity > 0)
            GetDlgItemTextA(dialog, kFieldEdits[i], f->buffer, f->capacity);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// The default extension is the first pattern of the filter after its leading "*.".
std::string DefaultExtension(const char* filter) {
  if (!filter) return "";
  const char* pattern = filter + std::strlen(filter) + 1;
  if (std::strncmp(pattern, "*.", 2) != 0) return "";
  std::string extension(pattern + 2);
  return extension.substr(0, extension.find(';'));
}

}  // namespace

int MARLINTK_CALL GetValidatedGLYFile(HWND owner, char* path, int nameCapacity, char* password,
                                      int passwordCapacity, int* remember) {
  if (!path || !password || !remember) return -3;
  FileSelection s = {};
  CopyText(s.folder, sizeof s.folder, std::string(path, strnlen(path, kFullPathSize)).c_str());
  if (std::strstr(s.folder, ".gly") && std::strchr(s.folder, '\\')) {
    std::string whole(s.folder);
    SplitPath(whole.c_str(), &s);
  }
  s.nameCapacity = nameCapacity > 0 ? nameCapacity : static_cast<int>(kPathSize);
  s.password = password;
  s.passwordCapacity = passwordCapacity > 0 ? static_cast<size_t>(passwordCapacity) : kPasswordSize;
  s.remember = *remember;

  g_selection = &s;
  const INT_PTR ended = DialogBoxParamA(marlintk::g_hModule, MAKEINTRESOURCEA(IDD_SIGNATURE_FILE),
                                        owner, SignatureFileProc, 0);
  g_selection = nullptr;
  if (ended != IDOK) return -1;
  CopyText(path, kFullPathSize, FullPath(s, s.fileName).c_str());
  *remember = s.remember;
  return 0;
}

short MARLINTK_CALL InputBox(HWND owner, InputField* field1, InputField* field2, const char* title,
                             const char* okText, const char* cancelText) {
  InputRequest r = {{nullptr, nullptr}, 0, title, okText, cancelText};
  for (InputField* f : {field1, field2})
    if (f) r.fields[r.count++] = f;
  if (r.count == 0) return -1;
  g_input = &r;
  const INT_PTR ended = DialogBoxParamA(
      marlintk::g_hModule, MAKEINTRESOURCEA(r.count == 1 ? IDD_INPUT_ONE : IDD_INPUT_TWO), owner,
      InputProc, 0);
  g_input = nullptr;
  return ended == IDOK ? 1 : 0;
}

short MARLINTK_CALL GrabFileName(HWND owner, const char* title, const char* initialFolder,
                                 const char* filter, char* file, int capacity) {
  if (!file || capacity <= 0) return -1;
  // The dialog works on a copy: a cancelled dialog leaves the caller's buffer as it was.
  std::vector<char> work(static_cast<size_t>(capacity), '\0');
  CopyText(work.data(), work.size(), std::string(file, strnlen(file, work.size())).c_str());
  const std::string extension = DefaultExtension(filter);

  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.hInstance =
      owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE)) : nullptr;
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = work.data();
  ofn.nMaxFile = static_cast<DWORD>(work.size());
  ofn.lpstrInitialDir = initialFolder;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  if (!GetOpenFileNameA(&ofn)) return -1;
  std::memcpy(file, work.data(), work.size());
  return 0;
}
