// Ring curves, arcs, and the ring and sector clips.
#include "gdiutils/gduring.h"

#include <climits>
#include <cmath>
#include <vector>

#include "gdiutils/gduband.h"
#include "gdiutils/gduclip.h"
#include "gdiutils/gducombine.h"
#include "gdiutils/gdutrace.h"

namespace {
void Put(PathPoint* op, BYTE* ot, int* n, LONG x, LONG y, int type) {
  op[*n] = {x, y};
  ot[(*n)++] = static_cast<BYTE>(type);
}
LONG Add(LONG a, int64_t b) {
  int64_t v = a + b;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<LONG>(v);
}
}  // namespace

void GduRingCircle(LONG cx, LONG cy, LONG r, PathPoint* op, BYTE* ot, int* n) {
  int64_t k = static_cast<int64_t>(r) * 37 / 67;
  Put(op, ot, n, Add(cx, r), cy, 0x1C);
  const int64_t q[4][6] = {{r, k, k, r, 0, r}, {-k, r, -r, k, -r, 0}, {-r, -k, -k, -r, 0, -r}, {k, -r, r, -k, r, 0}};
  for (int i = 0; i < 4; ++i) {
    Put(op, ot, n, Add(cx, q[i][0]), Add(cy, q[i][1]), 0xC0);
    Put(op, ot, n, Add(cx, q[i][2]), Add(cy, q[i][3]), 0xC0);
    Put(op, ot, n, Add(cx, q[i][4]), Add(cy, q[i][5]), i == 3 ? 0x98 : 0x90);
  }
}

void GduRingSquare(LONG cx, LONG cy, LONG r, const XfMatrix* turn, PathPoint* op, BYTE* ot, int* n) {
  PathPoint c[4] = {{Add(cx, -static_cast<int64_t>(r)), Add(cy, r)},
                    {Add(cx, r), Add(cy, r)},
                    {Add(cx, r), Add(cy, -static_cast<int64_t>(r))},
                    {Add(cx, -static_cast<int64_t>(r)), Add(cy, -static_cast<int64_t>(r))}};
  if (turn) XfTransformPoints(c, turn, 4);
  Put(op, ot, n, c[0].x, c[0].y, 0x1C);
  for (int i = 1; i < 4; ++i) Put(op, ot, n, c[i].x, c[i].y, 0x44);
  Put(op, ot, n, c[0].x, c[0].y, 0x48);
}

int GduArcToBeziers(double a0, double a1, LONG cx, LONG cy, LONG r, int direction, PathPoint* op, BYTE* ot, int* n) {
  double span = a1 - a0;
  auto at = [&](double a, LONG* x, LONG* y) {
    *x = Add(cx, GduRound(r * std::cos(a)));
    *y = Add(cy, GduRound(r * std::sin(a)));
  };
  if (std::fabs(span) <= M_PI / 180) {
    if (*n >= kGduClipMaxResult) return 0;
    LONG x, y;
    at(a1, &x, &y);
    Put(op, ot, n, x, y, 0x44);
    return 1;
  }
  double as = std::fabs(span);
  int pieces = as > 1.5 * M_PI ? 4 : as > M_PI ? 3 : as > M_PI / 2 ? 2 : 1;
  double step = span / pieces;
  for (int i = 0; i < pieces; ++i) {
    if (*n >= kGduStretchLimit) return 0;
    double t0 = a0 + i * step, t1 = t0 + step;
    double h = (t1 - t0) / 2;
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

int GduPointInClosedSubpaths(const PathPoint* points, const BYTE* types, int count, const PathPoint* point,
                             int* inside) {
  // Only the closed subpaths, each already ending on its start point.
  std::vector<PathPoint> p;
  std::vector<BYTE> t;
  for (int i = 0; i < count;) {
    if (!PathIsMove(types[i])) { ++i; continue; }
    int s = i, e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    i = e + 1;
    if (e > s && (types[e] & PATH_CLOSED) && points[s].x == points[e].x && points[s].y == points[e].y) {
      p.insert(p.end(), points + s, points + e + 1);
      t.insert(t.end(), types + s, types + e + 1);
    }
  }
  return GduPointInPath(p.data(), t.data(), static_cast<int>(p.size()), point, inside);
}

int GduSegmentMeetParams(const PathPoint* a0, const PathPoint* a1, const PathPoint* b0, const PathPoint* b1, double* ta,
                         double* tb) {
  double dax = double(a1->x) - a0->x, day = double(a1->y) - a0->y;
  double dbx = double(b1->x) - b0->x, dby = double(b1->y) - b0->y;
  double wx = double(b0->x) - a0->x, wy = double(b0->y) - a0->y;
  double den = dax * dby - day * dbx;
  if (den == 0) {
    if (wx * day - wy * dax != 0) return 0;  // parallel
    // Collinear: the order of b's start along a.
    double len = dax * dax + day * day;
    if (len == 0) return 0;
    double s = (wx * dax + wy * day) / len;
    return s < 0 ? -1 : s > 1 ? 1 : 0;
  }
  *ta = (wx * dby - wy * dbx) / den;
  *tb = (wx * day - wy * dax) / den;
  return *ta >= 0 && *ta <= 1 && *tb >= 0 && *tb <= 1;
}

int GduClipToRing(int kind, const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy, LONG outer,
                  LONG inner, const XfMatrix* turn, PathPoint* op, BYTE* ot, int* on) {
  *on = 0;
  if (count <= 0) return 1;
  if (kind != GDU_RING_CIRCLE && kind != GDU_RING_SQUARE) return 0;
  // Operands go in as [ring curve, path]: the curve is the unsnapped first
  // group, so whole ring curves come out with their own points and types.
  std::vector<PathPoint> work(static_cast<size_t>(count) + 16);
  std::vector<BYTE> workTypes(work.size());
  std::vector<PathPoint> cur(points, points + count);
  std::vector<BYTE> curTypes(types, types + count);
  std::vector<PathPoint> out(4000);
  std::vector<BYTE> outTypes(4000);
  const LONG radii[2] = {outer, inner};
  for (int stage = 0; stage < 2; ++stage) {
    LONG r = radii[stage];
    if (stage == 0 && r == INT32_MAX) continue;
    if (stage == 1 && r <= 0) continue;
    int n = 0;
    work.resize(cur.size() + 16);
    workTypes.resize(work.size());
    if (kind == GDU_RING_CIRCLE) GduRingCircle(cx, cy, r, work.data(), workTypes.data(), &n);
    else GduRingSquare(cx, cy, r, turn, work.data(), workTypes.data(), &n);
    int curveNodes = n;
    for (size_t i = 0; i < cur.size(); ++i) {
      work[static_cast<size_t>(n)] = cur[i];
      workTypes[static_cast<size_t>(n++)] = curTypes[i];
    }
    int bounds[3] = {0, curveNodes, n};
    int got = 0, ok = 0;
    // Stage 0: curve AND path; stage 1: path minus the inner curve.
    GduClipPathFloat(work.data(), workTypes.data(), n, bounds, stage == 0 ? 1 : 3, out.data(), outTypes.data(), 4000,
                     &got, &ok);
    if (!ok) got = 0;
    cur.assign(out.begin(), out.begin() + got);
    curTypes.assign(outTypes.begin(), outTypes.begin() + got);
    if (got == 0) break;
  }
  if (cur.size() > static_cast<size_t>(kGduClipMaxResult)) return 0;
  for (size_t i = 0; i < cur.size(); ++i) {
    op[i] = cur[i];
    ot[i] = curTypes[i];
  }
  *on = static_cast<int>(cur.size());
  return 1;
}

namespace {

// Cuts the path to the side of the half-line's line from the centre in
// direction `angle` that lies counter-clockwise of it (left) or clockwise
// (right), tracing from the input points.
int HalfPlane(const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy, LONG angle, bool left,
              PathPoint* op, BYTE* ot, int* on) {
  *on = 0;
  if (count <= 0) return 1;
  if (count > kGduClipMaxInput) return 0;
  std::vector<PathPoint> turned(points, points + count);
  XfMatrix m;
  XfSetIdentity(&m);
  XfTranslate(&m, -cx, -cy);
  XfRotate(&m, -angle);
  XfTransformPoints(turned.data(), &m, count);
  std::vector<GduLineCrossing> cross(kGduMaxCrossings);
  int n = 0;
  if (!GduFindLineCrossings(0, turned.data(), types, count, cross.data(), &n)) return 0;
  int inside[kGduMaxInside];
  int insideN = 0;
  if (left) {
    // Keep y > 0: the line is the lower edge.
    GduFlipLineCrossings(cross.data(), n);
    GduLinkBandCrossings(turned.data(), types, count, cross.data(), n, 0, nullptr, 0, INT32_MAX, inside, &insideN);
    return GduBuildBandPiece(points, types, count, cross.data(), n, nullptr, 0, inside, insideN, op, ot, on);
  }
  GduLinkBandCrossings(turned.data(), types, count, nullptr, 0, INT32_MIN, cross.data(), n, 0, inside, &insideN);
  return GduBuildBandPiece(points, types, count, nullptr, 0, cross.data(), n, inside, insideN, op, ot, on);
}

}  // namespace

int GduClipToSector(const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy, LONG a, LONG b,
                    PathPoint* op, BYTE* ot, int* on) {
  std::vector<PathPoint> mid(kGduClipNodes);
  std::vector<BYTE> midTypes(kGduClipNodes);
  int n = 0;
  if (!HalfPlane(points, types, count, cx, cy, a, true, mid.data(), midTypes.data(), &n)) return 0;
  return HalfPlane(mid.data(), midTypes.data(), n, cx, cy, b, false, op, ot, on);
}
