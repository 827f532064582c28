/*
 * Lays out the main story in steps: MeasureStory gives a glyph per character, BreakLines groups
 * the glyphs into lines, and a PageStacker gives each line its page and top while the paragraph's
 * alignment sets its left edge. The caret queries work on the finished lines, finding a line by
 * binary search and adding up glyph widths within it.
 */
#include "Layout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "Document.h"

namespace wordhost {

namespace {

// Deals lines out onto pages, top to bottom.
class PageStacker {
 public:
  explicit PageStacker(const PageSetup& setup)
      : top_(setup.topMargin), bottom_(setup.pageHeight - setup.bottomMargin), y_(top_) {}

  // With newPage the line starts a page, unless the current one is still empty.
  void Place(LineBox& line, bool newPage) {
    // A line that ends exactly at the bottom margin still fits. One taller than the page is placed
    // on an empty page anyway, so no blank page is left before it.
    bool fits = y_ + line.height <= bottom_;
    if (!pageEmpty_ && (newPage || !fits)) {
      ++page_;
      y_ = top_;
    }
    line.page = page_;
    line.top = y_;
    y_ += line.height;
    pageEmpty_ = false;
  }

 private:
  float top_;
  float bottom_;
  float y_;
  int page_ = 1;
  bool pageEmpty_ = true;
};

float LeftOffset(int alignment, float lineWidth, const PageSetup& setup) {
  // On a page 612 wide with margins of 72, a line of 100 leaves 368, so centring puts it at 72 +
  // 184 = 256. Room is negative when a single glyph is wider than the text area; the line then
  // stays at the left margin.
  float room = setup.pageWidth - setup.leftMargin - setup.rightMargin - lineWidth;
  switch (alignment) {
    case kAlignCenter:
      return setup.leftMargin + std::max(room, 0.0f) / 2.0f;
    case kAlignRight:
      return setup.leftMargin + std::max(room, 0.0f);
    default:
      return setup.leftMargin;
  }
}

Glyph::Kind LastKind(const std::vector<Glyph>& glyphs, const LineBox& line) {
  return glyphs[line.end - 1].kind;
}

}  // namespace

Layout Layout::Of(const Document& document) {
  const Story& story = document.mainStory();
  const PageSetup& setup = document.pageSetup();
  std::vector<Glyph> glyphs = MeasureStory(story, BoxesOf(document.inlineShapes()));
  std::vector<LineBox> lines =
      BreakLines(glyphs, setup.pageWidth - setup.leftMargin - setup.rightMargin);

  PageStacker pages(setup);
  // Starting as if a paragraph mark came before makes the first line begin a paragraph, so
  // paragraph is set before it is first used.
  Glyph::Kind previous = Glyph::Kind::kParagraphMark;
  const ParagraphFormat* paragraph = nullptr;
  for (LineBox& line : lines) {
    bool startsParagraph = previous == Glyph::Kind::kParagraphMark;
    if (startsParagraph) paragraph = &story.ParagraphFormatAt(line.start);
    pages.Place(line, previous == Glyph::Kind::kPageBreak ||
                          (startsParagraph && paragraph->pageBreakBefore));
    line.left = LeftOffset(paragraph->alignment, line.width, setup);
    previous = LastKind(glyphs, line);
  }
  return Layout(story, std::move(glyphs), std::move(lines));
}

// Keeps a pointer to the story, not a copy, so the story must outlive the layout.
Layout::Layout(const Story& story, std::vector<Glyph> glyphs, std::vector<LineBox> lines)
    : story_(&story), glyphs_(std::move(glyphs)), lines_(std::move(lines)) {}

size_t Layout::LineOf(size_t position) const {
  auto after = std::upper_bound(lines_.begin(), lines_.end(), position,
                                [](size_t p, const LineBox& line) { return p < line.start; });
  // The first line starts at 0, so after is at least the second entry and the subtraction cannot
  // wrap.
  return static_cast<size_t>(after - lines_.begin()) - 1;
}

float Layout::CaretX(size_t position) const {
  const LineBox& line = lines_[LineOf(position)];
  float x = line.left;
  for (size_t i = line.start; i < std::min(position, line.end); ++i) x += glyphs_[i].width;
  return x;
}

size_t Layout::MoveByLines(size_t position, int lines) const {
  auto last = static_cast<std::ptrdiff_t>(lines_.size()) - 1;
  // The sum is signed so that moving up past the first line goes negative and is clamped to 0.
  auto target =
      std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(LineOf(position)) + lines, 0, last);
  const LineBox& line = lines_[static_cast<size_t>(target)];
  float goal = CaretX(position);
  size_t nearest = line.start;
  float nearestDistance = std::numeric_limits<float>::infinity();
  float x = line.left;
  for (size_t i = line.start; i < line.end; ++i) {
    // Here x is the caret's place before glyph i. With carets at 72, 78 and 84 and a goal of 80,
    // the distances 8, 2 and 4 pick the second.
    float distance = std::fabs(x - goal);
    if (distance < nearestDistance) {
      nearest = i;
      nearestDistance = distance;
    }
    x += glyphs_[i].width;
  }
  return nearest;
}

}  // namespace wordhost
