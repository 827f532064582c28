// A run of character positions [start, end) in a story.
#pragma once

#include <cstddef>
#include <ostream>

namespace wordhost {

struct Span {
  size_t start = 0;
  size_t end = 0;

  size_t Length() const { return end - start; }
  bool Empty() const { return start == end; }
  bool operator==(const Span& other) const { return start == other.start && end == other.end; }
  bool operator!=(const Span& other) const { return !(*this == other); }
};

inline std::ostream& operator<<(std::ostream& out, const Span& span) {
  return out << '[' << span.start << ", " << span.end << ')';
}

}  // namespace wordhost
