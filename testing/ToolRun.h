// Runs marlin.exe from the build folder as a script does: its standard streams in pipes.
#pragma once

#include <string>

namespace marlin_testing {

struct ToolRun {
  long exitCode = -1;  // -1 when the program did not end within the time given
  std::string out, err;
};

// Runs marlin.exe with `arguments`, `input` on its standard input, and waits up to `timeoutMs`.
ToolRun RunTool(const std::string& arguments, const std::string& input = "",
                unsigned long timeoutMs = 30000);

}  // namespace marlin_testing
