// Time: the tick count, the performance counter, the calendar clock and the
// conversions between FILETIME (100-nanosecond units since 1601-01-01 UTC) and
// SYSTEMTIME.
#pragma once

#include "platform/base/windef.h"

#ifndef KINRA_LARGE_INTEGER_DEFINED
#define KINRA_LARGE_INTEGER_DEFINED
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};
#endif
typedef LARGE_INTEGER* PLARGE_INTEGER;
typedef ULARGE_INTEGER* PULARGE_INTEGER;

// Milliseconds since the system started, wrapping after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// A counter of QueryPerformanceFrequency counts per second (1,000,000,000).
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Test hook.  KernelClockSetManual(true) stops the tick clock at its current
// value; from then on it moves only by KernelClockAdvance (and by Sleep, which
// then advances it instead of waiting), and the performance counter follows
// it.  KernelClockSetManual(false) returns to the real clock.  Waits on
// objects always use real time.  The calendar clock is never affected.
void KernelClockSetManual(bool manual);
void KernelClockAdvance(DWORD milliseconds);
// True while the manual clock of KernelClockSetManual(true) is in force.
bool KernelClockIsManual();

// The calendar clock in UTC and in local time.
void GetSystemTime(SYSTEMTIME* time);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTimeAsFileTime(FILETIME* time);
// FALSE with ERROR_INVALID_PARAMETER for a time of 2^63 units or more.  The
// day of the week is filled in.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime);
// FALSE with ERROR_INVALID_PARAMETER for a field out of range (years 1601 to
// 30827); the day of the week is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime);
// UTC to local time and back, with the offset from UTC in effect now (as the
// platform does, whatever the date).
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);
// -1, 0 or 1 as the first time is earlier, the same or later.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);
