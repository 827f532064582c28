/*
 * Implements the automation objects through which a client reads, formats, searches and edits
 * document text. A RangeObject holds a position in a Story, and its methods ask LiveStory for that
 * story before they touch text, so calls fail once the story or the document's model is gone.
 * Font, Find and TextRetrievalMode objects keep the range they came from alive and work on it,
 * while paragraph objects hold ranges of their own. Find settings and retrieval flags are stored
 * in the range, so they outlast the small objects that edit them. Font objects reach either a
 * range's characters or a search's criteria through FormatTarget.
 */
#include "RangeObjects.h"

#include <Find.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>

namespace wordhost {
namespace {

constexpr long kTrue = -1;  // VBA's True, what Word reports for a set switch
constexpr long kToggle = 9999998;
constexpr long kCollapseStart = 1;

// Automation passes an omitted optional argument as VT_ERROR with DISP_E_PARAMNOTFOUND. A null
// pointer and VT_EMPTY count as omitted too, but a VARIANT with another error code counts as
// given.
bool Given(const VARIANT* argument) {
  return argument && V_VT(argument) != VT_EMPTY &&
         !(V_VT(argument) == VT_ERROR && V_ERROR(argument) == DISP_E_PARAMNOTFOUND);
}

// Goes through OptionalLong, so 1 and VBA's True (-1) both read as true. When the argument does
// not convert, `value` keeps what it held.
bool OptionalBool(const VARIANT* argument, bool fallback, bool* value) {
  long number = 0;
  if (!OptionalLong(argument, fallback ? 1 : 0, &number)) return false;
  *value = number != 0;
  return true;
}

// Where a Font object reads and writes: a range's characters, or a search's criteria.
class FormatTarget {
 public:
  virtual ~FormatTarget() = default;
  virtual HRESULT Read(PartialCharFormat* format) = 0;
  virtual HRESULT Write(const PartialCharFormat& change) = 0;
};

// Translates single Font properties to and from PartialCharFormat. A put sends a change with just
// one member set; a get reads the whole format and picks one member, where an unset member means
// there is no single value to report.
class FontObject final : public DispatchObject<IWordFont> {
 public:
  // `owner` keeps the target alive.
  FontObject(IUnknown* owner, FormatTarget* target) : owner_(owner), target_(target) {
    // Taken for the whole life of the font and given back in the destructor, because `target_`
    // points into an object that only this reference keeps alive.
    owner_->AddRef();
  }

// Defines the getter and putter of one on/off property. Both pass a member pointer to GetSwitch
// and PutSwitch, so all the switches share one set of rules for toggling and mixed text.
#define WORDHOST_SWITCH(Name, member)                          \
  HRESULT STDMETHODCALLTYPE get_##Name(long* value) override { \
    return GetSwitch(&PartialCharFormat::member, value);       \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##Name(long value) override {  \
    return PutSwitch(&PartialCharFormat::member, value);       \
  }
  WORDHOST_SWITCH(Bold, bold)
  WORDHOST_SWITCH(Italic, italic)
  WORDHOST_SWITCH(StrikeThrough, strikeThrough)
  WORDHOST_SWITCH(DoubleStrikeThrough, doubleStrikeThrough)
  WORDHOST_SWITCH(Subscript, subscript)
  WORDHOST_SWITCH(Superscript, superscript)
  WORDHOST_SWITCH(AllCaps, allCaps)
  WORDHOST_SWITCH(SmallCaps, smallCaps)
  WORDHOST_SWITCH(Hidden, hidden)
#undef WORDHOST_SWITCH

  HRESULT STDMETHODCALLTYPE get_Underline(long* value) override {
    return GetNumber(&PartialCharFormat::underline, value);
  }
  HRESULT STDMETHODCALLTYPE put_Underline(long value) override {
    PartialCharFormat change;
    change.underline = static_cast<int>(value);
    return target_->Write(change);
  }
  HRESULT STDMETHODCALLTYPE get_ColorIndex(long* value) override {
    return GetNumber(&PartialCharFormat::colorIndex, value);
  }
  HRESULT STDMETHODCALLTYPE put_ColorIndex(long value) override {
    // Accepts 0 to 16 and refuses anything else before the target is touched.
    if (value < 0 || value > 16) return Fail(kValueOutOfRange, L"The value is out of range.");
    PartialCharFormat change;
    change.colorIndex = static_cast<int>(value);
    return target_->Write(change);
  }
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* value) override {
    PartialCharFormat format;
    const HRESULT hr = target_->Read(&format);
    if (FAILED(hr)) return hr;
    // An unset name, as with text in several fonts, reads as empty text, since a string has no
    // room for kUndefined. CopyText checks `value` for null.
    return CopyText(format.fontName.value_or(L""), value);
  }
  HRESULT STDMETHODCALLTYPE put_Name(BSTR value) override {
    PartialCharFormat change;
    change.fontName = FromBstr(value);
    return target_->Write(change);
  }
  HRESULT STDMETHODCALLTYPE get_Size(float* value) override {
    if (!value) return E_POINTER;
    PartialCharFormat format;
    const HRESULT hr = target_->Read(&format);
    if (FAILED(hr)) return hr;
    *value = format.size.value_or(static_cast<float>(kUndefined));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Size(float value) override {
    // Written as a negated test so that NaN is refused too: both comparisons are false for it,
    // whereas `value < 1 || value > 1638` would let it through.
    if (!(value >= 1.0f && value <= 1638.0f))
      return Fail(kValueOutOfRange, L"The value is out of range.");
    PartialCharFormat change;
    change.size = value;
    return target_->Write(change);
  }

 private:
  // For a range's font this can drop the last reference to the holder, which in turn releases the
  // range.
  ~FontObject() override { owner_->Release(); }

  // Gives one of three answers: -1 for on, 0 for off, and kUndefined when the format has no single
  // value.
  HRESULT GetSwitch(std::optional<bool> PartialCharFormat::*member, long* value) {
    if (!value) return E_POINTER;
    PartialCharFormat format;
    const HRESULT hr = target_->Read(&format);
    if (FAILED(hr)) return hr;
    const std::optional<bool>& on = format.*member;
    *value = on ? (*on ? kTrue : 0) : kUndefined;
    return S_OK;
  }
  HRESULT PutSwitch(std::optional<bool> PartialCharFormat::*member, long value) {
    PartialCharFormat change;
    // A toggle needs the present state, so it reads first. On becomes off, while off and mixed
    // both become on, because an unset member counts as false here.
    if (value == kToggle) {
      PartialCharFormat now;
      const HRESULT hr = target_->Read(&now);
      if (FAILED(hr)) return hr;
      change.*member = !(now.*member).value_or(false);
    } else {
      change.*member = value != 0;
    }
    return target_->Write(change);
  }
  HRESULT GetNumber(std::optional<int> PartialCharFormat::*member, long* value) {
    if (!value) return E_POINTER;
    PartialCharFormat format;
    const HRESULT hr = target_->Read(&format);
    if (FAILED(hr)) return hr;
    *value = (format.*member).value_or(kUndefined);
    return S_OK;
  }

  // Counted, unlike `target_`, which is borrowed from it. For a search the two are the same Find
  // object.
  IUnknown* owner_;
  FormatTarget* target_;
};

// Reads and writes the characters of a range.
class RangeFormat final : public FormatTarget {
 public:
  explicit RangeFormat(RangeObject* range) : range_(range) {}
  HRESULT Read(PartialCharFormat* format) override {
    // Story and position are looked up at each call and not kept, so a Font held by a client
    // follows its range when the range is moved.
    Story* story = range_->LiveStory();
    if (!story) return E_FAIL;
    *format = story->CommonFormat(range_->Position().Start(), range_->Position().End());
    return S_OK;
  }
  HRESULT Write(const PartialCharFormat& change) override {
    Story* story = range_->LiveStory();
    if (!story) return E_FAIL;
    story->ApplyFormat(range_->Position().Start(), range_->Position().End(), change);
    return S_OK;
  }

 private:
  // Not counted: the RangeFontHolder that contains this object holds the reference.
  RangeObject* range_;
};

// A Font over a range: owns its view of the range.
class RangeFontHolder final : public IUnknown {
 public:
  explicit RangeFontHolder(RangeObject* range) : range_(range), format_(range) { range->AddRef(); }
  // Offers no interface, not even IUnknown, as the holder serves only as a counted owner and is
  // never handed to a client.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG refs = InterlockedDecrement(&refs_);
    if (refs == 0) delete this;
    return refs;
  }
  FormatTarget* Target() { return &format_; }

 private:
  ~RangeFontHolder() { range_->Release(); }
  // Starts with the creator's reference. In get_Font the count goes from 1 to 2 when the font
  // takes its own, then back to 1, so releasing the font deletes the holder.
  LONG refs_ = 1;
  RangeObject* range_;
  RangeFormat format_;
};

// Searches from its range and moves that range onto the match. It is also the FormatTarget of its
// own Font, so setting Bold there adds a search criterion and leaves the document's text alone.
class FindObject final : public DispatchObject<IWordFind>, private FormatTarget {
 public:
  explicit FindObject(RangeObject* range) : range_(marlin::ComPtr<RangeObject>::Share(range)) {}

  HRESULT STDMETHODCALLTYPE get_Text(BSTR* value) override {
    return CopyText(settings().text, value);
  }
  HRESULT STDMETHODCALLTYPE put_Text(BSTR value) override {
    settings().text = FromBstr(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Font(IWordFont** font) override {
    // The Find is both owner and target. It keeps no pointer to the font, so the font's reference
    // to it makes no cycle.
    return HandOut(new FontObject(static_cast<IWordFind*>(this), this), font);
  }
  HRESULT STDMETHODCALLTYPE get_Format(VARIANT_BOOL* value) override {
    if (!value) return E_POINTER;
    *value = settings().format ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Format(VARIANT_BOOL value) override {
    settings().format = value != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ClearFormatting() override {
    // Clears the criteria only; the text, the Format flag and the remembered match stay.
    settings().criteria = PartialCharFormat();
    return S_OK;
  }

  // Arguments that are given override the stored settings for this call alone and are not written
  // back. The unnamed parameters are ignored. Finding nothing is a success with `found` set to
  // false, not an error.
  HRESULT STDMETHODCALLTYPE Execute(VARIANT* findText, VARIANT* matchCase, VARIANT* matchWholeWord,
                                    VARIANT* matchWildcards, VARIANT*, VARIANT*, VARIANT* forward,
                                    VARIANT* wrap, VARIANT* format, VARIANT*, VARIANT* replace,
                                    VARIANT_BOOL* found) override {
    if (!found) return E_POINTER;
    *found = VARIANT_FALSE;
    TextSearch search;
    FindSettings& settings = this->settings();
    // An argument that does not convert to text falls back to the stored text like an omitted one.
    // Empty text that is given does count, and makes this a search by format alone.
    search.text = OptionalText(findText).value_or(settings.text);
    bool wildcards = false, goForward = true, useFormat = settings.format;
    long wrapMode = 0, replaceMode = 0;
    // Evaluation stops at the first argument that does not convert, before the range or the
    // remembered match has changed.
    if (!OptionalBool(matchCase, false, &search.matchCase) ||
        !OptionalBool(matchWholeWord, false, &search.matchWholeWord) ||
        !OptionalBool(matchWildcards, false, &wildcards) ||
        !OptionalBool(forward, true, &goForward) || !OptionalLong(wrap, 0, &wrapMode) ||
        !OptionalBool(format, settings.format, &useFormat) ||
        !OptionalLong(replace, 0, &replaceMode))
      return Fail(DISP_E_TYPEMISMATCH, L"Type mismatch.");
    // Refused outright, so that a client asking for a replacement is not told of a match while the
    // text stays as it was.
    if (!goForward || replaceMode != 0)
      return Fail(E_NOTIMPL, L"This host searches forward only and does not replace.");
    // With empty text there is no pattern to interpret, so the flag makes no difference and a
    // search by format may carry it.
    if (wildcards && !search.text.empty())
      return Fail(E_NOTIMPL, L"This host does not search with wildcards.");
    search.wrap = wrapMode == 1;  // 0 stops at the end; 2 (ask) is taken as stop

    Story* story = range_->LiveStory();
    if (!story) return E_FAIL;
    // Example: the last match was 5 to 8 and the range still is. The search then starts from the
    // collapsed range at 8, so repeated calls step through the matches. Once the client moves the
    // range, the spans differ and the search covers the new range.
    Span range = range_->Position().range();
    // A range that is still the last match searches on from its end, to the story's end.
    if (settings.found && settings.found->start == range.start && settings.found->end == range.end)
      range = {range.end, range.end};
    // Cleared before searching, so that only a match made by this very call is remembered for the
    // next one.
    settings.found.reset();
    std::optional<Span> match;
    // Criteria apply only if formatting is switched on and at least one property is set. With
    // empty text and no criteria nothing is searched for, and the call reports no match.
    const bool criteria = useFormat && !settings.criteria.IsEmpty();
    if (search.text.empty()) {
      if (criteria) match = FindFormatWithin(*story, range);
    } else {
      // Finds text first and checks its format afterwards. In a range from 0 to 20, a match at 4
      // to 7 that fails the criteria is dropped and the search resumes over 7 to 20; a collapsed
      // range resumes up to the story's end.
      match = FindText(*story, range, search);
      // With formatting as well, only text every character of which carries it counts.
      while (match && criteria && !AllMatch(*story, *match)) {
        const Span rest = {match->end, range.Empty() ? story->Length() : range.end};
        // An empty rest must end the loop here, because an empty span stands for a search to the
        // story's end and would lead out of the client's range.
        if (rest.start >= rest.end)
          match.reset();
        else
          match = FindText(*story, rest, search);
      }
    }
    // The range stays where it was when nothing is found.
    if (!match) return S_OK;
    // The range and the remembered match are set to the same span, which is what the next Execute
    // compares to decide whether to go on from the end.
    range_->Position().Set(*match);
    settings.found = *match;
    *found = VARIANT_TRUE;
    return S_OK;
  }

 private:
  FindSettings& settings() { return range_->find; }
  const FindSettings& settings() const { return range_->find; }
  // A collapsed range searches to the end of the story, any other within itself.
  std::optional<Span> FindFormatWithin(const Story& story, Span range) const {
    // FindFormat is given a start but no end, so the limits of the range are applied to its result
    // afterwards.
    std::optional<Span> match = FindFormat(story, range.start, settings().criteria);
    if (!match || range.Empty()) return match;
    // For a range from 10 to 20, a run at 15 to 30 is cut to 15 to 20, and a run that starts at 20
    // is no match, since the end is exclusive.
    if (match->start >= range.end) return std::nullopt;
    match->end = std::min(match->end, range.end);
    return match;
  }
  bool AllMatch(const Story& story, Span span) const {
    // One character that fails the criteria rejects the whole span, so text that is bold only in
    // part is no match for bold.
    for (size_t i = span.start; i < span.end; ++i)
      if (!settings().criteria.Matches(story.FormatAt(i))) return false;
    return true;
  }

  // The criteria, as the Font of this Find reads and writes them.
  HRESULT Read(PartialCharFormat* format) override {
    *format = settings().criteria;
    return S_OK;
  }
  HRESULT Write(const PartialCharFormat& change) override {
    // Copies only the members set in `change`, so setting Italic after Bold leaves both as
    // criteria.
    PartialCharFormat::ForEachProperty([&](auto, auto member) {
      if (change.*member) settings().criteria.*member = change.*member;
    });
    return S_OK;
  }

  marlin::ComPtr<RangeObject> range_;
};

// Edits two flags that live in the range. RangeObject::get_Text passes them to ShownSpans, so a
// change here shows the next time the range's text is read.
class TextRetrievalModeObject final : public DispatchObject<IWordTextRetrievalMode> {
 public:
  explicit TextRetrievalModeObject(RangeObject* range)
      : range_(marlin::ComPtr<RangeObject>::Share(range)) {}
  HRESULT STDMETHODCALLTYPE get_IncludeFieldCodes(VARIANT_BOOL* value) override {
    return Read(range_->includeFieldCodes, value);
  }
  HRESULT STDMETHODCALLTYPE put_IncludeFieldCodes(VARIANT_BOOL value) override {
    range_->includeFieldCodes = value != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IncludeHiddenText(VARIANT_BOOL* value) override {
    return Read(range_->includeHiddenText, value);
  }
  HRESULT STDMETHODCALLTYPE put_IncludeHiddenText(VARIANT_BOOL value) override {
    range_->includeHiddenText = value != VARIANT_FALSE;
    return S_OK;
  }

 private:
  static HRESULT Read(bool flag, VARIANT_BOOL* value) {
    if (!value) return E_POINTER;
    *value = flag ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  marlin::ComPtr<RangeObject> range_;
};

// Holds a range of its own over the paragraph, not an index into the collection. Properties are
// read at the start of that range and written across all of it.
class ParagraphObject final : public DispatchObject<IWordParagraph> {
 public:
  ParagraphObject(DocumentObject* document, Story& story, Span span)
      : range_(new RangeObject(document, story, span)) {}

  HRESULT STDMETHODCALLTYPE get_Alignment(long* value) override {
    if (!value) return E_POINTER;
    Story* story = range_->LiveStory();
    if (!story) return E_FAIL;
    *value = story->ParagraphFormatAt(range_->Position().Start()).alignment;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Alignment(long value) override {
    // Accepts 0 to 9 and refuses other values before the story is touched.
    if (value < 0 || value > 9) return Fail(kValueOutOfRange, L"The value is out of range.");
    PartialParagraphFormat change;
    change.alignment = static_cast<int>(value);
    return Apply(change);
  }
  HRESULT STDMETHODCALLTYPE get_PageBreakBefore(long* value) override {
    if (!value) return E_POINTER;
    Story* story = range_->LiveStory();
    if (!story) return E_FAIL;
    *value = story->ParagraphFormatAt(range_->Position().Start()).pageBreakBefore ? kTrue : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_PageBreakBefore(long value) override {
    PartialParagraphFormat change;
    change.pageBreakBefore = value != 0;
    return Apply(change);
  }
  HRESULT STDMETHODCALLTYPE get_Range(IWordRange** range) override {
    if (!range) return E_POINTER;
    Story* story = range_->LiveStory();
    if (!story) return E_FAIL;
    // A new range each time, so a client that moves or collapses it does not shift this
    // paragraph's own position.
    return HandOut(new RangeObject(range_->Owner(), *story, range_->Position().range()), range);
  }

 private:
  HRESULT Apply(const PartialParagraphFormat& change) {
    Story* story = range_->LiveStory();
    if (!story) return E_FAIL;
    story->ApplyParagraphFormat(range_->Position().Start(), range_->Position().End(), change);
    return S_OK;
  }
  marlin::ComPtr<RangeObject> range_;
};

// Has its own range over the span it was made for, so moving the range it was asked from does not
// change which paragraphs it lists.
class ParagraphsObject final : public DispatchObject<IWordParagraphs> {
 public:
  ParagraphsObject(DocumentObject* document, Story& story, Span span)
      : range_(new RangeObject(document, story, span)) {}

  HRESULT STDMETHODCALLTYPE get_Count(long* count) override {
    if (!count) return E_POINTER;
    Story* story = range_->LiveStory();
    if (!story) return E_FAIL;
    *count = static_cast<long>(Paragraphs(*story).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Item(long index, IWordParagraph** paragraph) override {
    if (!paragraph) return E_POINTER;
    Story* story = range_->LiveStory();
    if (!story) return E_FAIL;
    const std::vector<Span>& all = Paragraphs(*story);
    // Indexes count from 1: with three paragraphs, 1 to 3 are valid and 3 reads all[2]. Zero,
    // negative and larger values get the error.
    if (index < 1 || index > static_cast<long>(all.size()))
      return Fail(kNoSuchMember, L"The requested member of the collection does not exist.");
    return HandOut(new ParagraphObject(range_->Owner(), *story, all[index - 1]), paragraph);
  }
  HRESULT STDMETHODCALLTYPE get_First(IWordParagraph** paragraph) override {
    return Item(1, paragraph);
  }
  // With no paragraphs the count is 0, and Item refuses that index with its usual error.
  HRESULT STDMETHODCALLTYPE get_Last(IWordParagraph** paragraph) override {
    long count = 0;
    const HRESULT hr = get_Count(&count);
    return FAILED(hr) ? hr : Item(count, paragraph);
  }

 private:
  // Worked out once for a story's revision and the range's span: a client walks the collection
  // by index, one Item call a paragraph.
  const std::vector<Span>& Paragraphs(const Story& story) {
    const Span span{range_->Position().Start(), range_->Position().End()};
    // The list is reused only while story, revision and span are all unchanged; otherwise it is
    // built again. The returned reference is to the member itself, so a later rebuild changes what
    // an earlier caller sees through it.
    if (!cached_ || cachedStory_ != &story || cachedRevision_ != story.revision() ||
        cachedSpan_.start != span.start || cachedSpan_.end != span.end) {
      paragraphs_ = story.ParagraphsOverlapping(span.start, span.end);
      cached_ = true;
      cachedStory_ = &story;
      cachedRevision_ = story.revision();
      cachedSpan_ = span;
    }
    return paragraphs_;
  }
  marlin::ComPtr<RangeObject> range_;
  std::vector<Span> paragraphs_;
  bool cached_ = false;
  // Compared by address and never followed, so it does not need to keep the story alive.
  const Story* cachedStory_ = nullptr;
  uint64_t cachedRevision_ = 0;
  Span cachedSpan_;
};

}  // namespace

// The length is passed explicitly, so null characters inside the text survive. Empty text still
// yields a real BSTR of length 0, which is why a null result can only mean that allocation failed.
// The caller frees the BSTR.
HRESULT CopyText(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// SysStringLen gives 0 for a null BSTR, which pairs with the empty literal. Using the stored
// length also keeps text after an embedded null.
std::wstring FromBstr(BSTR text) { return std::wstring(text ? text : L"", SysStringLen(text)); }

std::optional<std::wstring> OptionalText(const VARIANT* argument) {
  if (!Given(argument)) return std::nullopt;
  // Text given as text is read where it is: a search passes its arguments thousands of times.
  if (V_VT(argument) == VT_BSTR)
    return std::wstring(V_BSTR(argument) ? V_BSTR(argument) : L"", SysStringLen(V_BSTR(argument)));
  // Converts into a local VARIANT, so the caller's argument keeps its type: the number 12 stays a
  // number there and becomes "12" here.
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(argument), 0, VT_BSTR)))
    return std::nullopt;
  // Copied before VariantClear, which frees the BSTR it is read from.
  std::wstring result(V_BSTR(&text) ? V_BSTR(&text) : L"", SysStringLen(V_BSTR(&text)));
  VariantClear(&text);
  return result;
}

std::wstring FileNameOf(const std::wstring& path) {
  // Both separators count: "a\b/c.doc" gives "c.doc". A path that ends in a separator gives empty
  // text, and one without any is returned whole.
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool OptionalLong(const VARIANT* argument, long fallback, long* value) {
  if (!Given(argument)) {
    *value = fallback;
    return true;
  }
  // A number or a flag as such is read without a conversion call (a flag reads as 0 or -1).
  if (V_VT(argument) == VT_I4 || V_VT(argument) == VT_BOOL) {
    *value = V_VT(argument) == VT_I4 ? V_I4(argument) : V_BOOL(argument);
    return true;
  }
  VARIANT number;
  VariantInit(&number);
  // Text such as "7" is accepted and read as 7. When conversion fails, `value` is left as it was
  // and callers report a type mismatch.
  if (FAILED(VariantChangeType(&number, const_cast<VARIANT*>(argument), 0, VT_I4))) return false;
  *value = V_I4(&number);
  return true;
}

IWordParagraphs* NewParagraphs(DocumentObject* document, Story& story, Span span) {
  return new ParagraphsObject(document, story, span);
}

// --- Range

namespace {

// Answered by the host's ranges alone, and never marshalled: a range from another process or
// another program does not have it.
// {6C0E5B7A-3D2F-4E59-9A1B-8F4C2D7E6A10}
const IID kHostRangeIid = {
    0x6c0e5b7a, 0x3d2f, 0x4e59, {0x9a, 0x1b, 0x8f, 0x4c, 0x2d, 0x7e, 0x6a, 0x10}};

}  // namespace

IUnknown* RangeObject::FindInterface(REFIID iid) {
  // HostRangeOf casts the pointer back through IWordRange, so the two casts must name the same
  // base.
  if (iid == kHostRangeIid) return static_cast<IWordRange*>(this);
  return DispatchObject::FindInterface(iid);
}

// Returns null for a null object and for one that does not answer the private interface. The
// result is borrowed: it carries no reference of its own, so code that keeps it must take one.
RangeObject* HostRangeOf(IDispatch* object) {
  IUnknown* found = nullptr;
  if (!object || FAILED(object->QueryInterface(kHostRangeIid, reinterpret_cast<void**>(&found))) ||
      !found)
    return nullptr;
  // The caller's reference keeps the range alive for the call.
  RangeObject* range = static_cast<RangeObject*>(static_cast<IWordRange*>(found));
  found->Release();
  return range;
}

RangeObject::RangeObject(DocumentObject* document, Story& story, Span span)
    : document_(marlin::ComPtr<DocumentObject>::Share(document)), anchor_(story, span) {}

HRESULT RangeObject::Gone() { return Fail(kObjectDeleted, L"The object has been deleted."); }

// The gate in front of work on the text. It checks the story and the document's model separately,
// as either may be gone, and records the error itself; callers only have to return E_FAIL.
Story* RangeObject::LiveStory() {
  Story* story = anchor_.story();
  if (!story || !document_->Model()) {
    Gone();
    return nullptr;
  }
  return story;
}

HRESULT RangeObject::get_Text(BSTR* value) {
  Story* story = LiveStory();
  if (!story) return E_FAIL;
  if (!value) return E_POINTER;
  // Straight into the BSTR: a story's text can be long, and each copy of it costs.
  const std::vector<Span> spans =
      story->ShownSpans(anchor_.Start(), anchor_.End(), includeFieldCodes, includeHiddenText);
  // The total is needed first so that one allocation can hold all the pieces: spans 0 to 5 and 9
  // to 12 make 8 characters.
  size_t length = 0;
  for (const Span& span : spans) length += span.end - span.start;
  // BSTR lengths are 32-bit byte counts, so more than UINT_MAX / 2 two-byte characters cannot be
  // held. Without this test the cast to UINT below would silently shorten the length.
  if (length > UINT_MAX / sizeof(wchar_t)) return E_OUTOFMEMORY;
  const wchar_t* characters = story->Characters().data();
  // Text in one piece (no field codes or hidden text left out) is copied as it is allocated.
  *value = SysAllocStringLen(spans.size() == 1 ? characters + spans[0].start : nullptr,
                             static_cast<UINT>(length));
  if (!*value) return E_OUTOFMEMORY;
  // With several spans the buffer was allocated without a source and is filled here piece by
  // piece. With none, the length was 0 and the result is already the empty string.
  if (spans.size() > 1) {
    wchar_t* out = *value;
    for (const Span& span : spans)
      out = std::copy_n(characters + span.start, span.end - span.start, out);
  }
  return S_OK;
}

HRESULT RangeObject::put_Text(BSTR value) {
  Story* story = LiveStory();
  if (!story) return E_FAIL;
  // The range is set to the span Replace returns, so it covers the new text and reading Text again
  // starts from there.
  anchor_.Set(story->Replace(anchor_.Start(), anchor_.End(), FromBstr(value)));
  return S_OK;
}

HRESULT RangeObject::get_Start(long* value) {
  if (!value) return E_POINTER;
  if (!LiveStory()) return E_FAIL;
  *value = static_cast<long>(anchor_.Start());
  return S_OK;
}

HRESULT RangeObject::put_Start(long value) {
  if (!LiveStory()) return E_FAIL;
  // Negative positions become 0; cast directly to size_t they would turn into huge ones.
  const size_t start = static_cast<size_t>(std::max(0L, value));
  // A start after the end takes the end along.
  anchor_.Set({start, std::max(start, anchor_.End())});
  return S_OK;
}

HRESULT RangeObject::get_End(long* value) {
  if (!value) return E_POINTER;
  if (!LiveStory()) return E_FAIL;
  *value = static_cast<long>(anchor_.End());
  return S_OK;
}

HRESULT RangeObject::put_End(long value) {
  if (!LiveStory()) return E_FAIL;
  const size_t end = static_cast<size_t>(std::max(0L, value));
  // An end before the start takes the start along: on a range from 5 to 9, an end of 2 gives the
  // collapsed range 2 to 2.
  anchor_.Set({std::min(end, anchor_.Start()), end});
  return S_OK;
}

HRESULT RangeObject::get_Font(IWordFont** font) {
  if (!LiveStory()) return E_FAIL;
  // The holder's first reference belongs to this method. It may be released only after the font
  // has taken its own, or the holder would be deleted while the font's target points into it.
  RangeFontHolder* holder = new RangeFontHolder(this);
  FontObject* object = new FontObject(holder, holder->Target());
  holder->Release();  // the font keeps it
  return HandOut(object, font);
}

HRESULT RangeObject::get_Find(IWordFind** find) {
  if (!LiveStory()) return E_FAIL;
  return HandOut(new FindObject(this), find);
}

HRESULT RangeObject::get_Paragraphs(IWordParagraphs** paragraphs) {
  Story* story = LiveStory();
  if (!story) return E_FAIL;
  return HandOut(NewParagraphs(document_.Get(), *story, anchor_.range()), paragraphs);
}

HRESULT RangeObject::get_TextRetrievalMode(IWordTextRetrievalMode** mode) {
  if (!LiveStory()) return E_FAIL;
  return HandOut(new TextRetrievalModeObject(this), mode);
}

HRESULT RangeObject::Collapse(VARIANT* direction) {
  if (!LiveStory()) return E_FAIL;
  long where = kCollapseStart;
  if (!OptionalLong(direction, kCollapseStart, &where))
    return Fail(DISP_E_TYPEMISMATCH, L"Type mismatch.");
  // Only kCollapseStart, also the default, selects the start; any other number collapses to the
  // end.
  const size_t at = where == kCollapseStart ? anchor_.Start() : anchor_.End();
  anchor_.Set({at, at});
  return S_OK;
}

HRESULT RangeObject::InsertBefore(BSTR text) {
  Story* story = LiveStory();
  if (!story) return E_FAIL;
  // Read before the insertion, since the new range is worked out from the old end. Inserting 3
  // characters before 5 to 9 fills 5 to 8, and the range becomes 5 to 12.
  const Span before = anchor_.range();
  const Span inserted = story->Insert(before.start, FromBstr(text));
  // The range grows to take in what was inserted.
  anchor_.Set({inserted.start, before.end + inserted.Length()});
  return S_OK;
}

HRESULT RangeObject::InsertAfter(BSTR text) {
  Story* story = LiveStory();
  if (!story) return E_FAIL;
  // The start is saved before the story changes. Inserting 3 characters after 5 to 9 fills 9 to
  // 12, and the range becomes 5 to 12. The minimum keeps the inserted text inside the range even
  // if it went in ahead of the old start.
  const size_t start = anchor_.Start();
  const Span inserted = story->Insert(anchor_.End(), FromBstr(text));
  anchor_.Set({std::min(start, inserted.start), inserted.end});
  return S_OK;
}

// The first parameter is ignored, and the count matters only for a collapsed range: at 5 with a
// count of 3 it deletes 5 to 8, while 5 to 9 deletes just that span. `deleted` receives the number
// the story reports.
HRESULT RangeObject::Delete(VARIANT*, VARIANT* count, long* deleted) {
  if (!deleted) return E_POINTER;
  *deleted = 0;
  Story* story = LiveStory();
  if (!story) return E_FAIL;
  long characters = 1;
  if (!OptionalLong(count, 1, &characters)) return Fail(DISP_E_TYPEMISMATCH, L"Type mismatch.");
  Span span = anchor_.range();
  // A collapsed range deletes the characters after it.
  if (span.Empty()) span.end = span.start + static_cast<size_t>(std::max(0L, characters));
  *deleted = static_cast<long>(story->Delete(span.start, span.end));
  return S_OK;
}

HRESULT RangeObject::SetRange(long start, long end) {
  if (!LiveStory()) return E_FAIL;
  anchor_.Set({static_cast<size_t>(std::max(0L, start)), static_cast<size_t>(std::max(0L, end))});
  return S_OK;
}

HRESULT RangeObject::Select() {
  if (!LiveStory()) return E_FAIL;
  // The selection's position belongs to one story, and offsets mean nothing in another, so a range
  // from a different story is refused.
  RangeObject* selection = document_->Selection();
  if (!selection || anchor_.story() != selection->Position().story())
    return Fail(E_FAIL, L"This range cannot be selected.");
  selection->Position().Set(anchor_.range());
  return S_OK;
}

}  // namespace wordhost
