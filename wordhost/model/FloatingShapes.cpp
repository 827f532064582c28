/*
 * Creates and drops floating shapes and reports each addition, removal and text frame edit through
 * one callback.
 */
#include "FloatingShapes.h"

#include "DocumentOrder.h"

namespace wordhost {

std::shared_ptr<FloatingShape> FloatingShapes::Add(const ShapeBox& box, bool hasTextFrame) {
  auto shape = std::make_shared<FloatingShape>();
  shape->box = box;
  shape->hasTextFrame = hasTextFrame;
  // The listener keeps its own copy of the callback, because the shared shape may outlive this
  // collection.
  shape->textFrame.SetEditListener([changed = changed_](const StoryEdit&) { changed(); });
  shapes_.push_back(shape);
  changed_();
  return shape;
}

bool FloatingShapes::Remove(const FloatingShape& shape) {
  if (!RemoveItem(shapes_, shape)) return false;
  changed_();
  return true;
}

}  // namespace wordhost
