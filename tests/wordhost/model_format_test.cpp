// Character formatting: set property by property over spans, read back per character and as the
// common format of a span (mixed properties unset), and inherited by inserted text.
#include <functional>
#include <iterator>
#include <optional>

#include <gtest/gtest.h>

#include "CharFormat.h"
#include "Story.h"
#include "model_test_support.h"

namespace {

using wordhost::CharFormat;
using wordhost::PartialCharFormat;
using wordhost::Story;
using namespace wordhost_test;

// 15 characters: italic [0, 10), bold [5, 15), colour 6 [5, 8), applied one after the other.
class CharFormatTest : public testing::Test {
 protected:
  // ApplyFormat changes just the properties its argument sets, so the overlaps make four
  // stretches: [0, 5) italic, [5, 8) italic, bold and colour 6, [8, 10) italic and bold, [10, 15)
  // bold.
  void SetUp() override {
    Append(story, L"0123456789ABCDE");
    story.ApplyFormat(0, 10, Italic());
    story.ApplyFormat(5, 15, Bold());
    story.ApplyFormat(5, 8, Color(6));
  }

  Story story;
};

struct CharacterCase {
  size_t position;
  bool bold;
  bool italic;
  int colorIndex;
};

TEST_F(CharFormatTest, EachChangeKeepsTheOtherProperties) {
  // Both ends of each stretch are read, so a boundary off by one shows up.
  const CharacterCase cases[] = {
      {0, false, true, 0}, {4, false, true, 0}, {5, true, true, 6},   {7, true, true, 6},
      {8, true, true, 0},  {9, true, true, 0},  {10, true, false, 0}, {14, true, false, 0},
  };
  for (const CharacterCase& c : cases) {
    const CharFormat& format = story.FormatAt(c.position);
    EXPECT_EQ(format.bold, c.bold) << c.position;
    EXPECT_EQ(format.italic, c.italic) << c.position;
    EXPECT_EQ(format.colorIndex, c.colorIndex) << c.position;
    EXPECT_EQ(format.fontName, L"Times New Roman") << c.position;
  }
}

struct CommonCase {
  const char* name;
  size_t start;
  size_t end;
  // No value means the span is mixed in that property; false means its characters agree on not
  // having it.
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<int> colorIndex;
};

TEST_F(CharFormatTest, CommonFormatLeavesMixedPropertiesUnset) {
  // In [3, 7) characters 3 and 4 are only italic, while 5 and 6 are also bold in colour 6, so bold
  // and colour are unset. The collapsed span at 8 reads character 7, in colour 6, not character 8,
  // in colour 0.
  const CommonCase cases[] = {
      {"italic only", 0, 5, false, true, 0},
      {"into the bold", 3, 7, std::nullopt, true, std::nullopt},
      {"the coloured run", 5, 8, true, true, 6},
      {"out of the italic", 8, 12, true, std::nullopt, 0},
      {"collapsed: the character before", 8, 8, true, true, 6},
      {"collapsed at the start: the first character", 0, 0, false, true, 0},
  };
  for (const CommonCase& c : cases) {
    PartialCharFormat common = story.CommonFormat(c.start, c.end);
    EXPECT_EQ(common.bold, c.bold) << c.name;
    EXPECT_EQ(common.italic, c.italic) << c.name;
    EXPECT_EQ(common.colorIndex, c.colorIndex) << c.name;
    EXPECT_EQ(common.fontName, L"Times New Roman") << c.name;
    EXPECT_EQ(common.size, 12.0f) << c.name;
  }
}

TEST_F(CharFormatTest, InsertedTextTakesTheFormatBeforeItUnlessGivenOne) {
  story.Insert(6, L"ab");
  EXPECT_TRUE(story.FormatAt(6) == story.FormatAt(5));

  // Nothing stands before position 0, so the text takes the format of the character it pushes to
  // 1.
  story.Insert(0, L"c");
  EXPECT_TRUE(story.FormatAt(0) == story.FormatAt(1));

  // A whole CharFormat replaces the inherited one instead of adding to it: "d" is not italic,
  // though its neighbours are and stay so.
  CharFormat underlined;
  underlined.underline = wordhost::kUnderlineSingle;
  story.Insert(3, L"d", underlined);
  EXPECT_TRUE(story.FormatAt(3) == underlined);
  EXPECT_TRUE(story.FormatAt(2).italic);
}

TEST(CharFormatEqualityTest, EveryPropertyCounts) {
  // Each entry changes one property from its default, so a comparison that overlooks it fails at
  // that index. A property added to CharFormat is covered only once it has an entry here.
  const std::function<void(CharFormat&)> changes[] = {
      [](CharFormat& f) { f.bold = true; },
      [](CharFormat& f) { f.italic = true; },
      [](CharFormat& f) { f.underline = wordhost::kUnderlineDouble; },
      [](CharFormat& f) { f.strikeThrough = true; },
      [](CharFormat& f) { f.doubleStrikeThrough = true; },
      [](CharFormat& f) { f.subscript = true; },
      [](CharFormat& f) { f.superscript = true; },
      [](CharFormat& f) { f.allCaps = true; },
      [](CharFormat& f) { f.smallCaps = true; },
      [](CharFormat& f) { f.hidden = true; },
      [](CharFormat& f) { f.colorIndex = 1; },
      [](CharFormat& f) { f.fontName = L"Arial"; },
      [](CharFormat& f) { f.size = 10.5f; },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    // Starting from the defaults in each pass keeps changes from piling up, where an earlier
    // difference would hide an overlooked one.
    CharFormat changed;
    changes[i](changed);
    EXPECT_FALSE(changed == CharFormat()) << "change " << i;
    EXPECT_TRUE(changed == changed) << "change " << i;
    EXPECT_FALSE(PartialCharFormat::Of(changed).Matches(CharFormat())) << "change " << i;
  }
}

}  // namespace
