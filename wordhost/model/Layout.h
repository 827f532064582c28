// The main story laid out in lines on pages: where each line and character sits, for the vertical
// position a caret reports, moving it by lines, and drawing the pages. Lines stack from the top
// margin and a line that would cross the bottom margin starts the next page; a paragraph set to
// break before starts a new page unless it already starts one, and so does what follows a manual
// page break. Each line sits at the left margin, centred or against the right margin by its
// paragraph's alignment; justified lines sit at the left.
//
// A snapshot: lay the document out again after it changes.
#pragma once

#include <cstddef>
#include <vector>

#include "LayoutGlyphs.h"
#include "LineBreaker.h"

namespace wordhost {

class Document;
class Story;

class Layout {
 public:
  static Layout Of(const Document& document);

  // In story order; at least one, as the story always ends with a mark.
  const std::vector<LineBox>& Lines() const { return lines_; }
  // One per story position.
  const std::vector<Glyph>& Glyphs() const { return glyphs_; }
  int PageCount() const { return lines_.back().page; }
  const Story& story() const { return *story_; }

  // The index of the line holding position; positions past the story's end are on the last line.
  size_t LineOf(size_t position) const;
  // The distance from the top of position's page to the top of its line, points.
  float VerticalPosition(size_t position) const { return lines_[LineOf(position)].top; }
  // 1-based.
  int PageOf(size_t position) const { return lines_[LineOf(position)].page; }
  // The caret's distance from the page's left edge before position, points.
  float CaretX(size_t position) const;
  // Where a caret at position goes when it moves lines down (up when negative): the position on
  // that line whose caret is nearest the same x, the earlier one on a tie. Stops at the first and
  // last line.
  size_t MoveByLines(size_t position, int lines) const;

 private:
  Layout(const Story& story, std::vector<Glyph> glyphs, std::vector<LineBox> lines);

  const Story* story_;
  std::vector<Glyph> glyphs_;
  std::vector<LineBox> lines_;
};

}  // namespace wordhost
