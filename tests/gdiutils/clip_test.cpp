// Segment and curve primitives, crossings of paths, the point test and the
// copying of stretches.
#include <gtest/gtest.h>

#include <vector>

#include "gdiutils/gduclip.h"
#include "oracle.h"

namespace {

// Each meeting takes two steps: GduIntersectSegments classifies the pair and gives the point, then
// GduIntersectParams turns that mask and point into parameters along both segments. The mask must
// come from the same pair in the same order.
TEST(ClipPrimitiveTest, SegmentMeetings) {
  PathPoint a[2] = {{0, 0}, {100, 100}};
  PathPoint b[2] = {{0, 100}, {100, 0}};
  PathPoint x;
  uint32_t m = GduIntersectSegments(a, b, &x);
  EXPECT_EQ(m, 0x214u);
  EXPECT_EQ(x.x, 50);
  EXPECT_EQ(x.y, 50);
  double ta, tb;
  int kind = -1;
  ASSERT_EQ(GduIntersectParams(a, b, &x, &ta, &tb, m, &kind), 1);
  EXPECT_EQ(kind, 0);
  EXPECT_DOUBLE_EQ(ta, 0.5);

  // b starts on the inside of a.
  PathPoint b2[2] = {{30, 30}, {80, 0}};
  m = GduIntersectSegments(a, b2, &x);
  EXPECT_EQ(m & 0x1204u, 0x1204u);
  ASSERT_EQ(GduIntersectParams(a, b2, &x, &ta, &tb, m, &kind), 1);
  EXPECT_EQ(kind, 1);
  // Compared exactly: a meeting at b's own start has to be reported as 0, not as something close
  // to it.
  EXPECT_EQ(tb, 0.0);

  // Meeting at a's end is left to the next segment.
  PathPoint b3[2] = {{100, 100}, {200, 0}};
  m = GduIntersectSegments(a, b3, &x);
  EXPECT_TRUE(m & 0x100);
  // The 0 keeps a vertex shared by two segments of a path from being counted once for each of
  // them.
  EXPECT_EQ(GduIntersectParams(a, b3, &x, &ta, &tb, m, &kind), 0);

  // Collinear overlaps.
  PathPoint c1[2] = {{0, 0}, {100, 0}};
  PathPoint c2[2] = {{40, 0}, {150, 0}};
  m = GduIntersectSegments(c1, c2, &x);
  EXPECT_EQ(m, 0x08u);
  ASSERT_EQ(GduIntersectParams(c1, c2, &x, &ta, &tb, m, &kind), 1);
  EXPECT_EQ(kind, 1);
  // The overlap runs from 40 to 100, and the one point reported for it is where c2 begins, hence
  // tb of 0.
  EXPECT_EQ(x.x, 40);
  EXPECT_EQ(tb, 0.0);
  PathPoint c3[2] = {{0, 0}, {-50, 0}};
  PathPoint c4[2] = {{0, 0}, {150, 0}};
  m = GduIntersectSegments(c4, c3, &x);
  ASSERT_EQ(GduIntersectParams(c4, c3, &x, &ta, &tb, m, &kind), 1);
  // These two lie on one line but run apart from a shared start, so they meet in (0, 0) alone.
  EXPECT_EQ(kind, 2);
}

TEST(ClipPrimitiveTest, BezierSteps) {
  struct Case {
    LONG w, h;
    // 650 against 649 and 30 against 29 stand on either side of a threshold, so a change of
    // comparison from >= to > shows up here.
    int steps;
  } cases[] = {{650, 0, 32}, {649, 0, 16}, {160, 0, 16}, {30, 0, 8}, {29, 0, 4}, {0, 0, 4},
               // A tall, thin curve counts its height without a device.
               {20, 10000, 32}, {0, 200, 16}};
  for (const Case& c : cases) {
    // The control points span a box of exactly w by h.
    PathPoint curve[4] = {{0, 0}, {c.w, 0}, {0, c.h}, {c.w, c.h}};
    EXPECT_EQ(GduBezierSteps(nullptr, curve), c.steps) << c.w << " x " << c.h;
  }
}

TEST(ClipPrimitiveTest, FlattenAndSplitAgreeOnTheCurve) {
  PathPoint curve[4] = {{0, 0}, {1000, 3000}, {4000, 3000}, {5000, 0}};
  // Room for the cap of 32 steps plus the starting point: n steps write n + 1 points, and the
  // return value counts the steps.
  PathPoint pts[33];
  ASSERT_EQ(GduFlattenBezier(curve, pts, 8), 8);
  EXPECT_EQ(pts[0].x, 0);
  EXPECT_EQ(pts[8].x, 5000);
  double half = 0.5;
  PathPoint first[4], second[4];
  GduSplitBezier(curve, &half, first, second);
  // With 8 steps, point 4 lies at t = 0.5, here (2500, 2250). Splitting and flattening have to
  // round it alike, or pieces of a cut curve would leave the flattened outline.
  EXPECT_EQ(first[3].x, pts[4].x);
  EXPECT_EQ(first[3].y, pts[4].y);
  EXPECT_EQ(second[0].x, first[3].x);
  EXPECT_EQ(GduFlattenBezier(curve, pts, 1000), 32);  // capped

  // A piece that starts at the very end has no length; no division by 0.
  double t1 = 1.0 - 1e-9, t2 = 1.0;
  PathPoint piece[4];
  GduBezierBetween(curve, &t1, &t2, piece);
  for (const PathPoint& p : piece) {
    EXPECT_EQ(p.x, 5000);
    EXPECT_EQ(p.y, 0);
  }
  double a = 0.25, b = 0.75;
  GduBezierBetween(curve, &a, &b, piece);
  double x, y;
  GduBezierPointD(curve, 0.25, &x, &y);
  // At 0.25 the exact x is 1062.5, and at 0.75 the exact y is 1687.5. Both are halves, so the
  // check holds only while GduBezierBetween rounds the way GduRound does.
  EXPECT_EQ(piece[0].x, GduRound(x));
  GduBezierPointD(curve, 0.75, &x, &y);
  EXPECT_EQ(piece[3].y, GduRound(y));
}

TEST(ClipPrimitiveTest, RoundingIsHalfAwayFromZero) {
  EXPECT_EQ(GduRound(0.5), 1);
  EXPECT_EQ(GduRound(-0.5), -1);
  EXPECT_EQ(GduRound(2.49), 2);
  // Out-of-range values have to be clamped, because converting such a double to an integer is
  // undefined in C++.
  EXPECT_EQ(GduRound(1e300), INT32_MAX);
}

TEST(PointInPathTest, EvenOddWithOutlineAnswers) {
  OraclePath sq = Square(0, 0, 100, 100);
  OraclePath both = sq;
  both.Append(Square(25, 25, 75, 75));
  struct Case {
    const OraclePath* path;
    PathPoint p;
    // A result of 0 means the point lies on the outline and goes with an inside of -1; a result of
    // 1 means inside holds 0 or 1.
    int result, inside;
  } cases[] = {
      {&sq, {50, 50}, 1, 1},   {&sq, {150, 50}, 1, 0}, {&sq, {50, 0}, 0, -1},   // on a horizontal edge
      {&sq, {100, 100}, 0, -1},                                                 // on a vertex
      {&sq, {-10, 100}, 1, 0},                                                   // level with the top edge
      {&both, {50, 50}, 1, 0}, {&both, {10, 50}, 1, 1},
  };
  for (const Case& c : cases) {
    int inside = -1;
    EXPECT_EQ(GduPointInPath(c.path->points.data(), c.path->types.data(), c.path->count(), &c.p, &inside), c.result);
    EXPECT_EQ(inside, c.inside) << c.p.x << "," << c.p.y;
  }
  // A vertex where the path turns back, level with the point, changes nothing.
  OraclePath tri;
  tri.Move(0, 0);
  tri.Line(100, 50);
  tri.Line(200, 0);
  tri.Line(100, 200);
  tri.Close();
  PathPoint p = {-50, 50};
  int inside = -1;
  ASSERT_EQ(GduPointInPath(tri.points.data(), tri.types.data(), tri.count(), &p, &inside), 1);
  // Along y = 50 the outline crosses at x = 25 and x = 175 and only touches at (100, 50). Counting
  // that touch once would make the total odd and put this point inside.
  EXPECT_EQ(inside, 0);
  p = {50, 50};
  ASSERT_EQ(GduPointInPath(tri.points.data(), tri.types.data(), tri.count(), &p, &inside), 1);
  EXPECT_EQ(inside, 1);
}

TEST(CopyStretchTest, StopsAtTheRoomLimit) {
  OraclePath sq = Square(0, 0, 100, 100);  // segments 1..4
  std::vector<PathPoint> out(4096);
  std::vector<BYTE> types(4096, 0xEE);
  // The count is both input and output: copying appends at n. The limit is 4092 points, below the
  // 4096 the arrays hold.
  int n = 4092;
  EXPECT_EQ(GduCopyPathStretch(sq.points.data(), sq.types.data(), sq.count(), 1, 3, 1, 0.5, 0.5, out.data(),
                               types.data(), &n, 1),
            0);
  EXPECT_EQ(n, 4092);
  n = 4091;
  EXPECT_EQ(GduCopyPathStretch(sq.points.data(), sq.types.data(), sq.count(), 1, 3, 1, 0.5, 0.5, out.data(),
                               types.data(), &n, 1),
            0);
  // From 4091 one point still fits, so a refused copy may leave a partial stretch behind and n
  // moved on.
  EXPECT_EQ(n, 4092);
  EXPECT_EQ(out[4091].x, 100);  // the first segment's end
  // A whole stretch, forwards and backwards around the start.
  n = 0;
  ASSERT_EQ(GduCopyPathStretch(sq.points.data(), sq.types.data(), sq.count(), 1, 3, 1, 0.5, 0.5, out.data(),
                               types.data(), &n, 1),
            1);
  // The start at (50, 0) is not written: the stretch gives (100, 0), (100, 100) and the cut point
  // (50, 100).
  ASSERT_EQ(n, 3);
  EXPECT_EQ(out[2].x, 50);
  EXPECT_EQ(out[2].y, 100);
  n = 0;
  ASSERT_EQ(GduCopyPathStretch(sq.points.data(), sq.types.data(), sq.count(), 1, 3, 1, 0.5, 0.5, out.data(),
                               types.data(), &n, 0),
            1);
  ASSERT_EQ(n, 3);  // back to (0,0), wrap to the last segment, then to (50, 100) on segment 3
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[1].y, 100);
  EXPECT_EQ(out[2].x, 50);
}

TEST(PathCrossingTest, SquaresMeetTwiceAndTouchesAreDropped) {
  OraclePath a = Square(0, 0, 100, 100), b = Square(50, 50, 150, 150);
  // GduFindPathCrossings takes no capacity, so the array has to hold the maximum.
  std::vector<GduPathCrossing> r(kGduMaxCrossings);
  int n = 0;
  ASSERT_EQ(GduFindPathCrossings(a.points.data(), a.types.data(), a.count(), b.points.data(), b.types.data(),
                                 b.count(), r.data(), &n),
            1);
  // The squares cross at (100, 50) and (50, 100). The outline passes from one side to the other at
  // both, so the filter has to keep them.
  EXPECT_EQ(n, 2);
  GduFilterCrossings(a.points.data(), a.types.data(), a.count(), b.points.data(), b.types.data(), b.count(), r.data(),
                     &n);
  EXPECT_EQ(n, 2);
  // Touching at one corner from outside: found as a meeting, then dropped.
  OraclePath c = Square(100, 100, 200, 200);
  c.types[0] = PATH_MOVE | PATH_CLOSED;
  OraclePath d;
  d.Move(100, 50);
  d.Line(150, 100);
  d.Line(100, 150);
  d.Line(200, 300);
  d.Line(300, 50);
  d.Close();
  ASSERT_EQ(GduFindPathCrossings(a.points.data(), a.types.data(), a.count(), d.points.data(), d.types.data(),
                                 d.count(), r.data(), &n),
            1);
  GduFilterCrossings(a.points.data(), a.types.data(), a.count(), d.points.data(), d.types.data(), d.count(), r.data(),
                     &n);
  // The path meets the square's right edge at (100, 50), but both neighbouring points have x above
  // 100, so it never goes in.
  EXPECT_EQ(n, 0);
}

}  // namespace
