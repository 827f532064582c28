// WintabDevice: the input-device plug-in of the tablet window for tablets with a Wintab driver.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace marlin_wintab {

HRESULT CreateWintabDevice(IUnknown* outer, REFIID iid, void** out);

}  // namespace marlin_wintab
