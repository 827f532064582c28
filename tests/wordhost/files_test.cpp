// Saving, opening and printing documents through real COM, and what damaged files do.
#include "ScopedUserKey.h"
#include "TempDir.h"

#include "word_test_support.h"

#include <DocumentFile.h>

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <vector>

namespace {

using wordhost_testing::ComPtr;
using wordhost_testing::Object;
using wordhost_testing::Variant;

using wordhost_testing::Wide;

// Each test starts from the Documents collection of a running host and usually from MakeDocument's
// sample. Files are written by the host or directly from the document model, then opened through
// COM to see what survives or is refused.
class Files : public wordhost_testing::WordTest {
 protected:
  void SetUp() override {
    // The host reads its printer folder when it starts.
    ASSERT_TRUE(settings_.Set("PrinterFolder", folder_.File("printer")));
    // A failed ASSERT inside the base's SetUp returns only from that function, so the failure is
    // checked before word_ is used.
    WordTest::SetUp();
    if (HasFatalFailure()) return;
    documents_ = Object(marlin::Get(word_.Get(), L"Documents"));
  }
  // Members are destroyed only after TearDown has run, so without this the fixture would still
  // hold an object of the host during it.
  void ReleaseObjects() override { documents_.Reset(); }

  // A document with formatted text in two paragraphs, a bookmark and a text box.
  ComPtr<IDispatch> MakeDocument() {
    ComPtr<IDispatch> document = Object(marlin::Call(documents_.Get(), L"Add"));
    ComPtr<IDispatch> start =
        Object(marlin::Call(document.Get(), L"Range", {Variant(0), Variant(0)}));
    // The carriage return ends the first paragraph, and the document's own final one ends the
    // second. "Signed text" takes positions 0 to 10, the return 11, and "Second line" starts at
    // 12.
    marlin::Call(start.Get(), L"InsertBefore", {Variant(L"Signed text\rSecond line")});
    // Positions 0 to 6 cover "Signed". The same range is made bold and then marked by the
    // bookmark.
    ComPtr<IDispatch> word =
        Object(marlin::Call(document.Get(), L"Range", {Variant(0), Variant(6)}));
    marlin::Put(Object(marlin::Get(word.Get(), L"Font")).Get(), L"Bold", Variant(1));
    ComPtr<IDispatch> paragraphs = Object(marlin::Get(document.Get(), L"Paragraphs"));
    marlin::Put(Object(marlin::Call(paragraphs.Get(), L"Item", {Variant(2)})).Get(), L"Alignment",
                Variant(2));
    marlin::Call(Object(marlin::Get(document.Get(), L"Bookmarks")).Get(), L"Add",
                 {Variant(L"Here"), Variant::Object(word.Get())});
    // The arguments are orientation, left, top, width and height, so 400 is the Top that is
    // checked after reopening.
    ComPtr<IDispatch> box = Object(marlin::Call(
        Object(marlin::Get(document.Get(), L"Shapes")).Get(), L"AddTextbox",
        {Variant(1), Variant(300.0f), Variant(400.0f), Variant(120.0f), Variant(40.0f)}));
    // The box keeps its text apart from the main text, so Content does not include "In the box"
    // although it is printed on the page.
    marlin::Call(
        Object(marlin::Get(Object(marlin::Get(box.Get(), L"TextFrame")).Get(), L"TextRange")).Get(),
        L"InsertBefore", {Variant(L"In the box")});
    return document;
  }

  marlin_testing::ScopedTempDir folder_;
  marlin_testing::ScopedUserKey settings_{"Software\\Lumeda\\WordHost"};
  ComPtr<IDispatch> documents_;
};

TEST_F(Files, SavedDocumentsOpenAsTheyWere) {
  ComPtr<IDispatch> document = MakeDocument();
  const std::wstring path = Wide(folder_.File("signed.whd"));
  // This has to precede SaveAs, which gives the document the path that Save lacks here.
  EXPECT_FALSE(marlin::Call(document.Get(), L"Save").Ok()) << "no file yet";
  ASSERT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(path)}).Ok());
  EXPECT_EQ(marlin::Get(document.Get(), L"FullName").value.AsText(), path);
  EXPECT_EQ(marlin::Get(document.Get(), L"Name").value.AsText(), L"signed.whd");
  EXPECT_TRUE(marlin::Get(document.Get(), L"Saved").value.AsBool());
  // Closing with 0 discards changes, so what is opened below is what SaveAs wrote. The count of 0
  // shows that no open copy is left to be handed back.
  ASSERT_TRUE(marlin::Call(document.Get(), L"Close", {Variant(0)}).Ok());
  EXPECT_EQ(marlin::Get(documents_.Get(), L"Count").value.AsLong(), 0);

  ComPtr<IDispatch> opened = Object(marlin::Call(documents_.Get(), L"Open", {Variant(path)}));
  ASSERT_TRUE(opened);
  EXPECT_EQ(
      marlin::Get(Object(marlin::Get(opened.Get(), L"Content")).Get(), L"Text").value.AsText(),
      L"Signed text\rSecond line\r");
  ComPtr<IDispatch> bold = Object(marlin::Call(opened.Get(), L"Range", {Variant(0), Variant(6)}));
  // Bold was set with 1 but reads as -1, the automation value for true.
  EXPECT_EQ(marlin::Get(Object(marlin::Get(bold.Get(), L"Font")).Get(), L"Bold").value.AsLong(),
            -1);
  ComPtr<IDispatch> paragraphs = Object(marlin::Get(opened.Get(), L"Paragraphs"));
  EXPECT_EQ(
      marlin::Get(Object(marlin::Call(paragraphs.Get(), L"Item", {Variant(2)})).Get(), L"Alignment")
          .value.AsLong(),
      2);
  EXPECT_EQ(
      marlin::Get(Object(marlin::Get(opened.Get(), L"Bookmarks")).Get(), L"Count").value.AsLong(),
      1);
  ComPtr<IDispatch> box = Object(
      marlin::Call(Object(marlin::Get(opened.Get(), L"Shapes")).Get(), L"Item", {Variant(1)}));
  EXPECT_EQ(marlin::Get(box.Get(), L"Top").value.AsFloat(), 400.0f);
  // Loading builds up the whole document, yet must not count as a change to it.
  EXPECT_TRUE(marlin::Get(opened.Get(), L"Saved").value.AsBool());

  // Close saving its changes writes the file; opening it again shows them.
  marlin::Call(Object(marlin::Call(opened.Get(), L"Range", {Variant(0), Variant(0)})).Get(),
               L"InsertBefore", {Variant(L"New ")});
  // With -1 Close saves to the path the document was opened from, so no name has to be passed.
  ASSERT_TRUE(marlin::Call(opened.Get(), L"Close", {Variant(-1)}).Ok());
  ComPtr<IDispatch> again = Object(marlin::Call(documents_.Get(), L"Open", {Variant(path)}));
  EXPECT_EQ(marlin::Get(Object(marlin::Get(again.Get(), L"Content")).Get(), L"Text").value.AsText(),
            L"New Signed text\rSecond line\r");
}

TEST_F(Files, DamagedFilesAreRefusedAndTheHostGoesOn) {
  ComPtr<IDispatch> document = MakeDocument();
  const std::string good = folder_.File("good.whd");
  ASSERT_TRUE(marlin::Call(document.Get(), L"SaveAs", {Variant(Wide(good))}).Ok());
  marlin::Call(document.Get(), L"Close", {Variant(0)});
  const std::vector<uint8_t> bytes = marlin_testing::ReadFileBytes(good);
  // Guards the cuts and the change at offset 12 below; with a very short file they would fall
  // outside the data or test nothing useful.
  ASSERT_GT(bytes.size(), 40u);

  // The cases are the first half, all but the last byte, plain text and an empty file. The one
  // missing byte shows that a file is checked to its very end.
  std::vector<std::vector<uint8_t>> damaged = {
      std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2),
      std::vector<uint8_t>(bytes.begin(), bytes.end() - 1),
      {'n', 'o', 't', ' ', 'a', ' ', 'd', 'o', 'c'},
      {}};
  std::vector<uint8_t> flipped = bytes;
  // XOR with 0xFF inverts every bit, so the byte changes whatever it was: 0x05 becomes 0xFA.
  flipped[12] ^= 0xFF;  // inside the first section's length
  damaged.push_back(flipped);
  for (size_t i = 0; i < damaged.size(); ++i) {
    const std::string path = folder_.File("bad" + std::to_string(i) + ".whd");
    ASSERT_TRUE(marlin_testing::WriteFileBytes(path, damaged[i]));
    const marlin::CallResult result =
        marlin::Call(documents_.Get(), L"Open", {Variant(Wide(path))});
    EXPECT_FALSE(result.Ok()) << i;
    // A failed call alone is not enough; the caller must also get a text that says why.
    EXPECT_FALSE(result.error.empty()) << i;
  }
  // The good document was closed before the loop, so anything counted here would be left over from
  // a refused file.
  EXPECT_EQ(marlin::Get(documents_.Get(), L"Count").value.AsLong(), 0);
  EXPECT_EQ(marlin::Get(word_.Get(), L"Name").value.AsText(), L"Microsoft Word")
      << "the host still answers";
  EXPECT_FALSE(marlin::Call(documents_.Get(), L"Open", {Variant(L"C:\\no\\such.whd")}).Ok());
}

TEST_F(Files, EmbeddedObjectsInAFileTellTheirClass) {
  // A document file as one with an embedded control would be: the object's class and data kept.
  wordhost::Document model;
  // The text is eight characters long, so the object added at position 8 stands right behind it.
  model.mainStory().Insert(0, L"Signed: ");
  wordhost::InlineShapeData embedded;
  embedded.type = 1;
  embedded.progId = L"MARLIN.MarlinCtrl.1";
  // Raw bytes, not the output of EmbeddedPayload::Serialize. The class name is kept beside the
  // payload, so it can be told even when the object cannot be made from it.
  embedded.payload = {1, 2, 3};
  model.inlineShapes().Add(8, embedded);
  const std::string path = folder_.File("embedded.whd");
  ASSERT_TRUE(wordhost::SaveDocumentFile(model, Wide(path), nullptr));

  ComPtr<IDispatch> document =
      Object(marlin::Call(documents_.Get(), L"Open", {Variant(Wide(path))}));
  ASSERT_TRUE(document);
  ComPtr<IDispatch> shapes = Object(marlin::Get(document.Get(), L"InlineShapes"));
  ASSERT_EQ(marlin::Get(shapes.Get(), L"Count").value.AsLong(), 1);
  ComPtr<IDispatch> shape = Object(marlin::Call(shapes.Get(), L"Item", {Variant(1)}));
  EXPECT_EQ(marlin::Get(shape.Get(), L"Type").value.AsLong(), 1);
  ComPtr<IDispatch> format = Object(marlin::Get(shape.Get(), L"OLEFormat"));
  EXPECT_EQ(marlin::Get(format.Get(), L"ProgID").value.AsText(), L"MARLIN.MarlinCtrl.1");
  // OLEFormat and its ProgID answer from what the file holds; only Object needs a running control,
  // so this is the first call to fail.
  const marlin::CallResult running = marlin::Get(format.Get(), L"Object");
  EXPECT_FALSE(running.Ok());
  EXPECT_EQ(running.error, L"The embedded object is not running.");

  // A picture embeds nothing.
  const std::string picture = folder_.File("p.bmp");
  // Four bytes are no complete bitmap. The test needs only a picture shape, not one that can be
  // drawn.
  ASSERT_TRUE(marlin_testing::WriteFileBytes(picture, {'B', 'M', 0, 0}));
  ComPtr<IDispatch> added =
      Object(marlin::Call(shapes.Get(), L"AddPicture", {Variant(Wide(picture))}));
  ASSERT_TRUE(added);
  // For a picture OLEFormat itself fails, whereas for an embedded object that does not run
  // OLEFormat works and only its Object fails.
  const marlin::CallResult none = marlin::Get(added.Get(), L"OLEFormat");
  EXPECT_FALSE(none.Ok());
  EXPECT_EQ(none.error, L"This shape does not embed an object.");
  // Activating a picture does nothing that can fail, unlike activating an object whose class is
  // missing.
  EXPECT_TRUE(marlin::Call(added.Get(), L"Activate").Ok());
}

// Counts the text records of an enhanced metafile.
int CALLBACK CountText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM count) {
  if (record->iType == EMR_EXTTEXTOUTW) ++*reinterpret_cast<int*>(count);
  return 1;
}

TEST_F(Files, PrintOutWritesEveryPageToThePrinterFolder) {
  ComPtr<IDispatch> document = MakeDocument();
  ComPtr<IDispatch> paragraphs = Object(marlin::Get(document.Get(), L"Paragraphs"));
  // The break moves "Second line" to a page of its own, which gives the print job two pages.
  ASSERT_TRUE(marlin::Put(Object(marlin::Call(paragraphs.Get(), L"Item", {Variant(2)})).Get(),
                          L"PageBreakBefore", Variant(-1))
                  .Ok());
  ASSERT_TRUE(marlin::Call(document.Get(), L"PrintOut", {Variant(false)}).Ok());

  const std::string job = folder_.File("printer") + "\\Job1";
  std::vector<int> texts;
  // Looks for one page more than expected: a third page would add a third count and fail the
  // comparison. The first missing file ends the loop.
  for (int page = 1; page <= 3; ++page) {
    const std::string path = job + "\\page" + std::to_string(page) + ".emf";
    HENHMETAFILE metafile = GetEnhMetaFileA(path.c_str());
    if (!metafile) break;
    int count = 0;
    // No device context is needed because the callback only looks at the records and plays none,
    // and without one the rectangle is not used.
    EnumEnhMetaFile(nullptr, metafile, CountText, &count, nullptr);
    texts.push_back(count);
    DeleteEnhMetaFile(metafile);
  }
  // "Signed text" and the box's "In the box" on page 1, "Second line" on page 2; a word in one
  // format is one text record ("Signed" is bold, "text" is not).
  EXPECT_EQ(texts, (std::vector<int>{2 + 3, 2}));

  ASSERT_TRUE(marlin::Call(document.Get(), L"PrintOut").Ok());
  // Only the file's existence is checked. The second print must go to Job2 and leave the pages in
  // Job1 alone.
  EXPECT_NE(GetFileAttributesA((folder_.File("printer") + "\\Job2\\page1.emf").c_str()),
            INVALID_FILE_ATTRIBUTES)
      << "each print is a job of its own";
}

}  // namespace
