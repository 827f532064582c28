/*
 * Ties each inline shape to one object character in the story. Add inserts the character and lists
 * the shape, Delete removes just the character, and DropDeleted takes shapes whose character is
 * gone off the list.
 */
#include "InlineShapes.h"

#include <algorithm>
#include <utility>

#include "DocumentOrder.h"
#include "StoryChars.h"
#include "Story.h"

namespace wordhost {

namespace {

bool IsShapeSide(float points) { return points > 0.0f && points <= kMaxShapeSide; }

}  // namespace

bool IsNaturalSize(const BoxSize& size) {
  return IsShapeSide(size.width) && IsShapeSide(size.height);
}

// The scales are percentages: a natural width of 96 at 50 % gives 48 points.
BoxSize ScaledSize(const InlineShapeData& data) {
  return {data.naturalSize.width * data.scaleWidth / 100.0f,
          data.naturalSize.height * data.scaleHeight / 100.0f};
}

InlineShape::InlineShape(Story& story, Span character, InlineShapeData data)
    : data_(std::move(data)), character_(story, character) {}

std::shared_ptr<InlineShape> InlineShapes::Add(size_t position, InlineShapeData data) {
  // The character goes in first, since the shape's anchor needs the span that Insert returns.
  Span character = story_.Insert(position, std::wstring(1, kInlineObject));
  auto shape = std::make_shared<InlineShape>(story_, character, std::move(data));
  InsertInDocumentOrder(shapes_, shape);
  return shape;
}

void InlineShapes::Delete(const InlineShape& shape) {
  // Once its character is gone the shape's range is empty, and deleting one character at its start
  // would hit a neighbour.
  if (shape.InDocument()) story_.Delete(shape.Start(), shape.Start() + 1);
}

void InlineShapes::DropDeleted() {
  shapes_.erase(std::remove_if(
                    shapes_.begin(), shapes_.end(),
                    [](const std::shared_ptr<InlineShape>& shape) { return !shape->InDocument(); }),
                shapes_.end());
}

}  // namespace wordhost
