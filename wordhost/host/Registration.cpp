#include "Registration.h"

#include "WordHost_h.h"

#include <oleauto.h>

#include <string>

namespace wordhost {
namespace {

constexpr char kProgId[] = "Word.Application";
constexpr char kVersionedProgId[] = "Word.Application.1";
constexpr char kDescription[] = "Lumeda Word host application";

std::string ClsidText() {
  wchar_t wide[40] = {};
  StringFromGUID2(CLSID_Application, wide, 40);
  char text[40] = {};
  WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
  return text;
}

std::wstring ProgramPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

LONG SetDefault(const std::string& key, const std::string& value) {
  return RegSetKeyValueA(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                         static_cast<DWORD>(value.size() + 1));
}

}  // namespace

HRESULT RegisterServer() {
  const std::string clsid = "CLSID\\" + ClsidText();
  const std::wstring path = ProgramPath();
  char ansiPath[MAX_PATH * 2] = {};
  WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, ansiPath, sizeof ansiPath, nullptr, nullptr);
  const LONG status[] = {
      SetDefault(clsid, kDescription),
      SetDefault(clsid + "\\LocalServer32", std::string("\"") + ansiPath + "\""),
      SetDefault(clsid + "\\ProgID", kVersionedProgId),
      SetDefault(clsid + "\\VersionIndependentProgID", kProgId),
      SetDefault(kProgId, kDescription),
      SetDefault(std::string(kProgId) + "\\CLSID", ClsidText()),
      SetDefault(std::string(kProgId) + "\\CurVer", kVersionedProgId),
      SetDefault(kVersionedProgId, kDescription),
      SetDefault(std::string(kVersionedProgId) + "\\CLSID", ClsidText()),
  };
  for (LONG s : status)
    if (s != ERROR_SUCCESS) return HRESULT_FROM_WIN32(s);
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, &library);
  if (library) library->Release();
  return hr;
}

HRESULT UnregisterServer() {
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + ClsidText()).c_str());
  RegDeleteTreeA(HKEY_CLASSES_ROOT, kProgId);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, kVersionedProgId);
  return UnRegisterTypeLib(LIBID_WordHost, 1, 0, LOCALE_NEUTRAL,
                           sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
}

}  // namespace wordhost
