// Saves what a window shows on the screen as a 24-bit BMP file, for the screenshots in docs/.
#pragma once

#include <windows.h>

#include <string>

namespace marlin_testing {

bool SaveWindowBitmap(HWND window, const std::string& path);

// The colour the screen shows at (x, y), screen coordinates.
COLORREF ScreenPixel(int x, int y);

}  // namespace marlin_testing
