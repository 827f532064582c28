/*
 * Searches a story for text by comparing at one start position after another, and for formatting
 * by binary search over the story's spans of matching format. FindText tries the given range first
 * and, with wrap, the rest of the story and then all of it.
 */
#include "Find.h"

#include <algorithm>
#include <cwctype>

#include "Story.h"
#include "TextCompare.h"

namespace wordhost {

namespace {

bool IsWordCharacter(wchar_t c) { return std::iswalnum(c) || c == L'_'; }

class TextMatcher {
 public:
  TextMatcher(const std::wstring& text, const TextSearch& search) : text_(text), search_(search) {}

  // The first match lying wholly inside within.
  std::optional<Span> FirstIn(Span within) const {
    size_t length = search_.text.size();
    // An empty search text would match everywhere, so it finds nothing.
    if (length == 0 || within.end > text_.size()) return std::nullopt;
    // Adding length to start, instead of subtracting it from within.end, avoids unsigned wrap when
    // the wanted text is longer than the span.
    for (size_t start = within.start; start + length <= within.end; ++start) {
      if (MatchesAt(start)) return Span{start, start + length};
    }
    return std::nullopt;
  }

 private:
  bool MatchesAt(size_t start) const {
    const wchar_t* candidate = text_.data() + start;
    const std::wstring& wanted = search_.text;
    bool equal = search_.matchCase ? std::equal(wanted.begin(), wanted.end(), candidate)
                                   : EqualIgnoringCase(candidate, wanted.data(), wanted.size());
    return equal && (!search_.matchWholeWord || IsWholeWord(start, start + wanted.size()));
  }

  // Looks at the neighbours in the whole text, not just the searched span, so a match at the edge
  // of a range is refused when a letter follows just outside it.
  bool IsWholeWord(size_t start, size_t end) const {
    return (start == 0 || !IsWordCharacter(text_[start - 1])) &&
           (end == text_.size() || !IsWordCharacter(text_[end]));
  }

  const std::wstring& text_;
  const TextSearch& search_;
};

}  // namespace

std::optional<Span> FindText(const Story& story, Span range, const TextSearch& search) {
  size_t length = story.Length();
  range.end = std::min(range.end, length);
  range.start = std::min(range.start, range.end);
  TextMatcher matcher(story.Characters(), search);
  Span searched = range.Empty() ? Span{range.start, length} : range;
  if (auto match = matcher.FirstIn(searched)) return match;
  if (!search.wrap) return std::nullopt;
  if (auto match = matcher.FirstIn({searched.end, length})) return match;
  // Runs over the whole story, not just up to the range, to catch a match across the range's edge:
  // for the range 5 to 10, one at 3 to 7.
  return matcher.FirstIn({0, length});
}

std::optional<Span> FindFormat(const Story& story, size_t from, const PartialCharFormat& criteria) {
  if (from >= story.Length()) return std::nullopt;
  // The first stretch of matching text that ends after `from`.
  const std::vector<Span>& spans = story.SpansMatching(criteria);
  const auto next = std::upper_bound(spans.begin(), spans.end(), from,
                                     [](size_t at, const Span& span) { return at < span.end; });
  if (next == spans.end()) return std::nullopt;
  // A span that ends at from is skipped, and one that holds it is cut: 3 to 9 with from 5 gives 5
  // to 9.
  return Span{std::max(next->start, from), next->end};
}

}  // namespace wordhost
