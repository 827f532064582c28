// One flow of text: the document's main text, or the text in one floating shape's frame. Holds
// the characters, each character's format, and each paragraph's format, which lives on the
// paragraph's mark: paragraphs end at kParagraphMark, and a story always ends with a final mark
// that cannot be deleted (a new story is just that mark).
//
// Positions count every stored character, field codes and hidden text included; positions past
// the end are clamped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Anchor.h"
#include "CharFormat.h"
#include "InternTable.h"
#include "ParagraphFormat.h"
#include "Span.h"

namespace wordhost {

// What an edit changed, for the story's owner.
struct StoryEdit {
  enum class Kind { kText, kFormat };
  Kind kind = Kind::kText;
  size_t position = 0;
  size_t removed = 0;   // characters deleted at position
  size_t inserted = 0;  // characters inserted at position
};

class Story {
 public:
  using EditListener = std::function<void(const StoryEdit&)>;

  Story();
  // Anchors point at their story: it stays where it is.
  Story(const Story&) = delete;
  Story& operator=(const Story&) = delete;

  // Every stored character, the final mark included.
  size_t Length() const { return text_.size(); }
  const std::wstring& Characters() const { return text_; }

  // The text of [start, end). Without field codes only field results show (the delimiters and
  // codes are left out); without hidden text, characters formatted hidden are left out.
  std::wstring Text(size_t start, size_t end, bool includeFieldCodes, bool includeHiddenText) const;
  // The stretches of [start, end) that Text() gives, in order, touching ones joined: what a
  // reader copies without building the text first.
  std::vector<Span> ShownSpans(size_t start, size_t end, bool includeFieldCodes,
                               bool includeHiddenText) const;

  // Inserts before position (at most before the final mark) in the given format, or by default
  // in the format of the character before it (of the first character at 0). New paragraph marks
  // take the format of the paragraph they split. Returns the new text's span.
  Span Insert(size_t position, const std::wstring& text);
  Span Insert(size_t position, const std::wstring& text, const CharFormat& format);
  // Deletes [start, end) except the final mark; deleting a paragraph mark joins two paragraphs
  // into the later one, format included. Returns how many characters went.
  size_t Delete(size_t start, size_t end);
  // Replaces [start, end) with text in the format of the first replaced character.
  Span Replace(size_t start, size_t end, const std::wstring& text);

  // Valid until the next edit.
  const CharFormat& FormatAt(size_t position) const;
  // The format text inserted at position gets by default.
  CharFormat InsertionFormat(size_t position) const;
  // Writes the given properties over every character of [start, end), keeping the others.
  void ApplyFormat(size_t start, size_t end, const PartialCharFormat& change);
  // The properties all of [start, end) shares; those that differ are unset. An empty span
  // reports the insertion format at its position.
  PartialCharFormat CommonFormat(size_t start, size_t end) const;

  // The paragraphs, each with its mark, that [start, end) overlaps; an empty span overlaps the
  // paragraph it is in. The whole story's paragraphs: ParagraphsOverlapping(0, Length()).
  std::vector<Span> ParagraphsOverlapping(size_t start, size_t end) const;
  // The format of the paragraph that position is in; valid until the next edit.
  const ParagraphFormat& ParagraphFormatAt(size_t position) const;
  void ApplyParagraphFormat(size_t start, size_t end, const PartialParagraphFormat& change);
  PartialParagraphFormat CommonParagraphFormat(size_t start, size_t end) const;

  // Told after every edit, once anchors have moved.
  void SetEditListener(EditListener listener) { listener_ = std::move(listener); }
  // Goes up with every edit of text or formatting: what was read from the story at one revision
  // holds while it stays.
  uint64_t revision() const { return revision_; }
  // Where each run of one character format starts, in order, the first at 0: worked out once per
  // revision, so that a search for formatting goes from run to run.
  const std::vector<size_t>& RunStarts() const;
  // The stretches whose format meets `criteria`, in order, touching runs joined: worked out once
  // per revision and criteria, so that a search for formatting finds its next match by binary
  // search.
  const std::vector<Span>& SpansMatching(const PartialCharFormat& criteria) const;

 private:
  friend class Anchor;

  // Only a paragraph mark's paragraph format is read; other characters carry their paragraph's
  // as it was when they were inserted.
  struct Attributes {
    InternTable<CharFormat>::Id format;
    InternTable<ParagraphFormat>::Id paragraph;
  };

  size_t LastPosition() const { return text_.size() - 1; }
  // The position of the mark that ends the paragraph position is in.
  size_t MarkOf(size_t position) const;
  void Notify(const StoryEdit& edit);

  std::wstring text_;
  std::vector<Attributes> attributes_;  // one per character
  InternTable<CharFormat> formats_;
  InternTable<ParagraphFormat> paragraphFormats_;
  AnchorRegistry anchors_;
  EditListener listener_;
  uint64_t revision_ = 0;
  mutable std::vector<size_t> runStarts_;
  mutable uint64_t runsRevision_ = 0;
  mutable bool runsKnown_ = false;
  struct Matching {
    PartialCharFormat criteria;
    std::vector<Span> spans;
  };
  // For the revision matchingRevision_; the last used first, a few criteria at most.
  mutable std::vector<Matching> matching_;
  mutable uint64_t matchingRevision_ = 0;
};

}  // namespace wordhost
