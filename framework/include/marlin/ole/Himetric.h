// OLE sizes are in HIMETRIC (hundredths of a millimetre); windows are in pixels of the screen.
#pragma once

#include <windows.h>

namespace marlin::ole {

SIZEL HimetricFromPixels(SIZE pixels);
SIZE PixelsFromHimetric(SIZEL himetric);

}  // namespace marlin::ole
