/*
 * Turns each stored character into a glyph whose width and line height follow from its kind and
 * font size. MeasureStory runs a FieldWalker over the text, gives characters that do not show an
 * empty glyph, and takes the sizes of inline objects from the boxes that BoxesOf gathers by
 * position.
 */
#include "LayoutGlyphs.h"

#include <string_view>

#include "FieldWalker.h"
#include "InlineShapes.h"
#include "Story.h"
#include "StoryChars.h"

namespace wordhost {

namespace {

bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool IsIn(std::wstring_view set, wchar_t c) { return set.find(c) != std::wstring_view::npos; }

// No tab stops: a tab is a blank like a space, only wider.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

Glyph Visible(Glyph::Kind kind, wchar_t c, float size) {
  return {kind, WidthFactor(c) * size, kLineSpacing * size};
}

Glyph Measure(wchar_t c, const CharFormat& format, const BoxSize* box) {
  if (c == kParagraphMark) return {Glyph::Kind::kParagraphMark, 0.0f, kLineSpacing * format.size};
  if (format.hidden) return {};
  if (c == L'\n' || c == kLineBreak) {
    return {Glyph::Kind::kLineBreak, 0.0f, kLineSpacing * format.size};
  }
  if (c == kPageBreak) return {Glyph::Kind::kPageBreak, 0.0f, kLineSpacing * format.size};
  if (c == kInlineObject) {
    const BoxSize size = box ? *box : kDefaultNaturalSize;
    return {Glyph::Kind::kObject, size.width, size.height};
  }
  if (IsBlank(c)) return Visible(Glyph::Kind::kSpace, c, format.size);
  // Must follow the tests for newline and tab, which are also below 0x20 and would otherwise
  // vanish from the layout.
  if (c < 0x20) return {};
  return Visible(Glyph::Kind::kText, c, format.size);
}

}  // namespace

float WidthFactor(wchar_t c) {
  // The first half of a surrogate pair takes the whole character's room.
  if (IsLowSurrogate(c)) return 0.0f;
  if (IsIn(L" iljI.,;:'!|", c)) return 0.25f;
  if (IsIn(L"mwMW", c)) return 0.75f;
  if (c >= L'0' && c <= L'9') return 0.55f;
  return 0.5f;
}

ObjectBoxes BoxesOf(const InlineShapes& shapes) {
  ObjectBoxes boxes;
  for (size_t i = 0; i < shapes.Count(); ++i) {
    const InlineShape& shape = *shapes.At(i);
    // A deleted shape can stay listed until DropDeleted runs, and its start may now be another
    // character's position.
    if (!shape.InDocument()) continue;
    boxes[shape.Start()] = ScaledSize(shape.data());
  }
  return boxes;
}

std::vector<Glyph> MeasureStory(const Story& story, const ObjectBoxes& boxes) {
  const std::wstring& text = story.Characters();
  std::vector<Glyph> glyphs;
  glyphs.reserve(text.size());
  FieldWalker fields;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a field's result is laid out; the walker must still see every character.
    bool shown = fields.ShowsWithoutCodes(text[i]);
    // A paragraph mark inside a field's code is still measured. Other characters that do not show
    // get an empty glyph instead of none, so that a glyph's index stays equal to its story
    // position.
    if (!shown && text[i] != kParagraphMark) {
      glyphs.push_back({});
      continue;
    }
    auto box = boxes.find(i);
    glyphs.push_back(
        Measure(text[i], story.FormatAt(i), box == boxes.end() ? nullptr : &box->second));
  }
  return glyphs;
}

}  // namespace wordhost
