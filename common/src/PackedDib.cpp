#include <marlin/ByteOrder.h>
#include <marlin/PackedDib.h>

#include <cstdint>
#include <cstring>

namespace marlin {

bool ViewPackedDib(const BYTE* block, size_t size, PackedDibView* view) {
  if (!block || !view || size < 4) return false;
  PackedDibView::Info& info = view->info;
  std::memset(&info, 0, sizeof info);

  const uint32_t headerSize = LoadU32LE(block);
  int64_t width = 0, height = 0;
  uint32_t bitCount = 0, compression = BI_RGB, sizeImage = 0, colourCount = 0;
  uint64_t tableOffset = 0, entrySize = 0;
  bool core = false;
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    if (size < sizeof(BITMAPCOREHEADER)) return false;
    core = true;
    width = LoadU16LE(block + 4);  // 16-bit, unsigned
    height = LoadU16LE(block + 6);
    bitCount = LoadU16LE(block + 10);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24) return false;
    colourCount = bitCount <= 8 ? 1u << bitCount : 0;
    tableOffset = sizeof(BITMAPCOREHEADER);
    entrySize = sizeof(RGBTRIPLE);
  } else if (headerSize >= sizeof(BITMAPINFOHEADER)) {
    if (headerSize > size) return false;
    width = static_cast<int32_t>(LoadU32LE(block + 4));
    height = static_cast<int32_t>(LoadU32LE(block + 8));
    bitCount = LoadU16LE(block + 14);
    compression = LoadU32LE(block + 16);
    sizeImage = LoadU32LE(block + 20);
    const uint32_t clrUsed = LoadU32LE(block + 32);
    switch (compression) {
      case BI_RGB:
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
            bitCount != 32) {
          return false;
        }
        break;
      case BI_BITFIELDS:
        if (bitCount != 16 && bitCount != 32) return false;
        break;
      case BI_RLE8:
        if (bitCount != 8 || height < 0) return false;
        break;
      case BI_RLE4:
        if (bitCount != 4 || height < 0) return false;
        break;
      default:  // BI_JPEG, BI_PNG and anything unknown
        return false;
    }
    tableOffset = headerSize;
    if (compression == BI_BITFIELDS) {
      // The three masks follow a 40-byte header, and are part of any larger one.
      const uint64_t masksEnd = sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD);
      if (masksEnd > size) return false;
      std::memcpy(info.colours, block + sizeof(BITMAPINFOHEADER), 3 * sizeof(DWORD));
      if (tableOffset < masksEnd) tableOffset = masksEnd;
    }
    if (bitCount <= 8) {
      colourCount = clrUsed ? clrUsed : 1u << bitCount;
      if (colourCount > (1u << bitCount)) return false;
    } else {
      colourCount = clrUsed;  // an optional table for palette devices, skipped
    }
    entrySize = sizeof(RGBQUAD);
  } else {
    return false;
  }

  if (width <= 0 || height == 0) return false;
  const bool topDown = height < 0;
  if (topDown) height = -height;  // from a 32-bit value: cannot overflow in 64 bits

  const uint64_t bitsOffset = tableOffset + static_cast<uint64_t>(colourCount) * entrySize;
  if (tableOffset > size || bitsOffset > size) return false;
  const uint64_t remaining = size - bitsOffset;

  uint64_t bitsSize;
  if (compression == BI_RLE4 || compression == BI_RLE8) {
    if (sizeImage == 0 || sizeImage > remaining) return false;
    bitsSize = sizeImage;
  } else {
    const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    if (stride > remaining || static_cast<uint64_t>(height) > remaining / stride) return false;
    bitsSize = stride * static_cast<uint64_t>(height);
  }

  // The header GDI gets. Uncompressed bits get their true size: GDI does not read biSizeImage
  // for them, and a value the caller got wrong is not passed on.
  BITMAPINFOHEADER& h = info.header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = static_cast<LONG>(width);
  h.biHeight = static_cast<LONG>(topDown ? -height : height);
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bitCount);
  h.biCompression = compression;
  h.biSizeImage = static_cast<DWORD>(bitsSize);
  if (!core) {
    h.biXPelsPerMeter = static_cast<LONG>(LoadU32LE(block + 24));
    h.biYPelsPerMeter = static_cast<LONG>(LoadU32LE(block + 28));
  }
  if (bitCount <= 8) {
    h.biClrUsed = colourCount;
    const BYTE* table = block + tableOffset;
    for (uint32_t i = 0; i < colourCount; ++i) {
      const BYTE* e = table + i * entrySize;
      info.colours[i].rgbBlue = e[0];
      info.colours[i].rgbGreen = e[1];
      info.colours[i].rgbRed = e[2];
      info.colours[i].rgbReserved = 0;
    }
  }

  view->bits = block + bitsOffset;
  view->bitsSize = static_cast<size_t>(bitsSize);
  view->width = static_cast<LONG>(width);
  view->height = static_cast<LONG>(height);
  return true;
}

bool PaintDib(HDC dc, const PackedDibView& dib, int left, int top, int width, int height) {
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(&dib.info);
  const int previousMode = SetStretchBltMode(dc, BLACKONWHITE);
  int lines;
  if (width == dib.width && height == dib.height) {
    lines = SetDIBitsToDevice(dc, left, top, static_cast<DWORD>(width), static_cast<DWORD>(height),
                              0, 0, 0, static_cast<UINT>(height), dib.bits, info, DIB_RGB_COLORS);
  } else {
    lines = StretchDIBits(dc, left, top, width, height, 0, 0, dib.width, dib.height, dib.bits, info,
                          DIB_RGB_COLORS, SRCCOPY);
  }
  if (previousMode) SetStretchBltMode(dc, previousMode);
  return lines > 0;  // 0: nothing painted; GDI_ERROR (-1): failed
}

}  // namespace marlin
