/*
 * Serves two separate clocks: a tick clock that a manual mode can stop, and a calendar clock read
 * from CLOCK_REALTIME. Tick readings come from CLOCK_MONOTONIC or, in manual mode, from the shared
 * atomic g_manualMs, which Sleep and KernelClockAdvance move. Calendar calls turn the current time
 * into 100-nanosecond units since 1601, and FileTimeToSystemTime splits these into fields through
 * the civil-day helpers. Local time is the same count shifted by the present offset from UTC.
 */
#include "platform/kernel/clock.h"

#include <atomic>
#include <ctime>
#include <sched.h>
#include <time.h>

#include "platform/base/winbase.h"
#include "platform/kernel/thread.h"

namespace {

// 100-nanosecond units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDelta = 116444736000000000ull;
constexpr uint64_t kUnitsPerSecond = 10000000ull;
constexpr uint64_t kUnitsPerDay = 86400ull * kUnitsPerSecond;

std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manualMs{0};

uint64_t RealMilliseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000ull + (uint64_t)ts.tv_nsec / 1000000ull;
}

uint64_t NowMilliseconds() { return g_manual.load() ? g_manualMs.load() : RealMilliseconds(); }

uint64_t FromFileTime(const FILETIME* ft) { return ((uint64_t)ft->dwHighDateTime << 32) | ft->dwLowDateTime; }

void ToFileTime(uint64_t t, FILETIME* ft) {
  ft->dwLowDateTime = (DWORD)t;
  ft->dwHighDateTime = (DWORD)(t >> 32);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last, so January and February belong to
  // the year before. For 1970-01-01 y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and
  // 584388 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = (unsigned)(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (int64_t)doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = (unsigned)(z - era * 146097);
  // Takes out the leap days before dividing by 365. Day 1460 of an era is a 29 February: (1460 -
  // 1) / 365 gives year 3, where 1460 / 365 would give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Five months from March on make 153 days, so this finds the month counted from March, 0 to 11.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = (int64_t)yoe + era * 400 + (*m <= 2);
}

bool LeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// Seconds east of UTC in effect now.
int64_t LocalOffsetSeconds() {
  tzset();  // follow a change of TZ
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

uint64_t NowFileTime() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (uint64_t)ts.tv_sec * kUnitsPerSecond + (uint64_t)ts.tv_nsec / 100 + kEpochDelta;
}

}  // namespace

// The cast keeps the low 32 bits: 4294967301 ms reads as 5.
DWORD GetTickCount() { return (DWORD)NowMilliseconds(); }

ULONGLONG GetTickCount64() { return NowMilliseconds(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  if (g_manual.load()) {
    count->QuadPart = (LONGLONG)(g_manualMs.load() * 1000000ull);
  } else {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    count->QuadPart = (LONGLONG)ts.tv_sec * 1000000000ll + ts.tv_nsec;
  }
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1000000000ll;
  return TRUE;
}

void KernelClockSetManual(bool manual) {
  // Seeded only when the mode is entered, so a repeated call keeps the advances made so far. The
  // value is stored before the flag, so a reader that sees manual mode finds a start value.
  if (manual && !g_manual.load()) g_manualMs.store(RealMilliseconds());
  g_manual.store(manual);
}

void KernelClockAdvance(DWORD milliseconds) { g_manualMs.fetch_add(milliseconds); }

bool KernelClockIsManual() { return g_manual.load(); }

void Sleep(DWORD milliseconds) {
  if (g_manual.load()) {
    g_manualMs.fetch_add(milliseconds);
    // Gives other threads a turn, since no time is spent waiting.
    sched_yield();
    return;
  }
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = (long)(milliseconds % 1000) * 1000000L;
  // A signal ends nanosleep early with the remaining time in ts, so the loop sleeps just the rest.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void GetSystemTimeAsFileTime(FILETIME* time) {
  if (time) ToFileTime(NowFileTime(), time);
}

void GetSystemTime(SYSTEMTIME* time) {
  if (!time) return;
  FILETIME ft;
  ToFileTime(NowFileTime(), &ft);
  FileTimeToSystemTime(&ft, time);
}

void GetLocalTime(SYSTEMTIME* time) {
  if (!time) return;
  FILETIME utc, local;
  ToFileTime(NowFileTime(), &utc);
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, time);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* st) {
  if (!fileTime || !st) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  uint64_t t = FromFileTime(fileTime);
  // Below 2^63 units the year is at most 30828, which fits wYear.
  if (t >> 63) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  uint64_t days = t / kUnitsPerDay;
  uint64_t rest = t % kUnitsPerDay;
  // Day 0 is 1601-01-01, a Monday.
  int64_t y;
  unsigned m, d;
  CivilFromDays((int64_t)days + DaysFromCivil(1601, 1, 1), &y, &m, &d);
  st->wYear = (WORD)y;
  st->wMonth = (WORD)m;
  st->wDay = (WORD)d;
  // wDayOfWeek counts from Sunday as 0, so day 0 gives 1, a Monday.
  st->wDayOfWeek = (WORD)((days + 1) % 7);
  st->wHour = (WORD)(rest / (3600 * kUnitsPerSecond));
  st->wMinute = (WORD)(rest / (60 * kUnitsPerSecond) % 60);
  st->wSecond = (WORD)(rest / kUnitsPerSecond % 60);
  st->wMilliseconds = (WORD)(rest / 10000 % 1000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* fileTime) {
  // The month is checked before DaysInMonth, which uses it as an index into a table of twelve.
  if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - DaysFromCivil(1601, 1, 1);
  uint64_t t = (uint64_t)days * kUnitsPerDay +
               ((uint64_t)st->wHour * 3600 + (uint64_t)st->wMinute * 60 + st->wSecond) * kUnitsPerSecond +
               (uint64_t)st->wMilliseconds * 10000;
  ToFileTime(t, fileTime);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
  if (!utc || !local) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // West of UTC the offset is negative. The cast wraps it modulo 2^64 and the sum then subtracts:
  // -3600 seconds takes 36000000000 units off.
  ToFileTime(FromFileTime(utc) + (uint64_t)(LocalOffsetSeconds() * (int64_t)kUnitsPerSecond), local);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
  if (!utc || !local) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  ToFileTime(FromFileTime(local) - (uint64_t)(LocalOffsetSeconds() * (int64_t)kUnitsPerSecond), utc);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  uint64_t x = FromFileTime(a), y = FromFileTime(b);
  return x < y ? -1 : x > y ? 1 : 0;
}
