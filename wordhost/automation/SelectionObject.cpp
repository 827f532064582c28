/*
 * Implements the document's selection as an automation object. It stores no position: each call
 * fetches the RangeObject that the document keeps as its selection, through Live, and passes text,
 * font, search and paragraph calls on to it. Sentence moves are worked out here from the story's
 * characters, while line moves, page numbers and coordinates come from the document's current
 * layout. Typing and cutting edit the story first and then collapse the selection at the place of
 * the edit.
 */
#include "SelectionObject.h"

#include "RangeObjects.h"

#include <Layout.h>
#include <StoryChars.h>

#include <cmath>

namespace wordhost {
namespace {

constexpr long kSentence = 3;
constexpr long kLine = 5;
constexpr long kExtend = 1;
constexpr long kCollapseStart = 1;

// Word's Information types this host answers.
constexpr long kPageNumberAdjusted = 1;
constexpr long kPageNumber = 3;
constexpr long kHorizontalPosition = 5;
constexpr long kVerticalPosition = 6;

bool EndsSentence(wchar_t c) { return c == L'.' || c == L'!' || c == L'?'; }

// The sentences of a paragraph end after their closing punctuation and the spaces that follow
// it; the paragraph mark ends the last one and belongs to none.
size_t SentenceEnd(const Story& story, size_t position) {
  // In "Hi. Yo", position 0 runs to the full stop at 2, past it to 3 and past the space to 4,
  // where the next sentence starts. A position on a paragraph mark is returned unchanged.
  const std::wstring& text = story.Characters();
  size_t i = position;
  while (i < text.size() && text[i] != kParagraphMark && !EndsSentence(text[i])) ++i;
  while (i < text.size() && EndsSentence(text[i])) ++i;
  while (i < text.size() && text[i] == L' ') ++i;
  return i;
}

size_t SentenceStart(const Story& story, size_t position) {
  const std::wstring& text = story.Characters();
  // Limited to the text's length because the loop reads text[i - 1].
  size_t i = std::min(position, text.size());
  // Step back over the spaces and punctuation that end the sentence before, then to its start.
  while (i > 0) {
    const wchar_t before = text[i - 1];
    if (before == kParagraphMark) break;
    if (before == L' ' || EndsSentence(before)) {
      size_t j = i;
      while (j > 0 && text[j - 1] == L' ') --j;
      // A sentence starts only where punctuation is followed by at least one space, which is what
      // `j < i` tests. In "Hi. Yo" the walk back from 6 stops at 4; in "3.14" the point has no
      // space after it and is passed over.
      if (j > 0 && EndsSentence(text[j - 1]) && j < i) break;
    }
    --i;
  }
  return i;
}

// Holds the document, not its selection range, so it follows whatever selection the document has
// at the time of a call and can tell when there is none.
class SelectionObject final : public DispatchObject<IWordSelection> {
 public:
  explicit SelectionObject(DocumentObject* document)
      : document_(marlin::ComPtr<DocumentObject>::Share(document)) {}

  HRESULT STDMETHODCALLTYPE get_Text(BSTR* value) override {
    RangeObject* s = Live();
    return s ? s->get_Text(value) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE put_Text(BSTR value) override {
    RangeObject* s = Live();
    return s ? s->put_Text(value) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_Start(long* value) override {
    RangeObject* s = Live();
    return s ? s->get_Start(value) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE put_Start(long value) override {
    RangeObject* s = Live();
    return s ? s->put_Start(value) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_End(long* value) override {
    RangeObject* s = Live();
    return s ? s->get_End(value) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE put_End(long value) override {
    RangeObject* s = Live();
    return s ? s->put_End(value) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_Range(IWordRange** range) override {
    RangeObject* s = Live();
    if (!s) return E_FAIL;
    // A separate range with the same span: moving it later leaves the selection where it is.
    return HandOut(new RangeObject(document_.Get(), *s->Position().story(), s->Position().range()),
                   range);
  }
  HRESULT STDMETHODCALLTYPE get_Font(IWordFont** font) override {
    RangeObject* s = Live();
    return s ? s->get_Font(font) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_Find(IWordFind** find) override {
    RangeObject* s = Live();
    // The Find works on the selection's own range, so a successful Execute moves the selection
    // onto the match.
    return s ? s->get_Find(find) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE get_Paragraphs(IWordParagraphs** paragraphs) override {
    RangeObject* s = Live();
    return s ? s->get_Paragraphs(paragraphs) : E_FAIL;
  }

  HRESULT STDMETHODCALLTYPE get_Information(long type, VARIANT* value) override {
    if (!value) return E_POINTER;
    // Done before anything can fail, so that error returns leave an empty VARIANT. Earlier
    // contents are overwritten, not released.
    VariantInit(value);
    RangeObject* s = Live();
    if (!s) return E_FAIL;
    const Layout& layout = document_->Model()->CurrentLayout();
    // Coordinates are those of the selection's start, whereas the page number below is taken at
    // its end. A selection that runs from page 2 to page 3 therefore reports page 3.
    const size_t at = s->Position().Start();
    switch (type) {
      case kVerticalPosition:
        V_VT(value) = VT_R4;
        V_R4(value) = layout.VerticalPosition(at);
        return S_OK;
      case kHorizontalPosition:
        V_VT(value) = VT_R4;
        V_R4(value) = layout.CaretX(at);
        return S_OK;
      case kPageNumber:
      // Both page types get the same answer, as no separate adjusted numbering is kept here.
      case kPageNumberAdjusted:
        V_VT(value) = VT_I4;
        V_I4(value) = layout.PageOf(s->Position().End());
        return S_OK;
      default:
        return Fail(E_INVALIDARG, L"This host does not report that information.");
    }
  }

  HRESULT STDMETHODCALLTYPE EndOf(VARIANT* unit, VARIANT* extend, long* moved) override {
    return Sentence(unit, extend, moved, false);
  }
  HRESULT STDMETHODCALLTYPE StartOf(VARIANT* unit, VARIANT* extend, long* moved) override {
    return Sentence(unit, extend, moved, true);
  }

  HRESULT STDMETHODCALLTYPE Collapse(VARIANT* direction) override {
    RangeObject* s = Live();
    return s ? s->Collapse(direction) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE InsertBefore(BSTR text) override {
    RangeObject* s = Live();
    return s ? s->InsertBefore(text) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE InsertAfter(BSTR text) override {
    RangeObject* s = Live();
    return s ? s->InsertAfter(text) : E_FAIL;
  }

  // As typing does in Word: the text replaces what is selected (or goes in at the insertion point)
  // in the format of the text it replaces, and the selection collapses after it.
  HRESULT STDMETHODCALLTYPE TypeText(BSTR text) override {
    RangeObject* s = Live();
    if (!s) return E_FAIL;
    // Both ends are read before the story is edited. Typing "abc" over 5 to 9 gives a typed span
    // of 5 to 8, and the selection collapses at 8.
    const Span span = s->Position().range();
    const Span typed = s->Position().story()->Replace(span.start, span.end, FromBstr(text));
    s->Position().Set({typed.end, typed.end});
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Cut() override {
    RangeObject* s = Live();
    if (!s) return E_FAIL;
    Story& story = *s->Position().story();
    const Span span = s->Position().range();
    if (span.Empty())
      return Fail(E_FAIL, L"This command is not available because the selection is empty.");
    // Must come before Delete, as the text is read from the story. Both flags are true, so field
    // codes and hidden text are taken along with the shown text.
    ToClipboard(story.Text(span.start, span.end, true, true));
    story.Delete(span.start, span.end);
    s->Position().Set({span.start, span.start});
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE MoveUp(VARIANT* unit, VARIANT* count, VARIANT* extend,
                                   long* moved) override {
    return MoveLines(unit, count, extend, moved, -1);
  }
  HRESULT STDMETHODCALLTYPE MoveDown(VARIANT* unit, VARIANT* count, VARIANT* extend,
                                     long* moved) override {
    return MoveLines(unit, count, extend, moved, 1);
  }

 private:
  // The selection of the document, or null (with the error recorded) once it is closed.
  RangeObject* Live() {
    RangeObject* selection = document_->Selection();
    // After this test callers use the selection's story and the document's model without checking
    // for null, because LiveStory has checked both.
    if (!selection || !selection->LiveStory()) {
      Fail(kObjectDeleted, L"The object has been deleted.");
      return nullptr;
    }
    return selection;
  }

  // Shared by StartOf and EndOf. `moved` is signed: in "Hi. Yo" a move to the start from 6 lands
  // at 4 and reports -2, while moves to the end report zero or more.
  HRESULT Sentence(VARIANT* unit, VARIANT* extend, long* moved, bool toStart) {
    if (!moved) return E_POINTER;
    *moved = 0;
    RangeObject* s = Live();
    if (!s) return E_FAIL;
    long unitValue = kSentence, extendValue = 0;
    if (!OptionalLong(unit, kSentence, &unitValue) || !OptionalLong(extend, 0, &extendValue))
      return Fail(DISP_E_TYPEMISMATCH, L"Type mismatch.");
    // Other units are refused before the selection moves, so a client never gets a sentence move
    // in place of the one it asked for.
    if (unitValue != kSentence) return Fail(E_NOTIMPL, L"This host moves by sentences only.");
    const Story& story = *s->Position().story();
    const Span span = s->Position().range();
    if (toStart) {
      const size_t start = SentenceStart(story, span.start);
      *moved = -static_cast<long>(span.start - start);
      // When extending, the selection's end stays and only the start moves; otherwise both go to
      // the new start.
      s->Position().Set({start, extendValue == kExtend ? span.end : start});
    } else {
      const size_t end = SentenceEnd(story, span.end);
      *moved = static_cast<long>(end - span.end);
      s->Position().Set({extendValue == kExtend ? span.start : end, end});
    }
    return S_OK;
  }

  HRESULT MoveLines(VARIANT* unit, VARIANT* count, VARIANT* extend, long* moved, int direction) {
    if (!moved) return E_POINTER;
    *moved = 0;
    RangeObject* s = Live();
    if (!s) return E_FAIL;
    long unitValue = kLine, countValue = 1, extendValue = 0;
    if (!OptionalLong(unit, kLine, &unitValue) || !OptionalLong(count, 1, &countValue) ||
        !OptionalLong(extend, 0, &extendValue))
      return Fail(DISP_E_TYPEMISMATCH, L"Type mismatch.");
    if (unitValue != kLine) return Fail(E_NOTIMPL, L"This host moves by lines only.");
    const Layout& layout = document_->Model()->CurrentLayout();
    const Span span = s->Position().range();
    // Moving up starts from the selection's start, moving down from its end; extending keeps
    // the other end where it is.
    const size_t from = direction < 0 ? span.start : span.end;
    // The direction's sign turns the count into a signed number of lines, so moving up by 2 asks
    // the layout for -2.
    const size_t to = layout.MoveByLines(from, direction * static_cast<int>(countValue));
    *moved =
        std::abs(static_cast<long>(layout.LineOf(to)) - static_cast<long>(layout.LineOf(from)));
    if (extendValue == kExtend) {
      // When extending up, the fixed end is the selection's end; when extending down, its start.
      // Taking the minimum and maximum keeps the span in order even if the moving end passes the
      // fixed one, as it can with a negative count.
      const size_t other = direction < 0 ? span.end : span.start;
      s->Position().Set({std::min(to, other), std::max(to, other)});
    } else {
      s->Position().Set({to, to});
    }
    return S_OK;
  }

  static void ToClipboard(const std::wstring& text) {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    // One more character than the text holds, for the terminating null that CF_UNICODETEXT
    // requires: 3 characters take 8 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // The clipboard takes only memory allocated as moveable, so the block has to be locked to get
    // a pointer for the copy.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
      if (void* p = GlobalLock(block)) {
        memcpy(p, text.c_str(), bytes);
        GlobalUnlock(block);
        // Once SetClipboardData succeeds the system owns the block and it must not be freed here;
        // only after a failure is it still ours.
        if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
      } else {
        GlobalFree(block);
      }
    }
    CloseClipboard();
  }

  marlin::ComPtr<DocumentObject> document_;
};

}  // namespace

IWordSelection* NewSelection(DocumentObject* document) { return new SelectionObject(document); }

}  // namespace wordhost
