// Breaks measured glyphs into lines no wider than the text width.
#pragma once

#include <cstddef>
#include <vector>

#include "LayoutGlyphs.h"

namespace wordhost {

struct LineBox {
  size_t start = 0;  // story positions [start, end), the mark or break that ends the line included
  size_t end = 0;
  int page = 1;         // 1-based
  float top = 0.0f;     // from the page's top edge, points
  float left = 0.0f;    // from the page's left edge, points
  float width = 0.0f;   // without trailing blanks
  float height = 0.0f;  // kLineSpacing times the largest font size, or the tallest inline box
};

// The lines with their extents, widths and heights; placing them is left to the caller. A line
// ends after a mark or break, or at the last blank before the first glyph that does not fit
// (blanks at a line's end take no room); a word longer than the line is split where it must be.
// Every line holds at least one glyph that takes room, however wide.
std::vector<LineBox> BreakLines(const std::vector<Glyph>& glyphs, float textWidth);

}  // namespace wordhost
