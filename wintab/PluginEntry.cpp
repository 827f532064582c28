#include "PluginEntry.h"

#include "WintabPlugin.h"

#include <VekComponents.h>
#include <marlin/RegKey.h>

#include <objbase.h>

namespace marlin_wintab {
namespace {

struct TextValue {
  const char* name;
  const char* text;
};
constexpr TextValue kTexts[] = {
    {"Name", "Wintab Tablet"},
    {"Maker", "Lumeda"},
    {"FullName", "Lumeda input device for tablets with a Wintab driver"},
};

struct NumberValue {
  const char* name;
  DWORD number;
};
constexpr NumberValue kVersion[] = {
    {"VersionMajor", 1},
    {"VersionMinor", 0},
    {"VersionPatchLevel", 0},
};

HRESULT FromStatus(LONG status) { return HRESULT_FROM_WIN32(static_cast<unsigned long>(status)); }

}  // namespace

std::string PluginEntryPath() {
  wchar_t wide[39] = {};
  StringFromGUID2(CLSID_WintabInputDevice, wide, 39);
  std::string path = kVekPluginTree;
  for (const wchar_t* c = kVekInputCategory; *c; ++c) path.push_back(static_cast<char>(*c));
  path.push_back('\\');
  // A GUID's text is plain ASCII.
  for (const wchar_t* c = wide; *c; ++c) path.push_back(static_cast<char>(*c));
  return path;
}

HKEY PluginEntryHive(marlin::com::RegistrationScope scope) {
  return scope == marlin::com::RegistrationScope::kUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

HRESULT WritePluginEntry(marlin::com::RegistrationScope scope) {
  marlin::RegKey key;
  LONG status = key.Create(PluginEntryHive(scope), PluginEntryPath().c_str(), KEY_SET_VALUE);
  if (status != ERROR_SUCCESS) return FromStatus(status);
  for (const TextValue& value : kTexts) {
    status = key.WriteText(value.name, value.text);
    if (status != ERROR_SUCCESS) return FromStatus(status);
  }
  for (const NumberValue& value : kVersion) {
    status = RegSetValueExA(key.Get(), value.name, 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&value.number), sizeof value.number);
    if (status != ERROR_SUCCESS) return FromStatus(status);
  }
  return S_OK;
}

HRESULT RemovePluginEntry(marlin::com::RegistrationScope scope) {
  const LONG status = RegDeleteTreeA(PluginEntryHive(scope), PluginEntryPath().c_str());
  return status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
}

}  // namespace marlin_wintab
