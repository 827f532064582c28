// Paragraphs: split and joined by edits with their formats, enumerated over spans, and formatted.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ParagraphFormat.h"
#include "Story.h"
#include "model_test_support.h"

namespace {

using wordhost::PartialParagraphFormat;
using wordhost::Span;
using wordhost::Story;
using namespace wordhost_test;

using Paragraphs = std::vector<std::pair<std::wstring, int>>;  // text with mark, alignment

// Leaves every other property unset, so applying the result changes the alignment and nothing
// else.
PartialParagraphFormat Aligned(int alignment) {
  PartialParagraphFormat format;
  format.alignment = alignment;
  return format;
}

// "One\r" [0,4) centred, "Two\r" [4,8) right, "Three\r" [8,14) justified.
void WriteThreeParagraphs(Story& story) {
  // Append inserts before the story's own final mark, and that mark then ends "Three", which makes
  // the length 14.
  Append(story, L"One\rTwo\rThree");
  // A collapsed span is enough to format the whole paragraph around it, so one position inside
  // each paragraph will do.
  story.ApplyParagraphFormat(0, 0, Aligned(wordhost::kAlignCenter));
  story.ApplyParagraphFormat(4, 4, Aligned(wordhost::kAlignRight));
  story.ApplyParagraphFormat(8, 8, Aligned(wordhost::kAlignJustify));
}

Paragraphs Read(const Story& story) {
  Paragraphs paragraphs;
  for (const Span& span : story.ParagraphsOverlapping(0, story.Length())) {
    // Both flags are true so that the text comes back as stored, with nothing left out.
    paragraphs.emplace_back(story.Text(span.start, span.end, true, true),
                            story.ParagraphFormatAt(span.start).alignment);
  }
  return paragraphs;
}

class ParagraphTest : public testing::Test {
 protected:
  void SetUp() override { WriteThreeParagraphs(story); }

  Story story;
};

constexpr int C = wordhost::kAlignCenter;
constexpr int R = wordhost::kAlignRight;
constexpr int J = wordhost::kAlignJustify;

TEST_F(ParagraphTest, InsertedMarksSplitAParagraphIntoHalvesOfItsFormat) {
  // The first insert turns "One\r" into "Oa\r", "b\r" and "ne\r". The second puts an empty
  // paragraph in front, and all four pieces stay centred.
  story.Insert(1, L"a\rb\r");
  story.Insert(0, L"\r");
  EXPECT_EQ(
      Read(story),
      (Paragraphs{
          {L"\r", C}, {L"Oa\r", C}, {L"b\r", C}, {L"ne\r", C}, {L"Two\r", R}, {L"Three\r", J}}));
}

struct MergeCase {
  const char* name;
  size_t start;
  size_t end;
  Paragraphs expected;
};

TEST(ParagraphMergeTest, DeletedMarksJoinParagraphsIntoTheLaterOne) {
  // A paragraph's format goes with its mark. Deleting [3, 4) takes the mark of "One", so the text
  // joins "Two\r" and becomes right-aligned. In the last case [7, 14) includes the final mark,
  // which stays, so "Two" joins it and becomes justified.
  const MergeCase cases[] = {
      {"one mark", 3, 4, {{L"OneTwo\r", R}, {L"Three\r", J}}},
      {"across a mark", 2, 6, {{L"Ono\r", R}, {L"Three\r", J}}},
      {"two whole paragraphs", 0, 8, {{L"Three\r", J}}},
      {"up to the final mark", 7, 14, {{L"One\r", C}, {L"Two\r", J}}},
  };
  for (const MergeCase& c : cases) {
    // Each case needs its own story, because Delete changes it.
    Story fresh;
    WriteThreeParagraphs(fresh);
    fresh.Delete(c.start, c.end);
    EXPECT_EQ(Read(fresh), c.expected) << c.name;
  }
}

struct OverlapCase {
  const char* name;
  size_t start;
  size_t end;
  std::vector<Span> expected;
};

TEST_F(ParagraphTest, SpansOverlapTheParagraphsTheyTouch) {
  // Ends are exclusive, and a collapsed span belongs to the paragraph of the character at its
  // position: 3 is the first mark, 4 already the "T" of "Two". Position 14 has no character and
  // falls to the last paragraph.
  const OverlapCase cases[] = {
      {"collapsed at the start", 0, 0, {{0, 4}}},
      {"collapsed after a mark", 4, 4, {{4, 8}}},
      {"collapsed before a mark", 3, 3, {{0, 4}}},
      {"a mark alone", 3, 4, {{0, 4}}},
      {"across a mark", 2, 5, {{0, 4}, {4, 8}}},
      {"one whole paragraph", 4, 8, {{4, 8}}},
      {"the whole story", 0, 14, {{0, 4}, {4, 8}, {8, 14}}},
      {"collapsed at the story's end", 14, 14, {{8, 14}}},
  };
  for (const OverlapCase& c : cases) {
    EXPECT_EQ(story.ParagraphsOverlapping(c.start, c.end), c.expected) << c.name;
  }
}

TEST_F(ParagraphTest, FormattingChangesOnlyTheGivenPropertyOfTheTouchedParagraphs) {
  PartialParagraphFormat pageBreak;
  pageBreak.pageBreakBefore = true;
  // [2, 5) covers parts of the first two paragraphs, and both take the property whole.
  story.ApplyParagraphFormat(2, 5, pageBreak);

  EXPECT_TRUE(story.ParagraphFormatAt(0).pageBreakBefore);
  EXPECT_TRUE(story.ParagraphFormatAt(4).pageBreakBefore);
  EXPECT_FALSE(story.ParagraphFormatAt(8).pageBreakBefore);
  EXPECT_EQ(story.ParagraphFormatAt(0).alignment, C);
  EXPECT_EQ(story.ParagraphFormatAt(4).alignment, R);
}

TEST_F(ParagraphTest, CommonFormatLeavesMixedPropertiesUnset) {
  PartialParagraphFormat twoParagraphs = story.CommonParagraphFormat(2, 5);
  EXPECT_FALSE(twoParagraphs.alignment.has_value());
  // Comparing with false also requires a value: an unset optional would not equal it.
  EXPECT_EQ(twoParagraphs.pageBreakBefore, false);

  PartialParagraphFormat oneParagraph = story.CommonParagraphFormat(9, 11);
  EXPECT_EQ(oneParagraph.alignment, J);
}

}  // namespace
