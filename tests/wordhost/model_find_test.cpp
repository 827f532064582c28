// Find: walking a document run by run with formatting criteria, as the signing control does, and
// searching for text with and without case, whole words and wrap.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Find.h"
#include "Story.h"
#include "model_test_support.h"

namespace {

using wordhost::FindFormat;
using wordhost::FindText;
using wordhost::PartialCharFormat;
using wordhost::Span;
using wordhost::Story;
using wordhost::TextSearch;
using namespace wordhost_test;

// Checks two searches over a story: FindFormat, which returns the next span that meets a partial
// format, and FindText, which looks for a string from a point or in a range. The format tests
// share a fixture that builds the same story anew for each test, so edits in one don't reach
// another. Walk feeds the end of each hit back in as the next start until FindFormat returns
// nothing. The text test has its own sentence and a table of searches with the spans expected.
constexpr int kSingle = wordhost::kUnderlineSingle;
constexpr int kDouble = wordhost::kUnderlineDouble;

//  [0, 6)   "Plain "  automatic
//  [6, 10)  "bold"    bold
//  [10, 14) "both"    bold italic
//  [14, 15) " "
//  [15, 21) "single"  single underline
//  [21, 27) "double"  double underline
//  [27, 28) mark
//  [28, 31) "red"     colour 6
//  [31, 32) mark      colour 6
//  [32, 35) "red"     colour 6 bold
//  [35, 39) "blue"    colour 2
//  [39, 42) "end"
//  [42, 43) final mark
class FormatWalkTest : public testing::Test {
 protected:
  void SetUp() override {
    Append(story, L"Plain ");
    Append(story, L"bold", Bold());
    Append(story, L"both", Bold(Italic()));
    Append(story, L" ");
    Append(story, L"single", Underline(kSingle));
    Append(story, L"double", Underline(kDouble));
    Append(story, L"\r");
    // The mark has colour 6 too, so a search for that colour runs on through it into the bold
    // "red".
    Append(story, L"red\r", Color(6));
    Append(story, L"red", Color(6, Bold()));
    Append(story, L"blue", Color(2));
    Append(story, L"end");
    // The pieces add up to 42 characters and the final mark makes 43. The expected spans are
    // literal offsets, so a setup that has shifted must stop the test.
    ASSERT_EQ(story.Length(), 43u);
  }

  // Search, collapse to the end of the found run, search again: the control's walk.
  std::vector<Span> Walk(const PartialCharFormat& criteria) const {
    std::vector<Span> runs;
    size_t from = 0;
    while (auto run = FindFormat(story, from, criteria)) {
      runs.push_back(*run);
      EXPECT_GT(run->end, from);
      // A hit that doesn't move past its start would repeat for ever.
      if (run->end <= from) break;
      from = run->end;
    }
    return runs;
  }

  Story story;
};

struct WalkCase {
  const char* name;
  PartialCharFormat criteria;
  std::vector<Span> runs;
};

TEST_F(FormatWalkTest, ReturnsEveryMatchingRunInOrder) {
  PartialCharFormat notBoldAutomatic = Color(wordhost::kColorAutomatic);
  // False is a criterion, unlike an unset property: it cuts the bold [6, 14) out of the automatic
  // [0, 28).
  notBoldAutomatic.bold = false;
  PartialCharFormat struck;
  struck.strikeThrough = true;
  // A hit joins neighbouring runs that differ only in properties the criteria leave unset. Bold
  // alone takes "bold" and "both" together as [6, 14), though the second is also italic.
  const WalkCase cases[] = {
      {"bold, across differently formatted bold runs", Bold(), {{6, 14}, {32, 35}}},
      {"italic", Italic(), {{10, 14}}},
      {"bold and italic", Bold(Italic()), {{10, 14}}},
      {"single underline only", Underline(kSingle), {{15, 21}}},
      {"double underline", Underline(kDouble), {{21, 27}}},
      {"a colour across a paragraph mark", Color(6), {{28, 35}}},
      {"a colour and bold", Color(6, Bold()), {{32, 35}}},
      {"another colour", Color(2), {{35, 39}}},
      {"automatic colour", Color(wordhost::kColorAutomatic), {{0, 28}, {39, 43}}},
      {"not bold and automatic", notBoldAutomatic, {{0, 6}, {14, 28}, {39, 43}}},
      {"nothing matches", struck, {}},
  };
  for (const WalkCase& c : cases) {
    EXPECT_EQ(Walk(c.criteria), c.runs) << c.name;
  }
}

// Inside a matching run the hit begins at the search position, so 8 gives [8, 14), not [6, 14).
// Ends are exclusive: 14 is already past the first bold run.
TEST_F(FormatWalkTest, StartsAtTheSearchPositionInsideARun) {
  EXPECT_EQ(FindFormat(story, 8, Bold()), (Span{8, 14}));
  EXPECT_EQ(FindFormat(story, 14, Bold()), (Span{32, 35}));
  EXPECT_EQ(FindFormat(story, 35, Bold()), std::nullopt);
}

// The runs a search goes by are the story's as it stands: formatting and text changed after a
// search are found by the next one.
TEST_F(FormatWalkTest, FollowsEditsMadeAfterAnEarlierSearch) {
  EXPECT_EQ(FindFormat(story, 0, Bold()), (Span{6, 14}));
  story.ApplyFormat(0, 2, Bold());
  EXPECT_EQ(FindFormat(story, 0, Bold()), (Span{0, 2}));
  story.Insert(1, L"xy");  // inside the bold "Pl", in its format
  EXPECT_EQ(FindFormat(story, 0, Bold()), (Span{0, 4}));
  // The original bold run began at 6; two characters in and four out leave it at [4, 12).
  story.Delete(0, 4);
  EXPECT_EQ(FindFormat(story, 0, Bold()), (Span{4, 12}));
}

struct TextCase {
  const char* name;
  // Equal ends are a point to search on from; otherwise a search without wrap must find its hit
  // inside the range.
  Span range;
  TextSearch search;
  std::optional<Span> found;
};

TEST(FindTextTest, FindsAsWordDoesOnARange) {
  Story story;
  //                0         1         2         3
  //                0123456789012345678901234567890123
  Append(story, L"The cat sat on the Cat mat, cats.");
  auto search = [](const wchar_t* text, bool matchCase, bool wholeWord, bool wrap) {
    TextSearch search;
    search.text = text;
    search.matchCase = matchCase;
    search.matchWholeWord = wholeWord;
    search.wrap = wrap;
    return search;
  };
  // Wrapping lets a search leave its range: "the" is not within [8, 15), so it goes on to [15,
  // 18). From 5, a whole word "cat" with case fails at 19 on the capital and at 28 because "cats"
  // is longer, so only wrapping reaches [4, 7).
  const TextCase cases[] = {
      {"from the start", {0, 0}, search(L"CAT", false, false, false), Span{4, 7}},
      {"from a point", {5, 5}, search(L"cat", false, false, false), Span{19, 22}},
      {"matching case", {5, 5}, search(L"cat", true, false, false), Span{28, 31}},
      {"matching case, other case", {0, 0}, search(L"Cat", true, false, false), Span{19, 22}},
      {"whole word, none after", {5, 5}, search(L"cat", true, true, false), std::nullopt},
      {"whole word, wrapping", {5, 5}, search(L"cat", true, true, true), Span{4, 7}},
      {"whole word", {0, 0}, search(L"cats", false, true, false), Span{28, 32}},
      {"no wrap at the end", {29, 29}, search(L"the", false, false, false), std::nullopt},
      {"wrap at the end", {29, 29}, search(L"the", false, false, true), Span{0, 3}},
      {"within a range", {8, 20}, search(L"the", false, false, false), Span{15, 18}},
      {"not within a range", {8, 15}, search(L"the", false, false, false), std::nullopt},
      {"past a range with wrap", {8, 15}, search(L"the", false, false, true), Span{15, 18}},
      {"before a range with wrap", {4, 15}, search(L"The", true, false, true), Span{0, 3}},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(FindText(story, c.range, c.search), c.found) << c.name;
  }
}

}  // namespace
