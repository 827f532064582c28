// MarlinSign.dll's entry points: SignDocument for Word's macros, and the in-process server
// entry points, which serve no classes of their own.
#include "DocumentSigning.h"

#include <marlin/com/InprocServer.h>
#include <marlin/com/Module.h>

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The welcome dialog and its banner come from this module's resources, not Word's.
    marlin::com::Module::SetInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// Called by a VBA Declare without arguments; stdcall on 32-bit Windows, exported undecorated by
// the .def file.
extern "C" int WINAPI SignDocument() {
  try {
    return marlin::signentry::SignActiveDocument();
  } catch (...) {
    // Nothing may unwind into Word's macro engine.
    return 0;
  }
}

namespace {
// No classes: the server entry points keep the module's lock for COM and register nothing.
constexpr marlin::com::InprocServer kServer;
}  // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return kServer.GetClassObject(clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return kServer.CanUnloadNow(); }

STDAPI DllRegisterServer() { return kServer.RegisterServer(); }

STDAPI DllInstall(BOOL install, PCWSTR commandLine) {
  return kServer.Install(install != FALSE, commandLine);
}
