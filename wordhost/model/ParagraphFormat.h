// Paragraph formatting, as Word's ParagraphFormat object shows it.
#pragma once

#include <optional>

#include "PartialFormat.h"

namespace wordhost {

// Alignments with Word's values.
constexpr int kAlignLeft = 0;
constexpr int kAlignCenter = 1;
constexpr int kAlignRight = 2;
constexpr int kAlignJustify = 3;

// A default-constructed value is what \pard puts back in RtfReader: left aligned, no page break
// before.
struct ParagraphFormat {
  int alignment = kAlignLeft;
  bool pageBreakBefore = false;
};

struct PartialParagraphFormat : PartialFormat<PartialParagraphFormat, ParagraphFormat> {
  std::optional<int> alignment;
  std::optional<bool> pageBreakBefore;

  // A property missing from this list is ignored by PartialFormat: formats differing only there
  // compare equal, so StoryBuilder::ParagraphIndex would give both one index and lose the second.
  template <class F>
  static void ForEachProperty(F&& f) {
    f(&ParagraphFormat::alignment, &PartialParagraphFormat::alignment);
    f(&ParagraphFormat::pageBreakBefore, &PartialParagraphFormat::pageBreakBefore);
  }
};

// Found by std::find in ParagraphIndex, which reuses an equal format's index.
inline bool operator==(const ParagraphFormat& a, const ParagraphFormat& b) {
  return PartialParagraphFormat::Same(a, b);
}
inline bool operator!=(const ParagraphFormat& a, const ParagraphFormat& b) { return !(a == b); }

}  // namespace wordhost
