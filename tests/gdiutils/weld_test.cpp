// Weld space, precision, contour building and the entry points' contracts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gdiutils/gducombine.h"
#include "gdiutils/gduweld.h"
#include "oracle.h"

namespace {

// The precision mode is global, so a test that changes it has to put it back. GduSetPrecision
// returns the mode it replaces: the initialiser switches to mode 1 and remembers the former mode
// in one call, and the destructor restores it even when an ASSERT leaves the test early.
struct PrecisionGuard {
  int saved = GduSetPrecision(1);
  ~PrecisionGuard() { GduSetPrecision(saved); }
};

TEST(WeldSpaceTest, SnappingAndConversionBack) {
  PrecisionGuard guard;
  PathPoint p = {100, 100}, back;
  WeldPoint w;
  struct Case {
    // The same coordinate 100 goes through both modes: the coarse mode 0 moves it to 101 when it
    // is snapped, mode 1 brings it back unchanged.
    int mode;
    LONG expect;
  } cases[] = {{0, 101}, {1, 100}};
  for (const Case& c : cases) {
    GduSetPrecision(c.mode);
    WeldToWeldSpace(&p, &w, 1);
    WeldSnapPoint(&w);
    WeldFromWeldSpace(&w, &back, 1);
    EXPECT_EQ(back.x, c.expect) << "mode " << c.mode;
  }
  // Half a unit on either side of zero has to come back as 0, so neither -0.5 nor 0.5 may be
  // rounded away from zero.
  WeldPoint half = {-0.5 * 65536, 0.5 * 65536};
  WeldFromWeldSpace(&half, &back, 1);
  EXPECT_EQ(back.x, 0);
  EXPECT_EQ(back.y, 0);
}

TEST(WeldSpaceTest, PrecisionModes) {
  PrecisionGuard guard;
  // Each call returns the mode that was set before it, so the expected values trail the arguments
  // by one step: the guard left 1, hence 1, then 1 again, then 0.
  EXPECT_EQ(GduSetPrecision(1), 1);
  EXPECT_EQ(GduSetPrecision(0), 1);
  EXPECT_EQ(GduSetPrecision(0), 0);
  EXPECT_EQ(GduSetPrecision(7), 0);  // changes nothing
  // Also shows that the refused 7 left mode 0 in force. 0x1FFFF is 131071, just under twice 65536,
  // against 0xFFF or 4095 in mode 1.
  EXPECT_EQ(WeldTolerance(), 0x1FFFF);
  GduSetPrecision(1);
  // The clip runs in the coarse mode and puts the caller's mode back.
  OraclePath both = Square(0, 0, 1000, 1000);
  both.Append(Square(500, 500, 1500, 1500));
  int bounds[3] = {0, 5, 10};
  std::vector<PathPoint> out(4000);
  std::vector<BYTE> t(4000);
  int n = 0, ok = 0;
  GduClipPathFloat(both.points.data(), both.types.data(), 10, bounds, 1, out.data(), t.data(), 4000, &n, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(WeldTolerance(), 0xFFF);
}

TEST(WeldContourTest, ClosedSquareAndOpenPolyline) {
  OraclePath sq = Square(0, 0, 10, 10);
  std::vector<WeldPoint> w(sq.points.size());
  WeldToWeldSpace(sq.points.data(), w.data(), sq.count());
  WeldContour c;
  ASSERT_EQ(WeldBuildContour(w.data(), sq.types.data(), sq.count(), 1, &c), 1);
  EXPECT_EQ(c.flags, WCON_CLOSED);
  int segs = 0, starts = 0;
  WeldSegment* s = c.first;
  // The segments form a circular list without a null end, so the walk stops on coming back to the
  // first one. The test has to follow the body, or the loop would end before counting anything.
  do {
    ++segs;
    starts += (s->flags & WSEG_RING_START) != 0;
    s = s->next;
  } while (s != c.first);
  EXPECT_EQ(segs, 4);
  EXPECT_EQ(starts, 1);
  WeldSet set = {1, static_cast<WeldContour*>(calloc(1, sizeof(WeldContour)))};
  // This is a shallow copy: the set and c now point to the same segments. Once the set has been
  // freed, c.first must not be followed until WeldBuildContour has filled c again.
  set.contours[0] = c;
  WeldFreeSet(&set);

  OraclePath line;
  line.Add(0, 0, PATH_MOVE);
  line.Add(10, 0, PATH_LINE);
  line.Add(10, 10, PATH_LINE);
  line.Add(0, 10, PATH_LINE);
  w.resize(4);
  WeldToWeldSpace(line.points.data(), w.data(), 4);
  ASSERT_EQ(WeldBuildContour(w.data(), line.types.data(), 4, 1, &c), 1);
  EXPECT_EQ(c.flags & WCON_CLOSED, 0);
  segs = 0;
  s = c.first;
  do {
    ++segs;
    s = s->next;
  } while (s != c.first);
  // An open line also becomes a ring, with twice as many segments as it has edges: four points
  // make three edges and so six segments, while the closed square's four edges gave four.
  EXPECT_EQ(segs, 6);
  EXPECT_TRUE(c.first->types[0] & PATH_CLOSED);
  EXPECT_TRUE(c.first->prev->types[1] & PATH_CLOSED);
  set.count = 1;
  set.contours = static_cast<WeldContour*>(calloc(1, sizeof(WeldContour)));
  set.contours[0] = c;
  WeldFreeSet(&set);
}

TEST(WeldContourTest, CurveSteps) {
  WeldPoint curve[4] = {{0, 0}, {65536, 0}, {0, 65536}, {65536, 65536}};
  EXPECT_EQ(WeldBezierSteps(curve), 64);
}

// Runs op over two operands; returns the result's subpaths.
struct Result {
  int ok = 0;
  std::vector<PathPoint> p;
  std::vector<BYTE> t;
  // Goes in as the start of each operand and the total node count. After op 5 it holds the bounds
  // of the three result groups, which is why there are four entries.
  int bounds[4] = {0, 0, 0, 0};
};

// The buffers have 4000 entries whatever capacity says; capacity is only the room the call is told
// about. A smaller value therefore exercises the limit without shrinking the memory, and a value
// above 4000 must not be passed.
Result RunOp(const OraclePath& a, const OraclePath& b, int op, int capacity = 4000) {
  OraclePath both = a;
  both.Append(b);
  Result r;
  r.bounds[1] = a.count();
  r.bounds[2] = both.count();
  r.p.resize(4000);
  r.t.resize(4000);
  int n = 0;
  GduClipPathFloat(both.points.data(), both.types.data(), both.count(), r.bounds, op, r.p.data(), r.t.data(), capacity,
                   &n, &r.ok);
  r.p.resize(static_cast<size_t>(n));
  r.t.resize(static_cast<size_t>(n));
  return r;
}

// Sums trapezoids under the edges between nodes from and to - 1. The range must be one subpath
// whose last node repeats its first, as no closing edge is added. For (0,0), (3000,0),
// (3000,3000), (0,3000), (0,0) only the third edge counts: 6000 * -3000 = -18000000, minus twice
// the area. The doubles keep the products out of integer overflow.
double Area2(const Result& r, int from, int to) {
  double s = 0;
  for (int i = from; i + 1 < to; ++i)
    s += (double(r.p[i].y) + r.p[i + 1].y) * (double(r.p[i + 1].x) - r.p[i].x);
  return s;
}

TEST(WeldOperationTest, OuterMinusInnerKeepsBothDirections) {
  OraclePath outer = Square(0, 0, 3000, 3000), inner = Square(1000, 1000, 2000, 2000);
  Result r = RunOp(outer, inner, 2);
  ASSERT_EQ(r.ok, 1);
  // Two rings of five nodes each, so the second starts at node 5. The size has to be asserted
  // because the code below indexes up to node 9.
  ASSERT_EQ(r.p.size(), 10u);
  ASSERT_TRUE(PathIsMove(r.t[5]));
  // Both run as their operands do (counter-clockwise: negative doubled area).
  EXPECT_LT(Area2(r, 0, 5), 0);
  EXPECT_LT(Area2(r, 5, 10), 0);
  // Nothing is left of the inner square without the outer one, nor of two disjoint squares
  // intersected; both empty results are reported as ok 0.
  EXPECT_EQ(RunOp(inner, outer, 2).ok, 0);
  EXPECT_EQ(RunOp(Square(0, 0, 10, 10), Square(20, 20, 30, 30), 1).ok, 0);
}

TEST(WeldOperationTest, ClosingNodeLosesThePieceMark) {
  Result r = RunOp(Square(0, 0, 1000, 1000), Square(500, 500, 1500, 1500), 1);
  ASSERT_EQ(r.ok, 1);
  // Calling back() on an empty vector is undefined, so this has to stop the test first.
  ASSERT_FALSE(r.t.empty());
  EXPECT_TRUE(r.t.back() & PATH_CLOSED);
  EXPECT_FALSE(r.t.back() & PATH_PIECE);
}

TEST(WeldOperationTest, IdenticalOperandsGiveTheFirstForEveryOp) {
  OraclePath a = Square(0, 0, 1000, 1000);
  for (int op : {0, 1, 2, 3, 5}) {
    // Coinciding operands do not follow the plain boolean: ops 2 and 3 would leave no area, yet
    // they too report ok 1 and the operand's five nodes.
    Result r = RunOp(a, a, op);
    EXPECT_EQ(r.ok, 1) << op;
    EXPECT_EQ(r.p.size(), 5u) << op;
    if (op == 5) {
      // Group 1 is the operand, groups 2 and 3 are empty.
      EXPECT_EQ(r.bounds[0], 0);
      EXPECT_EQ(r.bounds[1], 5);
      EXPECT_EQ(r.bounds[2], 5);
      EXPECT_EQ(r.bounds[3], 5);
    }
  }
}

TEST(WeldOperationTest, RefusesUnknownOpsAndOp5OverThreeGroups) {
  OraclePath a = Square(0, 0, 1000, 1000), b = Square(500, 500, 1500, 1500);
  for (int op : {4, 6, -1, 99}) EXPECT_EQ(RunOp(a, b, op).ok, 0) << op;
  OraclePath three = a;
  three.Append(b);
  three.Append(Square(200, 200, 300, 300));
  int bounds[4] = {0, 5, 10, 15};
  std::vector<PathPoint> out(4000);
  std::vector<BYTE> t(4000);
  // ok starts as 1 so that the refusal has to write the 0 itself.
  int n = 0, ok = 1;
  GduClipPathFloat(three.points.data(), three.types.data(), 15, bounds, 5, out.data(), t.data(), 4000, &n, &ok);
  EXPECT_EQ(ok, 0);
  // The three groups under a union are welded one after another.
  bounds[1] = 5;
  bounds[2] = 10;
  bounds[3] = 15;
  // The bounds were filled in again because the array is also an output: op 5 stores its group
  // ends there.
  GduClipPathFloat(three.points.data(), three.types.data(), 15, bounds, 0, out.data(), t.data(), 4000, &n, &ok);
  EXPECT_EQ(ok, 1);
}

TEST(WeldOperationTest, OutputCapacityIsHonoured) {
  OraclePath a = Square(0, 0, 1000, 1000), b = Square(500, 500, 1500, 1500);
  Result full = RunOp(a, b, 0);
  ASSERT_EQ(full.ok, 1);
  int need = static_cast<int>(full.p.size());
  // Room for exactly the nodes needed is enough; the call further down, with one less, has to
  // fail.
  Result tight = RunOp(a, b, 0, need);
  EXPECT_EQ(tight.ok, 1);
  // The arrays are really larger than the room stated to the call, so a write too far lands on a
  // marker and is seen instead of damaging memory. Neither marker coordinate occurs in the
  // operands, which run from 0 to 1500.
  std::vector<PathPoint> out(static_cast<size_t>(need) + 4, PathPoint{-7, -7});
  std::vector<BYTE> t(static_cast<size_t>(need) + 4, 0xEE);
  OraclePath both = a;
  both.Append(b);
  int bounds[3] = {0, 5, 10}, n = 0, ok = 1;
  GduClipPathFloat(both.points.data(), both.types.data(), 10, bounds, 0, out.data(), t.data(), need - 1, &n, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(out[need - 1].x, -7);  // nothing past the stated room
  EXPECT_EQ(t[need - 1], 0xEE);
}

TEST(WeldOperationTest, InPlaceUseOfTheCallersArrays) {
  OraclePath both = Square(0, 0, 1000, 1000);
  both.Append(Square(500, 500, 1500, 1500));
  // The output may need more nodes than the ten of the input, so the arrays are enlarged before
  // their addresses are taken. The call is given 10 explicitly, as the added entries are not part
  // of the path.
  both.points.resize(4000);
  both.types.resize(4000);
  int bounds[3] = {0, 5, 10}, n = 0, ok = 0;
  GduClipPathFloat(both.points.data(), both.types.data(), 10, bounds, 1, both.points.data(), both.types.data(), 4000,
                   &n, &ok);
  ASSERT_EQ(ok, 1);
  Coverage c = Rasterise(both.points.data(), both.types.data(), n);
  // The overlap runs from 500 to 1000 on both axes, so five pixels a side means 100 units to a
  // pixel.
  EXPECT_EQ(CountSet(c), 25);  // a 5 x 5 pixel overlap
}

struct Calls {
  int calls = 0;
  OraclePath last;
};

// The user value carries the address of a Calls object, which has to outlive the clip call. The
// nodes are copied into a fresh path, so last holds the latest call alone and does not depend on
// the caller's arrays after the return.
int32_t Record(const PathPoint* p, const BYTE* t, int32_t n, uintptr_t user) {
  Calls* c = reinterpret_cast<Calls*>(user);
  ++c->calls;
  c->last = OraclePath();
  for (int i = 0; i < n; ++i) c->last.Add(p[i].x, p[i].y, t[i]);
  return 1;
}

TEST(ClipCallbackTest, KindsAndCoverage) {
  OraclePath subject = StarPolygon(7, 60, 12000, 12000, 4000, 10000);
  Coverage cs = Rasterise(subject);
  GduClipShape shapes[3] = {};
  OraclePath clip = Circle(14000, 11000, 6000);
  shapes[0].kind = GDU_CLIP_PATH;
  // Only pointers are stored, so clip has to stay alive and unchanged while the shape is in use.
  shapes[0].path = {clip.points.data(), clip.types.data(), clip.count()};
  shapes[1].kind = GDU_CLIP_BAND;
  shapes[1].band = {9000, 16000, 2};
  shapes[2].kind = GDU_CLIP_RECT;
  shapes[2].x0 = 5000;
  shapes[2].y0 = 7000;
  shapes[2].x1 = 15000;
  shapes[2].y1 = 20000;
  // The band has no limits in y, so a tall square stands in for it in the oracle. The star is
  // centred on 12000 with a radius of at most 10000, so -100000 and 100000 lie well beyond it.
  OraclePath outlines[3] = {clip, Square(9000, -100000, 16000, 100000), Square(5000, 7000, 15000, 20000)};
  for (int k = 0; k < 3; ++k) {
    Calls calls;
    ASSERT_EQ(GduClipPathCallback(subject.points.data(), subject.types.data(), subject.count(), &shapes[k], Record,
                                  reinterpret_cast<uintptr_t>(&calls)),
              1);
    ASSERT_EQ(calls.calls, 1);
    Coverage cc = Rasterise(outlines[k]), near, got = Rasterise(calls.last);
    MarkNearOutline(subject, 1.0, &near);
    MarkNearOutline(outlines[k], 1.0, &near);
    int bad = 0;
    for (size_t i = 0; i < got.size(); ++i)
      if (!near[i] && got[i] != (cs[i] & cc[i])) ++bad;
    EXPECT_EQ(bad, 0) << "kind " << k + 1;
  }
  // Wholly outside: one call with no nodes.  Unknown kind: no call at all.
  Calls calls;
  GduClipShape far = {};
  far.kind = GDU_CLIP_RECT;
  far.x0 = 100000;
  far.y0 = 100000;
  far.x1 = 200000;
  far.y1 = 200000;
  EXPECT_EQ(GduClipPathCallback(subject.points.data(), subject.types.data(), subject.count(), &far, Record,
                                reinterpret_cast<uintptr_t>(&calls)),
            1);
  // The count has to be checked as well as the nodes: last is empty from the start, so a callback
  // that never ran would also show 0 nodes.
  EXPECT_EQ(calls.calls, 1);
  EXPECT_EQ(calls.last.count(), 0);
  GduClipShape bad = {};
  bad.kind = 9;
  EXPECT_EQ(GduClipPathCallback(subject.points.data(), subject.types.data(), subject.count(), &bad, Record,
                                reinterpret_cast<uintptr_t>(&calls)),
            0);
  // Still the one call from the far rectangle, so the unknown kind added none.
  EXPECT_EQ(calls.calls, 1);
}

}  // namespace

namespace {


// Three edges of the first operand through the origin (a horizontal, a
// vertical and a falling diagonal) and an edge of the second along y = x
// through it (its points snap by the same amount in x and y, so it still
// passes the origin): one crossing point of three pairs, so link arrays
// pass the room the segments hold and grow in handle memory.
OraclePath ThreeEdgesThroughOneCrossing() {
  // Six corners and the closing node make seven, which is the 7 the tests below put in their
  // bounds as the start of the second operand. The edges between the three that pass the origin
  // only join them up.
  OraclePath a;
  a.Move(-100, 0);
  a.Line(100, 0);
  a.Line(0, 100);
  a.Line(0, -100);
  a.Line(-100, 100);
  a.Line(100, -100);
  a.Close();
  OraclePath b;
  b.Move(-50, -50);
  b.Line(50, 50);
  b.Line(-80, 40);
  b.Close();
  a.Append(b);
  return a;
}

TEST(WeldOperationTest, ThreeCrossingsAtOnePointGrowTheLinkArrays) {
  OraclePath both = ThreeEdgesThroughOneCrossing();
  std::vector<WeldPoint> w(both.points.size());
  WeldToWeldSpace(both.points.data(), w.data(), both.count());
  int bounds[3] = {0, 7, both.count()};
  WeldSet a{}, b{};
  ASSERT_EQ(WeldBuildSet(w.data(), both.types.data(), bounds, 1, &a, 1), 1);
  ASSERT_EQ(WeldBuildSet(w.data(), both.types.data(), bounds, 2, &b, 0), 1);
  // A negative return means that the search failed. The bound is a minimum, because the connecting
  // edges may be crossed too.
  EXPECT_GE(WeldFindCrossings(&a.contours[0], &b.contours[0]), 3);
  int most = 0;
  for (const WeldSet* set : {&a, &b}) {
    const WeldSegment* s = set->contours[0].first;
    do {
      most = std::max({most, s->succCount, s->predCount});
      // Past the segment's own room the links are in a handle block, and
      // keep their order of insertion there.
      if (s->succCount > kWeldInlineLinks) EXPECT_NE(s->succBlock, 0u);
      if (s->predCount > kWeldInlineLinks) EXPECT_NE(s->predBlock, 0u);
      // Compares each link with those before it: no successor may be listed twice.
      for (int i = 0; i < s->succCount; ++i)
        for (int j = 0; j < i; ++j) EXPECT_NE(s->succ[i], s->succ[j]);
      s = s->next;
    } while (s != set->contours[0].first);
  }
  // Without this the checks on the handle blocks could be skipped throughout and the test would
  // still pass.
  EXPECT_GT(most, kWeldInlineLinks);
  WeldFreeSet(&a);
  WeldFreeSet(&b);
}

int g_allowed = 0;
// Grants the first g_allowed requests and refuses the rest: with 2 the answers are 1, 1, 0, 0. The
// counter goes on below zero, where requests stay refused.
BOOL Budget(size_t) { return g_allowed-- > 0 ? 1 : 0; }

// Link arrays past the segments' own room live in handle memory: when one
// cannot grow, the operation fails instead of going on with a link
// missing.  Every budget short of enough gives ok 0 and frees everything;
// enough gives the whole result.
TEST(WeldOperationTest, LinkArraysThatCannotGrowFailTheOperation) {
  OraclePath both = ThreeEdgesThroughOneCrossing();
  int bounds[3] = {0, 7, both.count()};
  std::vector<PathPoint> out(4000);
  std::vector<BYTE> t(4000);
  int n = 0, ok = 0;
  ASSERT_EQ(GduClipPathFloat(both.points.data(), both.types.data(), both.count(), bounds, 0, out.data(), t.data(), 4000,
                             &n, &ok),
            1);
  ASSERT_EQ(ok, 1);
  const int full = n;
  // Copied because every later run writes into out again.
  const std::vector<PathPoint> fullPoints(out.begin(), out.begin() + n);
  int failures = 0;
  // Raises the budget by one until the operation succeeds, so each allocation it makes gets its
  // turn to be the first one refused. The assertion at the end of the body stops the loop if
  // success never comes.
  for (int budget = 0;; ++budget) {
    g_allowed = budget;
    HmSetAllocHook(Budget);
    GduClipPathFloat(both.points.data(), both.types.data(), both.count(), bounds, 0, out.data(), t.data(), 4000, &n,
                     &ok);
    // Removed before anything is asserted, since a failing ASSERT returns at once and would leave
    // the hook in place for later tests.
    HmSetAllocHook(nullptr);
    if (ok) {
      ASSERT_EQ(n, full);
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(out[size_t(i)].x, fullPoints[size_t(i)].x);
        EXPECT_EQ(out[size_t(i)].y, fullPoints[size_t(i)].y);
      }
      break;
    }
    ++failures;
    ASSERT_LT(budget, 1000);
  }
  // At least budget 0 has to fail; otherwise the hook was never asked and the loop proved nothing.
  EXPECT_GT(failures, 0);
}

}  // namespace
