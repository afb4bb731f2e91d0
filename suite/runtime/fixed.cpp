#include "suite/runtime/fixed.h"

#include <cstdint>

namespace {

// The low 32 bits of a 64-bit value, as a signed word.
LONG Low32(int64_t v) { return LONG(uint32_t(uint64_t(v))); }

}  // namespace

LONG FixMul(LONG a, LONG b) { return Low32((int64_t(a) * int64_t(b)) >> 16); }

LONG FixDiv(LONG a, LONG b) {
  if (b == 0) return a > 0 ? INT32_MAX : a < 0 ? INT32_MIN : 0;
  // In 64 bits: the remainder shifted by 16 and INT_MIN / -1 both outgrow 32.
  int64_t q = int64_t(a) / b, r = int64_t(a) % b;
  return Low32(q * 65536 + (r * 65536) / b);
}

LONG FixSqrt(LONG a) {
  if (a < 1) return 0;
  if (a == 1) return 16;
  // Newton's steps shrink to 0 within a few dozen rounds for any 32-bit
  // input; the bound only guards the loop.
  constexpr int kMaxSteps = 64;
  if (a < 0x800000) {
    LONG b = a * 256, r = (a / 2) * 16;
    for (int i = 0; i < kMaxSteps; ++i) {
      LONG step = (b / r - r) / 2;
      if (step == 0) break;
      r += step;
    }
    return r;
  }
  LONG c = a / 4096;
  for (int i = 0; i < kMaxSteps; ++i) {
    LONG step = (a / c - c) / 2;
    if (step == 0) break;
    c += step;
  }
  return c * 16;
}

POINT* PointDiff(LONG x0, LONG y0, LONG x1, LONG y1, POINT* out) {
  if (!out) return out;
  out->x = Low32(int64_t(x0) - x1);
  out->y = Low32(int64_t(y0) - y1);
  return out;
}
