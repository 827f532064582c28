/*
 * Renders into an off-screen bitmap, copies its pixels into a plain vector and counts those that
 * fall into broad colour classes. Screen captures and test drawings share one path: OfScreen is
 * Drawn with a paint function that copies from the screen. A grid has either its full size and all
 * its pixels or zero size and none, which lets the counting code run on an empty grid without a
 * special case.
 */
#include "PixelGrid.h"

#include <marlin/ScopedGdi.h>

#include <algorithm>

namespace marlin_testing {
namespace {

// The pixels of a 32-bit bitmap selected out of any DC, top row first.
std::vector<COLORREF> ReadBitmap(HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<RGBQUAD> quads(static_cast<size_t>(width) * height);
  // GetDIBits returns the number of rows it copied; a partial copy counts as a failure and gives
  // no pixels. At 32 bits a row needs no padding, so the rows lie end to end.
  if (GetDIBits(dc, bitmap, 0, height, quads.data(), &info, DIB_RGB_COLORS) != height) return {};
  std::vector<COLORREF> pixels(quads.size());
  // RGBQUAD stores blue first while COLORREF has red in its low byte, so the channels are rebuilt
  // rather than the memory copied.
  std::transform(quads.begin(), quads.end(), pixels.begin(),
                 [](const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); });
  return pixels;
}

}  // namespace

PixelGrid PixelGrid::OfScreen(const RECT& rect) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  return Drawn(width, height, [&rect, width, height](HDC dc) {
    marlin::ScopedWindowDc screen(nullptr);
    BitBlt(dc, 0, 0, width, height, screen.Get(), rect.left, rect.top, SRCCOPY);
  });
}

PixelGrid PixelGrid::Drawn(int width, int height, const std::function<void(HDC)>& paint) {
  PixelGrid grid;
  if (width <= 0 || height <= 0) return grid;
  marlin::ScopedWindowDc screen(nullptr);
  marlin::ScopedMemoryDc memory(screen.Get());
  // Made compatible with the screen, not with the memory DC: a new memory DC holds a monochrome
  // bitmap, and the result would have no colours.
  marlin::ScopedBitmap bitmap(CreateCompatibleBitmap(screen.Get(), width, height));
  if (!memory || !bitmap.Get()) return grid;
  {
    // The inner block ends the selection before ReadBitmap runs, because GetDIBits requires that
    // the bitmap is not selected into a DC.
    marlin::ScopedSelection selected(memory.Get(), bitmap.Get());
    const RECT all = {0, 0, width, height};
    FillRect(memory.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    paint(memory.Get());
  }
  grid.pixels_ = ReadBitmap(memory.Get(), bitmap.Get(), width, height);
  if (!grid.pixels_.empty()) {
    grid.width_ = width;
    grid.height_ = height;
  }
  return grid;
}

COLORREF PixelGrid::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
  // Rows follow each other from the top: in a grid 300 wide, (5, 2) is element 605.
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

int PixelGrid::Count(Hue hue, int top, int bottom) const {
  int count = 0;
  // Clipping lets callers pass rows outside the grid: with a height of 100, -5 to 200 counts rows
  // 0 to 99. A top at or below the bottom counts nothing.
  for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
    for (int x = 0; x < width_; ++x) count += IsHue(At(x, y), hue) ? 1 : 0;
  return count;
}

int PixelGrid::NotWhite(int top, int bottom) const {
  int count = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
    for (int x = 0; x < width_; ++x) count += At(x, y) != RGB(255, 255, 255) ? 1 : 0;
  return count;
}

// The ranges do not overlap, so a pixel has one hue at most, and many have none: (200, 80, 80) is
// red, but (0, 95, 0) is too dim for green and too bright for dark. Keep the gaps when changing a
// limit, or pixels would be counted twice.
bool IsHue(COLORREF colour, Hue hue) {
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  switch (hue) {
    case Hue::kRed:
      return r >= 160 && g <= 90 && b <= 90;
    case Hue::kBlue:
      return b >= 160 && r <= 90 && g <= 90;
    case Hue::kGreen:
      return g >= 100 && r <= 80 && b <= 80;
    case Hue::kDark:
      return r <= 90 && g <= 90 && b <= 90;
  }
  return false;
}

std::string Describe(const PixelGrid& grid) {
  return "red " + std::to_string(grid.Count(Hue::kRed)) + ", blue " +
         std::to_string(grid.Count(Hue::kBlue)) + ", green " +
         std::to_string(grid.Count(Hue::kGreen)) + ", dark " +
         std::to_string(grid.Count(Hue::kDark)) + " of " + std::to_string(grid.Width()) + " x " +
         std::to_string(grid.Height());
}

}  // namespace marlin_testing
