// Live positions in a story. Ranges, bookmarks, hyperlinks and the selection hold an Anchor; the
// story moves every anchor on each edit the way Word moves its ranges:
//   - n characters inserted at p: a position after p moves by n. At p itself a range's start
//     moves (the text goes before the range) and its end stays (text inserted at a range's end is
//     not part of it); a collapsed range at p moves as a whole, except the insertion point, which
//     stays in front of text that another range inserts where it stands (typing moves it on
//     itself).
//   - [p, p + n) deleted: positions inside go to p, positions at or after p + n move back by n.
#pragma once

#include <cstddef>
#include <vector>

#include "Span.h"

namespace wordhost {

class Story;
class Anchor;

// The anchors of one story.
class AnchorRegistry {
 public:
  AnchorRegistry() = default;
  AnchorRegistry(const AnchorRegistry&) = delete;
  AnchorRegistry& operator=(const AnchorRegistry&) = delete;
  // Anchors may outlive their story (an automation object kept by a script): they are detached.
  ~AnchorRegistry();

  void Add(Anchor& anchor);
  void Remove(Anchor& anchor);

  void OnInsert(size_t position, size_t count);
  void OnDelete(size_t position, size_t count);

 private:
  std::vector<Anchor*> anchors_;
};

// A range of a story that follows its edits for as long as it exists.
class Anchor {
 public:
  Anchor(Story& story, Span range);
  // A second, independent anchor at the same place.
  Anchor(const Anchor& other);
  Anchor& operator=(const Anchor& other);
  ~Anchor();

  Span range() const { return range_; }
  size_t Start() const { return range_.start; }
  size_t End() const { return range_.end; }
  // Clamped to the story; a start after the end is swapped with it.
  void Set(Span range);

  // Null once the story is gone.
  Story* story() const { return story_; }

  // Makes this the insertion point (see above). A copy is an ordinary range again.
  void MarkAsInsertionPoint() { insertionPoint_ = true; }

 private:
  friend class AnchorRegistry;

  void Attach();
  void Detach();

  Story* story_;
  Span range_;
  bool insertionPoint_ = false;
};

}  // namespace wordhost
