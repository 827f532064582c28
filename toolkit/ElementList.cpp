/*
 * Walks, sizes and writes tag-length-data lists. ElementWalk checks each element against the
 * block's end, while TrustedListLength follows the stored lengths as they are. AddElementSize
 * counts the same 8 header bytes that WriteElement emits, so sizes added up beforehand match the
 * bytes written.
 */
#include "ElementList.h"

#include <marlin/ByteOrder.h>

namespace marlintk {

ElementWalk::Step ElementWalk::Next(VekCompoundObject::tag_Object* element) {
  if (stopped_ != kElement) return stopped_;

  marlin::ByteReader reader(pos_, end_);
  uint32_t tag = 0;
  uint32_t length = 0;
  if (!reader.ReadU32(&tag) || !reader.ReadU32(&length)) return stopped_ = kOverrun;
  // The end marker's length is read but not used, yet its 8 bytes must still fit in the block.
  if (tag == TAG_END) return stopped_ = kEnd;

  const BYTE* data = nullptr;
  if (!reader.ReadBytes(length, &data)) return stopped_ = kOverrun;
  element->tag = tag;
  element->length = length;
  element->data = data;
  pos_ = reader.Position();
  return kElement;
}

bool AddElementSize(DWORD* total, DWORD length) {
  const DWORD maxTotal = 0xFFFFFFFFu;
  // The first test keeps the subtraction in the second from wrapping: length 0xFFFFFFF8 exceeds
  // 0xFFFFFFF7 and is refused. On failure the total stays unchanged.
  if (length > maxTotal - kElementHeaderSize || *total > maxTotal - kElementHeaderSize - length)
    return false;
  *total += kElementHeaderSize + length;
  return true;
}

void WriteElement(marlin::ByteWriter& out, DWORD tag, const void* data, DWORD length) {
  out.WriteU32(tag).WriteU32(length);
  if (data) out.WriteBytes(data, length);
}

void WriteEndMarker(marlin::ByteWriter& out) { WriteElement(out, TAG_END, nullptr, 0); }

bool TrustedListLength(const BYTE* first, DWORD* total) {
  DWORD length = kEndMarkerSize;
  for (const BYTE* p = first; marlin::LoadU32LE(p) != TAG_END;) {
    const DWORD elementLength = marlin::LoadU32LE(p + 4);
    if (!AddElementSize(&length, elementLength)) return false;
    p += kElementHeaderSize + elementLength;
  }
  *total = length;
  return true;
}

}  // namespace marlintk
