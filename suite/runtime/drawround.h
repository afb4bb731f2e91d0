// Rounding shared by the drawing routines: conversions to 32-bit integers
// that saturate instead of overflowing (a NaN gives 0).
#pragma once

#include <climits>
#include <cmath>

#include "platform/base/windef.h"

// floor(v), held in the 32-bit range.
inline LONG DrawFloor(double v) {
  if (!(v == v)) return 0;
  v = std::floor(v);
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<LONG>(v);
}

// v rounded half away from zero (0.5 added when positive, subtracted when
// zero or negative, then truncated), as a 64-bit value held in +-2^62.
inline long long DrawRoundHalfAway(double v) {
  if (!(v == v)) return 0;
  double r = v > 0.0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
  if (r >= 4.6e18) return 4600000000000000000LL;
  if (r <= -4.6e18) return -4600000000000000000LL;
  return static_cast<long long>(r);
}

// The same held in the 32-bit range.
inline LONG DrawRoundHalfAway32(double v) {
  long long r = DrawRoundHalfAway(v);
  if (r > INT_MAX) return INT_MAX;
  if (r < INT_MIN) return INT_MIN;
  return static_cast<LONG>(r);
}
