// Clipping a segment between integer points against an inclusive integer
// rectangle.  The part of the segment inside the rectangle is found
// parametrically with exact rational comparisons (128-bit products), which
// decides the same entering and leaving edges as the region-by-region case
// analysis; the new ends are the intersections with those edges computed
// from the start point, the quotients truncated toward zero, so that a
// mirrored or turned segment clips to the mirrored or turned result.
#include <cstdint>

#include "raster/rbdraw.h"

namespace {

typedef __int128 Wide;

// A parameter t = num / den along the segment, den > 0.
struct Param {
  int64_t num;
  int64_t den;
};

inline bool Less(const Param& a, const Param& b) {
  return static_cast<Wide>(a.num) * b.den < static_cast<Wide>(b.num) * a.den;
}

// Tightens [lo, hi] by lower <= p0 + t d <= upper on one axis; `edge` names
// the bound that set lo or hi (0 left/bottom, 1 right/top).  False when the
// axis excludes the whole segment.
bool ClipAxis(int64_t p0, int64_t d, int64_t lower, int64_t upper, Param* lo, int* loEdge,
              Param* hi, int* hiEdge, int axis) {
  if (d == 0) return p0 >= lower && p0 <= upper;
  Param enter, leave;
  int enterEdge, leaveEdge;
  if (d > 0) {
    enter = {lower - p0, d};
    leave = {upper - p0, d};
    enterEdge = axis * 2;
    leaveEdge = axis * 2 + 1;
  } else {
    enter = {p0 - upper, -d};
    leave = {p0 - lower, -d};
    enterEdge = axis * 2 + 1;
    leaveEdge = axis * 2;
  }
  if (Less(*lo, enter)) {
    *lo = enter;
    *loEdge = enterEdge;
  }
  if (Less(leave, *hi)) {
    *hi = leave;
    *hiEdge = leaveEdge;
  }
  return true;
}

// The point where the segment meets an edge (0 x = left, 1 x = right,
// 2 y = bottom, 3 y = top), from the start point.
RasterPoint OnEdge(int edge, const RasterPoint* s, const RasterPoint* e, const RasterRect* r) {
  int64_t x1 = s->x, y1 = s->y, dx = static_cast<int64_t>(e->x) - x1,
          dy = static_cast<int64_t>(e->y) - y1;
  RasterPoint p;
  if (edge < 2) {
    int64_t ex = edge == 0 ? r->left : r->right;
    p.x = static_cast<int32_t>(ex);
    p.y = static_cast<int32_t>(y1 + static_cast<int64_t>(static_cast<Wide>(ex - x1) * dy / dx));
  } else {
    int64_t ey = edge == 2 ? r->bottom : r->top;
    p.y = static_cast<int32_t>(ey);
    p.x = static_cast<int32_t>(x1 + static_cast<int64_t>(static_cast<Wide>(ey - y1) * dx / dy));
  }
  return p;
}

}  // namespace

int RasterClipSegment(RasterPoint* outStart, RasterPoint* outEnd, const RasterPoint* start,
                      const RasterPoint* end, const RasterRect* rect) {
  if (!outStart || !outEnd || !start || !end || !rect) return 0;
  if (rect->left > rect->right || rect->bottom > rect->top) return 0;
  int64_t dx = static_cast<int64_t>(end->x) - start->x;
  int64_t dy = static_cast<int64_t>(end->y) - start->y;
  Param lo{0, 1}, hi{1, 1};
  int loEdge = -1, hiEdge = -1;
  if (!ClipAxis(start->x, dx, rect->left, rect->right, &lo, &loEdge, &hi, &hiEdge, 0)) return 0;
  if (!ClipAxis(start->y, dy, rect->bottom, rect->top, &lo, &loEdge, &hi, &hiEdge, 1)) return 0;
  if (Less(hi, lo)) return 0;
  RasterPoint s = *start, e = *end;
  *outStart = loEdge < 0 ? s : OnEdge(loEdge, &s, &e, rect);
  *outEnd = hiEdge < 0 ? e : OnEdge(hiEdge, &s, &e, rect);
  return 1;
}
