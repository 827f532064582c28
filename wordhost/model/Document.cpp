/*
 * Funnels changes to the story, the collections and the page setup into Changed, which marks the
 * document modified and advances the revision that CurrentLayout compares with its cached
 * layout's.
 */
#include "Document.h"

#include "Layout.h"

namespace wordhost {

Document::Document()
    : inlineShapes_(mainStory_),
      bookmarks_(mainStory_, [this] { Changed(); }),
      hyperlinks_(mainStory_, [this] { Changed(); }),
      floatingShapes_([this] { Changed(); }) {
  mainStory_.SetEditListener([this](const StoryEdit& edit) { OnMainStoryEdit(edit); });
}

Document::~Document() = default;

void Document::SetPageSetup(const PageSetup& pageSetup) {
  pageSetup_ = pageSetup;
  Changed();
}

void Document::SetModified(bool modified) {
  // Clearing the flag leaves the revision alone, so a cached layout stays current.
  if (modified)
    Changed();
  else
    modified_ = false;
}

const Layout& Document::CurrentLayout() const {
  if (!layout_ || layoutRevision_ != revision_) {
    layout_ = std::make_unique<Layout>(Layout::Of(*this));
    layoutRevision_ = revision_;
  }
  return *layout_;
}

void Document::OnMainStoryEdit(const StoryEdit& edit) {
  // An inline shape lives by its character, so only a removal can orphan one.
  if (edit.removed > 0) inlineShapes_.DropDeleted();
  Changed();
}

void Document::Changed() {
  modified_ = true;
  ++revision_;
}

}  // namespace wordhost
