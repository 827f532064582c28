/*
 * Copies a live document into plain content that no longer depends on it. Each story gives its
 * text, then its character formats as runs and its paragraph formats as one index per paragraph.
 * Both refer to lists of distinct formats, numbered separately for each story, so an index means
 * nothing outside its own StoryContent.
 */
#include <utility>

#include "Document.h"
#include "DocumentContent.h"
#include "InternTable.h"

namespace wordhost {

namespace {

// Numbers each distinct value in the order first seen, listing the values in *values.
template <class T>
class NumberedValues {
 public:
  explicit NumberedValues(std::vector<T>* values) : values_(values) {}

  uint32_t NumberOf(const T& value) {
    uint32_t id = ids_.Intern(value);
    // Ids count up from 0, so a new value's id equals the list's size before it is added, and a
    // known value's id is smaller.
    if (id == values_->size()) values_->push_back(value);
    return id;
  }

 private:
  InternTable<T> ids_;
  std::vector<T>* values_;
};

void CaptureRuns(const Story& story, StoryContent* content) {
  NumberedValues<CharFormat> formats(&content->charFormats);
  // Formats A A B A give the runs {2, 0}, {1, 1}, {1, 0} and the list A, B: a format that returns
  // starts a new run but keeps its number. The first character has no neighbour and always starts
  // a run, so back() has one to extend.
  for (size_t i = 0; i < story.Length(); ++i) {
    // Neighbours mostly share a format: compare before looking it up.
    if (i > 0 && story.FormatAt(i) == story.FormatAt(i - 1)) {
      ++content->runs.back().length;
      continue;
    }
    content->runs.push_back({1, formats.NumberOf(story.FormatAt(i))});
  }
}

void CaptureParagraphs(const Story& story, StoryContent* content) {
  NumberedValues<ParagraphFormat> formats(&content->paragraphFormats);
  for (const Span& paragraph : story.ParagraphsOverlapping(0, story.Length()))
    content->paragraphs.push_back(formats.NumberOf(story.ParagraphFormatAt(paragraph.start)));
}

StoryContent CaptureStory(const Story& story) {
  StoryContent content;
  content.text = story.Characters();
  CaptureRuns(story, &content);
  CaptureParagraphs(story, &content);
  return content;
}

}  // namespace

DocumentContent CaptureDocument(const Document& document) {
  DocumentContent content;
  content.mainStory = CaptureStory(document.mainStory());

  const InlineShapes& inlineShapes = document.inlineShapes();
  for (size_t i = 0; i < inlineShapes.Count(); ++i) {
    auto shape = inlineShapes.At(i);
    // A shape no longer in the document has no character in the captured text to point at, so it
    // is left out.
    if (shape->InDocument()) content.inlineShapes.push_back({shape->Start(), shape->data()});
  }

  const Bookmarks& bookmarks = document.bookmarks();
  for (size_t i = 0; i < bookmarks.Count(); ++i) {
    auto bookmark = bookmarks.At(i);
    content.bookmarks.push_back({bookmark->name(), bookmark->range()});
  }

  const Hyperlinks& hyperlinks = document.hyperlinks();
  for (size_t i = 0; i < hyperlinks.Count(); ++i) {
    auto hyperlink = hyperlinks.At(i);
    content.hyperlinks.push_back({hyperlink->range(), hyperlink->address()});
  }

  const FloatingShapes& floatingShapes = document.floatingShapes();
  for (size_t i = 0; i < floatingShapes.Count(); ++i) {
    auto shape = floatingShapes.At(i);
    content.floatingShapes.push_back(
        {shape->box, shape->hasTextFrame, CaptureStory(shape->textFrame)});
  }

  content.pageSetup = document.pageSetup();
  return content;
}

}  // namespace wordhost
