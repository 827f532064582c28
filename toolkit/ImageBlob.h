// The few facts about a persisted signature image that the toolkit relies on: a 32-byte header
// with the image kind (u16) at offset 0 and the payload length N (u32) at offset 28, then N bytes.
#pragma once

#include <windows.h>

#include <cstddef>

namespace marlintk {

constexpr DWORD kImageHeaderSize = 32;
constexpr size_t kImagePayloadLengthOffset = 28;
constexpr WORD kImageKindVector = 1;
constexpr WORD kImageKindStatic = 6;

// True for the two image classes whose objects signature files and tokens hold. A stored class
// identifier comes from the file: only these are ever created from one.
bool IsImageClass(REFCLSID clsid);

// The blob's total length 32 + N, read from its header. False when that does not fit in 32 bits.
bool ImageBlobLength(const BYTE* blob, DWORD* total);

// The same, for a blob that must lie within `available` bytes: false when the header or the
// payload would run past them.
bool ImageBlobLengthWithin(const BYTE* blob, size_t available, DWORD* total);

}  // namespace marlintk
