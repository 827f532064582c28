// An owned module handle from LoadLibrary, and typed look-ups of its exports.
#pragma once

#include <windows.h>

#include <utility>

namespace marlin {

// A loaded module, freed with FreeLibrary when it goes.
class ScopedModule {
 public:
  ScopedModule() = default;
  explicit ScopedModule(HMODULE module) : module_(module) {}
  ScopedModule(ScopedModule&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
  ScopedModule& operator=(ScopedModule&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.module_, nullptr));
    return *this;
  }
  ScopedModule(const ScopedModule&) = delete;
  ScopedModule& operator=(const ScopedModule&) = delete;
  ~ScopedModule() { Reset(); }

  HMODULE Get() const { return module_; }
  explicit operator bool() const { return module_ != nullptr; }
  void Reset(HMODULE module = nullptr) {
    if (module_ && module_ != module) FreeLibrary(module_);
    module_ = module;
  }

  // The export `name` as a function of type Fn, or null when the module lacks it.
  template <typename Fn>
  Fn Export(const char* name) const {
    const FARPROC proc = module_ ? GetProcAddress(module_, name) : nullptr;
    // Through a generic function pointer: FARPROC's own type differs from every export's.
    return proc ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc)) : nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace marlin
