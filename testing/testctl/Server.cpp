// The DLL's entry points, over the framework's in-process server.
#include "Module.h"

#include <marlin/com/InprocServer.h>
#include <marlin/com/Module.h>

#include <oleidl.h>

namespace marlin_testctl {
namespace {

using marlin::com::ClassRegistration;
using marlin::com::ServerClass;

// As the control answers GetMiscStatus (131473).
constexpr DWORD kMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE |
                              OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
                              OLEMISC_RECOMPOSEONRESIZE;

// The control cannot be aggregated.
template <const CLSID& clsid>
HRESULT CreateControl(IUnknown* outer, REFIID iid, void** out) {
  return outer ? CLASS_E_NOAGGREGATION : CreateTestControl(clsid, iid, out);
}

constexpr ServerClass kClasses[] = {
    {ClassRegistration{&kClsidTestControl, L"Marlin test control", L"Marlin.TestControl.1",
                       L"Marlin.TestControl"}
         .WithThreadingModel(L"Apartment")
         .AsControl(kMiscStatus),
     &CreateControl<kClsidTestControl>},
    // The same control keeping its data in a property bag.
    {ClassRegistration{&kClsidBagControl, L"Marlin test control (property bag)",
                       L"Marlin.TestBagControl.1", L"Marlin.TestBagControl"}
         .WithThreadingModel(L"Apartment")
         .AsControl(kMiscStatus),
     &CreateControl<kClsidBagControl>},
};

constexpr marlin::com::InprocServer kServer(kClasses);

}  // namespace
}  // namespace marlin_testctl

using marlin_testctl::kServer;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    marlin::com::Module::SetInstance(instance);
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    // Unloaded by FreeLibrary: the class would otherwise point into unmapped code.
    marlin_testctl::UnregisterControlWindowClass();
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return kServer.GetClassObject(clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return kServer.CanUnloadNow(); }

STDAPI DllRegisterServer() { return kServer.RegisterServer(); }

STDAPI DllUnregisterServer() { return kServer.UnregisterServer(); }
