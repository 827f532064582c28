#include "MarlinTk.h"

#include "LocalTime.h"

#include <climits>
#include <ctime>

namespace {

// The stored count is signed 32-bit; a runtime with a wider time_t may produce values it cannot
// hold.
long ToStoredSeconds(int64_t value) {
  if (value < 0 || value > static_cast<int64_t>(LONG_MAX)) return -1;
  return static_cast<long>(value);
}

}  // namespace

int64_t marlintk::SecondsFromLocal(const SYSTEMTIME& local, int daylight) {
  struct tm t = {};
  t.tm_sec = local.wSecond;
  t.tm_min = local.wMinute;
  t.tm_hour = local.wHour;
  t.tm_mday = local.wDay;
  t.tm_mon = local.wMonth - 1;
  t.tm_year = local.wYear - 1900;
  t.tm_isdst = daylight;
  return static_cast<int64_t>(mktime(&t));
}

VekTime::VekTime(long seconds) : m_lTime(seconds) {}

VekTime::VekTime(const SYSTEMTIME& local, int daylight)
    : m_lTime(ToStoredSeconds(marlintk::SecondsFromLocal(local, daylight))) {}

int VekTime::GetAsSystemTime(SYSTEMTIME* time, int utc) const {
  // The runtime breaks down no time before 1970.
  if (!time || m_lTime < 0) return 0;
  const time_t value = m_lTime;
  const struct tm* t = utc ? gmtime(&value) : localtime(&value);
  if (!t) return 0;
  time->wYear = static_cast<WORD>(t->tm_year + 1900);
  time->wMonth = static_cast<WORD>(t->tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(t->tm_wday);
  time->wDay = static_cast<WORD>(t->tm_mday);
  time->wHour = static_cast<WORD>(t->tm_hour);
  time->wMinute = static_cast<WORD>(t->tm_min);
  time->wSecond = static_cast<WORD>(t->tm_sec);
  time->wMilliseconds = 0;
  return 1;
}

long VekTime::GetTime() const { return m_lTime; }
