/*
 * Imports the macro module into Word's normal template through late-bound calls and saves the
 * template. One function works on a Word that is already running; the other starts Word, hands it
 * to the first and ends it again.
 */
#include "SigningMacro.h"

#include "DemoCalls.h"

#include <marlin/Automation.h>
#include <marlin/ComPtr.h>

#include <objbase.h>

namespace demo {
namespace {

constexpr wchar_t kModuleName[] = L"LumedaSign";

}  // namespace

bool ImportSigningMacro(IDispatch* word, const std::string& install, std::string* why) {
  marlin::ComPtr<IDispatch> normal = Object(marlin::Get(word, L"NormalTemplate"));
  marlin::ComPtr<IDispatch> components =
      Object(marlin::Get(Object(marlin::Get(normal.Get(), L"VBProject")).Get(), L"VBComponents"));
  const std::string file = install + "\\SignDocument.bas";
  marlin::ComPtr<IDispatch> module = Object(marlin::Call(
      components.Get(), L"Import", {marlin::Variant(std::wstring(file.begin(), file.end()))}));
  if (!module) {
    *why = file + " was not imported";
    return false;
  }
  if (marlin::Get(module.Get(), L"Name").value.AsText() != kModuleName) {
    *why = "the imported module is not named LumedaSign";
    return false;
  }
  // Without this the module would exist only in the running Word and be gone in the next one.
  if (!marlin::Call(normal.Get(), L"Save").Ok()) {
    *why = "the normal template was not saved";
    return false;
  }
  return true;
}

// The calling thread must have initialised COM before this.
bool ImportSigningMacro(const std::string& install, std::string* why) {
  CLSID word = {};
  marlin::ComPtr<IDispatch> application;
  if (FAILED(CLSIDFromProgID(L"Word.Application", &word)) ||
      FAILED(CoCreateInstance(word, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              application.ReceiveVoid()))) {
    *why = "Word did not start";
    return false;
  }
  // The result is kept until after Quit, so the Word started here is told to end whether or not
  // the import worked.
  const bool imported = ImportSigningMacro(application.Get(), install, why);
  marlin::Call(application.Get(), L"Quit");
  return imported;
}

}  // namespace demo
