// Builds test stories piece by piece, each piece in a format of its own.
#pragma once

#include <string>

#include "CharFormat.h"
#include "Span.h"
#include "Story.h"

namespace wordhost_test {

using wordhost::PartialCharFormat;

// Criteria and changes that compose: Color(6, Bold()) is bold in colour 6.
inline PartialCharFormat Bold(PartialCharFormat format = {}) {
  format.bold = true;
  return format;
}
inline PartialCharFormat Italic(PartialCharFormat format = {}) {
  format.italic = true;
  return format;
}
inline PartialCharFormat Hidden(PartialCharFormat format = {}) {
  format.hidden = true;
  return format;
}
inline PartialCharFormat Underline(int kind, PartialCharFormat format = {}) {
  format.underline = kind;
  return format;
}
inline PartialCharFormat Color(int index, PartialCharFormat format = {}) {
  format.colorIndex = index;
  return format;
}

// Adds text before the story's final mark in the default format changed by format.
inline wordhost::Span Append(wordhost::Story& story, const std::wstring& text,
                             const PartialCharFormat& format = {}) {
  wordhost::CharFormat full;
  format.ApplyTo(full);
  return story.Insert(story.Length() - 1, text, full);
}

}  // namespace wordhost_test
