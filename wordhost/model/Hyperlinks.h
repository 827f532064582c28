// Links on ranges of the main story.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Anchor.h"

namespace wordhost {

class Story;

class Hyperlink {
 public:
  Hyperlink(Story& story, Span range, std::wstring address);

  const std::wstring& address() const { return address_; }
  void SetAddress(std::wstring address) { address_ = std::move(address); }
  Anchor& anchor() { return anchor_; }
  Span range() const { return anchor_.range(); }
  size_t Start() const { return anchor_.Start(); }

 private:
  Anchor anchor_;
  std::wstring address_;
};

class Hyperlinks {
 public:
  // changed is called whenever a hyperlink is added or removed.
  Hyperlinks(Story& story, std::function<void()> changed);

  std::shared_ptr<Hyperlink> Add(Span range, std::wstring address);
  bool Remove(const Hyperlink& hyperlink);
  size_t Count() const { return hyperlinks_.size(); }
  // In document order.
  std::shared_ptr<Hyperlink> At(size_t index) const { return hyperlinks_.at(index); }

 private:
  Story& story_;
  std::function<void()> changed_;
  std::vector<std::shared_ptr<Hyperlink>> hyperlinks_;
};

}  // namespace wordhost
