// The content of documents built in the Word stand-in, compared with bytes written out by hand:
// the text as the user sees it, the formatting runs, paragraph alignments, floating shapes with
// their text and inline shapes.
#include "content_test_support.h"

#include <TempDir.h>

#include <algorithm>
#include <functional>

namespace {

using namespace content_testing;

// Each test fills document_, which the base fixture provides, through a DocumentBuilder, runs
// Extract() and compares the whole content byte for byte.
class Content : public wordhost_testing::WordDocumentTest {
 protected:
  // Every call makes a new builder on the same document. The builder holds only that reference, so
  // a temporary one does as well as a named one.
  DocumentBuilder Document() { return DocumentBuilder(document_); }

  // A 1 x 1 bitmap file for an inline picture.
  std::string PictureFile() {
    const std::string path = dir_.File("dot.bmp");
    Bytes bmp = Text("BM");
    // The file is 58 bytes: 14 of file header, 40 of info header and 4 of pixels, which therefore
    // start at 54.
    marlin_testing::Append(bmp, Join({U32(58), U32(0), U32(54), U32(40), U32(1), U32(1)}));
    // Planes and bits per pixel are 16-bit fields, so they cannot go through the U32 lists around
    // them.
    marlin_testing::PutU16(bmp, 1);
    marlin_testing::PutU16(bmp, 24);
    marlin_testing::Append(bmp, Join({U32(0), U32(4), U32(0), U32(0), U32(0), U32(0)}));
    // One 24-bit pixel takes three bytes, and a bitmap row is padded to a multiple of four.
    marlin_testing::PutU32(bmp, 0x00ff0000);
    // ASSERT_TRUE needs a void function, so a failed write is only recorded here and the path is
    // still returned.
    EXPECT_TRUE(marlin_testing::WriteFileBytes(path, bmp));
    return path;
  }

  marlin_testing::ScopedTempDir dir_;
};

TEST_F(Content, SmallDocumentGivesTheBytesOfTheLayout) {
  // The literal below is split after \x14 because a hex escape swallows any hex digits that
  // follow: \x147 would be a single character.
  DocumentBuilder doc = Document();
  //  0         1         2         3         4
  //  0123456789012345678901234567890123456789012345 6
  //  A bold word.|A red word hidden {PAGE |7} end  P|   (| paragraph mark, {|} field, P picture)
  doc.Append(
      L"A bold word.\rA red word hidden \x13 PAGE \x14"
      L"7\x15 end");
  // Ranges are half open and count every character of the document, including hidden text and
  // field marks: 2 to 6 is "bold", 15 to 18 "red", and 24 to 31 "hidden" with the space after it.
  doc.Format(2, 6, L"Bold", 1);
  doc.Format(15, 18, L"ColorIndex", 6);
  doc.Format(24, 31, L"Hidden", 1);
  doc.AlignParagraph(1, 1);
  doc.AlignParagraph(2, 2);
  // The arguments are left, top, width, height, while the content has top, left, height, width:
  // 10, 20, 100, 50 comes out as 20, 10, 50, 100.
  ComPtr<IDispatch> box = doc.AddTextBox(10, 20, 100, 50);
  ASSERT_TRUE(box);
  ComPtr<IDispatch> boxText = DocumentBuilder::TextOf(box.Get());
  ASSERT_TRUE(marlin::Put(boxText.Get(), L"Text", Variant(L"Box")).Ok());
  // Ending the range at 3 leaves the box's paragraph mark out of the italic run, which is why that
  // run is 0 to 3 while colour 0 runs to 4.
  ASSERT_TRUE(marlin::Put(boxText.Get(), L"End", Variant(3L)).Ok());
  DocumentBuilder::SetFont(boxText.Get(), L"Italic", 1);
  // The picture takes position 45 and moves the final paragraph mark to 46, so the main text ends
  // at 47. In the text it shows as the character \x01.
  doc.AddPicture(PictureFile(), 45, 50, 75);
  // A failed ASSERT in a builder method only leaves that method, so the test has to stop itself
  // here.
  if (HasFatalFailure()) return;

  // One line per section.
  // clang-format off
  const Bytes expected = Join({
      // The main text: no field code, no hidden text, the field's result.
      Text("A bold word.\rA red word 7 end\x01\r"),
      Marker("BOLD"), Pair(2, 6),
      Marker("ITALIC"),
      Marker("UNDERLINE"),
      Marker("STRIKE"),
      Marker("DBLSTRIKE"),
      Marker("SUB"),
      Marker("SUPER"),
      Marker("ALLCAPS"),
      Marker("SMALLCAPS"),
      Colour(0), Pair(0, 15), Pair(18, 47),
      Colour(1), Colour(2), Colour(3), Colour(4), Colour(5),
      Colour(6), Pair(15, 18),
      Colour(7), Colour(8), Colour(9), Colour(10), Colour(11), Colour(12), Colour(13),
      Colour(14), Colour(15), Colour(16),
      Align(1), Align(2),
      // One floating shape: Top, Left, Height, Width, then its text.
      U32(1), F32(20), F32(10), F32(50), F32(100),
      Text("Box\r"),
      Marker("BOLD"),
      Marker("ITALIC"), Pair(0, 3),
      Marker("UNDERLINE"), Marker("STRIKE"), Marker("DBLSTRIKE"), Marker("SUB"),
      Marker("SUPER"), Marker("ALLCAPS"), Marker("SMALLCAPS"),
      Colour(0), Pair(0, 4),
      Colour(1), Colour(2), Colour(3), Colour(4), Colour(5), Colour(6), Colour(7), Colour(8),
      Colour(9), Colour(10), Colour(11), Colour(12), Colour(13), Colour(14), Colour(15),
      Colour(16),
      Align(0),
      // One inline shape: ScaleHeight, ScaleWidth.
      U32(1), F32(50), F32(75),
  });
  // clang-format on

  const Extraction e = Extract();
  ASSERT_TRUE(e.returned) << "code " << e.code;
  // The pairs are document positions, not offsets into the text written: that text has 31
  // characters, yet colour 0 runs to 47 because hidden text and field codes still count.
  EXPECT_EQ(e.Content(), expected);
  EXPECT_EQ(e.code, 4) << "the end of the last story read: the text box's";
  EXPECT_EQ(Extract().Content(), expected) << "an unchanged document gives the same bytes";
}

// Each case builds a document in the one the fixture made and gives its content.
struct EdgeCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Returns nothing, so that ASSERT macros work inside it. `word` is the application, for a case
  // that needs more than the one document.
  std::function<void(DocumentBuilder&, IDispatch* word)> build;
  Bytes expected;
  // The end position of the last story read, in document characters: 8 for "one two" and its
  // paragraph mark.
  LONG code;
};

// For "one two": nothing bold or italic, and automatic colour over all 8 characters, the paragraph
// mark included.
const Runs kPlainRuns = {{}, {}, {{0, 8}}};

// After the story come the counts of floating and inline shapes, both zero where a case adds none.
const EdgeCase kEdgeCases[] = {
    {"PlainWords", [](DocumentBuilder& doc, IDispatch*) { doc.Append(L"one two"); },
     Join({Story("one two\r", kPlainRuns, {0}), U32(0), U32(0)}), 8},
    {"BoldWordAddsOnePairAfterBold",
     [](DocumentBuilder& doc, IDispatch*) {
       doc.Append(L"one two");
       doc.Format(4, 7, L"Bold", 1);
     },
     Join({Story("one two\r", {{{4, 7}}, {}, {{0, 8}}}, {0}), U32(0), U32(0)}), 8},
    {"HiddenTextAndFieldCodesStayOutButFieldResultsShow",
     [](DocumentBuilder& doc, IDispatch*) {
       // ab cd {X|ef}|   with cd hidden
       doc.Append(
           L"abcd\x13 X \x14"
           L"ef\x15");
       // Hidden text and field code leave the output but keep their positions: four letters, five
       // characters up to \x14, "ef", \x15 and the paragraph mark make 13.
       doc.Format(2, 4, L"Hidden", 1);
     },
     Join({Story("abef\r", {{}, {}, {{0, 13}}}, {0}), U32(0), U32(0)}), 13},
    {"EmptyTextBoxGivesOnlyItsFourMeasures",
     [](DocumentBuilder& doc, IDispatch*) { ASSERT_TRUE(doc.AddTextBox(5, 6, 70, 40)); },
     Join({Story("\r", {{}, {}, {{0, 1}}}, {0}), U32(1), F32(6), F32(5), F32(40), F32(70), U32(0)}),
     1},
    {"ResizedTextBoxGivesItsNewSize",
     [](DocumentBuilder& doc, IDispatch*) {
       ComPtr<IDispatch> box = doc.AddTextBox(5, 6, 70, 40);
       // Only the size changes; top 6 and left 5 must come out as they were given.
       ASSERT_TRUE(marlin::Put(box.Get(), L"Height", Variant(80.5f)).Ok());
       ASSERT_TRUE(marlin::Put(box.Get(), L"Width", Variant(120.0f)).Ok());
     },
     Join({Story("\r", {{}, {}, {{0, 1}}}, {0}), U32(1), F32(6), F32(5), F32(80.5f), F32(120),
           U32(0)}),
     1},
    {"TheActiveDocumentIsRead",
     [](DocumentBuilder& doc, IDispatch* word) {
       doc.Append(L"first");
       ComPtr<IDispatch> documents = Object(marlin::Get(word, L"Documents"));
       // The added document becomes the active one, so the extraction must give "second" and
       // nothing of the fixture's document.
       DocumentBuilder second(Object(marlin::Call(documents.Get(), L"Add")));
       second.Append(L"second");
     },
     Join({Story("second\r", {{}, {}, {{0, 7}}}, {0}), U32(0), U32(0)}), 7},
};

class ContentEdge : public Content, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(ContentEdge, GivesTheBytesWrittenOut) {
  DocumentBuilder doc = Document();
  GetParam().build(doc, word_.Get());
  // An ASSERT that fails inside the case's function returns from that function only.
  if (HasFatalFailure()) return;
  const Extraction e = Extract();
  ASSERT_TRUE(e.returned) << "code " << e.code;
  EXPECT_EQ(e.Content(), GetParam().expected);
  EXPECT_EQ(e.code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Cases, ContentEdge, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Content, LongStoryGrowsTheBlockAheadAndKeepsTheBytesBeforeIt) {
  // More than the 102400 bytes a new block has, so the text alone forces it to grow.
  constexpr long kCharacters = 120000;
  Document().Append(std::wstring(kCharacters, L'x'));
  if (HasFatalFailure()) return;
  const long end = kCharacters + 1;

  marlin::GlobalBlock block = NewContentBlock();
  {
    // The lock ends with this scope, so no pointer into the block is held when the call below has
    // to enlarge it.
    marlin::GlobalLockGuard lock(block.Get());
    std::memcpy(lock.Bytes(), "kept", 4);
  }
  // The length goes in as the number of bytes already used, and the content is added after them.
  LONG length = 4, code = 0;
  HGLOBAL returned = marlin::content::GetDocContent2(block.Get(), &length, &code, "");
  ASSERT_TRUE(returned) << "code " << code;
  // The old handle is given up only once the call has succeeded; until then the block still owns
  // it.
  block.Take();
  block.Reset(returned);
  EXPECT_EQ(code, end);
  // Room must remain beyond the text itself: at least 120001 + 51200 = 171201 bytes.
  EXPECT_GE(GlobalSize(returned), static_cast<SIZE_T>(end) + 51200);

  Bytes text = Text("kept");
  text.insert(text.end(), static_cast<size_t>(kCharacters), 'x');
  text.push_back('\r');
  const Bytes all = BytesOf(returned, static_cast<size_t>(length));
  // BytesOf gives nothing when the block is smaller than asked, and the iterator sums below need
  // the full length.
  ASSERT_EQ(all.size(), static_cast<size_t>(length));
  EXPECT_EQ(Bytes(all.begin(), all.begin() + static_cast<long>(text.size())), text);
  // An empty text makes Story give only the runs and alignments that follow the characters.
  EXPECT_EQ(Bytes(all.begin() + static_cast<long>(text.size()), all.end()),
            Join({Story("", {{}, {}, {{0, end}}}, {0}), U32(0), U32(0)}));
  const Bytes rest = BytesOf(returned, GlobalSize(returned));
  EXPECT_TRUE(std::all_of(rest.begin() + length, rest.end(), [](uint8_t b) { return b == 0; }))
      << "the block beyond the content is zero-filled";
}

}  // namespace
