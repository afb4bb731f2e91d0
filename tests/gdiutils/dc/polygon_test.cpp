// Paths into polygons: closed subpaths only, fresh first points, curve
// segment counts, the retry with coarser curves and the size limits.
#include "dcfixture.h"

using namespace gdutest;

namespace {

// GoogleTest builds a new fixture object for each test, so the vectors start zero-filled and the
// counters at 0. What one test converts can't leak into the next.
class PolygonTest : public DcTest {
 protected:
  std::vector<PathPoint> out = std::vector<PathPoint>(kGduPointsA);
  std::vector<int32_t> counts = std::vector<int32_t>(kGduCounts);
  std::vector<int32_t> groups = std::vector<int32_t>(kGduCounts);
  int total = 0, polygons = 0, groupCount = 0, dropped = 0;

  // The outputs land in the fixture's members. Polygons lie back to back in `out` and counts[i] is
  // the size of polygon i, so polygon 1 starts at out[counts[0]].
  void Convert(UdxGdiParams* p, const Path& path) {
    GduPolygonizePath(p, path.types.data(), path.points.data(), path.Count(), out.data(), counts.data(), &total,
                      &polygons, groups.data(), &groupCount, &dropped);
  }
};

TEST_F(PolygonTest, OpenOnlySubpathGivesNoPolygon) {
  UdxGdiParams p = Context(nullptr);
  Path path;
  path.Move(0, 0).Line(100, 0).Line(100, 100);
  Convert(&p, path);
  EXPECT_EQ(0, polygons);
}

TEST_F(PolygonTest, ClosedSubpathIsClosedByItsFirstPoint) {
  UdxGdiParams p = Context(nullptr);
  Path path;
  // Three points go in and four are expected: out[3] has to repeat (0,0), and the 0 in counts[1]
  // ends the list.
  path.Move(0, 0, PATH_CLOSED).Line(100, 0).Line(100, 100, PATH_CLOSED);
  Convert(&p, path);
  ASSERT_EQ(1, polygons);
  ASSERT_EQ(4, counts[0]);
  EXPECT_EQ(0, counts[1]);
  EXPECT_EQ(0, out[3].x);
  EXPECT_EQ(0, out[3].y);
}

TEST_F(PolygonTest, SecondSubpathAtTheSameStartBeginsAtItsNextPoint) {
  UdxGdiParams p = Context(nullptr);
  Path path;
  path.Rect(0, 0, 100, 100);
  // This subpath starts on (0,0), a corner of the square before it. Its polygon is expected to run
  // from (50,0) round to (50,0), so the closing point has to move along with the first one.
  path.Move(0, 0, PATH_CLOSED).Line(50, 0).Line(50, 50).Line(0, 50).Line(0, 0, PATH_CLOSED);
  Convert(&p, path);
  ASSERT_EQ(2, polygons);
  const PathPoint& second = out[counts[0]];
  EXPECT_EQ(50, second.x);
  EXPECT_EQ(0, second.y);
  // Still closed on its own new first point.
  const PathPoint& last = out[counts[0] + counts[1] - 1];
  EXPECT_EQ(50, last.x);
  EXPECT_EQ(0, last.y);
}

TEST_F(PolygonTest, CurveSegmentsFollowTheDeviceSpan) {
  MemoryDC m(10, 10);
  struct Case {
    // The pairs 29/30 and 159/160 sit on either side of a step. Level 2 halves the level 1 count
    // (650 gives 16, not 32), and a high level such as 9 still leaves 2 segments.
    int span, level, segments;
  } cases[] = {{29, 1, 4}, {30, 1, 8}, {159, 1, 8}, {160, 1, 16}, {650, 1, 32},
               {29, 2, 2}, {30, 2, 4},  {650, 2, 16}, {650, 9, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    PathPoint control[4] = {{0, 0}, {c.span / 3, 5}, {2 * c.span / 3, 5}, {c.span, 0}};
    EXPECT_EQ(c.segments, GduCurveSegmentCount(m.surface, control, c.level));
    // A curve of n segments has n + 1 points, so 33 holds the largest case of 32 and
    // flat[c.segments] is the end point.
    PathPoint flat[33];
    EXPECT_EQ(c.segments, GduFlattenCurve(m.surface, control, flat, c.level));
    EXPECT_EQ(0, flat[0].x);
    EXPECT_EQ(c.span, flat[c.segments].x);
  }
}

TEST_F(PolygonTest, CurvesOverflowingTheLimitAreConvertedCoarser) {
  MemoryDC m(10, 10);
  UdxGdiParams p = Context(m.surface);
  // 140 large curves: 32 segments each would be 4480 points.
  Path path;
  path.Move(0, 0, PATH_CLOSED);
  int x = 0;
  for (int i = 0; i < 140; ++i, x += 1000) path.Curve(x + 300, 900, x + 600, 900, x + 1000, 0);
  path.Line(0, -500).Line(0, 0, PATH_CLOSED);
  Convert(&p, path);
  ASSERT_EQ(1, polygons);
  // Halved to 16 segments, the curves give 2240 points. The start, (0,-500) and the closing (0,0)
  // add 3, making 2243.
  EXPECT_EQ(140 * 16 + 3, counts[0]);
  EXPECT_EQ(1, p.flattenLevel);
  EXPECT_EQ(0, dropped);
}

TEST_F(PolygonTest, SinglePolygonAboveTheLimitIsDroppedAndCounted) {
  UdxGdiParams p = Context(nullptr);
  Path path;
  path.Move(0, 0, PATH_CLOSED);
  // Start, 4100 lines and closing line make 4102 points. There are no curves to coarsen here, so a
  // retry can't shorten the polygon.
  for (int i = 1; i <= 4100; ++i) path.Line(i, (i % 2) * 10);
  path.Line(0, 0, PATH_CLOSED);
  Convert(&p, path);
  EXPECT_EQ(0, polygons);
  EXPECT_EQ(1, dropped);
}

TEST_F(PolygonTest, SubpathPastTheScratchIsDroppedNotWrittenPast) {
  UdxGdiParams p = Context(nullptr);
  Path path;
  path.Rect(-100, -100, -50, -50);
  path.Move(0, 0, PATH_CLOSED);
  for (int i = 1; i <= 9000; ++i) path.Line(i, (i % 2) * 10);
  path.Line(0, 0, PATH_CLOSED);
  path.Rect(-200, -200, -150, -150);
  Convert(&p, path);
  // The long subpath is dropped; the small ones around it stay.
  EXPECT_EQ(2, polygons);
  EXPECT_EQ(1, dropped);
  EXPECT_EQ(-100, out[0].x);
  // The second survivor must follow the first directly, with no gap where the long subpath was.
  EXPECT_EQ(-200, out[counts[0]].x);
}

TEST_F(PolygonTest, SpanMarkedMoveStartsANewGroup) {
  UdxGdiParams p = Context(nullptr);
  Path path;
  path.Rect(0, 0, 10, 10);
  path.Rect(20, 0, 30, 10);
  // The mark sits on the move of the third subpath. The fourth has none and joins the group
  // already open, so groups[] holds 2 and 2: polygons per group, not points.
  path.Move(40, 0, PATH_CLOSED | PATH_SPAN).Line(50, 0).Line(50, 10).Line(40, 0, PATH_CLOSED);
  path.Rect(60, 0, 70, 10);
  Convert(&p, path);
  EXPECT_EQ(4, polygons);
  ASSERT_EQ(2, groupCount);
  EXPECT_EQ(2, groups[0]);
  EXPECT_EQ(2, groups[1]);
}

TEST_F(PolygonTest, BoundsFollowTheMapping) {
  MemoryDC m(100, 100);
  PathPoint pts[2] = {{10, 20}, {30, 60}};
  RECT r;
  // Top is the edge that is upper on screen: the smaller y (20) while y runs down, the larger (60)
  // once it runs up.
  GduPointsBounds(m.surface, pts, 2, &r);  // device mapping: y down
  EXPECT_EQ(20, r.top);
  EXPECT_EQ(60, r.bottom);
  m.YUp();
  GduPointsBounds(m.surface, pts, 2, &r);
  EXPECT_EQ(60, r.top);
  EXPECT_EQ(20, r.bottom);
  EXPECT_EQ(10, r.left);
  EXPECT_EQ(30, r.right);
}

TEST_F(PolygonTest, OutlineExtent) {
  // One record is changed step by step, so the order matters: a stretch of 300 turns 100 into 300,
  // and the arrow then makes it 18 times that, 5400. OUTLINE_NONE gives 0 although width, stretch
  // and arrow are still set.
  OutlineRecord o = Outline(100);
  EXPECT_EQ(100, GduOutlineExtent(&o));
  o.nibStretch = 300;
  EXPECT_EQ(300, GduOutlineExtent(&o));
  o.startArrow = 5;
  EXPECT_EQ(5400, GduOutlineExtent(&o));
  o.flags = OUTLINE_NONE;
  EXPECT_EQ(0, GduOutlineExtent(&o));
  EXPECT_EQ(0, GduOutlineExtent(nullptr));
}

}  // namespace
