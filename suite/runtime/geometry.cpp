// Curve flattening and path geometry.
#include "suite/runtime/geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/kernel/globalmem.h"
#include "suite/runtime/drawround.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/xform.h"

// ---------------------------------------------------------------------------
// Step counts

int GeoCurveSteps(int e, int m) {
  // With m = 32 the four bands give 32, 16, 8 and 4 steps.
  int steps;
  if (e >= 650) steps = m;
  else if (e >= 160) steps = m / 2;
  else if (e >= 30) steps = m / 4;
  else steps = m / 8;
  // The divisions can reach 0 for a small m: m = 4 with e = 10 gives 4 / 8 = 0, raised to 1 so
  // that a curve has at least one piece.
  return steps < 1 ? 1 : steps;
}

int GeoCurveSteps32(int extent) { return GeoCurveSteps(extent, 32); }

int GeoCurveStepsForBox(LONG left, LONG top, LONG right, LONG bottom, int maximum) {
  // The differences are taken in 64 bits because two LONGs can lie further apart than an int can
  // hold; the result is clamped to INT_MAX before it is narrowed.
  long long w = static_cast<long long>(right) - left, h = static_cast<long long>(top) - bottom;
  if (w < 0) w = -w;  // a mirrored device box is as large as its mirror image
  if (h < 0) h = -h;
  long long e = std::max(w, h);
  return GeoCurveSteps(e > INT_MAX ? INT_MAX : static_cast<int>(e), maximum);
}

int GeoCurveStepsForBox32(LONG left, LONG top, LONG right, LONG bottom) {
  return GeoCurveStepsForBox(left, top, right, bottom, 32);
}

// Bounds the control points, and a Bezier curve never leaves the box of its control points. A flat
// side is widened by one unit, with top above bottom: four points at (5, 5) give left 5, right 6,
// bottom 5, top 6. A side already at INT_MAX stays flat, since adding 1 would overflow.
void GeoBezierBox(const POINT* c, RECT* out) {
  XfBoundPoints(c, 4, out);
  if (out->left == out->right && out->right < INT_MAX) out->right = out->left + 1;
  if (out->top == out->bottom && out->bottom < INT_MAX) out->top = out->bottom + 1;
}

int GeoBezierSteps(const DrawSurface* s, const POINT* curve, int maximum) {
  RECT box;
  GeoBezierBox(curve, &box);
  // With a surface the box is measured in device units, so the step count follows the size as
  // drawn; without one it stays in logical units. The mapping may swap the sides, which
  // GeoCurveStepsForBox tolerates.
  if (s) {
    POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    SurfLPtoDP(s, corners, corners, 2);
    box = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  return GeoCurveStepsForBox(box.left, box.top, box.right, box.bottom, maximum);
}

int GeoBezierSteps32(const DrawSurface* s, const POINT* curve) { return GeoBezierSteps(s, curve, 32); }

// ---------------------------------------------------------------------------
// Subdivision

int GeoBezierToPoints(const POINT* curve, POINT* out, int n) {
  if (!curve || !out || n < 0 || n > GEO_MAX_STEPS) return -1;
  // Each round of splitting doubles the pieces, so their number has to be a power of two. The
  // counts GeoBezierSteps gives for a maximum of 32 (32, 16, 8, 4) are used as they are.
  int pieces = 1;
  while (pieces + 1 <= n) pieces *= 2;
  // Neighbouring pieces share an end point, so each piece adds three entries to the first one: 8
  // pieces take 25.
  size_t entries = 3 * static_cast<size_t>(pieces) + 1;
  HGLOBAL hx = SurfGlobalAlloc(GPTR, entries * sizeof(double));
  HGLOBAL hy = hx ? SurfGlobalAlloc(GPTR, entries * sizeof(double)) : nullptr;
  if (!hx || !hy) {
    if (hx) GlobalFree(hx);
    return -1;
  }
  // GPTR memory is fixed, so its handle is also its address and needs no lock.
  double* xs = static_cast<double*>(hx);
  double* ys = static_cast<double*>(hy);
  for (int i = 0; i < 4; ++i) {
    xs[i] = curve[i].x;
    ys[i] = curve[i].y;
  }
  // Each round splits every piece at its middle (de Casteljau at t = 0.5),
  // from the last piece back so the wider layout never overwrites a piece
  // still to be read.
  for (int have = 1; have < pieces; have *= 2) {
    for (double* v : {xs, ys}) {
      for (int k = have - 1; k >= 0; --k) {
        double p0 = v[3 * k], p1 = v[3 * k + 1], p2 = v[3 * k + 2], p3 = v[3 * k + 3];
        double a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
        double d = (a + b) / 2, e = (b + c) / 2, f = (d + e) / 2;
        // Piece k turns into pieces 2k and 2k + 1, which start at entry 6k. For k = 0 this is the
        // place just read, hence the copies in p0 to p3. Values 0, 0, 8, 8 become 0, 0, 2, 4, 6,
        // 8, 8, where the 4 is the point both halves share.
        double* w = v + 6 * k;
        w[0] = p0;
        w[1] = a;
        w[2] = d;
        w[3] = f;
        w[4] = e;
        w[5] = c;
        w[6] = p3;
      }
    }
  }
  // Entries at multiples of 3 lie on the curve, the others are control points. This writes n + 1
  // points, one more than the result says, and out must have room for them. Truncation goes toward
  // zero: 2.75 gives 2 and -2.75 gives -2.
  for (int i = 0; i <= n; ++i) {
    out[i].x = static_cast<LONG>(std::trunc(xs[3 * i]));
    out[i].y = static_cast<LONG>(std::trunc(ys[3 * i]));
  }
  GlobalFree(hx);
  GlobalFree(hy);
  return n;
}

int GeoFlattenBezier(const DrawSurface* s, const POINT* curve, POINT* out, int maximum) {
  return GeoBezierToPoints(curve, out, GeoBezierSteps(s, curve, maximum));
}

int GeoFlattenBezier32(const DrawSurface* s, const POINT* curve, POINT* out) {
  return GeoFlattenBezier(s, curve, out, 32);
}

// ---------------------------------------------------------------------------
// Paths

static long long Distance(POINT a, POINT b) {
  // Doubles keep the squares from overflowing. The result drops its fraction, so a step of (1, 1)
  // counts as 1, and a sum over many short pieces can fall short by almost one unit for each.
  double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  return static_cast<long long>(std::sqrt(dx * dx + dy * dy));
}

int GeoPathLength(const POINT* points, const BYTE* types, int count, int maximum) {
  if (!points || !types || count <= 0) return 0;
  long long total = 0;
  HGLOBAL buffer = nullptr;
  int room = 0;
  // Each node stands for the segment that ends at it, so the loop starts at 1. A move adds
  // nothing, which leaves the gaps between subpaths out of the sum.
  for (int i = 1; i < count; ++i) {
    int kind = GEO_NODE_KIND(types[i]);
    if (kind == GEO_NODE_LINE || kind == GEO_NODE_BEZIER_END) {
      total += Distance(points[i - 1], points[i]);
    } else if (kind == GEO_NODE_BEZIER_CONTROL) {
      // A curve cut off by the end of the arrays stops the measuring; the length so far is
      // returned.
      if (i + 2 >= count) break;
      const POINT* curve = points + i - 1;
      int steps = GeoBezierSteps(nullptr, curve, maximum);
      // GeoBezierToPoints refuses more than GEO_MAX_STEPS, which would turn the whole result into
      // -1.
      if (steps > GEO_MAX_STEPS) steps = GEO_MAX_STEPS;
      // The buffer is kept from curve to curve and replaced only when too small. Its old points
      // are no longer needed, so nothing is copied over.
      if (steps + 1 > room) {
        if (buffer) GlobalFree(buffer);
        buffer = SurfGlobalAlloc(GPTR, (static_cast<size_t>(steps) + 1) * sizeof(POINT));
        room = buffer ? steps + 1 : 0;
        if (!buffer) return -1;
      }
      POINT* flat = static_cast<POINT*>(buffer);
      if (GeoBezierToPoints(curve, flat, steps) < 0) {
        GlobalFree(buffer);
        return -1;
      }
      for (int k = 1; k <= steps; ++k) total += Distance(flat[k - 1], flat[k]);
      // Steps over the second control point and the end point; the loop's own increment then
      // reaches the next node.
      i += 2;
    }
  }
  if (buffer) GlobalFree(buffer);
  return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

int GeoPathLength32(const POINT* points, const BYTE* types, int count) {
  return GeoPathLength(points, types, count, 32);
}

int GeoCountPathPoints(const DrawSurface* s, const POINT* points, const BYTE* types, int count, int maximum) {
  if (!points || !types || count <= 0) return 0;
  long long total = 0;
  for (int i = 0; i < count; ++i) {
    int kind = GEO_NODE_KIND(types[i]);
    if (kind == GEO_NODE_MOVE) {
      // A move counts only when something is drawn from it, so a trailing move, or one followed by
      // another move, adds no point.
      if (i + 1 < count && GEO_NODE_KIND(types[i + 1]) != GEO_NODE_MOVE) ++total;
    } else if (kind == GEO_NODE_BEZIER_CONTROL && i >= 1 && i + 2 < count) {
      // The curve's start was counted with the node before it, so only the steps are added: a move
      // and a curve of 8 steps make 9 points. An incomplete curve falls to the last branch, one
      // point for each node.
      total += GeoBezierSteps(s, points + i - 1, maximum);
      i += 2;
    } else {
      ++total;
    }
  }
  return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

int GeoCountPathPoints32(const DrawSurface* s, const POINT* points, const BYTE* types, int count) {
  return GeoCountPathPoints(s, points, types, count, 32);
}

// ---------------------------------------------------------------------------
// Segments

BOOL GeoSegmentHitsRect(POINT a, POINT b, const RECT* r) {
  if (!r) return 0;
  LONG sx0 = std::min(a.x, b.x), sx1 = std::max(a.x, b.x), sy0 = std::min(a.y, b.y), sy1 = std::max(a.y, b.y);
  // Top is the larger y here. The comparisons are strict, so a segment that only touches the
  // rectangle passes on to the corner test.
  if (sx1 < r->left || sx0 > r->right || sy1 < r->bottom || sy0 > r->top) return 0;
  const POINT corners[4] = {{r->left, r->top}, {r->right, r->top}, {r->right, r->bottom}, {r->left, r->bottom}};
  // The boxes can overlap while the segment passes a corner by, so the segment misses if all four
  // corners lie strictly on one side of its line. For (0, 0)-(10, 10) and a rectangle with x 6 to
  // 9 and y 1 to 4, all sides are negative: no hit. A corner on the line counts for neither side.
  int positive = 0, negative = 0;
  double ex = static_cast<double>(b.x) - a.x, ey = static_cast<double>(b.y) - a.y;
  for (const POINT& c : corners) {
    double side = ex * (static_cast<double>(c.y) - a.y) - ey * (static_cast<double>(c.x) - a.x);
    if (side > 0) ++positive;
    else if (side < 0) ++negative;
  }
  return (positive == 4 || negative == 4) ? 0 : 1;
}

static bool BoxesOverlap(LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3, LONG x4, LONG y4) {
  return std::max(x1, x2) >= std::min(x3, x4) && std::max(x3, x4) >= std::min(x1, x2) &&
         std::max(y1, y2) >= std::min(y3, y4) && std::max(y3, y4) >= std::min(y1, y2);
}

BOOL GeoSegmentIntersectEx(LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3, LONG x4, LONG y4, UINT options,
                           LONG* x, LONG* y, double* s, double* t) {
  // The box test looks at the segments as given, so it can reject a pair even when the options
  // extend a line beyond its ends.
  if ((options & GEO_ISECT_BOX_TEST) && !BoxesOverlap(x1, y1, x2, y2, x3, y3, x4, y4)) return 0;
  double rx = static_cast<double>(x2) - x1, ry = static_cast<double>(y2) - y1;
  double qx = static_cast<double>(x4) - x3, qy = static_cast<double>(y4) - y3;
  double denom = (static_cast<double>(y1) - y2) * qx - (static_cast<double>(x1) - x2) * qy;
  // The denominator is 0 for parallel lines and for a segment of no length, so overlapping
  // segments on one line also give 0, with no output written.
  if (std::fabs(denom) < 0.00000001) return 0;
  double wx = static_cast<double>(x3) - x1, wy = static_cast<double>(y3) - y1;
  double tt = (wx * ry - wy * rx) / denom;
  double ss = (wx * qy - wy * qx) / denom;
  // Both parameters are stored before the range checks, so a caller gets them even when the
  // segments miss; x and y are written only on a hit. For (0, 0)-(10, 10) and (0, 10)-(10, 0) the
  // denominator is -200, both parameters are 0.5 and the point is (5, 5).
  if (s) *s = ss;
  if (t) *t = tt;
  if (!(options & GEO_ISECT_LINE2) && (tt < 0.0 || tt > 1.0)) return 0;
  if (!(options & GEO_ISECT_LINE1) && (ss < 0.0 || ss > 1.0)) return 0;
  if (x) *x = DrawRoundHalfAway32(static_cast<double>(x1) + static_cast<double>(DrawRoundHalfAway(ss * rx)));
  if (y) *y = DrawRoundHalfAway32(static_cast<double>(y1) + static_cast<double>(DrawRoundHalfAway(ss * ry)));
  return 1;
}

BOOL GeoSegmentIntersect(LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3, LONG x4, LONG y4, LONG* x, LONG* y) {
  return GeoSegmentIntersectEx(x1, y1, x2, y2, x3, y3, x4, y4, GEO_ISECT_BOX_TEST, x, y, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Subpath nesting

int GeoSubpathLength(const BYTE* types, int start, int count) {
  if (!types || start < 0 || start >= count) return 0;
  // The first node counts whatever its kind, so a valid start gives at least 1 and a walk from
  // subpath to subpath moves on.
  int n = 1;
  while (start + n < count && GEO_NODE_KIND(types[start + n]) != GEO_NODE_MOVE) ++n;
  return n;
}

namespace {

// Counts how often edges cross the ray from t toward larger y. An edge end exactly on the ray
// would be met by two edges, so such ends are tallied apart, by the side the edge comes from, and
// settled in GeoSubpathInside.
struct RayCount {
  POINT t;
  long long crossings = 0;
  long long left = 0, right = 0;

  void End(POINT e, POINT other) {
    if (e.x != t.x || e.y <= t.y) return;
    if (other.x < t.x) ++left;
    else if (other.x > t.x) ++right;
  }

  void Segment(POINT a, POINT b) {
    End(a, b);
    End(b, a);
    bool sides = (a.x < t.x && b.x > t.x) || (a.x > t.x && b.x < t.x);
    if (!sides) return;
    if (a.y > t.y && b.y > t.y) {
      ++crossings;
      return;
    }
    // The ray needs to reach only the edge's higher end. The test cy > t.y then drops a crossing
    // at t itself and edges that lie wholly below it.
    LONG top = std::max(a.y, b.y);
    LONG cx, cy;
    if (GeoSegmentIntersect(a.x, a.y, b.x, b.y, t.x, t.y, t.x, top, &cx, &cy) && cy > t.y) ++crossings;
  }

  void Curve(const POINT* p) {
    bool allLeft = true, allBelow = true;
    LONG x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 0; i < 4; ++i) {
      if (p[i].x >= t.x) allLeft = false;
      if (p[i].y >= t.y) allBelow = false;
      x0 = std::min(x0, p[i].x);
      x1 = std::max(x1, p[i].x);
      y0 = std::min(y0, p[i].y);
      y1 = std::max(y1, p[i].y);
    }
    // Only a curve wholly left of or wholly below t is skipped early. One wholly to the right is
    // still split, but its pieces add nothing.
    if (allLeft || allBelow) return;
    long long extent = std::max(static_cast<long long>(x1) - x0, static_cast<long long>(y1) - y0);
    // About one piece for every four units, from 2 to 32: an extent of 7 gives 2, 100 gives 25 and
    // 200 gives 32.
    long long k = extent / 4;
    if (k > 32) k = 32;
    if (k < 3) k = 2;
    double P0x = p[0].x, P1x = p[1].x, P2x = p[2].x, P3x = p[3].x;
    double P0y = p[0].y, P1y = p[1].y, P2y = p[2].y, P3y = p[3].y;
    POINT prev = p[0];
    for (long long i = 1; i <= k; ++i) {
      // The last piece ends at the stored end point, not a computed one, so it joins the next edge
      // exactly and a vertex on the ray is seen alike from both.
      POINT q = p[3];
      if (i < k) {
        double tt = static_cast<double>(i) / static_cast<double>(k);
        double x = P0x + tt * (3 * (P1x - P0x) + tt * (3 * (P0x - 2 * P1x + P2x) + tt * (P3x - P0x + 3 * (P1x - P2x))));
        double y = P0y + tt * (3 * (P1y - P0y) + tt * (3 * (P0y - 2 * P1y + P2y) + tt * (P3y - P0y + 3 * (P1y - P2y))));
        q = POINT{DrawRoundHalfAway32(x), DrawRoundHalfAway32(y)};
      }
      Segment(prev, q);
      prev = q;
    }
  }
};

}  // namespace

BOOL GeoSubpathInside(const POINT* points, const BYTE* types, int count, int start, int offset) {
  if (!points || !types || start < 0 || start >= count || offset < 0) return 0;
  int own = GeoSubpathLength(types, start, count);
  if (offset >= own) return 0;
  RECT box;
  XfBoundPoints(points + start, own, &box);
  RayCount ray;
  ray.t = points[start + offset];
  for (int sub = 0; sub < count - 1;) {
    int len = GeoSubpathLength(types, sub, count);
    int next = sub + len;
    // The closed flag is read from the subpath's first node, and the tested subpath never counts
    // against itself.
    if (sub != start && (types[sub] & GEO_NODE_CLOSED)) {
      RECT theirs, joined;
      XfBoundPoints(points + sub, len, &theirs);
      joined = theirs;
      RectUnion(&joined, &box);
      // The union equals their box only if it already contains ours; a subpath with a smaller or
      // merely overlapping box cannot enclose the tested one and is left out.
      if (joined.left == theirs.left && joined.top == theirs.top && joined.right == theirs.right &&
          joined.bottom == theirs.bottom) {
        for (int i = sub + 1; i < next; ++i) {
          int kind = GEO_NODE_KIND(types[i]);
          if (kind == GEO_NODE_LINE) {
            ray.Segment(points[i - 1], points[i]);
          } else if (kind == GEO_NODE_BEZIER_END && i - 3 >= sub) {
            ray.Curve(points + i - 3);
          }
        }
      }
    }
    sub = next;
  }
  // An outline passing through a vertex on the ray leaves one end on each side, which makes a
  // crossing; a peak leaves two on the same side and makes none. Only parity matters, so two such
  // passages cancel out, as do two nested outlines around the point.
  if ((ray.left & 1) && (ray.right & 1)) ++ray.crossings;
  return static_cast<BOOL>(ray.crossings & 1);
}

BOOL GeoIsSubpathInside(const POINT* points, const BYTE* types, int count, int start) {
  return GeoSubpathInside(points, types, count, start, 0);
}

// ---------------------------------------------------------------------------
// Area and sorting

double GeoPolygonArea2(const POINT* points, int count) {
  if (!points) return 0.0;
  // Sums trapezoids under the edges, giving twice the signed area, positive for clockwise order
  // with y upward. No closing edge is added, so the first point must be repeated at the end: (0,
  // 0), (0, 2), (2, 2), (2, 0), (0, 0) gives 8 for an area of 4.
  double sum = 0.0;
  for (int i = 0; i + 1 < count; ++i)
    sum += (static_cast<double>(points[i].y) + points[i + 1].y) * (static_cast<double>(points[i + 1].x) - points[i].x);
  return sum;
}

void GeoSortInts(int* values, int count) {
  if (values && count > 1) std::sort(values, values + count);
}
