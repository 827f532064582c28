// Typed calls into Word's object model through DISPIDs looked up once per kind of object. Every
// result is checked: a call that fails, returns no object or a value of another type gives
// nothing, and the walk that made it fails.
#pragma once

#include <marlin/Automation.h>

#include <optional>
#include <string>
#include <vector>

namespace marlin::content {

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
}  // namespace kind

class WordCalls {
 public:
  ComPtr<IDispatch> Object(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                           std::vector<Variant> arguments = {});
  std::optional<long> Long(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                           std::vector<Variant> arguments = {});
  std::optional<float> Float(IDispatch* object, const wchar_t* kind, const wchar_t* name);
  std::optional<std::wstring> Text(IDispatch* object, const wchar_t* kind, const wchar_t* name);
  bool Put(IDispatch* object, const wchar_t* kind, const wchar_t* name, Variant value);
  bool Call(IDispatch* object, const wchar_t* kind, const wchar_t* name,
            std::vector<Variant> arguments = {});
  // A method's result as a number (Find.Execute's VARIANT_BOOL reads as 0 or -1).
  std::optional<long> CallForLong(IDispatch* object, const wchar_t* kind, const wchar_t* name,
                                  std::vector<Variant> arguments);

  // Look-ups and invocations made so far.
  unsigned long Calls() const { return dispatch_.Calls(); }

 private:
  CachedDispatch dispatch_;
};

}  // namespace marlin::content
