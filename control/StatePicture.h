// The two pictures that stand for a signature while the control cannot verify it: recorded once,
// at signing, and kept in the document.
#pragma once

#include "MetafilePicture.h"

#include <windows.h>

namespace marlin::control {

enum class PictureKind {
  kSafe,     // a blue question mark: double-click to verify
  kInvalid,  // a red cross: the document was modified
};

// The width and height of the bitmap the pictures keep the signature in.
constexpr int kPictureBitmapWidth = 150;
constexpr int kPictureBitmapHeight = 50;

// Records the picture of `kind` for the signature `image` over `window`'s client area, in
// hundredths of a millimetre: the signature as a small 4-bit bitmap, the glyph and the caption.
// A recording that cannot be made leaves `picture` as it was.
void BuildStatePicture(HWND window, HGLOBAL image, PictureKind kind, MetafilePicture* picture);

}  // namespace marlin::control
