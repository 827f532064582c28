// The document's collections through real COM: bookmarks, hyperlinks, page setup, floating text
// boxes and inline pictures, and how they follow edits of the text.
#include "word_test_support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <fstream>
#include <string>
#include <utility>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

class Collections : public wordhost_testing::WordDocumentTest {
 protected:
  void SetUp() override {
    WordDocumentTest::SetUp();
    if (HasFatalFailure()) return;
    // 0         1         2
    // 0123456789012345678901
    // Please sign here now.
    ASSERT_TRUE(
        marlin::Call(Range(0, 0).Get(), L"InsertBefore", {Variant(L"Please sign here now.")}).Ok());
  }

  ComPtr<IDispatch> Collection(const wchar_t* name) {
    return Object(marlin::Get(document_.Get(), name));
  }
  static long Count(IDispatch* collection) {
    return marlin::Get(collection, L"Count").value.AsLong(-1);
  }
  static std::wstring Text(IDispatch* object) {
    return marlin::Get(object, L"Text").value.AsText();
  }
  static std::pair<long, long> Where(IDispatch* range) {
    return {marlin::Get(range, L"Start").value.AsLong(-1),
            marlin::Get(range, L"End").value.AsLong(-1)};
  }
  void Insert(long at, const wchar_t* text) {
    ASSERT_TRUE(marlin::Call(Range(at, at).Get(), L"InsertBefore", {Variant(text)}).Ok());
  }
};

TEST_F(Collections, BookmarksAreFoundByNameAndFollowEdits) {
  ComPtr<IDispatch> bookmarks = Collection(L"Bookmarks");
  const Variant range = Variant::Object(Range(7, 16).Get());
  ASSERT_TRUE(marlin::Call(bookmarks.Get(), L"Add", {Variant(L"SignHere"), range}).Ok());
  EXPECT_EQ(Count(bookmarks.Get()), 1);

  Insert(0, L"Now: ");
  ComPtr<IDispatch> byName = Object(marlin::Call(bookmarks.Get(), L"Item", {Variant(L"signhere")}));
  ASSERT_TRUE(byName);
  EXPECT_EQ(marlin::Get(byName.Get(), L"Name").value.AsText(), L"SignHere");
  ComPtr<IDispatch> marked = Object(marlin::Get(byName.Get(), L"Range"));
  EXPECT_EQ(Where(marked.Get()), std::make_pair(12L, 21L));
  EXPECT_EQ(Text(marked.Get()), L"sign here");
  EXPECT_TRUE(marlin::Call(bookmarks.Get(), L"Exists", {Variant(L"SIGNHERE")}).value.AsBool());

  const marlin::CallResult bad = marlin::Call(bookmarks.Get(), L"Add", {Variant(L"1st"), range});
  EXPECT_FALSE(bad.Ok());
  EXPECT_EQ(bad.error, L"Bad bookmark name.");
  EXPECT_EQ(marlin::Call(bookmarks.Get(), L"Item", {Variant(2)}).hr,
            wordhost_testing::kNoSuchMember);

  ComPtr<IDispatch> first = Object(marlin::Call(bookmarks.Get(), L"Item", {Variant(1)}));
  ASSERT_TRUE(marlin::Call(first.Get(), L"Delete").Ok());
  EXPECT_EQ(Count(bookmarks.Get()), 0);
  EXPECT_EQ(Text(Range(0, 26).Get()), L"Now: Please sign here now.") << "the text stays";
}

TEST_F(Collections, HyperlinksKeepTheirTextWhenDeleted) {
  ComPtr<IDispatch> links = Collection(L"Hyperlinks");
  const Variant anchorArgument = Variant::Object(Range(17, 20).Get());
  ComPtr<IDispatch> link = Object(marlin::Call(
      links.Get(), L"Add", {anchorArgument, Variant(L"https://viewer.example/get"), Variant(L"")}));
  ASSERT_TRUE(link);
  EXPECT_EQ(Count(links.Get()), 1);
  EXPECT_EQ(marlin::Get(link.Get(), L"Address").value.AsText(), L"https://viewer.example/get");
  Insert(0, L">> ");
  EXPECT_EQ(Text(Object(marlin::Get(link.Get(), L"Range")).Get()), L"now");
  ASSERT_TRUE(marlin::Call(link.Get(), L"Delete").Ok());
  EXPECT_EQ(Count(links.Get()), 0);
  EXPECT_EQ(Text(Range(0, 24).Get()), L">> Please sign here now.");
}

// As Word does: the text to display takes the anchor's place, and an empty anchor without it shows
// the address.
TEST_F(Collections, HyperlinksShowTheirTextToDisplay) {
  ComPtr<IDispatch> links = Collection(L"Hyperlinks");
  const Variant none = Variant::Missing();
  ComPtr<IDispatch> named = Object(
      marlin::Call(links.Get(), L"Add",
                   {Variant::Object(Range(17, 20).Get()), Variant(L"https://viewer.example/get"),
                    none, none, Variant(L"the viewer")}));
  ASSERT_TRUE(named);
  EXPECT_EQ(Text(Object(marlin::Get(named.Get(), L"Range")).Get()), L"the viewer");
  EXPECT_EQ(Text(Content().Get()), L"Please sign here the viewer.\r");

  ComPtr<IDispatch> bare = Object(marlin::Call(
      links.Get(), L"Add", {Variant::Object(Range(0, 0).Get()), Variant(L"https://x.example")}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(Text(Object(marlin::Get(bare.Get(), L"Range")).Get()), L"https://x.example");
  EXPECT_EQ(Count(links.Get()), 2);
}

// A range of a text box or of another document cannot anchor this document's bookmarks and
// hyperlinks: Word refuses it (error 4605), and nothing is marked.
TEST_F(Collections, BookmarksAndHyperlinksRefuseRangesOutsideTheMainText) {
  ComPtr<IDispatch> box = Object(marlin::Call(
      Collection(L"Shapes").Get(), L"AddTextbox",
      {Variant(1), Variant(100.0f), Variant(100.0f), Variant(100.0f), Variant(40.0f)}));
  ComPtr<IDispatch> boxText =
      Object(marlin::Get(Object(marlin::Get(box.Get(), L"TextFrame")).Get(), L"TextRange"));
  ASSERT_TRUE(marlin::Put(boxText.Get(), L"Text", Variant(L"Boxed")).Ok());
  ComPtr<IDispatch> other =
      Object(marlin::Call(Object(marlin::Get(word_.Get(), L"Documents")).Get(), L"Add"));
  ASSERT_TRUE(other);
  ComPtr<IDispatch> otherText = Object(marlin::Get(other.Get(), L"Content"));
  ASSERT_TRUE(marlin::Call(otherText.Get(), L"InsertBefore", {Variant(L"Elsewhere")}).Ok());

  constexpr HRESULT kNotAvailable = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 4605);
  for (IDispatch* foreign : {boxText.Get(), otherText.Get()}) {
    const marlin::CallResult bookmark = marlin::Call(Collection(L"Bookmarks").Get(), L"Add",
                                                     {Variant(L"Here"), Variant::Object(foreign)});
    EXPECT_EQ(bookmark.hr, kNotAvailable);
    const marlin::CallResult link = marlin::Call(Collection(L"Hyperlinks").Get(), L"Add",
                                                 {Variant::Object(foreign), Variant(L"x")});
    EXPECT_EQ(link.hr, kNotAvailable);
  }
  EXPECT_EQ(Count(Collection(L"Bookmarks").Get()), 0);
  EXPECT_EQ(Count(Collection(L"Hyperlinks").Get()), 0);
  EXPECT_EQ(Text(Content().Get()), L"Please sign here now.\r");
  marlin::Call(other.Get(), L"Close", {Variant(false)});
}

TEST_F(Collections, PageSetupHasLetterDefaultsAndTakesChanges) {
  ComPtr<IDispatch> setup = Collection(L"PageSetup");
  EXPECT_EQ(marlin::Get(setup.Get(), L"PageHeight").value.AsFloat(), 792.0f);
  EXPECT_EQ(marlin::Get(setup.Get(), L"BottomMargin").value.AsFloat(), 72.0f);
  ASSERT_TRUE(marlin::Put(setup.Get(), L"BottomMargin", Variant(100.5f)).Ok());
  EXPECT_EQ(marlin::Get(Collection(L"PageSetup").Get(), L"BottomMargin").value.AsFloat(), 100.5f);
  EXPECT_FALSE(marlin::Put(setup.Get(), L"TopMargin", Variant(-1.0f)).Ok());
}

TEST_F(Collections, TextBoxesKeepTheirBoxAndText) {
  ComPtr<IDispatch> shapes = Collection(L"Shapes");
  ASSERT_TRUE(marlin::Put(document_.Get(), L"Saved", Variant(true)).Ok());
  EXPECT_TRUE(marlin::Get(document_.Get(), L"Saved").value.AsBool());
  ComPtr<IDispatch> box = Object(marlin::Call(
      shapes.Get(), L"AddTextbox",
      {Variant(1), Variant(100.25f), Variant(200.5f), Variant(150.0f), Variant(50.0f)}));
  ASSERT_TRUE(box);
  EXPECT_EQ(Count(shapes.Get()), 1);
  ComPtr<IDispatch> first = Object(marlin::Call(shapes.Get(), L"Item", {Variant(1)}));
  EXPECT_EQ(marlin::Get(first.Get(), L"Left").value.AsFloat(), 100.25f);
  EXPECT_EQ(marlin::Get(first.Get(), L"Top").value.AsFloat(), 200.5f);
  EXPECT_EQ(marlin::Get(first.Get(), L"Width").value.AsFloat(), 150.0f);
  EXPECT_EQ(marlin::Get(first.Get(), L"Height").value.AsFloat(), 50.0f);

  ComPtr<IDispatch> frame = Object(marlin::Get(first.Get(), L"TextFrame"));
  EXPECT_EQ(marlin::Get(frame.Get(), L"HasText").value.AsLong(-1), 0);
  ComPtr<IDispatch> text = Object(marlin::Get(frame.Get(), L"TextRange"));
  ASSERT_TRUE(marlin::Call(text.Get(), L"InsertBefore", {Variant(L"Box text")}).Ok());
  EXPECT_EQ(marlin::Get(frame.Get(), L"HasText").value.AsLong(), -1);
  EXPECT_EQ(Text(Object(marlin::Get(frame.Get(), L"TextRange")).Get()), L"Box text\r");
  EXPECT_EQ(Text(Range(0, 21).Get()), L"Please sign here now.") << "the main text is apart";

  marlin::Put(document_.Get(), L"Saved", Variant(true));
  ASSERT_TRUE(marlin::Put(first.Get(), L"Height", Variant(60.0f)).Ok());
  EXPECT_FALSE(marlin::Get(document_.Get(), L"Saved").value.AsBool()) << "resizing unsaves";
}

TEST_F(Collections, InlinePicturesLiveInTheirCharacter) {
  char folder[MAX_PATH] = {};
  GetTempPathA(sizeof folder, folder);
  const std::string path = std::string(folder) + "wordhost-picture.bmp";
  {
    std::ofstream file(path, std::ios::binary);
    file << "BM not really a picture, but bytes to keep";
  }
  ComPtr<IDispatch> shapes = Collection(L"InlineShapes");
  const Variant at = Variant::Object(Range(7, 7).Get());
  std::wstring widePath(path.begin(), path.end());
  ComPtr<IDispatch> picture =
      Object(marlin::Call(shapes.Get(), L"AddPicture",
                          {Variant(widePath), Variant::Missing(), Variant::Missing(), at}));
  DeleteFileA(path.c_str());
  ASSERT_TRUE(picture);
  EXPECT_EQ(Count(shapes.Get()), 1);
  EXPECT_EQ(marlin::Get(picture.Get(), L"Type").value.AsLong(), 3);
  EXPECT_EQ(marlin::Get(picture.Get(), L"ScaleHeight").value.AsFloat(), 100.0f);
  ASSERT_TRUE(marlin::Put(picture.Get(), L"ScaleWidth", Variant(42.5f)).Ok());
  EXPECT_EQ(marlin::Get(picture.Get(), L"ScaleWidth").value.AsFloat(), 42.5f);
  EXPECT_EQ(Where(Object(marlin::Get(picture.Get(), L"Range")).Get()), std::make_pair(7L, 8L));

  Insert(0, L"12");
  EXPECT_EQ(Where(Object(marlin::Get(picture.Get(), L"Range")).Get()), std::make_pair(9L, 10L));
  ASSERT_TRUE(marlin::Put(Range(9, 10).Get(), L"Text", Variant(L"")).Ok());
  EXPECT_EQ(Count(shapes.Get()), 0) << "deleting its character deletes the picture";
  EXPECT_FALSE(marlin::Get(picture.Get(), L"Type").Ok());

  EXPECT_FALSE(marlin::Call(shapes.Get(), L"AddPicture", {Variant(L"C:\\no\\such.bmp")}).Ok());
}

}  // namespace
