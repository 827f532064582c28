// The plug-in's entry in the plug-in manager's tree, through which the manager lists it among the
// input devices and creates it.
#pragma once

#include <windows.h>

#include <string>

namespace marlin_wintab {

// HKEY_LOCAL_MACHINE\<this>: the manager lists plug-ins from the machine's tree only.
std::string PluginEntryPath();

// Writes the entry's describing values; the registry's failure, if any.
HRESULT WritePluginEntry();
// Removes the entry; one that is not there counts as removed.
HRESULT RemovePluginEntry();

}  // namespace marlin_wintab
