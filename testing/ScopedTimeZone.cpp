#include "ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace marlin_testing {
namespace {

void SetTz(const char* value) {
  const std::string assignment = std::string("TZ=") + value;
  _putenv(assignment.c_str());
  _tzset();
}

}  // namespace

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  if (const char* current = std::getenv("TZ")) {
    hadPrevious_ = true;
    previous_ = current;
  }
  SetTz(tz);
}

ScopedTimeZone::~ScopedTimeZone() {
  // An empty value removes the variable, which returns the runtime to the system's zone.
  SetTz(hadPrevious_ ? previous_.c_str() : "");
}

}  // namespace marlin_testing
