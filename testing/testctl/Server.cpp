// The DLL's entry points: the class factory, unloading and self-registration.
#include "Module.h"

#include <olectl.h>

#include <string>

namespace marlin_testctl {
namespace {

HINSTANCE g_instance = nullptr;
LONG g_locks = 0;

// The DLL's two classes: the control, and the same control keeping its data in a property bag.
struct ControlClass {
  const CLSID* clsid;
  const wchar_t* progId;
  const wchar_t* versionIndependentProgId;
  const wchar_t* description;
};
constexpr ControlClass kClasses[] = {
    {&kClsidTestControl, L"Marlin.TestControl.1", L"Marlin.TestControl", L"Marlin test control"},
    {&kClsidBagControl, L"Marlin.TestBagControl.1", L"Marlin.TestBagControl",
     L"Marlin test control (property bag)"},
};
// OLEMISC_SETCLIENTSITEFIRST | ACTIVATEWHENVISIBLE | INSIDEOUT | CANTLINKINSIDE |
// RECOMPOSEONRESIZE, as the control answers GetMiscStatus.
constexpr wchar_t kMiscStatus[] = L"131473";

// The factories are static: their references only keep the module loaded.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const CLSID& clsid) : clsid_(clsid) {}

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
    return CreateTestControl(clsid_, iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      ModuleLock();
    else
      ModuleUnlock();
    return S_OK;
  }

 private:
  const CLSID& clsid_;
};

ClassFactory g_factories[] = {ClassFactory(kClsidTestControl), ClassFactory(kClsidBagControl)};

std::wstring ClsidText(const CLSID& clsid) {
  wchar_t text[40] = {};
  StringFromGUID2(clsid, text, 40);
  return text;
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
  for (size_t i = 0; i < sizeof kClasses / sizeof kClasses[0]; ++i) {
    if (clsid == *kClasses[i].clsid) return g_factories[i].QueryInterface(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(g_instance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return SELFREG_E_CLASS;
  for (const ControlClass& c : kClasses) {
    const std::wstring clsid = ClsidText(*c.clsid);
    const std::wstring key = L"CLSID\\" + clsid;
    const std::wstring versioned = c.progId;
    const std::wstring independent = c.versionIndependentProgId;
    const bool ok = SetClassesValue(key, nullptr, c.description) &&
                    SetClassesValue(key + L"\\InprocServer32", nullptr, path) &&
                    SetClassesValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                    SetClassesValue(key + L"\\ProgID", nullptr, versioned) &&
                    SetClassesValue(key + L"\\VersionIndependentProgID", nullptr, independent) &&
                    SetClassesValue(key + L"\\Control", nullptr, L"") &&
                    SetClassesValue(key + L"\\MiscStatus", nullptr, kMiscStatus) &&
                    SetClassesValue(versioned, nullptr, c.description) &&
                    SetClassesValue(versioned + L"\\CLSID", nullptr, clsid) &&
                    SetClassesValue(independent, nullptr, c.description) &&
                    SetClassesValue(independent + L"\\CLSID", nullptr, clsid) &&
                    SetClassesValue(independent + L"\\CurVer", nullptr, versioned);
    if (!ok) return SELFREG_E_CLASS;
  }
  return S_OK;
}

STDAPI DllUnregisterServer() {
  for (const ControlClass& c : kClasses) {
    DeleteClassesTree(L"CLSID\\" + ClsidText(*c.clsid));
    DeleteClassesTree(c.progId);
    DeleteClassesTree(c.versionIndependentProgId);
  }
  return S_OK;
}
