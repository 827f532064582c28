// The document around its main story: inline shapes tied to their characters, bookmarks and
// hyperlinks that follow edits, floating shapes' text frames, page setup and the modified flag.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Document.h"
#include "StoryChars.h"
#include "model_test_support.h"

namespace {

using wordhost::Document;
using wordhost::InlineShapeData;
using wordhost::Span;
using namespace wordhost_test;

// Fields not set here keep their defaults; the document order test reads the default scaleWidth of
// 100 back through such a shape.
InlineShapeData Picture(const wchar_t* progId) {
  InlineShapeData data;
  data.type = 3;
  data.progId = progId;
  return data;
}

// Each test starts with a new document in which every digit stands at the position it names,
// followed by the closing paragraph mark. Expected ranges can be read off the digits until the
// first edit.
class DocumentTest : public testing::Test {
 protected:
  void SetUp() override { Append(document.mainStory(), L"0123456789"); }

  Document document;
};

// The shapes are added back to front, so the index has to come from position and not from the
// order of adding. Each takes up one character: adding at 2 pushes the later shape from 8 to 9,
// and the three letters put in front then give 5 and 12.
TEST_F(DocumentTest, InlineShapesSitOnTheirCharactersInDocumentOrder) {
  auto later = document.inlineShapes().Add(8, Picture(L"Later"));
  auto earlier = document.inlineShapes().Add(2, Picture(L"Earlier"));
  EXPECT_EQ(document.mainStory().Text(0, 100, true, true), std::wstring(L"01") +
                                                               wordhost::kInlineObject + L"234567" +
                                                               wordhost::kInlineObject + L"89\r");
  ASSERT_EQ(document.inlineShapes().Count(), 2u);
  EXPECT_EQ(document.inlineShapes().At(0), earlier);
  EXPECT_EQ(document.inlineShapes().At(1), later);

  document.mainStory().Insert(0, L"abc");
  EXPECT_EQ(earlier->Start(), 5u);
  EXPECT_EQ(later->Start(), 12u);
  EXPECT_EQ(earlier->data().progId, L"Earlier");
  EXPECT_EQ(later->data().scaleWidth, 100.0f);
}

// The link between shape and character works both ways: deleting the text removes the shapes in
// it, and deleting a shape takes its character out of the text. The pointers held here can still
// be asked whether their shape is in the document.
TEST_F(DocumentTest, DeletingAShapesCharacterDeletesTheShape) {
  auto first = document.inlineShapes().Add(2, Picture(L"First"));
  auto second = document.inlineShapes().Add(5, Picture(L"Second"));
  auto third = document.inlineShapes().Add(9, Picture(L"Third"));

  // The story reads 0 1 first 2 3 second 4 5 6 third 7 8 9 here, so positions 1 to 5 hold the
  // digits 1, 2 and 3 along with two shapes.
  document.mainStory().Delete(1, 6);  // the first and second characters
  ASSERT_EQ(document.inlineShapes().Count(), 1u);
  EXPECT_EQ(document.inlineShapes().At(0), third);
  EXPECT_FALSE(first->InDocument());
  EXPECT_FALSE(second->InDocument());

  document.inlineShapes().Delete(*third);
  EXPECT_EQ(document.inlineShapes().Count(), 0u);
  EXPECT_EQ(document.mainStory().Text(0, 100, true, true), L"0456789\r");
}

// The insertion moves the collapsed Point from 5 to 7 and Zeta to {8, 10}, and leaves alpha alone.
// Deleting the first three characters then takes 3 off both and cuts alpha from {2, 4} to {0, 1}.
TEST_F(DocumentTest, BookmarksFollowEditsUnderCaseInsensitiveNames) {
  auto bookmarks = &document.bookmarks();
  bookmarks->Add(L"Zeta", {6, 8});
  bookmarks->Add(L"alpha", {2, 4});
  bookmarks->Add(L"Point", {5, 5});

  document.mainStory().Insert(5, L"xy");
  document.mainStory().Delete(0, 3);
  ASSERT_NE(bookmarks->Find(L"ALPHA"), nullptr);
  EXPECT_EQ(bookmarks->Find(L"ALPHA")->range(), (Span{0, 1}));
  EXPECT_EQ(bookmarks->Find(L"point")->range(), (Span{4, 4}));
  EXPECT_EQ(bookmarks->Find(L"zeta")->range(), (Span{5, 7}));
  EXPECT_EQ(bookmarks->Find(L"omega"), nullptr);

  // The listing does not follow the order of adding, which was Zeta, alpha, Point. Sorting by name
  // without regard to case and sorting by position both give the order expected here.
  ASSERT_EQ(bookmarks->Count(), 3u);
  EXPECT_EQ(bookmarks->At(0)->name(), L"alpha");
  EXPECT_EQ(bookmarks->At(1)->name(), L"Point");
  EXPECT_EQ(bookmarks->At(2)->name(), L"Zeta");
}

// A name that differs only in case counts as the same bookmark, so the second Add replaces the
// range and the count stays at 1. Remove matches names in the same way.
TEST_F(DocumentTest, AddingABookmarkUnderAnExistingNameMovesIt) {
  document.bookmarks().Add(L"Mark", {1, 2});
  document.bookmarks().Add(L"MARK", {3, 6});
  ASSERT_EQ(document.bookmarks().Count(), 1u);
  EXPECT_EQ(document.bookmarks().Find(L"mark")->range(), (Span{3, 6}));
  EXPECT_TRUE(document.bookmarks().Remove(L"Mark"));
  EXPECT_EQ(document.bookmarks().Count(), 0u);
}

// Adding a link covers existing text and inserts none, so the link added second does not shift the
// other one. Only the three characters inserted at 4 do, from {6, 9} to {9, 12}.
TEST_F(DocumentTest, HyperlinksListInDocumentOrderAndFollowEdits) {
  auto second = document.hyperlinks().Add({6, 9}, L"http://b.example/");
  auto first = document.hyperlinks().Add({1, 3}, L"http://a.example/");
  document.mainStory().Insert(4, L"xyz");
  ASSERT_EQ(document.hyperlinks().Count(), 2u);
  EXPECT_EQ(document.hyperlinks().At(0), first);
  EXPECT_EQ(document.hyperlinks().At(1)->range(), (Span{9, 12}));
  EXPECT_EQ(document.hyperlinks().At(1)->address(), L"http://b.example/");
}

// A text frame is a story of its own with its own closing paragraph mark, so writing to it leaves
// the main story as it was.
TEST_F(DocumentTest, FloatingShapesKeepTheirOwnTextFrames) {
  auto shape = document.floatingShapes().Add({10.0f, 20.0f, 200.0f, 50.0f}, true);
  Append(shape->textFrame, L"frame");
  EXPECT_EQ(shape->textFrame.Text(0, 100, true, true), L"frame\r");
  EXPECT_EQ(document.mainStory().Text(0, 100, true, true), L"0123456789\r");
  EXPECT_EQ(document.floatingShapes().At(0)->box.width, 200.0f);
}

// Sizes are in points, 72 to the inch: 612 by 792 is 8.5 by 11 inches, and the side margins of 90
// are 1.25 inches.
TEST(PageSetupTest, DefaultsToLetterWithWordsMargins) {
  Document document;
  const wordhost::PageSetup& page = document.pageSetup();
  EXPECT_EQ(page.pageWidth, 612.0f);
  EXPECT_EQ(page.pageHeight, 792.0f);
  EXPECT_EQ(page.topMargin, 72.0f);
  EXPECT_EQ(page.bottomMargin, 72.0f);
  EXPECT_EQ(page.leftMargin, 90.0f);
  EXPECT_EQ(page.rightMargin, 90.0f);
}

struct ModifyingCase {
  const char* name;
  std::function<void(Document&)> edit;
};

// All cases edit the same document in turn, so each must be valid on what the earlier ones leave.
// The insertion and the deletion cancel out, which leaves "text" for the cases after them.
TEST(ModifiedFlagTest, EveryEditSetsIt) {
  const ModifyingCase cases[] = {
      {"insertion", [](Document& d) { d.mainStory().Insert(0, L"a"); }},
      {"deletion", [](Document& d) { d.mainStory().Delete(0, 1); }},
      {"character format", [](Document& d) { d.mainStory().ApplyFormat(0, 1, Bold()); }},
      {"paragraph format",
       [](Document& d) {
         // A default-constructed format is enough to count as an edit.
         d.mainStory().ApplyParagraphFormat(0, 1, wordhost::PartialParagraphFormat());
       }},
      {"inline shape", [](Document& d) { d.inlineShapes().Add(0, InlineShapeData()); }},
      {"bookmark",
       [](Document& d) {
         d.bookmarks().Add(L"b", {0, 1});
       }},
      {"hyperlink",
       [](Document& d) {
         d.hyperlinks().Add({0, 1}, L"x");
       }},
      {"floating shape", [](Document& d) { d.floatingShapes().Add({}, true); }},
      {"text frame", [](Document& d) { d.floatingShapes().At(0)->textFrame.Insert(0, L"a"); }},
      {"page setup", [](Document& d) { d.SetPageSetup(wordhost::PageSetup()); }},
  };
  Document document;
  Append(document.mainStory(), L"text");
  // Gives the text frame case a shape at index 0 that does not depend on the floating shape case
  // running before it.
  document.floatingShapes().Add({}, true);
  for (const ModifyingCase& c : cases) {
    // Cleared before every case, because the setup above and each previous edit leave the flag
    // set.
    document.SetModified(false);
    c.edit(document);
    EXPECT_TRUE(document.modified()) << c.name;
  }
}

}  // namespace
