#include "Module.h"

namespace marlintk {

HINSTANCE g_hModule = nullptr;

}  // namespace marlintk

// Keeps the module instance and does nothing else: CryptoAPI stays bound until UninitMarlinTk.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    marlintk::g_hModule = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}
