// The faces the document signing control shows, told apart by their colours on the screen or in
// a drawing: for tests and for the demo, which must say what a reader sees.
#pragma once

#include "PixelGrid.h"

#include <windows.h>

namespace marlin_testing {

enum class Face { kVerified, kInvalid, kSafe, kOther };

// Marks drawn on purpose cover far more pixels than stray anti-aliasing does.
constexpr int kMarkPixels = 30;
constexpr int kStrayPixels = 5;

// "verified", "invalid", "safe" or "none of the three".
const char* FaceName(Face face);

// Invalid: a red cross and caption. Safe: a blue "?" and caption. Verified: neither colour, the
// signature's strokes (green or dark ink) from the upper part of the window down, and the black
// caption along the bottom.
Face FaceOf(const PixelGrid& grid);

// What `window` shows, read from the screen until it shows `expected` or a few seconds passed (a
// window paints a moment after it shows); the last reading in *grid.
Face ShownFace(HWND window, Face expected, PixelGrid* grid);
// The same for a place on the screen (the control's picture where the host draws it itself).
Face ShownFace(const RECT& screen, Face expected, PixelGrid* grid);

}  // namespace marlin_testing
