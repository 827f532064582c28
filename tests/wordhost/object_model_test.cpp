// The host's object model through real COM from this separate process: text, ranges that follow
// edits, character and paragraph formatting, text retrieval and the formatting-only Find walk that
// the signing control performs.
#include "word_test_support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

class ObjectModel : public wordhost_testing::WordDocumentTest {
 protected:
  static std::wstring Text(IDispatch* range) { return marlin::Get(range, L"Text").value.AsText(); }
  // A failed read gives -1, which is no valid position and so shows up in a comparison.
  static std::pair<long, long> Where(IDispatch* range) {
    return {marlin::Get(range, L"Start").value.AsLong(-1),
            marlin::Get(range, L"End").value.AsLong(-1)};
  }
  // Appends text before the document's final paragraph mark.
  void Append(const std::wstring& text) {
    ComPtr<IDispatch> content = Content();
    // End counts the final mark, so end - 1 is the place just before it.
    const long end = marlin::Get(content.Get(), L"End").value.AsLong();
    ASSERT_TRUE(marlin::Call(Range(end - 1, end - 1).Get(), L"InsertAfter", {Variant(text)}).Ok());
  }
  void SetFont(long start, long end, const wchar_t* property, Variant value) {
    // The range is a temporary that is released after this line, while the font object goes on
    // formatting the same characters.
    ComPtr<IDispatch> font = Object(marlin::Get(Range(start, end).Get(), L"Font"));
    ASSERT_TRUE(marlin::Put(font.Get(), property, std::move(value)).Ok()) << property;
  }

  // The signing control's walk: every run carrying one formatting property, in order.
  std::vector<std::pair<long, long>> FormatRuns(const wchar_t* property, Variant value) {
    std::vector<std::pair<long, long>> runs;
    ComPtr<IDispatch> range = Content();
    const long end = marlin::Get(range.Get(), L"End").value.AsLong();
    // Moving Start to 0 and collapsing there leaves an empty range at the beginning, so the first
    // search covers the whole document instead of the range itself.
    marlin::Put(range.Get(), L"Start", Variant(0));
    marlin::Call(range.Get(), L"Collapse");
    ComPtr<IDispatch> find = Object(marlin::Get(range.Get(), L"Find"));
    marlin::Call(find.Get(), L"ClearFormatting");
    // The property is set on the search's own font and serves as a criterion. It formats no text.
    marlin::Put(Object(marlin::Get(find.Get(), L"Font")).Get(), property, std::move(value));
    // The arguments are positional, in the order of Word's Find.Execute: search text, the matching
    // switches, direction, wrapping, formatting, replacement text and replacement mode. Each call
    // passes all of them again.
    const std::vector<Variant> arguments = {Variant(L""),  Variant(false), Variant(false),
                                            Variant(true), Variant(false), Variant(false),
                                            Variant(true), Variant(0),     Variant(true),
                                            Variant(L""),  Variant(0)};
    bool found = marlin::Call(find.Get(), L"Execute", arguments).value.AsBool();
    // The limit of 100 keeps a search that does not move on from looping forever.
    while (found && runs.size() < 100) {
      runs.push_back(Where(range.Get()));
      // A run that reaches the end of the document leaves nothing to search after it.
      if (runs.back().second >= end) break;
      // Execute has moved the range onto the match. Collapsing to its end makes the next search
      // start behind it.
      marlin::Call(range.Get(), L"Collapse", {Variant(0)});
      found = marlin::Call(find.Get(), L"Execute", arguments).value.AsBool();
    }
    return runs;
  }
};

using Runs = std::vector<std::pair<long, long>>;

TEST_F(ObjectModel, RangesFollowEdits) {
  EXPECT_EQ(Text(Content().Get()), L"\r") << "a new document is one empty paragraph";
  Append(L"Hello world.");
  // This one range is held through all the edits below, and its positions are read again after
  // each.
  ComPtr<IDispatch> world = Range(6, 11);
  EXPECT_EQ(Text(world.Get()), L"world");

  // The insertion goes through another range, so the held one has to be adjusted by the host.
  ASSERT_TRUE(marlin::Call(Range(0, 0).Get(), L"InsertBefore", {Variant(L"Big ")}).Ok());
  EXPECT_EQ(Where(world.Get()), std::make_pair(10L, 15L)) << "text before the range moves it";
  EXPECT_EQ(Text(world.Get()), L"world");

  ASSERT_TRUE(marlin::Call(world.Get(), L"InsertAfter", {Variant(L" wide")}).Ok());
  EXPECT_EQ(Text(world.Get()), L"world wide") << "InsertAfter grows the range";
  ASSERT_TRUE(marlin::Put(Range(0, 4).Get(), L"Text", Variant(L"")).Ok());
  // The range was [10, 20) after growing by the five characters of " wide". Removing the four in
  // front gives [6, 16).
  EXPECT_EQ(Where(world.Get()), std::make_pair(6L, 16L)) << "deleted text before moves it back";
  EXPECT_EQ(Text(Content().Get()), L"Hello world wide.\r");

  // Start after End takes End along; End before Start takes Start along.
  ComPtr<IDispatch> moving = Range(2, 4);
  // 8 lies beyond the End of 4, so both become 8. Setting End to 3 then pulls Start back in the
  // same way.
  marlin::Put(moving.Get(), L"Start", Variant(8));
  EXPECT_EQ(Where(moving.Get()), std::make_pair(8L, 8L));
  marlin::Put(moving.Get(), L"End", Variant(3));
  EXPECT_EQ(Where(moving.Get()), std::make_pair(3L, 3L));

  ASSERT_TRUE(marlin::Call(document_.Get(), L"Close", {Variant(false)}).Ok());
  // The range outlives its document. Using it must give an error with a message, not old text.
  const marlin::CallResult gone = marlin::Get(world.Get(), L"Text");
  EXPECT_FALSE(gone.Ok());
  EXPECT_EQ(gone.error, L"The object has been deleted.");
  // The document is already closed, so the fixture's reference to it is dropped.
  document_.Reset();
}

TEST_F(ObjectModel, FontReportsMixedFormattingAsUndefined) {
  Append(L"plain bold");
  // Bold is written as 1 but reads back as -1, the value COM uses for true.
  SetFont(6, 10, L"Bold", Variant(1));
  EXPECT_EQ(
      marlin::Get(Object(marlin::Get(Range(6, 10).Get(), L"Font")).Get(), L"Bold").value.AsLong(),
      -1);
  EXPECT_EQ(
      marlin::Get(Object(marlin::Get(Range(0, 5).Get(), L"Font")).Get(), L"Bold").value.AsLong(),
      0);
  // [3, 8) spans the end of "plain" and the first letters of "bold", so no single answer fits.
  EXPECT_EQ(
      marlin::Get(Object(marlin::Get(Range(3, 8).Get(), L"Font")).Get(), L"Bold").value.AsLong(),
      9999999);
  // A colour index of 17 is refused with a message instead of being stored.
  const marlin::CallResult bad = marlin::Put(Object(marlin::Get(Range(0, 2).Get(), L"Font")).Get(),
                                             L"ColorIndex", Variant(17));
  EXPECT_FALSE(bad.Ok());
  EXPECT_EQ(bad.error, L"The value is out of range.");
  EXPECT_FALSE(marlin::Get(document_.Get(), L"Saved").value.AsBool()) << "edits unsave";
}

// The usual script: Do While r.Find.Execute ... Loop over the whole content. Each match becomes
// the range, and the next Execute goes on after it; the settings made through one read of
// Range.Find hold for the next read, as Word keeps them with the range.
TEST_F(ObjectModel, AFindLoopOnTheContentMovesOnFromMatchToMatch) {
  Append(L"one cat, two cat, red cat.");
  // The bold words are the first "cat" and "red". That separates the three cases: text alone finds
  // three matches, text with formatting one, and formatting alone finds both bold words.
  SetFont(4, 7, L"Bold", Variant(1));
  SetFont(18, 21, L"Bold", Variant(1));
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*set)(IDispatch* find);
    Runs matches;
  } cases[] = {
      {"text",
       [](IDispatch* find) { marlin::Put(find, L"Text", Variant(L"cat")); },
       {{4, 7}, {13, 16}, {22, 25}}},
      {"text and formatting",
       [](IDispatch* find) {
         marlin::Put(find, L"Text", Variant(L"cat"));
         marlin::Put(find, L"Format", Variant(true));
         marlin::Put(Object(marlin::Get(find, L"Font")).Get(), L"Bold", Variant(1));
       },
       {{4, 7}}},
      {"formatting only",
       [](IDispatch* find) {
         marlin::Put(find, L"Format", Variant(true));
         marlin::Put(Object(marlin::Get(find, L"Font")).Get(), L"Bold", Variant(1));
       },
       {{4, 7}, {18, 21}}},
  };
  for (const auto& c : cases) {
    // A new range for each case, so the search settings of one cannot reach the next.
    ComPtr<IDispatch> range = Content();
    // The Find object is released at the end of this line. The loop below works only if its
    // settings stay with the range.
    c.set(Object(marlin::Get(range.Get(), L"Find")).Get());
    // Each Execute reads Range.Find again, as `r.Find.Execute` does.
    Runs matches;
    // The limit lies well above the three expected matches, so a search that finds the same place
    // repeatedly ends with a failed comparison instead of a hang.
    while (matches.size() < 10 &&
           marlin::Call(Object(marlin::Get(range.Get(), L"Find")).Get(), L"Execute").value.AsBool())
      matches.push_back(Where(range.Get()));
    EXPECT_EQ(matches, c.matches) << c.name;
  }

  // A range that is not a match searches within itself.
  ComPtr<IDispatch> middle = Range(8, 17);
  ComPtr<IDispatch> find = Object(marlin::Get(middle.Get(), L"Find"));
  EXPECT_TRUE(marlin::Call(find.Get(), L"Execute", {Variant(L"cat")}).value.AsBool());
  EXPECT_EQ(Where(middle.Get()), std::make_pair(13L, 16L));
  // The range was moved onto the match. Stretching it back to 8 makes it [8, 16), which is no
  // longer a match, so the search is confined to it again. "red" starts at 18.
  marlin::Put(middle.Get(), L"Start", Variant(8));
  EXPECT_FALSE(marlin::Call(find.Get(), L"Execute", {Variant(L"red")}).value.AsBool())
      << "\"red\" lies outside";
}

TEST_F(ObjectModel, FormattingOnlyFindReturnsEachRunInOrder) {
  // 0         1         2         3
  // 0123456789012345678901234567890123456
  // Bold and italic, red and blue.\rNext
  Append(L"Bold and italic, red and blue.\rNext");
  SetFont(0, 4, L"Bold", Variant(1));
  SetFont(9, 15, L"Italic", Variant(1));
  SetFont(9, 15, L"Bold", Variant(1));
  SetFont(17, 20, L"ColorIndex", Variant(6));
  SetFont(25, 29, L"ColorIndex", Variant(2));
  SetFont(25, 29, L"Underline", Variant(1));
  SetFont(29, 35, L"Underline", Variant(3));  // double: not a single underline
  SetFont(28, 35, L"Bold", Variant(1));       // across the paragraph mark to the end

  // The last run goes on across the paragraph mark and the changes of colour and underline at 29.
  // A run is bounded by the property searched for and by no other.
  EXPECT_EQ(FormatRuns(L"Bold", Variant(1)), (Runs{{0, 4}, {9, 15}, {28, 35}}));
  EXPECT_EQ(FormatRuns(L"Italic", Variant(1)), (Runs{{9, 15}}));
  EXPECT_EQ(FormatRuns(L"Underline", Variant(1)), (Runs{{25, 29}}));
  EXPECT_EQ(FormatRuns(L"ColorIndex", Variant(6)), (Runs{{17, 20}}));
  EXPECT_EQ(FormatRuns(L"ColorIndex", Variant(2)), (Runs{{25, 29}}));
  // The text ends at 35 and the final mark makes it 36. This run reaches the document's end, so
  // the walk stops without another search.
  EXPECT_EQ(FormatRuns(L"ColorIndex", Variant(0)), (Runs{{0, 17}, {20, 25}, {29, 36}}))
      << "automatic colour is a colour like any other, the final mark included";
  EXPECT_EQ(FormatRuns(L"Superscript", Variant(1)), Runs{}) << "a pass that finds nothing";
}

TEST_F(ObjectModel, TextLeavesOutFieldCodesAndHiddenTextUnlessAsked) {
  // "Total: " then a field with code "=2+2" and result "4", then " units" of which "un" is hidden.
  Append(std::wstring(L"Total: ") + L'\x13' + L"=2+2" + L'\x14' + L"4" + L'\x15' + L" units");
  // "Total: " fills 0 to 6, the field 7 to 14, and " units" starts at 15, so [16, 18) is "un".
  SetFont(16, 18, L"Hidden", Variant(1));
  ComPtr<IDispatch> content = Content();
  EXPECT_EQ(Text(content.Get()), L"Total: 4 its\r");
  // The mode object belongs to this range: a switch set on it changes what the next read of the
  // same range's Text returns.
  ComPtr<IDispatch> mode = Object(marlin::Get(content.Get(), L"TextRetrievalMode"));
  marlin::Put(mode.Get(), L"IncludeHiddenText", Variant(true));
  EXPECT_EQ(Text(content.Get()), L"Total: 4 units\r");
  marlin::Put(mode.Get(), L"IncludeFieldCodes", Variant(true));
  EXPECT_EQ(Text(content.Get()),
            std::wstring(L"Total: ") + L'\x13' + L"=2+2" + L'\x14' + L"4" + L'\x15' + L" units\r");
  // The length is that of everything stored, so a position cannot be worked out from the shorter
  // text that a default read returns.
  EXPECT_EQ(marlin::Get(content.Get(), L"End").value.AsLong(), 22)
      << "positions count every character";
}

TEST_F(ObjectModel, ParagraphsCarryTheirAlignment) {
  // Two marks are added and the document's final mark ends "Right", which makes three paragraphs.
  Append(L"Left\rCentred\rRight");
  ComPtr<IDispatch> paragraphs = Object(marlin::Get(document_.Get(), L"Paragraphs"));
  ASSERT_EQ(marlin::Get(paragraphs.Get(), L"Count").value.AsLong(), 3);
  // Items count from 1.
  ComPtr<IDispatch> second = Object(marlin::Call(paragraphs.Get(), L"Item", {Variant(2)}));
  ASSERT_TRUE(marlin::Put(second.Get(), L"Alignment", Variant(1)).Ok());
  ComPtr<IDispatch> third = Object(marlin::Call(paragraphs.Get(), L"Item", {Variant(3)}));
  ASSERT_TRUE(marlin::Put(third.Get(), L"Alignment", Variant(2)).Ok());

  std::vector<long> alignments;
  for (long i = 1; i <= 3; ++i) {
    ComPtr<IDispatch> p = Object(marlin::Call(paragraphs.Get(), L"Item", {Variant(i)}));
    alignments.push_back(marlin::Get(p.Get(), L"Alignment").value.AsLong(-1));
  }
  // The first paragraph was not touched and still has the default 0.
  EXPECT_EQ(alignments, (std::vector<long>{0, 1, 2}));
  EXPECT_EQ(Text(Object(marlin::Get(second.Get(), L"Range")).Get()), L"Centred\r");
  // An index past the last paragraph fails the call itself instead of returning an empty object.
  EXPECT_EQ(marlin::Call(paragraphs.Get(), L"Item", {Variant(4)}).hr,
            wordhost_testing::kNoSuchMember);

  // A range's paragraphs are those it touches.
  ComPtr<IDispatch> touched = Object(marlin::Get(Range(3, 6).Get(), L"Paragraphs"));
  EXPECT_EQ(marlin::Get(touched.Get(), L"Count").value.AsLong(), 2);
}

}  // namespace
