#include "StoryBlock.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace marlin::content {

namespace {

constexpr long kCollapseEnd = 0;  // Word's wdCollapseEnd
constexpr long kWrapStop = 0;     // Word's wdFindStop
constexpr long kReplaceNone = 0;  // Word's wdReplaceNone
constexpr long kColourIndices = 17;

// A run pass on a switch of the font: its marker and the property set to 1.
struct RunPass {
  const char* marker;
  const wchar_t* property;
};

// The order is part of the content layout; the colour passes follow.
const RunPass kFormatPasses[] = {
    {"BOLD", L"Bold"},
    {"ITALIC", L"Italic"},
    {"UNDERLINE", L"Underline"},  // single underline only
    {"STRIKE", L"StrikeThrough"},
    {"DBLSTRIKE", L"DoubleStrikeThrough"},
    {"SUB", L"Subscript"},
    {"SUPER", L"Superscript"},
    {"ALLCAPS", L"AllCaps"},
    {"SMALLCAPS", L"SmallCaps"},
};

}  // namespace

StoryBlock::StoryBlock(WordCalls& word, ContentBuffer& out, ExtractionStats& stats)
    : word_(word),
      out_(out),
      stats_(stats),
      // FindText, MatchCase, MatchWholeWord, MatchWildcards, MatchSoundsLike, MatchAllWordForms,
      // Forward, Wrap, Format, ReplaceWith, Replace: any text in the formatting set on Find.Font.
      executeArguments_{Variant(L""),   Variant(false), Variant(false),       Variant(true),
                        Variant(false), Variant(false), Variant(true),        Variant(kWrapStop),
                        Variant(true),  Variant(L""),   Variant(kReplaceNone)} {}

bool StoryBlock::Append(IDispatch* range) {
  // Field results rather than codes, and no hidden text, in the text section.
  const ComPtr<IDispatch> mode = word_.Object(range, kind::kRange, L"TextRetrievalMode");
  if (!mode ||
      !word_.Put(mode.Get(), kind::kTextRetrievalMode, L"IncludeFieldCodes", Variant(false)) ||
      !word_.Put(mode.Get(), kind::kTextRetrievalMode, L"IncludeHiddenText", Variant(false)))
    return false;

  const std::optional<long> end = word_.Long(range, kind::kRange, L"End");
  if (!end || *end < 0) return false;
  out_.BeginStory(*end);
  const std::optional<Variant> text = word_.TextVariant(range, kind::kRange, L"Text");
  if (!text || !AppendText(text->TextView())) return false;

  for (const RunPass& pass : kFormatPasses)
    if (!AppendRuns(range, pass.marker, pass.property, 1, *end)) return false;
  for (long colour = 0; colour < kColourIndices; ++colour)
    if (!AppendRuns(range, nullptr, L"ColorIndex", colour, *end)) return false;

  if (!word_.Put(range, kind::kRange, L"Start", Variant(0L)) ||
      !word_.Put(range, kind::kRange, L"End", Variant(*end)) || !AppendAlignments(range))
    return false;
  lastEnd_ = *end;
  ++stats_.stories;
  return true;
}

bool StoryBlock::AppendText(std::wstring_view text) {
  if (text.empty()) return true;
  if (text.size() > static_cast<size_t>(INT_MAX)) return false;
  const int units = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  // As many bytes as the text has UTF-16 units: a longer conversion (double-byte characters) is
  // cut there, a shorter one (a surrogate pair that became one byte) is taken whole. A conversion
  // that fits is made in place.
  if (size <= units) {
    return WideCharToMultiByte(CP_ACP, 0, text.data(), units,
                               reinterpret_cast<char*>(out_.Extend(static_cast<size_t>(size))),
                               size, nullptr, nullptr) == size;
  }
  std::vector<char> ansi(static_cast<size_t>(size));
  if (WideCharToMultiByte(CP_ACP, 0, text.data(), units, ansi.data(), size, nullptr, nullptr) !=
      size)
    return false;
  out_.AppendBytes(ansi.data(), text.size());
  return true;
}

bool StoryBlock::AppendRuns(IDispatch* range, const char* marker, const wchar_t* property,
                            long value, long end) {
  if (!word_.Put(range, kind::kRange, L"Start", Variant(0L)) ||
      !word_.Call(range, kind::kRange, L"Collapse", {Variant::Missing()}))
    return false;
  const ComPtr<IDispatch> find = word_.Object(range, kind::kRange, L"Find");
  if (!find || !word_.Call(find.Get(), kind::kFind, L"ClearFormatting")) return false;
  const ComPtr<IDispatch> font = word_.Object(find.Get(), kind::kFind, L"Font");
  if (!font || !word_.Put(font.Get(), kind::kFont, property, Variant(value))) return false;
  if (marker)
    out_.AppendText(marker);
  else
    out_.AppendI32(static_cast<int32_t>(value));

  bool found = false;
  if (!Execute(find.Get(), &found)) return false;
  long previousEnd = -1;
  while (found) {
    // The found range now covers the match.
    const std::optional<long> start = word_.Long(range, kind::kRange, L"Start");
    const std::optional<long> matchEnd = word_.Long(range, kind::kRange, L"End");
    if (!start || !matchEnd) return false;
    // A search that does not move on would never end: Word is not answering as it should.
    if (*matchEnd <= previousEnd) return false;
    out_.AppendMatch(static_cast<int32_t>(*start), static_cast<int32_t>(*matchEnd));
    ++stats_.matches;
    if (*matchEnd >= end) break;
    previousEnd = *matchEnd;
    if (!word_.Call(range, kind::kRange, L"Collapse", {Variant(kCollapseEnd)}) ||
        !Execute(find.Get(), &found))
      return false;
  }
  return true;
}

bool StoryBlock::Execute(IDispatch* find, bool* found) {
  const std::optional<long> result =
      word_.CallForLong(find, kind::kFind, L"Execute", executeArguments_);
  if (!result) return false;
  *found = *result != 0;
  return true;
}

bool StoryBlock::AppendAlignments(IDispatch* range) {
  const ComPtr<IDispatch> paragraphs = word_.Object(range, kind::kRange, L"Paragraphs");
  if (!paragraphs) return false;
  const std::optional<long> count = word_.Long(paragraphs.Get(), kind::kParagraphs, L"Count");
  if (!count || *count < 0) return false;
  for (long p = 1; p <= *count; ++p) {
    const ComPtr<IDispatch> paragraph =
        word_.Object(paragraphs.Get(), kind::kParagraphs, L"Item", {Variant(p)});
    if (!paragraph) return false;
    const std::optional<long> alignment =
        word_.Long(paragraph.Get(), kind::kParagraph, L"Alignment");
    if (!alignment) return false;
    out_.AppendU16(static_cast<uint16_t>(*alignment & 0xFFFF));
    ++stats_.paragraphs;
  }
  return true;
}

}  // namespace marlin::content
