// The selection through real COM: where it is, Word's sentence and line moves, what it reports of
// its place on the page, and the commands the Word signing entry drives.
#include "word_test_support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <utility>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

// Adds the host's selection object to the fixture that already holds a host and one new document.
// Tests set positions with Place, act through selection_, then compare Where with offsets counted
// from 0 at the start of the text.
class Selection : public wordhost_testing::WordDocumentTest {
 protected:
  void SetUp() override {
    WordDocumentTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so without this check the next
    // line would use a host that may be missing.
    if (HasFatalFailure()) return;
    selection_ = Object(marlin::Get(word_.Get(), L"Selection"));
    ASSERT_TRUE(selection_);
  }
  void ReleaseObjects() override {
    // TearDown calls this before Quit, so the selection goes first, then the document, then the
    // host.
    selection_.Reset();
    WordDocumentTest::ReleaseObjects();
  }

  std::pair<long, long> Where() {
    return {marlin::Get(selection_.Get(), L"Start").value.AsLong(-1),
            marlin::Get(selection_.Get(), L"End").value.AsLong(-1)};
  }
  // Selects through a document range, so the test also relies on Range.Select moving the one
  // selection that selection_ reads. A failed ASSERT here leaves only this helper and the test
  // goes on.
  void Place(long start, long end) {
    ASSERT_TRUE(marlin::Call(Range(start, end).Get(), L"Select").Ok());
  }
  std::wstring DocumentText() {
    return marlin::Get(Object(marlin::Get(document_.Get(), L"Content")).Get(), L"Text")
        .value.AsText();
  }

  ComPtr<IDispatch> selection_;
};

TEST_F(Selection, InsertsAndMovesBySentences) {
  EXPECT_EQ(Where(), std::make_pair(0L, 0L)) << "a new document's selection is at its start";
  // 0         1         2
  // 0123456789012345678901234
  // First one. Second one! Third
  ASSERT_TRUE(
      marlin::Call(selection_.Get(), L"InsertAfter", {Variant(L"First one. Second one! Third")})
          .Ok());
  EXPECT_EQ(Where(), std::make_pair(0L, 28L)) << "the selection takes in what it inserted";

  // The second sentence covers 11 to 23, its trailing space included. From 13, unit 3 (sentence)
  // with 1 (extend) moves only the end, 13 to 23, hence a result of 10. StartOf then pulls the
  // start back to 11 and keeps the end.
  Place(13, 13);
  long moved = marlin::Call(selection_.Get(), L"EndOf", {Variant(3), Variant(1)}).value.AsLong();
  EXPECT_EQ(Where(), std::make_pair(13L, 23L)) << "to the end of the sentence and its space";
  EXPECT_EQ(moved, 10);
  moved = marlin::Call(selection_.Get(), L"StartOf", {Variant(3), Variant(1)}).value.AsLong();
  EXPECT_EQ(Where(), std::make_pair(11L, 23L));
  EXPECT_EQ(marlin::Get(selection_.Get(), L"Text").value.AsText(), L"Second one! ");

  marlin::Call(selection_.Get(), L"Collapse", {Variant(1)});
  EXPECT_EQ(Where(), std::make_pair(11L, 11L));
  Place(25, 25);
  // With 0 in place of 1 the selection moves instead of growing, so both ends land on 28, the
  // length of the text.
  marlin::Call(selection_.Get(), L"EndOf", {Variant(3), Variant(0)});
  EXPECT_EQ(Where(), std::make_pair(28L, 28L)) << "the last sentence ends before the mark";
}

TEST_F(Selection, ReportsItsPlaceOnThePageAndMovesByLines) {
  ComPtr<IDispatch> setup = Object(marlin::Get(document_.Get(), L"PageSetup"));
  const float top = marlin::Get(setup.Get(), L"TopMargin").value.AsFloat();
  ASSERT_TRUE(marlin::Call(selection_.Get(), L"InsertAfter", {Variant(L"one\rtwo\rthree")}).Ok());
  marlin::Call(selection_.Get(), L"Collapse", {Variant(1)});
  EXPECT_EQ(marlin::Get(selection_.Get(), L"Information", {Variant(6)}).value.AsFloat(), top);

  // Each line of 12-point text is 14.4 points high.
  Place(8, 8);
  EXPECT_FLOAT_EQ(marlin::Get(selection_.Get(), L"Information", {Variant(6)}).value.AsFloat(),
                  top + 2 * 14.4f);
  EXPECT_EQ(marlin::Get(selection_.Get(), L"Information", {Variant(3)}).value.AsLong(), 1);

  // Two lines (unit 5) up from 8 reach the start of "one". The last argument extends, so the end
  // at 8 stays.
  const long moved = marlin::Call(selection_.Get(), L"MoveUp", {Variant(5), Variant(2), Variant(1)})
                         .value.AsLong();
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(Where(), std::make_pair(0L, 8L)) << "extended up to the first line";
  // Five lines down is more than the text has.
  marlin::Call(selection_.Get(), L"MoveDown", {Variant(5), Variant(5)});
  EXPECT_EQ(marlin::Get(selection_.Get(), L"Information", {Variant(6)}).value.AsFloat(),
            top + 2 * 14.4f)
      << "stops at the last line";
  EXPECT_FALSE(marlin::Get(selection_.Get(), L"Information", {Variant(99)}).Ok());
}

TEST_F(Selection, FindSelectsAndCutRemoves) {
  ASSERT_TRUE(marlin::Call(selection_.Get(), L"InsertAfter",
                           {Variant(L"Dear reader,\r\nGet the viewer now!\r\nKind regards")})
                  .Ok());
  // Position 40 lies inside "Kind regards", past the match, so a forward search finds it only by
  // wrapping, which the eighth argument asks for.
  Place(40, 40);
  ComPtr<IDispatch> find = Object(marlin::Get(selection_.Get(), L"Find"));
  const bool found = marlin::Call(find.Get(), L"Execute",
                                  {Variant(L"Get the viewer now!"), Variant::Missing(),
                                   Variant::Missing(), Variant::Missing(), Variant::Missing(),
                                   Variant::Missing(), Variant::Missing(), Variant(1)})
                         .value.AsBool();
  ASSERT_TRUE(found) << "wrapping round from after the text";
  // "Dear reader," is 12 characters and CR and LF count one each, so the match starts at 14 and,
  // being 19 long, ends at 33.
  EXPECT_EQ(Where(), std::make_pair(14L, 33L));
  ASSERT_TRUE(marlin::Call(selection_.Get(), L"Cut").Ok());
  EXPECT_EQ(DocumentText(), L"Dear reader,\r\n\r\nKind regards\r");
  EXPECT_EQ(Where(), std::make_pair(14L, 14L));
  EXPECT_FALSE(marlin::Call(selection_.Get(), L"Cut").Ok()) << "nothing selected";
}

TEST_F(Selection, BookmarksAndRangesSelect) {
  ASSERT_TRUE(marlin::Call(selection_.Get(), L"InsertAfter", {Variant(L"Sign here please")}).Ok());
  // Collapsing to the end leaves an empty selection at 16, the length of the text, and the
  // bookmark is made from that empty range.
  marlin::Call(selection_.Get(), L"Collapse", {Variant(0)});
  ComPtr<IDispatch> bookmarks = Object(marlin::Get(document_.Get(), L"Bookmarks"));
  ComPtr<IDispatch> here = Object(
      marlin::Call(bookmarks.Get(), L"Add",
                   {Variant(L"SignHere"),
                    Variant::Object(Object(marlin::Get(selection_.Get(), L"Range")).Get())}));
  ASSERT_TRUE(here);
  // Moves the selection away first, so that 16 below can only come from the bookmark's own Select.
  Place(0, 4);
  ASSERT_TRUE(marlin::Call(here.Get(), L"Select").Ok());
  EXPECT_EQ(Where(), std::make_pair(16L, 16L));
  ASSERT_TRUE(marlin::Call(here.Get(), L"Delete").Ok());
  EXPECT_EQ(marlin::Get(bookmarks.Get(), L"Count").value.AsLong(), 0);
}

}  // namespace
