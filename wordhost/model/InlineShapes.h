// Shapes in the line of text: each stands in the main story as one kInlineObject character and
// lives as long as that character does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Anchor.h"

namespace wordhost {

class Story;

// A width and height in points.
struct BoxSize {
  float width = 0.0f;
  float height = 0.0f;
};

// The natural size of a shape that has none of its own (a picture, or an object that does not
// report its extent).
constexpr BoxSize kDefaultNaturalSize = {96.0f, 72.0f};
// The longest side a shape may have: 22 inches, the most Word lets a shape measure.
constexpr float kMaxShapeSide = 1584.0f;

// Whether a size can be a shape's natural size: each side more than 0 and at most kMaxShapeSide
// (so never NaN or infinite).
bool IsNaturalSize(const BoxSize& size);

struct InlineShapeData {
  int type = 0;                  // Word's inline shape type
  float scaleHeight = 100.0f;    // percent
  float scaleWidth = 100.0f;     // percent
  std::wstring progId;           // the embedded object's, when there is one
  std::vector<uint8_t> payload;  // kept for the automation layer, not read here
  // At 100 %; an embedded object's is the extent it had when it was added.
  BoxSize naturalSize = kDefaultNaturalSize;
};

// The shape's box in the page layout: its natural size at its scale.
BoxSize ScaledSize(const InlineShapeData& data);

class InlineShape {
 public:
  InlineShape(Story& story, Span character, InlineShapeData data);

  InlineShapeData& data() { return data_; }
  const InlineShapeData& data() const { return data_; }
  // The position of its character.
  size_t Start() const { return character_.Start(); }
  // False once its character is deleted.
  bool InDocument() const { return !character_.range().Empty(); }

 private:
  InlineShapeData data_;
  Anchor character_;
};

class InlineShapes {
 public:
  explicit InlineShapes(Story& story) : story_(story) {}

  // Inserts the shape's character before position.
  std::shared_ptr<InlineShape> Add(size_t position, InlineShapeData data);
  size_t Count() const { return shapes_.size(); }
  // In document order.
  std::shared_ptr<InlineShape> At(size_t index) const { return shapes_.at(index); }
  // Deletes the shape's character, and so the shape.
  void Delete(const InlineShape& shape);
  // Forgets the shapes whose character an edit deleted.
  void DropDeleted();

 private:
  Story& story_;
  // Shared: an automation object may still hold a shape after it left the document.
  std::vector<std::shared_ptr<InlineShape>> shapes_;
};

}  // namespace wordhost
