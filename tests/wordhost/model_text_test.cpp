// A story's text as stored and as read with field codes and hidden text left out, and the final
// paragraph mark that no edit removes.
#include <string>

#include <gtest/gtest.h>

#include "StoryChars.h"
#include "Story.h"
#include "model_test_support.h"

namespace {

using wordhost::Story;
using namespace wordhost_test;

// Turns single characters into a string. A field character added directly to a literal, as in
// kFieldBegin + L"REF", would move the literal's pointer instead of joining the two.
std::wstring Chars(std::initializer_list<wchar_t> chars) { return std::wstring(chars); }

// The three field characters take positions too, so a field is three longer than its code and
// result together.
std::wstring Field(const std::wstring& code, const std::wstring& result) {
  return wordhost::kFieldBegin + code + wordhost::kFieldSeparator + result + wordhost::kFieldEnd;
}

// A                      0
// {PAGE|3}               1..10   code " PAGE " 2..7, result "3" at 9
// B                      11
// hid (hidden)           12..14
// C                      15
// {IF {PAGE|2} |yes}     16..36  nested field in the code; result "yes" at 33..35
// {REF|x y}              37..44  result "x" (hidden) at 42, "y" at 43
// final mark             45
class StoryTextTest : public testing::Test {
 protected:
  void SetUp() override {
    Append(story, L"A" + Field(L" PAGE ", L"3") + L"B");
    Append(story, L"hid", Hidden());
    Append(story, L"C" + Field(L" IF " + Field(L" PAGE ", L"2") + L" ", L"yes"));
    // This field is built in three steps because the "x" of its result needs a format of its own.
    Append(story, Chars({wordhost::kFieldBegin}) + L"REF" + wordhost::kFieldSeparator);
    Append(story, L"x", Hidden());
    Append(story, L"y" + Chars({wordhost::kFieldEnd}));
    // The cases below use fixed positions, so a change to the text above must stop here first.
    ASSERT_EQ(story.Length(), 46u);
  }

  Story story;
};

struct TextCase {
  const char* name;
  size_t start;
  size_t end;
  bool fieldCodes;
  bool hiddenText;
  std::wstring expected;
};

TEST_F(StoryTextTest, ShowsFieldResultsAndHiddenTextAsAsked) {
  // The expected text with codes but no hidden text is cut from this: [0, 12), [15, 42) and [43,
  // 46) leave out "hid" and the hidden "x".
  const std::wstring all = story.Characters();
  // A span may start in the middle of a field, and Text must then know what lies before it. From
  // 22, inside the inner code, "2" at 29 stays out because the inner field is itself part of the
  // outer code, and just "yes" remains. An end of 100 is cut to the story's 46.
  const TextCase cases[] = {
      {"everything as stored", 0, 46, true, true, all},
      {"results only", 0, 46, false, true, L"A3BhidCyesxy\r"},
      {"results without hidden text", 0, 46, false, false, L"A3BCyesy\r"},
      {"codes without hidden text", 0, 46, true, false,
       all.substr(0, 12) + all.substr(15, 27) + all.substr(43)},
      {"starting inside a nested code", 22, 37, false, true, L"yes"},
      {"starting inside a result", 9, 12, false, true, L"3B"},
      {"a code alone", 2, 8, false, true, L""},
      {"hidden text alone", 12, 15, true, false, L""},
      {"end past the story", 44, 100, true, true, Chars({wordhost::kFieldEnd}) + L"\r"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(story.Text(c.start, c.end, c.fieldCodes, c.hiddenText), c.expected) << c.name;
  }
}

TEST(FinalMarkTest, NoDeletionRemovesIt) {
  Story story;
  Append(story, L"Text\rMore");
  // The story has 10 characters. Delete returns how many it removed, and the final mark is not
  // among them.
  EXPECT_EQ(story.Delete(0, story.Length()), 9u);
  EXPECT_EQ(story.Characters(), L"\r");
  EXPECT_EQ(story.Delete(0, 1), 0u);
  EXPECT_EQ(story.Characters(), L"\r");
}

TEST(FinalMarkTest, TextInsertedAfterItGoesBeforeIt) {
  Story story;
  // The story holds just its mark, so position 5 is pulled back to 0. The returned span shows
  // where the text really went.
  EXPECT_EQ(story.Insert(5, L"ab"), (wordhost::Span{0, 2}));
  EXPECT_EQ(story.Insert(story.Length(), L"c"), (wordhost::Span{2, 3}));
  EXPECT_EQ(story.Characters(), L"abc\r");
}

TEST(ReplaceTest, ReplacedTextTakesTheFirstReplacedCharactersFormat) {
  Story story;
  Append(story, L"ab");
  Append(story, L"cd", Bold());
  // Position 2 is the bold "c". Its format wins over that of the plain "b" in front of it.
  story.Replace(2, 3, L"XYZ");
  EXPECT_EQ(story.Characters(), L"abXYZd\r");
  EXPECT_EQ(story.CommonFormat(2, 6).bold, true);
  EXPECT_EQ(story.CommonFormat(0, 2).bold, false);
}

}  // namespace
