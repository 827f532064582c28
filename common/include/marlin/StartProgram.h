// Starting one of the system's own programs from another, without waiting for it.
#pragma once

#include <string>

namespace marlin {

// Starts the program at the full path `program` with no arguments and returns at once; false when
// it cannot be started. The path is given as the program to run and quoted on the command line,
// so that a folder with spaces in its name cannot be read as another program and its arguments.
bool StartProgram(const std::wstring& program);

}  // namespace marlin
