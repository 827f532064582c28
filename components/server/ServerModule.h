// The server library's module instance: its string resources and window class live there.
#pragma once

#include <windows.h>

namespace vek {

HINSTANCE ServerInstance();

}  // namespace vek
