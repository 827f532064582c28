// What an in-process COM server does for its four entry points, over a table of its classes. The
// DLL keeps its own exports (and .def file) and calls these:
//
//   constexpr marlin::com::ServerClass kClasses[] = {{kVecImage, &CreateVecImage}, ...};
//   constexpr marlin::com::InprocServer kServer(kClasses);
//   STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
//     return kServer.GetClassObject(clsid, iid, out);
//   }
//   STDAPI DllInstall(BOOL install, PCWSTR commandLine) {
//     return kServer.Install(install != FALSE, commandLine);
//   }
//
// DllMain passes its instance to Module::SetInstance.
#pragma once

#include <marlin/com/ClassFactory.h>
#include <marlin/com/Registration.h>

namespace marlin::com {

struct ServerClass {
  ClassRegistration registration;
  CreateFunction create;
};

enum class TypeLibrary { kNone, kEmbedded };

class InprocServer {
 public:
  // A module with no classes of its own: its entry points answer for the module lock, serve no
  // class and register nothing.
  constexpr InprocServer() : classes_(nullptr), count_(0), typeLibrary_(TypeLibrary::kNone) {}
  // `classes` is a table that lives as long as the module.
  template <size_t count>
  constexpr explicit InprocServer(const ServerClass (&classes)[count],
                                  TypeLibrary typeLibrary = TypeLibrary::kNone)
      : classes_(classes), count_(count), typeLibrary_(typeLibrary) {}

  // A new class factory for the class on every call; CLASS_E_CLASSNOTAVAILABLE for a class not in
  // the table.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const;

  // S_OK when no object, factory or server lock holds the module, else S_FALSE.
  HRESULT CanUnloadNow() const;

  // Registers the module's type library (when it has one), then every class with the module as
  // its server, then each class's categories. The result is the first failure of the type library
  // and the classes' keys; categories that cannot be registered leave the class registered and do
  // not change the result.
  HRESULT RegisterServer(RegistrationScope scope = RegistrationScope::kMachine) const;

  // Unregisters the type library (when the module has one), then every class; the first failure.
  HRESULT UnregisterServer(RegistrationScope scope = RegistrationScope::kMachine) const;

  // DllInstall: with the command line "user" (any case) registers or unregisters the module for
  // the current user alone, below HKEY_CURRENT_USER\Software\Classes, as an installer without
  // administrator rights needs; with none or another, for every user, as DllRegisterServer and
  // DllUnregisterServer do.
  HRESULT Install(bool install, const wchar_t* commandLine) const;

 private:
  const ServerClass* Find(REFCLSID clsid) const;

  const ServerClass* classes_;
  size_t count_;
  TypeLibrary typeLibrary_;
};

}  // namespace marlin::com
