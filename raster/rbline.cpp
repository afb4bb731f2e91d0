// One-pixel lines: the run-slice line built from spans, the antialiased line
// weighted by a pen coverage profile, and the entry points in logical
// coordinates.  Both walks can start at any row or column in constant time,
// so a line whose ends lie far outside the bitmap costs only the part that
// crosses it; all walk arithmetic is 64-bit.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbdrawint.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "raster/rbrect.h"
#include "raster/rbrunslice.h"

namespace {

// Quotient rounded toward minus infinity of a 128-bit numerator (products
// of two 33-bit lengths), d > 0; the quotient fits 64 bits.
inline int64_t FloorDivWide(__int128 a, int64_t d) {
  if (a >= INT64_MIN / 2 && a <= INT64_MAX / 2) {
    int64_t n = static_cast<int64_t>(a);
    return n >= 0 ? n / d : -((-n + d - 1) / d);
  }
  return static_cast<int64_t>(a >= 0 ? a / d : -((-a + d - 1) / d));
}

inline int Opacity(const RasterContext* c) { return c ? c->opacity : 255; }
inline int Rop(const RasterContext* c) { return c ? c->displayRop : 1; }
inline int Merge(const RasterContext* c) { return c ? c->mergeMode : 0; }

// Cuts the run start .. start + n - 1 to 0 .. limit - 1; false when nothing
// of it is left.
inline bool CutRun(int64_t* start, int64_t* n, int64_t limit) {
  if (*start < 0) {
    *n += *start;
    *start = 0;
  }
  if (*start >= limit || *n <= 0) return false;
  *n = std::min<int64_t>(*n, limit - *start);
  return true;
}

// Spans with 64-bit ends: what lies outside the bitmap is cut before the
// painters see it.
int HSpan64(RasterContext* context, RasterBitmap* b, int64_t y, int64_t x, int64_t n,
            const ColourRecord* colour) {
  if (y < 0 || y >= b->height || !CutRun(&x, &n, b->width)) return 0;
  return RasterPaintHSpan(context, b, static_cast<int>(y), static_cast<int>(x),
                          static_cast<int>(n), colour);
}

int VSpan64(RasterContext* context, RasterBitmap* b, int64_t x, int64_t y, int64_t n,
            const ColourRecord* colour) {
  if (x < 0 || x >= b->width || !CutRun(&y, &n, b->height)) return 0;
  return RasterPaintVSpan(context, b, static_cast<int>(x), static_cast<int>(y),
                          static_cast<int>(n), colour);
}

// Paints one pixel through the clip mask with a prepared painter.
inline int PaintAt(const RasterPixelPainter& p, int64_t x, int64_t y) {
  RasterBitmap* b = p.bitmap;
  if (x < 0 || y < 0 || x >= b->width || y >= b->height) return 0;
  if (b->clipMask && b->clipMask->data &&
      !RasterRunMaskTest(b->clipMask, static_cast<int>(x), static_cast<int>(y)))
    return 1;
  p.Paint(static_cast<int>(x), static_cast<int>(y));
  return 1;
}

// The part [lo, hi] of 0 .. count along a minor (or major) axis whose
// coordinate origin + step x j lies in [0, limit).
void VisibleRange(int64_t origin, int step, int64_t limit, int64_t count, int64_t* lo,
                  int64_t* hi) {
  int64_t a, b;
  if (step > 0) {
    a = -origin;
    b = limit - 1 - origin;
  } else {
    a = origin - (limit - 1);
    b = origin;
  }
  *lo = std::max<int64_t>(a, 0);
  *hi = std::min<int64_t>(b, count);
}

// Steps 1 to 4 shared by both lines: the clip test, ordering the ends
// bottom to top, and the lines on one row or one column.  Returns 2 when the
// caller goes on with the sloped walk (ends and trims ordered), else the
// result.
struct LineSetup {
  int64_t px, py, qx, qy;
  int a, b;
};

int CommonSteps(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* first,
                const RasterPoint* second, int startTrim, int endTrim, const ColourRecord* colour,
                LineSetup* out) {
  RasterRect near{-1, bitmap->height, bitmap->width, -1};
  RasterPoint c0, c1;
  if (!RasterClipSegment(&c0, &c1, first, second, &near)) return 1;
  LineSetup s{first->x, first->y, second->x, second->y, startTrim, endTrim};
  if (s.qy < s.py) {
    std::swap(s.px, s.qx);
    std::swap(s.py, s.qy);
    std::swap(s.a, s.b);
  }
  if (s.py == s.qy) {
    int64_t lo, hi;
    if (s.px <= s.qx) {
      lo = s.px + s.a;
      hi = s.qx - s.b;
    } else {
      lo = s.qx + s.b;
      hi = s.px - s.a;
    }
    if (hi < lo) return 1;
    return HSpan64(context, bitmap, s.py, lo, hi - lo + 1, colour);
  }
  if (s.px == s.qx) {
    int64_t y0 = s.py + s.a;
    int64_t n = s.qy - s.b - y0 + 1;
    if (n <= 0) return 1;
    return VSpan64(context, bitmap, s.px, y0, n, colour);
  }
  *out = s;
  return 2;
}

// The run-slice walk of a line: its last run takes in the end point.
using RunSlice = RasterRunSlice;

}  // namespace

int RasterLinePixels(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* first,
                     const RasterPoint* second, int startTrim, int endTrim,
                     const ColourRecord* colour) {
  if (!bitmap || !bitmap->bits || !first || !second || !colour) return 0;
  LineSetup s;
  int r = CommonSteps(context, bitmap, first, second, startTrim, endTrim, colour, &s);
  if (r != 2) return r;
  int64_t dx = s.qx - s.px, dy = s.qy - s.py;
  int sx = dx < 0 ? -1 : 1;
  int64_t adx = std::llabs(dx);
  if (adx == dy) {
    RasterPixelPainter painter;
    painter.Prepare(bitmap, colour, Opacity(context), Rop(context), Merge(context));
    int64_t lo, hi;
    VisibleRange(s.py, 1, bitmap->height, adx, &lo, &hi);
    lo = std::max<int64_t>(lo, s.a);
    hi = std::min<int64_t>(hi, adx - s.b);
    for (int64_t i = lo; i <= hi; ++i) PaintAt(painter, s.px + sx * i, s.py + i);
    return 1;
  }
  RunSlice w;
  RasterSpanPainter spans;
  if (!spans.Prepare(context, bitmap, colour)) return 1;
  if (adx > dy) {
    // x-major: one horizontal run per row.
    w.Setup(adx, dy, true);
    int64_t lo, hi;
    VisibleRange(s.py, 1, bitmap->height, dy, &lo, &hi);
    for (int64_t j = lo; j <= hi; ++j) {
      int64_t off, len;
      w.Run(j, &off, &len);
      if (j == 0) {
        off += s.a;
        len -= s.a;
      }
      if (j == dy) len -= s.b;
      if (len <= 0) continue;
      int64_t x0 = sx > 0 ? s.px + off : s.px - (off + len - 1);
      spans.Paint(s.py + j, x0, len);
    }
  } else {
    // y-major: one vertical run per column.
    w.Setup(dy, adx, true);
    int64_t lo, hi;
    VisibleRange(s.px, sx, bitmap->width, adx, &lo, &hi);
    for (int64_t j = lo; j <= hi; ++j) {
      int64_t off, len;
      w.Run(j, &off, &len);
      if (j == 0) {
        off += s.a;
        len -= s.a;
      }
      if (j == adx) len -= s.b;
      if (len <= 0) continue;
      VSpan64(context, bitmap, s.px + sx * j, s.py + off, len, colour);
    }
  }
  if (context) context->position = *second;
  return 1;
}

// ---------------------------------------------------------------------------
// Pen coverage.

double RasterPenCoverage(int d) {
  if (d < 0 || d >= 256) return 0.0;
  double t = d / 256.0;
  double dd = static_cast<double>(d);
  double s = 0.5 - dd * std::sqrt(65536.0 - dd * dd) * 4.857024420262083e-06 -
             std::asin(t) * 0.3183099524062959;
  double g = std::exp(-dd * dd / 8192.0);
  double v = s * g;
  return v < 0 ? 0.0 : v;
}

namespace {

// Fills count = 128 (w + 2) entries; false when a value leaves 0-1.
bool FillPenProfile(uint8_t* t, int penWidth) {
  int half = 128 * penWidth;
  int count = 128 * (penWidth + 2);
  int first = 0;
  for (int i = 0; i < count; ++i) {
    double value;
    if (i < half)
      value = 1.0 - RasterPenCoverage(half + i) - RasterPenCoverage(half - i);
    else if (i > half && i < 256 - half)
      value = RasterPenCoverage(i - half) - RasterPenCoverage(i + half);
    else
      value = RasterPenCoverage(std::abs(i - half));
    if (value < 0.0 || value > 1.0) return false;
    if (i == 0) {
      first = static_cast<int>(255.0 * value);
      t[0] = static_cast<uint8_t>(first);
    } else {
      double v = 255.0 - first + 255.0 * value;
      t[i] = static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
    }
  }
  t[0] = 255;
  return true;
}

}  // namespace

int RasterBuildPenProfile(uint8_t** table, int penWidth) {
  if (!table || penWidth < 1 || penWidth > 1000) return 0;
  auto* t = static_cast<uint8_t*>(RasterAlloc(static_cast<size_t>(128) * (penWidth + 2)));
  *table = t;
  if (!t) return 0;
  return FillPenProfile(t, penWidth) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Antialiased line.

namespace {

constexpr int kProfileEntries = 384;

// The profile entry of a distance index: negative gives 0; beyond the table
// the last entry (the profile's floor).
inline int Entry(const uint8_t* profile, int64_t index) {
  if (index < 0) return 0;
  if (index >= kProfileEntries) index = kProfileEntries - 1;
  return profile[index];
}

// The Bresenham state of the antialiased walk after k steps along the major
// axis: decision e, offset numerator u and minor steps m.
struct SmoothWalk {
  int64_t major, minor;  // |d major| > |d minor| > 0

  int64_t Decision(int64_t k, int64_t* steps) const {
    int64_t e0 = 2 * minor - major;
    __int128 x = static_cast<__int128>(e0) + static_cast<__int128>(2 * minor) * k;
    int64_t m = FloorDivWide(x - 2 * minor, 2 * major) + 1;
    if (k == 0) m = 0;
    *steps = m;
    return static_cast<int64_t>(x - static_cast<__int128>(2 * major) * m);
  }
  // State for painting at step k.
  void At(int64_t k, int64_t* e, int64_t* u, int64_t* m) const {
    if (k == 0) {
      *e = 2 * minor - major;
      *u = 0;
      *m = 0;
      return;
    }
    int64_t mp;
    int64_t ep = Decision(k - 1, &mp);
    if (ep < 0) {
      *u = major + ep;
      *m = mp;
    } else {
      *u = ep - major;
      *m = mp + 1;
    }
    *e = Decision(k, &mp);
  }
  void Step(int64_t* e, int64_t* u, int64_t* m) const {
    if (*e < 0) {
      *u = major + *e;
      *e += 2 * minor;
    } else {
      *u = *e - major;
      *e += 2 * minor - 2 * major;
      ++*m;
    }
  }
};

}  // namespace

int RasterSmoothLinePixels(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* first,
                           const RasterPoint* second, int startTrim, int endTrim,
                           const ColourRecord* colour) {
  if (!bitmap || !bitmap->bits || !first || !second || !colour) return 0;
  LineSetup s;
  int r = CommonSteps(context, bitmap, first, second, startTrim, endTrim, colour, &s);
  if (r != 2) return r;
  // The width-1 profile is a constant of the engine: built once, read only.
  static uint8_t shared[kProfileEntries];
  static const bool built = FillPenProfile(shared, 1);
  if (!built) return 0;
  const uint8_t* profile = shared;
  int op = Opacity(context), rop = Rop(context), merge = Merge(context);
  RasterPixelPainter painter;
  painter.Prepare(bitmap, colour, op, rop, merge);
  auto paint = [&](int64_t x, int64_t y, int entry) {
    painter.SetOpacity(op * entry / 255);
    return PaintAt(painter, x, y);
  };
  int64_t dx = s.qx - s.px, dy = s.qy - s.py;
  int sx = dx < 0 ? -1 : 1;
  int64_t adx = std::llabs(dx);
  int result = 1;
  if (adx == dy) {
    int64_t last = adx - s.b;
    int64_t lo, hi;
    VisibleRange(s.py, 1, bitmap->height, adx, &lo, &hi);
    lo = std::max<int64_t>(lo - 1, s.a);
    hi = std::min<int64_t>(hi + 1, last - 1);
    for (int64_t i = lo; i <= hi; ++i) {
      paint(s.px + sx * i, s.py + i, 255);
      paint(s.px + sx * (i + 1), s.py + i, profile[181]);
      paint(s.px + sx * i, s.py + i + 1, profile[181]);
    }
    if (last >= s.a) result = paint(s.px + sx * last, s.py + last, 255);
  } else {
    double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    double k = 1.0 / (2.0 * length);
    bool xMajor = adx > dy;
    SmoothWalk w{xMajor ? adx : dy, xMajor ? dy : adx};
    double across = static_cast<double>(w.major) / length;
    int64_t lo, hi;
    if (xMajor)
      VisibleRange(s.px, sx, bitmap->width, adx, &lo, &hi);
    else
      VisibleRange(s.py, 1, bitmap->height, dy, &lo, &hi);
    lo = std::max<int64_t>(lo, s.a ? 1 : 0);
    hi = std::min<int64_t>(hi, w.major - s.b);
    if (lo <= hi) {
      int64_t e, u, m;
      w.At(lo, &e, &u, &m);
      for (int64_t i = lo; i <= hi; ++i) {
        double dist = static_cast<double>(u) * k;
        int centre = Entry(profile, std::llabs(static_cast<int64_t>(256.0 * dist)));
        int ahead = Entry(profile, static_cast<int64_t>(256.0 * (across - dist)));
        int behind = Entry(profile, static_cast<int64_t>(256.0 * (across + dist)));
        if (xMajor) {
          int64_t x = s.px + sx * i, y = s.py + m;
          if (centre) paint(x, y, centre);
          if (ahead) paint(x, y + 1, ahead);
          if (behind) paint(x, y - 1, behind);
        } else {
          int64_t x = s.px + sx * m, y = s.py + i;
          if (centre) paint(x, y, centre);
          if (ahead) paint(x + sx, y, ahead);
          if (behind) paint(x - sx, y, behind);
        }
        w.Step(&e, &u, &m);
      }
    }
    if (context) context->position = *second;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Lines in logical coordinates.

int RasterLineTo(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* point) {
  if (!context || !bitmap || !bitmap->bits || !point) return 0;
  ColourRecord c;
  RasterColourForDrawing(&c, bitmap, &context->secondColour);
  RasterPoint to;
  RasterLogicalToBitmap(&to, context, point);
  RasterPoint from = context->position;
  int r = context->antialias == 1 ? RasterSmoothLinePixels(context, bitmap, &from, &to, 0, 0, &c)
                                  : RasterLinePixels(context, bitmap, &from, &to, 0, 0, &c);
  if (r) RasterSetPosition(context, point);
  return r;
}

int RasterLine(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* first,
               const RasterPoint* second) {
  if (!context || !first) return 0;
  RasterSetPosition(context, first);
  return RasterLineTo(context, bitmap, second);
}
