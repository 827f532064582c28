/*
 * Serves and registers the classes of an in-process COM server from one table of ServerClass
 * entries. GetClassObject looks a CLSID up there and builds a factory from the entry's creator,
 * while Install takes the scope from the command line and runs RegisterServer or UnregisterServer
 * inside RegisterInScope. The class keys follow that scope only through this redirection, since
 * RegisterClassKeys and UnregisterClassKeys take no scope.
 */
#include <marlin/com/InprocServer.h>

#include "FirstFailure.h"

#include <marlin/HResult.h>
#include <marlin/com/Guarded.h>
#include <marlin/com/Module.h>

namespace marlin::com {

const ServerClass* InprocServer::Find(REFCLSID clsid) const {
  for (size_t i = 0; i < count_; ++i)
    if (*classes_[i].registration.clsid == clsid) return &classes_[i];
  return nullptr;
}

HRESULT InprocServer::GetClassObject(REFCLSID clsid, REFIID iid, void** out) const {
  if (!out) return E_POINTER;
  *out = nullptr;
  const ServerClass* found = Find(clsid);
  if (!found) return CLASS_E_CLASSNOTAVAILABLE;
  return CreateClassFactory(found->create, iid, out);
}

HRESULT InprocServer::CanUnloadNow() const { return Module::CanUnloadNow(); }

HRESULT InprocServer::RegisterServer(RegistrationScope scope) const {
  return Guarded([this, scope] {
    const std::wstring path = Module::Path();
    if (path.empty()) return LastErrorResult();
    // A type library that fails to register ends the run before class keys are written.
    if (typeLibrary_ == TypeLibrary::kEmbedded)
      MARLIN_RETURN_IF_FAILED(RegisterTypeLibrary(path, scope));
    FirstFailure result;
    for (size_t i = 0; i < count_; ++i) {
      const ClassRegistration& registration = classes_[i].registration;
      const HRESULT hr = RegisterClassKeys(registration, path);
      result.Keep(hr);
      // Categories are added only to a class whose keys were written; their results are dropped,
      // so a failed category does not fail the server.
      if (SUCCEEDED(hr)) RegisterImplementedCategories(registration, scope);
    }
    return result.Result();
  });
}

HRESULT InprocServer::UnregisterServer(RegistrationScope scope) const {
  return Guarded([this, scope] {
    // Unlike registering, a type library failure does not stop the class keys from being deleted.
    FirstFailure result;
    if (typeLibrary_ == TypeLibrary::kEmbedded) {
      const std::wstring path = Module::Path();
      result.Keep(path.empty() ? LastErrorResult() : UnregisterTypeLibrary(path, scope));
    }
    for (size_t i = 0; i < count_; ++i) result.Keep(UnregisterClassKeys(classes_[i].registration));
    return result.Result();
  });
}

HRESULT InprocServer::Install(bool install, const wchar_t* commandLine) const {
  const RegistrationScope scope = ScopeOf(commandLine);
  return Guarded([this, install, scope] {
    return RegisterInScope(scope, [this, install, scope] {
      return install ? RegisterServer(scope) : UnregisterServer(scope);
    });
  });
}

}  // namespace marlin::com
