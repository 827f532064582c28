// Shapes that float over the page, each with a text frame story of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Story.h"

namespace wordhost {

// Position and size in points.
struct ShapeBox {
  float left = 0.0f;
  float top = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

struct FloatingShape {
  ShapeBox box;
  bool hasTextFrame = false;
  Story textFrame;
};

class FloatingShapes {
 public:
  // changed is called when a shape is added or removed and on every edit of a text frame.
  explicit FloatingShapes(std::function<void()> changed) : changed_(std::move(changed)) {}

  std::shared_ptr<FloatingShape> Add(const ShapeBox& box, bool hasTextFrame);
  bool Remove(const FloatingShape& shape);
  size_t Count() const { return shapes_.size(); }
  // In the order they were added.
  std::shared_ptr<FloatingShape> At(size_t index) const { return shapes_.at(index); }

 private:
  std::function<void()> changed_;
  // Shared: an automation object may still hold a shape after it left the document.
  std::vector<std::shared_ptr<FloatingShape>> shapes_;
};

}  // namespace wordhost
