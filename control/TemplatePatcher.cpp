#include "TemplatePatcher.h"

#include <marlin/StartProgram.h>

#include <windows.h>

#include <string>

namespace marlin::control {

bool StartTemplatePatcher() {
  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  return StartProgram(std::wstring(system) + L"\\normpatch.exe");
}

}  // namespace marlin::control
