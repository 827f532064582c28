/*
 * Points the .htm association at a class whose open command starts the recorder, and later reads
 * the recorder's log to see what it was started with. The constructor saves the old association
 * before it writes its own, and the destructor puts it back. The test, the recorder and programs
 * between them share only the log file, named by an environment variable, so those programs must
 * be started after the constructor ran.
 */
#include "RecordingBrowser.h"

#include "TempDir.h"

#include <marlin/RegKey.h>

#include <windows.h>

#include <fstream>
#include <utility>

namespace marlin_testing {
namespace {

constexpr char kExtensionKey[] = "Software\\Classes\\.htm";
constexpr char kClass[] = "MarlinTest.RecordingBrowser";
constexpr char kClassKey[] = "Software\\Classes\\MarlinTest.RecordingBrowser";
constexpr char kCommandKey[] =
    "Software\\Classes\\MarlinTest.RecordingBrowser\\shell\\open\\command";

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

}  // namespace

ScopedRecordingBrowser::ScopedRecordingBrowser(std::string log) : log_(std::move(log)) {
  if (!SetEnvironmentVariableA("MARLIN_RECORDER_LOG", log_.c_str())) return;
  marlin::RegKey extension;
  if (extension.Create(HKEY_LOCAL_MACHINE, kExtensionKey, KEY_READ | KEY_WRITE) != ERROR_SUCCESS)
    return;
  char previous[256] = {};
  // A null name means the key's default value, which holds the class name. Whether there was one
  // is kept apart from its text, since the destructor either rewrites or deletes it.
  hadPrevious_ = extension.ReadText(nullptr, previous, sizeof previous);
  previous_ = previous;
  const std::string command = "\"" + BuildFolder() + "\\command_line_recorder.exe\" \"%1\"";
  marlin::RegKey open;
  // The association is written last, and only if the command is in place, so .htm never points to
  // a class that cannot open it.
  registered_ = open.Create(HKEY_LOCAL_MACHINE, kCommandKey, KEY_WRITE) == ERROR_SUCCESS &&
                open.WriteText(nullptr, command.c_str()) == ERROR_SUCCESS &&
                extension.WriteText(nullptr, kClass) == ERROR_SUCCESS;
}

ScopedRecordingBrowser::~ScopedRecordingBrowser() {
  marlin::RegKey extension;
  if (extension.Open(HKEY_LOCAL_MACHINE, kExtensionKey, KEY_WRITE) == ERROR_SUCCESS) {
    if (hadPrevious_)
      extension.WriteText(nullptr, previous_.c_str());
    else
      RegDeleteValueA(extension.Get(), nullptr);
  }
  // The class goes after the association has stopped naming it.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kClassKey);
  SetEnvironmentVariableA("MARLIN_RECORDER_LOG", nullptr);
}

std::vector<std::string> ScopedRecordingBrowser::Starts(size_t count) const {
  std::vector<std::string> lines;
  // Reads the whole log anew every 50 ms, for about 5 s at most (100 rounds). On a timeout the
  // lines found so far are returned, so callers must check the size.
  for (int i = 0; i < 100 && (lines = Lines(log_)).size() < count; ++i) Sleep(50);
  return lines;
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // `end`.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace marlin_testing
