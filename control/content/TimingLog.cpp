/*
 * Formats one extraction's figures as a line of text and appends such a line to the log with a
 * single write; neither function keeps state.
 */
#include "TimingLog.h"

#include <marlin/ScopedHandle.h>

#include <climits>
#include <cstdio>

namespace marlin::content {

std::string TimingLine(long characters, DWORD milliseconds) {
  // 5000 characters in 0 ms count as 0.001 s, a speed of 5000000, while the line still shows 0
  // msecs.
  const double seconds = (milliseconds ? milliseconds : 1) * 0.001;
  const double speed = characters / seconds;
  // Limited before the cast, since converting a double outside int's range is undefined: 3000000
  // characters in 1 ms show as 2147483647.
  const int shown = speed >= INT_MAX   ? INT_MAX
                    : speed <= INT_MIN ? INT_MIN
                                       : static_cast<int>(speed);
  char line[128];
  const int written = std::snprintf(
      line, sizeof line, "%s: %d chars\tin %lu msecs\tSpeed: %d (chars/sec)\r\n", "OLE METHOD",
      static_cast<int>(characters), static_cast<unsigned long>(milliseconds), shown);
  return written > 0 ? std::string(line, static_cast<size_t>(written)) : std::string();
}

bool AppendToTimingLog(const std::string& folder, const std::string& line) {
  const std::string path = folder + "\\" + kTimingLogName;
  // Opened for appending only: every write goes to the end, whatever else writes the file.
  ScopedHandle file(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  // OPEN_ALWAYS creates a missing file but not a missing folder, which ends here.
  if (!file.IsValid()) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size();
}

}  // namespace marlin::content
