#include "Collections.h"

#include "EmbeddedObject.h"
#include "RangeObjects.h"

#include <WholeFile.h>
#include <marlin/Automation.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace wordhost {
namespace {

constexpr long kTrue = -1;
constexpr long kInlinePicture = 3;  // Word's type of an inline picture
constexpr DWORD kMaxPictureBytes = 16 * 1024 * 1024;

const wchar_t kDeleted[] = L"The object has been deleted.";
const wchar_t kNoMember[] = L"The requested member of the collection does not exist.";
const wchar_t kNotInMainText[] =
    L"This method or property is not available because the range is not in this document's main "
    L"text.";

// The span of `object` when it is a range of `document`'s main text. A range of a text box or of
// another document cannot anchor this document's bookmarks and hyperlinks.
bool MainTextSpan(DocumentObject* document, Document& model, IDispatch* object, Span* span) {
  RangeObject* range = HostRangeOf(object);
  if (!range || range->Owner() != document || range->LiveStory() != &model.mainStory())
    return false;
  *span = range->Position().range();
  return true;
}

// What every object of a document's collections starts from: the document, alive or closed.
template <typename Interface>
class DocumentPart : public DispatchObject<Interface> {
 public:
  explicit DocumentPart(DocumentObject* document)
      : document_(marlin::ComPtr<DocumentObject>::Share(document)) {}

 protected:
  // Null (with the error recorded) once the document is closed.
  Document* Model() {
    Document* model = document_->Model();
    if (!model) this->Fail(kObjectDeleted, kDeleted);
    return model;
  }
  HRESULT NewRange(Story& story, Span span, IWordRange** range) {
    return HandOut(new RangeObject(document_.Get(), story, span), range);
  }

  // What the collections share: their count, and an item by number (from 1) handed out as an
  // object of its own. `collection` picks the model's collection from the document.
  template <typename Pick>
  HRESULT CountOf(Pick collection, long* count) {
    if (!count) return E_POINTER;
    Document* model = Model();
    if (!model) return E_FAIL;
    *count = static_cast<long>(collection(*model).Count());
    return S_OK;
  }
  template <typename ItemObject, typename ItemInterface, typename Pick>
  HRESULT ItemAt(Pick collection, size_t number, ItemInterface** item) {
    Document* model = Model();
    if (!model) return E_FAIL;
    if (number < 1 || number > collection(*model).Count())
      return this->Fail(kNoSuchMember, kNoMember);
    return HandOut(new ItemObject(document_.Get(), collection(*model).At(number - 1)), item);
  }

  marlin::ComPtr<DocumentObject> document_;
};

// The number (from 1) an index argument gives; 0, which no item has, for anything else. Names
// are looked up by the caller.
size_t NumberOf(const VARIANT* index) {
  long number = 0;
  if (!index || V_VT(index) == VT_BSTR || !OptionalLong(index, 0, &number) || number < 1) return 0;
  return static_cast<size_t>(number);
}

// The document's collections, for the helpers of DocumentPart.
constexpr auto kBookmarksOf = [](Document& d) -> Bookmarks& { return d.bookmarks(); };
constexpr auto kHyperlinksOf = [](Document& d) -> Hyperlinks& { return d.hyperlinks(); };
constexpr auto kFloatingShapesOf = [](Document& d) -> FloatingShapes& {
  return d.floatingShapes();
};
constexpr auto kInlineShapesOf = [](Document& d) -> InlineShapes& { return d.inlineShapes(); };

// --- bookmarks

class BookmarkObject final : public DocumentPart<IWordBookmark> {
 public:
  BookmarkObject(DocumentObject* document, std::shared_ptr<Bookmark> bookmark)
      : DocumentPart(document), bookmark_(std::move(bookmark)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override {
    return CopyText(bookmark_->name(), name);
  }
  HRESULT STDMETHODCALLTYPE get_Range(IWordRange** range) override {
    Document* model = Model();
    if (!model || !Alive(*model)) return E_FAIL;
    return NewRange(model->mainStory(), bookmark_->range(), range);
  }
  HRESULT STDMETHODCALLTYPE Delete() override {
    Document* model = Model();
    if (!model || !Alive(*model)) return E_FAIL;
    model->bookmarks().Remove(bookmark_->name());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Select() override {
    Document* model = Model();
    if (!model || !Alive(*model)) return E_FAIL;
    document_->Selection()->Position().Set(bookmark_->range());
    return S_OK;
  }

 private:
  bool Alive(Document& model) {
    if (model.bookmarks().Find(bookmark_->name()) == bookmark_) return true;
    Fail(kObjectDeleted, kDeleted);
    return false;
  }
  std::shared_ptr<Bookmark> bookmark_;
};

class BookmarksObject final : public DocumentPart<IWordBookmarks> {
 public:
  using DocumentPart::DocumentPart;

  HRESULT STDMETHODCALLTYPE get_Count(long* count) override { return CountOf(kBookmarksOf, count); }
  HRESULT STDMETHODCALLTYPE Item(VARIANT* index, IWordBookmark** bookmark) override {
    Document* model = Model();
    if (!model) return E_FAIL;
    if (!index || V_VT(index) != VT_BSTR)
      return ItemAt<BookmarkObject>(kBookmarksOf, NumberOf(index), bookmark);
    const std::shared_ptr<Bookmark> found =
        model->bookmarks().Find(V_BSTR(index) ? V_BSTR(index) : L"");
    if (!found) return Fail(kNoSuchMember, kNoMember);
    return HandOut(new BookmarkObject(document_.Get(), found), bookmark);
  }
  HRESULT STDMETHODCALLTYPE Add(BSTR name, VARIANT* range, IWordBookmark** bookmark) override {
    Document* model = Model();
    if (!model) return E_FAIL;
    const std::wstring text(name ? name : L"", SysStringLen(name));
    if (!ValidName(text)) return Fail(E_INVALIDARG, L"Bad bookmark name.");
    if (!range || V_VT(range) != VT_DISPATCH)
      return Fail(E_INVALIDARG, L"Add needs the range the bookmark marks.");
    Span span;
    if (!MainTextSpan(document_.Get(), *model, V_DISPATCH(range), &span))
      return Fail(kNotAvailable, kNotInMainText);
    return HandOut(new BookmarkObject(document_.Get(), model->bookmarks().Add(text, span)),
                   bookmark);
  }
  HRESULT STDMETHODCALLTYPE Exists(BSTR name, VARIANT_BOOL* exists) override {
    if (!exists) return E_POINTER;
    Document* model = Model();
    if (!model) return E_FAIL;
    *exists = model->bookmarks().Find(name ? name : L"") ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  // As Word has it: a letter first, then letters, digits and underscores, at most 40 of them.
  static bool ValidName(const std::wstring& name) {
    if (name.empty() || name.size() > 40 || !IsCharAlphaW(name[0])) return false;
    return std::all_of(name.begin(), name.end(),
                       [](wchar_t c) { return IsCharAlphaNumericW(c) || c == L'_'; });
  }
};

// --- hyperlinks

class HyperlinkObject final : public DocumentPart<IWordHyperlink> {
 public:
  HyperlinkObject(DocumentObject* document, std::shared_ptr<Hyperlink> link)
      : DocumentPart(document), link_(std::move(link)) {}

  HRESULT STDMETHODCALLTYPE get_Address(BSTR* address) override {
    return CopyText(link_->address(), address);
  }
  HRESULT STDMETHODCALLTYPE put_Address(BSTR address) override {
    Document* model = Model();
    if (!model) return E_FAIL;
    link_->SetAddress(std::wstring(address ? address : L"", SysStringLen(address)));
    model->SetModified(true);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Range(IWordRange** range) override {
    Document* model = Model();
    if (!model) return E_FAIL;
    return NewRange(model->mainStory(), link_->range(), range);
  }
  HRESULT STDMETHODCALLTYPE Delete() override {
    Document* model = Model();
    if (!model) return E_FAIL;
    // The link goes; its text stays.
    if (!model->hyperlinks().Remove(*link_)) return Fail(kObjectDeleted, kDeleted);
    return S_OK;
  }

 private:
  std::shared_ptr<Hyperlink> link_;
};

class HyperlinksObject final : public DocumentPart<IWordHyperlinks> {
 public:
  using DocumentPart::DocumentPart;

  HRESULT STDMETHODCALLTYPE get_Count(long* count) override {
    return CountOf(kHyperlinksOf, count);
  }
  HRESULT STDMETHODCALLTYPE Item(VARIANT* index, IWordHyperlink** hyperlink) override {
    return ItemAt<HyperlinkObject>(kHyperlinksOf, NumberOf(index), hyperlink);
  }
  HRESULT STDMETHODCALLTYPE Add(IDispatch* anchor, VARIANT* address, VARIANT* subAddress, VARIANT*,
                                VARIANT* textToDisplay, VARIANT*,
                                IWordHyperlink** hyperlink) override {
    Document* model = Model();
    if (!model) return E_FAIL;
    if (!anchor) return Fail(E_INVALIDARG, L"Add needs the anchor range.");
    Span span;
    if (!MainTextSpan(document_.Get(), *model, anchor, &span))
      return Fail(kNotAvailable, kNotInMainText);
    std::wstring target = OptionalText(address).value_or(L"");
    const std::wstring sub = OptionalText(subAddress).value_or(L"");
    if (!sub.empty()) target += L"#" + sub;
    // As Word does: the text to display takes the anchor's place; an empty anchor without it
    // shows the address.
    const std::wstring display = OptionalText(textToDisplay).value_or(L"");
    if (!display.empty())
      span = model->mainStory().Replace(span.start, span.end, display);
    else if (span.Empty() && !target.empty())
      span = model->mainStory().Insert(span.start, target);
    return HandOut(new HyperlinkObject(document_.Get(), model->hyperlinks().Add(span, target)),
                   hyperlink);
  }
};

// --- page setup

class PageSetupObject final : public DocumentPart<IWordPageSetup> {
 public:
  using DocumentPart::DocumentPart;

#define WORDHOST_MEASURE(Name, member)                              \
  HRESULT STDMETHODCALLTYPE get_##Name(float* value) override {     \
    if (!value) return E_POINTER;                                   \
    Document* model = Model();                                      \
    if (!model) return E_FAIL;                                      \
    *value = model->pageSetup().member;                             \
    return S_OK;                                                    \
  }                                                                 \
  HRESULT STDMETHODCALLTYPE put_##Name(float value) override {      \
    Document* model = Model();                                      \
    if (!model) return E_FAIL;                                      \
    if (!(value >= 0.0f && value <= 1584.0f))                       \
      return Fail(kValueOutOfRange, L"The value is out of range."); \
    PageSetup setup = model->pageSetup();                           \
    setup.member = value;                                           \
    model->SetPageSetup(setup);                                     \
    return S_OK;                                                    \
  }
  WORDHOST_MEASURE(PageWidth, pageWidth)
  WORDHOST_MEASURE(PageHeight, pageHeight)
  WORDHOST_MEASURE(TopMargin, topMargin)
  WORDHOST_MEASURE(BottomMargin, bottomMargin)
  WORDHOST_MEASURE(LeftMargin, leftMargin)
  WORDHOST_MEASURE(RightMargin, rightMargin)
#undef WORDHOST_MEASURE
};

// --- floating shapes

class TextFrameObject final : public DocumentPart<IWordTextFrame> {
 public:
  TextFrameObject(DocumentObject* document, std::shared_ptr<FloatingShape> shape)
      : DocumentPart(document), shape_(std::move(shape)) {}

  HRESULT STDMETHODCALLTYPE get_HasText(long* value) override {
    if (!value) return E_POINTER;
    if (!Model()) return E_FAIL;
    // The frame's final paragraph mark alone is no text.
    *value = shape_->hasTextFrame && shape_->textFrame.Length() > 1 ? kTrue : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TextRange(IWordRange** range) override {
    if (!Model()) return E_FAIL;
    if (!shape_->hasTextFrame) return Fail(E_FAIL, L"This shape has no text frame.");
    return NewRange(shape_->textFrame, {0, shape_->textFrame.Length()}, range);
  }

 private:
  std::shared_ptr<FloatingShape> shape_;
};

class ShapeObject final : public DocumentPart<IWordShape> {
 public:
  ShapeObject(DocumentObject* document, std::shared_ptr<FloatingShape> shape)
      : DocumentPart(document), shape_(std::move(shape)) {}

#define WORDHOST_BOX(Name, member)                              \
  HRESULT STDMETHODCALLTYPE get_##Name(float* value) override { \
    if (!value) return E_POINTER;                               \
    if (!Model()) return E_FAIL;                                \
    *value = shape_->box.member;                                \
    return S_OK;                                                \
  }                                                             \
  HRESULT STDMETHODCALLTYPE put_##Name(float value) override {  \
    Document* model = Model();                                  \
    if (!model) return E_FAIL;                                  \
    shape_->box.member = value;                                 \
    model->SetModified(true);                                   \
    return S_OK;                                                \
  }
  WORDHOST_BOX(Left, left)
  WORDHOST_BOX(Top, top)
  WORDHOST_BOX(Width, width)
  WORDHOST_BOX(Height, height)
#undef WORDHOST_BOX

  HRESULT STDMETHODCALLTYPE get_TextFrame(IWordTextFrame** frame) override {
    if (!Model()) return E_FAIL;
    return HandOut(new TextFrameObject(document_.Get(), shape_), frame);
  }
  HRESULT STDMETHODCALLTYPE Delete() override {
    Document* model = Model();
    if (!model) return E_FAIL;
    if (!model->floatingShapes().Remove(*shape_)) return Fail(kObjectDeleted, kDeleted);
    return S_OK;
  }

 private:
  std::shared_ptr<FloatingShape> shape_;
};

class ShapesObject final : public DocumentPart<IWordShapes> {
 public:
  using DocumentPart::DocumentPart;

  HRESULT STDMETHODCALLTYPE get_Count(long* count) override {
    return CountOf(kFloatingShapesOf, count);
  }
  HRESULT STDMETHODCALLTYPE Item(VARIANT* index, IWordShape** shape) override {
    return ItemAt<ShapeObject>(kFloatingShapesOf, NumberOf(index), shape);
  }
  HRESULT STDMETHODCALLTYPE AddTextbox(long, float left, float top, float width, float height,
                                       VARIANT*, IWordShape** shape) override {
    Document* model = Model();
    if (!model) return E_FAIL;
    if (!(width > 0.0f && height > 0.0f))
      return Fail(kValueOutOfRange, L"The value is out of range.");
    return HandOut(new ShapeObject(document_.Get(),
                                   model->floatingShapes().Add({left, top, width, height}, true)),
                   shape);
  }
};

// --- inline shapes

constexpr long kInlineEmbedded = 1;  // Word's type of an embedded object

class OLEFormatObject final : public DocumentPart<IWordOLEFormat> {
 public:
  OLEFormatObject(DocumentObject* document, std::shared_ptr<InlineShape> shape)
      : DocumentPart(document), shape_(std::move(shape)) {}

  HRESULT STDMETHODCALLTYPE get_ProgID(BSTR* progId) override {
    if (!Model()) return E_FAIL;
    return CopyText(shape_->data().progId, progId);
  }
  HRESULT STDMETHODCALLTYPE get_ClassType(BSTR* classType) override {
    return get_ProgID(classType);
  }
  HRESULT STDMETHODCALLTYPE get_Object(IDispatch** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!Model()) return E_FAIL;
    // An object that does not run yet is loaded from its data, without activating it.
    EmbeddedObject* running = document_->RunningObject(shape_);
    if (!running) return E_FAIL;
    *object = running->Automation();
    return *object ? S_OK : Fail(E_NOINTERFACE, L"The object has no automation interface.");
  }

 private:
  std::shared_ptr<InlineShape> shape_;
};

class InlineShapeObject final : public DocumentPart<IWordInlineShape> {
 public:
  InlineShapeObject(DocumentObject* document, std::shared_ptr<InlineShape> shape)
      : DocumentPart(document), shape_(std::move(shape)) {}

  HRESULT STDMETHODCALLTYPE get_Type(long* type) override {
    if (!type) return E_POINTER;
    if (!Live()) return E_FAIL;
    *type = shape_->data().type;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ScaleHeight(float* value) override {
    return Read(&InlineShapeData::scaleHeight, value);
  }
  HRESULT STDMETHODCALLTYPE put_ScaleHeight(float value) override {
    return Write(&InlineShapeData::scaleHeight, value);
  }
  HRESULT STDMETHODCALLTYPE get_ScaleWidth(float* value) override {
    return Read(&InlineShapeData::scaleWidth, value);
  }
  HRESULT STDMETHODCALLTYPE put_ScaleWidth(float value) override {
    return Write(&InlineShapeData::scaleWidth, value);
  }
  HRESULT STDMETHODCALLTYPE get_Range(IWordRange** range) override {
    Document* model = Live();
    if (!model) return E_FAIL;
    return NewRange(model->mainStory(), {shape_->Start(), shape_->Start() + 1}, range);
  }
  HRESULT STDMETHODCALLTYPE Delete() override {
    Document* model = Live();
    if (!model) return E_FAIL;
    model->inlineShapes().Delete(*shape_);
    document_->DropClosedObjects();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_OLEFormat(IWordOLEFormat** format) override {
    if (!Live()) return E_FAIL;
    if (shape_->data().type != kInlineEmbedded)
      return Fail(E_FAIL, L"This shape does not embed an object.");
    return HandOut(new OLEFormatObject(document_.Get(), shape_), format);
  }
  HRESULT STDMETHODCALLTYPE Activate() override {
    // A picture has nothing to activate; an embedded object is activated in place.
    if (!Live()) return E_FAIL;
    if (shape_->data().type != kInlineEmbedded) return S_OK;
    return document_->ActivateObject(shape_);
  }

 private:
  Document* Live() {
    Document* model = Model();
    if (model && !shape_->InDocument()) {
      Fail(kObjectDeleted, kDeleted);
      return nullptr;
    }
    return model;
  }
  HRESULT Read(float InlineShapeData::*member, float* value) {
    if (!value) return E_POINTER;
    if (!Live()) return E_FAIL;
    *value = shape_->data().*member;
    return S_OK;
  }
  HRESULT Write(float InlineShapeData::*member, float value) {
    Document* model = Live();
    if (!model) return E_FAIL;
    if (!(value > 0.0f && value <= 10000.0f))
      return Fail(kValueOutOfRange, L"The value is out of range.");
    shape_->data().*member = value;
    model->SetModified(true);
    return S_OK;
  }
  std::shared_ptr<InlineShape> shape_;
};

class InlineShapesObject final : public DocumentPart<IWordInlineShapes> {
 public:
  using DocumentPart::DocumentPart;

  HRESULT STDMETHODCALLTYPE get_Count(long* count) override {
    return CountOf(kInlineShapesOf, count);
  }
  HRESULT STDMETHODCALLTYPE Item(long index, IWordInlineShape** shape) override {
    return ItemAt<InlineShapeObject>(kInlineShapesOf, index < 1 ? 0 : static_cast<size_t>(index),
                                     shape);
  }
  HRESULT STDMETHODCALLTYPE AddOLEObject(VARIANT* classType, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                         VARIANT*, VARIANT*, VARIANT* range,
                                         IWordInlineShape** shape) override {
    if (!Model()) return E_FAIL;
    const std::wstring progId = OptionalText(classType).value_or(L"");
    if (progId.empty()) return Fail(E_INVALIDARG, L"AddOLEObject needs the class of the object.");
    Span where;
    if (range && V_VT(range) == VT_DISPATCH && !SpanOf(V_DISPATCH(range), &where))
      return Fail(E_INVALIDARG, L"Range must be a range.");
    std::shared_ptr<InlineShape> added;
    const HRESULT hr = document_->Embed(progId, where.start, &added);
    if (FAILED(hr)) return hr;
    return HandOut(new InlineShapeObject(document_.Get(), added), shape);
  }

  HRESULT STDMETHODCALLTYPE AddPicture(BSTR fileName, VARIANT*, VARIANT*, VARIANT* range,
                                       IWordInlineShape** shape) override {
    Document* model = Model();
    if (!model) return E_FAIL;
    InlineShapeData data;
    data.type = kInlinePicture;
    if (!ReadPicture(fileName, &data.payload))
      return Fail(STG_E_FILENOTFOUND, L"The picture file could not be read.");
    Span where;
    if (range && V_VT(range) == VT_DISPATCH && !SpanOf(V_DISPATCH(range), &where))
      return Fail(E_INVALIDARG, L"Range must be a range.");
    return HandOut(new InlineShapeObject(document_.Get(),
                                         model->inlineShapes().Add(where.start, std::move(data))),
                   shape);
  }

 private:
  static bool ReadPicture(BSTR path, std::vector<uint8_t>* bytes) {
    return ReadWholeFile(path ? path : L"", kMaxPictureBytes, bytes, L"", L"", nullptr) &&
           !bytes->empty();
  }
};

}  // namespace

bool SpanOf(IDispatch* range, Span* span) {
  if (!range) return false;
  const marlin::CallResult start = marlin::Get(range, L"Start");
  const marlin::CallResult end = marlin::Get(range, L"End");
  if (!start.Ok() || !end.Ok()) return false;
  const long first = start.value.AsLong(-1), last = end.value.AsLong(-1);
  if (first < 0 || last < first) return false;
  *span = {static_cast<size_t>(first), static_cast<size_t>(last)};
  return true;
}

IWordBookmarks* NewBookmarks(DocumentObject* document) { return new BookmarksObject(document); }
IWordHyperlinks* NewHyperlinks(DocumentObject* document) { return new HyperlinksObject(document); }
IWordPageSetup* NewPageSetup(DocumentObject* document) { return new PageSetupObject(document); }
IWordShapes* NewShapes(DocumentObject* document) { return new ShapesObject(document); }
IWordInlineShapes* NewInlineShapes(DocumentObject* document) {
  return new InlineShapesObject(document);
}

}  // namespace wordhost
