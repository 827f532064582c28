// Typed calls into Word's object model through DISPIDs looked up once per kind of object, and the
// two things every program here that drives Word needs: the running Word, and its screen kept still
// while a document is changed. Every result is checked: a call that fails, returns no object or a
// value of another type gives nothing, and the caller decides what that means.
#pragma once

#include <marlin/Automation.h>

#include <optional>
#include <string>

namespace marlin::word {

// The kinds of Word objects the walk calls; all objects of one kind share one type.
namespace kind {
constexpr wchar_t kApplication[] = L"Application";
constexpr wchar_t kDocument[] = L"Document";
constexpr wchar_t kRange[] = L"Range";
constexpr wchar_t kTextRetrievalMode[] = L"TextRetrievalMode";
constexpr wchar_t kFind[] = L"Find";
constexpr wchar_t kFont[] = L"Font";
constexpr wchar_t kParagraphs[] = L"Paragraphs";
constexpr wchar_t kParagraph[] = L"Paragraph";
constexpr wchar_t kShapes[] = L"Shapes";
constexpr wchar_t kShape[] = L"Shape";
constexpr wchar_t kTextFrame[] = L"TextFrame";
constexpr wchar_t kInlineShapes[] = L"InlineShapes";
constexpr wchar_t kInlineShape[] = L"InlineShape";
constexpr wchar_t kSelection[] = L"Selection";
constexpr wchar_t kHyperlinks[] = L"Hyperlinks";
constexpr wchar_t kHyperlink[] = L"Hyperlink";
constexpr wchar_t kOleFormat[] = L"OLEFormat";
constexpr wchar_t kBookmarks[] = L"Bookmarks";
constexpr wchar_t kBookmark[] = L"Bookmark";
constexpr wchar_t kPageSetup[] = L"PageSetup";
constexpr wchar_t kControl[] = L"Control";
}  // namespace kind

class WordCalls {
 public:
  ComPtr<IDispatch> Object(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                           Arguments arguments = {});
  std::optional<long> Long(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                           Arguments arguments = {});
  std::optional<float> Float(IDispatch* object, const wchar_t* kind, const wchar_t* name);
  std::optional<std::wstring> Text(IDispatch* object, const wchar_t* kind, const wchar_t* name);
  // The text as the BSTR Word returned, held rather than copied (Variant::TextView reads it): a
  // story's text can be long.
  std::optional<Variant> TextVariant(IDispatch* object, const wchar_t* kind, const wchar_t* name);
  bool Put(IDispatch* object, const wchar_t* kind, const wchar_t* name, Variant value);
  bool Call(IDispatch* object, const wchar_t* kind, const wchar_t* name, Arguments arguments = {});
  // A method's result as a number (Find.Execute's VARIANT_BOOL reads as 0 or -1).
  std::optional<long> CallForLong(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                                  Arguments arguments);

  // Look-ups and invocations made so far.
  unsigned long Calls() const { return dispatch_.Calls(); }

 private:
  CachedDispatch dispatch_;
};

// The running Word's application object, found in the running-object table. MK_E_UNAVAILABLE when
// no Word runs; E_NOINTERFACE when the running object has no automation.
HRESULT FindRunningWord(ComPtr<IDispatch>* application);

// Word stops repainting while a document is read or changed, and repaints again whichever way the
// work ends: a failed run must not leave the user's Word frozen.
class ScreenUpdatingOff {
 public:
  ScreenUpdatingOff(WordCalls& word, IDispatch* application);
  ~ScreenUpdatingOff() { On(); }
  ScreenUpdatingOff(const ScreenUpdatingOff&) = delete;
  ScreenUpdatingOff& operator=(const ScreenUpdatingOff&) = delete;

  // Whether Word took the switch.
  bool Off() const { return off_; }
  // Repaints now rather than when the guard goes (before a dialog the user must see).
  void On();

 private:
  WordCalls& word_;
  IDispatch* application_;
  bool off_;
  bool on_ = false;
};

}  // namespace marlin::word
