// MarlinWintab.dll's entry points: the framework's in-process server for its one class, and the
// plug-in's entry in the plug-in manager's tree, written and removed with the class.
#include "PacketWindow.h"
#include "PluginEntry.h"
#include "WintabDevice.h"
#include "WintabPlugin.h"

#include <marlin/com/Guarded.h>
#include <marlin/com/InprocServer.h>
#include <marlin/com/Module.h>

namespace marlin_wintab {
namespace {

using marlin::com::ClassRegistration;
using marlin::com::ServerClass;

// Apartment: the device reports the pen on the thread that created it, the host's window thread.
constexpr ServerClass kClasses[] = {
    {ClassRegistration{&CLSID_WintabInputDevice, L"Lumeda Wintab tablet input device",
                       L"Lumeda.WintabDevice.1", L"Lumeda.WintabDevice"}
         .WithThreadingModel(L"Apartment"),
     &CreateWintabDevice},
};

constexpr marlin::com::InprocServer kServer(kClasses);

HRESULT FirstFailure(HRESULT first, HRESULT second) { return FAILED(first) ? first : second; }

// Without a command line (DllRegisterServer): every user's.
marlin::com::RegistrationScope ScopeOf(const wchar_t* commandLine) {
  return commandLine ? marlin::com::ScopeOf(commandLine) : marlin::com::RegistrationScope::kMachine;
}

// The class for every user or for the installing user alone, and the plug-in entry beside it.
HRESULT Register(const wchar_t* commandLine) {
  const HRESULT classes =
      commandLine ? kServer.Install(true, commandLine) : kServer.RegisterServer();
  const auto scope = ScopeOf(commandLine);
  return FirstFailure(classes, marlin::com::Guarded([scope] { return WritePluginEntry(scope); }));
}

HRESULT Unregister(const wchar_t* commandLine) {
  const auto scope = ScopeOf(commandLine);
  const HRESULT entry = marlin::com::Guarded([scope] { return RemovePluginEntry(scope); });
  return FirstFailure(
      entry, commandLine ? kServer.Install(false, commandLine) : kServer.UnregisterServer());
}

}  // namespace
}  // namespace marlin_wintab

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    marlin::com::Module::SetInstance(instance);
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    // Unloaded by FreeLibrary: the packet window class would point into unmapped code.
    marlin_wintab::PacketWindow::UnregisterWindowClass();
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return marlin_wintab::kServer.GetClassObject(clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return marlin_wintab::kServer.CanUnloadNow(); }

STDAPI DllRegisterServer() { return marlin_wintab::Register(nullptr); }

STDAPI DllUnregisterServer() { return marlin_wintab::Unregister(nullptr); }

// "user" registers the class for the installing user alone, without administrator rights.
STDAPI DllInstall(BOOL install, PCWSTR commandLine) {
  // Without a command line DllInstall means every user's registration, as DllRegisterServer.
  const wchar_t* line = commandLine ? commandLine : L"";
  return install ? marlin_wintab::Register(line) : marlin_wintab::Unregister(line);
}
