/*
 * Resolves a declared function to its DLL export and calls it: Call has Load find or load the
 * module, looks the export up by its ANSI name, and reports each failure through Raise with VBA's
 * error number.
 */
#include "MacroLibraries.h"

#include "MacroValues.h"

#include <windows.h>

namespace wordhost::macro {
namespace {

// Export names are ANSI; a name that does not convert is not found.
std::string Ansi(const std::wstring& text) {
  std::string ansi;
  for (const wchar_t c : text) {
    if (c == 0 || c > 0x7F) return {};
    ansi += static_cast<char>(c);
  }
  return ansi;
}

}  // namespace

const marlin::ScopedModule& Libraries::Load(const std::wstring& library) {
  const std::wstring folded = Fold(library);
  for (const auto& entry : loaded_)
    if (entry.first == folded) return entry.second;
  marlin::ScopedModule module(LoadLibraryW(library.c_str()));
  if (!module) {
    const DWORD error = GetLastError();
    if (error == ERROR_MOD_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ||
        error == ERROR_PATH_NOT_FOUND)
      Raise(53, L"File not found: " + library);
    Raise(48);
  }
  // Kept only once loaded, so a library that failed is tried again at its next call. Growing the
  // vector can move its entries, so a reference from Load holds only until the next Load.
  loaded_.emplace_back(folded, std::move(module));
  return loaded_.back().second;
}

long Libraries::Call(const DllFunction& declared) {
  using Export = int(WINAPI*)();
  const marlin::ScopedModule& module = Load(declared.library);
  const std::string entry = Ansi(declared.entry);
  const Export call = entry.empty() ? nullptr : module.Export<Export>(entry.c_str());
  if (!call)
    Raise(453, L"Can't find DLL entry point " + declared.entry + L" in " + declared.library);
  return call();
}

}  // namespace wordhost::macro
