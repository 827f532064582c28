// A document: the main story with the inline shapes, bookmarks and hyperlinks in it, the floating
// shapes, the page setup, and whether anything changed since the flag was last cleared.
#pragma once

#include "Bookmarks.h"
#include "FloatingShapes.h"
#include "Hyperlinks.h"
#include "InlineShapes.h"
#include "PageSetup.h"
#include "Story.h"

#include <cstdint>
#include <memory>

namespace wordhost {

class Layout;

class Document {
 public:
  Document();
  ~Document();
  // The collections' callbacks point at this document.
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Story& mainStory() { return mainStory_; }
  const Story& mainStory() const { return mainStory_; }
  InlineShapes& inlineShapes() { return inlineShapes_; }
  const InlineShapes& inlineShapes() const { return inlineShapes_; }
  Bookmarks& bookmarks() { return bookmarks_; }
  const Bookmarks& bookmarks() const { return bookmarks_; }
  Hyperlinks& hyperlinks() { return hyperlinks_; }
  const Hyperlinks& hyperlinks() const { return hyperlinks_; }
  FloatingShapes& floatingShapes() { return floatingShapes_; }
  const FloatingShapes& floatingShapes() const { return floatingShapes_; }

  const PageSetup& pageSetup() const { return pageSetup_; }
  void SetPageSetup(const PageSetup& pageSetup);

  // Set by every edit of text, formatting, shapes, bookmarks, hyperlinks or page setup; changes
  // the automation layer makes to a shape's box it reports with SetModified(true).
  bool modified() const { return modified_; }
  void SetModified(bool modified);

  // Goes up with every change the modified flag records, whatever the flag says later: what was
  // worked out from the document at one revision holds while the revision stays.
  uint64_t revision() const { return revision_; }

  // The document laid out, made again only when it changed since: reads and calls that change
  // nothing cost no layout.
  const Layout& CurrentLayout() const;

 private:
  void OnMainStoryEdit(const StoryEdit& edit);
  void Changed();

  bool modified_ = false;
  uint64_t revision_ = 0;
  mutable std::unique_ptr<Layout> layout_;
  mutable uint64_t layoutRevision_ = 0;
  Story mainStory_;  // before the collections that anchor in it
  InlineShapes inlineShapes_;
  Bookmarks bookmarks_;
  Hyperlinks hyperlinks_;
  FloatingShapes floatingShapes_;
  PageSetup pageSetup_;
};

}  // namespace wordhost
