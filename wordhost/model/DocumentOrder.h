// Collections that list their items in document order keep them sorted by where they start. Edits
// never reorder text, so an item only needs placing when it is added.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace wordhost {

// T has Start(): the item's position in the story.
template <class T>
void InsertInDocumentOrder(std::vector<std::shared_ptr<T>>& items, std::shared_ptr<T> item) {
  auto after = std::upper_bound(
      items.begin(), items.end(), item->Start(),
      [](size_t position, const std::shared_ptr<T>& other) { return position < other->Start(); });
  items.insert(after, std::move(item));
}

// Removes the collection's entry for item, if it has one.
template <class T>
bool RemoveItem(std::vector<std::shared_ptr<T>>& items, const T& item) {
  auto found = std::find_if(items.begin(), items.end(),
                            [&](const std::shared_ptr<T>& entry) { return entry.get() == &item; });
  if (found == items.end()) return false;
  items.erase(found);
  return true;
}

}  // namespace wordhost
