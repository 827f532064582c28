/*
 * Reads the host's per-user paths from the registry anew on each call and falls back to a built-in
 * default when a value is missing, empty or too long.
 */
#include "HostSettings.h"

#include <windows.h>

namespace wordhost {
namespace {

// A setting, or `fallback` (with environment variables expanded) when it is not set.
std::wstring Setting(const wchar_t* name, const wchar_t* fallback) {
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, kHostSettingsKey, name, RRF_RT_REG_SZ, nullptr, value,
                   &size) == ERROR_SUCCESS &&
      value[0])
    return value;
  wchar_t expanded[MAX_PATH] = {};
  const DWORD length = ExpandEnvironmentStringsW(fallback, expanded, MAX_PATH);
  // The length counts the terminator; one above MAX_PATH means the expansion did not fit, and the
  // fallback goes back unexpanded.
  return length > 0 && length <= MAX_PATH ? expanded : fallback;
}

}  // namespace

std::wstring NormalTemplatePath() {
  return Setting(L"NormalTemplate", L"%APPDATA%\\Microsoft\\Templates\\Normal.dot");
}

std::wstring PrinterFolder() { return Setting(L"PrinterFolder", L"%TEMP%\\WordHostPrinter"); }

}  // namespace wordhost
