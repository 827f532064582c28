#include <windows.h>

#include "RtfReader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "RtfTokens.h"
#include "StoryChars.h"
#include "TextCompare.h"

namespace wordhost {

namespace {

constexpr char kSignature[] = "{\\rtf";

// Word nests a few groups deep; the limit keeps a hostile file from growing the group stack.
constexpr size_t kMaxDepth = 256;
// Longer names than these are no font's or bookmark's (a bookmark's is at most 40 in Word).
constexpr size_t kMaxFontName = 255;
constexpr size_t kMaxBookmarkName = 40;
// Word's largest font size, 1638 points, in the half points of \fs.
constexpr int32_t kMaxHalfPoints = 3276;
constexpr int32_t kDefaultHalfPoints = 24;
constexpr int32_t kMaxUnicodeSkip = 255;
// \ansi, and what a file that names no character set is read with.
constexpr UINT kAnsiCodePage = 1252;

// Where the text of a group goes.
enum class Destination {
  kBody,           // the document's text
  kSkip,           // nowhere: a destination the host does not keep
  kFontTable,      // font names, each ended by ';'
  kBookmarkStart,  // a bookmark's name, at its start
  kBookmarkEnd,    // a bookmark's name, at its end
};

// The properties a group sets; a group's end brings back those of the group around it.
struct GroupState {
  Destination destination = Destination::kBody;
  bool opensDestination = false;  // this group, not one around it, chose the destination
  CharFormat format;              // its font name comes from the font number
  int32_t font = -1;              // a number of the font table; -1 for the default font
  ParagraphFormat paragraph;
  int32_t unicodeSkip = 1;  // \ucN: the bytes after \u that stand in for it in older readers
};

// Destinations whose text is not the document's, for files that do not mark them with \*.
constexpr std::string_view kSkippedDestinations[] = {
    "annotation", "author",   "colortbl", "comment",   "datafield",
    "doccomm",    "fldinst",  "footer",   "footerf",   "footerl",
    "footerr",    "footnote", "header",   "headerf",   "headerl",
    "headerr",    "info",     "keywords", "listtable", "listoverridetable",
    "object",     "operator", "pict",     "revtbl",    "rxe",
    "stylesheet", "subject",  "tc",       "title",     "txe",
    "xe",
};

// Switches of character properties: no number or a number other than 0 turns them on.
struct Toggle {
  std::string_view word;
  bool CharFormat::*property;
};
constexpr Toggle kToggles[] = {
    {"b", &CharFormat::bold},
    {"i", &CharFormat::italic},
    {"strike", &CharFormat::strikeThrough},
    {"striked", &CharFormat::doubleStrikeThrough},
    {"v", &CharFormat::hidden},
    {"caps", &CharFormat::allCaps},
    {"scaps", &CharFormat::smallCaps},
};

// Underline kinds, with Word's values.
struct UnderlineWord {
  std::string_view word;
  int kind;
};
constexpr UnderlineWord kUnderlines[] = {
    {"ul", kUnderlineSingle},
    {"ulw", 2},
    {"uldb", kUnderlineDouble},
    {"uld", 4},
    {"ulth", 6},
    {"uldash", 7},
    {"ulnone", kUnderlineNone},
};

struct AlignmentWord {
  std::string_view word;
  int alignment;
};
constexpr AlignmentWord kAlignments[] = {
    {"ql", kAlignLeft}, {"qc", kAlignCenter}, {"qr", kAlignRight}, {"qj", kAlignJustify}};

// Control words that stand for one character of the text.
struct CharacterWord {
  std::string_view word;
  wchar_t character;
};
constexpr CharacterWord kCharacters[] = {
    {"par", kParagraphMark}, {"sect", kParagraphMark}, {"row", kParagraphMark},
    {"line", kLineBreak},    {"page", kPageBreak},     {"tab", L'\t'},
    {"cell", L'\t'},         {"emdash", 0x2014},       {"endash", 0x2013},
    {"emspace", 0x2003},     {"enspace", 0x2002},      {"bullet", 0x2022},
    {"lquote", 0x2018},      {"rquote", 0x2019},       {"ldblquote", 0x201C},
    {"rdblquote", 0x201D},
};

struct CodePageWord {
  std::string_view word;
  UINT codePage;
};
constexpr CodePageWord kCharacterSets[] = {
    {"ansi", kAnsiCodePage}, {"mac", 10000}, {"pc", 437}, {"pca", 850}};

template <class Entry, size_t N>
const Entry* Lookup(const Entry (&table)[N], std::string_view word) {
  for (const Entry& entry : table) {
    if (entry.word == word) return &entry;
  }
  return nullptr;
}

// Orders whole character formats, property by property, so that each distinct one gets one index.
struct FormatOrder {
  bool operator()(const CharFormat& a, const CharFormat& b) const {
    int order = 0;
    PartialCharFormat::ForEachProperty([&](auto property, auto) {
      if (order == 0) order = a.*property < b.*property ? -1 : (b.*property < a.*property ? 1 : 0);
    });
    return order < 0;
  }
};

// Bookmark names, ignoring case.
struct NameOrder {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return CompareIgnoringCase(a, b) < 0;
  }
};

// The main story as it is read: text, runs of one format, and each paragraph's format.
class StoryBuilder {
 public:
  size_t Length() const { return story_.text.size(); }
  bool EndsWithMark() const { return !story_.text.empty() && story_.text.back() == kParagraphMark; }

  void Append(std::wstring_view text, const CharFormat& format) {
    if (text.empty()) return;
    story_.text.append(text);
    const uint32_t id = FormatIndex(format);
    const uint32_t length = static_cast<uint32_t>(text.size());
    if (!story_.runs.empty() && story_.runs.back().format == id)
      story_.runs.back().length += length;
    else
      story_.runs.push_back({length, id});
  }

  void AppendMark(const CharFormat& format, const ParagraphFormat& paragraph) {
    Append(std::wstring_view(&kParagraphMark, 1), format);
    story_.paragraphs.push_back(ParagraphIndex(paragraph));
  }

  StoryContent Take() { return std::move(story_); }

 private:
  uint32_t FormatIndex(const CharFormat& format) {
    auto found = formatIndices_.find(format);
    if (found != formatIndices_.end()) return found->second;
    const uint32_t index = static_cast<uint32_t>(story_.charFormats.size());
    story_.charFormats.push_back(format);
    formatIndices_.emplace(format, index);
    return index;
  }

  // Paragraph formats are few: alignment and page break before.
  uint32_t ParagraphIndex(const ParagraphFormat& paragraph) {
    auto& formats = story_.paragraphFormats;
    auto found = std::find(formats.begin(), formats.end(), paragraph);
    if (found != formats.end()) return static_cast<uint32_t>(found - formats.begin());
    formats.push_back(paragraph);
    return static_cast<uint32_t>(formats.size() - 1);
  }

  StoryContent story_;
  std::map<CharFormat, uint32_t, FormatOrder> formatIndices_;
};

class RtfReader {
 public:
  RtfReader(const uint8_t* bytes, size_t size) : tokens_(bytes, size) {}

  bool Read(DocumentContent* content, std::wstring* problem);

 private:
  GroupState& Top() { return groups_.back(); }

  void StartGroup();
  void EndGroup();
  void ControlWord(const RtfToken& token);
  bool DestinationWord(std::string_view word);
  bool FormattingWord(const RtfToken& token);
  void ControlSymbol(uint8_t symbol);
  void PlainBytes(std::string_view bytes);
  void EscapedByte(uint8_t byte);
  void Unicode(const RtfToken& token);
  void Finish(const GroupState& outermost);

  // Converts the bytes gathered so far with the file's code page and hands the text on.
  void Flush();
  void Output(std::wstring_view text);
  // A character the text gets from a control word: a paragraph mark, a break, a tab...
  void OutputCharacter(wchar_t character);
  void AppendName(wchar_t character, size_t maxLength);
  void CommitFont();
  void CommitBookmark(Destination destination);

  // A group's character format, with the font its number names.
  CharFormat FormatOf(const GroupState& state) const;

  bool Ok() const { return problem_.empty(); }
  void Fail(const wchar_t* problem) {
    if (problem_.empty()) problem_ = problem;
  }

  RtfTokens tokens_;
  std::wstring problem_;
  std::vector<GroupState> groups_;
  bool finished_ = false;
  bool atGroupStart_ = false;  // the last token opened a group: \* may mark it
  bool ignorable_ = false;     // the group was marked with \*
  size_t bytesToSkip_ = 0;     // what still stands in for the last \u character

  UINT codePage_ = kAnsiCodePage;
  std::string pendingBytes_;

  std::map<int32_t, std::wstring> fonts_;
  int32_t defaultFont_ = 0;
  int32_t fontEntry_ = -1;  // the number of the font table's entry being read
  std::wstring name_;       // the font's or bookmark's name being read

  StoryBuilder story_;
  // Names compare ignoring case, as the document's bookmarks do.
  std::map<std::wstring, size_t, NameOrder> openBookmarks_;  // by name, with where they start
  std::set<std::wstring, NameOrder> bookmarkNames_;          // every one started so far
  std::vector<BookmarkContent> bookmarks_;                   // ended, in the order they ended
};

bool RtfReader::Read(DocumentContent* content, std::wstring* problem) {
  // The whole document is one group that starts with \rtf (its version is not checked).
  const RtfToken open = tokens_.Next();
  const RtfToken version = tokens_.Next();
  if (open.kind != RtfToken::Kind::kGroupStart || version.kind != RtfToken::Kind::kControlWord ||
      version.word != "rtf") {
    *problem = L"it is not an RTF document";
    return false;
  }
  StartGroup();
  atGroupStart_ = false;
  while (Ok() && !finished_) {
    const RtfToken token = tokens_.Next();
    const bool groupStart = atGroupStart_;
    atGroupStart_ = false;
    switch (token.kind) {
      case RtfToken::Kind::kEnd:
        Fail(tokens_.Ok() ? L"it ends before its groups close" : tokens_.Problem().c_str());
        break;
      case RtfToken::Kind::kGroupStart:
        StartGroup();
        break;
      case RtfToken::Kind::kGroupEnd:
        EndGroup();
        break;
      case RtfToken::Kind::kControlWord:
        ControlWord(token);
        break;
      case RtfToken::Kind::kControlSymbol:
        if (token.byte == '*') {
          // Marks the group as one that readers who do not know its destination skip.
          ignorable_ = groupStart;
          atGroupStart_ = groupStart;
          continue;
        }
        ControlSymbol(token.byte);
        break;
      case RtfToken::Kind::kHexByte:
        EscapedByte(token.byte);
        break;
      case RtfToken::Kind::kText:
        PlainBytes(token.word);
        break;
    }
    ignorable_ = false;
  }
  if (Ok()) {
    // Writers may end the file with line breaks or a zero byte; anything else is not theirs.
    const std::string_view rest = tokens_.Rest();
    if (rest.find_first_not_of(std::string_view(" \t\r\n\0", 5)) != std::string_view::npos)
      Fail(L"it goes on after its last group closes");
  }
  if (!Ok()) {
    *problem = problem_;
    return false;
  }
  content->mainStory = story_.Take();
  content->bookmarks = std::move(bookmarks_);
  return true;
}

void RtfReader::StartGroup() {
  Flush();
  bytesToSkip_ = 0;
  if (groups_.size() == kMaxDepth) return Fail(L"its groups nest too deeply");
  GroupState state = groups_.empty() ? GroupState() : Top();
  state.opensDestination = false;
  groups_.push_back(std::move(state));
  atGroupStart_ = true;
}

void RtfReader::EndGroup() {
  Flush();
  bytesToSkip_ = 0;
  const GroupState ended = std::move(Top());
  groups_.pop_back();
  if (ended.destination == Destination::kFontTable) CommitFont();
  if (ended.opensDestination && (ended.destination == Destination::kBookmarkStart ||
                                 ended.destination == Destination::kBookmarkEnd))
    CommitBookmark(ended.destination);
  if (groups_.empty()) Finish(ended);
}

void RtfReader::ControlWord(const RtfToken& token) {
  Flush();
  if (bytesToSkip_ > 0) {
    --bytesToSkip_;  // a control word counts as one of the bytes that stand in for \u
    return;
  }
  if (DestinationWord(token.word)) return;
  if (ignorable_) {
    // A destination this host does not know, which the writer allowed readers to skip.
    Top().destination = Destination::kSkip;
    Top().opensDestination = true;
    return;
  }
  const Destination destination = Top().destination;
  if (destination == Destination::kSkip) return;
  if (destination == Destination::kFontTable) {
    if (token.word == "f") fontEntry_ = token.hasParameter ? token.parameter : 0;
    return;
  }
  if (token.word == "u") return Unicode(token);
  if (FormattingWord(token)) return;
  if (const CharacterWord* character = Lookup(kCharacters, token.word))
    return OutputCharacter(character->character);
  if (const CodePageWord* set = Lookup(kCharacterSets, token.word)) {
    codePage_ = set->codePage;
    return;
  }
  if (token.word == "ansicpg" && token.hasParameter) {
    // A code page this system cannot convert leaves the text in the ANSI one.
    if (token.parameter > 0 && IsValidCodePage(static_cast<UINT>(token.parameter)))
      codePage_ = static_cast<UINT>(token.parameter);
    return;
  }
  if (token.word == "deff") defaultFont_ = token.hasParameter ? token.parameter : 0;
  // Every other word is one the host does not keep.
}

bool RtfReader::DestinationWord(std::string_view word) {
  Destination destination;
  if (word == "fonttbl") {
    destination = Destination::kFontTable;
  } else if (word == "bkmkstart") {
    destination = Destination::kBookmarkStart;
  } else if (word == "bkmkend") {
    destination = Destination::kBookmarkEnd;
  } else if (std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
             std::end(kSkippedDestinations)) {
    destination = Destination::kSkip;
  } else {
    return false;
  }
  // Inside a skipped group everything is skipped, destinations too.
  if (Top().destination == Destination::kSkip) return true;
  Top().destination = destination;
  Top().opensDestination = true;
  name_.clear();
  fontEntry_ = -1;
  return true;
}

bool RtfReader::FormattingWord(const RtfToken& token) {
  GroupState& state = Top();
  const bool on = !token.hasParameter || token.parameter != 0;
  if (const Toggle* toggle = Lookup(kToggles, token.word)) {
    state.format.*toggle->property = on;
  } else if (const UnderlineWord* underline = Lookup(kUnderlines, token.word)) {
    state.format.underline = on ? underline->kind : kUnderlineNone;
  } else if (const AlignmentWord* alignment = Lookup(kAlignments, token.word)) {
    state.paragraph.alignment = alignment->alignment;
  } else if (token.word == "fs") {
    const int32_t halfPoints = token.hasParameter ? token.parameter : kDefaultHalfPoints;
    if (halfPoints < 1 || halfPoints > kMaxHalfPoints) {
      Fail(L"a font size in it is out of range");
    } else {
      state.format.size = static_cast<float>(halfPoints) / 2.0f;
    }
  } else if (token.word == "f") {
    state.font = token.hasParameter ? token.parameter : 0;
  } else if (token.word == "sub" || token.word == "super") {
    state.format.subscript = token.word == "sub";
    state.format.superscript = token.word == "super";
  } else if (token.word == "nosupersub") {
    state.format.subscript = state.format.superscript = false;
  } else if (token.word == "plain") {
    state.format = CharFormat();
    state.font = -1;
  } else if (token.word == "pard") {
    state.paragraph = ParagraphFormat();
  } else if (token.word == "pagebb") {
    state.paragraph.pageBreakBefore = on;
  } else if (token.word == "uc") {
    if (!token.hasParameter || token.parameter < 0 || token.parameter > kMaxUnicodeSkip) {
      Fail(L"a count of stand-in bytes in it is out of range");
    } else {
      state.unicodeSkip = token.parameter;
    }
  } else {
    return false;
  }
  return true;
}

void RtfReader::Unicode(const RtfToken& token) {
  // A UTF-16 code unit as a signed 16-bit number; older writers give those above 32767 negative.
  if (!token.hasParameter || token.parameter < -32768 || token.parameter > 65535)
    return Fail(L"a Unicode character in it is out of range");
  const int32_t unit = token.parameter < 0 ? token.parameter + 65536 : token.parameter;
  const wchar_t character = static_cast<wchar_t>(unit);
  Output(std::wstring_view(&character, 1));
  bytesToSkip_ = static_cast<size_t>(Top().unicodeSkip);
}

void RtfReader::ControlSymbol(uint8_t symbol) {
  Flush();
  if (bytesToSkip_ > 0) {
    --bytesToSkip_;
    return;
  }
  switch (symbol) {
    case '\\':
    case '{':
    case '}':
      pendingBytes_.push_back(static_cast<char>(symbol));
      break;
    case '~':
      Output(L"\u00A0");  // no-break space
      break;
    case '_':
      Output(L"\u2011");  // no-break hyphen
      break;
    case '\r':
    case '\n':
      OutputCharacter(kParagraphMark);  // a backslash before a line break is \par
      break;
    case '\t':
      OutputCharacter(L'\t');
      break;
    default:
      break;  // \- (an optional hyphen), \: and the symbols of index entries show nothing
  }
}

void RtfReader::PlainBytes(std::string_view bytes) {
  const size_t skipped = std::min(bytesToSkip_, bytes.size());
  bytesToSkip_ -= skipped;
  pendingBytes_.append(bytes.substr(skipped));
}

void RtfReader::EscapedByte(uint8_t byte) {
  if (bytesToSkip_ > 0) {
    --bytesToSkip_;
    return;
  }
  pendingBytes_.push_back(static_cast<char>(byte));
}

void RtfReader::Flush() {
  if (pendingBytes_.empty()) return;
  const std::string bytes = std::move(pendingBytes_);
  pendingBytes_.clear();
  if (groups_.empty() || Top().destination == Destination::kSkip) return;
  const int count = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage_, 0, bytes.data(), count, nullptr, 0);
  if (length <= 0) return Fail(L"its text cannot be read in its code page");
  std::wstring text(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage_, 0, bytes.data(), count, &text[0], length);
  Output(text);
}

void RtfReader::Output(std::wstring_view text) {
  switch (Top().destination) {
    case Destination::kBody: {
      // Characters below 32 mean paragraph marks, fields and objects to the host: those come
      // only from control words. A tab is text.
      std::wstring shown;
      shown.reserve(text.size());
      for (wchar_t c : text) {
        if (c >= 0x20 || c == L'\t') shown.push_back(c);
      }
      story_.Append(shown, FormatOf(Top()));
      break;
    }
    case Destination::kFontTable:
      for (wchar_t c : text) {
        if (c == L';')
          CommitFont();
        else
          AppendName(c, kMaxFontName);
      }
      break;
    case Destination::kBookmarkStart:
    case Destination::kBookmarkEnd:
      for (wchar_t c : text) AppendName(c, kMaxBookmarkName);
      break;
    case Destination::kSkip:
      break;
  }
}

void RtfReader::OutputCharacter(wchar_t character) {
  if (Top().destination != Destination::kBody) return;
  if (character == kParagraphMark)
    story_.AppendMark(FormatOf(Top()), Top().paragraph);
  else
    story_.Append(std::wstring_view(&character, 1), FormatOf(Top()));
}

void RtfReader::AppendName(wchar_t character, size_t maxLength) {
  // Spaces around a name are the writer's layout, not the name's.
  if (name_.empty() && character == L' ') return;
  if (name_.size() == maxLength) return Fail(L"a name in it is too long");
  name_.push_back(character);
}

void RtfReader::CommitFont() {
  while (!name_.empty() && name_.back() == L' ') name_.pop_back();
  if (fontEntry_ >= 0 && !name_.empty()) fonts_[fontEntry_] = name_;
  name_.clear();
}

void RtfReader::CommitBookmark(Destination destination) {
  while (!name_.empty() && name_.back() == L' ') name_.pop_back();
  std::wstring name = std::move(name_);
  name_.clear();
  if (name.empty()) return Fail(L"a bookmark in it has no name");
  const size_t position = story_.Length();
  if (destination == Destination::kBookmarkEnd) {
    auto open = openBookmarks_.find(name);
    if (open == openBookmarks_.end()) return Fail(L"a bookmark in it ends without starting");
    bookmarks_.push_back({open->first, {open->second, position}});
    openBookmarks_.erase(open);
    return;
  }
  if (bookmarkNames_.size() == kMaxAnchoredItems)
    return Fail(L"it holds more bookmarks than a document of this host may have");
  if (!bookmarkNames_.insert(name).second) return Fail(L"two bookmarks in it have the same name");
  openBookmarks_.emplace(std::move(name), position);
}

void RtfReader::Finish(const GroupState& outermost) {
  finished_ = true;
  if (!openBookmarks_.empty()) return Fail(L"a bookmark in it never ends");
  // The document's last paragraph mark is the story's final one: a file whose text ends with
  // \par does not gain an empty paragraph.
  if (!story_.EndsWithMark()) story_.AppendMark(FormatOf(outermost), outermost.paragraph);
}

CharFormat RtfReader::FormatOf(const GroupState& state) const {
  CharFormat format = state.format;
  // A font the table does not name is the default one; without that either, the host's.
  auto found = fonts_.find(state.font < 0 ? defaultFont_ : state.font);
  if (found == fonts_.end()) found = fonts_.find(defaultFont_);
  if (found != fonts_.end()) format.fontName = found->second;
  return format;
}

}  // namespace

bool IsRtf(const uint8_t* bytes, size_t size) {
  const size_t length = sizeof kSignature - 1;
  return bytes && size >= length && std::memcmp(bytes, kSignature, length) == 0;
}

bool ReadRtf(const uint8_t* bytes, size_t size, DocumentContent* content, std::wstring* problem) {
  if (!IsRtf(bytes, size)) {
    *problem = L"it is not an RTF document";
    return false;
  }
  return RtfReader(bytes, size).Read(content, problem);
}

}  // namespace wordhost
