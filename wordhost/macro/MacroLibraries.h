// The DLLs a module's Declare statements name, loaded for one run of a macro.
#pragma once

#include <marlin/ScopedModule.h>

#include <string>
#include <utility>
#include <vector>

#include "MacroSyntax.h"

namespace wordhost::macro {

// Loads each library at its first call, by its name through the system's DLL search order as
// VBA does, and keeps it loaded until the run ends.
class Libraries {
 public:
  // Calls the declared export as a stdcall function without arguments that returns a 32-bit int.
  // Throws RuntimeFault: 53 when the library is not found, 48 when it does not load, 453 when it
  // has no such export.
  long Call(const DllFunction& declared);

 private:
  const marlin::ScopedModule& Load(const std::wstring& library);

  std::vector<std::pair<std::wstring, marlin::ScopedModule>> loaded_;  // by folded file name
};

}  // namespace wordhost::macro
