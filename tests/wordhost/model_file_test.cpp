// The host's document files: what is written reads back as the same document, the writer's bytes
// are the documented ones, damaged or foreign bytes are refused with a message, and files on disk
// are replaced only once the new contents are complete.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Document.h"
#include "DocumentContent.h"
#include "DocumentFile.h"
#include "StoryChars.h"
#include "model_test_support.h"

namespace {

using wordhost::CharFormat;
using wordhost::Document;
using wordhost::FileError;
using wordhost::InlineShapeData;
using wordhost::PartialParagraphFormat;
using wordhost::ShapeBox;
using wordhost::Span;
using wordhost::Story;
using namespace wordhost_test;

using Bytes = std::vector<uint8_t>;

// --- Building and comparing documents ---

// One change per character property, each away from the default.
std::vector<PartialCharFormat> EveryPropertyChanged() {
  // The position of each change is relied on elsewhere: EachValueHasItsDocumentedPlace pairs
  // entries 0 to 9 with its flagBits by index and picks 2, 10 and 12 by number. A new property
  // belongs at the end, with the size of the vector raised to match.
  std::vector<PartialCharFormat> changes(13);
  changes[0].bold = true;
  changes[1].italic = true;
  changes[2].underline = wordhost::kUnderlineDouble;
  changes[3].strikeThrough = true;
  changes[4].doubleStrikeThrough = true;
  changes[5].subscript = true;
  changes[6].superscript = true;
  changes[7].allCaps = true;
  changes[8].smallCaps = true;
  changes[9].hidden = true;
  changes[10].colorIndex = 6;
  changes[11].fontName = L"Arial";
  changes[12].size = 10.5f;
  return changes;
}

// Both members are set even when they equal the default, so applying the result overwrites the
// alignment and the page break together. Paragraph(3, false) therefore also clears a page break.
PartialParagraphFormat Paragraph(int alignment, bool pageBreakBefore) {
  PartialParagraphFormat format;
  format.alignment = alignment;
  format.pageBreakBefore = pageBreakBefore;
  return format;
}

// naturalSize is left as InlineShapeData starts it; callers that need another size set it
// afterwards, as RichDocument and ObjectDocument do.
InlineShapeData ShapeData(int type, float scaleHeight, float scaleWidth, const wchar_t* progId,
                          Bytes payload) {
  InlineShapeData data;
  data.type = type;
  data.scaleHeight = scaleHeight;
  data.scaleWidth = scaleWidth;
  data.progId = progId;
  data.payload = std::move(payload);
  return data;
}

// The whole field lies in the text, code and result alike. Field(L" PAGE ", L"7") gives 10
// characters: begin, 6 of code, separator, 1 of result, end. Positions in the story count all of
// them.
std::wstring Field(const std::wstring& code, const std::wstring& result) {
  return wordhost::kFieldBegin + code + wordhost::kFieldSeparator + result + wordhost::kFieldEnd;
}

// A document that uses every part of the model, each away from its defaults.
std::unique_ptr<Document> RichDocument() {
  // Building order matters here. Text comes first, then the shapes, which each insert a character,
  // and only then the paragraph formats and anchors, whose positions are meant for the text with
  // the shapes already in it.
  auto document = std::make_unique<Document>();
  Story& main = document->mainStory();
  Append(main, L"Plain " + Field(L" PAGE ", L"7") + L" shown");
  Append(main, L" hidden", Hidden());
  Append(main, L"\rProperties:");
  // One letter per property, so each change ends up in a format of its own and a property lost in
  // the file shows at one character.
  for (const PartialCharFormat& change : EveryPropertyChanged()) Append(main, L"p", change);
  // This object character is typed as text and has no shape behind it. A reader that counted such
  // characters instead of using the stored shape positions would find three shapes where there are
  // two.
  Append(main, std::wstring(L"\rStray ") + wordhost::kInlineObject + L" char\rLast", Color(2));
  main.ApplyFormat(main.Length() - 1, main.Length(), Italic());  // the final mark

  auto& shapes = document->inlineShapes();
  // The first shape lands inside the word "Plain" and moves what follows by one. The field then
  // begins at 7 and its code at 8, so the second shape, added at 10, sits inside the field code.
  shapes.Add(3, ShapeData(1, 50.0f, 75.5f, L"", {}))->data().naturalSize = {144.0f, 72.0f};
  auto second = shapes.Add(10, ShapeData(12, 120.0f, 80.0f, L"Package.Object.1", {0, 1, 0xFF, 7}));
  // Sizes with no short decimal form show that the file keeps the float's exact bits, since the
  // comparison later is for equality and not for nearness.
  second->data().naturalSize = {225.01417f, 0.75f};
  main.ApplyFormat(second->Start(), second->Start() + 1, Bold(Underline(1)));

  // The text has four paragraphs, and the second and the last are changed. The spans are taken
  // after the shapes went in, as earlier ones would be two characters short. An empty range at a
  // paragraph's start is enough to format that paragraph.
  auto paragraphs = main.ParagraphsOverlapping(0, main.Length());
  main.ApplyParagraphFormat(paragraphs[1].start, paragraphs[1].start,
                            Paragraph(wordhost::kAlignCenter, true));
  main.ApplyParagraphFormat(paragraphs[3].start, paragraphs[3].start,
                            Paragraph(wordhost::kAlignJustify, false));

  // The ranges cover the edge cases: one that spans the second shape, an empty one at the very
  // start, and one that takes in the final mark, so its end equals the length of the story. The
  // names mix upper and lower case and are not added in alphabetical order.
  document->bookmarks().Add(L"Zeta", {4, 12});
  document->bookmarks().Add(L"alpha", {0, 0});
  document->bookmarks().Add(L"Whole", {0, main.Length()});
  // The later range is added first, and the second address holds a character outside ASCII, so
  // both the order of the links and the width of their characters are put to the test.
  document->hyperlinks().Add({6, 9}, L"http://b.example/");
  document->hyperlinks().Add({1, 3}, L"http://a.example/\u00e9");

  // One shape without a text frame and one with, the latter partly off the page to the left. The
  // frame's story gets two paragraphs and three character formats, enough to show that a frame is
  // stored as fully as the main story.
  document->floatingShapes().Add({1.5f, 2.5f, 100.0f, 40.0f}, false);
  auto framed = document->floatingShapes().Add({-10.0f, 300.0f, 200.25f, 50.0f}, true);
  Append(framed->textFrame, L"Framed ");
  Append(framed->textFrame, L"bold\r", Bold(Color(4)));
  Append(framed->textFrame, L"second", Italic());
  framed->textFrame.ApplyParagraphFormat(0, 0, Paragraph(wordhost::kAlignRight, false));

  // Six different values, so two fields exchanged in writing or reading cannot cancel out
  // unnoticed.
  wordhost::PageSetup page;
  page.pageWidth = 595.3f;
  page.pageHeight = 841.9f;
  page.topMargin = 36.0f;
  page.bottomMargin = 40.0f;
  page.leftMargin = 50.0f;
  page.rightMargin = 60.0f;
  document->SetPageSetup(page);
  return document;
}

// Formats are compared character by character and not run by run, so two stories count as the same
// however their runs are split.
void ExpectSameStory(const Story& expected, const Story& actual, const char* which) {
  SCOPED_TRACE(which);
  // Fatal, because the loops below index both stories by the expected length. A failed ASSERT
  // returns from this helper only; the caller goes on with the next part of the document.
  ASSERT_EQ(expected.Characters(), actual.Characters());
  for (size_t i = 0; i < expected.Length(); ++i)
    EXPECT_TRUE(expected.FormatAt(i) == actual.FormatAt(i)) << "character " << i;
  // Paragraph starts come from the expected story alone, which is enough once the characters are
  // known to be equal.
  for (const Span& paragraph : expected.ParagraphsOverlapping(0, expected.Length())) {
    EXPECT_TRUE(expected.ParagraphFormatAt(paragraph.start) ==
                actual.ParagraphFormatAt(paragraph.start))
        << "paragraph at " << paragraph.start;
  }
}

// Items are matched by index, so their order counts as part of the document. Each count is
// asserted before its loop to keep At(i) within both collections; if one differs, the parts after
// it are not compared.
void ExpectSameDocument(const Document& expected, const Document& actual) {
  ExpectSameStory(expected.mainStory(), actual.mainStory(), "main story");

  ASSERT_EQ(expected.inlineShapes().Count(), actual.inlineShapes().Count());
  for (size_t i = 0; i < expected.inlineShapes().Count(); ++i) {
    auto e = expected.inlineShapes().At(i);
    auto a = actual.inlineShapes().At(i);
    EXPECT_EQ(e->Start(), a->Start());
    EXPECT_EQ(e->data().type, a->data().type);
    // Floats are compared exactly here and below. The file stores their bits, so any rounding on
    // the way would be an error.
    EXPECT_EQ(e->data().naturalSize.width, a->data().naturalSize.width);
    EXPECT_EQ(e->data().naturalSize.height, a->data().naturalSize.height);
    EXPECT_EQ(e->data().scaleHeight, a->data().scaleHeight);
    EXPECT_EQ(e->data().scaleWidth, a->data().scaleWidth);
    EXPECT_EQ(e->data().progId, a->data().progId);
    EXPECT_EQ(e->data().payload, a->data().payload);
  }

  ASSERT_EQ(expected.bookmarks().Count(), actual.bookmarks().Count());
  for (size_t i = 0; i < expected.bookmarks().Count(); ++i) {
    EXPECT_EQ(expected.bookmarks().At(i)->name(), actual.bookmarks().At(i)->name());
    EXPECT_EQ(expected.bookmarks().At(i)->range(), actual.bookmarks().At(i)->range());
  }

  ASSERT_EQ(expected.hyperlinks().Count(), actual.hyperlinks().Count());
  for (size_t i = 0; i < expected.hyperlinks().Count(); ++i) {
    EXPECT_EQ(expected.hyperlinks().At(i)->range(), actual.hyperlinks().At(i)->range());
    EXPECT_EQ(expected.hyperlinks().At(i)->address(), actual.hyperlinks().At(i)->address());
  }

  ASSERT_EQ(expected.floatingShapes().Count(), actual.floatingShapes().Count());
  for (size_t i = 0; i < expected.floatingShapes().Count(); ++i) {
    auto e = expected.floatingShapes().At(i);
    auto a = actual.floatingShapes().At(i);
    EXPECT_EQ(e->box.left, a->box.left);
    EXPECT_EQ(e->box.top, a->box.top);
    EXPECT_EQ(e->box.width, a->box.width);
    EXPECT_EQ(e->box.height, a->box.height);
    EXPECT_EQ(e->hasTextFrame, a->hasTextFrame);
    // Compared even when hasTextFrame is false: the story of a shape without a frame has to match
    // too.
    ExpectSameStory(e->textFrame, a->textFrame, "text frame");
  }

  const wordhost::PageSetup& e = expected.pageSetup();
  const wordhost::PageSetup& a = actual.pageSetup();
  EXPECT_EQ(e.pageWidth, a.pageWidth);
  EXPECT_EQ(e.pageHeight, a.pageHeight);
  EXPECT_EQ(e.topMargin, a.topMargin);
  EXPECT_EQ(e.bottomMargin, a.bottomMargin);
  EXPECT_EQ(e.leftMargin, a.leftMargin);
  EXPECT_EQ(e.rightMargin, a.rightMargin);
}

// A null result means the bytes were refused, with the reason in error if the caller passed one.
std::unique_ptr<Document> Read(const Bytes& bytes, FileError* error = nullptr) {
  return wordhost::ReadDocument(bytes.data(), bytes.size(), error);
}

// What a document read from any bytes must be: sound, unmodified, and written and read again as
// itself.
void ExpectSound(const Document& document) {
  const Story& main = document.mainStory();
  // Asserted first because back() on an empty string is undefined.
  ASSERT_GT(main.Length(), 0u);
  EXPECT_EQ(main.Characters().back(), wordhost::kParagraphMark);
  for (size_t i = 0; i < document.inlineShapes().Count(); ++i)
    EXPECT_EQ(main.Characters()[document.inlineShapes().At(i)->Start()], wordhost::kInlineObject);
  // The end of a range is exclusive, so it may equal the length, as it does for a bookmark over
  // the whole text.
  for (size_t i = 0; i < document.bookmarks().Count(); ++i)
    EXPECT_LE(document.bookmarks().At(i)->range().end, main.Length());
  EXPECT_FALSE(document.modified());
  // The second writing is compared with the first and not with the bytes the document came from,
  // since a file with its sections in another order is accepted too and need not come out as it
  // went in.
  Bytes again = wordhost::WriteDocument(document);
  auto reread = Read(again);
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(wordhost::WriteDocument(*reread), again);
}

// --- Round trips ---

TEST(DocumentFileRoundTripTest, EveryPartOfTheModelReadsBackTheSame) {
  auto original = RichDocument();
  // The document really uses each part, so that comparing them means something.
  ASSERT_EQ(original->inlineShapes().Count(), 2u);
  ASSERT_EQ(original->bookmarks().Count(), 3u);
  ASSERT_EQ(original->hyperlinks().Count(), 2u);
  ASSERT_EQ(original->floatingShapes().Count(), 2u);
  // Each change is applied to a default format and has to make it differ. A change equal to the
  // default would let a property that is dropped from the file go unseen.
  for (const PartialCharFormat& change : EveryPropertyChanged()) {
    CharFormat changed;
    change.ApplyTo(changed);
    ASSERT_FALSE(changed == CharFormat());
  }

  FileError error;
  auto read = Read(wordhost::WriteDocument(*original), &error);
  ASSERT_NE(read, nullptr) << std::string(error.message.begin(), error.message.end());
  ExpectSameDocument(*original, *read);
}

// This complements the comparison by parts: state that ExpectSameDocument does not look at still
// shows here if it reaches the file. The second document is a new one with nothing added, the
// smallest the writer can be given.
TEST(DocumentFileRoundTripTest, WritingWhatWasReadGivesTheSameBytes) {
  // The std::function wrappers give the function and the lambda one common type, which the braced
  // list needs.
  for (auto make :
       {std::function<std::unique_ptr<Document>()>(RichDocument),
        std::function<std::unique_ptr<Document>()>([] { return std::make_unique<Document>(); })}) {
    Bytes written = wordhost::WriteDocument(*make());
    auto read = Read(written);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(wordhost::WriteDocument(*read), written);
  }
}

// Rebuilding a document goes through edits of its own or not, but the reader has to hand it over
// with the flag clear; the first insertion by a caller then sets it.
TEST(DocumentFileRoundTripTest, ADocumentReadIsNotModifiedAndEditsMarkIt) {
  auto read = Read(wordhost::WriteDocument(*RichDocument()));
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->modified());
  read->mainStory().Insert(0, L"x");
  EXPECT_TRUE(read->modified());
}

// Reading must register shapes and bookmarks as moving positions and not as plain numbers.
// Inserting 3 characters at the start takes the first shape from 3 to 6 and the bookmark from
// 4..12 to 7..15.
TEST(DocumentFileRoundTripTest, ReadShapesAndAnchorsStayLive) {
  auto read = Read(wordhost::WriteDocument(*RichDocument()));
  ASSERT_NE(read, nullptr);
  auto shape = read->inlineShapes().At(0);
  // The bookmark was added as "Zeta", so finding it in lower case also shows that names are looked
  // up without regard to case after reading.
  Span zeta = read->bookmarks().Find(L"zeta")->range();
  read->mainStory().Insert(0, L"abc");
  EXPECT_EQ(shape->Start(), 6u);
  EXPECT_EQ(read->bookmarks().Find(L"zeta")->range(), (Span{zeta.start + 3, zeta.end + 3}));
  // Deleting the object's character removes its shape from the collection, which leaves one of the
  // two.
  read->mainStory().Delete(shape->Start(), shape->Start() + 1);
  EXPECT_EQ(read->inlineShapes().Count(), 1u);
}

// --- The bytes themselves ---

// "Hi" in the default formats, everything else empty or default, as FILE-FORMAT.md lays it out.
// clang-format off
const Bytes kTinyDocument = {
    'W', 'H', 'D', 'O', 'C', 1,        // magic, version
    'M', 'A', 'I', 'N', 96, 0, 0, 0,   // main story section, 96 bytes
    1, 0, 0, 0,                        //   one character format:
    0, 0, 0, 0,                        //     no flags
    0, 0, 0, 0,                        //     no underline
    0, 0, 0, 0,                        //     automatic colour
    0x00, 0x00, 0x40, 0x41,            //     12.0 points
    15, 0, 0, 0,                       //     "Times New Roman"
    'T', 0, 'i', 0, 'm', 0, 'e', 0, 's', 0, ' ', 0, 'N', 0, 'e', 0, 'w', 0, ' ', 0,
    'R', 0, 'o', 0, 'm', 0, 'a', 0, 'n', 0,
    1, 0, 0, 0,                        //   one paragraph format:
    0, 0, 0, 0,                        //     no flags
    0, 0, 0, 0,                        //     left aligned
    3, 0, 0, 0, 'H', 0, 'i', 0, 13, 0, //   the text "Hi\r"
    1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, //  one run: 3 characters in format 0
    1, 0, 0, 0, 0, 0, 0, 0,            //   one paragraph, in format 0
    'I', 'N', 'L', 'S', 4, 0, 0, 0, 0, 0, 0, 0,  // no inline shapes
    'B', 'K', 'M', 'K', 4, 0, 0, 0, 0, 0, 0, 0,  // no bookmarks
    'L', 'I', 'N', 'K', 4, 0, 0, 0, 0, 0, 0, 0,  // no hyperlinks
    'S', 'H', 'A', 'P', 4, 0, 0, 0, 0, 0, 0, 0,  // no floating shapes
    'P', 'A', 'G', 'E', 24, 0, 0, 0,             // page setup:
    0x00, 0x00, 0x19, 0x44, 0x00, 0x00, 0x46, 0x44,  //   612 x 792
    0x00, 0x00, 0x90, 0x42, 0x00, 0x00, 0x90, 0x42,  //   top and bottom 72
    0x00, 0x00, 0xB4, 0x42, 0x00, 0x00, 0xB4, 0x42,  //   left and right 90
    'E', 'N', 'D', ' ', 0, 0, 0, 0,                  // end
};
// clang-format on

// Offsets of fields in kTinyDocument.
constexpr size_t kMainAt = 6;
// A section is a 4-byte tag, a u32 length and the contents, so the length is at 6 + 4 and the
// contents start at 14. The next section follows at 14 + 96 = 110, which is kInlineShapesAt.
constexpr size_t kMainLengthAt = 10;
constexpr size_t kCharFormatCountAt = 14;
constexpr size_t kCharFlagsAt = 18;
// Four u32 values of the character format come before it: 18 + 16 = 34. The name's 15 characters
// take 30 bytes from 38, then the paragraph format count at 68 puts the paragraph flags at 72.
constexpr size_t kFontNameLengthAt = 34;
constexpr size_t kParagraphFlagsAt = 72;
constexpr size_t kTextLengthAt = 80;
constexpr size_t kTextAt = 84;
// The text takes three 2-byte characters from 84, so its runs are counted at 90. A change to the
// sample text or font name moves this offset and those after it.
constexpr size_t kRunCountAt = 90;
constexpr size_t kRunLengthAt = 94;
constexpr size_t kRunFormatAt = 98;
constexpr size_t kParagraphCountAt = 102;
constexpr size_t kParagraphIndexAt = 106;
constexpr size_t kInlineShapesAt = 110;
constexpr size_t kInlineShapeCountAt = 118;
constexpr size_t kBookmarksAt = 122;
// Four empty collections of 12 bytes each lie between 110 and here. The page setup's values start
// 8 bytes further on, after tag and length.
constexpr size_t kPageSetupAt = 158;
constexpr size_t kEndAt = 190;

// The given pieces [from, to) of source, one after another.
Bytes Pieces(const Bytes& source, std::initializer_list<std::pair<size_t, size_t>> pieces) {
  // at() checks the range, so a wrong offset throws and fails the test instead of copying bytes
  // from outside the source.
  Bytes bytes;
  for (const auto& piece : pieces) {
    for (size_t i = piece.first; i < piece.second; ++i) bytes.push_back(source.at(i));
  }
  return bytes;
}

// kObjectDocument is built through this overload before the tests start, which works because
// kTinyDocument is defined earlier in the same file and so is initialised first.
Bytes Pieces(std::initializer_list<std::pair<size_t, size_t>> pieces) {
  return Pieces(kTinyDocument, pieces);
}

// The bytes with the u32 at the given offset changed.
Bytes Patched(Bytes bytes, size_t at, uint32_t value) {
  // Lowest byte first, as the format stores its numbers: 0x41280000 becomes 00 00 28 41. The bytes
  // come in by value, so the shared sample stays unchanged and each case starts from the same
  // file.
  for (size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

// Takes parts of differing origin, slices of a sample next to bytes written out, so a file can be
// composed with one section replaced.
Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// "H", an embedded object of 144 x 72 points, "i", as FILE-FORMAT.md's second example lays it out:
// kTinyDocument's formats and sections after the shapes, with a text, shapes and sizes of its own.
// clang-format off
const Bytes kObjectDocument = Joined({
    Pieces({{0, kMainAt}}),
    {'M', 'A', 'I', 'N', 98, 0, 0, 0},
    Pieces({{kCharFormatCountAt, kTextLengthAt}}),        // the formats
    {4, 0, 0, 0, 'H', 0, 1, 0, 'i', 0, 13, 0,              // the text "H\x01i\r"
     1, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,                   // one run: 4 characters in format 0
     1, 0, 0, 0, 0, 0, 0, 0},                              // one paragraph, in format 0
    {'I', 'N', 'L', 'S', 38, 0, 0, 0,
     1, 0, 0, 0,                                           // one inline shape:
     1, 0, 0, 0, 1, 0, 0, 0,                               //   at 1, type 1
     0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0xC8, 0x42,       //   scales 100 %
     5, 0, 0, 0, 'C', 0, 't', 0, 'l', 0, '.', 0, '1', 0,   //   "Ctl.1"
     0, 0, 0, 0},                                          //   no payload
    {'I', 'N', 'S', 'Z', 12, 0, 0, 0,
     1, 0, 0, 0,                                           // one natural size:
     0x00, 0x00, 0x10, 0x43, 0x00, 0x00, 0x90, 0x42},      //   144 x 72
    Pieces({{kBookmarksAt, kTinyDocument.size()}}),        // BKMK, LINK, SHAP, PAGE, END
});
// clang-format on

// Offsets in kObjectDocument.
constexpr size_t kSizesAt = 158;
// The text is one character longer than in kTinyDocument, so MAIN holds 98 bytes and ends at 112.
// The shapes take 8 + 38 bytes up to 158, where INSZ starts; its count is 8 bytes further on, then
// width and height.
constexpr size_t kSizeCountAt = 166;
constexpr size_t kSizeWidthAt = 170;
constexpr size_t kSizeHeightAt = 174;
// From here to the end the bytes are the 76 that kTinyDocument has from kBookmarksAt on, which
// gives the 254 bytes that the test of this sample expects.
constexpr size_t kObjectBookmarksAt = 178;

// Adding the shape at 1 inserts its character between "H" and "i", so the story holds 4 characters
// with the final mark.
std::unique_ptr<Document> ObjectDocument() {
  auto document = std::make_unique<Document>();
  document->mainStory().Insert(0, L"Hi");
  InlineShapeData data = ShapeData(1, 100.0f, 100.0f, L"Ctl.1", {});
  data.naturalSize = {144.0f, 72.0f};
  document->inlineShapes().Add(1, data);
  return document;
}

// Copies the bits instead of converting the value, so a negative zero, an infinity or a NaN
// reaches the file as it is. memcpy is the defined way to do this in C++; a pointer cast would
// break the aliasing rules.
uint32_t BitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The inserted text goes before the paragraph mark that a new document already has, which gives
// "Hi" and the mark.
std::unique_ptr<Document> TinyDocument() {
  auto document = std::make_unique<Document>();
  document->mainStory().Insert(0, L"Hi");
  return document;
}

TEST(DocumentFileBytesTest, ATinyDocumentIsWrittenAsDocumented) {
  // Checks the offsets before they are used: END is the last section, 8 bytes with no contents, so
  // the size has to be 190 + 8.
  ASSERT_EQ(kTinyDocument.size(), kEndAt + 8);
  EXPECT_EQ(wordhost::WriteDocument(*TinyDocument()), kTinyDocument);
}

// An edit to the tiny document, and the single u32 of its file that this edit must change.
struct PlaceCase {
  const char* name;
  std::function<void(Document&)> edit;
  size_t at;  // of the u32 that changes in kTinyDocument
  uint32_t value;
};

// The change covers the final mark too. If it stopped before it, the file would need a second
// format and a second run, and would no longer differ from kTinyDocument in one value. The lambda
// copies the change because it runs after this function has returned.
PlaceCase CharCase(const char* name, PartialCharFormat change, size_t at, uint32_t value) {
  auto edit = [change](Document& d) {
    d.mainStory().ApplyFormat(0, d.mainStory().Length(), change);
  };
  return {name, edit, at, value};
}

PlaceCase ParagraphCase(const char* name, PartialParagraphFormat change, size_t at,
                        uint32_t value) {
  // The document has one paragraph, so formatting it at 0 replaces the only paragraph format and
  // adds none.
  auto edit = [change](Document& d) { d.mainStory().ApplyParagraphFormat(0, 0, change); };
  return {name, edit, at, value};
}

// The whole file is compared with the patched sample, so a value must appear at its place and
// nothing else may move. The font name has no case here: another name changes lengths as well and
// is not a change of one u32.
TEST(DocumentFileBytesTest, EachValueHasItsDocumentedPlace) {
  std::vector<PlaceCase> cases;
  // Parallel to EveryPropertyChanged. The 0 at index 2 stands for the underline, which is stored
  // as a number of its own and is skipped in the loop below.
  const uint32_t flagBits[] = {1u << 0, 1u << 1, 0,       1u << 2, 1u << 3,
                               1u << 4, 1u << 5, 1u << 6, 1u << 7, 1u << 8};
  const std::vector<PartialCharFormat> changes = EveryPropertyChanged();
  for (size_t i = 0; i < std::size(flagBits); ++i) {
    if (flagBits[i]) cases.push_back(CharCase("flag", changes[i], kCharFlagsAt, flagBits[i]));
  }
  cases.push_back(CharCase("underline", changes[2], kCharFlagsAt + 4, 3));
  cases.push_back(CharCase("colour", changes[10], kCharFlagsAt + 8, 6));
  cases.push_back(CharCase("size", changes[12], kCharFlagsAt + 12, 0x41280000));  // 10.5
  cases.push_back(ParagraphCase("page break", Paragraph(0, true), kParagraphFlagsAt, 1));
  cases.push_back(ParagraphCase("alignment", Paragraph(3, false), kParagraphFlagsAt + 4, 3));
  // The right margin is the last of six floats, at 158 + 8 + 5 * 4 = 186. The other fields keep
  // their defaults, so 90 becoming 1.0 is the only difference.
  cases.push_back({"right margin",
                   [](Document& d) {
                     wordhost::PageSetup page;
                     page.rightMargin = 1.0f;
                     d.SetPageSetup(page);
                   },
                   kPageSetupAt + 8 + 20, 0x3F800000});
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " at " << c.at);
    auto document = TinyDocument();
    c.edit(*document);
    EXPECT_EQ(wordhost::WriteDocument(*document), Patched(kTinyDocument, c.at, c.value));
  }
}

// Reading is checked against fixed bytes as well. A round trip alone would pass if writer and
// reader shared the same mistake.
TEST(DocumentFileBytesTest, TheDocumentedBytesReadAsTheTinyDocument) {
  auto read = Read(kTinyDocument);
  ASSERT_NE(read, nullptr);
  ExpectSameDocument(*TinyDocument(), *read);
}

TEST(DocumentFileBytesTest, NaturalSizesAreWrittenAndReadAsDocumented) {
  ASSERT_EQ(kObjectDocument.size(), 254u);
  EXPECT_EQ(wordhost::WriteDocument(*ObjectDocument()), kObjectDocument);
  auto read = Read(kObjectDocument);
  ASSERT_NE(read, nullptr);
  ExpectSameDocument(*ObjectDocument(), *read);
}

// Here INSZ stands before both the text and the shapes it belongs to, so sizes can be matched with
// shapes only once all sections have been read.
TEST(DocumentFileBytesTest, NaturalSizesMayComeBeforeTheirShapes) {
  auto read = Read(Pieces(kObjectDocument, {{0, kMainAt},
                                            {kSizesAt, kObjectBookmarksAt},
                                            {kMainAt, kSizesAt},
                                            {kObjectBookmarksAt, kObjectDocument.size()}}));
  ASSERT_NE(read, nullptr);
  ExpectSameDocument(*ObjectDocument(), *read);
}

// Files written before natural sizes were kept have no such section.
TEST(DocumentFileBytesTest, ShapesWithoutNaturalSizesHaveTheDefaultSize) {
  // Leaves out the bytes from 158 to 178, the whole INSZ section. Its absence is accepted, whereas
  // one with the wrong count is refused.
  auto read =
      Read(Pieces(kObjectDocument, {{0, kSizesAt}, {kObjectBookmarksAt, kObjectDocument.size()}}));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->inlineShapes().Count(), 1u);
  const wordhost::BoxSize size = read->inlineShapes().At(0)->data().naturalSize;
  EXPECT_EQ(size.width, 96.0f);
  EXPECT_EQ(size.height, 72.0f);
  EXPECT_EQ(read->inlineShapes().At(0)->data().progId, L"Ctl.1");
}

TEST(DocumentFileBytesTest, UnknownSectionsAreSkipped) {
  // A complete section with a tag the reader does not know and 3 bytes of contents. Its length is
  // all that the reader needs to step over it. It is tried before the first section, between two
  // others and right before the end.
  const Bytes unknown = {'X', 'T', 'R', 'A', 3, 0, 0, 0, 9, 9, 9};
  for (size_t at : {kMainAt, kPageSetupAt, kEndAt}) {
    Bytes bytes = kTinyDocument;
    bytes.insert(bytes.begin() + at, unknown.begin(), unknown.end());
    auto read = Read(bytes);
    ASSERT_NE(read, nullptr) << "unknown section at " << at;
    ExpectSameDocument(*TinyDocument(), *read);
  }
}

// A missing collection reads as an empty one. The text is the exception: without it a file is
// refused, as the refusal tests show.
TEST(DocumentFileBytesTest, SectionsMayComeInAnyOrderAndAllButTheTextMayBeMissing) {
  // The page setup first, then the text; no collections at all.
  Bytes bytes = Pieces({{0, kMainAt},
                        {kPageSetupAt, kEndAt},
                        {kMainAt, kInlineShapesAt},
                        {kEndAt, kTinyDocument.size()}});
  auto read = Read(bytes);
  ASSERT_NE(read, nullptr);
  ExpectSameDocument(*TinyDocument(), *read);
}

// --- Refused input ---

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The full message is compared, so a file refused for another reason than the intended one fails
// the test. Narrowing makes a mismatch readable in the output and loses nothing for the ASCII
// messages used here.
void ExpectRefused(const Bytes& bytes, const std::wstring& message) {
  FileError error;
  EXPECT_EQ(Read(bytes, &error), nullptr);
  EXPECT_EQ(Narrow(error.message), Narrow(message));
}

const std::wstring kNotADocument = L"The file is not a document of this host.";

// Completes the sentence the reader builds: "its version is not valid" becomes "The file is
// damaged: its version is not valid."
std::wstring Damaged(const std::wstring& problem) {
  return L"The file is damaged: " + problem + L".";
}

TEST(DocumentFileRefusalTest, ForeignAndEmptyFilesAreNotDocuments) {
  const char text[] = "Dear reader,\r\nthis is a letter.\r\n";
  // The -1 leaves out the terminating null of the literal, which is not part of the text.
  ExpectRefused(Bytes(text, text + sizeof text - 1), kNotADocument);
  ExpectRefused(Bytes(), kNotADocument);
  ExpectRefused(Bytes{'W', 'H', 'D', 'O', 'X', 1}, kNotADocument);
  // A null pointer with size 0 and no error object is a permitted call and yields no document.
  EXPECT_EQ(wordhost::ReadDocument(nullptr, 0, nullptr), nullptr);
}

// Byte 5 is the version. Version 2 gets a message that does not call the file damaged, because it
// may be sound for a host that knows it; version 0 is treated as damage.
TEST(DocumentFileRefusalTest, HeaderProblemsHaveTheirOwnMessages) {
  Bytes later = kTinyDocument;
  later[5] = 2;
  ExpectRefused(later,
                L"The file was saved by a later version of this host, which this one cannot read.");
  Bytes zero = kTinyDocument;
  zero[5] = 0;
  ExpectRefused(zero, Damaged(L"its version is not valid"));
}

// Cuts that fall exactly between two sections are included. With 190 bytes only the END section is
// gone and the rest is whole, yet the file is refused: END is how the reader knows it has
// everything.
TEST(DocumentFileRefusalTest, EveryTruncationIsRefused) {
  for (size_t length = 0; length < kTinyDocument.size(); ++length) {
    FileError error;
    EXPECT_EQ(wordhost::ReadDocument(kTinyDocument.data(), length, &error), nullptr) << length;
    // rfind with position 0 tests for a prefix. Short cuts may be called foreign and longer ones
    // damaged, and both messages begin this way.
    EXPECT_EQ(error.message.rfind(L"The file is ", 0), 0u) << length;
  }
}

// problem is the inner part of the message; the loops put it into Damaged before comparing.
struct DamageCase {
  const char* name;
  Bytes bytes;
  std::wstring problem;
};

TEST(DocumentFileRefusalTest, AbsurdCountsAndBrokenStructureAreRefused) {
  // Everything up to END, then the page setup again and END, so the second PAGE is well formed and
  // only its repetition is wrong.
  Bytes twice = Pieces({{0, kEndAt}, {kPageSetupAt, kTinyDocument.size()}});
  Bytes withoutText = Pieces({{0, kMainAt}, {kInlineShapesAt, kTinyDocument.size()}});
  Bytes trailing = kTinyDocument;
  trailing.push_back(0);
  // END claims one byte and has it, which makes its contents the fault. The "end length" case
  // claims one byte with none there and so counts as ending too early.
  Bytes longEnd = Patched(trailing, kEndAt + 4, 1);
  // The section's length goes from 4 to 5 and a byte is inserted after its count of 0. The section
  // is then consistent with the file around it, but one byte remains once its items are read.
  Bytes leftOver = Patched(kTinyDocument, kInlineShapeCountAt - 4, 5);
  leftOver.insert(leftOver.begin() + kInlineShapeCountAt + 4, 0);

  const std::wstring tooLarge = L"holds a count too large for its length";
  // The large counts probe arithmetic as well as size: 0x40000000 runs of 8 bytes come to 2^33,
  // which is 0 in 32 bits, so a check on a 32-bit product would let them pass. The "final mark"
  // patch overwrites the last two characters with "i", so the text becomes "Hii" without a mark.
  const DamageCase cases[] = {
      {"section length", Patched(kTinyDocument, kMainLengthAt, 0xFFFFFFFF), L"it ends too early"},
      {"character formats", Patched(kTinyDocument, kCharFormatCountAt, 0xFFFFFFFF),
       L"the MAIN section " + tooLarge},
      {"font name", Patched(kTinyDocument, kFontNameLengthAt, 0x7FFFFFFF),
       L"the MAIN section " + tooLarge},
      {"text", Patched(kTinyDocument, kTextLengthAt, 0xFFFFFFFF), L"the MAIN section " + tooLarge},
      {"runs", Patched(kTinyDocument, kRunCountAt, 0x40000000), L"the MAIN section " + tooLarge},
      {"paragraphs", Patched(kTinyDocument, kParagraphCountAt, 0xFFFFFFFF),
       L"the MAIN section " + tooLarge},
      {"inline shapes", Patched(kTinyDocument, kInlineShapeCountAt, 0xFFFFFFFF),
       L"the INLS section " + tooLarge},
      {"character flags", Patched(kTinyDocument, kCharFlagsAt, 0x80000000),
       L"the MAIN section holds unknown flags"},
      {"paragraph flags", Patched(kTinyDocument, kParagraphFlagsAt, 2),
       L"the MAIN section holds unknown flags"},
      {"end length", Patched(kTinyDocument, kEndAt + 4, 1), L"it ends too early"},
      {"section twice", twice, L"the PAGE section appears twice"},
      {"text missing", withoutText, L"its text is missing"},
      {"bytes after the end", trailing, L"bytes follow its end"},
      {"bytes in the end", longEnd, L"its end is not valid"},
      {"bytes left in a section", leftOver, L"the INLS section has bytes left over"},
      {"run length", Patched(kTinyDocument, kRunLengthAt, 0xFFFFFFFF),
       L"a run goes past the end of its text"},
      {"run format", Patched(kTinyDocument, kRunFormatAt, 5),
       L"a run names a missing character format"},
      {"paragraph format", Patched(kTinyDocument, kParagraphIndexAt, 1),
       L"a paragraph names a missing paragraph format"},
      {"final mark", Patched(kTinyDocument, kTextAt + 2, 0x00690069),
       L"a text does not end with a paragraph mark"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(c.bytes, Damaged(c.problem));
  }
}

// An INSZ section holding count, then the values.
Bytes SizeSection(uint32_t count, std::initializer_list<float> values) {
  // The count is passed apart from the values so that the two can disagree. Patching four zero
  // bytes at 0 is used as the way to write a u32.
  Bytes contents = Patched(Bytes(4), 0, count);
  for (float value : values) contents = Joined({contents, Patched(Bytes(4), 0, BitsOf(value))});
  // The length is taken from the actual contents, so the section fits the file even when its count
  // is wrong: one width and height give 4 + 8 = 12.
  return Joined({{'I', 'N', 'S', 'Z'},
                 Patched(Bytes(4), 0, static_cast<uint32_t>(contents.size())),
                 contents});
}

// kObjectDocument with section in place of its INSZ section.
Bytes WithSizeSection(const Bytes& section) {
  return Joined({Pieces(kObjectDocument, {{0, kSizesAt}}), section,
                 Pieces(kObjectDocument, {{kObjectBookmarksAt, kObjectDocument.size()}})});
}

TEST(DocumentFileRefusalTest, NaturalSizesMustMatchTheShapesAndBeSizes) {
  // Shows that the helpers rebuild the sample exactly, so in the cases below only the intended
  // value differs.
  ASSERT_EQ(WithSizeSection(SizeSection(1, {144.0f, 72.0f})), kObjectDocument);
  const std::wstring mismatch = L"the INSZ section does not match the inline shapes";
  const std::wstring notASize = L"the INSZ section holds a size that is not valid";
  // The first three sections are sound in themselves and fail only against the number of shapes.
  // In the last two the section contradicts itself: a count of 2 with room for one size, and a
  // third float that leaves 4 bytes unread.
  std::vector<DamageCase> cases = {
      {"no size", WithSizeSection(SizeSection(0, {})), mismatch},
      {"a size too many", WithSizeSection(SizeSection(2, {144, 72, 144, 72})), mismatch},
      {"sizes without shapes",
       Joined({Pieces({{0, kBookmarksAt}}), SizeSection(1, {144, 72}),
               Pieces({{kBookmarksAt, kTinyDocument.size()}})}),
       mismatch},
      {"count past the section", Patched(kObjectDocument, kSizeCountAt, 2),
       L"the INSZ section holds a count too large for its length"},
      {"bytes left over", WithSizeSection(SizeSection(1, {144, 72, 0})),
       L"the INSZ section has bytes left over"},
  };
  // NaN is listed because every ordered comparison with it is false, so a check for too small or
  // too large alone would accept it. 1584.5 is just past the limit, and the negative zero has a
  // bit pattern other than 0.
  const float notSizes[] = {0.0f, -0.0f, -144.0f, std::nanf(""), HUGE_VALF, 1584.5f, 1e30f};
  for (float value : notSizes) {
    // One dimension is damaged while the other stays valid, so width and height each need their
    // own check.
    cases.push_back({"width", Patched(kObjectDocument, kSizeWidthAt, BitsOf(value)), notASize});
    cases.push_back({"height", Patched(kObjectDocument, kSizeHeightAt, BitsOf(value)), notASize});
  }
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << Narrow(c.problem));
    ExpectRefused(c.bytes, Damaged(c.problem));
  }
}

TEST(DocumentFileRefusalTest, NaturalSizesUpTo22InchesAreNotRefused) {
  // 22 inches at 72 points each are 1584, the limit itself, which is still accepted. The small and
  // the uneven sizes must come back exactly, without being raised or rounded.
  const wordhost::BoxSize sizes[] = {{1584.0f, 1584.0f}, {0.01f, 1.0f}, {225.01417f, 75.0f}};
  for (const wordhost::BoxSize& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    auto read = Read(WithSizeSection(SizeSection(1, {size.width, size.height})));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->inlineShapes().At(0)->data().naturalSize.width, size.width);
    EXPECT_EQ(read->inlineShapes().At(0)->data().naturalSize.height, size.height);
  }
}

// Each shape, bookmark and hyperlink is a live position that later insertions move: a file may not
// hold so many that rebuilding the document would take the host for ever.
TEST(DocumentFileRefusalTest, TooManyBookmarksAreRefused) {
  // The limit and one more. Each bookmark gets its own name, since two with the same name would be
  // a different problem. The writer does not refuse the larger document; the reader does.
  for (size_t count : {size_t(10000), size_t(10001)}) {
    Document document;
    document.mainStory().Insert(0, L"marked text");
    for (size_t i = 0; i < count; ++i) document.bookmarks().Add(L"b" + std::to_wstring(i), {0, 6});
    FileError error;
    const bool read = Read(wordhost::WriteDocument(document), &error) != nullptr;
    EXPECT_EQ(read, count == 10000) << count;
    if (!read) {
      // Searched for within the message and not compared whole, so the words around it are left
      // open.
      EXPECT_NE(error.message.find(L"holds more items than a document of this host may have"),
                std::wstring::npos)
          << count;
    }
  }
}

// For each byte, either the reader refuses with a message or the result passes ExpectSound. No
// particular outcome is expected of a single flip, only that nothing in between happens.
TEST(DocumentFileRefusalTest, EveryByteFlipIsRefusedOrReadsASoundDocument) {
  auto document = std::make_unique<Document>();
  // Kept small because the file is read three times per byte, yet it has an item in every
  // collection. With the shape at 1 the story has 5 characters, and the bookmark and the link lie
  // within them.
  Append(document->mainStory(), L"a\rb", Bold());
  document->inlineShapes().Add(1, ShapeData(3, 90.0f, 110.0f, L"P", {5}));
  document->bookmarks().Add(L"B", {0, 2});
  document->hyperlinks().Add({2, 4}, L"h");
  Append(document->floatingShapes().Add({1, 2, 3, 4}, true)->textFrame, L"f", Italic());
  const Bytes original = wordhost::WriteDocument(*document);

  size_t refused = 0;
  for (size_t at = 0; at < original.size(); ++at) {
    // The masks flip the lowest bit, the highest bit and the whole byte: a value off by one, one
    // that turns huge or negative, and one that is entirely different.
    for (uint8_t mask : {0x01, 0x80, 0xFF}) {
      SCOPED_TRACE(testing::Message() << "byte " << at << " xor " << int(mask));
      Bytes bytes = original;
      bytes[at] ^= mask;
      FileError error;
      auto read = Read(bytes, &error);
      if (read) {
        ExpectSound(*read);
      } else {
        ++refused;
        EXPECT_FALSE(error.message.empty());
      }
    }
  }
  // Both outcomes happen: flips in the structure are refused, flips in text or values are not.
  EXPECT_GT(refused, 0u);
  EXPECT_LT(refused, 3 * original.size());
}

// --- What the content of a document must satisfy ---

struct ContentCase {
  const char* name;
  // Edits a copy of sound content. The tests work on the content directly and need no bytes, so
  // they reach states such as a backward range without composing a file.
  std::function<void(wordhost::DocumentContent&)> damage;
  std::wstring problem;
};

TEST(DocumentContentTest, InconsistentContentIsFound) {
  // Each case makes one edit. Shape positions must rise strictly, so repeating the last shape
  // counts as out of order. Making the first character a mark gives five paragraphs for four
  // formats. "ALPHA" clashes with "alpha" because names are compared without regard to case.
  const ContentCase cases[] = {
      {"empty text", [](auto& c) { c.mainStory.text.clear(); },
       L"a text does not end with a paragraph mark"},
      {"a new paragraph", [](auto& c) { c.mainStory.text[0] = wordhost::kParagraphMark; },
       L"the paragraph formats do not match the paragraphs"},
      {"short runs", [](auto& c) { c.mainStory.runs.pop_back(); },
       L"the formatted runs do not cover their text"},
      {"empty run",
       [](auto& c) {
         c.mainStory.runs.push_back({0, 0});
       },
       L"a run of formatted text is empty"},
      {"frame text", [](auto& c) { c.floatingShapes[1].textFrame.text += L"x"; },
       L"a text does not end with a paragraph mark"},
      {"shape off its character", [](auto& c) { ++c.inlineShapes[0].position; },
       L"an inline shape is not on its character"},
      {"shape past the end", [](auto& c) { c.inlineShapes[0].position = 100000; },
       L"an inline shape is not on its character"},
      {"shapes out of order", [](auto& c) { std::swap(c.inlineShapes[0], c.inlineShapes[1]); },
       L"the inline shapes are out of order"},
      {"the same shape twice", [](auto& c) { c.inlineShapes.push_back(c.inlineShapes.back()); },
       L"the inline shapes are out of order"},
      {"bookmark past the end", [](auto& c) { c.bookmarks[0].range.end = 100000; },
       L"a bookmark is outside the text"},
      {"bookmark backwards",
       [](auto& c) {
         c.bookmarks[0].range = {5, 4};
       },
       L"a bookmark is outside the text"},
      {"bookmark names", [](auto& c) { c.bookmarks[2].name = L"ALPHA"; },
       L"two bookmarks have the same name"},
      {"hyperlink past the end", [](auto& c) { c.hyperlinks[1].range.start = 100000; },
       L"a hyperlink is outside the text"},
  };
  const wordhost::DocumentContent sound = wordhost::CaptureDocument(*RichDocument());
  // An empty string means no problem was found. The undamaged content has to pass first, or the
  // cases would prove nothing about their edits.
  ASSERT_EQ(Narrow(wordhost::FindProblem(sound)), "");
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps one edit from showing up in the next.
    wordhost::DocumentContent content = sound;
    c.damage(content);
    EXPECT_EQ(Narrow(wordhost::FindProblem(content)), Narrow(c.problem));
  }
}

// --- Files on disk ---

class DocumentFileOnDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    // The process id keeps test processes running at the same time out of each other's folder.
    // CreateDirectoryW fails if the folder exists, so a test does not start among files left by
    // another.
    folder_ = std::wstring(temp) + L"wordhost-file-test-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    path_ = folder_ + L"\\doc.whd";
  }

  void TearDown() override {
    // Files go first because RemoveDirectoryW removes only an empty folder. Attributes are reset
    // before deleting, since DeleteFileW fails on a read-only file.
    for (const std::wstring& name : FileNames()) {
      std::wstring path = folder_ + L"\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(folder_.c_str());
  }

  // Lists whatever is in the folder, so a test that expects only doc.whd also notices a helper
  // file that saving left behind. If the search cannot start, the list is empty.
  std::vector<std::wstring> FileNames() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    // The loop tests at its end because FindFirstFileW has already delivered the first entry.
    do {
      std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }

  void WriteRaw(const Bytes& bytes) {
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Closed before the assertion, which would otherwise return with the file still open and block
    // its deletion in TearDown.
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size());
  }

  std::wstring folder_;
  std::wstring path_;
};

TEST_F(DocumentFileOnDiskTest, ASavedDocumentLoadsBackUnmodifiedLeavingOnlyItsFile) {
  auto original = RichDocument();
  FileError error;
  ASSERT_TRUE(wordhost::SaveDocumentFile(*original, path_, &error)) << Narrow(error.message);
  auto loaded = wordhost::LoadDocumentFile(path_, &error);
  ASSERT_NE(loaded, nullptr) << Narrow(error.message);
  ExpectSameDocument(*original, *loaded);
  EXPECT_FALSE(loaded->modified());
  EXPECT_EQ(FileNames(), std::vector<std::wstring>{L"doc.whd"});
}

// The first document's file is much longer than the second's. If saving only wrote over the
// beginning, bytes would remain after the end and loading would refuse the file.
TEST_F(DocumentFileOnDiskTest, SavingReplacesTheFile) {
  ASSERT_TRUE(wordhost::SaveDocumentFile(*RichDocument(), path_, nullptr));
  ASSERT_TRUE(wordhost::SaveDocumentFile(*TinyDocument(), path_, nullptr));
  auto loaded = wordhost::LoadDocumentFile(path_, nullptr);
  ASSERT_NE(loaded, nullptr);
  ExpectSameDocument(*TinyDocument(), *loaded);
  EXPECT_EQ(FileNames(), std::vector<std::wstring>{L"doc.whd"});
}

TEST_F(DocumentFileOnDiskTest, AFailedSaveKeepsThePreviousFile) {
  ASSERT_TRUE(wordhost::SaveDocumentFile(*TinyDocument(), path_, nullptr));
  FileError error;
  {
    // Someone reading the file without letting it be replaced.
    HANDLE reader = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(wordhost::SaveDocumentFile(*RichDocument(), path_, &error));
    CloseHandle(reader);
  }
  // Only the start is compared, up to the path; what the message says after it is left open.
  EXPECT_EQ(error.message.rfind(L"The document could not be saved as " + path_, 0), 0u)
      << Narrow(error.message);
  // The handle is closed by now. The old contents must still be complete, and the folder must hold
  // no remains of the failed attempt.
  auto loaded = wordhost::LoadDocumentFile(path_, nullptr);
  ASSERT_NE(loaded, nullptr);
  ExpectSameDocument(*TinyDocument(), *loaded);
  EXPECT_EQ(FileNames(), std::vector<std::wstring>{L"doc.whd"});
}

TEST_F(DocumentFileOnDiskTest, SavingIntoAMissingFolderFails) {
  FileError error;
  // The save must not create the folder, which the empty listing at the end confirms.
  std::wstring path = folder_ + L"\\missing\\doc.whd";
  EXPECT_FALSE(wordhost::SaveDocumentFile(*TinyDocument(), path, &error));
  EXPECT_EQ(error.message.rfind(L"The document could not be saved as " + path, 0), 0u);
  EXPECT_TRUE(FileNames().empty());
}

TEST_F(DocumentFileOnDiskTest, LoadingRefusesMissingForeignAndOversizedFiles) {
  FileError error;
  // Nothing has been saved in this test yet, so the path names no file. This failure has a message
  // of its own, apart from those about contents.
  EXPECT_EQ(wordhost::LoadDocumentFile(path_, &error), nullptr);
  EXPECT_EQ(error.message.rfind(L"The file " + path_ + L" could not be opened", 0), 0u);

  WriteRaw(Bytes{'h', 'e', 'l', 'l', 'o'});
  EXPECT_EQ(wordhost::LoadDocumentFile(path_, &error), nullptr);
  EXPECT_EQ(Narrow(error.message), Narrow(kNotADocument));

  {
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    // Moving the pointer and setting the end there gives the file its length without writing that
    // many bytes.
    size.QuadPart = static_cast<LONGLONG>(wordhost::kMaxDocumentFileSize) + 1;
    EXPECT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
  }
  EXPECT_EQ(wordhost::LoadDocumentFile(path_, &error), nullptr);
  // The contents are no document either, so getting this message and not kNotADocument shows that
  // the size is judged before the contents.
  EXPECT_EQ(Narrow(error.message), "The file is too large to be a document of this host.");
}

}  // namespace
