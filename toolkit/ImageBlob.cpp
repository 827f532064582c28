/*
 * Decides which image classes are accepted and derives a blob's size from its header; the bounded
 * variant adds range checks around the plain one.
 */
#include "ImageBlob.h"

#include <VekComponents.h>
#include <marlin/ByteOrder.h>

namespace marlintk {

bool IsImageClass(REFCLSID clsid) {
  return IsEqualCLSID(clsid, CLSID_VekVecImage) || IsEqualCLSID(clsid, CLSID_VekStaticImage);
}

bool ImageBlobLength(const BYTE* blob, DWORD* total) {
  const DWORD payload = marlin::LoadU32LE(blob + kImagePayloadLengthOffset);
  // The largest payload that fits is 0xFFFFFFDF; 0xFFFFFFE0 plus 32 would wrap to 0.
  if (payload > 0xFFFFFFFFu - kImageHeaderSize) return false;
  *total = kImageHeaderSize + payload;
  return true;
}

bool ImageBlobLengthWithin(const BYTE* blob, size_t available, DWORD* total) {
  // Must come first, because the length is read from bytes 28 to 31.
  if (available < kImageHeaderSize) return false;
  DWORD length = 0;
  if (!ImageBlobLength(blob, &length) || length > available) return false;
  *total = length;
  return true;
}

}  // namespace marlintk
