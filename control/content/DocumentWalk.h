// The whole content of one document: its main text, then its floating shapes with the text of
// their text boxes, then the scaling of its inline shapes.
#pragma once

#include "ContentBuffer.h"
#include "DocContent.h"
#include "StoryBlock.h"
#include <marlin/word/WordCalls.h>

namespace marlin::content {

class DocumentWalk {
 public:
  DocumentWalk(WordCalls& word, ContentBuffer& out, ExtractionStats& stats)
      : word_(word), out_(out), stats_(stats), stories_(word, out, stats) {}

  // Appends the content of `document` (a Word Document); false when Word fails a call.
  bool Append(IDispatch* document);

  // The end position of the last story appended.
  long LastStoryEnd() const { return stories_.LastEnd(); }

 private:
  bool AppendShapes(IDispatch* document);
  bool AppendShape(IDispatch* shape);
  bool AppendInlineShapes(IDispatch* document);
  // A collection's Count; nothing when it fails or is negative.
  std::optional<long> CountOf(IDispatch* collection, const wchar_t* kind);

  WordCalls& word_;
  ContentBuffer& out_;
  ExtractionStats& stats_;
  StoryBlock stories_;
};

}  // namespace marlin::content
