/*
 * Keeps two parallel arrays, the characters in text_ and one pair of format ids per character in
 * attributes_, and edits them together. Formats are interned, so runs are found and compared by
 * id. Text edits change the text, then the attributes, then move the anchors; format edits only
 * swap ids. Both finish in Notify, which raises the revision that outdates the lists kept by
 * RunStarts and SpansMatching. The final paragraph mark is never deleted, so LastPosition and
 * MarkOf have an answer for every position.
 */
#include "Story.h"

#include <algorithm>
#include <map>

#include "FieldWalker.h"
#include "StoryChars.h"

namespace wordhost {

Story::Story() : text_(1, kParagraphMark) {
  attributes_.push_back(
      {formats_.Intern(CharFormat()), paragraphFormats_.Intern(ParagraphFormat())});
}

std::wstring Story::Text(size_t start, size_t end, bool includeFieldCodes,
                         bool includeHiddenText) const {
  std::wstring text;
  const std::vector<Span> spans = ShownSpans(start, end, includeFieldCodes, includeHiddenText);
  size_t length = 0;
  for (const Span& span : spans) length += span.end - span.start;
  text.reserve(length);
  for (const Span& span : spans) text.append(text_, span.start, span.end - span.start);
  return text;
}

std::vector<Span> Story::ShownSpans(size_t start, size_t end, bool includeFieldCodes,
                                    bool includeHiddenText) const {
  end = std::min(end, Length());
  std::vector<Span> spans;
  // Drops empty stretches and joins touching ones, so callers can pass a stretch that ends before
  // it begins.
  const auto show = [&spans](size_t from, size_t to) {
    if (from >= to) return;
    if (!spans.empty() && spans.back().end == from)
      spans.back().end = to;
    else
      spans.push_back({from, to});
  };
  // Hidden is a property of a run: a run is shown or left out whole. Whether a character is
  // inside a field code depends on every field opened before it, so without codes the walk
  // starts at the story's start.
  const std::vector<size_t>& runs = RunStarts();
  size_t at = includeFieldCodes ? start : 0;
  // upper_bound finds the first run starting after `at`; the one before it holds `at`. With runs
  // at 0, 5 and 9 and `at` 7 it gives index 2, so the walk begins with run 1.
  size_t run = static_cast<size_t>(std::upper_bound(runs.begin(), runs.end(), at) - runs.begin());
  FieldWalker fields;
  for (run = run == 0 ? 0 : run - 1; at < end; ++run) {
    const size_t runEnd = std::min(run + 1 < runs.size() ? runs[run + 1] : Length(), end);
    const bool formatShows = includeHiddenText || !FormatAt(runs[run]).hidden;
    if (includeFieldCodes) {
      if (formatShows) show(std::max(at, start), runEnd);
      at = runEnd;
      continue;
    }
    // While the walk is still before `start`, `from` stays at `start`, so nothing from there is
    // shown.
    size_t from = std::max(at, start);
    for (; at < runEnd; ++at) {
      if (formatShows && !fields.InCode()) {
        // Shown text outside every field's code shows up to the next delimiter.
        while (at < runEnd && !FieldWalker::IsDelimiter(text_[at])) ++at;
        if (at == runEnd) break;
      }
      // The walker is asked before formatShows is tested, so it also sees the characters of hidden
      // runs, whose delimiters still open and close fields. For A, begin, X, separator, B, end, C
      // and the final mark in one visible run, the spans are [0, 1), [4, 5) and [6, 8).
      if (!fields.ShowsWithoutCodes(text_[at]) || !formatShows) {
        show(from, at);
        from = std::max(at + 1, start);
      }
    }
    // In a hidden run `from` has moved up to runEnd by now, so this adds nothing.
    show(from, runEnd);
  }
  return spans;
}

Span Story::Insert(size_t position, const std::wstring& text) {
  return Insert(position, text, InsertionFormat(position));
}

Span Story::Insert(size_t position, const std::wstring& text, const CharFormat& format) {
  position = std::min(position, LastPosition());
  if (text.empty()) return {position, position};
  // The paragraph format is looked up before the text goes in. If the text holds a mark, a later
  // search from position would stop at that new mark.
  Attributes inserted{formats_.Intern(format), attributes_[MarkOf(position)].paragraph};
  text_.insert(position, text);
  attributes_.insert(attributes_.begin() + position, text.size(), inserted);
  anchors_.OnInsert(position, text.size());
  Notify({StoryEdit::Kind::kText, position, 0, text.size()});
  return {position, position + text.size()};
}

size_t Story::Delete(size_t start, size_t end) {
  // Clamping to LastPosition rather than Length spares the final mark: on "ab" and its mark,
  // Delete(1, 10) removes only the b. An empty range returns without notifying.
  end = std::min(end, LastPosition());
  if (start >= end) return 0;
  size_t count = end - start;
  text_.erase(start, count);
  attributes_.erase(attributes_.begin() + start, attributes_.begin() + end);
  anchors_.OnDelete(start, count);
  Notify({StoryEdit::Kind::kText, start, count, 0});
  return count;
}

Span Story::Replace(size_t start, size_t end, const std::wstring& text) {
  start = std::min(start, LastPosition());
  // Copied before Delete, which may take the character the format belongs to. The listener hears
  // of a deletion and then an insertion, when neither is empty.
  CharFormat format = start < end ? FormatAt(start) : InsertionFormat(start);
  Delete(start, end);
  return Insert(start, text, format);
}

const CharFormat& Story::FormatAt(size_t position) const {
  return formats_[attributes_[std::min(position, LastPosition())].format];
}

CharFormat Story::InsertionFormat(size_t position) const {
  // Past the end this settles on the final mark, so text added there takes the format of the
  // character before the mark.
  position = std::min(position, LastPosition());
  return FormatAt(position == 0 ? 0 : position - 1);
}

void Story::ApplyFormat(size_t start, size_t end, const PartialCharFormat& change) {
  end = std::min(end, Length());
  if (start >= end) return;
  // Maps each old format id to its changed one, so the change is applied and interned once per
  // distinct format, not once per character.
  std::map<InternTable<CharFormat>::Id, InternTable<CharFormat>::Id> changedIds;
  for (size_t i = start; i < end; ++i) {
    auto& id = attributes_[i].format;
    auto changed = changedIds.find(id);
    if (changed == changedIds.end()) {
      CharFormat format = formats_[id];
      change.ApplyTo(format);
      changed = changedIds.emplace(id, formats_.Intern(format)).first;
    }
    id = changed->second;
  }
  Notify({StoryEdit::Kind::kFormat, start, 0, 0});
}

PartialCharFormat Story::CommonFormat(size_t start, size_t end) const {
  end = std::min(end, Length());
  if (start >= end) return PartialCharFormat::Of(InsertionFormat(start));
  PartialCharFormat common = PartialCharFormat::Of(FormatAt(start));
  auto previous = attributes_[start].format;
  for (size_t i = start + 1; i < end; ++i) {
    auto id = attributes_[i].format;
    // Neighbours with the same id have equal formats and cannot narrow the result further.
    if (id == previous) continue;
    common.KeepCommonWith(formats_[id]);
    previous = id;
  }
  return common;
}

std::vector<Span> Story::ParagraphsOverlapping(size_t start, size_t end) const {
  start = std::min(start, LastPosition());
  // An empty span is widened to one character so that it finds its paragraph; the result therefore
  // has at least one entry.
  end = std::max(std::min(end, Length()), start + 1);
  size_t paragraphStart = 0;
  if (start > 0) {
    // Searching from start - 1 keeps a mark at `start` with the paragraph it ends. In "ab", mark,
    // "cd", mark, start 2 gives [0, 3) and start 3 gives [3, 6). At 0 the subtraction would wrap,
    // hence the test above.
    size_t previousMark = text_.rfind(kParagraphMark, start - 1);
    if (previousMark != std::wstring::npos) paragraphStart = previousMark + 1;
  }
  std::vector<Span> paragraphs;
  while (paragraphStart < end) {
    size_t mark = MarkOf(paragraphStart);
    paragraphs.push_back({paragraphStart, mark + 1});
    paragraphStart = mark + 1;
  }
  return paragraphs;
}

const ParagraphFormat& Story::ParagraphFormatAt(size_t position) const {
  return paragraphFormats_[attributes_[MarkOf(position)].paragraph];
}

void Story::ApplyParagraphFormat(size_t start, size_t end, const PartialParagraphFormat& change) {
  for (const Span& paragraph : ParagraphsOverlapping(start, end)) {
    // The last position of each span is its mark, the one place where a paragraph's format is
    // read.
    auto& id = attributes_[paragraph.end - 1].paragraph;
    ParagraphFormat format = paragraphFormats_[id];
    change.ApplyTo(format);
    id = paragraphFormats_.Intern(format);
  }
  Notify({StoryEdit::Kind::kFormat, start, 0, 0});
}

PartialParagraphFormat Story::CommonParagraphFormat(size_t start, size_t end) const {
  std::vector<Span> paragraphs = ParagraphsOverlapping(start, end);
  PartialParagraphFormat common =
      PartialParagraphFormat::Of(ParagraphFormatAt(paragraphs[0].start));
  for (const Span& paragraph : paragraphs)
    common.KeepCommonWith(ParagraphFormatAt(paragraph.start));
  return common;
}

const std::vector<size_t>& Story::RunStarts() const {
  // Both revisions begin at 0, so without runsKnown_ a new story's empty list would pass for a
  // finished one.
  if (runsKnown_ && runsRevision_ == revision_) return runStarts_;
  runStarts_.clear();
  for (size_t i = 0; i < attributes_.size(); ++i) {
    if (i == 0 || attributes_[i].format != attributes_[i - 1].format) runStarts_.push_back(i);
  }
  runsKnown_ = true;
  runsRevision_ = revision_;
  return runStarts_;
}

// The result refers to the front entry of matching_. A later call with other criteria can put
// another entry there, so copy the spans to keep them across calls.
const std::vector<Span>& Story::SpansMatching(const PartialCharFormat& criteria) const {
  // A search asks for one criteria many times in a row, and a document's check for a few dozen.
  constexpr size_t kCriteriaKept = 32;
  if (matchingRevision_ != revision_) {
    matching_.clear();
    matchingRevision_ = revision_;
  }
  for (size_t i = 0; i < matching_.size(); ++i) {
    if (!matching_[i].criteria.SameAs(criteria)) continue;
    // Moves the entry found to the front and keeps the order of the others: A, B, C becomes C, A,
    // B when C is asked for.
    if (i != 0) std::rotate(matching_.begin(), matching_.begin() + i, matching_.begin() + i + 1);
    return matching_.front().spans;
  }
  Matching found{criteria, {}};
  const std::vector<size_t>& runs = RunStarts();
  std::vector<signed char> meets;  // by format id: unknown (-1), no, yes
  for (size_t run = 0; run < runs.size(); ++run) {
    const auto id = attributes_[runs[run]].format;
    if (id >= meets.size()) meets.resize(id + 1, -1);
    // Each distinct format is tested against the criteria once, however many runs use it.
    if (meets[id] < 0) meets[id] = criteria.Matches(formats_[id]) ? 1 : 0;
    if (meets[id] == 0) continue;
    const size_t end = run + 1 < runs.size() ? runs[run + 1] : Length();
    // Runs that differ only in properties the criteria ignore are joined: bold at [0, 5) and bold
    // italic at [5, 9) give [0, 9) for bold.
    if (!found.spans.empty() && found.spans.back().end == runs[run])
      found.spans.back().end = end;
    else
      found.spans.push_back({runs[run], end});
  }
  // The last entry is the one unused for longest.
  if (matching_.size() == kCriteriaKept) matching_.pop_back();
  matching_.insert(matching_.begin(), std::move(found));
  return matching_.front().spans;
}

// A position that is itself on a mark returns that mark.
size_t Story::MarkOf(size_t position) const {
  // The final mark ends every search.
  return text_.find(kParagraphMark, std::min(position, LastPosition()));
}

void Story::Notify(const StoryEdit& edit) {
  // Raised before the listener runs, so a listener that reads the story gets lists worked out
  // afresh.
  ++revision_;
  if (listener_) listener_(edit);
}

}  // namespace wordhost
