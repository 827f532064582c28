// The host's own settings, below HKEY_CURRENT_USER\Software\Lumeda\WordHost (REG_SZ values):
//   NormalTemplate  the normal template's file; by default %APPDATA%\Microsoft\Templates\Normal.dot
//   PrinterFolder   where the host's printer puts its pages; by default %TEMP%\WordHostPrinter
#pragma once

#include <string>

namespace wordhost {

constexpr wchar_t kHostSettingsKey[] = L"Software\\Lumeda\\WordHost";

std::wstring NormalTemplatePath();
std::wstring PrinterFolder();

}  // namespace wordhost
