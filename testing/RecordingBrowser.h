// For one scope, the web browser of the test's Wine prefix is command_line_recorder: the program
// that opens .htm files, started with the address it was given, which it appends to a log. Wine's
// HKEY_CLASSES_ROOT is HKLM\Software\Classes, whose association for .htm is put back afterwards.
// The log's name travels in the environment variable MARLIN_RECORDER_LOG, which a program started
// later (the Word host, the wizard) inherits.
#pragma once

#include <string>
#include <vector>

namespace marlin_testing {

class ScopedRecordingBrowser {
 public:
  explicit ScopedRecordingBrowser(std::string log);
  ~ScopedRecordingBrowser();
  ScopedRecordingBrowser(const ScopedRecordingBrowser&) = delete;
  ScopedRecordingBrowser& operator=(const ScopedRecordingBrowser&) = delete;

  bool Registered() const { return registered_; }
  // The command lines the browser was started with, once there are `count` of them (or after a
  // few seconds).
  std::vector<std::string> Starts(size_t count) const;

 private:
  std::string log_;
  bool hadPrevious_ = false;
  std::string previous_;
  bool registered_ = false;
};

bool EndsWith(const std::string& text, const std::string& end);

}  // namespace marlin_testing
