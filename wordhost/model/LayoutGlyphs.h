// What each character of a story takes in a line of the page layout. There are no real fonts:
// a character's width is its font size times a fixed factor for its class of character.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "InlineShapes.h"

namespace wordhost {

class Story;

// A line is this many times as tall as its largest font size.
constexpr float kLineSpacing = 1.2f;

struct Glyph {
  enum class Kind {
    kNone,           // takes no room: hidden text, field codes and delimiters, control characters
    kText,           // a visible character
    kSpace,          // a blank the line may break after; takes no room at a line's end
    kObject,         // an inline shape's box
    kLineBreak,      // ends its line
    kPageBreak,      // ends its line; what follows starts a new page
    kParagraphMark,  // ends its line and its paragraph
  };
  Kind kind = Kind::kNone;
  float width = 0.0f;   // points
  float height = 0.0f;  // the line height it asks for, points
};

// Whether the glyph is the last of its line.
inline bool EndsLine(Glyph::Kind kind) {
  return kind == Glyph::Kind::kLineBreak || kind == Glyph::Kind::kPageBreak ||
         kind == Glyph::Kind::kParagraphMark;
}

// A character's width per point of font size: 0.25 for a space and the narrow "i l j I . , ; : ' !
// |", 0.75 for the wide "m w M W", 0.55 for digits, 0.5 for the rest (a tab included).
float WidthFactor(wchar_t c);

// The inline shapes' boxes by the position of their characters: each shape's natural size at its
// scale.
using ObjectBoxes = std::unordered_map<size_t, BoxSize>;
ObjectBoxes BoxesOf(const InlineShapes& shapes);

// One glyph per stored character. An inline object character without a box in boxes takes the
// default natural size. Paragraph marks end their paragraph even when hidden: the paragraphs are
// the story's.
std::vector<Glyph> MeasureStory(const Story& story, const ObjectBoxes& boxes);

}  // namespace wordhost
