#include "TemplatePatcher.h"

#include <marlin/ScopedHandle.h>

#include <string>

namespace marlin::control {

bool StartTemplatePatcher() {
  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  const std::wstring program = std::wstring(system) + L"\\normpatch.exe";
  // CreateProcess may write into the command line.
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    return false;
  marlin::ScopedHandle processHandle(process.hProcess);
  marlin::ScopedHandle threadHandle(process.hThread);
  return true;
}

}  // namespace marlin::control
