// The loop weld: self-crossings cut into loops, closed subpaths united by
// tracing from crossing to crossing, all on integer design-unit points.
// A segment is named by the index of its end node; a crossing's parameter
// on a curve is its place along the curve's straight steps.
#include "gdiutils/gduloopweld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gdiutils/gduclip.h"
#include "gdiutils/gducombine.h"
#include "suite/runtime/geometry.h"
#include "suite/runtime/waitcur.h"

namespace {

// An open subpath may hold one crossing fewer than this, because PairSelfCrossings adds a closing
// record to its list.
constexpr int kMaxSelfCrossings = 1024;
constexpr int kLoopNodes = 4096;
// One less than the node arrays hold, so a check against it leaves a spare node at the end.
constexpr int kPieceRoom = 4095;
// Counts points, not steps: a curve of 32 steps fills all 33 places, since out[0] is the start.
constexpr int kMaxSteps = 33;

bool OnCurve(BYTE t) { return PathIsLine(t) || PathIsCurveEnd(t); }
// The index test keeps p[seg - 3], the curve's first point, from being read before the array's
// start.
bool IsCurve(const BYTE* types, int seg) { return PathIsCurveEnd(types[seg]) && seg >= 3; }

// The straight steps of a segment: step k (1-based) runs from out[k - 1]
// to out[k].  The number of steps.
int Steps(const PathPoint* p, const BYTE* t, int seg, PathPoint* out) {
  if (IsCurve(t, seg)) return GduFlattenBezier(p + seg - 3, out, GduBezierSteps(nullptr, p + seg - 3));
  out[0] = p[seg - 1];
  out[1] = p[seg];
  return 1;
}

struct Box {
  LONG x0, y0, x1, y1;
  // Boxes that only touch also meet. Horizontal and vertical steps have boxes of zero height or
  // width, and a strict comparison would lose their crossings.
  bool Meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

Box StepBox(const PathPoint& a, const PathPoint& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Box SegmentBox(const PathPoint* p, const BYTE* t, int seg) {
  // For a curve, p[seg - 1] is a control point, so the box is widened over all four points. A
  // Bezier curve stays within the hull of its points, so the box covers it without flattening.
  Box b = StepBox(p[seg - 1], p[seg]);
  if (IsCurve(t, seg))
    for (int i = seg - 3; i <= seg; ++i) b = {std::min(b.x0, p[i].x), std::min(b.y0, p[i].y), std::max(b.x1, p[i].x),
                                              std::max(b.y1, p[i].y)};
  return b;
}

// The on-curve nodes of a subpath of n nodes starting at 0: its segments.
std::vector<int> Segments(const BYTE* t, int n) {
  std::vector<int> s;
  // Node 0 ends no segment, and control points are passed over, so consecutive entries are
  // consecutive segments along the subpath.
  for (int i = 1; i < n; ++i)
    if (OnCurve(t[i])) s.push_back(i);
  return s;
}

// One meeting of a step of segment i with a step of segment j.
struct Meeting {
  // t is the place on segment i and s the place on segment j, both measured over the whole segment
  // from 0 to 1. The four points are the ends of the two steps that met, from which the union
  // takes the sign of the crossing.
  double t, s;
  uint32_t meet;
  PathPoint a0, a1, b0, b1;
};

// Calls f(meeting) for every meeting of segment i's steps with segment
// j's steps (each in its own point array).
template <class F>
void SegmentMeetings(const PathPoint* pa, const BYTE* ta, int i, const PathPoint* pb, const BYTE* tb, int j, F&& f) {
  // Rejects on the whole segments' boxes first, so that curves far apart are not flattened.
  if (!SegmentBox(pa, ta, i).Meets(SegmentBox(pb, tb, j))) return;
  PathPoint si[kMaxSteps], sj[kMaxSteps];
  const int ni = Steps(pa, ta, i, si), nj = Steps(pb, tb, j, sj);
  for (int ki = 1; ki <= ni; ++ki) {
    const PathPoint a[2] = {si[ki - 1], si[ki]};
    const Box ba = StepBox(a[0], a[1]);
    for (int kj = 1; kj <= nj; ++kj) {
      const PathPoint b[2] = {sj[kj - 1], sj[kj]};
      if (!ba.Meets(StepBox(b[0], b[1]))) continue;
      PathPoint point{};
      const uint32_t meet = GduIntersectSegments(a, b, &point);
      double u = 0, v = 0;
      int kind = 0;
      if (!GduIntersectParams(a, b, &point, &u, &v, meet, &kind)) continue;
      // Turns a place on a step into a place on the segment. For the third of 8 steps met halfway,
      // ki is 3 and u is 0.5, giving (2 + 0.5) / 8 = 0.3125. A line has one step, so u is kept as
      // it is.
      f(Meeting{(ki - 1 + u) / ni, (kj - 1 + v) / nj, meet, a[0], a[1], b[0], b[1]});
    }
  }
}

// ---------------------------------------------------------------------------
// Self-crossings.

struct SelfCrossing {
  // Each crossing ends up as two records, one for each time the path passes the point. mirror is
  // the index of the other record in the same vector, so a change in the order of the vector must
  // correct it.
  double t = 0, s = 0;
  int segment = 0, other = 0, mirror = 0;
  bool used = false;
};

bool Before(const SelfCrossing& a, const SelfCrossing& b) {
  return a.segment < b.segment || (a.segment == b.segment && a.t < b.t);
}

// The crossings of the subpath with itself; false when there are more
// than the work block holds.
bool FindSelfCrossings(const PathPoint* p, const BYTE* t, int n, bool closed, std::vector<SelfCrossing>* out) {
  const std::vector<int> segs = Segments(t, n);
  // The place held back for an open subpath is taken by the closing record.
  const int room = closed ? kMaxSelfCrossings : kMaxSelfCrossings - 1;
  SelfCrossing last;
  bool full = false;
  for (size_t si = 0; si < segs.size() && !full; ++si)
    for (size_t sj = si + 2; sj < segs.size() && !full; ++sj) {
      const int i = segs[si], j = segs[sj];
      const bool lineJ = !IsCurve(t, j);
      SegmentMeetings(p, t, i, p, t, j, [&](const Meeting& m) {
        // SegmentMeetings has no early stop, so the remaining meetings of the pair still arrive
        // here and must be ignored.
        if (full) return;
        SelfCrossing r;
        r.t = m.t;
        r.s = m.s;
        r.segment = i;
        r.other = j;
        bool counts;
        // A crossing through the node between two segments is met once on each. Against the last
        // accepted record, both t and s must have moved by more than 0.003 or lie on another
        // segment. After segment 1 at 0.5 meets segment 4 at 1, a meeting of segment 1 at 0.501
        // with segment 5 at 0 is dropped, as t has hardly moved. When j is a curve, just the exact
        // meeting of i's end with j's start is left out.
        if (lineJ)
          counts = (std::fabs(r.t - last.t) > 0.003 || r.segment != last.segment) &&
                   (std::fabs(r.s - last.s) > 0.003 || r.other != last.other);
        else
          counts = !(r.t == 1 && r.s == 0);
        if (!counts) return;
        if (static_cast<int>(out->size()) >= room) {
          full = true;
          return;
        }
        out->push_back(r);
        last = r;
      });
    }
  return !full;
}

// Both occurrences of every crossing, sorted along the subpath; an open
// subpath's closing record joins its end to its start.
std::vector<SelfCrossing> PairSelfCrossings(std::vector<SelfCrossing> found, const BYTE* t, int n, bool closed,
                                            bool loopMode) {
  std::vector<SelfCrossing> r;
  if (loopMode && found.size() == 1) {
    // One crossing: its two occurrences in path order, and no closing
    // record even for an open subpath; the two loops run from each to the
    // other.
    SelfCrossing a = found[0], b;
    b.t = a.s;
    b.s = a.t;
    b.segment = a.other;
    b.other = a.segment;
    // TraceLoops walks the records by index as the order along the path, so the earlier occurrence
    // must come first.
    if (Before(b, a)) std::swap(a, b);
    r = {a, b};
    r[0].mirror = 1;
    r[1].mirror = 0;
    return r;
  }
  if (!closed) {
    // The closing record says that the path's start, t = 0, and its end, s = 1 on the last
    // segment, are one place. Its mirror, made below, stands at the path's end.
    SelfCrossing c;
    c.t = 0;
    c.s = 1;
    c.segment = n > 1 && PathIsCurveEnd(t[1]) ? 3 : 1;
    c.other = n - 1;
    found.insert(found.begin(), c);
  }
  // The second half of r holds the mirrors: record i pairs with record c + i, with t and s
  // exchanged and the segments likewise. With 3 crossings, record 1 and record 4 point at each
  // other.
  const size_t c = found.size();
  r = found;
  r.resize(2 * c);
  for (size_t i = 0; i < c; ++i) {
    SelfCrossing& m = r[c + i];
    m.t = found[i].s;
    m.s = found[i].t;
    m.segment = found[i].other;
    m.other = found[i].segment;
    m.used = false;
    m.mirror = static_cast<int>(i);
    r[i].mirror = static_cast<int>(c + i);
  }
  // Selection sort along the subpath, the mirrors following their records.
  for (size_t i = 0; i + 1 < r.size(); ++i) {
    size_t best = i;
    for (size_t k = i + 1; k < r.size(); ++k)
      if (Before(r[k], r[best])) best = k;
    if (best == i) continue;
    // Both indices are read before the swap, because the records carry them along. If the two
    // moved records are each other's mirrors, they just exchange indices. Otherwise the partners
    // elsewhere are corrected: with i = 0, best = 3, mi = 5 and mb = 2, record 5 now points to 3
    // and record 2 to 0.
    const int mi = r[i].mirror, mb = r[best].mirror;
    std::swap(r[i], r[best]);
    // The records that pointed at the two moved ones.
    if (mi == static_cast<int>(best)) {
      r[i].mirror = static_cast<int>(best);
      r[best].mirror = static_cast<int>(i);
    } else if (mb == static_cast<int>(i)) {
      r[i].mirror = static_cast<int>(best);
      r[best].mirror = static_cast<int>(i);
    } else {
      r[static_cast<size_t>(mi)].mirror = static_cast<int>(best);
      r[static_cast<size_t>(mb)].mirror = static_cast<int>(i);
    }
  }
  // The last record is the path's end, with nothing after it to follow. Marking it used keeps
  // TraceLoops from starting a loop there and wrapping round to the path's start.
  if (!closed && !r.empty()) r.back().used = true;
  return r;
}

// The arrays have their full size from the start and n counts the nodes in use. The copying
// functions write through raw pointers, so room has to be checked before the call; the vectors do
// not grow.
struct Out {
  std::vector<PathPoint> p;
  std::vector<BYTE> t;
  int n = 0;
  explicit Out(size_t room) : p(room), t(room) {}
};

// Appends the part of the path from (segment a, ta) to (segment b, tb):
// the piece of one segment when both lie on it in order, else the stretch
// along the subpath.
bool AppendPart(const PathPoint* p, const BYTE* t, int count, int a, double ta, int b, double tb, Out* out,
                int pieceRoom) {
  // When both places are on one segment but tb lies before ta, the way from a to b leads round the
  // whole subpath, so that case goes to the stretch copy.
  if (a == b && tb >= ta) {
    if (out->n + 4 > pieceRoom) return false;
    GduCopySegmentPiece(p, t, a, ta, tb, out->p.data(), out->t.data(), &out->n, 1);
    return true;
  }
  return GduCopyPathStretch(p, t, count, a, b, a, ta, tb, out->p.data(), out->t.data(), &out->n, 1) != 0;
}

// Traces the loops; with loopMode, drops those running the wrong way.
bool TraceLoops(const PathPoint* p, const BYTE* t, int n, bool closed, bool loopMode, int direction,
                std::vector<SelfCrossing>* recs, std::vector<PathPoint>* op, std::vector<BYTE>* ot) {
  Out out(kLoopNodes);
  struct Loop {
    int start, length;
  };
  std::vector<Loop> loops;
  std::vector<SelfCrossing>& r = *recs;
  const int total = static_cast<int>(r.size());
  for (;;) {
    int start = -1;
    for (int i = 0; i < total; ++i)
      if (!r[i].used) {
        start = i;
        break;
      }
    if (start < 0) break;
    if (out.n + 1 > kPieceRoom) return false;
    const int loopStart = out.n;
    PathPoint first;
    GduPointOnSegment(p, t, r[start].segment, r[start].t, &first);
    out.p[out.n] = first;
    // Loops cut from an open subpath do not get the closed flag either, so WeldUniteSubpaths
    // writes them whole instead of uniting them.
    out.t[out.n++] = static_cast<BYTE>(PATH_MOVE | PATH_PIECE | (closed ? PATH_CLOSED : 0));
    const int m = r[start].mirror;
    int cur = start, guard = 0;
    for (;;) {
      r[cur].used = true;
      const int q = (cur + 1) % total;
      if (!AppendPart(p, t, n, r[cur].segment, r[cur].t, r[q].segment, r[q].t, &out, kPieceRoom)) return false;
      const int next = r[q].mirror;
      if (next == start) break;
      cur = next;
      // Reaching the start's mirror also ends the loop, as it is the same point. The guard ends a
      // walk that takes more hops than there are records.
      if (cur == m || ++guard > total) break;
    }
    BYTE& last = out.t[out.n - 1];
    if (closed)
      last = static_cast<BYTE>((last | PATH_CLOSED) & ~PATH_PIECE);
    else
      last = static_cast<BYTE>((last & ~PATH_CLOSED) | PATH_PIECE);
    // The end was computed on another segment than the start and may round differently, so it is
    // set to the start exactly. The trace from record 0 of an open subpath is left alone, since
    // its two ends may really be apart.
    if (closed || start != 0) out.p[out.n - 1] = first;
    loops.push_back({loopStart, out.n - loopStart});
  }
  std::vector<bool> drop(loops.size(), false);
  if (loopMode) {
    for (size_t k = 0; k < loops.size(); ++k) {
      const Loop& l = loops[k];
      int inside = l.length > 1 && GeoSubpathInside(out.p.data(), out.t.data(), out.n, l.start, 1);
      // One test is not enough for a loop that lies partly inside, so it counts as a hole only
      // when the second test agrees.
      if (inside) inside = GeoSubpathInside(out.p.data(), out.t.data(), out.n, l.start, l.length / 2);
      // An area of exactly 0 counts as direction 0 here, while the caller gives a whole subpath of
      // area 0 direction 1.
      const int pos = GeoPolygonArea2(out.p.data() + l.start, l.length) > 0 ? 1 : 0;
      // With direction 1, an outer loop of negative area is dropped, and so is a hole of positive
      // area. The lobes of a figure eight lie side by side with opposite signs, so one of them
      // goes.
      drop[k] = (inside && pos == direction) || (!inside && pos != direction);
    }
  }
  // The caller has already put a copy of the subpath into these vectors, which has to go before
  // the loops are appended. If all loops were dropped, the result is empty.
  op->clear();
  ot->clear();
  for (size_t k = 0; k < loops.size(); ++k) {
    if (drop[k]) continue;
    op->insert(op->end(), out.p.begin() + loops[k].start, out.p.begin() + loops[k].start + loops[k].length);
    ot->insert(ot->end(), out.t.begin() + loops[k].start, out.t.begin() + loops[k].start + loops[k].length);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Subpath union.

struct SubCrossing {
  // Like SelfCrossing, but mirror is an index into the list of otherSubpath, not into the record's
  // own list. used serves twice: as the mark for removal, and later as the mark of a crossing
  // already traced.
  double t = 0, s = 0;
  int segment = 0, other = 0;  // relative to the subpaths' starts
  int otherSubpath = 0, mirror = 0;
  int entering = 0;
  bool used = false;
};

// start and length refer to the path's arrays, while the records in list count nodes from start.
// direction is 1 for a doubled area of 0 or more.
struct Subpath {
  std::vector<SubCrossing> list;
  int start = 0, length = 0, direction = 0, inside = 0;
};

bool SubBefore(const SubCrossing& a, const SubCrossing& b) {
  return a.segment < b.segment || (a.segment == b.segment && a.t < b.t);
}

int CrossSign(const PathPoint& a0, const PathPoint& a1, const PathPoint& b0, const PathPoint& b1) {
  // Worked in double because the product of two coordinate differences can exceed 32 bits. A step
  // from (0, 0) to (10, 0) against one from (5, -5) to (5, 5) gives 10 * 10 - 0 * 0 = 100, so 1.
  // Parallel steps give 0.
  const double z = (double(a1.x) - a0.x) * (double(b1.y) - b0.y) - (double(a1.y) - a0.y) * (double(b1.x) - b0.x);
  return z > 0 ? 1 : z < 0 ? -1 : 0;
}

// Removes the marked records of every list (a record and its mirror are
// always marked together) and corrects the mirror indices.
void RemoveMarked(std::vector<Subpath>* subs) {
  // The new places in all lists are worked out before any list is shortened, because mirrors point
  // across lists. A list of kept, marked, kept gets 0, -1, 1. No kept record picks up the -1, as
  // long as pairs are marked together.
  std::vector<std::vector<int>> index(subs->size());
  for (size_t i = 0; i < subs->size(); ++i) {
    int k = 0;
    for (const SubCrossing& c : (*subs)[i].list) index[i].push_back(c.used ? -1 : k++);
  }
  for (size_t i = 0; i < subs->size(); ++i) {
    std::vector<SubCrossing> kept;
    for (const SubCrossing& c : (*subs)[i].list) {
      if (c.used) continue;
      SubCrossing n = c;
      n.mirror = index[static_cast<size_t>(c.otherSubpath)][static_cast<size_t>(c.mirror)];
      kept.push_back(n);
    }
    (*subs)[i].list = kept;
  }
}

void MarkWithMirror(std::vector<Subpath>* subs, size_t i, size_t k) {
  SubCrossing& c = (*subs)[i].list[k];
  c.used = true;
  (*subs)[static_cast<size_t>(c.otherSubpath)].list[static_cast<size_t>(c.mirror)].used = true;
}

}  // namespace

int WeldResolveSelfCrossings(const PathPoint* points, const BYTE* types, int count, std::vector<PathPoint>* outPoints,
                             std::vector<BYTE>* outTypes, int loopMode, int direction, int* changed) {
  *changed = 0;
  // The copy is made first, so the early returns with 1 hand the subpath back unchanged.
  outPoints->assign(points, points + count);
  outTypes->assign(types, types + count);
  if (count < 2) return 1;
  const bool closed = (types[0] & PATH_CLOSED) != 0;
  std::vector<SelfCrossing> found;
  if (!FindSelfCrossings(points, types, count, closed, &found)) return 0;
  if (found.empty()) return 1;
  std::vector<SelfCrossing> recs = PairSelfCrossings(found, types, count, closed, loopMode != 0);
  if (!TraceLoops(points, types, count, closed, loopMode != 0, direction, &recs, outPoints, outTypes)) return 0;
  *changed = 1;
  return 1;
}

// Works in stages that depend on each other: directions, crossings of each pair, mirrors, sorting,
// dropping of unusable crossings, tracing. The result is built in a separate buffer and copied out
// at the end, so on failure the output arrays are untouched and outCount stays 0.
int WeldUniteSubpaths(PathPoint* points, BYTE* types, int count, PathPoint* outPoints, BYTE* outTypes, int outCapacity,
                      int* outCount, int direction, int keepDirections, int* ok) {
  *ok = 0;
  *outCount = 0;
  std::vector<Subpath> subs;
  for (int i = 0; i < count; ++i) {
    if (!PathIsMove(types[i])) continue;
    Subpath s;
    s.start = i;
    int e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    s.length = e - i + 1;
    s.direction = GeoPolygonArea2(points + i, s.length) >= 0 ? 1 : 0;
    subs.push_back(s);
  }
  // The closed flag is read from the move-to node alone; a subpath of a single node does not count
  // as closed.
  auto closedSub = [&](const Subpath& s) { return (types[s.start] & PATH_CLOSED) != 0 && s.length > 1; };
  // Directions: outer subpaths the wanted way, holes the other.
  for (Subpath& s : subs) {
    if (!closedSub(s)) continue;
    s.inside = GeoSubpathInside(points, types, count, s.start, 0);
    if (s.inside) s.inside = GeoSubpathInside(points, types, count, s.start, s.length / 2);
    if (keepDirections) continue;
    if ((s.inside && s.direction == direction) || (!s.inside && s.direction != direction)) {
      GduReversePath(points + s.start, types + s.start, s.length);
      // Kept in step with the reversed points, because the flips below compare it with the wanted
      // direction.
      s.direction = 1 - s.direction;
    }
  }
  // Crossings of every pair of closed subpaths, as seen from the first.
  for (size_t i = 0; i < subs.size(); ++i) {
    if (!closedSub(subs[i])) continue;
    const PathPoint* pi = points + subs[i].start;
    const BYTE* ti = types + subs[i].start;
    const std::vector<int> segsI = Segments(ti, subs[i].length);
    // Each pair is examined once, from the lower index; the records of the higher one are made
    // afterwards as mirrors.
    for (size_t j = i + 1; j < subs.size(); ++j) {
      if (!closedSub(subs[j])) continue;
      const PathPoint* pj = points + subs[j].start;
      const BYTE* tj = types + subs[j].start;
      const std::vector<int> segsJ = Segments(tj, subs[j].length);
      // An outer subpath running against the wanted direction turns the meaning of the sign round.
      // This arises only with keepDirections set, since otherwise such subpaths have been reversed
      // above. If both are flipped, the two changes cancel.
      const bool flipI = subs[i].direction != direction && !subs[i].inside;
      const bool flipJ = subs[j].direction != direction && !subs[j].inside;
      for (int a : segsI)
        for (int b : segsJ)
          SegmentMeetings(pi, ti, a, pj, tj, b, [&](const Meeting& m) {
            // The last 0.003 of a segment borders on the start of the next, so a collinear meeting
            // there is not recorded for this segment.
            if (m.meet == MEET_COLLINEAR && m.t >= 0.997) return;
            SubCrossing c;
            c.t = m.t;
            c.s = m.s;
            c.segment = a;
            c.other = b;
            c.otherSubpath = static_cast<int>(j);
            const int sign = CrossSign(m.a0, m.a1, m.b0, m.b1);
            // With direction 1 a sign of 1 gives entering 1, with direction 0 a sign of -1 does; a
            // sign of 0 gives 0 either way.
            c.entering = (sign == 1 && direction == 1) || (sign == -1 && direction == 0) ? 1 : 0;
            if (flipI) c.entering = 1 - c.entering;
            if (flipJ) c.entering = 1 - c.entering;
            subs[i].list.push_back(c);
          });
    }
  }
  // Mirrors, then each list sorted along its subpath.
  for (size_t i = 0; i < subs.size(); ++i) {
    const size_t own = subs[i].list.size();
    for (size_t k = 0; k < own; ++k) {
      SubCrossing& c = subs[i].list[k];
      // Records pointing to a lower index are mirrors added by an earlier round. Skipping them
      // also means that only lists of higher subpaths grow here, so the reference c stays valid
      // during the push.
      if (c.otherSubpath <= static_cast<int>(i)) continue;
      Subpath& other = subs[static_cast<size_t>(c.otherSubpath)];
      SubCrossing m;
      m.t = c.s;
      m.s = c.t;
      m.segment = c.other;
      m.other = c.segment;
      m.otherSubpath = static_cast<int>(i);
      // The two sides of a crossing have opposite values; tracing and the dropping of neighbours
      // rely on this.
      m.entering = 1 - c.entering;
      m.mirror = static_cast<int>(k);
      c.mirror = static_cast<int>(other.list.size());
      other.list.push_back(m);
    }
  }
  for (size_t i = 0; i < subs.size(); ++i) {
    std::vector<SubCrossing>& l = subs[i].list;
    std::vector<size_t> order(l.size());
    for (size_t k = 0; k < l.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return SubBefore(l[a], l[b]); });
    std::vector<SubCrossing> sorted;
    for (size_t k : order) sorted.push_back(l[k]);
    l = sorted;
    // The other lists' records that point here move with them.
    for (size_t k = 0; k < l.size(); ++k) {
      // c.mirror is still right at this point, whether or not the other list has been sorted,
      // because each sorted list corrects its partners at once. Putting this off until all lists
      // are sorted would follow stale indices.
      SubCrossing& c = l[k];
      subs[static_cast<size_t>(c.otherSubpath)].list[static_cast<size_t>(c.mirror)].mirror = static_cast<int>(k);
    }
  }
  // Dropping: a lone crossing, crossings with no partner on the same other
  // subpath, and one of two neighbours that enter the same way.
  for (size_t i = 0; i < subs.size(); ++i) {
    std::vector<SubCrossing>& l = subs[i].list;
    // A closed outline that crosses into another must cross back, so a single crossing cannot be
    // traced.
    if (l.size() == 1) {
      MarkWithMirror(&subs, i, 0);
      continue;
    }
    for (size_t n = 0; n < l.size(); ++n) {
      if (l[n].used) continue;
      size_t k = n;
      bool found = false;
      // Looks round the list, past its end, for the next live record with the same other subpath;
      // records of other subpaths in between do not matter.
      for (size_t step = 1; step < l.size(); ++step) {
        const size_t c = (n + step) % l.size();
        if (!l[c].used && l[c].otherSubpath == l[n].otherSubpath) {
          k = c;
          found = true;
          break;
        }
      }
      if (!found) {
        MarkWithMirror(&subs, i, n);
        continue;
      }
      if (l[k].entering != l[n].entering) continue;
      // Of two records with the same entering value, one lying at the very start of its segment
      // goes first, the later one being tested before the earlier. If neither is there, the later
      // goes: with n at 0.001 and k at 0.5, n is dropped; with 0.4 and 0.5, k is.
      if (l[k].t < 0.003) MarkWithMirror(&subs, i, k);
      else if (l[n].t < 0.003) MarkWithMirror(&subs, i, n);
      else MarkWithMirror(&subs, i, k);
    }
  }
  // Records that remain have used clear and valid mirrors, which the index arithmetic below needs.
  RemoveMarked(&subs);
  // Nested crossings: what lies between an exit and the matching exit
  // after an entry.
  for (size_t i = 0; i < subs.size(); ++i) {
    std::vector<SubCrossing>& l = subs[i].list;
    // A nested pair needs an outer entry and exit around it, so four records are the least.
    if (l.size() < 4) continue;
    const size_t size = l.size();
    for (size_t e = 0; e < size; ++e) {
      if (l[e].used || l[e].entering != 0) continue;
      size_t k = size;
      for (size_t step = 1; step < size; ++step)
        if (!l[(e + step) % size].used) {
          k = (e + step) % size;
          break;
        }
      if (k == size || l[k].entering != 1) continue;
      int level = 0;
      size_t end = 0, walked = 0;
      for (size_t c = k;; c = (c + 1) % size) {
        // Counts the depth from the entry k on. Entering values 1, 1, 0, 0 give depths 1, 2, 1, 0,
        // so the fourth record is the matching exit and the two in the middle are marked.
        level += l[c].entering ? 1 : -1;
        if (level == 0) {
          end = c;
          break;
        }
        if (++walked > size) {
          end = 0;
          break;
        }
      }
      for (size_t c = (k + 1) % size; c != end && c != k; c = (c + 1) % size)
        if (!l[c].used) MarkWithMirror(&subs, i, c);
    }
  }
  RemoveMarked(&subs);
  // Tracing the outline from crossing to crossing.
  Out out(static_cast<size_t>(std::max(outCapacity, 1)));
  const int stretchRoom = std::min(outCapacity, kGduStretchLimit);
  for (;;) {
    int si = -1, ri = -1;
    for (size_t i = 0; i < subs.size() && si < 0; ++i)
      for (size_t k = 0; k < subs[i].list.size(); ++k)
        if (!subs[i].list[k].used && subs[i].list[k].entering == 1) {
          si = static_cast<int>(i);
          ri = static_cast<int>(k);
          break;
        }
    if (si < 0) break;
    if (out.n + 1 > std::min(outCapacity, kPieceRoom)) return 0;
    const int startSub = si, startRec = ri;
    const SubCrossing& s0 = subs[static_cast<size_t>(si)].list[static_cast<size_t>(ri)];
    // Kept because the trace may come back to the starting point along either of the two subpaths.
    const int startMirrorSub = s0.otherSubpath, startMirror = s0.mirror;
    PathPoint first;
    GduPointOnSegment(points + subs[static_cast<size_t>(si)].start, types + subs[static_cast<size_t>(si)].start,
                      s0.segment, s0.t, &first);
    out.p[out.n] = first;
    out.t[out.n++] = static_cast<BYTE>(PATH_MOVE | PATH_CLOSED | PATH_PIECE);
    int guard = 0, total = 0;
    for (const Subpath& s : subs) total += static_cast<int>(s.list.size());
    for (;;) {
      SubCrossing& r = subs[static_cast<size_t>(si)].list[static_cast<size_t>(ri)];
      r.used = true;
      const int msub = r.otherSubpath, mrec = r.mirror;
      Subpath& ms = subs[static_cast<size_t>(msub)];
      SubCrossing& mirror = ms.list[static_cast<size_t>(mrec)];
      // Both sides are marked, so no second outline can start at a crossing already passed.
      mirror.used = true;
      const int nrec = (mrec + 1) % static_cast<int>(ms.list.size());
      const SubCrossing& next = ms.list[static_cast<size_t>(nrec)];
      const PathPoint* mp = points + ms.start;
      const BYTE* mt = types + ms.start;
      // When the list has a single record, next is mirror itself and the whole subpath has to be
      // followed; without the nrec test an empty piece would be copied.
      if (mirror.segment == next.segment && next.t >= mirror.t && nrec != mrec) {
        if (out.n + 4 > std::min(outCapacity, kPieceRoom)) return 0;
        GduCopySegmentPiece(mp, mt, mirror.segment, mirror.t, next.t, out.p.data(), out.t.data(), &out.n, 1);
      } else {
        if (out.n >= stretchRoom) return 0;
        if (!GduCopyPathStretch(mp, mt, ms.length, mirror.segment, next.segment, mirror.segment, mirror.t, next.t,
                                out.p.data(), out.t.data(), &out.n, 1))
          return 0;
        // Trailing repeated points.
        while (out.n >= 2 && out.p[out.n - 1].x == out.p[out.n - 2].x && out.p[out.n - 1].y == out.p[out.n - 2].y) {
          if (PathIsLine(out.t[out.n - 1])) {
            --out.n;
          } else if (PathIsCurveEnd(out.t[out.n - 1]) && out.n >= 4 && out.p[out.n - 3].x == out.p[out.n - 1].x &&
                     out.p[out.n - 3].y == out.p[out.n - 1].y) {
            out.n -= 3;
          } else {
            break;
          }
        }
      }
      if ((msub == startSub && nrec == startRec) || (msub == startMirrorSub && nrec == startMirror)) break;
      // Stops a walk that never meets its start once it has made more hops than there are records
      // in all lists.
      if (++guard > total) break;
      si = msub;
      ri = nrec;
    }
    out.t[out.n - 1] = static_cast<BYTE>((out.t[out.n - 1] | PATH_CLOSED) & ~PATH_PIECE);
    // Replaces the last computed point with the starting one, so that rounding leaves no gap.
    out.p[out.n - 1] = first;
  }
  // Subpaths without crossings, whole.
  for (const Subpath& s : subs) {
    // This also takes open subpaths and those whose crossings were all dropped. A closed subpath
    // lying wholly inside another is therefore kept, not merged away.
    if (!s.list.empty()) continue;
    if (out.n + s.length > std::min(outCapacity, kPieceRoom)) return 0;
    std::copy(points + s.start, points + s.start + s.length, out.p.begin() + out.n);
    std::copy(types + s.start, types + s.start + s.length, out.t.begin() + out.n);
    out.n += s.length;
  }
  std::copy(out.p.begin(), out.p.begin() + out.n, outPoints);
  std::copy(out.t.begin(), out.t.begin() + out.n, outTypes);
  *outCount = out.n;
  *ok = 1;
  return 1;
}

// Cuts each subpath into loops and gathers them, then unites the result when it has two subpaths
// or more. An empty path succeeds with no nodes, and changed may be null.
int GduClipPathFloatEx(const PathPoint* points, const BYTE* types, int count, PathPoint* op, BYTE* ot, int outCapacity,
                       int* outCount, int loopMode, int keepDirections, int* changed) {
  *outCount = 0;
  if (changed) *changed = 0;
  if (count <= 0) return 1;
  if (!points || !types || !op || !ot) return 0;
  std::vector<PathPoint> accP;
  std::vector<BYTE> accT;
  double areaSum = 0;
  int changes = 0;
  // A subpath starts at the last of a run of move-to nodes and ends before
  // the next move-to.
  for (int i = 0; i < count;) {
    if (!PathIsMove(types[i])) {
      ++i;
      continue;
    }
    while (i + 1 < count && PathIsMove(types[i + 1])) ++i;
    int e = i;
    while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
    const int length = e - i + 1;
    RtWaitCursorStep();
    const double area = GeoPolygonArea2(points + i, length);
    std::vector<PathPoint> lp;
    std::vector<BYTE> lt;
    int cut = 0;
    // The direction is that of this subpath's own area, so a hole is judged by its own way of
    // running and not by the path's.
    if (!WeldResolveSelfCrossings(points + i, types + i, length, &lp, &lt, loopMode, area >= 0 ? 1 : 0, &cut)) return 0;
    if (accP.size() + lp.size() > 8000) return 0;
    accP.insert(accP.end(), lp.begin(), lp.end());
    accT.insert(accT.end(), lt.begin(), lt.end());
    // Sums the areas before cutting, so loops dropped by loopMode still influence the direction
    // given to the union.
    areaSum += area;
    changes += cut;
    i = e + 1;
  }
  const int n = static_cast<int>(accP.size());
  int subpaths = 0;
  for (BYTE t : accT) subpaths += PathIsMove(t);
  // Counted after the cutting: a single figure eight that became two loops also goes through the
  // union.
  if (subpaths < 2) {
    if (n > outCapacity) return 0;
    std::copy(accP.begin(), accP.end(), op);
    std::copy(accT.begin(), accT.end(), ot);
    *outCount = n;
  } else {
    int ok = 0;
    // The union may reverse subpaths in place, which here affects only the gathered copy and not
    // the caller's points.
    WeldUniteSubpaths(accP.data(), accT.data(), n, op, ot, outCapacity, outCount, areaSum > 0 ? 1 : 0, keepDirections,
                      &ok);
    if (!ok) {
      *outCount = 0;
      return 0;
    }
    // A successful union adds 1 even if no subpaths crossed. changed is thus a count rather than a
    // flag: one cut subpath followed by a union gives 2.
    changes += ok;
  }
  RtWaitCursorStep();
  // A lone move-to first is dropped.
  if (*outCount >= 2 && PathIsMove(ot[1])) {
    // Copying forwards is right here, as the target lies before the source in the same array.
    std::copy(op + 1, op + *outCount, op);
    std::copy(ot + 1, ot + *outCount, ot);
    --*outCount;
  }
  if (changed) *changed = changes;
  return 1;
}
