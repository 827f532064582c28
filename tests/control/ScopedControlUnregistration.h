// MARLIN.ocx unregistered through its own entry point for one scope and registered again after:
// what a machine without the control (or with a broken installation) shows.
#pragma once

#include <windows.h>

#include <string>

namespace control_testing {

class ScopedControlUnregistration {
 public:
  explicit ScopedControlUnregistration(const std::string& ocxPath)
      : module_(LoadLibraryA(ocxPath.c_str())) {
    if (auto unregister = EntryPoint("DllUnregisterServer"))
      unregistered_ = SUCCEEDED(unregister());
  }
  ~ScopedControlUnregistration() {
    if (auto reregister = EntryPoint("DllRegisterServer")) reregister();
    if (module_) FreeLibrary(module_);
  }
  ScopedControlUnregistration(const ScopedControlUnregistration&) = delete;
  ScopedControlUnregistration& operator=(const ScopedControlUnregistration&) = delete;
  bool Unregistered() const { return unregistered_; }

 private:
  using EntryFunction = HRESULT(STDAPICALLTYPE*)();
  EntryFunction EntryPoint(const char* name) const {
    if (!module_) return nullptr;
    return reinterpret_cast<EntryFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

  HMODULE module_;
  bool unregistered_ = false;
};

}  // namespace control_testing
