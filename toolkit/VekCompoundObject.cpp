#include "MarlinTk.h"

#include "ElementList.h"

#include <marlin/ByteOrder.h>

#include <cstring>

const BYTE* VekCompoundObject::Unserialize(const BYTE* element, DWORD* tag, const BYTE** data,
                                           DWORD* length) {
  if (!element) return nullptr;
  const DWORD elementTag = marlin::LoadU32LE(element);
  if (elementTag == TAG_END) return nullptr;
  const DWORD elementLength = marlin::LoadU32LE(element + 4);
  *tag = elementTag;
  *data = element + marlintk::kElementHeaderSize;
  *length = elementLength;
  return element + marlintk::kElementHeaderSize + elementLength;
}

BYTE* VekCompoundObject::Serialize(BYTE* out, DWORD tag, const void* data, DWORD length) {
  if (!out) return nullptr;
  if (!data && length != 0) return nullptr;
  marlin::StoreU32LE(out, tag);
  marlin::StoreU32LE(out + 4, length);
  if (data) std::memcpy(out + marlintk::kElementHeaderSize, data, length);
  return out + marlintk::kElementHeaderSize + length;
}
