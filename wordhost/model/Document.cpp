#include "Document.h"

namespace wordhost {

Document::Document()
    : inlineShapes_(mainStory_),
      bookmarks_(mainStory_, [this] { modified_ = true; }),
      hyperlinks_(mainStory_, [this] { modified_ = true; }),
      floatingShapes_([this] { modified_ = true; }) {
  mainStory_.SetEditListener([this](const StoryEdit& edit) { OnMainStoryEdit(edit); });
}

void Document::SetPageSetup(const PageSetup& pageSetup) {
  pageSetup_ = pageSetup;
  modified_ = true;
}

void Document::OnMainStoryEdit(const StoryEdit& edit) {
  if (edit.removed > 0) inlineShapes_.DropDeleted();
  modified_ = true;
}

}  // namespace wordhost
