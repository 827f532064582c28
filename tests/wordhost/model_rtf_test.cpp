// RTF documents opened as the host's documents: their text and paragraphs, the formatting the host
// keeps, their bookmarks, what is read past, and malformed files refused with a message.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Document.h"
#include "DocumentFile.h"
#include "StoryChars.h"

namespace {

using wordhost::CharFormat;
using wordhost::Document;
using wordhost::FileError;
using wordhost::Span;

// The buffer is gone once this returns, while the callers go on using the document.
std::unique_ptr<Document> Open(const std::string& rtf, FileError* error = nullptr) {
  // A buffer of exactly the file's size, so that a read past its end reads nothing of the test's.
  const std::vector<uint8_t> bytes(rtf.begin(), rtf.end());
  return wordhost::ReadDocument(bytes.data(), bytes.size(), error);
}

std::wstring TextOf(const std::string& rtf) {
  FileError error;
  std::unique_ptr<Document> document = Open(rtf, &error);
  // A refusal is returned as text, so a failing comparison prints the reader's message instead of
  // crashing on a null document.
  if (!document) return L"<refused: " + error.message + L">";
  return document->mainStory().Characters();
}

// --- Text ---

struct TextCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // or underscores.
  const char* what;
  // A std::string rather than a pointer, so that a case can hold a NUL byte. Such a case must give
  // its length: "{\rtf1 x}" is 9 bytes, and CR, LF and NUL make 12.
  std::string rtf;
  // Includes the final paragraph mark, which is there even for an empty document.
  std::wstring text;
};

class RtfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfText, ReadsAsWordShowsIt) { EXPECT_EQ(TextOf(GetParam().rtf), GetParam().text); }

const TextCase kTextCases[] = {
    {"PlainText", "{\\rtf1\\ansi Hello}", L"Hello\r"},
    {"EmptyDocument", "{\\rtf1}", L"\r"},
    {"Paragraphs", "{\\rtf1 One\\par Two}", L"One\rTwo\r"},
    {"LastParIsTheFinalMark", "{\\rtf1 One\\par Two\\par}", L"One\rTwo\r"},
    {"EmptyLastParagraph", "{\\rtf1 One\\par\\par}", L"One\r\r"},
    {"LineBreaksInTheFileAreNotText", "{\\rtf1 Hel\r\nlo\n}", L"Hello\r"},
    {"BackslashLineBreakIsPar", "{\\rtf1 a\\\nb}", L"a\rb\r"},
    {"OneSpaceEndsAControlWord", "{\\rtf1 \\b  two\\b0 x}", L" twox\r"},
    {"EscapedSpecialCharacters", "{\\rtf1 a\\\\b\\{c\\}}", L"a\\b{c}\r"},
    {"HexEscapeInTheAnsiCodePage", "{\\rtf1\\ansi caf\\'e9 \\'80}", L"caf\u00e9 \u20ac\r"},
    {"HexEscapeInTheNamedCodePage", "{\\rtf1\\ansi\\ansicpg1251 \\'c0}", L"\u0410\r"},
    {"UnicodeSkipsOneStandIn", "{\\rtf1 \\u8364?x}", L"\u20acx\r"},
    {"UnicodeSkipsUcStandIns", "{\\rtf1\\uc2 \\u8364\\'80\\'81x}", L"\u20acx\r"},
    {"UnicodeWithoutStandIn", "{\\rtf1\\uc0 \\u8364 x}", L"\u20acx\r"},
    {"NegativeUnicode", "{\\rtf1 \\u-3913?}", L"\uf0b7\r"},
    {"StandInsEndWithTheGroup", "{\\rtf1\\uc3 {\\u8364}ab}", L"\u20acab\r"},
    {"ControlWordIsOneStandIn", "{\\rtf1 \\u8364\\bullet x}", L"\u20acx\r"},
    {"Breaks", "{\\rtf1 a\\line b\\tab c\\page d}",
     L"a\x0b"
     L"b\tc\x0c"
     L"d\r"},
    {"TabByte", "{\\rtf1 a\tb}", L"a\tb\r"},
    {"SpecialSymbols", "{\\rtf1 a\\~b\\-c\\_d\\emdash\\bullet}", L"a\u00a0bc\u2011d\u2014\u2022\r"},
    {"Quotes", "{\\rtf1 \\ldblquote x\\rdblquote  \\lquote y\\rquote}",
     L"\u201cx\u201d \u2018y\u2019\r"},
    {"TablesAreTabsAndParagraphs", "{\\rtf1\\trowd\\intbl A\\cell B\\cell\\row C}", L"A\tB\t\rC\r"},
    {"KnownDestinationsAreSkipped",
     "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 "
     "Normal;}}{\\info{\\title T}{\\author A}}{\\header H}{\\footer F}{\\pict 0102}Body}",
     L"Body\r"},
    {"StarredDestinationsAreSkippedWithTheirGroups",
     "{\\rtf1{\\*\\generator W;}{\\*\\unknown {nested {deep \\par}} x}Body}", L"Body\r"},
    {"StarOnlyMarksAGroupStart", "{\\rtf1 a\\*b}", L"ab\r"},
    {"UnknownControlWordsAreIgnored", "{\\rtf1\\foo\\bar12 Te\\baz-3 xt}", L"Text\r"},
    {"FieldResultStays", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt Link}}}",
     L"Link\r"},
    {"BinaryDataIsSkipped", "{\\rtf1{\\pict\\bin4 }{\\}}ok}", L"ok\r"},
    {"ControlCharactersAreNotText", "{\\rtf1 a\\'01\\'0d\\'13b\\u21?c}", L"abc\r"},
    {"NulAndLineBreaksMayFollowTheEnd", std::string("{\\rtf1 x}\r\n\0", 12), L"x\r"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RtfText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           // GoogleTest rejects duplicate names and names with spaces or
                           // punctuation, so the text of "what" is used unchanged.
                           return std::string(info.param.what);
                         });

// --- Formatting ---

TEST(RtfFormat, CharacterPropertiesFollowTheirGroupsAndResets) {
  const std::unique_ptr<Document> document = Open(
      "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\froman{\\*\\panose 02020603050405020304}Times New "
      "Roman;}{\\f1\\fswiss Arial;}}"
      "Plain \\b Bold\\b0 {\\i\\fs32 Big}\\f0 Roman\\plain Reset\\ul Under\\ulnone  "
      "{\\strike\\v\\caps\\super Many}\\uldb Double\\ul0 {\\f7 Unknown}}");
  ASSERT_TRUE(document);
  const wordhost::Story& story = document->mainStory();
  const std::wstring& text = story.Characters();
  // Checked first and fatally, since the lookups below find their formats through this text.
  ASSERT_EQ(text, L"Plain BoldBigRomanResetUnder ManyDoubleUnknown\r");

  const auto at = [&](const wchar_t* word) -> const CharFormat& {
    // find returns the first occurrence, so each word looked up may occur just once in the text.
    const size_t start = text.find(word);
    EXPECT_NE(start, std::wstring::npos) << word;
    // The whole word is in one format.
    const CharFormat& format = story.FormatAt(start);
    // Comparing the formats of the first and last character catches a property that starts or ends
    // a character too early or too late.
    EXPECT_TRUE(story.FormatAt(start + wcslen(word) - 1) == format) << word;
    return format;
  };
  EXPECT_EQ(at(L"Plain").fontName, L"Arial") << "the default font";
  EXPECT_FALSE(at(L"Plain").bold);
  // No \fs has been read yet, so this is the default size in points.
  EXPECT_EQ(at(L"Plain").size, 12.0f);
  EXPECT_TRUE(at(L"Bold").bold);
  EXPECT_TRUE(at(L"Big").italic);
  // \fs counts half points: 32 / 2 = 16.
  EXPECT_EQ(at(L"Big").size, 16.0f);
  EXPECT_FALSE(at(L"Roman").italic) << "the group's end took its properties along";
  EXPECT_EQ(at(L"Roman").size, 12.0f);
  EXPECT_EQ(at(L"Roman").fontName, L"Times New Roman");
  // A default-built format with the font of \deff1. Comparing it whole shows that \plain resets
  // every property, the font set by \f0 included.
  CharFormat plain;
  plain.fontName = L"Arial";
  EXPECT_TRUE(at(L"Reset") == plain) << "the default format in the default font";
  EXPECT_EQ(at(L"Under").underline, wordhost::kUnderlineSingle);
  const CharFormat& many = at(L"Many");
  EXPECT_TRUE(many.strikeThrough && many.hidden && many.allCaps && many.superscript);
  EXPECT_EQ(many.underline, wordhost::kUnderlineNone);
  EXPECT_EQ(at(L"Double").underline, wordhost::kUnderlineDouble);
  EXPECT_EQ(at(L"Unknown").fontName, L"Arial") << "a font the table does not name";
  EXPECT_EQ(at(L"Unknown").underline, wordhost::kUnderlineNone);
}

TEST(RtfFormat, ParagraphsKeepTheirAlignmentAndPageBreaks) {
  // The words are only labels: "Left" is right-aligned, because the end of the group around
  // "Group" brings back the \qr that was in force before it. \pard clears what earlier paragraphs
  // set, so "Justified" does not inherit \qr. The last \par supplies the final mark, so no sixth,
  // empty paragraph follows.
  const std::unique_ptr<Document> document = Open(
      "{\\rtf1\\pard\\qc Centre\\par\\pard\\qr Right\\par{\\qj Group\\par}Left\\par"
      "\\pard\\pagebb\\qj Justified\\par}");
  ASSERT_TRUE(document);
  const wordhost::Story& story = document->mainStory();
  ASSERT_EQ(story.Characters(), L"Centre\rRight\rGroup\rLeft\rJustified\r");
  struct Expected {
    const wchar_t* word;
    int alignment;
    bool pageBreakBefore;
  };
  for (const Expected& expected : {Expected{L"Centre", wordhost::kAlignCenter, false},
                                   Expected{L"Right", wordhost::kAlignRight, false},
                                   Expected{L"Group", wordhost::kAlignJustify, false},
                                   Expected{L"Left", wordhost::kAlignRight, false},
                                   Expected{L"Justified", wordhost::kAlignJustify, true}}) {
    const wordhost::ParagraphFormat& format =
        story.ParagraphFormatAt(story.Characters().find(expected.word));
    EXPECT_EQ(format.alignment, expected.alignment) << expected.word;
    EXPECT_EQ(format.pageBreakBefore, expected.pageBreakBefore) << expected.word;
  }
}

// --- Bookmarks ---

TEST(RtfBookmarks, MarkPlacesAndSpansOfTheText) {
  // A bookmark's ends are the text positions at which its two groups stand, and the groups add no
  // text themselves. "Name:" and the tab fill 0 to 5, so the first bookmark is collapsed at 6, in
  // front of the paragraph mark. "x" is at 7, which makes A [7, 9) and B [8, 10). The start of B
  // lacks the \* and counts all the same. Names are decoded like text, so \'c4 gives an umlaut.
  const std::unique_ptr<Document> document = Open(
      "{\\rtf1 Name:\\tab {\\*\\bkmkstart LUMEDA_NAME}{\\*\\bkmkend LUMEDA_NAME}\\par "
      "{\\*\\bkmkstart A}x{\\bkmkstart B}y{\\*\\bkmkend A}z{\\*\\bkmkend B}\\par "
      "{\\*\\bkmkstart \\'c4rger}{\\*\\bkmkend \\'c4rger}.{\\*\\bkmkstart Mixed}{\\*\\bkmkend "
      "MIXED}}");
  ASSERT_TRUE(document);
  ASSERT_EQ(document->mainStory().Characters(), L"Name:\t\rxyz\r.\r");
  const wordhost::Bookmarks& bookmarks = document->bookmarks();
  ASSERT_EQ(bookmarks.Count(), 5u);
  const auto range = [&](const wchar_t* name) {
    const auto bookmark = bookmarks.Find(name);
    EXPECT_TRUE(bookmark) << name;
    // The text has 13 characters, so this range matches none of the expected ones, and a missing
    // bookmark fails its comparison without being dereferenced.
    return bookmark ? bookmark->range() : Span{99, 99};
  };
  EXPECT_EQ(range(L"LUMEDA_NAME"), (Span{6, 6}));
  EXPECT_EQ(range(L"A"), (Span{7, 9})) << "bookmarks may overlap";
  EXPECT_EQ(range(L"B"), (Span{8, 10}));
  EXPECT_EQ(range(L"\u00c4rger"), (Span{11, 11}));
  EXPECT_EQ(range(L"Mixed"), (Span{12, 12})) << "its end names it in other capitals";
  // At does not count by position: "Mixed" lies at 12 and still comes before the bookmark at 11.
  EXPECT_EQ(bookmarks.At(3)->name(), L"Mixed");
  EXPECT_EQ(bookmarks.At(4)->name(), L"\u00c4rger");
}

// --- Files kept as the host's ---

TEST(RtfDocument, OpensUnmodifiedAndIsSavedInTheHostsFormat) {
  // \qc comes after the first \par and so centres "End" alone. "Name: " has 6 characters, which
  // puts the collapsed bookmark at 6, before the mark.
  const std::unique_ptr<Document> document =
      Open("{\\rtf1 {\\b Name:} {\\*\\bkmkstart N}{\\*\\bkmkend N}\\par\\qc End}");
  ASSERT_TRUE(document);
  // Filling the document while reading must not count as an edit.
  EXPECT_FALSE(document->modified());
  const std::vector<uint8_t> saved = wordhost::WriteDocument(*document);
  // Fatal, because the next check reads the first five bytes.
  ASSERT_GE(saved.size(), 5u);
  // An RTF file is not written back as RTF: the saved bytes begin with the signature of the host's
  // own format.
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 5), "WHDOC");
  FileError error;
  // The same call opens both formats and has only the bytes to tell them apart.
  const std::unique_ptr<Document> again =
      wordhost::ReadDocument(saved.data(), saved.size(), &error);
  // Narrows the message character by character, which is enough for ASCII text.
  ASSERT_TRUE(again) << std::string(error.message.begin(), error.message.end());
  EXPECT_EQ(again->mainStory().Characters(), L"Name: \rEnd\r");
  EXPECT_TRUE(again->mainStory().FormatAt(0).bold);
  // Position 8 is inside "End", which starts at 7 after the mark.
  EXPECT_EQ(again->mainStory().ParagraphFormatAt(8).alignment, wordhost::kAlignCenter);
  ASSERT_TRUE(again->bookmarks().Find(L"N"));
  EXPECT_EQ(again->bookmarks().Find(L"N")->range(), (Span{6, 6}));
}

// --- Malformed files ---

struct RefusedCase {
  const char* what;
  std::string rtf;
  const wchar_t* problem;  // the message's reason
};

class RtfRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RtfRefused, WithItsReason) {
  FileError error;
  EXPECT_EQ(Open(GetParam().rtf, &error), nullptr);
  // The table holds just the reason, and the shared beginning and the full stop are added here.
  // The whole message is compared, so a file refused for a different reason fails its case.
  EXPECT_EQ(error.message, std::wstring(L"The file is damaged: ") + GetParam().problem + L".");
}

// Point bookmarks b0, b1, ... one after another.
std::string ManyBookmarks(int count) {
  // No text is added, so all the bookmarks stand at position 0. Each one ends before the next
  // starts, and their names differ, so neither an open bookmark nor a repeated name can cause the
  // refusal.
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < count; ++i) {
    const std::string name = "b" + std::to_string(i);
    rtf += "{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}";
  }
  return rtf + "}";
}

std::string Nested(int depth) {
  // The outer group counts too, so Nested(300) is 301 groups deep. Its braces balance, which
  // leaves the depth as the reason for refusing it.
  return "{\\rtf1" + std::string(depth, '{') + "x" + std::string(depth, '}') + "}";
}

// Many cases sit just past a limit or isolate one reason. The value of \fs00000000024 is a
// harmless 24, so it is the number of digits that is refused. \fs3277 would be 1638.5 points. The
// overlong control word has 33 letters. In \'4} the brace is taken as the second hexadecimal
// digit, so the complaint is about the digit and not about a group. Bookmarks "A" and "a" count as
// the same name, and a name of nothing but spaces as none. The 41-letter bookmark has no end
// either, yet its length is what gets reported.
const RefusedCase kRefusedCases[] = {
    {"NotRtfAfterTheSignature", "{\\rtfoo x}", L"it is not an RTF document"},
    {"OuterGroupNotClosed", "{\\rtf1 text", L"it ends before its groups close"},
    {"InnerGroupNotClosed", "{\\rtf1 {\\b text}", L"it ends before its groups close"},
    {"GroupClosedTwice", "{\\rtf1 text}}", L"it goes on after its last group closes"},
    {"TextAfterTheEnd", "{\\rtf1 x} more", L"it goes on after its last group closes"},
    {"BackslashAtTheEnd", "{\\rtf1 x\\", L"it ends inside an escape"},
    {"HexEscapeCutShort", "{\\rtf1 x\\'4", L"it ends inside an escape"},
    {"HexEscapeNotHex", "{\\rtf1 x\\'4}}", L"an escaped byte in it is not hexadecimal"},
    {"NumberTooLong", "{\\rtf1\\fs00000000024 x}", L"a number in it is too large"},
    {"NumberAboveInt32", "{\\rtf1\\f2147483648 x}", L"a number in it is too large"},
    {"NumberBelowInt32", "{\\rtf1\\f-2147483649 x}", L"a number in it is too large"},
    {"ControlWordTooLong", "{\\rtf1\\abcdefghijklmnopqrstuvwxyzabcdefg x}",
     L"a control word in it is too long"},
    {"FontSizeZero", "{\\rtf1\\fs0 x}", L"a font size in it is out of range"},
    {"FontSizeHuge", "{\\rtf1\\fs3277 x}", L"a font size in it is out of range"},
    {"UnicodeAbove16Bits", "{\\rtf1\\u65536 x}", L"a Unicode character in it is out of range"},
    {"UnicodeWithoutNumber", "{\\rtf1\\u x}", L"a Unicode character in it is out of range"},
    {"NegativeStandInCount", "{\\rtf1\\uc-1 x}",
     L"a count of stand-in bytes in it is out of range"},
    {"BinaryDataPastTheEnd", "{\\rtf1\\bin100 abc}", L"its binary data is cut short"},
    {"NegativeBinaryLength", "{\\rtf1\\bin-1 abc}", L"its binary data is cut short"},
    {"GroupsTooDeep", Nested(300), L"its groups nest too deeply"},
    {"BookmarkEndsWithoutStart", "{\\rtf1{\\*\\bkmkend A}x}",
     L"a bookmark in it ends without starting"},
    {"BookmarkNeverEnds", "{\\rtf1{\\*\\bkmkstart A}x}", L"a bookmark in it never ends"},
    {"BookmarkNamedTwice",
     "{\\rtf1{\\*\\bkmkstart A}{\\*\\bkmkend A}{\\*\\bkmkstart a}{\\*\\bkmkend a}x}",
     L"two bookmarks in it have the same name"},
    {"BookmarkWithoutName", "{\\rtf1{\\*\\bkmkstart  }{\\*\\bkmkend }x}",
     L"a bookmark in it has no name"},
    {"BookmarkEndedTwice", "{\\rtf1{\\*\\bkmkstart A}{\\*\\bkmkend A}{\\*\\bkmkend A}x}",
     L"a bookmark in it ends without starting"},
    {"TooManyBookmarks", ManyBookmarks(10001),
     L"it holds more bookmarks than a document of this host may have"},
    {"BookmarkNameTooLong", "{\\rtf1{\\*\\bkmkstart " + std::string(41, 'n') + "}x}",
     L"a name in it is too long"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RtfRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                           return std::string(info.param.what);
                         });

// A small document with a bit of everything the reader keeps.
const std::string kSample =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\b Title\\b0\\par\\pard "
    "Name:\\tab {\\*\\bkmkstart LUMEDA_NAME}{\\*\\bkmkend LUMEDA_NAME}\\par "
    "caf\\'e9 \\u8364?{\\*\\x 1}\\par}";

TEST(RtfRefusedTruncation, EveryCutOfADocumentIsRefused) {
  const std::string& whole = kSample;
  // The whole sample must open, or the loop would also pass for a sample that is refused at any
  // length.
  ASSERT_TRUE(Open(whole));
  // Starts with an empty file and stops one byte short of the whole. Each cut lacks the brace that
  // closes the outer group, so none may be read as a document.
  for (size_t length = 0; length < whole.size(); ++length) {
    FileError error;
    EXPECT_EQ(Open(whole.substr(0, length), &error), nullptr) << length;
    // rfind with position 0 tests for a beginning. The rest of the message depends on where the
    // cut falls, so it is not compared.
    EXPECT_EQ(error.message.rfind(L"The file is ", 0), 0u) << length;
  }
}

// Any byte of a document changed to one that means something to RTF: the file is refused with a
// message, or read as a document that the host saves and reads again as itself.
TEST(RtfDamage, ChangedBytesReadSoundlyOrAreRefused) {
  for (size_t at = 0; at < kSample.size(); ++at) {
    // A replacement can equal the byte already there. The sample is then undamaged and takes the
    // path of a document that is read.
    for (char replacement : {'{', '}', '\\', '\'', '*', '-', '9', ' ', 'u', '\0'}) {
      // Starts from the intact sample each time, so exactly one position is changed.
      std::string damaged = kSample;
      damaged[at] = replacement;
      FileError error;
      const std::unique_ptr<Document> document = Open(damaged, &error);
      if (!document) {
        EXPECT_EQ(error.message.rfind(L"The file is ", 0), 0u)
            << at << " " << static_cast<int>(replacement);
        continue;
      }
      const std::vector<uint8_t> saved = wordhost::WriteDocument(*document);
      const std::unique_ptr<Document> again =
          wordhost::ReadDocument(saved.data(), saved.size(), &error);
      // What the RTF reader accepts must also be acceptable to the reader of the host's format, or
      // a user could save a document that no longer opens. Fatal, because the next lines use the
      // pointer.
      ASSERT_TRUE(again) << at << " " << static_cast<int>(replacement);
      // Compared with the document just read and not with the sample, since a changed byte may
      // rightly change the text.
      EXPECT_EQ(again->mainStory().Characters(), document->mainStory().Characters());
      EXPECT_EQ(again->bookmarks().Count(), document->bookmarks().Count());
    }
  }
}

}  // namespace
