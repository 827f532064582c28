// Searching a story: for text, as Word's Find does on a range, and for a run of formatting.
#pragma once

#include <optional>
#include <string>

#include "CharFormat.h"
#include "Span.h"

namespace wordhost {

class Story;

struct TextSearch {
  std::wstring text;
  bool matchCase = false;
  bool matchWholeWord = false;  // not preceded or followed by a letter, digit or '_'
  bool wrap = false;            // go on from the story's start when nothing is found
};

// A collapsed range searches from its position to the story's end, any other range within itself.
// With wrap, the search then goes on from the range's end to the story's end and from the story's
// start. Stored characters are compared as they are, field codes and hidden text included.
std::optional<Span> FindText(const Story& story, Span range, const TextSearch& search);

// The first character at or after from whose format matches every given criterion, with all the
// matching characters that follow it, across paragraph marks; no wrap.
std::optional<Span> FindFormat(const Story& story, size_t from, const PartialCharFormat& criteria);

}  // namespace wordhost
