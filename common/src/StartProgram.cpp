#include <marlin/StartProgram.h>

#include <marlin/ScopedHandle.h>

#include <windows.h>

namespace marlin {

bool StartProgram(const std::wstring& program) {
  if (program.empty()) return false;
  // CreateProcess may write into the command line.
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process))
    return false;
  ScopedHandle processHandle(process.hProcess);
  ScopedHandle threadHandle(process.hThread);
  return true;
}

}  // namespace marlin
