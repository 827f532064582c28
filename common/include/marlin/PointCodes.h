// The point codes of the vector signature image: each pen point coded as its move from the
// previous point in 1 to 5 bytes. The vector image writes and reads them; the signing control reads
// them to draw the signature a token carries.
#pragma once

#include <marlin/ByteOrder.h>

#include <cstddef>
#include <cstdint>

namespace marlin {

// The longest point code.
constexpr size_t kMaxPointCodeSize = 5;

// Codes the move from the previous point to (x, y) with the point-code table: x is taken
// as its 15-bit value and y as its 16-bit value, the code is chosen from m = max(|dx|, |dy|) and
// the pen state. A y difference above 32767 is coded the other way round, which the 16-bit
// wraparound of the reader turns back into the same y. Writes the code to `out` and returns its
// length (1-5).
size_t EncodePointCode(int prevX, int prevY, int x, int y, bool down, uint8_t out[5]);

// Reads one point code. The new point is the previous one moved by the code, each coordinate with
// 16-bit wraparound (0 to 65535). Returns false, leaving the reader where it was, when the code
// runs past the reader's end.
bool DecodePointCode(ByteReader& reader, int prevX, int prevY, int* x, int* y, bool* down);

}  // namespace marlin
