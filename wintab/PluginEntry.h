// The plug-in's entry in the plug-in manager's tree, through which the manager lists it among the
// input devices and creates it.
#pragma once

#include <marlin/com/Registration.h>

#include <windows.h>

#include <string>

namespace marlin_wintab {

// The entry's key, below HKEY_LOCAL_MACHINE for every user or HKEY_CURRENT_USER for the installing
// user alone; the manager lists both.
std::string PluginEntryPath();
HKEY PluginEntryHive(marlin::com::RegistrationScope scope);

// Writes the entry's describing values in the scope's hive; the registry's failure, if any.
HRESULT WritePluginEntry(marlin::com::RegistrationScope scope);
// Removes the entry from the scope's hive; one that is not there counts as removed.
HRESULT RemovePluginEntry(marlin::com::RegistrationScope scope);

}  // namespace marlin_wintab
