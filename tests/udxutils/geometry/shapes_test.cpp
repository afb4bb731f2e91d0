// Shape paths, Bezier flattening and the polygons of paths.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "udxutils/udxbase.h"
#include "udxutils/udxgeom.h"

namespace {

std::vector<int> Types(const BYTE* t, int n) { return std::vector<int>(t, t + n); }

TEST(EllipsePath, FullTurnFromZero) {
  POINT p[32];
  BYTE t[32];
  ASSERT_EQ(UdxEllipsePath(0, 0, 512, 512, 0, 0, 0, 0, 1, 0, 0, 32, p, t), 13);
  EXPECT_EQ(Types(t, 13), (std::vector<int>{0x2C, 0xC0, 0xC0, 0xA0, 0xC0, 0xC0, 0xA0, 0xC0, 0xC0, 0xA0, 0xC0,
                                            0xC0, 0xA8}));
  // Radius 256 in a 512-wide box: the quarter points sit on the axes.
  EXPECT_EQ(p[0].x, 256);
  EXPECT_EQ(p[0].y, 0);
  EXPECT_EQ(p[3].x, 0);
  EXPECT_EQ(p[3].y, 256);
  EXPECT_EQ(p[12].x, 256);
  // The handle length of a quarter: 256 x 4/3 x tan(22.5 degrees), truncated.
  EXPECT_EQ(p[1].x, 256);
  EXPECT_EQ(p[1].y, 141);
}

TEST(EllipsePath, PieArcAndAngles) {
  POINT p[40];
  BYTE t[40];
  ASSERT_EQ(UdxEllipsePath(0, 0, 512, 512, 0, 0, 0, 90000000, 1, 1, 0, 40, p, t), 6);
  EXPECT_EQ(Types(t, 6), (std::vector<int>{0x08, 0x44, 0xC0, 0xC0, 0x84, 0x48}));
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[5].x, 0);
  EXPECT_EQ(p[5].y, 0);

  // 45 to 405 degrees: cut at 90, 180, 270 and 360: five segments.
  EXPECT_EQ(UdxEllipsePath(0, 0, 512, 512, 0, 0, 45000000, 405000000, 1, 0, 0, 40, p, t), 16);
  // A start of -1 is 359,999,999: a sliver up to 360, then the quarter.
  ASSERT_EQ(UdxEllipsePath(0, 0, 512, 512, 0, 0, -1, 90000000, 1, 0, 0, 40, p, t), 7);
  POINT q[40];
  BYTE u[40];
  ASSERT_EQ(UdxEllipsePath(0, 0, 512, 512, 0, 0, 359999999, 90000000, 1, 0, 0, 40, q, u), 7);
  EXPECT_EQ(std::memcmp(p, q, 7 * sizeof(POINT)), 0);
  // Capacity: below 6, or below what the arc needs, gives 0.
  EXPECT_EQ(UdxEllipsePath(0, 0, 512, 512, 0, 0, 0, 0, 1, 0, 0, 5, p, t), 0);
  EXPECT_EQ(UdxEllipsePath(0, 0, 512, 512, 0, 0, 0, 0, 1, 0, 0, 12, p, t), 0);
}

TEST(EllipsePath, RingAndDirection) {
  POINT p[40];
  BYTE t[40];
  int n = UdxEllipsePath(0, 0, 512, 512, 256, 256, 0, 0, 1, 0, 0, 40, p, t);
  ASSERT_EQ(n, 26);
  EXPECT_EQ(t[13] & 0xC0, 0x00);  // the inner contour is a second subpath
  EXPECT_EQ(t[13] & 0x30, 0);
  EXPECT_EQ(t[25] & 0xC8, 0x88);
  EXPECT_EQ(p[13].x, 128);        // scaled by one half
  // Without keep-direction a plain arc runs the other way.
  POINT r[40];
  BYTE rt[40];
  ASSERT_EQ(UdxEllipsePath(0, 0, 512, 512, 0, 0, 0, 90000000, 0, 0, 0, 40, r, rt), 4);
  EXPECT_EQ(r[0].x, 0);
  EXPECT_EQ(r[0].y, 256);
  EXPECT_EQ(r[3].x, 256);
}

TEST(ShapePaths, RotationDirections) {
  // A rectangle turns counter-clockwise for a positive angle.
  POINT p[17];
  BYTE t[17];
  ASSERT_EQ(UdxRectanglePath(0, 0, 2000, 1000, 0, 30000000, 17, p, t), 5);
  EXPECT_EQ(p[0].x, -615);
  EXPECT_EQ(p[0].y, -932);
  EXPECT_EQ(p[1].x, 1116);
  EXPECT_EQ(p[1].y, 67);
  // An ellipse turns clockwise: its 0-degree point goes below the x axis.
  POINT e[16];
  BYTE et[16];
  ASSERT_EQ(UdxEllipsePath(0, 0, 512, 512, 0, 0, 0, 0, 1, 0, 30000000, 16, e, et), 13);
  EXPECT_EQ(e[0].x, 222);
  EXPECT_EQ(e[0].y, -127);
}

TEST(ShapePaths, RectangleSizes) {
  POINT p[17];
  BYTE t[17];
  EXPECT_EQ(UdxRectanglePath(100, 100, 50, 40, 0, 0, 5, p, t), 5);
  EXPECT_EQ(Types(t, 5), (std::vector<int>{0x0C, 0x44, 0x44, 0x44, 0x48}));
  EXPECT_EQ(p[0].x, 75);
  EXPECT_EQ(p[0].y, 80);
  EXPECT_EQ(p[2].x, 125);
  EXPECT_EQ(p[2].y, 120);
  EXPECT_EQ(UdxRectanglePath(0, 0, 50, 40, 1, 0, 16, p, t), 0);
  ASSERT_EQ(UdxRectanglePath(0, 0, 200, 200, 20, 0, 17, p, t), 17);
  EXPECT_EQ(t[0], 0x1C);
  EXPECT_EQ(t[16], 0x98);
  EXPECT_EQ(p[0].x, -79);  // (ex, 0) placed: trunc(-100 + 20 + 0.5)
  EXPECT_EQ(p[2].x, 100 - 9);
}

TEST(Bezier, StepCountByDeviceSize) {
  struct Case {
    int width, quality, steps;
  } cases[] = {{649, 1, 16}, {650, 1, 32}, {650, 3, 8}, {159, 1, 8}, {160, 1, 16},
               {29, 1, 4},   {30, 1, 8},   {10, 3, 2},  {10, 9, 2}};
  for (auto c : cases) {
    POINT curve[4] = {{0, 0}, {c.width, 5}, {0, 10}, {c.width / 2, 0}};
    EXPECT_EQ(UdxBezierStepCount(nullptr, curve, c.quality), c.steps) << c.width;
    // On the driver base a device unit is 2,540 design units.
    UdxDriver driver(nullptr);
    POINT big[4] = {{0, 0}, {c.width * 2540, 0}, {0, 0}, {0, 0}};
    EXPECT_EQ(UdxBezierStepCount(&driver, big, c.quality), c.steps) << c.width;
    UdxBezierConverter conv = UdxBezierConverterFor(&driver);
    EXPECT_EQ(UdxBezierStepCountEx(&conv, big, c.quality), c.steps) << c.width;
  }
}

TEST(Bezier, EvaluateHitsTheCurvePoints) {
  POINT line[4] = {{0, 0}, {100, 0}, {200, 0}, {300, 0}};
  POINT out[33];
  ASSERT_EQ(UdxBezierEvaluate(line, out, 4), 4);
  for (int k = 0; k <= 4; ++k) EXPECT_EQ(out[k].x, 75 * k);
  POINT curve[4] = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
  ASSERT_EQ(UdxBezierEvaluate(curve, out, 32), 32);
  EXPECT_EQ(out[16].x, 500);
  EXPECT_EQ(out[16].y, 750);
  EXPECT_EQ(out[32].x, 1000);
  EXPECT_EQ(out[32].y, 0);
}

struct PolyOut {
  std::vector<POINT> points = std::vector<POINT>(kUdxPolygonTotal);
  std::vector<int32_t> counts = std::vector<int32_t>(kUdxPolygonCounts);
  std::vector<int32_t> groups = std::vector<int32_t>(kUdxPolygonCounts);
  UdxPolygonOutput out{points.data(), counts.data(), 0, 0, groups.data(), 0};
};

TEST(PathToPolygons, ClosesAndRotatesRepeatedStarts) {
  POINT p[7] = {{0, 0}, {100, 0}, {0, 100}, {0, 0}, {-100, 0}, {0, -100}, {0, 0}};
  BYTE t[7] = {0x00, 0x40, 0x40, 0x00, 0x40, 0x40, 0x48};
  PolyOut o;
  ASSERT_EQ(UdxPathToPolygons(nullptr, t, p, 6, 1, &o.out), 1);
  // No closed flag in the first six nodes: polygons made, count 0.
  EXPECT_EQ(o.out.polygonCount, 0);
  ASSERT_EQ(o.counts[0], 4);
  EXPECT_EQ(o.points[3].x, 0);  // closed by repeating the start
  EXPECT_EQ(o.points[3].y, 0);
  ASSERT_EQ(o.counts[1], 4);
  // The second polygon started at (0, 0) too: rotated to start at (-100, 0).
  EXPECT_EQ(o.points[4].x, -100);
  EXPECT_EQ(o.points[7].x, -100);
  EXPECT_EQ(o.counts[2], 0);
  ASSERT_EQ(UdxPathToPolygons(nullptr, t, p, 7, 1, &o.out), 1);
  EXPECT_EQ(o.out.polygonCount, 2);
  EXPECT_EQ(o.out.pointCount, 8);
}

TEST(PathToPolygons, HoldsTheLimits) {
  // One subpath of 5,000 line points: at most 4,000.
  std::vector<POINT> p(5000);
  std::vector<BYTE> t(5000, 0x40);
  for (int i = 0; i < 5000; ++i) p[i] = {i, (i * 7) % 13};
  t[0] = 0x00;
  t[4999] = 0x48;
  PolyOut o;
  ASSERT_EQ(UdxPathToPolygons(nullptr, t.data(), p.data(), 5000, 1, &o.out), 1);
  EXPECT_LE(o.counts[0], kUdxPolygonMax);
  EXPECT_GT(o.counts[0], 3000);

  // Four closed subpaths of 3,500 points: the fourth does not fit in 12,000.
  std::vector<POINT> q;
  std::vector<BYTE> u;
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 3500; ++i) {
      q.push_back({s * 100000 + i, (i % 2) * 50});
      u.push_back(i == 0 ? 0x00 : i == 3499 ? 0x48 : 0x40);
    }
  ASSERT_EQ(UdxPathToPolygons(nullptr, u.data(), q.data(), static_cast<int32_t>(q.size()), 1, &o.out), 1);
  EXPECT_EQ(o.out.polygonCount, 3);
  EXPECT_LE(o.out.pointCount, kUdxPolygonTotal);
}

TEST(PathToPolygons, FlattensCurvesAndCountsGroups) {
  POINT p[8] = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {5000, 0}, {6000, 0}, {6000, 1000}, {5000, 0}};
  BYTE t[8] = {0x00, 0xC0, 0xC0, 0x88, 0x02, 0x40, 0x40, 0x48};
  PolyOut o;
  ASSERT_EQ(UdxPathToPolygons(nullptr, t, p, 8, 1, &o.out), 1);
  EXPECT_EQ(o.out.polygonCount, 2);
  EXPECT_EQ(o.counts[0], 32 + 1 + 1);  // the curve's 33 points, closed
  EXPECT_EQ(o.out.groupCount, 2);
  EXPECT_EQ(o.groups[0], 1);
  EXPECT_EQ(o.groups[1], 1);
}

}  // namespace
