// The classes the server offers: for each its CLSID, how to build an instance, and the names it
// registers under.
#pragma once

#include <unknwn.h>

#include <vector>

namespace vek {

using CreateInstanceFunction = HRESULT (*)(IUnknown* outer, REFIID iid, void** out);

struct ClassEntry {
  const CLSID* clsid;
  CreateInstanceFunction create;
  const char* description;
  const char* versionIndependentProgId;
  const char* progId;
};

// Adds a class (replacing an entry with the same CLSID); classes call it from static initialisers.
bool RegisterClassEntry(const ClassEntry& entry);

// The entry for a CLSID, or null.
const ClassEntry* FindClassEntry(REFCLSID clsid);

// Every entry, in table order.
const std::vector<ClassEntry>& ClassEntries();

// Writes and removes every class's registry keys under HKEY_CLASSES_ROOT; `modulePath` is the
// server's file.
void RegisterClasses(const char* modulePath);
void UnregisterClasses();

}  // namespace vek
