// Live ranges following insertions and deletions as Word's ranges do, and their lifetime against
// the story's.
#include <memory>

#include <gtest/gtest.h>

#include "Anchor.h"
#include "Story.h"
#include "model_test_support.h"

namespace {

using wordhost::Anchor;
using wordhost::Span;
using wordhost::Story;
using namespace wordhost_test;

// One change to a story, given as data so that a table row can carry it. Both kinds use a position
// and a length, so a deletion of 3 at 3 removes the characters 3, 4 and 5.
struct Edit {
  enum Kind { kInsert, kDelete };
  Kind kind;
  size_t position;
  size_t count;  // characters inserted or deleted
};

// A range before the edit and where it must stand afterwards; the name labels a failing row.
struct AnchorCase {
  const char* name;
  Span before;
  Edit edit;
  Span after;
};

constexpr Edit kInsert3At5{Edit::kInsert, 5, 3};
constexpr Edit kDelete3To6{Edit::kDelete, 3, 3};

// Positions in front of an edit stay and those behind it shift by its length. A start exactly at
// an insertion moves past the new text while the end of a non-empty range stays, so {2, 5} is
// unchanged, but the collapsed {5, 5} goes to {8, 8}. Positions inside a deletion fall back to its
// start: {5, 8} becomes {3, 5}.
TEST(AnchorTest, FollowsInsertionsAndDeletions) {
  const AnchorCase cases[] = {
      {"before an insertion", {2, 4}, kInsert3At5, {2, 4}},
      {"after an insertion", {6, 8}, kInsert3At5, {9, 11}},
      {"starting at an insertion", {5, 8}, kInsert3At5, {8, 11}},
      {"ending at an insertion", {2, 5}, kInsert3At5, {2, 5}},
      {"collapsed at an insertion", {5, 5}, kInsert3At5, {8, 8}},
      {"collapsed before an insertion", {4, 4}, kInsert3At5, {4, 4}},
      {"around an insertion", {2, 8}, kInsert3At5, {2, 11}},
      {"ending where a deletion starts", {0, 3}, kDelete3To6, {0, 3}},
      {"starting where a deletion ends", {6, 9}, kDelete3To6, {3, 6}},
      {"inside a deletion", {4, 5}, kDelete3To6, {3, 3}},
      {"the deleted span itself", {3, 6}, kDelete3To6, {3, 3}},
      {"overlapping a deletion's start", {2, 4}, kDelete3To6, {2, 3}},
      {"overlapping a deletion's end", {5, 8}, kDelete3To6, {3, 5}},
      {"around a deletion", {1, 9}, kDelete3To6, {1, 6}},
      {"collapsed at a deletion's end", {6, 6}, kDelete3To6, {3, 3}},
      {"collapsed after a deletion", {8, 8}, kDelete3To6, {5, 5}},
  };
  for (const AnchorCase& c : cases) {
    Story story;
    // A new story for each row keeps the positions independent of earlier edits.
    Append(story, L"0123456789");
    Anchor anchor(story, c.before);
    if (c.edit.kind == Edit::kInsert) {
      story.Insert(c.edit.position, std::wstring(c.edit.count, L'x'));
    } else {
      // Delete takes an end position, not a length.
      story.Delete(c.edit.position, c.edit.position + c.edit.count);
    }
    EXPECT_EQ(anchor.range(), c.after) << c.name;
  }
}

// The covered text goes, which collapses {3, 6} to 3, and the two new characters push it to 5. The
// later range moves by the difference, 2 - 3 = -1.
TEST(AnchorTest, ReplacementLeavesACoveringRangeCollapsedAfterTheNewText) {
  Story story;
  Append(story, L"0123456789");
  Anchor covering(story, {3, 6});
  Anchor after(story, {7, 9});
  story.Replace(3, 6, L"ab");
  EXPECT_EQ(covering.range(), (Span{5, 5}));
  EXPECT_EQ(after.range(), (Span{6, 8}));
}

TEST(AnchorTest, CopiesMoveOnTheirOwn) {
  Story story;
  Append(story, L"0123456789");
  Anchor original(story, {2, 4});
  Anchor copy(original);
  copy.Set({6, 8});
  story.Insert(5, L"xyz");
  EXPECT_EQ(original.range(), (Span{2, 4}));
  EXPECT_EQ(copy.range(), (Span{9, 11}));
}

// Text a range inserts where the collapsed selection stands goes after it (Word's insertion point);
// a copy of the selection's range is an ordinary range, and a selection that covers text moves as
// any range does.
TEST(AnchorTest, TheInsertionPointStaysInFrontOfTextInsertedWhereItStands) {
  Story story;
  Append(story, L"0123456789");
  Anchor point(story, {5, 5});
  point.MarkAsInsertionPoint();
  // Copied after the marking, to show that the copy does not inherit it.
  Anchor copy(point);
  Anchor selection(story, {5, 7});
  selection.MarkAsInsertionPoint();
  story.Insert(5, L"xyz");
  EXPECT_EQ(point.range(), (Span{5, 5}));
  EXPECT_EQ(copy.range(), (Span{8, 8}));
  EXPECT_EQ(selection.range(), (Span{8, 10}));
}

// The story holds four characters, "abc" and its closing paragraph mark, so 100 is cut to 4.
TEST(AnchorTest, SettingClampsToTheStoryAndOrdersTheEnds) {
  Story story;
  Append(story, L"abc");
  Anchor anchor(story, {2, 100});
  EXPECT_EQ(anchor.range(), (Span{2, 4}));
  anchor.Set({3, 1});
  EXPECT_EQ(anchor.range(), (Span{1, 3}));
}

TEST(AnchorTest, OutlivesItsStoryDetached) {
  auto story = std::make_unique<Story>();
  Append(*story, L"abc");
  auto anchor = std::make_unique<Anchor>(*story, Span{1, 2});
  EXPECT_EQ(anchor->story(), story.get());
  story.reset();
  EXPECT_EQ(anchor->story(), nullptr);
  EXPECT_EQ(anchor->range(), (Span{1, 2}));
  // Destroyed after the story on purpose: the destructor has to cope with having no story left.
  anchor.reset();
}

}  // namespace
