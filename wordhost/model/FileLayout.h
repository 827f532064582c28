// The fixed parts of the document file's layout, shared by its writer and reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace wordhost {
namespace file_layout {

constexpr uint8_t kMagic[] = {'W', 'H', 'D', 'O', 'C'};
// Raised only for changes older readers would misread; additions go in new sections.
constexpr uint8_t kVersion = 1;

// A section's tag is four ASCII characters, stored in this order.
constexpr uint32_t Tag(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[3])) << 24;
}

constexpr uint32_t kMainStoryTag = Tag("MAIN");
constexpr uint32_t kInlineShapesTag = Tag("INLS");
// Added after the first files were written: readers of those skip it.
constexpr uint32_t kInlineShapeSizesTag = Tag("INSZ");
constexpr uint32_t kBookmarksTag = Tag("BKMK");
constexpr uint32_t kHyperlinksTag = Tag("LINK");
constexpr uint32_t kFloatingShapesTag = Tag("SHAP");
constexpr uint32_t kPageSetupTag = Tag("PAGE");
// Closes the file: empty, and nothing may follow it.
constexpr uint32_t kEndTag = Tag("END ");

// One bit of a u32 of flags standing for a bool member.
template <class T>
struct Flag {
  uint32_t bit;
  bool T::*member;
};

template <class T, size_t N>
uint32_t PackFlags(const T& value, const Flag<T> (&flags)[N]) {
  uint32_t bits = 0;
  for (const Flag<T>& flag : flags) {
    if (value.*flag.member) bits |= flag.bit;
  }
  return bits;
}

// False, leaving value as it was, when bits has a bit no flag stands for.
template <class T, size_t N>
bool UnpackFlags(uint32_t bits, const Flag<T> (&flags)[N], T* value) {
  uint32_t known = 0;
  for (const Flag<T>& flag : flags) known |= flag.bit;
  if (bits & ~known) return false;
  for (const Flag<T>& flag : flags) value->*flag.member = (bits & flag.bit) != 0;
  return true;
}

}  // namespace file_layout
}  // namespace wordhost
