// 4-bit bitmaps run-length encoded (BI_RLE4) with the 16-colour default palette: how the bitmap
// signature image stores its canvas and how the signing control keeps the signature in its
// pictures.
//
// The encoding is the project's own, not GDI's: Wine's GetDIBits never produces BI_RLE4 output,
// and encoding here makes the stored bytes independent of the display driver.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace marlin {

// The 16-entry colour table of the stored bitmaps: the standard 16-colour default palette GDI uses
// for 4-bit DIBs (the VGA colours), in this order: black, dark red, dark green, dark yellow, dark
// blue, dark magenta, dark cyan, light grey 0xC0C0C0, grey 0x808080, red, green, yellow, blue,
// magenta, cyan, white.
extern const RGBQUAD kVgaPalette[16];

// The index in kVgaPalette nearest to (red, green, blue): the smallest squared distance in RGB,
// the lower index on a tie.
uint8_t NearestVgaIndex(uint8_t red, uint8_t green, uint8_t blue);

// Encodes a 4-bit image as BI_RLE4 bits. `indices` holds width x height colour indices (0-15), one
// per byte, row by row from the bottom row up (the order DIBs store rows); width and height are at
// least 1 and width at most 65535. Every row is coded in full (no delta escapes): encoded runs of
// up to 255 pixels of one colour or of two alternating colours, absolute runs of 3 to 255 pixels
// padded to a 16-bit boundary, 00 00 after every row but the last, 00 01 after the last. An empty
// result means invalid arguments.
std::vector<uint8_t> EncodeRle4(const uint8_t* indices, int width, int height);

// A packed DIB of width x height pixels: BITMAPINFOHEADER (4 bits, BI_RLE4, biSizeImage the size of
// the bits), the 16-entry VGA colour table, then `rle`. Empty when it cannot be made.
std::vector<uint8_t> PackRle4Dib(const std::vector<uint8_t>& rle, LONG width, LONG height);

// The width x height pixels of `bitmap`, which no device context may have selected, read through
// `dc` and stored as such a packed DIB, every pixel the nearest VGA colour. Empty on failure.
std::vector<uint8_t> Rle4DibOfBitmap(HDC dc, HBITMAP bitmap, LONG width, LONG height);

}  // namespace marlin
