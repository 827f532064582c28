// Character formatting, as Word's Font object shows it.
#pragma once

#include <optional>
#include <string>

#include "PartialFormat.h"

namespace wordhost {

// Underline kinds with Word's values; the other kinds keep theirs too.
constexpr int kUnderlineNone = 0;
constexpr int kUnderlineSingle = 1;
// The value 2 is skipped because Word uses it for underlining words only.
constexpr int kUnderlineDouble = 3;

// Word's colour index for the automatic colour (1 is black, up to 16).
constexpr int kColorAutomatic = 0;

// A complete format, with a value for each property. A property added here also needs an optional
// twin in PartialCharFormat and a line in ForEachProperty.
struct CharFormat {
  bool bold = false;
  bool italic = false;
  // An int rather than an enum, so that a Word value without a constant above can be held as it
  // is.
  int underline = kUnderlineNone;
  bool strikeThrough = false;
  bool doubleStrikeThrough = false;
  bool subscript = false;
  bool superscript = false;
  bool allCaps = false;
  bool smallCaps = false;
  bool hidden = false;
  int colorIndex = kColorAutomatic;
  std::wstring fontName = L"Times New Roman";
  float size = 12.0f;  // points
};

// Passing itself to the base lets the base call ForEachProperty without virtual functions.
struct PartialCharFormat : PartialFormat<PartialCharFormat, CharFormat> {
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<int> underline;
  std::optional<bool> strikeThrough;
  std::optional<bool> doubleStrikeThrough;
  std::optional<bool> subscript;
  std::optional<bool> superscript;
  std::optional<bool> allCaps;
  std::optional<bool> smallCaps;
  std::optional<bool> hidden;
  std::optional<int> colorIndex;
  std::optional<std::wstring> fontName;
  std::optional<float> size;

  // Calls f once per property with pointers to the matching members of the two structs. f must be
  // generic, as the types run from bool to std::wstring. Both pointers of a pair must name the
  // same property: bold paired with italic would still compile.
  template <class F>
  static void ForEachProperty(F&& f) {
    f(&CharFormat::bold, &PartialCharFormat::bold);
    f(&CharFormat::italic, &PartialCharFormat::italic);
    f(&CharFormat::underline, &PartialCharFormat::underline);
    f(&CharFormat::strikeThrough, &PartialCharFormat::strikeThrough);
    f(&CharFormat::doubleStrikeThrough, &PartialCharFormat::doubleStrikeThrough);
    f(&CharFormat::subscript, &PartialCharFormat::subscript);
    f(&CharFormat::superscript, &PartialCharFormat::superscript);
    f(&CharFormat::allCaps, &PartialCharFormat::allCaps);
    f(&CharFormat::smallCaps, &PartialCharFormat::smallCaps);
    f(&CharFormat::hidden, &PartialCharFormat::hidden);
    f(&CharFormat::colorIndex, &PartialCharFormat::colorIndex);
    f(&CharFormat::fontName, &PartialCharFormat::fontName);
    f(&CharFormat::size, &PartialCharFormat::size);
  }
};

// Delegated, so that the properties are not listed a second time for comparison.
inline bool operator==(const CharFormat& a, const CharFormat& b) {
  return PartialCharFormat::Same(a, b);
}
inline bool operator!=(const CharFormat& a, const CharFormat& b) { return !(a == b); }

}  // namespace wordhost
