// VekTime: conversions between a local SYSTEMTIME and the stored seconds count, in time zones with
// daylight saving time set explicitly for the test process.
#include "ByteBuilder.h"
#include "MarlinTk.h"
#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using marlin_testing::MakeSystemTime;

// The weekday counts from Sunday as 0, so the Thursdays in the list are 4 and 2026-12-13 is 0.
struct ZoneCase {
  const char* name;
  const char* tz;
  SYSTEMTIME local;
  long expectedSeconds;  // worked out by hand from the zone's offset on that day
  WORD expectedWeekday;
};

class VekTimeInZone : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(VekTimeInZone, LocalTimeRoundTripsToTheSecond) {
  const ZoneCase& c = GetParam();
  marlin_testing::ScopedTimeZone zone(c.tz);

  SYSTEMTIME in = c.local;
  in.wMilliseconds = 789;  // ignored
  // Saturday is wrong for every case in the list, so the weekday read back must have been worked
  // out from the date.
  in.wDayOfWeek = 6;       // ignored
  // The same -1 serves summer and winter cases, so the zone's rules decide about daylight time:
  // under PST8PDT the April time is 7 hours behind UTC and the January time 8.
  VekTime t(in, -1);
  EXPECT_EQ(t.GetTime(), c.expectedSeconds);

  SYSTEMTIME out;
  // Filled with junk so that a field the call fails to write, such as the milliseconds, is
  // noticed.
  std::memset(&out, 0xAB, sizeof out);
  ASSERT_EQ(t.GetAsSystemTime(&out, 0), 1);
  EXPECT_EQ(out.wYear, c.local.wYear);
  EXPECT_EQ(out.wMonth, c.local.wMonth);
  EXPECT_EQ(out.wDay, c.local.wDay);
  EXPECT_EQ(out.wHour, c.local.wHour);
  EXPECT_EQ(out.wMinute, c.local.wMinute);
  EXPECT_EQ(out.wSecond, c.local.wSecond);
  EXPECT_EQ(out.wMilliseconds, 0);
  EXPECT_EQ(out.wDayOfWeek, c.expectedWeekday);

  // The same instant seen from another zone is that zone's wall-clock time.
  VekTime stored(t.GetTime());
  // The count was stored before the zone changes and carries no zone of its own, so the local
  // breakdown (0) must now equal the UTC one (1).
  marlin_testing::ScopedTimeZone utc("UTC0");
  SYSTEMTIME asUtc = {};
  ASSERT_EQ(stored.GetAsSystemTime(&asUtc, 0), 1);
  SYSTEMTIME viaGmtime = {};
  ASSERT_EQ(stored.GetAsSystemTime(&viaGmtime, 1), 1);
  // SYSTEMTIME is eight WORDs without padding, so comparing raw bytes compares just the fields.
  EXPECT_EQ(std::memcmp(&asUtc, &viaGmtime, sizeof asUtc), 0);
}

// The number in a zone string is what is added to local time to reach UTC, so CET-1 lies one hour
// east of it and PST8 eight hours west.
INSTANTIATE_TEST_SUITE_P(
    Zones, VekTimeInZone,
    ::testing::Values(
        // 2000-04-13 16:06:16 PDT (UTC-7) is 23:06:16 UTC, a Thursday.
        ZoneCase{"PacificSummer", "PST8PDT", MakeSystemTime(2000, 4, 13, 16, 6, 16), 955667176, 4},
        // 2000-01-13 16:00:00 PST (UTC-8) is 2000-01-14 00:00:00 UTC.
        ZoneCase{"PacificWinter", "PST8PDT", MakeSystemTime(2000, 1, 13, 16, 0, 0), 947808000, 4},
        // 2000-04-13 16:06:16 CEST (UTC+2) is 14:06:16 UTC.
        ZoneCase{"CentralEuropeSummer", "CET-1CEST", MakeSystemTime(2000, 4, 13, 16, 6, 16),
                 955634776, 4},
        ZoneCase{"NoDaylightSaving", "UTC0", MakeSystemTime(2026, 12, 13, 9, 30, 0), 1797154200,
                 0}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.name); });

TEST(VekTime, UtcBreakdownOfALocalTime) {
  marlin_testing::ScopedTimeZone zone("PST8PDT");
  VekTime t(MakeSystemTime(2000, 4, 13, 16, 6, 16), -1);
  SYSTEMTIME utc = {};
  ASSERT_EQ(t.GetAsSystemTime(&utc, 1), 1);
  EXPECT_EQ(utc.wHour, 23);
  EXPECT_EQ(utc.wDay, 13);
  EXPECT_EQ(utc.wMinute, 6);
}

TEST(VekTime, MonthThirteenIsJanuaryOfTheNextYear) {
  marlin_testing::ScopedTimeZone zone("PST8PDT");
  VekTime overflowing(MakeSystemTime(2000, 13, 1, 12, 0, 0), -1);
  VekTime january(MakeSystemTime(2001, 1, 1, 12, 0, 0), -1);
  // A failed conversion gives -1, and two failures would compare equal, so the January value is
  // checked first.
  ASSERT_NE(january.GetTime(), -1);
  EXPECT_EQ(overflowing.GetTime(), january.GetTime());
  SYSTEMTIME back = {};
  ASSERT_EQ(overflowing.GetAsSystemTime(&back, 0), 1);
  EXPECT_EQ(back.wYear, 2001);
  EXPECT_EQ(back.wMonth, 1);
}

TEST(VekTime, ValueThatCannotBeBrokenDownLeavesTheRecordAlone) {
  // -1 is also what a failed conversion stores, so such an object cannot be turned back into a
  // date. -86400 is one day before the start of 1970.
  for (long value : {-1L, -86400L}) {
    VekTime t(value);
    SYSTEMTIME st;
    std::memset(&st, 0x5C, sizeof st);
    const SYSTEMTIME before = st;
    EXPECT_EQ(t.GetAsSystemTime(&st, 0), 0) << value;
    EXPECT_EQ(t.GetAsSystemTime(&st, 1), 0) << value;
    EXPECT_EQ(std::memcmp(&st, &before, sizeof st), 0) << value;
  }
  // Zero itself is a valid time, which leaves the null pointer as the reason for the refusal.
  EXPECT_EQ(VekTime(0).GetAsSystemTime(nullptr, 1), 0);
}

TEST(VekTime, DatesOutsideTheStoredRangeGiveMinusOne) {
  marlin_testing::ScopedTimeZone zone("UTC0");
  EXPECT_EQ(VekTime(MakeSystemTime(1960, 6, 1, 0, 0, 0), -1).GetTime(), -1);
  EXPECT_EQ(VekTime(MakeSystemTime(2040, 1, 1, 0, 0, 0), -1).GetTime(), -1);
  // The last second the 32-bit count holds.
  EXPECT_EQ(VekTime(MakeSystemTime(2038, 1, 19, 3, 14, 7), -1).GetTime(), 2147483647L);
}

TEST(VekTime, CopiesCarryTheValue) {
  VekTime a(123456789L);
  VekTime b(a);
  // Starts with a different value, so the check below proves that the assignment replaced it.
  VekTime c(0L);
  c = a;
  EXPECT_EQ(b.GetTime(), 123456789L);
  EXPECT_EQ(c.GetTime(), 123456789L);
  const IVekTime& viaInterface = c;
  EXPECT_EQ(viaInterface.GetTime(), 123456789L);
}

}  // namespace
