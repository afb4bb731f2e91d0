// Scan conversion of shapes into pixel spans.  Coordinates are pixel
// edges: pixel (x, y) covers [x, x + 1) x [y, y + 1) and is inside a shape
// when its centre is.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/region.h"

namespace gdi {

struct PointF {
  double x;
  double y;
};

typedef std::vector<PointF> Contour;

// The rows a caller needs; shapes are cut to them (and to 2^27 either way,
// the coordinate range the platform keeps).
struct RowLimit {
  int top = -(1 << 27);
  int bottom = 1 << 27;
};

// The ellipse inscribed in the box [left, right) x [top, bottom).
std::vector<Span> EllipseSpans(double left, double top, double right, double bottom, RowLimit rows = RowLimit());
// The box with corners rounded by ellipses of cornerWidth x cornerHeight.
std::vector<Span> RoundRectSpans(double left, double top, double right, double bottom, double cornerWidth,
                                 double cornerHeight, RowLimit rows = RowLimit());
// The crossings of one edge from (x0, y0) to (x1, y1), y0 < y1, with row
// centres y + 0.5, each kept as the first pixel right of it, ceil(x - 0.5),
// with the remainder of that division, so that the next row's comes from
// adding the step, never dividing.  Only for integer ends within
// kExactStepLimit, where the result is the one of the division in doubles
// x0 + (y + 0.5 - y0) * (x1 - x0) / (y1 - y0) for every row the edge crosses:
// the errors of that double computation stay below 2^-27 while a crossing
// that is not on a pixel boundary lies at least 1 / (2 (y1 - y0)) >= 2^-24
// away from one, and a crossing on a boundary is computed exactly.
struct EdgeStep {
  static constexpr double kExactStepLimit = 1 << 22;
  int key;   // the first pixel at or right of the crossing's ceil(x - 0.5)
  int rem;   // key * denom - numerator, in [0, denom)
  int stepKey;
  int stepRem;  // 2 (x1 - x0) = stepKey * denom + stepRem, stepRem in [0, denom)
  int denom;    // 2 (y1 - y0)
  // At row y (y0 <= y < y1).
  // floor(n / den), den > 0; the division in 32 bits where it fits (several
  // times quicker).
  static long long FloorDiv(long long n, long long den) {
    long long q;
    if (n >= INT32_MIN && n <= INT32_MAX)
      q = static_cast<int32_t>(n) / static_cast<int32_t>(den);
    else
      q = n / den;
    return q - (q * den > n ? 1 : 0);
  }
  // The key of At alone.
  static int KeyAt(int x0, int y0, int x1, int y1, long y) {
    const long long dx = static_cast<long long>(x1) - x0, dy = static_cast<long long>(y1) - y0;
    const long long num = (2LL * x0 - 1) * dy + (2 * (y - y0) + 1) * dx;
    return static_cast<int>(-FloorDiv(-num, 2 * dy));
  }
  static EdgeStep At(int x0, int y0, int x1, int y1, long y) {
    const long long dx = static_cast<long long>(x1) - x0, dy = static_cast<long long>(y1) - y0, d = 2 * dy;
    const long long num = (2LL * x0 - 1) * dy + (2 * (y - y0) + 1) * dx;
    const long long key = -FloorDiv(-num, d);  // ceil(num / d)
    const long long stepKey = FloorDiv(2 * dx, d);
    return EdgeStep{static_cast<int>(key), static_cast<int>(key * d - num), static_cast<int>(stepKey),
                    static_cast<int>(2 * dx - stepKey * d), static_cast<int>(d)};
  }
  // To the next row.
  void Next() {
    key += stepKey;
    rem -= stepRem;
    const int borrow = rem >> 31;  // -1 when the remainder went below 0 (no branch: it is a coin toss)
    rem += denom & borrow;
    key -= borrow;
  }
};

// Receives a polygon's runs row by row, rows ascending: xs holds `count`
// values, pairs x0, x1 of runs in order that do not overlap (they may
// touch).  When `expects`, Expect comes first, with a bound on the number
// of runs.
class SpanRows {
 public:
  bool expects = false;
  virtual void Expect(size_t) {}
  virtual void Row(int y, const int* xs, size_t count) = 0;
  // Rows y .. y + count - 1 of one run each, xs[2k] to xs[2k + 1], empty
  // where that is not above 0 long: Row of each non-empty one.
  virtual void Runs(int y, int count, const int* xs) {
    for (int k = 0; k < count; ++k)
      if (xs[2 * k] < xs[2 * k + 1]) Row(y + k, xs + 2 * k, 2);
  }

 protected:
  ~SpanRows() = default;
};
// The pixels of PolygonSpans, row by row.
void PolygonRows(const std::vector<Contour>& contours, int fillMode, RowLimit rows, SpanRows& out);
// Closed contours filled with ALTERNATE or WINDING; pixels on left and top
// edges are inside, those on right and bottom edges outside.
std::vector<Span> PolygonSpans(const std::vector<Contour>& contours, int fillMode, RowLimit rows = RowLimit());
// Integer polygons step their edges exactly (EdgeStep) unless switched off;
// tests switch it off to compare with the division every row.
void SetExactStepping(bool on);
// A single y-monotone contour of integer corners is scanned from its two
// sides (no edge list) unless switched off; tests compare the two ways.
void SetMonotoneScan(bool on);
// The pixels of a shape given as one span per row that touch the outside
// through one of their four sides: a one-pixel outline.
std::vector<Span> OutlineSpans(const std::vector<Span>& rows);
// The spans of a shape less those of another (both any spans).
std::vector<Span> SubtractSpans(const std::vector<Span>& a, const std::vector<Span>& b);

}  // namespace gdi
