#include "FormPrinting.h"

#include "Defaults.h"
#include "Resource.h"
#include "WorkingWindow.h"

#include <marlin/AnsiText.h>
#include <marlin/Automation.h>
#include <marlin/word/WordSession.h>

#include <cstdio>
#include <vector>

namespace wizard {
namespace {

using marlin::ComPtr;
using marlin::Variant;

// Documents.Open: FileName, ConfirmConversions, ReadOnly, AddToRecentFiles, PasswordDocument,
// PasswordTemplate, Revert, WritePasswordDocument, WritePasswordTemplate, Format (0: automatic).
std::vector<Variant> OpenArguments(const std::wstring& path) {
  std::vector<Variant> arguments;
  arguments.emplace_back(path);
  for (int i = 0; i < 3; ++i) arguments.emplace_back(false);
  for (int i = 0; i < 2; ++i) arguments.emplace_back(L"");
  arguments.emplace_back(false);
  for (int i = 0; i < 2; ++i) arguments.emplace_back(L"");
  arguments.emplace_back(0L);
  return arguments;
}

constexpr long kDoNotSaveChanges = 0;

// What is typed at each bookmark the form has; names are matched exactly.
struct FormTexts {
  std::wstring name;
  std::wstring email;
  std::wstring code;  // empty when it could not be made: nothing is typed

  const std::wstring* At(const std::wstring& bookmark) const {
    if (bookmark == L"LUMEDA_NAME") return &name;
    if (bookmark == L"LUMEDA_EMAIL") return &email;
    if (bookmark == L"LUMEDA_ENCODEDSTRING") return code.empty() ? nullptr : &code;
    return nullptr;
  }
};

// The opened form, closed again without saving when Word ran before: a Word the wizard started
// is quit with its documents by the session.
class OpenedForm {
 public:
  OpenedForm(IDispatch* application, bool close) : application_(application), close_(close) {}
  ~OpenedForm() {
    if (document_ && close_) marlin::Call(document_.Get(), L"Close", {Variant(kDoNotSaveChanges)});
  }
  OpenedForm(const OpenedForm&) = delete;
  OpenedForm& operator=(const OpenedForm&) = delete;

  bool Open(const std::wstring& path) {
    const ComPtr<IDispatch> documents = marlin::Get(application_, L"Documents").value.AsObject();
    if (!documents) return false;
    marlin::CallResult opened = marlin::Call(documents.Get(), L"Open", OpenArguments(path));
    document_ = opened.value.AsObject();
    return opened.Ok() && document_;
  }

  // Types each text at its bookmark; the collection's count is taken once, before typing.
  bool Fill(const FormTexts& texts) {
    const ComPtr<IDispatch> bookmarks = marlin::Get(document_.Get(), L"Bookmarks").value.AsObject();
    if (!bookmarks) return false;
    const marlin::CallResult count = marlin::Get(bookmarks.Get(), L"Count");
    if (!count.Ok()) return false;
    const long total = count.value.AsLong(-1);
    if (total < 0) return false;
    for (long i = 1; i <= total; ++i) {
      const ComPtr<IDispatch> bookmark =
          marlin::Call(bookmarks.Get(), L"Item", {Variant(i)}).value.AsObject();
      if (!bookmark) return false;
      const marlin::CallResult name = marlin::Get(bookmark.Get(), L"Name");
      if (!name.Ok()) return false;
      const std::wstring* text = texts.At(name.value.AsText());
      if (!text) continue;
      if (!marlin::Call(bookmark.Get(), L"Select").Ok()) return false;
      const ComPtr<IDispatch> selection = marlin::Get(application_, L"Selection").value.AsObject();
      if (!selection || !marlin::Call(selection.Get(), L"TypeText", {Variant(*text)}).Ok())
        return false;
    }
    return true;
  }

  // Spooled before Word returns: the form may be closed right after.
  bool Print() { return marlin::Call(document_.Get(), L"PrintOut", {Variant(false)}).Ok(); }

 private:
  IDispatch* application_;
  bool close_;
  ComPtr<IDispatch> document_;
};

void TellWordCannotStart() {
  MessageBoxA(nullptr, "MS Word automation failed.  Unable to create the application instance.",
              "Lumeda Installation", MB_OK);
}

}  // namespace

int EncodeNameAndEmail(const char* name, const char* email, std::string* text) {
  if (!name || !email || !text) return -1;
  const std::string plain = std::string(name) + "|" + email + "|";
  std::string hex;
  hex.reserve(plain.size() * 2);
  unsigned long sum = 0;
  for (unsigned char byte : plain) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
    sum += static_cast<unsigned char>(digits[0]) + static_cast<unsigned char>(digits[1]);
  }
  *text = "XXX" + hex + "XX" + std::to_string(sum) + "X";
  return 0;
}

bool PrintForm(HWND page, const char* name, const char* email, const std::string& formName) {
  WorkingWindow working;
  working.Open(page, IDS_WORKING, IDS_PRINTING);

  char folder[kInstallPathSize] = {};
  if (!ReadInstallPath(folder)) return false;
  const std::wstring path = marlin::WideFromAnsi(std::string(folder) + "\\" + formName);

  marlin::word::WordSession word;
  if (FAILED(word.Open())) {
    if (word.StartFailed()) TellWordCannotStart();
    return false;
  }
  FormTexts texts{marlin::WideFromAnsi(name), marlin::WideFromAnsi(email), {}};
  std::string code;
  if (EncodeNameAndEmail(name, email, &code) == 0) texts.code = marlin::WideFromAnsi(code);

  // A form left open in the user's Word by a failed step is closed again, as one that printed.
  OpenedForm form(word.Application(), word.WasRunning());
  return form.Open(path) && form.Fill(texts) && form.Print();
}

}  // namespace wizard
