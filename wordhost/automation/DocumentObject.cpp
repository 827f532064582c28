#include "DocumentObject.h"

#include "Application.h"
#include "Collections.h"
#include "RangeObjects.h"

namespace wordhost {
DocumentObject::DocumentObject(ApplicationObject* application, std::wstring name)
    : application_(application), name_(std::move(name)), model_(std::make_unique<Document>()) {}

void DocumentObject::Detach() {
  application_ = nullptr;
  model_.reset();
}

HRESULT DocumentObject::get_Name(BSTR* name) { return CopyText(name_, name); }

HRESULT DocumentObject::get_FullName(BSTR* name) { return CopyText(name_, name); }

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

HRESULT DocumentObject::Close(VARIANT*, VARIANT*, VARIANT*) {
  // Documents are not saved on close yet: the host has no file format so far.
  if (!model_ || !application_) return Fail(E_FAIL, L"The object has been deleted.");
  marlin::ComPtr<DocumentObject> keep = marlin::ComPtr<DocumentObject>::Share(this);
  application_->CloseDocument(this);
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
