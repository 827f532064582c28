/*
 * Keeps ranges in place while their story is edited. Each Anchor registers its own address with
 * its story's registry, and OnInsert and OnDelete then rewrite the ranges of the registered
 * anchors. Copies register themselves too, and destruction unregisters. If the registry dies
 * first, it clears the story pointers, so that later Detach calls do nothing.
 */
#include "Anchor.h"

#include <algorithm>
#include <utility>

#include "Story.h"

namespace wordhost {

namespace {

// For a range 2 to 5, inserting 3 at 2 gives 5 to 8, while inserting 3 at 5 leaves 2 to 5.
Span AfterInsert(Span range, size_t position, size_t count, bool insertionPoint) {
  if (range.start == position && range.end == position) {
    if (insertionPoint) return range;
    return {position + count, position + count};
  }
  if (range.start >= position) range.start += count;
  if (range.end > position) range.end += count;
  return range;
}

// Deleting 4 at 3 moves 9 to 5, and 5 to 3.
size_t AfterDelete(size_t at, size_t position, size_t count) {
  if (at <= position) return at;
  if (at >= position + count) return at - count;
  return position;
}

}  // namespace

AnchorRegistry::~AnchorRegistry() {
  for (Anchor* anchor : anchors_) anchor->story_ = nullptr;
}

void AnchorRegistry::Add(Anchor& anchor) { anchors_.push_back(&anchor); }

void AnchorRegistry::Remove(Anchor& anchor) {
  anchors_.erase(std::remove(anchors_.begin(), anchors_.end(), &anchor), anchors_.end());
}

void AnchorRegistry::OnInsert(size_t position, size_t count) {
  for (Anchor* anchor : anchors_)
    anchor->range_ = AfterInsert(anchor->range_, position, count, anchor->insertionPoint_);
}

void AnchorRegistry::OnDelete(size_t position, size_t count) {
  for (Anchor* anchor : anchors_) {
    anchor->range_ = {AfterDelete(anchor->range_.start, position, count),
                      AfterDelete(anchor->range_.end, position, count)};
  }
}

Anchor::Anchor(Story& story, Span range) : story_(&story) {
  Set(range);
  Attach();
}

Anchor::Anchor(const Anchor& other) : story_(other.story_), range_(other.range_) { Attach(); }

Anchor& Anchor::operator=(const Anchor& other) {
  if (story_ != other.story_) {
    Detach();
    story_ = other.story_;
    Attach();
  }
  // Already clamped by the other anchor, so Set is not needed. insertionPoint_ is not assigned.
  range_ = other.range_;
  return *this;
}

Anchor::~Anchor() { Detach(); }

void Anchor::Set(Span range) {
  if (range.start > range.end) std::swap(range.start, range.end);
  if (story_) {
    range.start = std::min(range.start, story_->Length());
    range.end = std::min(range.end, story_->Length());
  }
  range_ = range;
}

void Anchor::Attach() {
  if (story_) story_->anchors_.Add(*this);
}

void Anchor::Detach() {
  if (story_) story_->anchors_.Remove(*this);
}

}  // namespace wordhost
