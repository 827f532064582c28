// The server's entry points, over the framework's in-process server and this table of classes.
#include "Classes.h"

#include <VekComponents.h>
#include <marlin/com/InprocServer.h>
#include <marlin/com/Module.h>

namespace vek {
namespace {

using marlin::com::ServerClass;

// Registered without a threading model: COM keeps every object in its client's main apartment.
constexpr ServerClass kClasses[] = {
    {{&CLSID_VekRegistryManager, L"Vekara Plugin Manager for Registry",
      L"Vekara.VekRegistryManager.2", L"Vekara.VekRegistryManager"},
     &CreateRegistryManager},
    {{&CLSID_VekDefaultWinSettings, L"Vekara default signature window settings",
      L"Vekara.VekDefaultWinSettings.1", L"Vekara.VekDefaultWinSettings"},
     &CreateWinSettings},
    {{&CLSID_VekDefaultWinFileSettings, L"Vekara default signature window file settings",
      L"Vekara.VekDefaultWinFileSettings.1", L"Vekara.VekDefaultWinFileSettings"},
     &CreateFileSettings},
    {{&CLSID_VekVecImage, L"Vekara vectorial image object", L"Vekara.VekVecImage.1",
      L"Vekara.VekVecImage"},
     &CreateVecImage},
    {{&CLSID_VekStaticImage, L"Vekara static image object", L"Vekara.VekStaticImage.1",
      L"Vekara.VekStaticImage"},
     &CreateStaticImage},
    {{&CLSID_VekFileWindow, L"Vekara signature window for file images", L"Vekara.VekFileWindow.1",
      L"Vekara.VekFileWindow"},
     &CreateFileWindow},
    {{&CLSID_VekMouseWindow, L"Vekara signature window for mice", L"Vekara.VekMouseWindow.1",
      L"Vekara.VekMouseWindow"},
     &CreateMouseWindow},
    {{&CLSID_VekStaticWindow, L"Vekara signature window for in-memory images",
      L"Vekara.VekStaticWindow.1", L"Vekara.VekStaticWindow"},
     &CreateStaticWindow},
    {{&CLSID_VekTabletWindow, L"Vekara signature window for tablet devices",
      L"Vekara.VekTabletWindow.1", L"Vekara.VekTabletWindow"},
     &CreateTabletWindow},
};

// Being constexpr, the server is ready before any code in the library runs, so the entry points
// below work without a setup call. A class missing from the table can be neither created nor
// registered through it.
constexpr marlin::com::InprocServer kServer(kClasses);

}  // namespace
}  // namespace vek

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Stored at process attach, ahead of any object creation, because the window code passes this
    // instance when it registers its class and creates windows.
    marlin::com::Module::SetInstance(instance);
    // Only process attach is acted on, so the loader is told to skip the calls for each starting
    // and ending thread.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// COM calls this to get the class object for a CLSID; the HRESULT goes back to it unchanged.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return vek::kServer.GetClassObject(clsid, iid, out);
}

// COM asks this before freeing the library: S_OK permits the unload, S_FALSE keeps the code
// mapped.
STDAPI DllCanUnloadNow() { return vek::kServer.CanUnloadNow(); }

STDAPI DllRegisterServer() { return vek::kServer.RegisterServer(); }

STDAPI DllUnregisterServer() { return vek::kServer.UnregisterServer(); }

// "user" registers for the installing user alone, without administrator rights.
STDAPI DllInstall(BOOL install, PCWSTR commandLine) {
  // BOOL is an integer, so the comparison turns every nonzero value into true. For example,
  // regsvr32 /i:user arrives here with TRUE and "user", and adding /u makes the first argument
  // FALSE.
  return vek::kServer.Install(install != FALSE, commandLine);
}
