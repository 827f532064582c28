// The timing log of extractions: one line per extraction in marlinout.txt, appended and never
// truncated, with the characters read, the time taken and the speed.
#pragma once

#include <windows.h>

#include <string>

namespace marlin::content {

// The file name the log has in its folder.
constexpr char kTimingLogName[] = "marlinout.txt";

// The line for an extraction that read `characters` in `milliseconds`. Within one tick the time
// counts as 1 ms, so that the speed stays a number; a speed beyond INT_MAX is written as INT_MAX.
std::string TimingLine(long characters, DWORD milliseconds);

// Appends `line` to `folder`\marlinout.txt, creating the file when it is missing; false when the
// file cannot be opened or written.
bool AppendToTimingLog(const std::string& folder, const std::string& line);

}  // namespace marlin::content
