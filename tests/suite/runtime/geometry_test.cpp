// Curve flattening and path geometry.
#include "suite/runtime/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "suite/runtime/surface.h"

namespace {

const BYTE M = GEO_NODE_MOVE << 6, L = GEO_NODE_LINE << 6, C = GEO_NODE_BEZIER_CONTROL << 6,
           E = GEO_NODE_BEZIER_END << 6, CLOSED = GEO_NODE_CLOSED;

TEST(Geometry, StepCountsByExtent) {
  struct Case {
    int extent, steps;
  } cases[] = {{649, 16}, {650, 32}, {29, 4}, {30, 8}, {159, 8}, {160, 16}, {100000, 32}, {0, 4}};
  for (const Case& c : cases) EXPECT_EQ(GeoCurveSteps32(c.extent), c.steps) << c.extent;
  EXPECT_EQ(GeoCurveSteps(10, 64), 8);
  EXPECT_EQ(GeoCurveSteps(10, 4), 1);  // never fewer than one step
  EXPECT_EQ(GeoCurveStepsForBox32(0, 10, 700, 0), 32);
  EXPECT_EQ(GeoCurveStepsForBox32(0, 200, 10, 0), 16);
}

TEST(Geometry, BoxOfACurveIsNeverEmpty) {
  POINT same[4] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
  RECT r;
  GeoBezierBox(same, &r);
  EXPECT_EQ(r.right - r.left, 1);
  EXPECT_EQ(r.top - r.bottom, 1);
  EXPECT_EQ(GeoBezierSteps32(nullptr, same), 4);
}

TEST(Geometry, StepsFollowTheDeviceSize) {
  // One inch of design units is 96 pixels on the display: a quarter of the
  // maximum there, the whole maximum in design units.
  DrawSurface* s = SurfCreateCompatible(nullptr);
  SurfSetWindowExt(s, 254000, 254000, nullptr);
  SurfSetViewportExt(s, 96, -96, nullptr);
  POINT curve[4] = {{0, 0}, {0, 254000}, {254000, 254000}, {254000, 0}};
  EXPECT_EQ(GeoBezierSteps32(nullptr, curve), 32);
  EXPECT_EQ(GeoBezierSteps32(s, curve), 8);
  SurfDelete(s);
}

TEST(Geometry, SubdivisionHitsTheCurveAtEvenParameters) {
  POINT curve[4] = {{0, 0}, {0, 300}, {300, 300}, {300, 0}};
  POINT two[3];
  ASSERT_EQ(GeoBezierToPoints(curve, two, 2), 2);
  EXPECT_EQ(two[1].x, 150);
  EXPECT_EQ(two[1].y, 225);
  EXPECT_EQ(two[2].x, 300);
  // Every delivered point is the curve at t = i / n, truncated.
  POINT c2[4] = {{-1000, 17}, {3333, -2500}, {-777, 9001}, {4242, 123}};
  for (int n : {1, 4, 8, 32}) {
    std::vector<POINT> out(n + 1);
    ASSERT_EQ(GeoBezierToPoints(c2, out.data(), n), n);
    for (int i = 0; i <= n; ++i) {
      double t = static_cast<double>(i) / n, u = 1 - t;
      double x = u * u * u * c2[0].x + 3 * u * u * t * c2[1].x + 3 * u * t * t * c2[2].x + t * t * t * c2[3].x;
      double y = u * u * u * c2[0].y + 3 * u * u * t * c2[1].y + 3 * u * t * t * c2[2].y + t * t * t * c2[3].y;
      EXPECT_NEAR(out[i].x, std::trunc(x), 1) << n << ":" << i;
      EXPECT_NEAR(out[i].y, std::trunc(y), 1) << n << ":" << i;
    }
  }
  // Not a power of two: the first n + 1 ends of the next finer split.
  POINT three[4], four[5];
  GeoBezierToPoints(c2, three, 3);
  GeoBezierToPoints(c2, four, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(three[i].x, four[i].x);
  EXPECT_EQ(GeoBezierToPoints(c2, four, -1), -1);
}

BOOL Refuse(SIZE_T) { return FALSE; }

TEST(Geometry, SubdivisionWithoutMemoryWritesNothing) {
  POINT curve[4] = {{0, 0}, {0, 300}, {300, 300}, {300, 0}};
  POINT out[5] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}, {7, 7}};
  SurfSetAllocHookForTests(Refuse);
  EXPECT_EQ(GeoBezierToPoints(curve, out, 4), -1);
  POINT path[] = {{0, 0}, {0, 300}, {300, 300}, {300, 0}};
  BYTE types[] = {M, C, C, E};
  EXPECT_EQ(GeoPathLength32(path, types, 4), -1);
  SurfSetAllocHookForTests(nullptr);
  EXPECT_EQ(out[0].x, 7);
}

TEST(Geometry, PathLength) {
  POINT pts[] = {{0, 0}, {3, 4}, {3, 5}};
  BYTE types[] = {M, L, L};
  EXPECT_EQ(GeoPathLength32(pts, types, 3), 6);
  // A straight "curve" of evenly spaced nodes measures its chord, and the
  // line after it is measured too.
  POINT curve[] = {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {300, 40}};
  BYTE ctypes[] = {M, C, C, E, L};
  EXPECT_EQ(GeoPathLength32(curve, ctypes, 5), 340);
  // A curve cut short by the end of the path is left out.
  EXPECT_EQ(GeoPathLength32(curve, ctypes, 3), 0);
}

TEST(Geometry, PointCounts) {
  POINT pts[] = {{0, 0}, {10, 0}, {0, 0}, {0, 700}, {700, 700}, {700, 0}, {9, 9}};
  struct Case {
    std::vector<BYTE> types;
    int want;
  } cases[] = {
      {{M, M}, 0},
      {{M, L, L}, 3},
      {{M, L, M, C, C, E}, 2 + 1 + 32},
      {{M, L, M, C, C, E, L}, 2 + 1 + 32 + 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GeoCountPathPoints32(nullptr, pts, c.types.data(), static_cast<int>(c.types.size())), c.want)
        << c.types.size();
}

TEST(Geometry, SegmentAgainstRectangle) {
  RECT r{0, 10, 10, 0};
  struct Case {
    POINT a, b;
    BOOL hit;
  } cases[] = {
      {{8, 15}, {15, 8}, 0},   // the ranges overlap but every corner lies on one side
      {{5, 15}, {5, -5}, 1},
      {{20, 20}, {30, 30}, 0},
      {{-5, 5}, {15, 5}, 1},
      {{10, 10}, {20, 20}, 1},  // touching a corner
  };
  for (const Case& c : cases) EXPECT_EQ(GeoSegmentHitsRect(c.a, c.b, &r), c.hit) << c.a.x << "," << c.a.y;
}

TEST(Geometry, SegmentCrossings) {
  LONG x = 0, y = 0;
  EXPECT_EQ(GeoSegmentIntersect(0, 0, 10, 10, 0, 10, 10, 0, &x, &y), 1);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(GeoSegmentIntersect(0, 0, 10, 0, 5, 0, 15, 0, &x, &y), 0);  // collinear: parallel
  EXPECT_EQ(GeoSegmentIntersect(0, 0, 10, 0, 0, 5, 10, 5, &x, &y), 0);
  EXPECT_EQ(GeoSegmentIntersect(0, 0, 10, 0, 10, -5, 10, 5, &x, &y), 1);  // meeting at an end
  EXPECT_EQ(x, 10);
  EXPECT_EQ(GeoSegmentIntersect(0, 0, 4, 4, 0, 10, 10, 0, &x, &y), 0);  // the lines cross past the segment
  // The general form can take a segment as an unbounded line.
  double s, t;
  EXPECT_EQ(GeoSegmentIntersectEx(0, 0, 4, 4, 0, 10, 10, 0, GEO_ISECT_LINE1, &x, &y, &s, &t), 1);
  EXPECT_EQ(x, 5);
  EXPECT_DOUBLE_EQ(s, 1.25);
  EXPECT_DOUBLE_EQ(t, 0.5);
}

TEST(Geometry, PolygonArea) {
  POINT ccw[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  EXPECT_EQ(GeoPolygonArea2(ccw, 5), -2.0);
  POINT cw[] = {{0, 0}, {0, 3}, {4, 3}, {4, 0}, {0, 0}};
  EXPECT_EQ(GeoPolygonArea2(cw, 5), 24.0);
  EXPECT_EQ(GeoPolygonArea2(ccw, 4), -2.0);  // no closing edge is added, and the last one adds 0 here
}

// A path of closed squares (each repeating its first point) around (0, 0).
struct Path {
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  int Square(LONG half, bool closed = true) {
    int start = static_cast<int>(pts.size());
    POINT c[] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}, {-half, -half}};
    for (int i = 0; i < 5; ++i) {
      pts.push_back(c[i]);
      types.push_back(i == 0 ? static_cast<BYTE>(M | (closed ? CLOSED : 0)) : L);
    }
    return start;
  }
  int Circle(LONG r) {
    // Four curves approximating a circle, counter-clockwise from (r, 0).
    int start = static_cast<int>(pts.size());
    LONG k = r * 552 / 1000;
    POINT c[] = {{r, 0}, {r, k}, {k, r}, {0, r}, {-k, r}, {-r, k}, {-r, 0},
                 {-r, -k}, {-k, -r}, {0, -r}, {k, -r}, {r, -k}, {r, 0}};
    for (int i = 0; i < 13; ++i) {
      pts.push_back(c[i]);
      types.push_back(i == 0 ? static_cast<BYTE>(M | CLOSED) : (i % 3 == 0 ? E : C));
    }
    return start;
  }
  BOOL Inside(int start) { return GeoIsSubpathInside(pts.data(), types.data(), static_cast<int>(pts.size()), start); }
};

TEST(Geometry, HolesAndOutlines) {
  Path p;
  int outer = p.Square(100), hole = p.Square(50), island = p.Square(20);
  EXPECT_EQ(p.Inside(outer), 0);
  EXPECT_EQ(p.Inside(hole), 1);
  EXPECT_EQ(p.Inside(island), 0);  // inside two contours: even
  EXPECT_EQ(GeoSubpathLength(p.types.data(), hole, static_cast<int>(p.types.size())), 5);
}

TEST(Geometry, OpenSubpathsDoNotNest) {
  Path p;
  p.Square(100, false);
  int hole = p.Square(50);
  EXPECT_EQ(p.Inside(hole), 0);
}

TEST(Geometry, CurvedOutlinesNest) {
  Path p;
  p.Circle(1000);
  int hole = p.Square(100);
  EXPECT_EQ(p.Inside(hole), 1);
  Path q;
  int circle = q.Circle(50);
  q.Square(1000);
  EXPECT_EQ(q.Inside(circle), 1);
}

TEST(Geometry, ARayThroughAVertexCountsOnce) {
  // A diamond whose top vertex lies straight above the hole's first point.
  Path p;
  POINT d[] = {{0, -100}, {100, 0}, {0, 100}, {-100, 0}, {0, -100}};
  for (int i = 0; i < 5; ++i) {
    p.pts.push_back(d[i]);
    p.types.push_back(i == 0 ? static_cast<BYTE>(M | CLOSED) : L);
  }
  int start = static_cast<int>(p.pts.size());
  POINT h[] = {{0, -10}, {10, 0}, {0, 10}, {-10, 0}, {0, -10}};
  for (int i = 0; i < 5; ++i) {
    p.pts.push_back(h[i]);
    p.types.push_back(i == 0 ? static_cast<BYTE>(M | CLOSED) : L);
  }
  EXPECT_EQ(p.Inside(start), 1);
}

TEST(Geometry, SortInts) {
  int v[] = {5, -3, 9, 0, -3, 2147483647, -2147483647 - 1};
  GeoSortInts(v, 7);
  for (int i = 1; i < 7; ++i) EXPECT_LE(v[i - 1], v[i]);
  EXPECT_EQ(v[0], -2147483647 - 1);
}

}  // namespace
