// The DLL's entry points: the class factory, unloading and self-registration.
#include "Module.h"

#include <olectl.h>

#include <string>

namespace marlin_testctl {
namespace {

HINSTANCE g_instance = nullptr;
LONG g_locks = 0;

constexpr wchar_t kProgId[] = L"Marlin.TestControl.1";
constexpr wchar_t kVersionIndependentProgId[] = L"Marlin.TestControl";
constexpr wchar_t kDescription[] = L"Marlin test control";
// OLEMISC_SETCLIENTSITEFIRST | ACTIVATEWHENVISIBLE | INSIDEOUT | CANTLINKINSIDE |
// RECOMPOSEONRESIZE, as the control answers GetMiscStatus.
constexpr wchar_t kMiscStatus[] = L"131473";

// The factory is static: its references only keep the module loaded.
class ClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    ModuleLock();
    return 2;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    ModuleUnlock();
    return 1;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return CreateTestControl(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      ModuleLock();
    else
      ModuleUnlock();
    return S_OK;
  }
};

ClassFactory g_factory;

std::wstring ClsidKeyName() {
  wchar_t text[40] = {};
  StringFromGUID2(kClsidTestControl, text, 40);
  return std::wstring(L"CLSID\\") + text;
}

// Creates HKCR\<key> and sets its value `name` (the default value when null).
bool SetClassesValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS)
    return false;
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  const LONG result =
      RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

void DeleteClassesTree(const std::wstring& key) { RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()); }

}  // namespace

HINSTANCE ModuleInstance() { return g_instance; }
void ModuleLock() { InterlockedIncrement(&g_locks); }
void ModuleUnlock() { InterlockedDecrement(&g_locks); }

}  // namespace marlin_testctl

using namespace marlin_testctl;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    // Unloaded by FreeLibrary: the class would otherwise point into unmapped code.
    UnregisterControlWindowClass();
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid != kClsidTestControl) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

STDAPI DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(g_instance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return SELFREG_E_CLASS;

  wchar_t clsid[40] = {};
  StringFromGUID2(kClsidTestControl, clsid, 40);
  const std::wstring key = ClsidKeyName();
  const std::wstring versioned = kProgId;
  const std::wstring independent = kVersionIndependentProgId;
  const bool ok = SetClassesValue(key, nullptr, kDescription) &&
                  SetClassesValue(key + L"\\InprocServer32", nullptr, path) &&
                  SetClassesValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                  SetClassesValue(key + L"\\ProgID", nullptr, versioned) &&
                  SetClassesValue(key + L"\\VersionIndependentProgID", nullptr, independent) &&
                  SetClassesValue(key + L"\\Control", nullptr, L"") &&
                  SetClassesValue(key + L"\\MiscStatus", nullptr, kMiscStatus) &&
                  SetClassesValue(versioned, nullptr, kDescription) &&
                  SetClassesValue(versioned + L"\\CLSID", nullptr, clsid) &&
                  SetClassesValue(independent, nullptr, kDescription) &&
                  SetClassesValue(independent + L"\\CLSID", nullptr, clsid) &&
                  SetClassesValue(independent + L"\\CurVer", nullptr, versioned);
  return ok ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
  DeleteClassesTree(ClsidKeyName());
  DeleteClassesTree(kProgId);
  DeleteClassesTree(kVersionIndependentProgId);
  return S_OK;
}
