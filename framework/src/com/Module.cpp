#include <marlin/com/Module.h>

namespace marlin::com {
namespace {

// The module's own state; a server module is loaded once per process.
struct ModuleState {
  HINSTANCE instance = nullptr;
  LONG locks = 0;
};

ModuleState& State() {
  static ModuleState state;
  return state;
}

}  // namespace

void Module::SetInstance(HINSTANCE instance) { State().instance = instance; }
HINSTANCE Module::Instance() { return State().instance; }

std::wstring Module::Path() {
  // Paths may be longer than MAX_PATH (up to 32767 characters); a buffer filled to the brim may
  // have been cut.
  std::wstring path(MAX_PATH, L'\0');
  while (path.size() <= 32768) {
    const DWORD length =
        GetModuleFileNameW(Instance(), path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
  SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return {};
}

void Module::Lock() { InterlockedIncrement(&State().locks); }
void Module::Unlock() { InterlockedDecrement(&State().locks); }
LONG Module::Locks() { return State().locks; }
HRESULT Module::CanUnloadNow() { return Locks() == 0 ? S_OK : S_FALSE; }

}  // namespace marlin::com
