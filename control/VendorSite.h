// The vendor's web site and download page, opened in the user's web browser. Their addresses are
// string resources of the control.
#pragma once

#include <windows.h>

namespace marlin::control {

// Both false when the address is missing or no browser could be started; nothing is shown then.
bool OpenWebSite(HWND owner);
// The download page of the viewer.
bool OpenDownloadPage(HWND owner);

}  // namespace marlin::control
