// Packed device-independent bitmaps from blocks someone else filled: every part checked to lie
// inside its block before GDI sees it, and painted the one way the system paints them.
#pragma once

#include <windows.h>

#include <cstddef>

namespace marlin {

// A packed DIB (header, colour table or masks, bits) whose parts were all checked to lie inside
// its block.
struct PackedDibView {
  // The header as GDI gets it: the caller's header converted to a BITMAPINFOHEADER (a
  // BITMAPCOREHEADER's RGBTRIPLE table widened to RGBQUADs, larger headers cut to 40 bytes with
  // their three bit-field masks kept), followed by room for 256 colour entries. GDI therefore reads
  // no header or colour-table byte from the caller's block, only the checked bits.
  struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];  // also the three DWORD masks of BI_BITFIELDS, in colours[0..2]
  };
  Info info;
  const BYTE* bits = nullptr;
  size_t bitsSize = 0;
  LONG width = 0;   // pixels, > 0
  LONG height = 0;  // pixels, > 0 (the absolute value of a top-down DIB's height)
};

// Checks every header field of the packed DIB in [block, block + size): header size 12
// (BITMAPCOREHEADER) or at least 40 (BITMAPINFOHEADER and its successors), width and height,
// bit count, compression, colour-table size (and the three masks of BI_BITFIELDS), and the size of
// the bits (stride x height for uncompressed bits, biSizeImage for BI_RLE4 / BI_RLE8). Accepted:
// 1, 4, 8, 16, 24 and 32 bits uncompressed, 16 and 32 bits BI_BITFIELDS, bottom-up BI_RLE4 and
// BI_RLE8. Returns false, having read nothing outside the block, when any part does not fit or a
// field is not one of those.
bool ViewPackedDib(const BYTE* block, size_t size, PackedDibView* view);

// Paints the whole DIB into (left, top, width, height): stretch mode BLACKONWHITE,
// SetDIBitsToDevice when the sizes match exactly, else StretchDIBits with SRCCOPY; colours as RGB,
// no palette selected. The device context's stretch mode is restored afterwards. False when GDI
// painted nothing.
bool PaintDib(HDC dc, const PackedDibView& dib, int left, int top, int width, int height);

}  // namespace marlin
