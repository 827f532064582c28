// The page layout: character widths, line breaks and heights, pages, alignment, and moving a caret
// by lines. Expectations follow from the width factors (0.25 narrow, 0.5 most, 0.55 digits,
// 0.75 wide) and lines 1.2 times the largest font size.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Document.h"
#include "Layout.h"
#include "StoryChars.h"
#include "model_test_support.h"

namespace {

using wordhost::Document;
using wordhost::Layout;
using wordhost::LineBox;
using wordhost::PageSetup;
using wordhost::PartialParagraphFormat;
using wordhost::Span;
using namespace wordhost_test;

// Lays out small documents and checks where their lines, pages and carets end up. Most tests
// follow one path: UseSmallPage sets a page with round numbers, Add appends 10-point text,
// Layout::Of computes the layout, and its lines are compared with a table. Others use the default
// page, and the cache test asks the document for the layout it keeps. Order matters: UseSmallPage
// must run while the document holds only its final mark, and formatting by position needs the text
// in place first.
PartialCharFormat Size(float points, PartialCharFormat format = {}) {
  format.size = points;
  return format;
}

// Text is 100 points wide, 20 from the left edge, and 80 points tall from 10 below the top edge:
// six lines of 10-point text, 12 points each.
PageSetup SmallPage() {
  PageSetup page;
  page.pageWidth = 140.0f;
  page.leftMargin = 20.0f;
  page.rightMargin = 20.0f;
  page.pageHeight = 100.0f;
  page.topMargin = 10.0f;
  page.bottomMargin = 10.0f;
  return page;
}

// A small page whose final mark is in 10-point text.
void UseSmallPage(Document& document) {
  document.SetPageSetup(SmallPage());
  // This range is the final mark only while the document is empty; later it would be the first
  // character. The mark's size sets the height of a line that holds nothing else.
  document.mainStory().ApplyFormat(0, 1, Size(10));
}

// Adds text in 10 points unless told otherwise.
Span Add(Document& document, const std::wstring& text, const PartialCharFormat& format = Size(10)) {
  return Append(document.mainStory(), text, format);
}

void SetParagraph(Document& document, size_t position, int alignment, bool pageBreakBefore) {
  // Both properties are set on each call, so false turns a page break off rather than leaving it
  // as it was.
  PartialParagraphFormat format;
  format.alignment = alignment;
  format.pageBreakBefore = pageBreakBefore;
  document.mainStory().ApplyParagraphFormat(position, position, format);
}

std::vector<Span> LineSpans(const Layout& layout) {
  std::vector<Span> spans;
  for (const LineBox& line : layout.Lines()) spans.push_back({line.start, line.end});
  return spans;
}

template <class T>
std::vector<T> Each(const Layout& layout, T LineBox::*field) {
  std::vector<T> values;
  for (const LineBox& line : layout.Lines()) values.push_back(line.*field);
  return values;
}

TEST(LayoutPageTest, OneLineSitsAtTheTopMarginOfTheOnlyPage) {
  Document document;  // US Letter: margins 72 top, 90 left, 12-point text
  Append(document.mainStory(), L"Hello world");
  Layout layout = Layout::Of(document);

  ASSERT_EQ(layout.Lines().size(), 1u);
  const LineBox& line = layout.Lines()[0];
  EXPECT_FLOAT_EQ(line.top, 72.0f);
  EXPECT_FLOAT_EQ(line.left, 90.0f);
  EXPECT_FLOAT_EQ(line.height, 14.4f);
  // H e o w-o-r-d at 6, l l at 3, w at 9, the blank at 3: 24 + 3 + 30.
  EXPECT_FLOAT_EQ(line.width, 57.0f);
  // The final mark sits at 11 and 12 is past the end; both still answer with the only line.
  for (size_t position : {size_t{0}, size_t{11}, size_t{12}}) {
    EXPECT_FLOAT_EQ(layout.VerticalPosition(position), 72.0f) << position;
    EXPECT_EQ(layout.PageOf(position), 1) << position;
  }
  EXPECT_EQ(layout.PageCount(), 1);
}

// The document keeps its layout until it changes: reads cost no layout, and every kind of change
// the layout depends on makes it again.
TEST(LayoutCacheTest, TheDocumentsLayoutIsMadeAgainAfterEachChangeOnly) {
  Document document;
  Append(document.mainStory(), L"One line");
  const Layout* first = &document.CurrentLayout();
  ASSERT_EQ(first->Lines().size(), 1u);
  // The same address shows that the same layout was handed back. After a change the contents are
  // compared instead.
  EXPECT_EQ(&document.CurrentLayout(), first) << "nothing changed";

  Append(document.mainStory(), L"\rTwo lines");
  EXPECT_EQ(document.CurrentLayout().Lines().size(), 2u) << "text";

  wordhost::PageSetup narrow = document.pageSetup();
  // Margins of 580 leave 32 of the page's 612 points. "One line" needs 18 + 3 + 18 = 39, so it
  // wraps, as does "Two lines".
  narrow.leftMargin = narrow.rightMargin = 290.0f;
  document.SetPageSetup(narrow);
  EXPECT_EQ(LineSpans(document.CurrentLayout()), LineSpans(Layout::Of(document)));
  EXPECT_GT(document.CurrentLayout().Lines().size(), 2u) << "page setup";

  document.SetPageSetup(wordhost::PageSetup());
  wordhost::PartialCharFormat big;
  big.size = 40.0f;
  document.mainStory().ApplyFormat(0, 3, big);
  const Layout& bigger = document.CurrentLayout();
  EXPECT_GT(bigger.Lines()[0].height, bigger.Lines()[1].height) << "formatting";
  document.SetModified(false);
  EXPECT_EQ(&document.CurrentLayout(), &bigger) << "saving changes nothing";
}

TEST(LayoutWidthTest, CharactersTakeTheirClassShareOfTheFontSize) {
  struct Case {
    const wchar_t* text;
    float width;
  };
  // At 10 points a narrow character takes 2.5, a wide one 7.5, a digit 5.5 and the other letters
  // 5. A blank between letters counts as narrow, so "a b" is 5 + 2.5 + 5.
  const Case cases[] = {
      {L"abc", 15.0f},  {L"il.,;:'!", 20.0f}, {L"mwMW", 30.0f},
      {L"2024", 22.0f}, {L"a b", 12.5f},      {L"ab   ", 10.0f},  // trailing blanks: no room
  };
  for (const Case& c : cases) {
    Document document;
    UseSmallPage(document);
    Add(document, c.text);
    Layout layout = Layout::Of(document);
    ASSERT_EQ(layout.Lines().size(), 1u) << c.text;
    EXPECT_FLOAT_EQ(layout.Lines()[0].width, c.width) << c.text;
  }
}

TEST(LayoutLineBreakTest, LinesBreakAfterTheLastBlankThatFits) {
  struct Case {
    const char* name;
    std::wstring text;
    std::vector<Span> lines;
  };
  const std::wstring twenty(20, L'a');  // exactly the text width
  const std::wstring twelveWide(12, L'm');
  // Twelve wide characters take 90, the blank 2.5 and "iii" 7.5, which just fits in 100; a fourth
  // "i" makes 102.5, so the line breaks after the blank, at 13. A word with no blank to break at
  // is split where the width runs out, at 20. The last span includes the final mark. "ef" is a
  // separate literal because both letters are hex digits and would be read into the \x0B escape.
  const Case cases[] = {
      {"a trailing blank takes no room", twenty + L" b", {{0, 21}, {21, 23}}},
      {"blanks stay with the line they end", twenty + L"   b", {{0, 23}, {23, 25}}},
      {"at the last blank", L"aaaaaaaaaa aaaaaaaaaa", {{0, 11}, {11, 22}}},
      {"wide and narrow that just fit", twelveWide + L" iii", {{0, 17}}},
      {"wide and narrow one past", twelveWide + L" iiii", {{0, 13}, {13, 18}}},
      {"a word wider than the line", std::wstring(25, L'a'), {{0, 20}, {20, 26}}},
      {"manual line breaks",
       L"ab\ncd\x0B"
       L"ef",
       {{0, 3}, {3, 6}, {6, 9}}},
      {"paragraph marks", L"ab\r\rcd", {{0, 3}, {3, 4}, {4, 7}}},
  };
  for (const Case& c : cases) {
    Document document;
    UseSmallPage(document);
    Add(document, c.text);
    EXPECT_EQ(LineSpans(Layout::Of(document)), c.lines) << c.name;
  }
}

// The text is 10 + 1 + 10 + 1 + 10 characters long, which puts the final mark at 32. Tops go down
// the page by 12 from the margin, and a position past the end answers with the last line.
TEST(LayoutLineBreakTest, PositionsOnLaterLinesSitBelowTheLinesAbove) {
  Document document;
  UseSmallPage(document);
  Add(document, L"aaaaaaaaaa aaaaaaaaaa aaaaaaaaaa");  // three lines of 12 points
  Layout layout = Layout::Of(document);

  EXPECT_EQ(layout.LineOf(10), 0u);
  EXPECT_FLOAT_EQ(layout.VerticalPosition(10), 10.0f);  // the blank ending the first line
  EXPECT_EQ(layout.LineOf(11), 1u);
  EXPECT_FLOAT_EQ(layout.VerticalPosition(11), 22.0f);
  EXPECT_FLOAT_EQ(layout.VerticalPosition(15), 22.0f);
  EXPECT_FLOAT_EQ(layout.VerticalPosition(32), 34.0f);   // the final mark
  EXPECT_FLOAT_EQ(layout.VerticalPosition(500), 34.0f);  // past the end
}

TEST(LayoutLineHeightTest, TheLargestFontSetsTheLineHeight) {
  struct Piece {
    std::wstring text;
    float size;
  };
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    float finalMarkSize;
    std::vector<float> heights;
  };
  const Case cases[] = {
      {"mixed sizes", {{L"a", 10}, {L"b", 20}, {L"c", 15}}, 10, {24.0f}},
      {"per line", {{L"a", 20}, {L"\r", 10}, {L"b", 10}}, 10, {24.0f, 12.0f}},
      {"an empty line by its mark", {{L"a\r", 10}}, 30, {12.0f, 36.0f}},
      {"a mark beside text adds nothing", {{L"a", 10}}, 30, {12.0f}},
      {"a blank counts", {{L"a", 10}, {L" ", 20}, {L"b", 10}}, 10, {24.0f}},
  };
  for (const Case& c : cases) {
    Document document;
    UseSmallPage(document);
    for (const Piece& piece : c.pieces) Add(document, piece.text, Size(piece.size));
    // The mark moves as text goes in before it, so its position is taken after the pieces are
    // added.
    size_t mark = document.mainStory().Length() - 1;
    document.mainStory().ApplyFormat(mark, mark + 1, Size(c.finalMarkSize));
    Layout layout = Layout::Of(document);
    ASSERT_EQ(layout.Lines().size(), c.heights.size()) << c.name;
    for (size_t i = 0; i < c.heights.size(); ++i)
      EXPECT_NEAR(layout.Lines()[i].height, c.heights[i], 1e-4f) << c.name << " line " << i;
  }
}

TEST(LayoutPageTest, ALineThatDoesNotFitStartsTheNextPageAtTheTopMargin) {
  Document document;
  UseSmallPage(document);
  // A digit and its mark take two positions, so "7" is at 12. The sixth line ends at 82, above the
  // text's lower edge at 90; a seventh would end at 94 and moves to page 2.
  Add(document, L"1\r2\r3\r4\r5\r6\r7");  // seven lines of 12 points; six fit in 80
  Layout layout = Layout::Of(document);

  EXPECT_EQ(Each(layout, &LineBox::page), (std::vector<int>{1, 1, 1, 1, 1, 1, 2}));
  EXPECT_FLOAT_EQ(layout.VerticalPosition(10), 70.0f);  // "6"
  EXPECT_EQ(layout.PageOf(12), 2);                      // "7"
  EXPECT_FLOAT_EQ(layout.VerticalPosition(12), 10.0f);
  EXPECT_EQ(layout.PageCount(), 2);
}

TEST(LayoutPageTest, PageBreaksStartANewPageUnlessOneJustStarted) {
  struct Case {
    const char* name;
    std::wstring text;
    std::function<void(Document&)> format;
    std::vector<int> pages;
  };
  // A break before the first paragraph leaves no empty page, so both lines stay on page 1. In the
  // wrapped paragraph only the first line starts a page and the second follows it there. A manual
  // break character stays with the line it ends, on page 1.
  const Case cases[] = {
      {"break before a later paragraph",
       L"One\rTwo\rSix",
       [](Document& d) { SetParagraph(d, 4, wordhost::kAlignLeft, true); },
       {1, 2, 2}},
      {"break before the first paragraph",
       L"One\rTwo",
       [](Document& d) { SetParagraph(d, 0, wordhost::kAlignLeft, true); },
       {1, 1}},
      {"break before a wrapped paragraph",
       L"One\raaaaaaaaaa aaaaaaaaaa",
       [](Document& d) { SetParagraph(d, 4, wordhost::kAlignLeft, true); },
       {1, 2, 2}},
      {"manual page break", L"One\x0CTwo\rSix", [](Document&) {}, {1, 2, 2}},
  };
  for (const Case& c : cases) {
    Document document;
    UseSmallPage(document);
    Add(document, c.text);
    c.format(document);
    Layout layout = Layout::Of(document);
    EXPECT_EQ(Each(layout, &LineBox::page), c.pages) << c.name;
    // The second line is at the top margin if it opened page 2, and 12 below the first line if it
    // stayed on page 1.
    EXPECT_FLOAT_EQ(layout.Lines()[1].top, c.pages[1] == 2 ? 10.0f : 22.0f) << c.name;
  }
}

TEST(LayoutAlignmentTest, AlignmentSetsTheLinesLeftOffset) {
  struct Case {
    int alignment;
    float left;
  };
  // Only "abcd" counts towards the width, so 80 of the 100 points are left: 20 + 40 when centred,
  // 20 + 80 on the right. The justified line starts at the left margin.
  const Case cases[] = {
      {wordhost::kAlignLeft, 20.0f},
      {wordhost::kAlignCenter, 60.0f},  // 80 left over, half on each side
      {wordhost::kAlignRight, 100.0f},
      {wordhost::kAlignJustify, 20.0f},
  };
  for (const Case& c : cases) {
    Document document;
    UseSmallPage(document);
    Add(document, L"abcd  ");  // 20 wide; the blanks hang past the right margin
    SetParagraph(document, 0, c.alignment, false);
    Layout layout = Layout::Of(document);
    EXPECT_FLOAT_EQ(layout.Lines()[0].left, c.left) << c.alignment;
    EXPECT_FLOAT_EQ(layout.CaretX(2), c.left + 10.0f) << c.alignment;
  }
}

// Carets on "mmmm\r" step 7.5 from 20, on "iiiiiiii\r" (5..13) 2.5 from 20, on "ab\r" (14..16) 5.
class LayoutMoveTest : public testing::Test {
 protected:
  void SetUp() override {
    UseSmallPage(document);
    Add(document, L"mmmm\riiiiiiii\rab");
  }

  Document document;
};

TEST_F(LayoutMoveTest, MovingByLinesKeepsTheNearestX) {
  struct Case {
    size_t from;
    int lines;
    size_t to;
  };
  // The starting caret's x is compared with the carets of the target line alone; lines passed on
  // the way don't change it. From 2, at 35, two lines down offer 20, 25 and 30, so 16 is nearest.
  const Case cases[] = {
      {2, 1, 11},   // 35 -> 20 + 6 * 2.5
      {1, 1, 8},    // 27.5
      {2, 2, 16},   // the short line's mark at 30 is nearest
      {11, -1, 2},  // 35 back up
      {9, -1, 1},   // 30: 27.5 beats 35
      {15, -1, 7},  // 25
      {6, 1, 14},   // 22.5 is as near 20 as 25: the earlier wins
      {17, -1, 9},  // past the end: after the last line's mark at 30
      {0, 0, 0},
  };
  Layout layout = Layout::Of(document);
  for (const Case& c : cases) {
    EXPECT_EQ(layout.MoveByLines(c.from, c.lines), c.to) << c.from << " by " << c.lines;
  }
}

// A move too far stops on the first or last line but still picks the nearest x there, not the
// line's start or end: five lines up from 11, at 35, gives 2.
TEST_F(LayoutMoveTest, MovingPastTheFirstOrLastLineStopsThere) {
  Layout layout = Layout::Of(document);
  EXPECT_EQ(layout.MoveByLines(2, -1), 2u);
  EXPECT_EQ(layout.MoveByLines(11, -5), 2u);
  EXPECT_EQ(layout.MoveByLines(2, 10), 16u);
  EXPECT_EQ(layout.MoveByLines(15, 1), 15u);
}

TEST(LayoutHiddenTest, HiddenTextAndFieldCodesTakeNoRoom) {
  const std::wstring wide(30, L'm');  // 225 points: would wrap twice if it took room
  struct Case {
    const char* name;
    std::function<void(Document&)> write;
    size_t c;  // the position of "c"
    float width;
  };
  // The hidden text puts "c" at 2 + 30 = 32. The field puts it at 2 + 1 + 5 + 30 + 1 + 1 + 1 = 41;
  // its code and three marker characters take no width, which leaves 10 + 5.5 + 10.
  const Case cases[] = {
      {"hidden text",
       [&](Document& d) {
         Add(d, L"ab");
         Add(d, wide, Hidden(Size(10)));
         Add(d, L"cd");
       },
       32, 20.0f},
      {"field code",
       [&](Document& d) {
         Add(d, L"ab" + std::wstring(1, wordhost::kFieldBegin) + L"PAGE " + wide +
                    wordhost::kFieldSeparator + L"7" + wordhost::kFieldEnd + L"cd");
       },
       41, 25.5f},  // the result "7" is 5.5
  };
  for (const Case& c : cases) {
    Document document;
    UseSmallPage(document);
    c.write(document);
    Layout layout = Layout::Of(document);
    ASSERT_EQ(layout.Lines().size(), 1u) << c.name;
    EXPECT_FLOAT_EQ(layout.Lines()[0].width, c.width) << c.name;
    // The caret before "c" is the right end of the line less the 10 points of "cd".
    EXPECT_FLOAT_EQ(layout.CaretX(c.c), 20.0f + c.width - 10.0f) << c.name;
  }
}

TEST(LayoutInlineShapeTest, AShapeTakesItsNaturalSizeAtItsScaleAndRaisesItsLine) {
  struct Case {
    wordhost::BoxSize natural;
    float scaleWidth;
    float scaleHeight;
    float width;   // "a", the box, "b" at 12 points
    float height;  // the box or the text's 14.4
  };
  // The letters take 6 each, so the first width is 6 + 96 + 6. The scales work separately: 225 x
  // 75 at 50 and 200 % is a box of 112.5 x 150. The box's height counts without the 1.2 line
  // factor, and one lower than the text, such as 7.2, leaves the line at 14.4.
  const Case cases[] = {
      {wordhost::kDefaultNaturalSize, 100, 100, 108.0f, 72.0f},
      {wordhost::kDefaultNaturalSize, 200, 50, 204.0f, 36.0f},
      {wordhost::kDefaultNaturalSize, 50, 10, 60.0f, 14.4f},
      {{144.0f, 72.0f}, 100, 100, 156.0f, 72.0f},
      {{225.0f, 75.0f}, 50, 200, 124.5f, 150.0f},
      {{30.0f, 10.0f}, 100, 100, 42.0f, 14.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.natural.width << " x " << c.natural.height << " at "
                                    << c.scaleWidth << " x " << c.scaleHeight << " %");
    Document document;  // US Letter, 432 points of text width
    Append(document.mainStory(), L"ab");
    wordhost::InlineShapeData data;
    data.naturalSize = c.natural;
    data.scaleWidth = c.scaleWidth;
    data.scaleHeight = c.scaleHeight;
    // The shape takes up position 1 as a character between the letters, which moves "b" to 2.
    document.inlineShapes().Add(1, data);
    Layout layout = Layout::Of(document);
    ASSERT_EQ(layout.Lines().size(), 1u);
    EXPECT_FLOAT_EQ(layout.Lines()[0].width, c.width);
    EXPECT_FLOAT_EQ(layout.Lines()[0].height, c.height);
    EXPECT_FLOAT_EQ(layout.CaretX(2), 90.0f + c.width - 6.0f);
  }
}

}  // namespace
