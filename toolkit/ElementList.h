// Element lists: the bounded walk that readers of outside data use, and the size rules writers use.
#pragma once

#include "MarlinTk.h"

#include <marlin/ByteOrder.h>

#include <cstddef>

namespace marlintk {

constexpr DWORD kElementHeaderSize = 8;  // u32 tag, u32 length
constexpr DWORD kEndMarkerSize = 8;      // TAG_END, length 0

// Walks an element list that must lie inside [first, blockEnd). Unlike
// VekCompoundObject::Unserialize it never trusts a length: an element whose header or data would
// run past the block, or a list that reaches the block's end without its end marker, is an overrun,
// which readers report as a corrupted block.
class ElementWalk {
 public:
  enum Step { kElement, kEnd, kOverrun };

  ElementWalk(const BYTE* first, const BYTE* blockEnd) : pos_(first), end_(blockEnd) {}

  // Reads the next element into `element`. After kEnd or kOverrun every further call repeats it.
  Step Next(VekCompoundObject::tag_Object* element);

 private:
  const BYTE* pos_;
  const BYTE* end_;
  Step stopped_ = kElement;
};

// Adds one element of `length` data bytes to a running list size; false on 32-bit overflow.
bool AddElementSize(DWORD* total, DWORD length);

// Appends one element (tag, length, data); null data writes the header only.
void WriteElement(marlin::ByteWriter& out, DWORD tag, const void* data, DWORD length);

// Appends the end marker.
void WriteEndMarker(marlin::ByteWriter& out);

// The length of a list, end marker included, found by trusting every element's length: only for
// blocks that carry no length of their own. False when the total does not fit in 32 bits.
bool TrustedListLength(const BYTE* first, DWORD* total);

}  // namespace marlintk
