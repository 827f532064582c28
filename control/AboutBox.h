// The control's About box.
#pragma once

#include <windows.h>

namespace marlin::control {

// Shows the About box modally; `owner` may be null.
void ShowAboutBox(HWND owner);

}  // namespace marlin::control
