// MarlinWintab.dll loaded by the tests from the build, with its registration entry points.
#pragma once

#include <marlin/ScopedModule.h>

#include <windows.h>

namespace wintab_tests {

class PluginDll {
 public:
  PluginDll() : module_(LoadLibraryA(MARLIN_WINTAB_PLUGIN)) {}

  bool Loaded() const { return static_cast<bool>(module_); }

  // DllRegisterServer / DllUnregisterServer; E_NOTIMPL when the export is missing.
  HRESULT Register(bool install) const {
    using Entry = HRESULT(STDAPICALLTYPE*)();
    const auto entry = module_.Export<Entry>(install ? "DllRegisterServer" : "DllUnregisterServer");
    return entry ? entry() : E_NOTIMPL;
  }

  // DllInstall with the command line "user": for the current user alone.
  HRESULT InstallForUser(bool install) const {
    using Entry = HRESULT(STDAPICALLTYPE*)(BOOL, PCWSTR);
    const auto entry = module_.Export<Entry>("DllInstall");
    return entry ? entry(install ? TRUE : FALSE, L"user") : E_NOTIMPL;
  }

 private:
  marlin::ScopedModule module_;
};

// Registered for every user while it lives, as the tests' prefix has no installer.
class ScopedPluginRegistration {
 public:
  ScopedPluginRegistration() : result_(dll_.Register(true)) {}
  ~ScopedPluginRegistration() { dll_.Register(false); }
  ScopedPluginRegistration(const ScopedPluginRegistration&) = delete;
  ScopedPluginRegistration& operator=(const ScopedPluginRegistration&) = delete;

  HRESULT Result() const { return result_; }

 private:
  PluginDll dll_;
  HRESULT result_;
};

}  // namespace wintab_tests
