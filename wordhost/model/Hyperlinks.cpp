/*
 * Keeps a story's links in document order, each tied to its range by an anchor, and calls the
 * change callback after a link is added or removed.
 */
#include "Hyperlinks.h"

#include <utility>

#include "DocumentOrder.h"
#include "Story.h"

namespace wordhost {

Hyperlink::Hyperlink(Story& story, Span range, std::wstring address)
    : anchor_(story, range), address_(std::move(address)) {}

Hyperlinks::Hyperlinks(Story& story, std::function<void()> changed)
    : story_(story), changed_(std::move(changed)) {}

std::shared_ptr<Hyperlink> Hyperlinks::Add(Span range, std::wstring address) {
  auto hyperlink = std::make_shared<Hyperlink>(story_, range, std::move(address));
  InsertInDocumentOrder(hyperlinks_, hyperlink);
  changed_();
  return hyperlink;
}

bool Hyperlinks::Remove(const Hyperlink& hyperlink) {
  // When nothing was removed, no change is reported.
  if (!RemoveItem(hyperlinks_, hyperlink)) return false;
  changed_();
  return true;
}

}  // namespace wordhost
