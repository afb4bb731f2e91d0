// Segment and curve primitives and the crossings of two paths.
#include "gdiutils/gduclip.h"

#include <climits>
#include <cmath>

#include "suite/runtime/surface.h"

// Finds the points where two closed paths cross, tells whether a point lies inside a path, and
// copies stretches of a path between two positions. GduFindPathCrossings compares segments pair by
// pair, with curves flattened into sub-steps, and fills the records; GduFilterCrossings drops
// those where the paths merely touch; GduLinkPathCrossings then joins the rest into a ring along
// each closed subpath. Linking has to come last, because filtering moves records without
// renumbering their links. A position on a path is a segment, named by its last node, plus a t
// from 0 to 1. Results go into the caller's buffers, and no state is kept between calls.
LONG GduRound(double v) {
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
  double r = v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
  // NaN is the one value unequal to itself. It must be caught before the cast, which is undefined
  // for NaN, as it is for values beyond the range clamped below.
  if (!(r == r)) return 0;
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<LONG>(r);
}

namespace {

LONG Clamp64(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(v);
}

double Lin(double a, double b, double t) { return a + t * (b - a); }
double Quad(double a, double b, double c, double t) {
  double u = 1 - t;
  return u * u * a + 2 * u * t * b + t * t * c;
}
double Cub(double a, double b, double c, double d, double t) {
  double u = 1 - t;
  return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

double Cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

}  // namespace

// The rounded offset is added to p0 in 64 bits and clamped, so t = 0 gives p0 exactly. The result
// is built in a local, so out may be the same object as p0 or p1.
void GduLerpPoint(const PathPoint* p0, const PathPoint* p1, const double* t, PathPoint* out) {
  double tt = *t;
  LONG dx = GduRound(tt * (static_cast<double>(p1->x) - p0->x));
  LONG dy = GduRound(tt * (static_cast<double>(p1->y) - p0->y));
  PathPoint r;
  r.x = Clamp64(static_cast<int64_t>(p0->x) + dx);
  r.y = Clamp64(static_cast<int64_t>(p0->y) + dy);
  *out = r;
}

void GduBezierPointD(const PathPoint* c, double t, double* x, double* y) {
  *x = Cub(c[0].x, c[1].x, c[2].x, c[3].x, t);
  *y = Cub(c[0].y, c[1].y, c[2].y, c[3].y, t);
}

// Works out the seven nodes of the two halves directly: 0 to 3 form the first, 3 to 6 the second,
// and the rounded node 3 is shared, so the halves join without a gap. With x values 0, 0, 100, 100
// and t = 0.5 the nodes are 0, 0, 25, 50, 75, 100, 100. Either output may be null, and since all
// nodes are ready before the first write, an output may overlap c.
void GduSplitBezier(const PathPoint* c, const double* tp, PathPoint* first, PathPoint* second) {
  double t = *tp;
  PathPoint p[7];
  p[0] = c[0];
  p[1] = {GduRound(Lin(c[0].x, c[1].x, t)), GduRound(Lin(c[0].y, c[1].y, t))};
  p[2] = {GduRound(Quad(c[0].x, c[1].x, c[2].x, t)), GduRound(Quad(c[0].y, c[1].y, c[2].y, t))};
  p[3] = {GduRound(Cub(c[0].x, c[1].x, c[2].x, c[3].x, t)), GduRound(Cub(c[0].y, c[1].y, c[2].y, c[3].y, t))};
  p[4] = {GduRound(Quad(c[1].x, c[2].x, c[3].x, t)), GduRound(Quad(c[1].y, c[2].y, c[3].y, t))};
  p[5] = {GduRound(Lin(c[2].x, c[3].x, t)), GduRound(Lin(c[2].y, c[3].y, t))};
  p[6] = c[3];
  if (first)
    for (int i = 0; i < 4; ++i) first[i] = p[i];
  if (second)
    for (int i = 0; i < 4; ++i) second[i] = p[3 + i];
}

void GduBezierBetween(const PathPoint* c, const double* t1p, const double* t2p, PathPoint* out) {
  double t1 = *t1p, t2 = *t2p;
  // Near t1 = 1 the division by 1 - t1 below would blow up, so the piece shrinks to four copies of
  // one point.
  if (std::fabs(1.0 - t1) <= 1e-8) {
    PathPoint p = {GduRound(Cub(c[0].x, c[1].x, c[2].x, c[3].x, t1)), GduRound(Cub(c[0].y, c[1].y, c[2].y, c[3].y, t1))};
    for (int i = 0; i < 4; ++i) out[i] = p;
    return;
  }
  // Cut at t1, keep the second half; cut that at the scaled t2, keep the
  // first part.  Kept in doubles until the end.
  double x[4], y[4];
  for (int i = 0; i < 4; ++i) { x[i] = c[i].x; y[i] = c[i].y; }
  double sx[4] = {Cub(x[0], x[1], x[2], x[3], t1), Quad(x[1], x[2], x[3], t1), Lin(x[2], x[3], t1), x[3]};
  double sy[4] = {Cub(y[0], y[1], y[2], y[3], t1), Quad(y[1], y[2], y[3], t1), Lin(y[2], y[3], t1), y[3]};
  // t2 is measured on the whole curve, but the second cut is made on the part after t1, so it is
  // rescaled: t1 = 0.25 and t2 = 0.5 give u = 0.25 / 0.75 = 1/3.
  double u = (t2 - t1) / (1.0 - t1);
  double px[4] = {sx[0], Lin(sx[0], sx[1], u), Quad(sx[0], sx[1], sx[2], u), Cub(sx[0], sx[1], sx[2], sx[3], u)};
  double py[4] = {sy[0], Lin(sy[0], sy[1], u), Quad(sy[0], sy[1], sy[2], u), Cub(sy[0], sy[1], sy[2], sy[3], u)};
  // Both end points are evaluated on the original curve, not on the cut one, so two pieces that
  // share a t get the same rounded node there.
  out[0] = {GduRound(Cub(x[0], x[1], x[2], x[3], t1)), GduRound(Cub(y[0], y[1], y[2], y[3], t1))};
  out[1] = {GduRound(px[1]), GduRound(py[1])};
  out[2] = {GduRound(px[2]), GduRound(py[2])};
  out[3] = {GduRound(Cub(x[0], x[1], x[2], x[3], t2)), GduRound(Cub(y[0], y[1], y[2], y[3], t2))};
}

// The box of the four control points encloses the curve, since a Bezier curve stays within their
// hull, but it can be larger than the curve itself. The order written is min x, min y, max x, max
// y.
void GduBezierBounds(const PathPoint* c, LONG* out) {
  LONG minx = c[0].x, maxx = c[0].x, miny = c[0].y, maxy = c[0].y;
  for (int i = 1; i < 4; ++i) {
    if (c[i].x < minx) minx = c[i].x;
    if (c[i].x > maxx) maxx = c[i].x;
    if (c[i].y < miny) miny = c[i].y;
    if (c[i].y > maxy) maxy = c[i].y;
  }
  out[0] = minx;
  out[1] = miny;
  out[2] = maxx;
  out[3] = maxy;
}

// Picks the number of flattening steps from the size of the control box, in device units when a
// surface is given and in path units otherwise. The result is 4, 8, 16 or 32, powers of two that
// GduFlattenBezier uses unchanged; an extent of 200 gives 16.
int GduBezierSteps(const DrawSurface* surface, const PathPoint* curve) {
  LONG b[4];
  GduBezierBounds(curve, b);
  int64_t extent;
  if (surface) {
    POINT corners[2] = {{b[0], b[1]}, {b[2], b[3]}}, mapped[2];
    SurfLPtoDP(surface, corners, mapped, 2);
    int64_t w = static_cast<int64_t>(mapped[1].x) - mapped[0].x;
    int64_t h = static_cast<int64_t>(mapped[0].y) - mapped[1].y;
    extent = w > h ? w : h;
  } else {
    // Without a device both sides count, so tall thin curves get their steps.
    int64_t w = static_cast<int64_t>(b[2]) - b[0];
    int64_t h = static_cast<int64_t>(b[3]) - b[1];
    extent = w > h ? w : h;
  }
  if (extent >= 650) return 32;
  if (extent >= 160) return 16;
  if (extent >= 30) return 8;
  return 4;
}

// Rounds steps down to a power of two no higher than 32, so 20 becomes 16 and anything below 2
// gives the plain chord. It writes one point more than it returns, which is why the callers here
// use buffers of 33.
int GduFlattenBezier(const PathPoint* curve, PathPoint* out, int steps) {
  int n = 1;
  while (n * 2 <= steps && n < 32) n *= 2;
  // Midpoint subdivision of the control polygon: a work list of pieces,
  // each halved until there are n of them.
  double px[32][4], py[32][4];
  for (int i = 0; i < 4; ++i) { px[0][i] = curve[i].x; py[0][i] = curve[i].y; }
  for (int pieces = 1; pieces < n; pieces *= 2) {
    // Piece k is replaced by pieces 2k and 2k + 1 in the same arrays. Going down from the last one
    // keeps unread pieces from being overwritten; going up, halving piece 0 would destroy piece 1.
    // For k = 0 the target is the source itself, hence the local copies a to d.
    for (int k = pieces - 1; k >= 0; --k) {
      double* x = px[k];
      double* y = py[k];
      double x01 = (x[0] + x[1]) / 2, x12 = (x[1] + x[2]) / 2, x23 = (x[2] + x[3]) / 2;
      double x012 = (x01 + x12) / 2, x123 = (x12 + x23) / 2, xm = (x012 + x123) / 2;
      double y01 = (y[0] + y[1]) / 2, y12 = (y[1] + y[2]) / 2, y23 = (y[2] + y[3]) / 2;
      double y012 = (y01 + y12) / 2, y123 = (y12 + y23) / 2, ym = (y012 + y123) / 2;
      double a[4] = {x[0], x01, x012, xm}, b[4] = {xm, x123, x23, x[3]};
      double c[4] = {y[0], y01, y012, ym}, d[4] = {ym, y123, y23, y[3]};
      for (int i = 0; i < 4; ++i) {
        px[2 * k][i] = a[i];
        px[2 * k + 1][i] = b[i];
        py[2 * k][i] = c[i];
        py[2 * k + 1][i] = d[i];
      }
    }
  }
  // The ends are copied from the input, so neighbouring segments still meet exactly; inner points
  // need just the start of each piece, which is also the end of the one before.
  out[0] = curve[0];
  for (int k = 1; k < n; ++k) out[k] = {GduRound(px[k][0]), GduRound(py[k][0])};
  out[n] = curve[3];
  return n;
}

// Sorts out how two segments lie to each other from the signs of cross products. Bit 0x10 says
// that A reaches or crosses B's line, with 0x80 or 0x100 added when A's start or end is on it;
// 0x200, 0x1000 and 0x2000 say the same of B against A's line. The segments themselves meet when
// both 0x10 and 0x200 are set.
uint32_t GduIntersectSegments(const PathPoint* a, const PathPoint* b, PathPoint* out) {
  double dax = static_cast<double>(a[1].x) - a[0].x, day = static_cast<double>(a[1].y) - a[0].y;
  double dbx = static_cast<double>(b[1].x) - b[0].x, dby = static_cast<double>(b[1].y) - b[0].y;
  uint32_t m = 0;
  // Zero means parallel segments or one without length. The side tests are then skipped, and the
  // pair comes out as collinear or apart.
  double den = Cross(dbx, dby, dax, day);
  double sA0 = 0, sA1 = 0, sB0 = 0, sB1 = 0;
  if (den != 0) {
    sA0 = Cross(dbx, dby, static_cast<double>(a[0].x) - b[0].x, static_cast<double>(a[0].y) - b[0].y);
    sA1 = Cross(dbx, dby, static_cast<double>(a[1].x) - b[0].x, static_cast<double>(a[1].y) - b[0].y);
    if (sA0 == 0) m |= 0x90;
    else if (sA1 == 0) m |= 0x110;
    else if ((sA0 < 0) != (sA1 < 0)) m |= 0x10;
    sB0 = Cross(dax, day, static_cast<double>(b[0].x) - a[0].x, static_cast<double>(b[0].y) - a[0].y);
    sB1 = Cross(dax, day, static_cast<double>(b[1].x) - a[0].x, static_cast<double>(b[1].y) - a[0].y);
    if (sB0 == 0) m |= 0x1200;
    else if (sB1 == 0) m |= 0x2200;
    else if ((sB0 < 0) != (sB1 < 0)) m |= 0x200;
  }
  bool ra = m & 0x10, rb = m & 0x200;
  if (ra && rb) {
    m |= MEET_MEET;
  } else if (ra || rb) {
    m |= MEET_ONE_ONLY;
  } else {
    // Tests whether both ends of B lie on A's line. If A has no length both products are zero, so
    // it counts as collinear with any B.
    double c0 = Cross(dax, day, static_cast<double>(b[0].x) - a[0].x, static_cast<double>(b[0].y) - a[0].y);
    double c1 = Cross(dax, day, static_cast<double>(b[1].x) - a[0].x, static_cast<double>(b[1].y) - a[0].y);
    m |= (c0 == 0 && c1 == 0) ? MEET_COLLINEAR : MEET_APART;
  }
  // One segment reaches the other's line but not the segment itself, and these bits tell on which
  // side it falls short: 0x20 before A's start, 0x40 past A's end, 0x400 before B's start, 0x800
  // past B's end. For A from (0,0) to (2,0) and B from (5,-5) to (5,5), A's side values are 50 and
  // 30 and B's are -10 and 10, which gives 0x40.
  if (m & MEET_ONE_ONLY) {
    if (sA0 < 0 && sA1 < 0) {
      if (sB0 >= 0 && sB1 <= 0) m |= 0x40;
      else if (sB0 <= 0 && sB1 >= 0) m |= 0x20;
    } else if (sA0 > 0 && sA1 > 0) {
      if (sB0 >= 0 && sB1 <= 0) m |= 0x20;
      else if (sB0 <= 0 && sB1 >= 0) m |= 0x40;
    } else if (sB0 < 0 && sB1 < 0) {
      if (sA0 >= 0 && sA1 <= 0) m |= 0x800;
      else if (sA0 <= 0 && sA1 >= 0) m |= 0x400;
    } else if (sB0 > 0 && sB1 > 0) {
      if (sA0 >= 0 && sA1 <= 0) m |= 0x400;
      else if (sA0 <= 0 && sA1 >= 0) m |= 0x800;
    }
  }
  // out is left untouched for collinear or apart segments. With MEET_ONE_ONLY the point is where
  // the two lines cross, so it lies on the extension of one segment: s = 2.5 and the point (5,0)
  // in the example above.
  if ((m & (MEET_ONE_ONLY | MEET_MEET)) && out && den != 0) {
    double s = Cross(dbx, dby, static_cast<double>(b[0].x) - a[0].x, static_cast<double>(b[0].y) - a[0].y) / den;
    out->x = GduRound(a[0].x + s * dax);
    out->y = GduRound(a[0].y + s * day);
  }
  return m;
}

// Measures along x unless the segment is vertical, and gives 0 for a segment without length. The
// absolute values lose the direction, so p has to lie between the ends for the result to be a true
// parameter.
double GduSegmentParam(const PathPoint* a, const PathPoint* p) {
  if (a[1].x != a[0].x)
    return std::fabs(static_cast<double>(p->x) - a[0].x) / std::fabs(static_cast<double>(a[1].x) - a[0].x);
  if (a[1].y != a[0].y)
    return std::fabs(static_cast<double>(p->y) - a[0].y) / std::fabs(static_cast<double>(a[1].y) - a[0].y);
  return 0.0;
}

namespace {
double Dist2(const PathPoint& p, const PathPoint& q) {
  double dx = static_cast<double>(p.x) - q.x, dy = static_cast<double>(p.y) - q.y;
  return dx * dx + dy * dy;
}
}  // namespace

// Compares squared distances to both ends with the squared length. That settles the matter for a
// point already known to be on the segment's line; a point off the line can pass too.
BOOL GduPointWithinSegment(const PathPoint* p, const PathPoint* a) {
  double len = Dist2(a[0], a[1]);
  return Dist2(*p, a[0]) <= len && Dist2(*p, a[1]) <= len;
}

// Turns the meet bits into a parameter on each segment and a kind: 0 for a crossing inside both, 1
// when B starts inside A, 2 when both start at the point, 3 when A starts inside B. Returns 0,
// with nothing to record, for other cases.
int GduIntersectParams(const PathPoint* a, const PathPoint* b, PathPoint* point, double* ta, double* tb, uint32_t meet,
                       int* kind) {
  // A meeting at the end of a segment is refused here, because the next segment starts at that
  // same vertex and reports it. Without this a crossing through a corner would be recorded twice.
  if ((meet & MEET_MEET) && !(meet & MEET_A1_ON) && !(meet & MEET_B1_ON)) {
    bool b0 = meet & MEET_B0_ON, a0 = meet & MEET_A0_ON;
    *kind = (b0 && !a0) ? 1 : (b0 && a0) ? 2 : a0 ? 3 : 0;
    *ta = (*kind >= 2) ? 0.0 : GduSegmentParam(a, point);
    *tb = (*kind == 1 || *kind == 2) ? 0.0 : GduSegmentParam(b, point);
    // The exact vertex replaces the computed point, which was rounded.
    if (*kind == 1 || *kind == 2) *point = b[0];
    else if (*kind == 3) *point = a[0];
    return 1;
  }
  // For segments on one line, the place recorded is B's start, and just when B runs on out of A
  // from there. An overlap that B does not leave within this segment yields no record.
  if ((meet & MEET_COLLINEAR) && GduPointWithinSegment(&b[0], a) && !GduPointWithinSegment(&b[1], a)) {
    *point = b[0];
    *tb = 0.0;
    *ta = GduSegmentParam(a, &b[0]);
    *kind = (a[0].x == b[0].x && a[0].y == b[0].y) ? 2 : 1;
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Paths

int GduClosedSubpaths(const PathPoint* points, const BYTE* types, int count, int* starts, int* ends, int max) {
  // n counts the closed subpaths found, even past max, while the arrays receive no more than max
  // entries. A result above max therefore tells the caller that the lists are cut short.
  int n = 0;
  for (int i = 0; i < count;) {
    if (!PathIsMove(types[i])) { ++i; continue; }
    int s = i, e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    i = e + 1;
    // A closed subpath needs at least two nodes, the closing flag on its last node, and a last
    // point equal to its first.
    if (e > s && (types[e] & PATH_CLOSED) && points[s].x == points[e].x && points[s].y == points[e].y) {
      if (n < max) {
        starts[n] = s;
        ends[n] = e;
      }
      ++n;
    }
  }
  return n;
}

namespace {

// An axis-parallel box whose edges belong to it, so boxes that merely touch still meet and a
// crossing on a shared edge is not ruled out.
struct Box {
  LONG l, b, r, t;
  bool Meets(const Box& o) const { return l <= o.r && o.l <= r && b <= o.t && o.b <= t; }
};

Box BoxOf(const PathPoint* p, int n) {
  Box bx = {p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < n; ++i) {
    if (p[i].x < bx.l) bx.l = p[i].x;
    if (p[i].x > bx.r) bx.r = p[i].x;
    if (p[i].y < bx.b) bx.b = p[i].y;
    if (p[i].y > bx.t) bx.t = p[i].y;
  }
  return bx;
}

// The segment ending at node seg of subpath [s, e]: its node count (2 for a
// line, 4 for a curve, 0 for no segment) and its first node.
int SegmentAt(const BYTE* types, int s, int seg, int* first) {
  // When 0 is returned, first is not written, so callers must test the count before using it.
  if (seg <= s) return 0;
  if (PathIsLine(types[seg])) {
    *first = seg - 1;
    return 2;
  }
  if (PathIsCurveEnd(types[seg]) && seg - 3 >= s && PathIsControl(types[seg - 1]) && PathIsControl(types[seg - 2])) {
    *first = seg - 3;
    return 4;
  }
  return 0;
}

// The flattened form of a segment: n + 1 points, n returned.
int SegmentSteps(const PathPoint* points, int first, int nodes, PathPoint* buf) {
  if (nodes == 2) {
    buf[0] = points[first];
    buf[1] = points[first + 1];
    return 1;
  }
  return GduFlattenBezier(points + first, buf, GduBezierSteps(nullptr, points + first));
}

// The subpath holding node i: its move-to and last node.
void SubpathOf(const BYTE* types, int count, int i, int* s, int* e) {
  int a = i;
  while (a > 0 && !PathIsMove(types[a])) --a;
  int b = i;
  while (b + 1 < count && !PathIsMove(types[b + 1])) ++b;
  *s = a;
  *e = b;
}

// The previous segment of the subpath (wrapping to the last one).
int PrevSegment(const BYTE* types, int s, int e, int seg) {
  // A segment starting at the move-to has the subpath's last segment before it. That fits closed
  // subpaths, where node e repeats the point of node s.
  int first = seg - 1;
  int nodes = SegmentAt(types, s, seg, &first);
  if (nodes == 0) return -1;
  return first <= s ? e : first;
}
int NextSegment(const BYTE* types, int s, int e, int seg) {
  if (seg >= e) {
    // The first segment ends at s + 1 if it is a line; control nodes are skipped, so a curve there
    // gives s + 3.
    int n = s + 1;
    while (n <= e && PathIsControl(types[n])) ++n;
    return n <= e ? n : -1;
  }
  int n = seg + 1;
  while (n <= e && PathIsControl(types[n])) ++n;
  return n <= e ? n : -1;
}

// The points of the path before and after the vertex that starts sub-step
// sub of segment seg.
bool Neighbours(const PathPoint* points, const BYTE* types, int count, int seg, int sub, PathPoint* before,
                PathPoint* vertex, PathPoint* after) {
  int s, e;
  SubpathOf(types, count, seg, &s, &e);
  int first;
  int nodes = SegmentAt(types, s, seg, &first);
  if (!nodes) return false;
  PathPoint buf[33];
  // Uses the same flattening as GduFindPathCrossings, so the subA and subB values stored in a
  // record pick out the same points here.
  int n = SegmentSteps(points, first, nodes, buf);
  if (sub < 1 || sub > n) return false;
  *vertex = buf[sub - 1];
  *after = buf[sub];
  if (sub > 1) {
    *before = buf[sub - 2];
    return true;
  }
  // The vertex is the start of the segment, so the point before it comes from the segment before,
  // flattened too: its last point but one, as its last point is the vertex itself.
  int prev = PrevSegment(types, s, e, seg);
  if (prev < 0) return false;
  int pfirst;
  int pnodes = SegmentAt(types, s, prev, &pfirst);
  if (!pnodes) return false;
  PathPoint pbuf[33];
  int pn = SegmentSteps(points, pfirst, pnodes, pbuf);
  *before = pbuf[pn - 1];
  return true;
}

// The sign tells on which side of the direction d0 to d1 the point p lies, seen from v; 0 means on
// the line.
double Side(const PathPoint& d0, const PathPoint& d1, const PathPoint& p, const PathPoint& v) {
  return Cross(static_cast<double>(d1.x) - d0.x, static_cast<double>(d1.y) - d0.y, static_cast<double>(p.x) - v.x,
               static_cast<double>(p.y) - v.y);
}

}  // namespace

// Compares the closed subpaths of A with those of B, using boxes at each level (path, subpath,
// segment, sub-step) to skip pairs that cannot meet before the costly test. Records come out in
// walking order, not sorted by t. Returns 0 when kGduMaxCrossings is reached and another crossing
// turns up; the records are then incomplete.
int GduFindPathCrossings(const PathPoint* pa, const BYTE* ta, int na, const PathPoint* pb, const BYTE* tb, int nb,
                         GduPathCrossing* records, int* count) {
  *count = 0;
  if (na <= 0 || nb <= 0) return 1;
  if (!BoxOf(pa, na).Meets(BoxOf(pb, nb))) return 1;
  for (int ia = 0; ia < na;) {
    if (!PathIsMove(ta[ia])) { ++ia; continue; }
    int sa = ia, ea = ia;
    while (ea + 1 < na && !PathIsMove(ta[ea + 1])) ++ea;
    ia = ea + 1;
    if (ea == sa || !(ta[ea] & PATH_CLOSED) || pa[sa].x != pa[ea].x || pa[sa].y != pa[ea].y) continue;
    Box boxA = BoxOf(pa + sa, ea - sa + 1);
    for (int ib = 0; ib < nb;) {
      if (!PathIsMove(tb[ib])) { ++ib; continue; }
      int sb = ib, eb = ib;
      while (eb + 1 < nb && !PathIsMove(tb[eb + 1])) ++eb;
      ib = eb + 1;
      if (eb == sb || !(tb[eb] & PATH_CLOSED) || pb[sb].x != pb[eb].x || pb[sb].y != pb[eb].y) continue;
      Box boxB = BoxOf(pb + sb, eb - sb + 1);
      if (!boxA.Meets(boxB)) continue;
      for (int segA = sa + 1; segA <= ea; ++segA) {
        int fa;
        int nodesA = SegmentAt(ta, sa, segA, &fa);
        if (!nodesA) continue;
        if (!BoxOf(pa + fa, nodesA).Meets(boxB)) continue;
        PathPoint bufA[33];
        int stepsA = SegmentSteps(pa, fa, nodesA, bufA);
        for (int ka = 1; ka <= stepsA; ++ka) {
          Box subA = BoxOf(bufA + ka - 1, 2);
          for (int segB = sb + 1; segB <= eb; ++segB) {
            int fb;
            int nodesB = SegmentAt(tb, sb, segB, &fb);
            if (!nodesB) continue;
            if (!BoxOf(pb + fb, nodesB).Meets(subA)) continue;
            PathPoint bufB[33];
            int stepsB = SegmentSteps(pb, fb, nodesB, bufB);
            for (int kb = 1; kb <= stepsB; ++kb) {
              if (!BoxOf(bufB + kb - 1, 2).Meets(subA)) continue;
              PathPoint pt = {0, 0};
              uint32_t meet = GduIntersectSegments(bufA + ka - 1, bufB + kb - 1, &pt);
              double ua = 0, ub = 0;
              int kind = 0;
              if (!GduIntersectParams(bufA + ka - 1, bufB + kb - 1, &pt, &ua, &ub, meet, &kind)) continue;
              if (*count >= kGduMaxCrossings) return 0;
              GduPathCrossing& r = records[(*count)++];
              r = GduPathCrossing();
              r.meet = meet & 0xFFFF;
              r.kind = kind;
              r.live = 1;
              // Sub-steps cover equal shares of t, so the curve parameter follows from the step
              // number: step 3 of 8 with ua = 0.5 gives 2.5 / 8 = 0.3125. On curves this is close
              // rather than exact, as the crossing was found on the chord.
              r.tA = (ka - 1 + ua) / stepsA;
              r.segA = segA;
              r.tB = (kb - 1 + ub) / stepsB;
              r.segB = segB;
              r.subA = ka;
              r.subB = kb;
              // The count has already gone up, so this is the record's own index: it starts as a
              // ring of one.
              r.prevA = r.prevB = r.nextA = r.nextB = *count - 1;
            }
          }
        }
      }
    }
  }
  return 1;
}

int GduFilterCrossings(const PathPoint* pa, const BYTE* ta, int na, const PathPoint* pb, const BYTE* tb, int nb,
                       GduPathCrossing* records, int* count) {
  int n = *count;
  for (int i = 0; i < n; ++i) {
    GduPathCrossing& r = records[i];
    // Kind 0 lies inside both sub-steps, so the paths truly cross there and no neighbours need
    // checking.
    if (r.kind == 0) continue;
    PathPoint aBefore, aVertex, aAfter, bBefore, bVertex, bAfter;
    if (r.kind == 1 || r.kind == 3) {
      // The vertex of one path lies inside the other's sub-step: a touch
      // when the vertex's neighbours stay on one side of that sub-step.
      bool onB = r.kind == 1;
      PathPoint before, vertex, after;
      bool ok = onB ? Neighbours(pb, tb, nb, r.segB, r.subB, &before, &vertex, &after)
                    : Neighbours(pa, ta, na, r.segA, r.subA, &before, &vertex, &after);
      PathPoint d0, d1;
      bool okd = onB ? Neighbours(pa, ta, na, r.segA, r.subA, &aBefore, &d0, &d1)
                     : Neighbours(pb, tb, nb, r.segB, r.subB, &bBefore, &d0, &d1);
      // When the neighbours cannot be found the record stays live.
      if (!ok || !okd) continue;
      double s1 = Side(d0, d1, before, d1), s2 = Side(d0, d1, after, d1);
      // A neighbour exactly on the line counts for both sides, so a path that runs along the other
      // before or after the vertex is dropped as a touch as well.
      if ((s1 <= 0 && s2 <= 0) || (s1 >= 0 && s2 >= 0)) r.live = 0;
    } else if (r.kind == 2) {
      if (!Neighbours(pa, ta, na, r.segA, r.subA, &aBefore, &aVertex, &aAfter)) continue;
      if (!Neighbours(pb, tb, nb, r.segB, r.subB, &bBefore, &bVertex, &bAfter)) continue;
      // At a corner of both paths, A's corner is replaced by the chord between its neighbours, and
      // B's two arms are checked against that chord.
      PathPoint chord[2] = {aBefore, aAfter};
      PathPoint arm1[2] = {bVertex, bBefore}, arm2[2] = {bVertex, bAfter};
      uint32_t m1 = GduIntersectSegments(chord, arm1, nullptr);
      uint32_t m2 = GduIntersectSegments(chord, arm2, nullptr);
      // Each arm's line passes through an end of the chord, as when both paths turn the same
      // corner along the same lines, so there is no crossing.
      if ((m1 & 0x180) && (m2 & 0x180)) {
        r.live = 0;
      } else {
        // An arm counts as heading for the chord if it reaches the chord's line (0x200) or would
        // hit the chord when made longer (0x800). B changes sides when exactly one arm does so;
        // with both or neither it stays on one side.
        bool r1 = m1 & 0xA00, r2 = m2 & 0xA00;
        if (r1 == r2) r.live = 0;
      }
    }
  }
  // Survivors move down and keep their order, but their prev and next indices are not adjusted, so
  // they must not be followed until GduLinkPathCrossings has set them.
  int o = 0;
  for (int i = 0; i < n; ++i)
    if (records[i].live) records[o++] = records[i];
  *count = o;
  return 1;
}

void GduLinkPathCrossings(const PathPoint* points, const BYTE* types, int count, GduPathCrossing* records,
                          int recordCount, int which) {
  // Builds one ring per closed subpath by insertion, ordered by segment and then t, with the last
  // record leading back to the first. which selects the A fields (0) or the B fields. Records at
  // (3, 0.5), (5, 0.2) and (3, 0.1) end up linked as 2, 0, 1 and back to 2.
  for (int i = 0; i < count;) {
    if (!PathIsMove(types[i])) { ++i; continue; }
    int s = i, e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    i = e + 1;
    if (e == s || !(types[e] & PATH_CLOSED) || points[s].x != points[e].x || points[s].y != points[e].y) continue;
    int head = -1;
    for (int k = 0; k < recordCount; ++k) {
      GduPathCrossing& r = records[k];
      int seg = which ? r.segB : r.segA;
      double t = which ? r.tB : r.tA;
      if (seg <= s || seg > e) continue;
      int32_t& rp = which ? r.prevB : r.prevA;
      int32_t& rn = which ? r.nextB : r.nextA;
      if (head < 0) {
        head = k;
        rp = rn = k;
        continue;
      }
      // Insert before the first member with a later position.
      int at = head;
      bool found = false;
      do {
        const GduPathCrossing& m = records[at];
        int ms = which ? m.segB : m.segA;
        double mt = which ? m.tB : m.tA;
        // The strict comparison puts a record after earlier ones at the same position, so equal
        // positions keep their array order.
        if (ms > seg || (ms == seg && mt > t)) { found = true; break; }
        at = which ? m.nextB : m.nextA;
      } while (at != head);
      // Without a later member the record goes at the end, before head.
      int next = at;
      int prev = which ? records[next].prevB : records[next].prevA;
      rn = next;
      rp = prev;
      (which ? records[prev].nextB : records[prev].nextA) = k;
      (which ? records[next].prevB : records[next].prevA) = k;
      // Going before head means two things: the new first record if a later member was found, or
      // the new last one if none was. Just the first case moves head.
      if (found && next == head) head = k;
    }
  }
}

namespace {

// Counts how often a path cuts the ray from p towards larger x. Cuts inside an edge go to
// crossings; edges that end on the ray go to up or down, by the side their other end lies on, and
// are settled together once the whole path has been seen.
struct RayTest {
  PathPoint p;
  int crossings = 0, up = 0, down = 0;
  bool on = false;

  void Vertex(const PathPoint& v, const PathPoint& w) {
    if (v.y == p.y && v.x > p.x && w.y != p.y) {
      if (w.y > p.y) ++up;
      else ++down;
    }
  }
  void Line(const PathPoint& a, const PathPoint& b) {
    if (on) return;
    if ((a.x == p.x && a.y == p.y) || (b.x == p.x && b.y == p.y)) { on = true; return; }
    // A horizontal edge either holds the point or adds nothing; the edges leading to and from it
    // are counted by Vertex.
    if (a.y == p.y && b.y == p.y) {
      LONG lo = a.x < b.x ? a.x : b.x, hi = a.x < b.x ? b.x : a.x;
      if (p.x >= lo && p.x <= hi) on = true;
      return;
    }
    if ((a.y < p.y && b.y > p.y) || (a.y > p.y && b.y < p.y)) {
      // With both ends to the right the cut must be to the right too, so the division is not
      // needed.
      if (a.x > p.x && b.x > p.x) {
        ++crossings;
      } else {
        LONG x = GduRound(a.x + (static_cast<double>(p.y) - a.y) * (static_cast<double>(b.x) - a.x) /
                                    (static_cast<double>(b.y) - a.y));
        if (x == p.x) on = true;
        else if (x > p.x) ++crossings;
      }
      return;
    }
    // Reached when the edge does not pass through the ray's height. Vertex ignores ends that are
    // not on the ray, so an edge wholly above or below adds nothing.
    Vertex(a, b);
    Vertex(b, a);
  }
  void Curve(const PathPoint* c) {
    if (on) return;
    bool above = true, below = true, left = true, right = true;
    for (int i = 0; i < 4; ++i) {
      if (c[i].y <= p.y) above = false;
      if (c[i].y >= p.y) below = false;
      if (c[i].x >= p.x) left = false;
      if (c[i].x <= p.x) right = false;
    }
    // The curve stays within the hull of its control points, so if all four are above, below or to
    // the left it cannot touch the ray.
    if (above || below || left) return;
    // A curve wholly to the right with its ends on opposite sides cuts the ray an odd number of
    // times. Just the parity matters, so one count will do and no flattening is needed.
    if (right && ((c[0].y < p.y && c[3].y > p.y) || (c[0].y > p.y && c[3].y < p.y))) {
      ++crossings;
      return;
    }
    PathPoint buf[33];
    int n = GduFlattenBezier(c, buf, GduBezierSteps(nullptr, c));
    for (int k = 0; k < n; ++k) Line(buf[k], buf[k + 1]);
  }
};

}  // namespace

int GduPointInPath(const PathPoint* points, const BYTE* types, int count, const PathPoint* point, int* inside) {
  // Returns 1 with inside set, or 0 without writing it when the point is on the path itself. The
  // subpaths share one count, so a point within two nested outlines counts as outside. A path with
  // no closed subpath contains nothing.
  if (!GduPathHasClosedSubpath(types, count)) {
    *inside = 0;
    return 1;
  }
  RayTest ray;
  ray.p = *point;
  for (int i = 0; i < count;) {
    if (!PathIsMove(types[i])) { ++i; continue; }
    int s = i, e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    i = e + 1;
    int last = s;  // last on-curve node
    for (int k = s + 1; k <= e; ++k) {
      if (PathIsLine(types[k])) {
        ray.Line(points[last], points[k]);
        last = k;
      } else if (PathIsCurveEnd(types[k]) && k - 3 >= s) {
        PathPoint c[4] = {points[last], points[k - 2], points[k - 1], points[k]};
        ray.Curve(c);
        last = k;
      }
    }
    // An open subpath is closed with a straight line for this test, since the parity count needs
    // complete loops.
    if (points[last].x != points[s].x || points[last].y != points[s].y) ray.Line(points[last], points[s]);
    else if (e == s) ray.Line(points[s], points[s]);
    if (ray.on) return 0;
  }
  if (ray.on) return 0;
  int c = ray.crossings;
  // A path going through the ray at a vertex adds one to up and one to down, while a peak that
  // touches it adds two to the same side. Both being odd therefore means one more real crossing.
  // For a diamond around the point with a corner on the ray, up and down are 1 and crossings is 0,
  // so c becomes 1: inside.
  if ((ray.up & 1) && (ray.down & 1)) ++c;
  *inside = c & 1;
  return 1;
}

// ---------------------------------------------------------------------------
// Building result paths

void GduPointOnSegment(const PathPoint* points, const BYTE* types, int seg, double t, PathPoint* out) {
  if (PathIsCurveEnd(types[seg]) && seg >= 3) {
    double x, y;
    GduBezierPointD(points + seg - 3, t, &x, &y);
    *out = {GduRound(x), GduRound(y)};
  } else {
    GduLerpPoint(&points[seg - 1], &points[seg], &t, out);
  }
}

namespace {

void Put(PathPoint* op, BYTE* ot, int* n, const PathPoint& p, int type) {
  op[*n] = p;
  ot[*n] = static_cast<BYTE>(type);
  ++*n;
}

bool IsCurveSeg(const BYTE* types, int s, int seg) {
  return PathIsCurveEnd(types[seg]) && seg - 3 >= s;
}

}  // namespace

// Appends the nodes from tFrom on fromSeg to tTo on toSeg, walking round the closed subpath in
// either direction. The starting point itself is not written; the caller has to put it first. For
// a stretch within one segment use GduCopySegmentPiece, as equal segments here mean a full turn.
// On a return of 0, nodes already appended stay in the output.
int GduCopyPathStretch(const PathPoint* points, const BYTE* types, int count, int fromSeg, int toSeg, int firstSeg,
                       double tFrom, double tTo, PathPoint* op, BYTE* ot, int* on, int forwards) {
  if (fromSeg <= 0 || fromSeg >= count || toSeg <= 0 || toSeg >= count) return 0;
  int s, e;
  SubpathOf(types, count, fromSeg, &s, &e);
  if (toSeg < s || toSeg > e) return 0;
  int cur = fromSeg;
  bool first = true;
  int guard = 0;
  for (;;) {
    // Checked once per segment, and a curve adds three nodes, so *on can end up to two past
    // kGduStretchLimit; the buffers need that much room.
    if (*on >= kGduStretchLimit) return 0;
    // The same segment at both ends means a whole turn round the subpath.
    bool atEnd = (cur == toSeg) && !(first && fromSeg == toSeg);
    if (atEnd) break;
    bool curve = IsCurveSeg(types, s, cur);
    if (forwards) {
      if (curve) {
        PathPoint c[4] = {points[cur - 3], points[cur - 2], points[cur - 1], points[cur]};
        // Just a curve needs cutting at tFrom, because its control nodes change. A line is given
        // by its far end, which is the same wherever the stretch starts.
        if (first && cur == firstSeg) {
          PathPoint second[4];
          GduSplitBezier(c, &tFrom, nullptr, second);
          for (int i = 0; i < 4; ++i) c[i] = second[i];
        }
        Put(op, ot, on, c[1], PATH_CONTROL);
        Put(op, ot, on, c[2], PATH_CONTROL);
        Put(op, ot, on, c[3], PATH_CURVE_END | PATH_PIECE | (types[cur] & PATH_ATTR));
      } else {
        Put(op, ot, on, points[cur], PATH_LINE | PATH_PIECE | (types[cur] & PATH_ATTR));
      }
      int next = NextSegment(types, s, e, cur);
      if (next < 0) return 0;
      cur = next;
    } else {
      if (curve) {
        PathPoint c[4] = {points[cur - 3], points[cur - 2], points[cur - 1], points[cur]};
        if (first && cur == firstSeg) {
          PathPoint half[4];
          GduSplitBezier(c, &tFrom, half, nullptr);
          for (int i = 0; i < 4; ++i) c[i] = half[i];
        }
        // Walking backwards, the control nodes are swapped and the segment ends at its first node,
        // whose attribute bits are used.
        Put(op, ot, on, c[2], PATH_CONTROL);
        Put(op, ot, on, c[1], PATH_CONTROL);
        Put(op, ot, on, c[0], PATH_CURVE_END | PATH_PIECE | (types[cur - 3] & PATH_ATTR));
      } else {
        Put(op, ot, on, points[cur - 1], PATH_LINE | PATH_PIECE | (types[cur - 1] & PATH_ATTR));
      }
      int prev = PrevSegment(types, s, e, cur);
      if (prev < 0) return 0;
      cur = prev;
    }
    first = false;
    // Ends a walk that never arrives, for example when toSeg names a control node, which no step
    // lands on.
    if (++guard > count + 2) return 0;
  }
  if (*on >= kGduStretchLimit) return 0;
  // The last segment is cut at tTo: forwards the part before the cut is kept, backwards the part
  // after it, in reverse. The node at the cut gets no attribute bits, as it is not a node of the
  // source path.
  bool curve = IsCurveSeg(types, s, cur);
  if (curve) {
    PathPoint c[4] = {points[cur - 3], points[cur - 2], points[cur - 1], points[cur]};
    PathPoint a[4], b[4];
    GduSplitBezier(c, &tTo, a, b);
    if (forwards) {
      Put(op, ot, on, a[1], PATH_CONTROL);
      Put(op, ot, on, a[2], PATH_CONTROL);
      Put(op, ot, on, a[3], PATH_CURVE_END | PATH_PIECE);
    } else {
      Put(op, ot, on, b[2], PATH_CONTROL);
      Put(op, ot, on, b[1], PATH_CONTROL);
      Put(op, ot, on, b[0], PATH_CURVE_END | PATH_PIECE);
    }
  } else {
    PathPoint p;
    GduLerpPoint(&points[cur - 1], &points[cur], &tTo, &p);
    Put(op, ot, on, p, PATH_LINE | PATH_PIECE);
  }
  return 1;
}

// Appends the part of one segment between two positions, again without its starting point.
// Forwards expects tFrom below tTo, backwards the reverse.
void GduCopySegmentPiece(const PathPoint* points, const BYTE* types, int seg, double tFrom, double tTo,
                         PathPoint* op, BYTE* ot, int* on, int forwards) {
  if (PathIsCurveEnd(types[seg]) && seg >= 3) {
    PathPoint piece[4];
    if (forwards) {
      GduBezierBetween(points + seg - 3, &tFrom, &tTo, piece);
      Put(op, ot, on, piece[1], PATH_CONTROL);
      Put(op, ot, on, piece[2], PATH_CONTROL);
      Put(op, ot, on, piece[3], PATH_CURVE_END | PATH_PIECE);
    } else {
      // The smaller t goes first and the nodes are written in reverse: from 0.75 back to 0.25, the
      // piece 0.25 to 0.75 is cut and ends at its node 0.
      GduBezierBetween(points + seg - 3, &tTo, &tFrom, piece);
      Put(op, ot, on, piece[2], PATH_CONTROL);
      Put(op, ot, on, piece[1], PATH_CONTROL);
      Put(op, ot, on, piece[0], PATH_CURVE_END | PATH_PIECE);
    }
  } else {
    PathPoint p;
    GduLerpPoint(&points[seg - 1], &points[seg], &tTo, &p);
    Put(op, ot, on, p, PATH_LINE | PATH_PIECE);
  }
}
