/*
 * Turns checked plain content into a live document. The main story comes first, its text and
 * inline shapes interleaved and its formats applied once every character is in place; bookmarks,
 * hyperlinks and floating shapes follow. Each story starts with its own final paragraph mark, so
 * text goes in before that mark and the content's last character is left out.
 */
#include "Document.h"
#include "DocumentContent.h"
#include "StoryChars.h"

namespace wordhost {

namespace {

// Adds text[from, to) before the story's final mark; its format is set afterwards.
void AppendText(Story& story, const std::wstring& text, size_t from, size_t to) {
  story.Insert(story.Length() - 1, text.substr(from, to - from), CharFormat());
}

// Sets the formats of a story whose text is in place.
void ApplyFormats(Story& story, const StoryContent& content) {
  size_t start = 0;
  for (const CharRun& run : content.runs) {
    // Runs hold lengths, not positions: lengths 3 and 2 format [0, 3) and then [3, 5).
    story.ApplyFormat(start, start + run.length,
                      PartialCharFormat::Of(content.charFormats[run.format]));
    start += run.length;
  }
  size_t paragraph = 0;
  for (size_t i = 0; i < content.text.size(); ++i) {
    // The nth paragraph mark takes the nth entry of paragraphs, so the two must agree in number.
    if (content.text[i] != kParagraphMark) continue;
    const ParagraphFormat& format = content.paragraphFormats[content.paragraphs[paragraph++]];
    story.ApplyParagraphFormat(i, i, PartialParagraphFormat::Of(format));
  }
}

void BuildFrame(Story& story, const StoryContent& content) {
  AppendText(story, content.text, 0, content.text.size() - 1);
  ApplyFormats(story, content);
}

// Adding an inline shape inserts its character, so the text goes in piece by piece around them.
void BuildMainStory(Document& document, const DocumentContent& content) {
  Story& story = document.mainStory();
  const std::wstring& text = content.mainStory.text;
  size_t from = 0;
  for (const InlineShapeContent& shape : content.inlineShapes) {
    // With shapes at 2 and 5, this inserts characters 0 to 1, then 3 to 4; Add supplies the
    // characters at 2 and 5. Shapes must therefore be in ascending order.
    AppendText(story, text, from, shape.position);
    document.inlineShapes().Add(story.Length() - 1, shape.data);
    from = shape.position + 1;
  }
  AppendText(story, text, from, text.size() - 1);
  ApplyFormats(story, content.mainStory);
}

}  // namespace

std::unique_ptr<Document> BuildDocument(const DocumentContent& content) {
  auto document = std::make_unique<Document>();
  BuildMainStory(*document, content);
  for (const BookmarkContent& bookmark : content.bookmarks)
    document->bookmarks().Add(bookmark.name, bookmark.range);
  for (const HyperlinkContent& hyperlink : content.hyperlinks)
    document->hyperlinks().Add(hyperlink.range, hyperlink.address);
  for (const FloatingShapeContent& shape : content.floatingShapes) {
    auto added = document->floatingShapes().Add(shape.box, shape.hasTextFrame);
    BuildFrame(added->textFrame, shape.textFrame);
  }
  document->SetPageSetup(content.pageSetup);
  // Comes last, since the steps above mark the document modified.
  document->SetModified(false);
  return document;
}

}  // namespace wordhost
