/*
 * Keeps an error code for each thread, 0 at first, and divides magnitudes with the sign set aside,
 * so halves round alike on both sides of zero.
 */
#include "platform/base/winbase.h"

#include <cstdlib>

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

INT MulDiv(INT a, INT b, INT c) {
  if (c == 0) return -1;
  int64_t num = (int64_t)a * (int64_t)b;
  int64_t den = c;
  bool negative = (num < 0) != (den < 0);
  uint64_t un = (uint64_t)(num < 0 ? -num : num);
  uint64_t ud = (uint64_t)(den < 0 ? -den : den);
  // MulDiv(-7, 1, 2) gives (7 + 1) / 2 = 4, returned as -4.
  uint64_t q = (un + ud / 2) / ud;
  if (q > (uint64_t)INT32_MAX + (negative ? 1u : 0u)) return -1;
  return negative ? (INT)(-(int64_t)q) : (INT)q;
}
