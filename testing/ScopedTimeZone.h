// Sets the C runtime's time zone of the test process for one scope and restores it afterwards.
#pragma once

#include <string>

namespace marlin_testing {

class ScopedTimeZone {
 public:
  // `tz` in the runtime's TZ form, for example "PST8PDT" (eight hours west of UTC, with daylight
  // saving time).
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool hadPrevious_ = false;
  std::string previous_;
};

}  // namespace marlin_testing
