/*
 * Checks the emulated Windows clock in two parts. The ManualClock fixture stops the clock and
 * moves it by hand, so tick counts and the performance counter can be compared with exact values.
 * The CalendarClock tests convert between FILETIME, a 64-bit count of 100 ns units since 1601 kept
 * in two halves, and the separate fields of SYSTEMTIME; Units and FromUnits join and split the
 * halves.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "platform/base/winbase.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "tests/platform/kernel/envguard.h"

namespace {

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Units(const FILETIME& ft) { return ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime; }

FILETIME FromUnits(uint64_t t) { return FILETIME{(DWORD)t, (DWORD)(t >> 32)}; }

// TearDown hands the clock back to real time, so later tests in the same process do not inherit a
// stopped one.
class ManualClock : public ::testing::Test {
 protected:
  void SetUp() override { KernelClockSetManual(true); }
  void TearDown() override { KernelClockSetManual(false); }
};

}  // namespace

TEST_F(ManualClock, MovesOnlyWhenStepped) {
  DWORD t0 = GetTickCount();
  LARGE_INTEGER c0, c1, f;
  QueryPerformanceCounter(&c0);
  EXPECT_EQ(GetTickCount(), t0);
  KernelClockAdvance(250);
  EXPECT_EQ(GetTickCount(), t0 + 250);
  // Sleep steps the clock instead of waiting.
  Sleep(60000);
  EXPECT_EQ(GetTickCount(), t0 + 60250);
  // The sum wraps at 32 bits before it is widened, which matches the masked low half even when t0
  // is near the wrap.
  EXPECT_EQ(GetTickCount64() & 0xFFFFFFFFu, (ULONGLONG)(t0 + 60250));
  QueryPerformanceCounter(&c1);
  QueryPerformanceFrequency(&f);
  // 250 + 60000 = 60250 ms must show in the counter too. Dividing first would lose the part below
  // a second.
  EXPECT_EQ((c1.QuadPart - c0.QuadPart) * 1000 / f.QuadPart, 60250);
  // Switching on again keeps the stepped time.
  KernelClockSetManual(true);
  EXPECT_EQ(GetTickCount(), t0 + 60250);
}

TEST(CalendarClock, KnownDates) {
  struct Case {
    // In the leap day case 59 days of 864000000000 units lead from 1 January to 29 February, and
    // 45296789 ms is 12:34:56.789. The last case is the largest signed 64-bit value cut to a whole
    // millisecond.
    uint64_t units;
    SYSTEMTIME st;  // year, month, day of week, day, h, m, s, ms
  } cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {125911584000000000ull, {2000, 1, 6, 1, 0, 0, 0, 0}},
      {125911584000000000ull + 59ull * 864000000000ull + 45296789ull * 10000ull, {2000, 2, 2, 29, 12, 34, 56, 789}},
      {0x7FFFFFFFFFFFFFFFull - 0x7FFFFFFFFFFFFFFFull % 10000ull, {30828, 9, 4, 14, 2, 48, 5, 477}},
  };
  for (const Case& c : cases) {
    FILETIME ft = FromUnits(c.units);
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, c.st.wYear);
    EXPECT_EQ(st.wMonth, c.st.wMonth);
    EXPECT_EQ(st.wDay, c.st.wDay);
    EXPECT_EQ(st.wDayOfWeek, c.st.wDayOfWeek) << c.st.wYear;
    EXPECT_EQ(st.wHour, c.st.wHour);
    EXPECT_EQ(st.wMinute, c.st.wMinute);
    EXPECT_EQ(st.wSecond, c.st.wSecond);
    EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
    // The year 30828 case is checked one way only, as 30827 is the last year a SYSTEMTIME may
    // hold.
    if (c.st.wYear <= 30827) {
      FILETIME back;
      ASSERT_TRUE(SystemTimeToFileTime(&c.st, &back));
      EXPECT_EQ(Units(back), c.units);
    }
  }
}

TEST(CalendarClock, RoundTripsToTheMillisecond) {
  std::mt19937_64 rng(1234);
  // The product is about 9.15e18, just below 2^63, so each value drawn is within the range that
  // converts.
  const uint64_t limit = 29000ull * 365 * 864000000000ull;  // up to about the year 30600
  for (int i = 0; i < 2000; ++i) {
    uint64_t t = rng() % limit;
    FILETIME ft = FromUnits(t), back;
    SYSTEMTIME st;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
    // SYSTEMTIME stops at milliseconds, so up to 9999 units are dropped: 123456789 comes back as
    // 123450000.
    ASSERT_EQ(Units(back), t - t % 10000) << t;
  }
}

TEST(CalendarClock, RefusesBadFields) {
  // That day was a Thursday, yet a day of week of 0 is accepted, so the field does not have to
  // agree with the date.
  SYSTEMTIME good = {2024, 2, 0, 29, 23, 59, 59, 999};
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&good, &ft));
  SYSTEMTIME bad[] = {
      {1900, 2, 0, 29, 0, 0, 0, 0}, {2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0},
      {2024, 4, 0, 31, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0, 0},  {2024, 1, 0, 1, 24, 0, 0, 0},
      {2024, 1, 0, 1, 0, 60, 0, 0}, {2024, 1, 0, 1, 0, 0, 60, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000},
      {1600, 12, 0, 31, 0, 0, 0, 0},
  };
  for (const SYSTEMTIME& st : bad) {
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  // Only the top bit is set, giving 2^63, the first value past the signed range.
  FILETIME tooLate = {0, 0x80000000u};
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
}

TEST(CalendarClock, LocalTimeUsesTheCurrentOffset) {
  // EST5 means five hours behind UTC with no summer time, so the expected offset holds on any
  // date.
  EnvGuard tz("TZ", "EST5");
  FILETIME utc = FromUnits(125911584000000000ull), local, back;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(Units(utc) - Units(local), 5ull * 3600 * 10000000ull);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(Units(back), Units(utc));
  EXPECT_EQ(CompareFileTime(&local, &utc), -1);
  EXPECT_EQ(CompareFileTime(&utc, &local), 1);
  EXPECT_EQ(CompareFileTime(&utc, &back), 0);
}

TEST(CalendarClock, SystemTimeIsNow) {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  int64_t seconds = (int64_t)((Units(ft) - 116444736000000000ull) / 10000000ull);
  EXPECT_LE(std::llabs(seconds - (int64_t)time(nullptr)), 2);
  SYSTEMTIME st;
  GetSystemTime(&st);
  time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  EXPECT_EQ(st.wYear, utc.tm_year + 1900);
}
