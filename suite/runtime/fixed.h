// 16.16 fixed-point arithmetic, an integer square root and point differences.
#pragma once

#include "platform/base/windef.h"

// The 16.16 product: the 64-bit product a * b shifted right by 16 bits,
// keeping its low 32 bits.
LONG FixMul(LONG a, LONG b);
// The 16.16 quotient of two values of the same scale:
// (a / b) << 16 plus ((a mod b) << 16) / b, truncated toward zero.  Division
// by 0 gives the largest value of a's sign (0 for 0 / 0).
LONG FixDiv(LONG a, LONG b);
// 16 * sqrt(a) by integer Newton steps; 0 for a below 1.
LONG FixSqrt(LONG a);
// (x0 - x1, y0 - y1) into *out; returns out.
POINT* PointDiff(LONG x0, LONG y0, LONG x1, LONG y1, POINT* out);
