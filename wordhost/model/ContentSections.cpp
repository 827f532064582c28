// Each record's writer sits beside its reader: the two must agree field for field, and the
// smallest size of a record (what its count is checked against) follows from its fields.
#include "ContentSections.h"

#include <cstdint>

#include "FileLayout.h"

namespace wordhost {

namespace {

using file_layout::Flag;
using file_layout::PackFlags;

constexpr size_t kU32 = 4;
// An empty string is stored as its count alone.
constexpr size_t kEmptyString = kU32;

// The bits are part of the file format: moving a property to another bit would change the meaning
// of files already written. Bold and hidden together are 1 + 256 = 257.
constexpr Flag<CharFormat> kCharFlags[] = {
    {1u << 0, &CharFormat::bold},          {1u << 1, &CharFormat::italic},
    {1u << 2, &CharFormat::strikeThrough}, {1u << 3, &CharFormat::doubleStrikeThrough},
    {1u << 4, &CharFormat::subscript},     {1u << 5, &CharFormat::superscript},
    {1u << 6, &CharFormat::allCaps},       {1u << 7, &CharFormat::smallCaps},
    {1u << 8, &CharFormat::hidden},
};
constexpr Flag<ParagraphFormat> kParagraphFlags[] = {{1u << 0, &ParagraphFormat::pageBreakBefore}};
constexpr Flag<FloatingShapeContent> kShapeFlags[] = {
    {1u << 0, &FloatingShapeContent::hasTextFrame}};

template <class T, size_t N>
void ReadFlags(FieldReader& reader, const Flag<T> (&flags)[N], T* value) {
  // One word is read however short the table is, matching the single U32 of the writers. A set bit
  // that the table does not name fails the read.
  uint32_t bits = reader.U32();
  if (!file_layout::UnpackFlags(bits, flags, value)) reader.Fail(L"holds unknown flags");
}

// Records of a list: a count, then each record.
template <class T, class WriteRecord>
void WriteList(ByteSink& sink, const std::vector<T>& records, WriteRecord writeRecord) {
  sink.Count(records.size());
  for (const T& record : records) writeRecord(sink, record);
}

// minRecordSize lets Count check the stored number before resize allocates anything for it.
// maxCount is a further limit for lists that have one; the default lets any count through.
template <class T, class ReadRecord>
void ReadList(FieldReader& reader, size_t minRecordSize, std::vector<T>* records,
              ReadRecord readRecord, size_t maxCount = SIZE_MAX) {
  size_t count = reader.Count(minRecordSize);
  if (count > maxCount) {
    reader.Fail(L"holds more items than a document of this host may have");
    // Fail returns to its caller, so the count is cleared to keep resize from allocating for a
    // refused list.
    count = 0;
  }
  records->resize(count);
  // The records exist before they are read, so each reader fills its own in place.
  for (T& record : *records) readRecord(reader, &record);
}

// Character format: flags, underline, colour index, size, font name.
constexpr size_t kCharFormatSize = 4 * kU32 + kEmptyString;

// Four words and an empty name's count make 20 bytes, the least a record can take. A new field
// must also be added to kCharFormatSize.
void WriteCharFormat(ByteSink& sink, const CharFormat& format) {
  sink.U32(PackFlags(format, kCharFlags));
  sink.I32(format.underline);
  sink.I32(format.colorIndex);
  sink.F32(format.size);
  sink.String(format.fontName);
}

// Each read moves the reader on, so these lines cannot be rearranged without changing the writer
// as well.
void ReadCharFormat(FieldReader& reader, CharFormat* format) {
  ReadFlags(reader, kCharFlags, format);
  format->underline = reader.I32();
  format->colorIndex = reader.I32();
  format->size = reader.F32();
  format->fontName = reader.String();
}

// Paragraph format: flags, alignment.
constexpr size_t kParagraphFormatSize = 2 * kU32;

// The one flag still takes a whole word, so a record is 8 bytes and more flags would not make it
// longer.
void WriteParagraphFormat(ByteSink& sink, const ParagraphFormat& format) {
  sink.U32(PackFlags(format, kParagraphFlags));
  sink.I32(format.alignment);
}

void ReadParagraphFormat(FieldReader& reader, ParagraphFormat* format) {
  ReadFlags(reader, kParagraphFlags, format);
  format->alignment = reader.I32();
}

// Run: length, character format index.
constexpr size_t kRunSize = 2 * kU32;

// No start is stored: it is the sum of the lengths before this run, so the runs have to be written
// in text order.
void WriteRun(ByteSink& sink, const CharRun& run) {
  sink.U32(run.length);
  sink.U32(run.format);
}

// Neither value is checked against the story here; FindProblem does that on the finished content.
void ReadRun(FieldReader& reader, CharRun* run) {
  run->length = reader.U32();
  run->format = reader.U32();
}

// Gives a bare number the same shape as a record writer, so that WriteList can take it.
void WriteIndex(ByteSink& sink, uint32_t index) { sink.U32(index); }
void ReadIndex(FieldReader& reader, uint32_t* index) { *index = reader.U32(); }

// Story: character formats, paragraph formats, text, runs, each paragraph's format index.
constexpr size_t kStorySize = 4 * kU32 + kEmptyString;

// Runs and paragraphs refer to the formats by index, so the order within the two format lists must
// be kept. The smallest story is four empty lists and an empty text, 5 * 4 = 20 bytes.
void WriteStory(ByteSink& sink, const StoryContent& story) {
  WriteList(sink, story.charFormats, WriteCharFormat);
  WriteList(sink, story.paragraphFormats, WriteParagraphFormat);
  sink.String(story.text);
  WriteList(sink, story.runs, WriteRun);
  WriteList(sink, story.paragraphs, WriteIndex);
}

// No maxCount is passed here, so kMaxAnchoredItems does not limit the formats, runs or paragraphs
// of a text.
void ReadStory(FieldReader& reader, StoryContent* story) {
  ReadList(reader, kCharFormatSize, &story->charFormats, ReadCharFormat);
  ReadList(reader, kParagraphFormatSize, &story->paragraphFormats, ReadParagraphFormat);
  story->text = reader.String();
  ReadList(reader, kRunSize, &story->runs, ReadRun);
  ReadList(reader, kU32, &story->paragraphs, ReadIndex);
}

// Range: start, end.
void WriteRange(ByteSink& sink, const Span& range) {
  // Span holds size_t, but the file keeps 32 bits and Count narrows to that, so both ends must lie
  // below 2^32.
  sink.Count(range.start);
  sink.Count(range.end);
}

// A start after its end is not noticed here; FindProblem refuses it for bookmarks and hyperlinks.
void ReadRange(FieldReader& reader, Span* range) {
  range->start = reader.U32();
  range->end = reader.U32();
}

// Inline shape: position, type, height and width scales, ProgID, payload.
constexpr size_t kInlineShapeSize = 4 * kU32 + kEmptyString + kU32;

// Takes at least 4 * 4 + 4 + 4 = 24 bytes. naturalSize is not part of this record;
// WriteNaturalSize puts it in a section of its own.
void WriteInlineShape(ByteSink& sink, const InlineShapeContent& shape) {
  sink.Count(shape.position);
  sink.I32(shape.data.type);
  sink.F32(shape.data.scaleHeight);
  sink.F32(shape.data.scaleWidth);
  sink.String(shape.data.progId);
  sink.Bytes(shape.data.payload);
}

// Leaves naturalSize at its default, to be filled in by ReadNaturalSizes.
void ReadInlineShape(FieldReader& reader, InlineShapeContent* shape) {
  shape->position = reader.U32();
  shape->data.type = reader.I32();
  shape->data.scaleHeight = reader.F32();
  shape->data.scaleWidth = reader.F32();
  shape->data.progId = reader.String();
  shape->data.payload = reader.Bytes();
}

// Natural size: width, height. The list has one per inline shape, in the same order, so it is read
// after them.
constexpr size_t kNaturalSizeSize = 2 * kU32;

void WriteNaturalSize(ByteSink& sink, const InlineShapeContent& shape) {
  sink.F32(shape.data.naturalSize.width);
  sink.F32(shape.data.naturalSize.height);
}

// Does not use ReadList because it fills shapes that already exist instead of making a list.
void ReadNaturalSizes(FieldReader& reader, DocumentContent* content) {
  const size_t count = reader.Count(kNaturalSizeSize);
  // The counts are compared only if the count itself was read. After a mismatch the loop's own Ok
  // test stops it from indexing past the end of inlineShapes.
  if (reader.Ok() && count != content->inlineShapes.size())
    reader.Fail(L"does not match the inline shapes");
  for (size_t i = 0; i < count && reader.Ok(); ++i) {
    // Braces evaluate their elements from left to right, so width is read before height. As
    // arguments of a function call the two reads could come in either order.
    const BoxSize size = {reader.F32(), reader.F32()};
    if (IsNaturalSize(size)) {
      content->inlineShapes[i].data.naturalSize = size;
    } else {
      reader.Fail(L"holds a size that is not valid");
    }
  }
}

// Bookmark: name, range.
constexpr size_t kBookmarkSize = kEmptyString + 2 * kU32;

// Takes at least 12 bytes: the name's count and the two ends of the range.
void WriteBookmark(ByteSink& sink, const BookmarkContent& bookmark) {
  sink.String(bookmark.name);
  WriteRange(sink, bookmark.range);
}

void ReadBookmark(FieldReader& reader, BookmarkContent* bookmark) {
  bookmark->name = reader.String();
  ReadRange(reader, &bookmark->range);
}

// Hyperlink: range, address.
constexpr size_t kHyperlinkSize = 2 * kU32 + kEmptyString;

// The range comes first here but last in a bookmark, so the two records are not interchangeable
// even though both take at least 12 bytes.
void WriteHyperlink(ByteSink& sink, const HyperlinkContent& hyperlink) {
  WriteRange(sink, hyperlink.range);
  sink.String(hyperlink.address);
}

void ReadHyperlink(FieldReader& reader, HyperlinkContent* hyperlink) {
  ReadRange(reader, &hyperlink->range);
  hyperlink->address = reader.String();
}

// Floating shape: left, top, width, height, flags, text frame story.
constexpr size_t kFloatingShapeSize = 5 * kU32 + kStorySize;

// The story is written whether or not hasTextFrame is set, so the reader needs no branch. That is
// why the smallest record can include a whole story: 20 + 20 = 40 bytes.
void WriteFloatingShape(ByteSink& sink, const FloatingShapeContent& shape) {
  sink.F32(shape.box.left);
  sink.F32(shape.box.top);
  sink.F32(shape.box.width);
  sink.F32(shape.box.height);
  sink.U32(PackFlags(shape, kShapeFlags));
  WriteStory(sink, shape.textFrame);
}

void ReadFloatingShape(FieldReader& reader, FloatingShapeContent* shape) {
  shape->box.left = reader.F32();
  shape->box.top = reader.F32();
  shape->box.width = reader.F32();
  shape->box.height = reader.F32();
  ReadFlags(reader, kShapeFlags, shape);
  ReadStory(reader, &shape->textFrame);
}

// Page setup: page width and height, top, bottom, left and right margins.
void WritePageSetup(ByteSink& sink, const PageSetup& page) {
  // Six floats without a count, 24 bytes in all. The order of this list is the file layout.
  for (float value : {page.pageWidth, page.pageHeight, page.topMargin, page.bottomMargin,
                      page.leftMargin, page.rightMargin})
    sink.F32(value);
}

void ReadPageSetup(FieldReader& reader, PageSetup* page) {
  // The list holds pointers because an initializer list of floats would hold copies, and the
  // values read would never reach page.
  for (float* value : {&page->pageWidth, &page->pageHeight, &page->topMargin, &page->bottomMargin,
                       &page->leftMargin, &page->rightMargin})
    *value = reader.F32();
}

}  // namespace

// The table is built on the first call and shared after that. Each entry pairs a tag with its
// writer and reader, and one adds a condition for being written. The inline shapes stand before
// their sizes because ReadNaturalSizes needs the shapes to be there.
const std::vector<SectionCodec>& KnownSections() {
  static const std::vector<SectionCodec> sections = {
      {file_layout::kMainStoryTag,
       [](ByteSink& sink, const DocumentContent& content) { WriteStory(sink, content.mainStory); },
       [](FieldReader& reader, DocumentContent* content) {
         ReadStory(reader, &content->mainStory);
       }},
      {file_layout::kInlineShapesTag,
       [](ByteSink& sink, const DocumentContent& content) {
         WriteList(sink, content.inlineShapes, WriteInlineShape);
       },
       [](FieldReader& reader, DocumentContent* content) {
         // Shapes above kMaxAnchoredItems fail the read instead of being cut off at the limit.
         ReadList(reader, kInlineShapeSize, &content->inlineShapes, ReadInlineShape,
                  kMaxAnchoredItems);
       }},
      {file_layout::kInlineShapeSizesTag,
       [](ByteSink& sink, const DocumentContent& content) {
         // Goes through the same list as the inline shapes section, so the counts agree and the
         // i-th size belongs to the i-th shape.
         WriteList(sink, content.inlineShapes, WriteNaturalSize);
       },
       ReadNaturalSizes,
       // Files without inline shapes stay as they were before sizes were kept.
       [](const DocumentContent& content) { return !content.inlineShapes.empty(); }},
      {file_layout::kBookmarksTag,
       [](ByteSink& sink, const DocumentContent& content) {
         WriteList(sink, content.bookmarks, WriteBookmark);
       },
       [](FieldReader& reader, DocumentContent* content) {
         ReadList(reader, kBookmarkSize, &content->bookmarks, ReadBookmark, kMaxAnchoredItems);
       }},
      {file_layout::kHyperlinksTag,
       [](ByteSink& sink, const DocumentContent& content) {
         WriteList(sink, content.hyperlinks, WriteHyperlink);
       },
       [](FieldReader& reader, DocumentContent* content) {
         ReadList(reader, kHyperlinkSize, &content->hyperlinks, ReadHyperlink, kMaxAnchoredItems);
       }},
      {file_layout::kFloatingShapesTag,
       [](ByteSink& sink, const DocumentContent& content) {
         WriteList(sink, content.floatingShapes, WriteFloatingShape);
       },
       [](FieldReader& reader, DocumentContent* content) {
         // The limit counts the shapes alone; the lists inside each text frame are read by
         // ReadStory without it.
         ReadList(reader, kFloatingShapeSize, &content->floatingShapes, ReadFloatingShape,
                  kMaxAnchoredItems);
       }},
      {file_layout::kPageSetupTag,
       [](ByteSink& sink, const DocumentContent& content) {
         WritePageSetup(sink, content.pageSetup);
       },
       [](FieldReader& reader, DocumentContent* content) {
         ReadPageSetup(reader, &content->pageSetup);
       }},
  };
  return sections;
}

}  // namespace wordhost
