// Band clipping and the cutting of fill paths into pieces.
#include "gdiutils/gduband.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gdiutils/gduclip.h"
#include "gdiutils/gdutrace.h"
#include "suite/runtime/xform.h"

namespace {

// Clips closed fill paths to a band between two parallel lines, and halves large paths until the
// pieces are small enough for a callback. A clip collects the path's crossings with both edges,
// sorted along each edge, links each crossing to its neighbours on the path, then traces loops
// that alternate between stretches of the path and runs along an edge. The crossing records carry
// the state between these steps: inside flags, links and done marks. The order must therefore stay
// find, flip the low edge, link, build. The splitter clips to each half of the bounding box in
// turn and recurses.
struct Pending {
  bool open = false;
  GduLineCrossing r;
};

// Crossing search state of one subpath.
struct LineWalk {
  LONG c;
  GduLineCrossing* out;
  int* n;
  bool failed = false;
  // False only while the walk has not yet left the line, so that a first departure is known to
  // have no arrival before it.
  bool started = false;
  // Side taken by the first departure of a subpath that begins on the line, kept for the arrival
  // that ends it.
  uint8_t remembered = 0;
  // An arrival on the line whose far side is not known yet; runs along the line leave it waiting.
  Pending pending;

  void Add(const GduLineCrossing& r) {
    // A full array fails the whole search, because a crossing left out would upset the pairing
    // along the edge.
    if (*n >= kGduMaxCrossings) {
      failed = true;
      return;
    }
    out[(*n)++] = r;
  }
  static GduLineCrossing Make(LONG at, double t, int seg, bool before, bool after) {
    GduLineCrossing r{};
    r.at = at;
    r.t = t;
    r.seg = seg;
    r.inBefore = before;
    r.inAfter = after;
    r.prev = r.next = -1;
    return r;
  }
  // One straight step from p0 to p1; t0 and dt map its fraction to the
  // segment's parameter; xAt gives the exact x at a segment parameter.
  template <typename XAt>
  void Step(const PathPoint& p0, const PathPoint& p1, int seg, double t0, double dt, XAt xAt) {
    // The inside is y < c. Nodes exactly on the line are settled by the sides before and after
    // them, so a step lying on the line does nothing.
    bool on0 = p0.y == c, on1 = p1.y == c;
    if (!on0 && !on1) {
      if ((p0.y < c) != (p1.y < c)) {
        // With c = 10 and a step from y 4 to y 16, f is 0.5, inBefore is true and inAfter false.
        double f = (static_cast<double>(c) - p0.y) / (static_cast<double>(p1.y) - p0.y);
        double t = t0 + f * dt;
        Add(Make(xAt(t, p0, p1, f), t, seg, p0.y < c, p1.y < c));
      }
      started = true;
    } else if (on1 && !on0) {
      pending.open = true;
      pending.r = Make(p1.x, t0 + dt, seg, p0.y < c, false);
      started = true;
    } else if (on0 && !on1) {
      if (started) {
        if (pending.open) {
          pending.r.inAfter = p1.y < c;
          // With c = 10, heights 5, 10, 15 give a crossing, while 5, 10, 5 only touch the line and
          // give none.
          if (pending.r.inAfter != pending.r.inBefore) Add(pending.r);
          pending.open = false;
        }
      } else {
        remembered = p1.y < c;
        started = true;
      }
    }
  }
};

}  // namespace

int GduFindLineCrossings(LONG c, const PathPoint* points, const BYTE* types, int count, GduLineCrossing* records,
                         int* n) {
  *n = 0;
  int starts[1], ends[1];
  for (int i = 0; i < count;) {
    if (!PathIsMove(types[i])) { ++i; continue; }
    int s = i, e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    i = e + 1;
    // A subpath that is not reported as exactly one closed subpath gives no crossings.
    if (GduClosedSubpaths(points + s, types + s, e - s + 1, starts, ends, 1) != 1) continue;
    LineWalk w;
    w.c = c;
    w.out = records;
    w.n = n;
    int last = s;
    for (int k = s + 1; k <= e; ++k) {
      if (PathIsControl(types[k])) continue;
      // A curve needs its start node exactly three places back; otherwise the end node is joined
      // by a straight step.
      if (PathIsCurveEnd(types[k]) && k - 3 == last) {
        const PathPoint* cv = points + k - 3;
        // A Bezier curve stays within the hull of its four points, so if all lie strictly on one
        // side it cannot meet the line and need not be flattened.
        bool above = true, below = true;
        for (int q = 0; q < 4; ++q) {
          if (cv[q].y <= c) above = false;
          if (cv[q].y >= c) below = false;
        }
        if (!above && !below) {
          PathPoint buf[33];
          int steps = GduFlattenBezier(cv, buf, GduBezierSteps(nullptr, cv));
          // The flattened steps only locate the parameter; x is then taken from the curve itself.
          // Halfway through step 3 of 8, t is 3/8 + 0.5/8 = 0.4375.
          for (int q = 0; q < steps; ++q)
            w.Step(buf[q], buf[q + 1], k, static_cast<double>(q) / steps, 1.0 / steps,
                   [cv](double t, const PathPoint&, const PathPoint&, double) {
                     double x, y;
                     GduBezierPointD(cv, t, &x, &y);
                     return GduRound(x);
                   });
        } else {
          // The curve lies off the line, so a later departure is not the subpath's first.
          w.started = true;
        }
      } else {
        w.Step(points[last], points[k], k, 0.0, 1.0, [](double, const PathPoint& p0, const PathPoint& p1, double f) {
          return GduRound(p0.x + f * (static_cast<double>(p1.x) - p0.x));
        });
      }
      if (w.failed) return 0;
      last = k;
    }
    // The subpath ends on the line with an arrival still waiting; its far side is the departure
    // remembered from the start.
    if (points[e].y == c && w.started && w.pending.open) {
      w.pending.r.inAfter = w.remembered;
      if (w.pending.r.inAfter != w.pending.r.inBefore) w.Add(w.pending.r);
      if (w.failed) return 0;
    }
  }
  // Neighbours in the array are now neighbours along the edge, which the tracing relies on. Links
  // are array positions, so sorting has to come before linking.
  std::stable_sort(records, records + *n,
                   [](const GduLineCrossing& a, const GduLineCrossing& b) { return a.at < b.at; });
  return 1;
}

// The search calls y < c inside, but the band lies on the other side of its low edge, so both
// flags are reversed there. A second call would undo the first.
void GduFlipLineCrossings(GduLineCrossing* r, int n) {
  for (int i = 0; i < n; ++i) {
    r[i].inBefore = !r[i].inBefore;
    r[i].inAfter = !r[i].inAfter;
    r[i].doneBack = r[i].doneFwd = 0;
  }
}

int GduLinkBandCrossings(const PathPoint* points, const BYTE* types, int count, GduLineCrossing* low, int lowN,
                         LONG lowY, GduLineCrossing* high, int highN, LONG highY, int* insideList, int* insideN) {
  *insideN = 0;
  GduTraceRing<GduLineCrossing> ring(low, lowN, high, highN);
  for (int i = 0; i < count;) {
    if (!PathIsMove(types[i])) { ++i; continue; }
    int s = i, e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    i = e + 1;
    int st[1], en[1];
    if (GduClosedSubpaths(points + s, types + s, e - s + 1, st, en, 1) != 1) continue;
    int members = ring.LinkSubpath(s, e);
    // Without crossings the subpath stays on one side of each edge, so its first node off both
    // edges decides. For a band from 0 to 10, heights 0 then 4 mean inside, 0 then 12 outside.
    if (members == 0) {
      for (int k = s; k <= e; ++k) {
        if (PathIsControl(types[k])) continue;
        LONG y = points[k].y;
        if (y == lowY || y == highY) continue;
        if (lowY < y && y < highY && *insideN < kGduMaxInside) insideList[(*insideN)++] = s;
        break;
      }
    }
  }
  return 1;
}

// Needs linked crossings and uses up their done marks, so the same records cannot be traced twice.
// Returns 0 when a link or edge run cannot be completed, and the output may then hold a partial
// piece.
int GduBuildBandPiece(const PathPoint* points, const BYTE* types, int count, GduLineCrossing* low, int lowN,
                      GduLineCrossing* high, int highN, const int* insideList, int insideN, PathPoint* op, BYTE* ot,
                      int* on) {
  *on = 0;
  GduTraceRing<GduLineCrossing> ring(low, lowN, high, highN);
  GduPieceWriter w{points, types, count, op, ot, on};
  for (;;) {
    int start = ring.FirstUntraced();
    if (start < 0) break;
    if (start == -2) return 0;
    PathPoint p;
    GduPointOnSegment(points, types, ring.At(start).seg, ring.At(start).t, &p);
    if (!w.Start(p)) return 0;
    int cur = start;
    int guard = 0;
    do {
      GduLineCrossing& h = ring.At(cur);
      // Path stretches inside the band come before edge runs. Both ends of a stretch are marked,
      // so it is not traced again from its other end.
      if (h.inBefore && !h.doneBack) {
        int p2 = h.prev;
        if (!ring.Valid(p2)) return 0;
        GduLineCrossing& q = ring.At(p2);
        if (!w.Follow(h.seg, h.t, q.seg, q.t, false)) return 0;
        h.doneBack = 1;
        q.doneFwd = 1;
        cur = p2;
      } else if (h.inAfter && !h.doneFwd) {
        int n2 = h.next;
        if (!ring.Valid(n2)) return 0;
        GduLineCrossing& q = ring.At(n2);
        if (!w.Follow(h.seg, h.t, q.seg, q.t, true)) return 0;
        h.doneFwd = 1;
        q.doneBack = 1;
        cur = n2;
      } else {
        // Along the edge: the parity of the inside flags up to here says
        // on which side of this crossing the band's inside lies.
        bool second = (cur & kGduLinkSecond) != 0;
        // A link is an array index, with the kGduLinkSecond bit set for the high edge.
        int idx = cur & (kGduLinkSecond - 1);
        GduLineCrossing* arr = second ? high : low;
        int n = second ? highN : lowN;
        int flags = 0;
        // Every recorded crossing has exactly one of its two flags set, so the sum is idx + 1.
        // Index 0 gives 1 and goes up to index 1; index 1 gives 2 and goes back down, pairing 0
        // with 1, 2 with 3.
        for (int k = 0; k <= idx; ++k) flags += arr[k].inBefore + arr[k].inAfter;
        int dir = (flags & 1) ? 1 : -1;
        int k = idx;
        int target = -1;
        for (int steps = 0; steps < n; ++steps) {
          k += dir;
          if (k < 0 || k >= n) break;
          int link = second ? (k | kGduLinkSecond) : k;
          const GduLineCrossing& c = arr[k];
          // Crossings already used up are passed over; the run ends at the loop's start or where
          // an inside stretch is still untraced.
          if (link == start || (c.inBefore && !c.doneBack) || (c.inAfter && !c.doneFwd)) {
            target = link;
            break;
          }
        }
        if (target < 0) return 0;
        const GduLineCrossing& t = ring.At(target);
        PathPoint q;
        GduPointOnSegment(points, types, t.seg, t.t, &q);
        if (!w.LineTo(q)) return 0;
        cur = target;
      }
      // Bounds a loop that never returns to its start: with 2 crossings on each edge it fails
      // after 24 steps.
      if (++guard > 4 * (lowN + highN) + 8) return 0;
    } while (cur != start);
    w.Finish();
  }
  for (int i = 0; i < insideN; ++i)
    if (!w.CopySubpath(insideList[i])) return 0;
  return 1;
}

int GduClipToBand(const PathPoint* points, const BYTE* types, int count, PathPoint* op, BYTE* ot, int* on,
                  const GduBand* band) {
  *on = 0;
  if (count < 1 || count > kGduClipMaxInput || !points || !types || !band) return 0;
  std::vector<PathPoint> turned;
  const PathPoint* frame = points;
  // Axis 2 limits x. Turning the path a quarter lets the same search by y serve, with the lowest y
  // clamped because its negative does not fit.
  if (band->axis == 2) {
    turned.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      LONG y = points[i].y;
      turned[i].x = y == INT32_MIN ? INT32_MAX : -y;
      turned[i].y = points[i].x;
    }
    frame = turned.data();
  }
  // LineWalk::Add fills up to kGduMaxCrossings records, so both arrays must have that size.
  std::vector<GduLineCrossing> low(kGduMaxCrossings), high(kGduMaxCrossings);
  int lowN = 0, highN = 0;
  if (!GduFindLineCrossings(band->low, frame, types, count, low.data(), &lowN)) return 0;
  GduFlipLineCrossings(low.data(), lowN);
  if (!GduFindLineCrossings(band->high, frame, types, count, high.data(), &highN)) return 0;
  int inside[kGduMaxInside];
  int insideN = 0;
  GduLinkBandCrossings(frame, types, count, low.data(), lowN, band->low, high.data(), highN, band->high, inside,
                       &insideN);
  // The piece is built from the unturned points: a crossing's segment and parameter mean the same
  // in both frames.
  return GduBuildBandPiece(points, types, count, low.data(), lowN, high.data(), highN, inside, insideN, op, ot, on);
}

namespace {

// Clips one split may make in all.  A genuine split ends in some multiple
// of count / maxNodes pieces (every cut adds a few nodes along the cut
// line), and the halving tree has about twice as many clips as pieces.  A
// path whose halves never get smaller (a knot of nodes, curves that every
// cut multiplies) would otherwise double the work at every level.
long SplitClipBudget(int count, int maxNodes) {
  // For 4000 nodes and a limit of 1000 this gives 256 + 16 * 5 = 336 clips. A limit of 0 or less
  // counts as 1, which avoids a division by zero.
  return 256 + 16 * (static_cast<long>(count) / std::max(maxNodes, 1) + 1);
}

int SplitFill(const PathPoint* points, const BYTE* types, int count, int maxNodes, GduPieceCallback callback,
              uintptr_t user, int depth, long* budget) {
  // A half left without nodes can also arrive here, so the callback must accept a count of 0. Its
  // returning 0 stops the whole split.
  if (count <= maxNodes) return callback(points, types, count, user) ? 1 : 0;
  RECT box;
  XfBoundPoints(points, count, &box);
  // Widened to 64 bits, since the span of two 32-bit coordinates may not fit in 32.
  int64_t w = static_cast<int64_t>(box.right) - box.left, h = static_cast<int64_t>(box.top) - box.bottom;
  // A box no more than 1 wide and high cannot be cut further; a flat one
  // (width or height 0) is no different, and halving it would keep every
  // node in both halves.
  if (w <= 1 && h <= 1) return 0;
  if (depth > 80) return 0;  // no halving makes progress any more
  // Each level needs its own buffers, as deeper levels read from them while clipping. The second
  // half overwrites the first, so a callback must not keep the pointers.
  std::vector<PathPoint> piece(8192);
  std::vector<BYTE> pieceTypes(8192);
  GduBand band;
  int64_t mid;
  // The longer side is halved. A box from 0 to 5 has its middle at 2, and after widening the bands
  // are -1 to 2 and 2 to 6.
  if (h >= w) {
    band.axis = 1;
    mid = (static_cast<int64_t>(box.top) + box.bottom) >> 1;
    band.low = box.bottom;
  } else {
    band.axis = 2;
    mid = (static_cast<int64_t>(box.left) + box.right) >> 1;
    band.low = box.left;
  }
  LONG hiEnd = band.axis == 1 ? box.top : box.right;
  for (int half = 0; half < 2; ++half) {
    GduBand b = band;
    if (half == 0) {
      b.high = static_cast<LONG>(mid);
    } else {
      b.low = static_cast<LONG>(mid);
      b.high = hiEnd;
    }
    // The band is open at its edges: widen the outer edges by one so that
    // nodes on the box are kept.
    if (half == 0 && b.low > INT32_MIN) --b.low;
    if (half == 1 && b.high < INT32_MAX) ++b.high;
    int n = 0;
    // The budget is shared by the whole recursion, not counted per level.
    if (--*budget < 0) return 0;
    if (!GduClipToBand(points, types, count, piece.data(), pieceTypes.data(), &n, &b)) return 0;
    if (!SplitFill(piece.data(), pieceTypes.data(), n, maxNodes, callback, user, depth + 1, budget)) return 0;
  }
  return 1;
}

}  // namespace

// A return of 0 does not mean nothing was delivered: the callback may already have received
// earlier pieces.
int GduSplitFillPath(const PathPoint* points, const BYTE* types, int count, int maxNodes, GduPieceCallback callback,
                     uintptr_t user) {
  if (!callback) return 0;
  long budget = SplitClipBudget(count, maxNodes);
  return SplitFill(points, types, count, maxNodes, callback, user, 0, &budget);
}

int GduEnumFillPieces(const PathPoint* points, const BYTE* types, int count, int maxNodes, GduPieceCallback callback,
                      uintptr_t user) {
  if (!callback || (count > 0 && (!points || !types))) return 0;
  // In a mixed path the open subpaths are closed first, because the crossing search skips those
  // not reported as closed.
  if (count > 0 && GduPathHasOpenSubpath(types, count) && GduPathHasClosedSubpath(types, count)) {
    int moves = 0;
    for (int i = 0; i < count; ++i)
      if (PathIsMove(types[i])) ++moves;
    // Leaves room for one added node per subpath, and at least 128 more: 10 nodes with 3 moves get
    // 138.
    size_t room = static_cast<size_t>(count) + std::max(moves, 128);
    std::vector<PathPoint> closedPoints(room);
    std::vector<BYTE> closedTypes(room);
    int n = 0;
    GduCloseOpenSubpaths(points, types, count, closedPoints.data(), closedTypes.data(), &n);
    return GduSplitFillPath(closedPoints.data(), closedTypes.data(), n, maxNodes, callback, user);
  }
  return GduSplitFillPath(points, types, count, maxNodes, callback, user);
}
