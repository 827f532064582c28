// MARLIN.ocx's entry points.
#include "ClassTable.h"

#include <marlin/com/Module.h>
#include <marlin/ole/OleControl.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    marlin::com::Module::SetInstance(instance);
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    // Unloaded by FreeLibrary: the control window class would point into unmapped code.
    marlin::ole::OleControl::UnregisterWindowClass();
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return marlin::control::ControlServer().GetClassObject(clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return marlin::control::ControlServer().CanUnloadNow(); }

STDAPI DllRegisterServer() { return marlin::control::RegisterControlModule(); }

STDAPI DllUnregisterServer() { return marlin::control::UnregisterControlModule(); }
