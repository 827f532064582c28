// A document as plain data: what a document file holds. Capturing a document and building one
// from its content are each other's inverse; the file's reader and writer only deal with this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CharFormat.h"
#include "FloatingShapes.h"
#include "InlineShapes.h"
#include "PageSetup.h"
#include "ParagraphFormat.h"
#include "Span.h"

namespace wordhost {

class Document;
class Story;

// Consecutive characters in one character format.
struct CharRun {
  uint32_t length = 0;
  uint32_t format = 0;  // index into StoryContent::charFormats
};

struct StoryContent {
  std::wstring text;  // every character, the final paragraph mark included
  std::vector<CharFormat> charFormats;
  std::vector<CharRun> runs;  // cover the text from its start, in order
  std::vector<ParagraphFormat> paragraphFormats;
  std::vector<uint32_t> paragraphs;  // each paragraph's index into paragraphFormats, in order
};

struct InlineShapeContent {
  size_t position = 0;  // of its kInlineObject character in the main story
  InlineShapeData data;
};

struct BookmarkContent {
  std::wstring name;
  Span range;
};

struct HyperlinkContent {
  Span range;
  std::wstring address;
};

struct FloatingShapeContent {
  ShapeBox box;
  bool hasTextFrame = false;
  StoryContent textFrame;
};

// Shapes, bookmarks and hyperlinks each hold a live position that every later insertion moves, so
// rebuilding a document costs the square of their number: a file may hold this many of each.
constexpr size_t kMaxAnchoredItems = 10000;

struct DocumentContent {
  StoryContent mainStory;
  std::vector<InlineShapeContent> inlineShapes;  // in document order
  std::vector<BookmarkContent> bookmarks;
  std::vector<HyperlinkContent> hyperlinks;  // in document order
  std::vector<FloatingShapeContent> floatingShapes;
  PageSetup pageSetup;
};

DocumentContent CaptureDocument(const Document& document);

// Empty when the content describes a document; otherwise what is wrong with it, as a phrase.
std::wstring FindProblem(const DocumentContent& content);

// A new, unmodified document. The content must have no problem (see FindProblem).
std::unique_ptr<Document> BuildDocument(const DocumentContent& content);

}  // namespace wordhost
