/*
 * Reads and writes one tag, length and data element at a time, returning the position after it so
 * that calls can be chained through a list.
 */
#include "MarlinTk.h"

#include "ElementList.h"

#include <marlin/ByteOrder.h>

const BYTE* VekCompoundObject::Unserialize(const BYTE* element, DWORD* tag, const BYTE** data,
                                           DWORD* length) {
  if (!element) return nullptr;
  const DWORD elementTag = marlin::LoadU32LE(element);
  // The end tag is the only stop, so a list must carry one; the outputs then keep their old
  // values.
  if (elementTag == TAG_END) return nullptr;
  const DWORD elementLength = marlin::LoadU32LE(element + 4);
  *tag = elementTag;
  *data = element + marlintk::kElementHeaderSize;
  *length = elementLength;
  return element + marlintk::kElementHeaderSize + elementLength;
}

BYTE* VekCompoundObject::Serialize(BYTE* out, DWORD tag, const void* data, DWORD length) {
  if (!out) return nullptr;
  // Null data is accepted for an empty element only.
  if (!data && length != 0) return nullptr;
  // The caller sized the buffer for this element.
  marlin::ByteWriter writer(out, marlintk::kElementHeaderSize + static_cast<size_t>(length));
  marlintk::WriteElement(writer, tag, data, length);
  return writer.Position();
}
