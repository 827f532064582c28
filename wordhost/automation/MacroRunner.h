// Runs the normal template's macros: AutoOpen when a document opens, and the one a user picks.
#pragma once

#include <string>
#include <vector>

namespace wordhost {

class ApplicationObject;

// A macro a user can run: a public Sub of one of the normal template's modules.
struct MacroEntry {
  std::wstring module;     // the code module's name
  std::wstring procedure;  // the Sub's name, as written
  // As Word lists it: the name alone, or Module.Name when another module has a Sub of that name
  // or the Sub lies in a document module.
  std::wstring display;
};

// The macros of the modules that compile, sorted by what the list shows, as Word sorts them.
std::vector<MacroEntry> ListMacros(ApplicationObject& application);

// Runs `macro` against the application's objects, the active document as ActiveDocument. A module
// that no longer compiles, or a run-time error, is reported in a message box as Word reports it.
void RunMacro(ApplicationObject& application, const MacroEntry& macro);

// Looks for a procedure named AutoOpen in the normal template's modules and runs the first one
// found against the application's objects, reporting errors as RunMacro does; the document stays
// open either way.
void RunAutoOpen(ApplicationObject& application);

}  // namespace wordhost
