// The server's entry points: class factories, unloading, self-registration.
#include "ClassTable.h"
#include "ComObject.h"
#include "ServerModule.h"

#include <objbase.h>

namespace vek {
namespace {

HINSTANCE g_instance = nullptr;

// One factory per DllGetClassObject call, bound to one class; counted like every object.
class ClassFactory final : public ComObject, public IClassFactory {
 public:
  explicit ClassFactory(const ClassEntry* entry) : ComObject(nullptr), entry_(entry) {}

  VEK_FORWARD_IUNKNOWN

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // An aggregated object can only hand out its inner unknown.
    if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    const HRESULT hr = entry_->create(outer, iid, out);
    return SUCCEEDED(hr) ? S_OK : hr;
  }

  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      ModuleLock();
    else
      ModuleUnlock();
    return S_OK;
  }

 protected:
  IUnknown* FindInterface(REFIID iid) override {
    return iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
  }

 private:
  const ClassEntry* entry_;
};

}  // namespace

HINSTANCE ServerInstance() { return g_instance; }

}  // namespace vek

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    vek::g_instance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const vek::ClassEntry* entry = vek::FindClassEntry(clsid);
  if (!entry) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) vek::ClassFactory(entry);
  if (!factory) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

STDAPI DllCanUnloadNow() { return vek::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  char path[512] = {};
  GetModuleFileNameA(vek::ServerInstance(), path, sizeof path);
  vek::RegisterClasses(path);
  return S_OK;
}

STDAPI DllUnregisterServer() {
  vek::UnregisterClasses();
  return S_OK;
}
