// The DLL's own module instance, kept from the moment it is loaded: its dialogs are its resources.
#pragma once

#include <windows.h>

namespace marlintk {

extern HINSTANCE g_hModule;

}  // namespace marlintk
