/*
 * Keeps bookmarks in a vector sorted by name, so that adding, finding and removing share one
 * binary search. Text edits need no work here, as each bookmark's Anchor follows them. changed_
 * runs after the vector has been altered.
 */
#include "Bookmarks.h"

#include <algorithm>
#include <utility>

#include "Story.h"
#include "TextCompare.h"

namespace wordhost {

Bookmark::Bookmark(std::wstring name, Story& story, Span range)
    : name_(std::move(name)), anchor_(story, range) {}

Bookmarks::Bookmarks(Story& story, std::function<void()> changed)
    : story_(story), changed_(std::move(changed)) {}

std::shared_ptr<Bookmark> Bookmarks::Add(const std::wstring& name, Span range) {
  // Keeps names unique, which Lookup relies on. Replacing a bookmark calls changed_ twice, once
  // from Remove.
  Remove(name);
  auto bookmark = std::make_shared<Bookmark>(name, story_, range);
  bookmarks_.insert(FirstNotBefore(name), bookmark);
  changed_();
  return bookmark;
}

std::shared_ptr<Bookmark> Bookmarks::Find(const std::wstring& name) const {
  auto found = Lookup(name);
  return found == bookmarks_.end() ? nullptr : *found;
}

bool Bookmarks::Remove(const std::wstring& name) {
  auto found = Lookup(name);
  if (found == bookmarks_.end()) return false;
  bookmarks_.erase(found);
  changed_();
  return true;
}

Bookmarks::Iterator Bookmarks::FirstNotBefore(const std::wstring& name) const {
  return std::lower_bound(bookmarks_.begin(), bookmarks_.end(), name,
                          [](const std::shared_ptr<Bookmark>& bookmark, const std::wstring& name) {
                            return CompareIgnoringCase(bookmark->name(), name) < 0;
                          });
}

Bookmarks::Iterator Bookmarks::Lookup(const std::wstring& name) const {
  auto found = FirstNotBefore(name);
  // The search also stops at the next greater name, so equality needs its own test.
  if (found != bookmarks_.end() && CompareIgnoringCase((*found)->name(), name) == 0) return found;
  return bookmarks_.end();
}

}  // namespace wordhost
