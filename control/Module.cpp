// MARLIN.ocx's entry points.
#include "ClassTable.h"
#include "ControlModule.h"

#include <marlin/com/Guarded.h>
#include <marlin/com/Module.h>
#include <marlin/com/Registration.h>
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

// COM frees the module once this says it may, so this is where the module shuts down. DllMain
// cannot do it: FreeLibrary is not to be called under the loader lock.
STDAPI DllCanUnloadNow() {
  const HRESULT hr = marlin::control::ControlServer().CanUnloadNow();
  if (hr == S_OK) marlin::control::ControlModule::Shutdown();
  return hr;
}

STDAPI DllRegisterServer() { return marlin::control::RegisterControlModule(); }

STDAPI DllUnregisterServer() { return marlin::control::UnregisterControlModule(); }

// "user" registers for the installing user alone, without administrator rights.
STDAPI DllInstall(BOOL install, PCWSTR commandLine) {
  using namespace marlin::com;
  return Guarded([install, commandLine] {
    const RegistrationScope scope = ScopeOf(commandLine);
    return RegisterInScope(scope, [install, scope] {
      return install ? marlin::control::RegisterControlModule(scope)
                     : marlin::control::UnregisterControlModule(scope);
    });
  });
}
