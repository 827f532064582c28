// The story block of one text range: its text as the user sees it, where each recorded kind of
// character formatting applies, and each paragraph's alignment.
#pragma once

#include "ContentBuffer.h"
#include "DocContent.h"
#include <marlin/word/WordCalls.h>

#include <string>
#include <string_view>
#include <vector>

namespace marlin::content {

// The Word client and its kinds of objects, by their short names in the extraction.
using word::WordCalls;
namespace kind = word::kind;

class StoryBlock {
 public:
  StoryBlock(WordCalls& word, ContentBuffer& out, ExtractionStats& stats);

  // Appends the block of `range` (a Word Range, which the walk moves and leaves as it found it).
  // False when Word fails a call; what was appended is then incomplete.
  bool Append(IDispatch* range);

  // The end position of the last story appended.
  long LastEnd() const { return lastEnd_; }

 private:
  bool AppendText(std::wstring_view text);
  // One run section: `marker` (none for a colour pass, whose index is its marker) and the ranges
  // of the story up to `end` with Find.Font.<property> = value.
  bool AppendRuns(IDispatch* range, const char* marker, const wchar_t* property, long value,
                  long end);
  bool AppendAlignments(IDispatch* range);
  bool Execute(IDispatch* find, bool* found);

  WordCalls& word_;
  ContentBuffer& out_;
  ExtractionStats& stats_;
  long lastEnd_ = 0;
  // The arguments of every Find.Execute, made once: a long document executes thousands.
  const std::vector<Variant> executeArguments_;
};

}  // namespace marlin::content
