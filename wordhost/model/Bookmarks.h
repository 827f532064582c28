// Named ranges of the main story. Names compare ignoring case, as Word's do.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Anchor.h"

namespace wordhost {

class Story;

class Bookmark {
 public:
  Bookmark(std::wstring name, Story& story, Span range);

  const std::wstring& name() const { return name_; }
  Anchor& anchor() { return anchor_; }
  Span range() const { return anchor_.range(); }

 private:
  std::wstring name_;
  Anchor anchor_;
};

class Bookmarks {
 public:
  // changed is called whenever a bookmark is added or removed.
  Bookmarks(Story& story, std::function<void()> changed);

  // A bookmark of the same name is replaced: the name moves to the new range.
  std::shared_ptr<Bookmark> Add(const std::wstring& name, Span range);
  // Null when there is none of that name.
  std::shared_ptr<Bookmark> Find(const std::wstring& name) const;
  bool Remove(const std::wstring& name);
  size_t Count() const { return bookmarks_.size(); }
  // In alphabetical order, as Word lists them.
  std::shared_ptr<Bookmark> At(size_t index) const { return bookmarks_.at(index); }

 private:
  using Iterator = std::vector<std::shared_ptr<Bookmark>>::const_iterator;

  // Where a bookmark of that name is, or would go.
  Iterator FirstNotBefore(const std::wstring& name) const;
  // The bookmark of that name, or end().
  Iterator Lookup(const std::wstring& name) const;

  Story& story_;
  std::function<void()> changed_;
  std::vector<std::shared_ptr<Bookmark>> bookmarks_;  // sorted by name
};

}  // namespace wordhost
