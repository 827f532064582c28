/*
 * Checks that the parts of a document's content agree with each other and returns the first
 * problem as text, or an empty string when it finds none. FindProblem looks at the main story,
 * then at the text of each floating shape, then at the lists that point into the main story. The
 * content is only read, never repaired.
 */
#include <algorithm>
#include <vector>

#include "DocumentContent.h"
#include "StoryChars.h"
#include "TextCompare.h"

namespace wordhost {

namespace {

// The runs must cover the text without a gap: for 5 characters, lengths 2 and 3 pass, while 2 and
// 2 fail the last test.
std::wstring FindRunProblem(const StoryContent& story) {
  size_t covered = 0;
  for (const CharRun& run : story.runs) {
    if (run.length == 0) return L"a run of formatted text is empty";
    if (run.format >= story.charFormats.size()) return L"a run names a missing character format";
    // covered never exceeds the text size, so the subtraction cannot wrap, whereas covered +
    // run.length might overflow.
    if (run.length > story.text.size() - covered) return L"a run goes past the end of its text";
    covered += run.length;
  }
  if (covered != story.text.size()) return L"the formatted runs do not cover their text";
  return {};
}

std::wstring FindParagraphProblem(const StoryContent& story) {
  // Each mark ends one paragraph, so counting marks counts paragraphs.
  size_t marks = std::count(story.text.begin(), story.text.end(), kParagraphMark);
  if (story.paragraphs.size() != marks) return L"the paragraph formats do not match the paragraphs";
  for (uint32_t format : story.paragraphs) {
    if (format >= story.paragraphFormats.size())
      return L"a paragraph names a missing paragraph format";
  }
  return {};
}

std::wstring FindStoryProblem(const StoryContent& story) {
  if (story.text.empty() || story.text.back() != kParagraphMark)
    return L"a text does not end with a paragraph mark";
  std::wstring problem = FindRunProblem(story);
  return problem.empty() ? FindParagraphProblem(story) : problem;
}

// The end is exclusive and may equal the text size. With start <= end tested, the second test
// bounds both.
bool InStory(const Span& range, const StoryContent& story) {
  return range.start <= range.end && range.end <= story.text.size();
}

std::wstring FindInlineShapeProblem(const DocumentContent& content) {
  const std::wstring& text = content.mainStory.text;
  size_t next = 0;  // where the next shape may be, keeping document order
  for (const InlineShapeContent& shape : content.inlineShapes) {
    // Also refuses two shapes on one character: after a shape at 4, next is 5.
    if (shape.position < next) return L"the inline shapes are out of order";
    if (shape.position >= text.size() || text[shape.position] != kInlineObject)
      return L"an inline shape is not on its character";
    next = shape.position + 1;
  }
  return {};
}

std::wstring FindBookmarkProblem(const DocumentContent& content) {
  std::vector<const std::wstring*> names;
  for (const BookmarkContent& bookmark : content.bookmarks) {
    if (!InStory(bookmark.range, content.mainStory)) return L"a bookmark is outside the text";
    names.push_back(&bookmark.name);
  }
  auto before = [](const std::wstring* a, const std::wstring* b) {
    return CompareIgnoringCase(*a, *b) < 0;
  };
  // Sorting puts equal names side by side, so one pass over neighbours finds them. Only pointers
  // move; the bookmarks keep their order.
  std::sort(names.begin(), names.end(), before);
  auto same = [](const std::wstring* a, const std::wstring* b) {
    return CompareIgnoringCase(*a, *b) == 0;
  };
  if (std::adjacent_find(names.begin(), names.end(), same) != names.end())
    return L"two bookmarks have the same name";
  return {};
}

std::wstring FindHyperlinkProblem(const DocumentContent& content) {
  for (const HyperlinkContent& hyperlink : content.hyperlinks) {
    if (!InStory(hyperlink.range, content.mainStory)) return L"a hyperlink is outside the text";
  }
  return {};
}

}  // namespace

std::wstring FindProblem(const DocumentContent& content) {
  std::wstring problem = FindStoryProblem(content.mainStory);
  for (const FloatingShapeContent& shape : content.floatingShapes) {
    if (problem.empty()) problem = FindStoryProblem(shape.textFrame);
  }
  // These read the main story's text, so come after it is known to be sound.
  for (auto find : {FindInlineShapeProblem, FindBookmarkProblem, FindHyperlinkProblem}) {
    // Later checks are skipped once a problem is known, which keeps the first one.
    if (problem.empty()) problem = find(content);
  }
  return problem;
}

}  // namespace wordhost
