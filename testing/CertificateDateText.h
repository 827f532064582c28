// A certificate's UTC date as the certificate dialog shows it: the wall-clock value in the long
// form, without a zone.
#pragma once

#include <windows.h>

#include <ctime>
#include <string>

namespace marlin_testing {

inline std::string CertificateDateText(const SYSTEMTIME& utc) {
  struct tm parts = {};
  parts.tm_year = utc.wYear - 1900;
  parts.tm_mon = utc.wMonth - 1;
  parts.tm_mday = utc.wDay;
  parts.tm_wday = utc.wDayOfWeek;
  parts.tm_hour = utc.wHour;
  parts.tm_min = utc.wMinute;
  parts.tm_sec = utc.wSecond;
  char text[128] = {};
  std::strftime(text, sizeof text, "%A, %B %d, %Y %I:%M:%S %p", &parts);
  return text;
}

}  // namespace marlin_testing
