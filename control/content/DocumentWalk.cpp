/*
 * Appends a document's content to the shared ContentBuffer in a fixed order: the main text as a
 * story block, then the floating shapes, then the inline shapes. Each shape section opens with its
 * count, so a document without shapes still adds a zero for both. The first call that fails ends
 * the walk with false, and the bytes appended until then stay in the buffer as incomplete content.
 */
#include "DocumentWalk.h"

namespace marlin::content {

bool DocumentWalk::Append(IDispatch* document) {
  const ComPtr<IDispatch> content = word_.Object(document, kind::kDocument, L"Content");
  return content && stories_.Append(content.Get()) && AppendShapes(document) &&
         AppendInlineShapes(document);
}

std::optional<long> DocumentWalk::CountOf(IDispatch* collection, const wchar_t* kind) {
  const std::optional<long> count = word_.Long(collection, kind, L"Count");
  // A negative count must not reach the callers: cast to uint32_t, -1 would be recorded as
  // 4294967295 while their loops read no item.
  if (!count || *count < 0) return std::nullopt;
  return count;
}

bool DocumentWalk::AppendShapes(IDispatch* document) {
  const ComPtr<IDispatch> shapes = word_.Object(document, kind::kDocument, L"Shapes");
  if (!shapes) return false;
  const std::optional<long> count = CountOf(shapes.Get(), kind::kShapes);
  if (!count) return false;
  out_.AppendU32(static_cast<uint32_t>(*count));
  // Word's collections count from 1: a count of 2 reads Item(1) and Item(2).
  for (long i = 1; i <= *count; ++i) {
    const ComPtr<IDispatch> shape =
        word_.Object(shapes.Get(), kind::kShapes, L"Item", {Variant(i)});
    if (!shape || !AppendShape(shape.Get())) return false;
    ++stats_.shapes;
  }
  return true;
}

bool DocumentWalk::AppendShape(IDispatch* shape) {
  for (const wchar_t* measure : {L"Top", L"Left", L"Height", L"Width"}) {
    const std::optional<float> value = word_.Float(shape, kind::kShape, measure);
    if (!value) return false;
    out_.AppendFloat(*value);
  }
  const ComPtr<IDispatch> frame = word_.Object(shape, kind::kShape, L"TextFrame");
  if (!frame) return false;
  const std::optional<long> hasText = word_.Long(frame.Get(), kind::kTextFrame, L"HasText");
  if (!hasText) return false;
  // HasText is a tri-state whose true is -1, hence the test against zero. A shape without text
  // ends after its four measures, with no empty story block.
  if (*hasText == 0) return true;
  const ComPtr<IDispatch> text = word_.Object(frame.Get(), kind::kTextFrame, L"TextRange");
  // The text box becomes the last story, so LastStoryEnd() then gives its end and no longer the
  // main text's.
  return text && stories_.Append(text.Get());
}

bool DocumentWalk::AppendInlineShapes(IDispatch* document) {
  const ComPtr<IDispatch> shapes = word_.Object(document, kind::kDocument, L"InlineShapes");
  if (!shapes) return false;
  const std::optional<long> count = CountOf(shapes.Get(), kind::kInlineShapes);
  if (!count) return false;
  out_.AppendU32(static_cast<uint32_t>(*count));
  for (long i = 1; i <= *count; ++i) {
    const ComPtr<IDispatch> shape =
        word_.Object(shapes.Get(), kind::kInlineShapes, L"Item", {Variant(i)});
    if (!shape) return false;
    for (const wchar_t* scale : {L"ScaleHeight", L"ScaleWidth"}) {
      const std::optional<float> value = word_.Float(shape.Get(), kind::kInlineShape, scale);
      if (!value) return false;
      out_.AppendFloat(*value);
    }
    ++stats_.inlineShapes;
  }
  return true;
}

}  // namespace marlin::content
