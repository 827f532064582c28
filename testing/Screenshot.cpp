/*
 * Copies a window's rectangle from the screen and writes it as a 24-bit BMP file, and reads single
 * screen pixels. The copy shows what is on the screen there, so the window must be visible and
 * uncovered.
 */
#include "Screenshot.h"

#include <marlin/ByteOrder.h>

#include <fstream>
#include <vector>

namespace marlin_testing {

bool SaveWindowBitmap(HWND window, const std::string& path) {
  RECT r;
  if (!GetWindowRect(window, &r)) return false;
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  // GetDIBits requires that the bitmap is no longer selected into a DC.
  SelectObject(memory, old);

  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // bottom-up, as BMP files store rows
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
  std::vector<uint8_t> pixels(stride * height);
  // A 24-bit format has no colour table, so the bare header can stand in for a BITMAPINFO.
  const bool read = GetDIBits(memory, bitmap, 0, height, pixels.data(),
                              reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS) == height;
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!read) return false;

  // BITMAPFILEHEADER and BITMAPINFOHEADER, little-endian.
  std::vector<uint8_t> file(14 + 40 + pixels.size());
  marlin::ByteWriter w(file.data(), file.size());
  // The last field is where the pixels start, 54 bytes in. For 5 x 2 pixels the file has 54 + 32 =
  // 86 bytes.
  w.WriteU16(0x4D42).WriteU32(static_cast<uint32_t>(file.size())).WriteU32(0).WriteU32(14 + 40);
  w.WriteU32(40).WriteU32(static_cast<uint32_t>(width)).WriteU32(static_cast<uint32_t>(height));
  w.WriteU16(1).WriteU16(24).WriteU32(BI_RGB).WriteU32(static_cast<uint32_t>(pixels.size()));
  w.WriteU32(2835).WriteU32(2835).WriteU32(0).WriteU32(0);
  w.WriteBytes(pixels.data(), pixels.size());
  if (!w.Ok()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Also false when the file could not be opened, as the stream keeps that failure.
  return static_cast<bool>(out);
}

COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  // GetPixel gives CLR_INVALID for a point outside the screen.
  const COLORREF colour = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return colour;
}

}  // namespace marlin_testing
