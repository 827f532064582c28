// Turning a broken-down local time into seconds since 1970, shared by the time value object and
// the certificate information record.
#pragma once

#include <windows.h>

#include <cstdint>

namespace marlintk {

// `local` taken as local time (`daylight`: the C runtime's isdst flag, -1 to let it decide), in
// seconds since 1970-01-01 00:00:00 UTC; out-of-range fields are normalised. -1 when the runtime
// cannot convert it.
int64_t SecondsFromLocal(const SYSTEMTIME& local, int daylight);

}  // namespace marlintk
