#include "DocumentObject.h"

#include "Application.h"
#include "Collections.h"
#include "HostSettings.h"
#include "Printer.h"
#include "RangeObjects.h"

#include <DocumentFile.h>
#include "RangeObjects.h"

namespace wordhost {
namespace {

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Close's and Quit's SaveChanges: only wdSaveChanges (-1) saves; wdPromptToSaveChanges has
// nobody to ask in an automated host and is taken as not saving.
constexpr long kSaveChanges = -1;

}  // namespace

DocumentObject::DocumentObject(ApplicationObject* application, std::wstring name)
    : DocumentObject(application, std::make_unique<Document>(), std::wstring()) {
  name_ = std::move(name);
}

DocumentObject::DocumentObject(ApplicationObject* application, std::unique_ptr<Document> model,
                               std::wstring path)
    : application_(application),
      name_(FileNameOf(path)),
      path_(std::move(path)),
      model_(std::move(model)) {
  selection_ = marlin::ComPtr<RangeObject>(new RangeObject(this, model_->mainStory(), {0, 0}));
}

void DocumentObject::Detach() {
  application_ = nullptr;
  selection_.Reset();
  model_.reset();
}

HRESULT DocumentObject::get_Name(BSTR* name) { return CopyText(name_, name); }

HRESULT DocumentObject::get_FullName(BSTR* name) {
  return CopyText(path_.empty() ? name_ : path_, name);
}

HRESULT DocumentObject::get_Path(BSTR* path) {
  const size_t slash = path_.find_last_of(L"\\/");
  return CopyText(slash == std::wstring::npos ? std::wstring() : path_.substr(0, slash), path);
}

HRESULT DocumentObject::Save() {
  if (!model_) return Fail(E_FAIL, L"The object has been deleted.");
  if (path_.empty()) return Fail(E_FAIL, L"The document has no file yet: save it with SaveAs.");
  FileError error;
  if (!SaveDocumentFile(*model_, path_, &error)) return Fail(STG_E_CANTSAVE, error.message);
  model_->SetModified(false);
  return S_OK;
}

HRESULT DocumentObject::SaveAs(VARIANT* fileName, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                               VARIANT*) {
  if (!model_) return Fail(E_FAIL, L"The object has been deleted.");
  VARIANT text;
  VariantInit(&text);
  if (!fileName || FAILED(VariantChangeType(&text, fileName, 0, VT_BSTR)) || !V_BSTR(&text) ||
      !SysStringLen(V_BSTR(&text))) {
    VariantClear(&text);
    return Fail(E_INVALIDARG, L"SaveAs needs a file name.");
  }
  const std::wstring path(V_BSTR(&text), SysStringLen(V_BSTR(&text)));
  VariantClear(&text);
  FileError error;
  if (!SaveDocumentFile(*model_, path, &error)) return Fail(STG_E_CANTSAVE, error.message);
  path_ = path;
  name_ = FileNameOf(path);
  model_->SetModified(false);
  return S_OK;
}

HRESULT DocumentObject::get_Content(IWordRange** range) {
  if (!model_) return Fail(E_FAIL, L"The object has been deleted.");
  Story& story = model_->mainStory();
  return HandOut(new RangeObject(this, story, {0, story.Length()}), range);
}

HRESULT DocumentObject::Range(VARIANT* start, VARIANT* end, IWordRange** range) {
  if (!model_) return Fail(E_FAIL, L"The object has been deleted.");
  Story& story = model_->mainStory();
  long first = 0, last = 0;
  if (!OptionalLong(start, 0, &first) || !OptionalLong(end, first, &last))
    return Fail(DISP_E_TYPEMISMATCH, L"Start and End must be numbers.");
  if (first < 0 || last < 0 || first > last)
    return Fail(E_INVALIDARG, L"The value is out of range.");
  const size_t length = story.Length();
  return HandOut(new RangeObject(this, story,
                                 {std::min<size_t>(first, length), std::min<size_t>(last, length)}),
                 range);
}

HRESULT DocumentObject::get_Paragraphs(IWordParagraphs** paragraphs) {
  if (!model_) return Fail(E_FAIL, L"The object has been deleted.");
  Story& story = model_->mainStory();
  return HandOut(NewParagraphs(this, story, {0, story.Length()}), paragraphs);
}

HRESULT DocumentObject::get_Saved(VARIANT_BOOL* saved) {
  if (!saved) return E_POINTER;
  if (!model_) return Fail(E_FAIL, L"The object has been deleted.");
  *saved = model_->modified() ? VARIANT_FALSE : VARIANT_TRUE;
  return S_OK;
}

HRESULT DocumentObject::put_Saved(VARIANT_BOOL saved) {
  if (!model_) return Fail(E_FAIL, L"The object has been deleted.");
  model_->SetModified(saved == VARIANT_FALSE);
  return S_OK;
}

HRESULT DocumentObject::Close(VARIANT* saveChanges, VARIANT*, VARIANT*) {
  if (!model_ || !application_) return Fail(E_FAIL, L"The object has been deleted.");
  long save = 0;
  if (!OptionalLong(saveChanges, 0, &save)) return Fail(DISP_E_TYPEMISMATCH, L"Type mismatch.");
  if (save == kSaveChanges && model_->modified()) {
    const HRESULT hr = Save();
    if (FAILED(hr)) return hr;
  }
  marlin::ComPtr<DocumentObject> keep = marlin::ComPtr<DocumentObject>::Share(this);
  application_->CloseDocument(this);
  return S_OK;
}

// Prints the whole document whatever the arguments say, as Word does with its defaults.
HRESULT DocumentObject::PrintOut(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                 VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                 VARIANT*, VARIANT*) {
  if (!model_) return Fail(E_FAIL, L"The object has been deleted.");
  std::wstring error;
  if (!PrintDocument(*model_, PrinterFolder(), &error)) return Fail(E_FAIL, error);
  return S_OK;
}

// The collections are views of the model; a closed document makes them fail.
#define WORDHOST_COLLECTION(Property, Interface, Make)                 \
  HRESULT DocumentObject::get_##Property(Interface** out) {            \
    if (!model_) return Fail(E_FAIL, L"The object has been deleted."); \
    return HandOut(Make(this), out);                                   \
  }
WORDHOST_COLLECTION(Bookmarks, IWordBookmarks, NewBookmarks)
WORDHOST_COLLECTION(Hyperlinks, IWordHyperlinks, NewHyperlinks)
WORDHOST_COLLECTION(PageSetup, IWordPageSetup, NewPageSetup)
WORDHOST_COLLECTION(Shapes, IWordShapes, NewShapes)
WORDHOST_COLLECTION(InlineShapes, IWordInlineShapes, NewInlineShapes)
#undef WORDHOST_COLLECTION

}  // namespace wordhost
