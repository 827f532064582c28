// Pixels a test reads back, from the screen or from a drawing of its own, and the colours among
// them: enough to tell which of a few known pictures a window shows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace marlin_testing {

// Broad colour classes, wide enough for anti-aliased text and stretched bitmaps.
enum class Hue { kRed, kBlue, kGreen, kDark };

class PixelGrid {
 public:
  // What the screen shows in `rect` (screen coordinates); empty when it cannot be read.
  static PixelGrid OfScreen(const RECT& rect);
  // What `paint` draws into a white bitmap of `width` x `height` pixels, compatible with the
  // screen; empty when no bitmap can be made.
  static PixelGrid Drawn(int width, int height, const std::function<void(HDC)>& paint);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }
  COLORREF At(int x, int y) const;

  // Pixels of `hue` in rows [top, bottom) (clipped to the grid).
  int Count(Hue hue, int top, int bottom) const;
  int Count(Hue hue) const { return Count(hue, 0, height_); }
  // Pixels that are not white, in rows [top, bottom).
  int NotWhite(int top, int bottom) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<COLORREF> pixels_;  // rows top to bottom
};

bool IsHue(COLORREF colour, Hue hue);

// "red 12, blue 0, green 0, dark 40 of 300 x 100": a grid's colours for failure messages.
std::string Describe(const PixelGrid& grid);

}  // namespace marlin_testing
