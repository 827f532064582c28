#include "ToolRun.h"

#include "TempDir.h"

#include <marlin/ScopedHandle.h>

#include <windows.h>

namespace marlin_testing {
namespace {

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  return text;
}

}  // namespace

ToolRun RunTool(const std::string& arguments, const std::string& input, unsigned long timeoutMs) {
  ToolRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr,
         errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0) ||
      !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0))
    return run;
  marlin::ScopedHandle in(inRead), inW(inWrite), out(outRead), outW(outWrite), err(errRead),
      errW(errWrite);
  // Only the child's ends are inherited.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  const std::string program = BuildFolder() + "\\marlin.exe";
  std::string commandLine = "\"" + program + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process))
    return run;
  marlin::ScopedHandle processHandle(process.hProcess), threadHandle(process.hThread);
  in.Reset();
  outW.Reset();
  errW.Reset();
  DWORD written = 0;
  if (!input.empty())
    WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  inW.Reset();
  run.out = ReadAll(outRead);
  run.err = ReadAll(errRead);
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.exitCode = static_cast<long>(code);
  }
  return run;
}

}  // namespace marlin_testing
