// The cutting of a path by a kept region, and path reversal (the path
// cleaner is the loop weld's).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gdiutils/gduclip.h"
#include "gdiutils/gducombine.h"
#include "gdiutils/gduweld.h"
#include "suite/runtime/geometry.h"
#include "suite/runtime/waitcur.h"

// Reverses one subpath in place; it expects the move-to at node 0. A node's kind tells how the
// path arrives there, so kinds must shift along before the order is turned: move, control,
// control, curve end becomes curve end, control, control, move after the shift, and reads as a
// proper cubic again once swapped. Fewer than two nodes are left alone.
void GduReversePath(PathPoint* points, BYTE* types, int count) {
  if (!points || !types || count < 2) return;
  const BYTE first = types[0];
  // Each on-curve node's kind moves back to the on-curve node before it:
  // the kind describes the segment that now starts there.
  int prev = 0;
  for (int i = 1; i < count; ++i) {
    if (PathIsLine(types[i]) || PathIsCurveEnd(types[i])) {
      // The low six bits are flags and stay with their node; only the two kind bits move.
      types[prev] = static_cast<BYTE>((types[prev] & 0x3F) | PathKind(types[i]));
      prev = i;
    }
  }
  // The old end becomes the new start and takes the move-to kind, saved in advance because the
  // loop has already overwritten it in node 0.
  types[count - 1] = static_cast<BYTE>((types[count - 1] & 0x3F) | PathKind(first));
  for (int i = 0, j = count - 1; i < j; ++i, --j) {
    PathPoint p = points[i];
    points[i] = points[j];
    points[j] = p;
    BYTE t = types[i];
    types[i] = types[j];
    types[j] = t;
  }
  // The closing flags belong to the position, not the point, so they change ends again after the
  // swap. This line must read node 0 before the next statement overwrites its flags.
  types[count - 1] = static_cast<BYTE>((types[count - 1] & ~(PATH_CLOSED | PATH_PIECE)) |
                                       (types[0] & (PATH_CLOSED | PATH_PIECE)));
  types[0] = static_cast<BYTE>((types[0] & ~(PATH_CLOSED | PATH_SPAN)) | (first & (PATH_CLOSED | PATH_SPAN)) |
                               PATH_PIECE);
}

namespace {

// Nodes and type bytes in parallel; both vectors must keep the same length, as the count is taken
// from the points alone.
struct Path {
  std::vector<PathPoint> p;
  std::vector<BYTE> t;
  int count() const { return static_cast<int>(p.size()); }
  void Append(const PathPoint* pts, const BYTE* types, int n) {
    p.insert(p.end(), pts, pts + n);
    t.insert(t.end(), types, types + n);
  }
};

// One weld operation between two paths (first and second group) in the
// coarse mode.  0 when the weld failed; an empty result is no failure.
int Weld(const Path& a, const Path& b, int op, Path* out) {
  // Cleared before the operands are read, so the result must not be one of them. After a failure
  // it stays empty.
  out->p.clear();
  out->t.clear();
  Path both = a;
  both.Append(b.p.data(), b.t.data(), b.count());
  if (both.count() == 0) return 1;
  // The precision is a shared setting, so it is put back right after the run, before the failure
  // check can return.
  int previous = GduSetPrecision(0);
  std::vector<WeldPoint> in(static_cast<size_t>(both.count()));
  std::vector<WeldPoint> wo(kWeldOutputNodes);
  std::vector<BYTE> wt(kWeldOutputNodes);
  WeldToWeldSpace(both.p.data(), in.data(), both.count());
  int bounds[3] = {0, a.count(), both.count()};
  // The bounds are the ends of the two groups. With an empty first path and 5 nodes in the second
  // they become 0, 5, 5, so the nodes form the first group and the second is empty.
  if (a.count() == 0) bounds[1] = both.count();
  int n = 0, ok = 0;
  int r = WeldRun(in.data(), both.t.data(), both.count(), bounds, op, wo.data(), wt.data(), &n, &ok);
  GduSetPrecision(previous);
  if (!r) return 0;
  out->p.resize(static_cast<size_t>(n));
  WeldFromWeldSpace(wo.data(), out->p.data(), n);
  out->t.assign(wt.begin(), wt.begin() + n);
  for (BYTE& t : out->t)
    if ((t & PATH_CLOSED) && !PathIsMove(t)) t &= static_cast<BYTE>(~PATH_PIECE);
  return 1;
}

struct Subpath {
  int start, length;
};

// Splits at the move-to nodes. Nodes before the first one are skipped, and a run of them counts
// from its last: move, move, line, line, move, line gives start 1 with length 3 and start 4 with
// length 2.
std::vector<Subpath> Subpaths(const BYTE* t, int n) {
  std::vector<Subpath> v;
  for (int i = 0; i < n;) {
    if (!PathIsMove(t[i])) { ++i; continue; }
    while (i + 1 < n && PathIsMove(t[i + 1])) ++i;  // the last of a run of move-to nodes
    int e = i;
    while (e + 1 < n && !PathIsMove(t[e + 1])) ++e;
    v.push_back({i, e - i + 1});
    i = e + 1;
  }
  return v;
}

}  // namespace

namespace {

// The stretches of B's outline that lie outside A, as open pieces.
int OutlineOutside(const Path& a, const Path& b, Path* out) {
  std::vector<GduPathCrossing> r(kGduMaxCrossings);
  int n = 0;
  if (a.count() > 0 && !GduFindPathCrossings(a.p.data(), a.t.data(), a.count(), b.p.data(), b.t.data(), b.count(),
                                             r.data(), &n))
    return 0;
  GduFilterCrossings(a.p.data(), a.t.data(), a.count(), b.p.data(), b.t.data(), b.count(), r.data(), &n);
  std::vector<PathPoint> op(kGduClipNodes);
  std::vector<BYTE> ot(kGduClipNodes);
  for (const Subpath& s : Subpaths(b.t.data(), b.count())) {
    // Cut points along this subpath, in path order.
    std::vector<std::pair<int, double>> cuts;
    for (int i = 0; i < n; ++i)
      if (r[i].segB > s.start && r[i].segB < s.start + s.length) cuts.push_back({r[i].segB, r[i].tB});
    // Pairs sort by segment first and by the parameter within it second, which is the order along
    // the path.
    std::sort(cuts.begin(), cuts.end());
    const PathPoint* bp = b.p.data();
    const BYTE* bt = b.t.data();
    // Only a point clearly reported as inside A is rejected; a test that gives no answer counts as
    // outside, as does an empty A.
    auto outside = [&](const PathPoint& q) {
      int inside = 0;
      return a.count() == 0 || (GduPointInPath(a.p.data(), a.t.data(), a.count(), &q, &inside) && !inside) ||
             !GduPointInPath(a.p.data(), a.t.data(), a.count(), &q, &inside);
    };
    // Without a cut the subpath does not change sides, so its first node decides for the whole of
    // it.
    if (cuts.empty()) {
      PathPoint q = bp[s.start];
      if (outside(q)) out->Append(bp + s.start, bt + s.start, s.length);
      continue;
    }
    for (size_t k = 0; k < cuts.size(); ++k) {
      // The last cut pairs with the first, so the final piece runs through the subpath's start. A
      // single cut pairs with itself and gives one trip all the way round.
      auto from = cuts[k], to = cuts[(k + 1) % cuts.size()];
      int on = 0;
      PathPoint start;
      GduPointOnSegment(bp, bt, from.first, from.second, &start);
      op[0] = start;
      ot[0] = PATH_MOVE | PATH_PIECE;
      on = 1;
      bool ok;
      // Cuts at 0.2 and 0.7 of one segment give a short piece from 0.2 to 0.7 here; the way back
      // from 0.7 to 0.2 has to go round the subpath and takes the other branch.
      if (from.first == to.first && to.second >= from.second && cuts.size() > 1) {
        GduCopySegmentPiece(bp, bt, from.first, from.second, to.second, op.data(), ot.data(), &on, 1);
        ok = true;
      } else {
        ok = GduCopyPathStretch(bp, bt, b.count(), from.first, to.first, from.first, from.second, to.second, op.data(),
                                ot.data(), &on, 1) != 0;
      }
      if (!ok) return 0;
      // The middle node of the piece tells its side.
      PathPoint mid;
      if (on >= 3) mid = op[on / 2];
      else mid = {GduRound((double(op[0].x) + op[on - 1].x) / 2), GduRound((double(op[0].y) + op[on - 1].y) / 2)};
      if (!outside(mid)) continue;
      ot[on - 1] = static_cast<BYTE>((ot[on - 1] & ~PATH_CLOSED) | PATH_PIECE);
      out->Append(op.data(), ot.data(), on);
    }
  }
  return 1;
}

}  // namespace

// Works on copies and writes nodes only when both results are known to fit, so a failure leaves A
// and the output nodes as they were, with the output count 0. A's count is read as input and, on
// update, replaced by the size of the union.
int GduCombinePaths(PathPoint* pointsA, BYTE* typesA, int* countA, int capacityA, const PathPoint* pointsB,
                    const BYTE* typesB, int countB, PathPoint* outPoints, BYTE* outTypes, int outCapacity,
                    int* outCount, int update, int closed) {
  *outCount = 0;
  if (!countA || *countA < 0 || countB < 0) return 0;
  if (*countA > 0 && (!pointsA || !typesA)) return 0;
  if (countB > 0 && (!pointsB || !typesB)) return 0;
  Path a, b, diff, uni;
  a.Append(pointsA, typesA, *countA);
  b.Append(pointsB, typesB, countB);
  if (closed) {
    // B minus A is the second operand minus the first.
    if (a.count() == 0) diff = b;
    else if (!Weld(a, b, 3, &diff)) return 0;
  } else if (!OutlineOutside(a, b, &diff)) {
    return 0;
  }
  if (diff.count() > outCapacity) return 0;
  if (update) {
    if (a.count() == 0) uni = b;
    else if (b.count() == 0) uni = a;
    else if (!Weld(a, b, 0, &uni)) return 0;
    if (uni.count() > capacityA) return 0;
  }
  for (int i = 0; i < diff.count(); ++i) {
    outPoints[i] = diff.p[i];
    outTypes[i] = diff.t[i];
  }
  *outCount = diff.count();
  if (update) {
    for (int i = 0; i < uni.count(); ++i) {
      pointsA[i] = uni.p[i];
      typesA[i] = uni.t[i];
    }
    *countA = uni.count();
  }
  return 1;
}
