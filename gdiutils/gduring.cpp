// Ring curves, arcs, and the ring and sector clips.
#include "gdiutils/gduring.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <vector>

#include "gdiutils/gduband.h"
#include "gdiutils/gduclip.h"
#include "gdiutils/gducombine.h"
#include "gdiutils/gdutrace.h"

namespace {
// Appends one node and moves the count on. There is no bounds check here, so room in both arrays
// has to be ensured before the call.
void Put(PathPoint* op, BYTE* ot, int* n, LONG x, LONG y, int type) {
  op[*n] = {x, y};
  ot[(*n)++] = static_cast<BYTE>(type);
}
// Sums in 64 bits and saturates at the LONG limits, so a curve near the edge of the coordinate
// range flattens there instead of wrapping to the other side. Add(2147483000, 1000) gives
// 2147483647.
LONG Add(LONG a, int64_t b) {
  int64_t v = a + b;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<LONG>(v);
}
}  // namespace

// Writes 13 nodes: the start at (cx + r, cy), then four cubic quarters that set out towards larger
// y and end on the start point again. FindRingCrossings numbers its edges in this order, and the
// arc angles in GduBuildRingPiece assume the same start and direction.
void GduRingCircle(LONG cx, LONG cy, LONG r, PathPoint* op, BYTE* ot, int* n) {
  // 37/67 is about 0.5522, the usual control length for a quarter circle as a share of the radius.
  // For r = 100 the integer division gives k = 55. The product needs 64 bits for large radii.
  int64_t k = static_cast<int64_t>(r) * 37 / 67;
  Put(op, ot, n, Add(cx, r), cy, 0x1C);
  const int64_t q[4][6] = {{r, k, k, r, 0, r}, {-k, r, -r, k, -r, 0}, {-r, -k, -k, -r, 0, -r}, {k, -r, r, -k, r, 0}};
  for (int i = 0; i < 4; ++i) {
    Put(op, ot, n, Add(cx, q[i][0]), Add(cy, q[i][1]), 0xC0);
    Put(op, ot, n, Add(cx, q[i][2]), Add(cy, q[i][3]), 0xC0);
    // The final node carries a different type from the other quarter ends because it closes the
    // figure.
    Put(op, ot, n, Add(cx, q[i][4]), Add(cy, q[i][5]), i == 3 ? 0x98 : 0x90);
  }
}

// Writes 5 nodes, the last repeating the first. The corners are saturated first and turned
// afterwards, so turn acts on absolute coordinates and has to include the centre in its mapping.
void GduRingSquare(LONG cx, LONG cy, LONG r, const XfMatrix* turn, PathPoint* op, BYTE* ot, int* n) {
  // The radius is widened before it is negated, since the lowest LONG has no negative of its own
  // type.
  PathPoint c[4] = {{Add(cx, -static_cast<int64_t>(r)), Add(cy, r)},
                    {Add(cx, r), Add(cy, r)},
                    {Add(cx, r), Add(cy, -static_cast<int64_t>(r))},
                    {Add(cx, -static_cast<int64_t>(r)), Add(cy, -static_cast<int64_t>(r))}};
  if (turn) XfTransformPoints(c, turn, 4);
  Put(op, ot, n, c[0].x, c[0].y, 0x1C);
  for (int i = 1; i < 4; ++i) Put(op, ot, n, c[i].x, c[i].y, 0x44);
  Put(op, ot, n, c[0].x, c[0].y, 0x48);
}

// Appends the arc from angle a0 to a1, in radians, without its start point: the current last node
// of the output is taken as the start. The sign of a1 - a0 alone sets the way round. Returns 0
// when the output is full, and pieces already written then stay in op.
int GduArcToBeziers(double a0, double a1, LONG cx, LONG cy, LONG r, int direction, PathPoint* op, BYTE* ot, int* n) {
  double span = a1 - a0;
  auto at = [&](double a, LONG* x, LONG* y) {
    *x = Add(cx, GduRound(r * std::cos(a)));
    *y = Add(cy, GduRound(r * std::sin(a)));
  };
  // Up to one degree a single line node is enough. This also keeps a zero span away from the
  // division by sin(h) below.
  if (std::fabs(span) <= M_PI / 180) {
    if (*n >= kGduClipMaxResult) return 0;
    LONG x, y;
    at(a1, &x, &y);
    Put(op, ot, n, x, y, 0x44);
    return 1;
  }
  double as = std::fabs(span);
  // Keeps each cubic to a quarter turn or less for spans up to a full circle. A span of 200
  // degrees gives 3 pieces of about 66.7 degrees.
  int pieces = as > 1.5 * M_PI ? 4 : as > M_PI ? 3 : as > M_PI / 2 ? 2 : 1;
  double step = span / pieces;
  for (int i = 0; i < pieces; ++i) {
    if (*n >= kGduStretchLimit) return 0;
    double t0 = a0 + i * step, t1 = t0 + step;
    double h = (t1 - t0) / 2;
    // The control length, 4/3 * tan(h/2) * r, with h half the piece's angle. A quarter turn has h
    // = 45 degrees and gives about 0.5523 * r. For a negative span h and so f are negative, which
    // points the controls the other way without a separate case.
    double f = 4 * (1 - std::cos(h)) / (3 * std::sin(h)) * r;
    Put(op, ot, n, Add(cx, GduRound(r * std::cos(t0) - f * std::sin(t0))),
        Add(cy, GduRound(r * std::sin(t0) + f * std::cos(t0))), 0xC0);
    Put(op, ot, n, Add(cx, GduRound(r * std::cos(t1) + f * std::sin(t1))),
        Add(cy, GduRound(r * std::sin(t1) - f * std::cos(t1))), 0xC0);
    LONG x, y;
    at(t1, &x, &y);
    Put(op, ot, n, x, y, 0x94);
  }
  (void)direction;
  return 1;
}

// Copies the qualifying subpaths together and lets GduPointInPath judge them as one path, so holes
// formed by several subpaths are taken into account. The callers here read a result of 0 as the
// point lying on the path, and use inside only when the result is not 0.
int GduPointInClosedSubpaths(const PathPoint* points, const BYTE* types, int count, const PathPoint* point,
                             int* inside) {
  // Only the closed subpaths, each already ending on its start point.
  std::vector<PathPoint> p;
  std::vector<BYTE> t;
  for (int i = 0; i < count;) {
    // Nodes ahead of the first move belong to no subpath and are passed over.
    if (!PathIsMove(types[i])) { ++i; continue; }
    int s = i, e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    i = e + 1;
    // A subpath of a single node is left out, as is one whose end does not coincide with its
    // start.
    if (e > s && (types[e] & PATH_CLOSED) && points[s].x == points[e].x && points[s].y == points[e].y) {
      p.insert(p.end(), points + s, points + e + 1);
      t.insert(t.end(), types + s, types + e + 1);
    }
  }
  return GduPointInPath(p.data(), t.data(), static_cast<int>(p.size()), point, inside);
}

// Solves a0 + ta * da = b0 + tb * db by cross products. For a = (0,0)-(10,0) and b = (5,-5)-(5,5)
// the divisor is 100 and both parameters come out as 0.5. A result of 1 means that both lie in
// 0..1, ends included, except for collinear segments.
int GduSegmentMeetParams(const PathPoint* a0, const PathPoint* a1, const PathPoint* b0, const PathPoint* b1, double* ta,
                         double* tb) {
  double dax = double(a1->x) - a0->x, day = double(a1->y) - a0->y;
  double dbx = double(b1->x) - b0->x, dby = double(b1->y) - b0->y;
  double wx = double(b0->x) - a0->x, wy = double(b0->y) - a0->y;
  double den = dax * dby - day * dbx;
  // Parallel segments leave ta and tb unset. For collinear ones the result is a position and not a
  // yes or no: on a = (0,0)-(10,0), a b0 at x = -5 gives -1, at x = 5 gives 0 and at x = 20 gives
  // 1. A caller after true crossings must therefore sort out parallel segments first, as
  // FindRingCrossings does.
  if (den == 0) {
    if (wx * day - wy * dax != 0) return 0;  // parallel
    // Collinear: the order of b's start along a.
    double len = dax * dax + day * day;
    // A first segment of no length has no direction to order along.
    if (len == 0) return 0;
    double s = (wx * dax + wy * day) / len;
    return s < 0 ? -1 : s > 1 ? 1 : 0;
  }
  *ta = (wx * dby - wy * dbx) / den;
  *tb = (wx * day - wy * dax) / den;
  return *ta >= 0 && *ta <= 1 && *tb >= 0 && *tb <= 1;
}

namespace {

// Node indices of a subpath within the whole path, both ends included.
struct Range {
  int s, e;
};

// The closed subpaths taking part: last node 0x08, first point equal to last.
std::vector<Range> ClosedRanges(const PathPoint* points, const BYTE* types, int count) {
  std::vector<Range> v;
  for (int i = 0; i < count;) {
    if (!PathIsMove(types[i])) {
      ++i;
      continue;
    }
    int s = i, e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    i = e + 1;
    int st[1], en[1];
    // The subpath is offered alone, so a result of 1 means that it qualified. Its own indices in
    // st and en are relative to s and are not needed.
    if (GduClosedSubpaths(points + s, types + s, e - s + 1, st, en, 1) == 1) v.push_back({s, e});
  }
  return v;
}

// Flattening steps of each quarter of a circle: 4, 8, 16 or 32 by its size.
int CircleSteps(LONG r) {
  // The quotient is clamped to 16..128 and cut to its highest power of two, so r = 300 goes 75,
  // 64, 16 steps. At 128 none of the three bits tested is set and the value stays, giving 32
  // steps, which just fits the 33-point buffers used for flattening.
  int64_t v = r / 4;
  v = std::clamp<int64_t>(v, 16, 128);
  if (v & 64) v = 64;
  else if (v & 32) v = 32;
  else if (v & 16) v = 16;
  return static_cast<int>(v / 4);
}

// Bounds with b as the smallest y and t as the largest. Meets counts touching boxes as meeting, so
// a crossing at a shared edge or corner is not dropped.
struct Box {
  LONG l, b, r, t;
  bool Meets(const Box& o) const { return l <= o.r && o.l <= r && b <= o.t && o.b <= t; }
};

// Needs at least one point, as the first one seeds the bounds.
Box BoxOf(const PathPoint* p, int n) {
  Box x{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < n; ++i) {
    x.l = std::min(x.l, p[i].x);
    x.r = std::max(x.r, p[i].x);
    x.b = std::min(x.b, p[i].y);
    x.t = std::max(x.t, p[i].y);
  }
  return x;
}

// The crossings of the closed subpaths with a ring polygon.  Circles skip
// the segments that lie more than 2 units within them.
int FindRingCrossings(bool circle, LONG cx, LONG cy, LONG r, const PathPoint* poly, int edges, const PathPoint* points,
                      const BYTE* types, int count, GduRingCrossing* records, int* n) {
  *n = 0;
  if (edges <= 0) return 1;
  // The polygon repeats its first point at the end, so it has edges + 1 points and edge k runs
  // from poly[k] to poly[k + 1].
  const Box ring = BoxOf(poly, edges + 1);
  std::vector<Box> edgeBox(static_cast<size_t>(edges));
  for (int k = 0; k < edges; ++k) edgeBox[size_t(k)] = BoxOf(poly + k, 2);
  // With a radius of 2 or less the limit is 0 and no segment is skipped, since no squared distance
  // is below it.
  const double near = std::max(0.0, double(r) - 2);
  const double near2 = near * near;
  for (const Range& sub : ClosedRanges(points, types, count)) {
    int last = sub.s;
    for (int k = sub.s + 1; k <= sub.e; ++k) {
      if (PathIsControl(types[k])) continue;
      // A curve end counts as a cubic only when exactly two control points stand between it and
      // the last on-curve node. Otherwise it is handled as a straight line from that node.
      const bool cubic = PathIsCurveEnd(types[k]) && k - 3 == last;
      const PathPoint* seg = cubic ? points + k - 3 : nullptr;
      PathPoint line[2] = {points[last], points[k]};
      const PathPoint* pts = cubic ? seg : line;
      const int np = cubic ? 4 : 2;
      last = k;
      if (!BoxOf(pts, np).Meets(ring)) continue;
      if (circle) {
        double far2 = 0;
        // A cubic stays within the hull of its four points, so if all of them are well within the
        // circle the curve is too.
        for (int q = 0; q < np; ++q) {
          double dx = double(pts[q].x) - cx, dy = double(pts[q].y) - cy;
          far2 = std::max(far2, dx * dx + dy * dy);
        }
        if (far2 < near2) continue;
      }
      PathPoint buf[33];
      int steps = 1;
      if (cubic) {
        steps = GduFlattenBezier(seg, buf, GduBezierSteps(nullptr, seg));
      } else {
        buf[0] = line[0];
        buf[1] = line[1];
      }
      for (int q = 0; q < steps; ++q) {
        const Box sb = BoxOf(buf + q, 2);
        const double dax = double(buf[q + 1].x) - buf[q].x, day = double(buf[q + 1].y) - buf[q].y;
        for (int ed = 0; ed < edges; ++ed) {
          if (!sb.Meets(edgeBox[size_t(ed)])) continue;
          const double dbx = double(poly[ed + 1].x) - poly[ed].x, dby = double(poly[ed + 1].y) - poly[ed].y;
          // Parallel steps give no crossing of their own: their ends are
          // met by the neighbouring steps.
          if (dax * dby - day * dbx == 0) continue;
          double ta = 0, tb = 0;
          if (GduSegmentMeetParams(&buf[q], &buf[q + 1], &poly[ed], &poly[ed + 1], &ta, &tb) != 1) continue;
          // A meeting at the start of a step or of a ring edge is left to the step or edge before
          // it, which sees it at parameter 1. Both are closed loops, so there is such a neighbour,
          // and a crossing at a joint is not recorded twice.
          if (ta == 0 || tb == 0) continue;
          // Too many crossings fail the whole search, because a partial list would break the
          // pairing of entries and exits later on.
          if (*n >= kGduMaxCrossings) return 0;
          GduRingCrossing c{};
          c.ringT = tb;
          c.ringEdge = ed;
          // Turns the place within a flattened step into a parameter of the whole segment: halfway
          // along the third of 8 steps is (2 + 0.5) / 8 = 0.3125.
          c.t = (q + ta) / steps;
          // A segment is named by the index of its end node, so seg is at least sub.s + 1.
          c.seg = k;
          c.prev = c.next = -1;
          records[(*n)++] = c;
        }
      }
    }
  }
  // Order round the ring. GduBuildRingPiece walks along the curve by stepping the record index,
  // and links are record indices too, so the records must not be moved after this.
  std::stable_sort(records, records + *n, [](const GduRingCrossing& a, const GduRingCrossing& b) {
    if (a.ringEdge != b.ringEdge) return a.ringEdge < b.ringEdge;
    return a.ringT < b.ringT;
  });
  return 1;
}

// The on-curve node that starts segment seg of the subpath.
int SegmentStart(const BYTE* types, int s, int seg) {
  // Stops at s at the latest, so the search cannot run into the subpath before.
  int j = seg - 1;
  while (j > s && PathIsControl(types[j])) --j;
  return j;
}

// The inside of a ring: the circle test by squared distance, the square
// test by the signs of the edges' cross products.
struct RingTest {
  int kind;
  LONG cx, cy;
  double outer, inner;  // circles; outer infinite without an outer curve
  const PathPoint* outerPoly;
  int outerEdges;
  const PathPoint* innerPoly;
  int innerEdges;

  static int Sign(int64_t v) {
    v = std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  }
  // True when the point lies on the same side of the four edges, whichever way round the corners
  // run. A point on an edge has a cross product of 0 there and counts as outside, which leaves it
  // out at the outer square but keeps it in the ring at the inner one.
  static bool InSquare(const PathPoint* poly, const PathPoint& p) {
    int pos = 0, neg = 0;
    for (int k = 0; k < 4; ++k) {
      int64_t ex = int64_t(poly[k + 1].x) - poly[k].x, ey = int64_t(poly[k + 1].y) - poly[k].y;
      int64_t px = int64_t(p.x) - poly[k].x, py = int64_t(p.y) - poly[k].y;
      // The product in doubles: the 64-bit one could overflow.
      double cross = double(ex) * double(py) - double(ey) * double(px);
      // Very large products are settled before the cast, since a double beyond the 64-bit range
      // has no defined conversion.
      int sg = cross > 2147483647.0 ? 1 : cross < -2147483648.0 ? -1 : Sign(static_cast<int64_t>(cross));
      pos += sg > 0;
      neg += sg < 0;
    }
    return pos == 4 || neg == 4;
  }
  double Distance2(const PathPoint& p) const {
    double dx = double(p.x) - cx, dy = double(p.y) - cy;
    return dx * dx + dy * dy;
  }
  // An inner radius of 0 means that there is no hole, so the centre itself, at distance 0, has to
  // pass.
  bool CircleInside(double d2) const { return d2 < outer * outer && (inner == 0 || d2 > inner * inner); }
  bool Inside(const PathPoint& p) const {
    if (kind == GDU_RING_CIRCLE) return CircleInside(Distance2(p));
    bool inOuter = outerEdges == 0 || InSquare(outerPoly, p);
    bool inInner = innerEdges != 0 && InSquare(innerPoly, p);
    return inOuter && !inInner;
  }
  // The test of a subpath without crossings: strict on both radii.
  bool StrictlyInside(const PathPoint& p) const {
    if (kind != GDU_RING_CIRCLE) return Inside(p);
    double d2 = Distance2(p);
    return inner * inner < d2 && d2 < outer * outer;
  }
};

}  // namespace

int GduFindCircleCrossings(LONG cx, LONG cy, LONG r, const PathPoint* points, const BYTE* types, int count,
                           GduRingCrossing* records, int* n, PathPoint* polygon, int* polygonEdges) {
  *n = 0;
  *polygonEdges = 0;
  // No curve: the edge count stays 0, which the later steps take as the sign that this side of the
  // ring is unlimited or empty.
  if (r <= 0) return 1;
  PathPoint circle[13];
  BYTE circleTypes[13];
  int m = 0;
  // The polygon is flattened from the same four cubics that are written out when the whole circle
  // is kept, so the crossings and the output describe one curve.
  GduRingCircle(cx, cy, r, circle, circleTypes, &m);
  const int s = CircleSteps(r);
  int at = 0;
  polygon[at++] = circle[0];
  for (int q = 0; q < 4; ++q) {
    PathPoint buf[33];
    // Neighbouring quarters share a node, hence the stride of 3. The copy starts at 1 because
    // buf[0] is the end of the quarter before. Four steps a quarter would give 16 edges and 17
    // points.
    int steps = GduFlattenBezier(circle + 3 * q, buf, s);
    for (int k = 1; k <= steps && at < kGduRingPolygon; ++k) polygon[at++] = buf[k];
  }
  *polygonEdges = at - 1;
  return FindRingCrossings(true, cx, cy, r, polygon, *polygonEdges, points, types, count, records, n);
}

int GduFindSquareCrossings(LONG cx, LONG cy, LONG r, const XfMatrix* turn, const PathPoint* points, const BYTE* types,
                           int count, GduRingCrossing* records, int* n, PathPoint* polygon, int* polygonEdges) {
  *n = 0;
  *polygonEdges = 0;
  if (r <= 0) return 1;
  BYTE squareTypes[5];
  int m = 0;
  // The polygon receives the turned corners, so the crossing search and the side tests need no
  // knowledge of turn. It must have room for 5 points.
  GduRingSquare(cx, cy, r, turn, polygon, squareTypes, &m);
  *polygonEdges = 4;
  return FindRingCrossings(false, cx, cy, r, polygon, 4, points, types, count, records, n);
}

// Joins the crossings of each closed subpath into a circular list in path order, then marks for
// each one whether the path is within the ring just before and just after it. A link is a record
// index, with kGduLinkSecond set for the inner curve. Subpaths that meet neither curve go to
// insideList by their first node when they lie in the ring.
int GduLinkRingCrossings(int kind, const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy,
                         GduRingCrossing* outer, int outerN, double outerRadius, const PathPoint* outerPolygon,
                         int outerEdges, GduRingCrossing* inner, int innerN, double innerRadius,
                         const PathPoint* innerPolygon, int innerEdges, int* insideList, int* insideN) {
  *insideN = 0;
  RingTest test{kind, cx, cy, outerRadius, innerRadius, outerPolygon, outerEdges, innerPolygon, innerEdges};
  GduTraceRing<GduRingCrossing> ring(outer, outerN, inner, innerN);
  for (const Range& sub : ClosedRanges(points, types, count)) {
    // The crossings of this subpath in path order, the outer curve's first
    // where they fall together.
    std::vector<int> members;
    for (int i = 0; i < outerN; ++i)
      if (outer[i].seg > sub.s && outer[i].seg <= sub.e) members.push_back(i);
    for (int i = 0; i < innerN; ++i)
      if (inner[i].seg > sub.s && inner[i].seg <= sub.e) members.push_back(i | kGduLinkSecond);
    std::stable_sort(members.begin(), members.end(), [&ring](int x, int y) {
      const GduRingCrossing& p = ring.At(x);
      const GduRingCrossing& q = ring.At(y);
      if (p.seg != q.seg) return p.seg < q.seg;
      return p.t < q.t;
    });
    const int n = static_cast<int>(members.size());
    if (n == 0) {
      // Without a crossing the subpath is on one side throughout, so its first point speaks for
      // the rest.
      if (test.StrictlyInside(points[sub.s]) && *insideN < kGduMaxInside) insideList[(*insideN)++] = sub.s;
      continue;
    }
    for (int k = 0; k < n; ++k) {
      // The modulo closes the list. A lone crossing becomes its own neighbour on both sides.
      ring.At(members[size_t(k)]).next = members[size_t((k + 1) % n)];
      ring.At(members[size_t(k)]).prev = members[size_t((k + n - 1) % n)];
    }
    // The inside of the stretch from each crossing's predecessor to it.
    for (int k = 0; k < n; ++k) {
      // For k = 0 the predecessor is the last member, and the stretch between them runs over the
      // subpath's end.
      const int laterLink = members[size_t(k)], earlierLink = members[size_t((k + n - 1) % n)];
      GduRingCrossing& later = ring.At(laterLink);
      GduRingCrossing& earlier = ring.At(earlierLink);
      bool inside;
      const int laterStart = SegmentStart(types, sub.s, later.seg);
      // Segments are named by their end node, so the one before is named by the node where the
      // later one starts. At the subpath's start that node is sub.e, which is the same point.
      const int before = laterStart == sub.s ? sub.e : laterStart;  // the segment before the later one's
      // A stretch that leaves one curve and next meets the other has to run between them, so no
      // point needs testing.
      if (((laterLink ^ earlierLink) & kGduLinkSecond) != 0) {
        inside = true;
      } else if (n > 1 && earlier.seg == later.seg && earlier.t <= later.t) {
        PathPoint p;
        GduPointOnSegment(points, types, later.seg, (earlier.t + later.t) / 2, &p);
        inside = test.Inside(p);
      } else if (n > 1 && earlier.seg == before && earlier.seg != later.seg) {
        // Picks a point between the two crossings on either segment. With earlier.t = 0.9 and
        // later.t = 0.5, u is 0.4 on the later segment. With 0.3 and 0.5 it is -0.2, which becomes
        // 0.8 on the earlier one. It cannot pass either crossing, because u is at most later.t and
        // u + 1 is at least earlier.t.
        double u = later.t - (1 - earlier.t);
        PathPoint p;
        if (u >= 0) GduPointOnSegment(points, types, later.seg, u, &p);
        else GduPointOnSegment(points, types, earlier.seg, u + 1, &p);
        inside = test.Inside(p);
      } else if (kind == GDU_RING_CIRCLE) {
        // The mean squared distance of the on-curve nodes passed, from the
        // earlier segment's end to the later one's start (round the
        // subpath's end where the stretch wraps).
        double sum = 0;
        int nodes = 0;
        int idx = earlier.seg;
        // The count of nodes bounds the walk should the stop condition not be met.
        for (int guard = 0; guard <= sub.e - sub.s + 1; ++guard) {
          if (!PathIsControl(types[idx])) {
            sum += test.Distance2(points[idx]);
            ++nodes;
          }
          // The subpath's last node is its first point again.
          if (idx == laterStart || (idx == sub.e && laterStart == sub.s)) break;
          // From the last node on to s + 1, since s is the same point and would be counted twice.
          idx = idx == sub.e ? sub.s + 1 : idx + 1;
        }
        inside = nodes > 0 && test.CircleInside(sum / nodes);
      } else {
        // At least one whole segment lies between the crossings here, or the stretch goes round,
        // so the later segment's start node is on the stretch.
        inside = test.Inside(points[laterStart]);
      }
      // One answer serves both ends of the stretch. The tracing relies on this agreement when it
      // marks a stretch as done from either end.
      earlier.inAfter = inside;
      later.inBefore = inside;
    }
    // A crossing with the inside on both sides only touches the ring.
    for (int k = 0; k < n; ++k) {
      GduRingCrossing& c = ring.At(members[size_t(k)]);
      if (!(c.inBefore && c.inAfter)) continue;
      // Marked as done both ways so that no figure starts here, and taken out of the list so that
      // the two inside stretches are followed as one.
      c.doneBack = c.doneFwd = 1;
      // With no other crossing left in the list there are no neighbours to join.
      if (c.next == members[size_t(k)]) continue;
      ring.At(c.prev).next = c.next;
      ring.At(c.next).prev = c.prev;
    }
  }
  return 1;
}

namespace {

// One ring curve in the building: its crossings, polygon, reference point
// (the first polygon point off the path) and that point's side.
struct RingCurve {
  GduRingCrossing* rec;
  int n;
  LONG r;
  const PathPoint* poly;
  int edges;
  bool second;
  // Held as 0 or 1 in an int, so that it can start the count of changes along the curve.
  int refInside = 0;
  int j = 0;  // the first crossing whose edge is not below the reference's
};

// Tries the polygon points in turn, because a point on the path itself tells nothing about a side.
// If none is off the path, point 0 counts as outside.
void FindReference(RingCurve* c, const PathPoint* points, const BYTE* types, int count) {
  int place = 0, inside = 0;
  for (int i = 0; i < c->edges; ++i) {
    int in = 0;
    if (GduPointInClosedSubpaths(points, types, count, &c->poly[i], &in)) {
      place = i;
      inside = in ? 1 : 0;
      break;
    }
  }
  c->refInside = inside;
  // A crossing on edge e lies beyond polygon point e, so those from the reference's own edge
  // onwards come after it. With the reference at point 2 and crossings on edges 0, 1 and 4, j is
  // 2. It stays at n when there are none after it.
  c->j = c->n;
  for (int k = 0; k < c->n; ++k)
    if (c->rec[k].ringEdge >= place) {
      c->j = k;
      break;
    }
}

// True while a stretch inside the ring next to this crossing has not been followed yet.
bool Untraced(const GduRingCrossing& c) { return (c.inBefore && !c.doneBack) || (c.inAfter && !c.doneFwd); }

}  // namespace

// Builds the clipped outline by alternating between path stretches inside the ring and stretches
// of the ring curves inside the path. It needs the marks and links of GduLinkRingCrossings and
// uses up the done flags. The path is still read while op is written, so the two must not overlap.
// On a 0 result op can hold part of a piece.
int GduBuildRingPiece(int kind, const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy,
                      GduRingCrossing* outer, int outerN, LONG outerRadius, const PathPoint* outerPolygon,
                      int outerEdges, GduRingCrossing* inner, int innerN, LONG innerRadius,
                      const PathPoint* innerPolygon, int innerEdges, const int* insideList, int insideN,
                      PathPoint* op, BYTE* ot, int* on) {
  *on = 0;
  RingCurve curves[2] = {{outer, outerN, outerRadius, outerPolygon, outerEdges, false},
                         {inner, innerN, innerRadius, innerPolygon, innerEdges, true}};
  for (RingCurve& c : curves)
    if (c.edges > 0) FindReference(&c, points, types, count);
  // Whole ring curves inside the path, outer first.
  for (const RingCurve& c : curves) {
    // A curve that meets no subpath is on one side of the path throughout, so its reference point
    // decides for the whole of it.
    if (c.edges <= 0 || c.n > 0 || !c.refInside) continue;
    if (*on + 13 > kGduClipMaxResult) return 0;
    if (kind == GDU_RING_CIRCLE) {
      GduRingCircle(cx, cy, c.r, op, ot, on);
    } else {
      for (int k = 0; k < 5; ++k) {
        // Copied from the polygon, whose corners are already turned.
        op[*on] = c.poly[k];
        ot[(*on)++] = static_cast<BYTE>(k == 0 ? 0x1C : k == 4 ? 0x48 : 0x44);
      }
    }
  }
  GduTraceRing<GduRingCrossing> ring(outer, outerN, inner, innerN);
  GduPieceWriter w{points, types, count, op, ot, on};
  const int total = outerN + innerN;
  for (;;) {
    // Each pass traces one closed figure. Marking stretches as done is what brings this loop to
    // its end.
    const int start = ring.FirstUntraced();
    if (start < 0) break;
    PathPoint p;
    GduPointOnSegment(points, types, ring.At(start).seg, ring.At(start).t, &p);
    if (!w.Start(p)) return 0;
    int cur = start;
    int guard = 0;
    do {
      GduRingCrossing& h = ring.At(cur);
      // Touching crossings were taken out earlier, so a crossing here has the inside on one side
      // at most: before it the path is followed backwards, after it forwards.
      if (h.inBefore && !h.doneBack) {
        if (!ring.Valid(h.prev)) return 0;
        GduRingCrossing& q = ring.At(h.prev);
        if (!w.Follow(h.seg, h.t, q.seg, q.t, false)) return 0;
        // Both ends are marked, or the same stretch would be traced again from its other end.
        h.doneBack = 1;
        q.doneFwd = 1;
        cur = h.prev;
      } else if (h.inAfter && !h.doneFwd) {
        if (!ring.Valid(h.next)) return 0;
        GduRingCrossing& q = ring.At(h.next);
        if (!w.Follow(h.seg, h.t, q.seg, q.t, true)) return 0;
        h.doneFwd = 1;
        q.doneBack = 1;
        cur = h.next;
      } else {
        // Along the ring curve, the way the count of inside flags between
        // this crossing and the reference point says.
        const RingCurve& c = curves[(cur & kGduLinkSecond) ? 1 : 0];
        const int place = cur & (kGduLinkSecond - 1);
        int d;
        // Each real crossing adds 1 to d and flips the side, while one that merely touches adds 0
        // or 2. An odd d means that the curve just ahead of this crossing is inside the path. Take
        // refInside = 1 and j = 0: at place 0, d is 2 and the way is back towards the reference,
        // and at place 1, after one real crossing, d is 3 and the way is forwards.
        if (place < c.j) {
          d = c.refInside;
          for (int k = place + 1; k < c.j; ++k) d += c.rec[k].inBefore + c.rec[k].inAfter;
        } else {
          d = c.refInside + 1;
          for (int k = c.j; k < place; ++k) d += c.rec[k].inBefore + c.rec[k].inAfter;
        }
        const int dir = (d & 1) ? 1 : -1;
        int target = -1, k = place;
        for (int steps = 0; steps < c.n; ++steps) {
          // Adding c.n keeps the index from going negative when stepping back from 0.
          k = (k + dir + c.n) % c.n;
          const int link = c.second ? (k | kGduLinkSecond) : k;
          // The start is accepted although it is already traced, as reaching it closes the figure.
          // Other finished crossings are passed over.
          if (link == start || Untraced(c.rec[k])) {
            target = link;
            break;
          }
        }
        if (target < 0) return 0;
        const GduRingCrossing& from = c.rec[place];
        const GduRingCrossing& to = ring.At(target);
        const int targetPlace = target & (kGduLinkSecond - 1);
        PathPoint q;
        GduPointOnSegment(points, types, to.seg, to.t, &q);
        if (kind == GDU_RING_CIRCLE) {
          // The polygon edges are taken as equal shares of the full turn. With 16 edges, a
          // crossing halfway along edge 4 is at 4.5/16 of the turn, or 101.25 degrees.
          double a0 = 2 * M_PI * (from.ringEdge + from.ringT) / c.edges;
          double a1 = 2 * M_PI * (to.ringEdge + to.ringT) / c.edges;
          // Passing the start of the polygon needs a full turn added to keep the sign of the span
          // right. Forwards from 300 to 20 degrees becomes 300 to 380, and backwards from 20 to
          // 300 becomes 380 to 300.
          if (dir < 0 && targetPlace > place) a0 += 2 * M_PI;
          if (dir > 0 && targetPlace < place) a1 += 2 * M_PI;
          if (!GduArcToBeziers(a0, a1, cx, cy, c.r, dir, op, ot, on)) return 0;
          // The arc's end is rounded from an angle and can miss the crossing slightly, so the
          // exact path point replaces it and the next stretch joins without a gap.
          op[*on - 1] = q;
          ot[*on - 1] = static_cast<BYTE>(ot[*on - 1] & ~PATH_ATTR);
        } else {
          // The corners passed: none between two crossings of one edge
          // unless the way runs round the whole square.
          int corners = dir > 0 ? (to.ringEdge - from.ringEdge + 4) % 4 : (from.ringEdge - to.ringEdge + 4) % 4;
          const bool round = (dir > 0 && targetPlace < place) || (dir < 0 && targetPlace > place);
          if (corners == 0 && round) corners = 4;
          for (int k = 0, e = from.ringEdge; k < corners; ++k) {
            // Edge e runs from corner e to corner e + 1, so forwards the far corner is passed and
            // backwards the near one. Forwards from edge 3 to edge 1 passes corners 0 and 1.
            if (!w.LineTo(c.poly[dir > 0 ? (e + 1) % 4 : e])) return 0;
            e = (e + dir + 4) % 4;
          }
          if (!w.LineTo(q)) return 0;
        }
        cur = target;
      }
      // Links that do not lead back to the start end in a failure here instead of an endless loop.
      if (++guard > 4 * total + 8) return 0;
    } while (cur != start);
    w.Finish();
  }
  for (int i = 0; i < insideN; ++i)
    if (!w.CopySubpath(insideList[i])) return 0;
  return 1;
}

// Runs the whole ring clip: the crossings with each curve, then the links and inside marks, then
// the output. An outer radius of INT32_MAX means no outer limit, and an inner radius of 0 or less
// means no hole. An empty path gives an empty result and counts as success.
int GduClipToRing(int kind, const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy, LONG outer,
                  LONG inner, const XfMatrix* turn, PathPoint* op, BYTE* ot, int* on) {
  *on = 0;
  if (count <= 0) return 1;
  if (kind != GDU_RING_CIRCLE && kind != GDU_RING_SQUARE) return 0;
  if (!points || !types || count > kGduClipMaxInput) return 0;
  std::vector<GduRingCrossing> outerRec(kGduMaxCrossings), innerRec(kGduMaxCrossings);
  PathPoint outerPoly[kGduRingPolygon], innerPoly[kGduRingPolygon];
  int outerN = 0, innerN = 0, outerEdges = 0, innerEdges = 0;
  const bool hasOuter = outer != INT32_MAX;
  auto find = [&](LONG r, GduRingCrossing* rec, int* n, PathPoint* poly, int* edges) {
    return kind == GDU_RING_CIRCLE ? GduFindCircleCrossings(cx, cy, r, points, types, count, rec, n, poly, edges)
                                   : GduFindSquareCrossings(cx, cy, r, turn, points, types, count, rec, n, poly, edges);
  };
  if (hasOuter && !find(outer, outerRec.data(), &outerN, outerPoly, &outerEdges)) return 0;
  // No outer curve, or one of radius 0 (nothing lies within it).
  if (!hasOuter) outerEdges = 0;
  if (inner > 0 && !find(inner, innerRec.data(), &innerN, innerPoly, &innerEdges)) return 0;
  // An infinite radius lets the distance tests pass without a special case for the missing curve.
  const double outerRadius = hasOuter ? double(outer) : HUGE_VAL;
  int inside[kGduMaxInside];
  int insideN = 0;
  // Nothing can lie within an outer radius of 0, so the empty result is returned as a success.
  if (hasOuter && outer <= 0) return 1;
  if (!GduLinkRingCrossings(kind, points, types, count, cx, cy, outerRec.data(), outerN, outerRadius, outerPoly,
                            outerEdges, innerRec.data(), innerN, inner > 0 ? double(inner) : 0.0, innerPoly,
                            innerEdges, inside, &insideN))
    return 0;
  return GduBuildRingPiece(kind, points, types, count, cx, cy, outerRec.data(), outerN, outer, outerPoly, outerEdges,
                           innerRec.data(), innerN, inner, innerPoly, innerEdges, inside, insideN, op, ot, on);
}

// Turns a copy of the path so that the half-line lies on the x axis with the centre at 0, which
// reduces crossing it to a change of sign in y. The copy stays in turned, with room for count
// points, for the side tests of the later steps.
int GduFindRayCrossings(const PathPoint* centre, LONG angle, const PathPoint* points, const BYTE* types, int count,
                        PathPoint* turned, GduSectorCrossing* records, int* n) {
  *n = 0;
  for (int i = 0; i < count; ++i) turned[i] = points[i];
  XfMatrix m;
  XfSetIdentity(&m);
  XfTranslateD(&m, -double(centre->x), -double(centre->y));  // a centre at the LONG limit has no LONG negative
  // The translation has to come first, so that the rotation goes round the centre.
  XfRotate(&m, -angle);
  XfTransformPoints(turned, &m, count);
  auto add = [&](LONG at, double t, int seg, bool usable, bool back) {
    // Only crossings on the negative half of the axis, more than 4 units from the centre, are
    // kept. The half-line searched thus points opposite to angle. Skipping one is not an error,
    // hence true.
    if (at >= -4) return true;
    if (*n >= kGduMaxCrossings) return false;
    GduSectorCrossing c{};
    c.at = at;
    c.t = t;
    c.seg = seg;
    c.usable = usable;
    c.back = back;
    c.prev = c.next = -1;
    records[(*n)++] = c;
    return true;
  };
  for (const Range& sub : ClosedRanges(turned, types, count)) {
    int last = sub.s;
    for (int k = sub.s + 1; k <= sub.e; ++k) {
      if (PathIsControl(types[k])) continue;
      const bool cubic = PathIsCurveEnd(types[k]) && k - 3 == last;
      PathPoint buf[33];
      int steps = 1;
      if (cubic) {
        steps = GduFlattenBezier(turned + k - 3, buf, GduBezierSteps(nullptr, turned + k - 3));
      } else {
        buf[0] = turned[last];
        buf[1] = turned[k];
      }
      last = k;
      for (int q = 0; q < steps; ++q) {
        const PathPoint& p0 = buf[q];
        const PathPoint& p1 = buf[q + 1];
        const double t0 = double(q) / steps, dt = 1.0 / steps;
        const bool on0 = p0.y == 0, on1 = p1.y == 0;
        bool ok = true;
        // A plain crossing makes two records at one place, one for going back along the path and
        // one for going forwards, and only the one leading to positive y is usable. From (-100,
        // 30) to (-80, -10), f is 0.75 and at is -85, and the backwards record is the usable one.
        if (!on0 && !on1) {
          if ((p0.y > 0) == (p1.y > 0)) continue;
          const double f = -double(p0.y) / (double(p1.y) - p0.y);
          const LONG at = GduRound(p0.x + f * (double(p1.x) - p0.x));
          // Both records have to fit, as one without its partner would upset the links.
          ok = add(at, t0 + f * dt, k, p0.y > 0, true) && add(at, t0 + f * dt, k, p1.y > 0, false);
        } else if (on1 && !on0) {
          ok = add(p1.x, t0 + dt, k, p0.y > 0, true);
        } else if (on0 && !on1) {
          ok = add(p0.x, t0, k, p1.y > 0, false);
        }
        if (!ok) return 0;
      }
    }
  }
  // Sorted from the farthest to the nearest, since the values are negative. A higher index
  // therefore means nearer to the centre, which GduBuildSectorPiece relies on when it walks along
  // the half-line.
  std::stable_sort(records, records + *n,
                   [](const GduSectorCrossing& a, const GduSectorCrossing& b) { return a.at < b.at; });
  return 1;
}

// Links the records of both half-lines in path order. With backwards before forwards at one point,
// the prev of a backwards record and the next of a forwards one lead away along the path and not
// to the partner at the same point.
int GduLinkSectorCrossings(const PathPoint* points, const BYTE* types, int count, GduSectorCrossing* first,
                           int firstN, const PathPoint* firstTurned, GduSectorCrossing* second, int secondN,
                           const PathPoint* secondTurned, int* insideList, int* insideN) {
  *insideN = 0;
  auto at = [&](int link) -> GduSectorCrossing& {
    return (link & kGduLinkSecond) ? second[link & (kGduLinkSecond - 1)] : first[link];
  };
  for (const Range& sub : ClosedRanges(points, types, count)) {
    std::vector<int> members;
    for (int i = 0; i < firstN; ++i)
      if (first[i].seg > sub.s && first[i].seg <= sub.e) members.push_back(i);
    for (int i = 0; i < secondN; ++i)
      if (second[i].seg > sub.s && second[i].seg <= sub.e) members.push_back(i | kGduLinkSecond);
    std::stable_sort(members.begin(), members.end(), [&at](int x, int y) {
      const GduSectorCrossing& p = at(x);
      const GduSectorCrossing& q = at(y);
      if (p.seg != q.seg) return p.seg < q.seg;
      if (p.t != q.t) return p.t < q.t;
      // At one point the backwards record comes first.
      return p.back > q.back;
    });
    const int n = static_cast<int>(members.size());
    if (n == 0) {
      for (int k = sub.s; k <= sub.e; ++k) {
        if (PathIsControl(types[k])) continue;
        // A node on either axis line cannot settle the side, so the next on-curve node is tried.
        // The first one off both lines decides for the whole subpath.
        if (firstTurned[k].y == 0 || secondTurned[k].y == 0) continue;
        if (firstTurned[k].y < 0 && secondTurned[k].y > 0 && *insideN < kGduMaxInside) insideList[(*insideN)++] = sub.s;
        break;
      }
      continue;
    }
    for (int k = 0; k < n; ++k) {
      at(members[size_t(k)]).next = members[size_t((k + 1) % n)];
      at(members[size_t(k)]).prev = members[size_t((k + n - 1) % n)];
    }
  }
  return 1;
}

// Builds the sector's outline by turns: along the path from a usable record to its linked one,
// then along a half-line, through the centre if need be, to the next usable record. It needs the
// links of GduLinkSectorCrossings, and usable must already be flipped for the first half-line. On
// a 0 result op can hold part of a piece.
int GduBuildSectorPiece(const PathPoint* points, const BYTE* types, int count, const PathPoint* centre,
                        GduSectorCrossing* first, int firstN, const PathPoint* firstTurned, GduSectorCrossing* second,
                        int secondN, const PathPoint* secondTurned, const int* insideList, int insideN,
                        PathPoint* op, BYTE* ot, int* on) {
  *on = 0;
  GduSectorCrossing* arrays[2] = {first, second};
  const int counts[2] = {firstN, secondN};
  const PathPoint* turnedCopies[2] = {firstTurned, secondTurned};
  auto valid = [&](int link) {
    if (link < 0) return false;
    const int i = link & (kGduLinkSecond - 1);
    return (link & kGduLinkSecond) ? i < secondN : (link < kGduLinkSecond && i < firstN);
  };
  auto at = [&](int link) -> GduSectorCrossing& { return arrays[(link & kGduLinkSecond) ? 1 : 0][link & (kGduLinkSecond - 1)]; };
  // Taken from the path as given and not from the turned copy, whose coordinates went through the
  // rotation.
  auto pointOf = [&](int link) {
    PathPoint p;
    GduPointOnSegment(points, types, at(link).seg, at(link).t, &p);
    return p;
  };
  GduPieceWriter w{points, types, count, op, ot, on};
  const int total = firstN + secondN;
  for (;;) {
    int start = -1;
    for (int h = 0; h < 2 && start < 0; ++h)
      for (int i = 0; i < counts[h]; ++i)
        if (arrays[h][i].usable && !arrays[h][i].done) {
          start = h ? (i | kGduLinkSecond) : i;
          break;
        }
    if (start < 0) break;
    if (!w.Start(pointOf(start))) return 0;
    int cur = start;
    int guard = 0;
    do {
      // Along the path to the linked crossing.
      GduSectorCrossing& r = at(cur);
      // The direction is fixed by the record: a backwards one leads to the crossing before it, a
      // forwards one to the crossing after it.
      const int link = r.back ? r.prev : r.next;
      if (!valid(link)) return 0;
      GduSectorCrossing& q = at(link);
      if (!w.Follow(r.seg, r.t, q.seg, q.t, !r.back)) return 0;
      r.done = q.done = 1;
      // Along the half-line: towards the centre when the stretch of it
      // just nearer the centre lies inside the path, else away; past the
      // nearest record through the centre to the other half-line, and out
      // along it.
      int h = (link & kGduLinkSecond) ? 1 : 0;
      int place = link & (kGduLinkSecond - 1);
      const GduSectorCrossing* arr = arrays[h];
      LONG nearer = 0;
      // Records at the same distance, such as the two of one crossing, are passed over, as a probe
      // between them would sit on the path. With none nearer, the centre at 0 is the other end:
      // from -100 the probe is at -50, or at -70 if the next record is at -40.
      for (int k = place + 1; k < counts[h]; ++k)
        if (arr[k].at != arr[place].at) {
          nearer = arr[k].at;
          break;
        }
      // (The midpoint in 64 bits: two far crossings would overflow the sum.)
      PathPoint probe{static_cast<LONG>((static_cast<int64_t>(arr[place].at) + nearer) / 2), 0};
      int inside = 0;
      // The test in the turned copy, whose axis the half-line is.
      int onPath = GduPointInClosedSubpaths(turnedCopies[h], types, count, &probe, &inside) == 0;
      int dir = (!onPath && inside) ? 1 : -1;  // 1: towards the centre (higher places)
      int target = -1;
      bool crossedCentre = false;
      for (int steps = 0; steps <= total + 1; ++steps) {
        // Moves before looking, so the record just reached is not picked again at once.
        place += dir;
        if (place >= counts[h]) {
          // The centre is passed once at most. Running off the end a second time means that no
          // target exists.
          if (crossedCentre) break;
          // Through the centre, then outwards along the other half-line.
          crossedCentre = true;
          if (!w.LineTo(*centre)) return 0;
          h = 1 - h;
          // One past the nearest record, so that the next step outwards lands on it.
          place = counts[h];
          dir = -1;
          continue;
        }
        // Past the farthest record nothing is left to join, which ends in a failure below.
        if (place < 0) break;
        const int l = h ? (place | kGduLinkSecond) : place;
        if (l == start || (arrays[h][place].usable && !arrays[h][place].done)) {
          target = l;
          break;
        }
      }
      if (target < 0) return 0;
      if (!w.LineTo(pointOf(target))) return 0;
      cur = target;
      if (++guard > 2 * total + 8) return 0;
    } while (cur != start);
    w.Finish();
  }
  for (int i = 0; i < insideN; ++i)
    if (!w.CopySubpath(insideList[i])) return 0;
  return 1;
}

// Runs the sector clip between the directions a and b: one ray search for each, then the links,
// then the output. Each half-line needs its own turned copy, as the two rotations differ. An empty
// path gives an empty result and counts as success.
int GduClipToSector(const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy, LONG a, LONG b,
                    PathPoint* op, BYTE* ot, int* on) {
  *on = 0;
  if (count <= 0) return 1;
  if (!points || !types || count > kGduClipMaxInput) return 0;
  const PathPoint centre{cx, cy};
  std::vector<PathPoint> firstTurned(static_cast<size_t>(count)), secondTurned(static_cast<size_t>(count));
  std::vector<GduSectorCrossing> first(kGduMaxCrossings), second(kGduMaxCrossings);
  int firstN = 0, secondN = 0;
  // The half-lines point opposite to the angles the finder takes.
  auto opposite = [](LONG angle) { return static_cast<LONG>((int64_t(angle) + 180000000) % 360000000); };
  if (!GduFindRayCrossings(&centre, opposite(a), points, types, count, firstTurned.data(), first.data(), &firstN) ||
      !GduFindRayCrossings(&centre, opposite(b), points, types, count, secondTurned.data(), second.data(), &secondN))
    return 0;
  // The first half-line keeps the other side.
  for (int i = 0; i < firstN; ++i) {
    // Each half-line marks positive y as usable, but the sector lies on opposite sides of the two.
    // Flipping the flag still leaves one usable record in the pair of a plain crossing. It has to
    // happen before the tracing, which starts from usable records.
    first[size_t(i)].usable = !first[size_t(i)].usable;
    first[size_t(i)].done = 0;
  }
  int inside[kGduMaxInside];
  int insideN = 0;
  if (!GduLinkSectorCrossings(points, types, count, first.data(), firstN, firstTurned.data(), second.data(), secondN,
                              secondTurned.data(), inside, &insideN))
    return 0;
  return GduBuildSectorPiece(points, types, count, &centre, first.data(), firstN, firstTurned.data(), second.data(),
                             secondN, secondTurned.data(), inside, insideN, op, ot, on);
}
