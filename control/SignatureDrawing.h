// Drawing a signature image that a token carried, and the caption under it.
//
// The image is the persisted form of a signature image: a 32-byte header (kind at 0) and the
// kind's payload.
//   kind 1, 2 (vector): u8 pen width at 32, u8 blue, green, red at 33-35, u16 canvas width and
//     height at 36 and 38, u32 point count plus one at 40, the point codes from 44.
//   kind 6 (bitmap): u32 length of the packed DIB at 28, the packed DIB from 32.
#pragma once

#include <windows.h>

namespace marlin::control {

// DrawSignatureImage's results besides 0.
constexpr int kNoImage = -12;        // no image block, or nothing to draw on (an empty rectangle)
constexpr int kNotAnImage = -9;      // a kind this control does not draw, or damaged bytes
constexpr int kImageNoMemory = -23;  // the bitmap could not be copied

// Draws `image` into `rect` of `dc`: a bitmap stretched over the whole rectangle, a vector image
// centred with its aspect kept. Nothing is drawn on failure.
int DrawSignatureImage(HDC dc, const RECT& rect, HGLOBAL image);

// Draws `text` centred near the bottom of `rect`, in Arial a sixth of the rectangle's height
// high, on an opaque background.
void DrawCaption(HDC dc, const RECT& rect, COLORREF colour, const char* text);

}  // namespace marlin::control
