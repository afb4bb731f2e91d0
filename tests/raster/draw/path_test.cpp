// Paths: flattening, stroking, the scan-line fill and its rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "raster/rbdrawint.h"
#include "tests/raster/draw/draw_fixture.h"

namespace {

using drawtest::Bitmap;
using drawtest::Context;
using drawtest::Grey;
using drawtest::Make;
using drawtest::PixelSet;
using drawtest::Row;

// Draws paths and polygons into small bitmaps and checks flattening, stroking, both fill rules and
// the faster fills. Path gathers points and node codes and hands them on as a RasterPath, which
// the path tests pass to the drawing calls. The polygon tests skip paths and give points straight
// to the pixel fill, judging it by plain geometry or by a slower route that must give the same
// bytes. Those comparisons also demand that enough was painted, since two empty bitmaps would
// agree.
struct Path {
  std::vector<RasterPoint> points;
  std::vector<uint32_t> codes;
  // Keeps both vectors the same length, which Get relies on when it reports a single count, and
  // returns the object so that calls can be chained.
  Path& Add(int x, int y, uint32_t code) {
    points.push_back({x, y});
    codes.push_back(code);
    return *this;
  }
  // The result points into the vectors. Keep this object alive while it is used and call Get again
  // after another Add, since growth can move the storage.
  RasterPath Get() const {
    return {static_cast<int32_t>(points.size()), points.data(), codes.data()};
  }
};

// Closing is a flag joined to a node's kind, so L | Z is a line node that also ends its subpath.
const uint32_t M = RASTER_NODE_MOVE, L = RASTER_NODE_LINE, C = RASTER_NODE_CONTROL,
               E = RASTER_NODE_CURVE_END, Z = RASTER_NODE_CLOSE;

TEST(PathFill, TriangleFillsEdgesAndSpansButNotALonePeak) {
  Context c;
  drawtest::SetUniform(c, Grey(200));
  Bitmap b(Make(RASTER_GREY, 16, 14));
  Path p;
  p.Add(2, 2, M).Add(12, 2, L).Add(7, 10, L | Z);
  RasterPath path = p.Get();
  ASSERT_EQ(RasterDrawPath(c, b, &path), 1);
  EXPECT_EQ(Row(b, 10)[7], 0);   // the peak
  EXPECT_EQ(Row(b, 9)[7], 200);  // just below it
  for (int x = 2; x <= 12; ++x) EXPECT_EQ(Row(b, 2)[x], 200) << x;  // the base edge
  EXPECT_EQ(Row(b, 5)[7], 200);
  // The left edge reaches 2 + 3 x 5/8 = 3.875 on row 5, so column 2 lies outside.
  EXPECT_EQ(Row(b, 5)[2], 0);
  EXPECT_EQ(Row(b, 1)[7], 0);
  // Every row between base and peak is one unbroken run.
  for (int y = 2; y < 10; ++y) {
    int first = -1, last = -1, count = 0;
    for (int x = 0; x < 16; ++x)
      if (Row(b, y)[x]) {
        if (first < 0) first = x;
        last = x;
        ++count;
      }
    // A gap between the edges and the inside would make the count smaller than the width of the
    // run.
    EXPECT_EQ(count, last - first + 1) << y;
  }
}

// Two squares as two subpaths: (winding rule, inner square reversed, hole).
TEST(PathFill, NestedSquaresUnderBothRules) {
  // Rule 0 counts crossings, so the inner square is a hole whichever way it runs. Rule 1 sums
  // directions: the same direction gives 2 and stays filled, the opposite one gives 0 and leaves a
  // hole.
  struct Case {
    int rule;
    bool reversed;
    bool hole;
  } cases[] = {{0, false, true}, {0, true, true}, {1, false, false}, {1, true, true}};
  for (const Case& k : cases) {
    Context c;
    drawtest::SetUniform(c, Grey(255), k.rule);
    Bitmap b(Make(RASTER_GREY, 20, 20));
    Path p;
    p.Add(2, 2, M).Add(17, 2, L).Add(17, 17, L).Add(2, 17, L | Z);
    if (k.reversed)
      p.Add(7, 7, M).Add(7, 12, L).Add(12, 12, L).Add(12, 7, L | Z);
    else
      p.Add(7, 7, M).Add(12, 7, L).Add(12, 12, L).Add(7, 12, L | Z);
    RasterPath path = p.Get();
    ASSERT_EQ(RasterDrawPath(c, b, &path), 1);
    EXPECT_EQ(Row(b, 9)[9] == 0, k.hole) << k.rule << " " << k.reversed;
    // A pixel in the ring between the squares, inside under both rules.
    EXPECT_EQ(Row(b, 4)[4], 255);
  }
}

TEST(PathDraw, OpenPathIsFilledByNothingAndStrokedWithAnOutlineStyle) {
  Path p;
  p.Add(1, 1, M).Add(8, 1, L).Add(8, 6, L);
  RasterPath path = p.Get();
  Context c;
  drawtest::SetUniform(c, Grey(255));
  Bitmap b(Make(RASTER_GREY, 10, 10));
  // Nothing to fill is still a success, so the result has to be checked together with the pixels.
  EXPECT_EQ(RasterDrawPath(c, b, &path), 1);
  EXPECT_TRUE(drawtest::Painted(b).empty());
  drawtest::SetOutline(c);
  ColourRecord white = Grey(255);
  RasterSwapSecondColour(nullptr, c, &white);
  EXPECT_EQ(RasterDrawPath(c, b, &path), 1);
  EXPECT_EQ(drawtest::Painted(b).size(), 7u + 5u);  // two lines, last point left out
  // A context whose style is missing strokes as well.
  Bitmap m(Make(RASTER_GREY, 10, 10));
  // Setting a style hands back the previous one, which the caller must free.
  RasterFreeFill(RasterSetFillStyle(c, nullptr));
  EXPECT_EQ(RasterDrawPath(c, m, &path), 1);
  EXPECT_EQ(drawtest::Painted(m), drawtest::Painted(b));
}

TEST(PathStroke, ThreePointsDrawTwoLinesWithoutTheLastPointOrAClosingLine) {
  Context c;
  ColourRecord white = Grey(255);
  RasterSwapSecondColour(nullptr, c, &white);
  Bitmap b(Make(RASTER_GREY, 10, 10));
  Path p;
  p.Add(1, 1, M).Add(6, 1, L).Add(6, 6, L | Z);
  RasterPath path = p.Get();
  ASSERT_EQ(RasterStrokePath(c, b, &path), 1);
  PixelSet s = drawtest::Painted(b);
  // Columns 1 to 5 of row 1, then rows 1 to 5 of column 6. Each line leaves out its end and the
  // next begins there, so the shared corner is painted once and only the final point is missing.
  EXPECT_EQ(s.size(), 10u);
  EXPECT_FALSE(s.count({6, 6}));
  EXPECT_FALSE(s.count({3, 3}));  // no diagonal back to the start
  RasterPoint at;
  RasterGetPosition(&at, c);
  // The stroke leaves the position at the start of the path, not at the last point drawn.
  EXPECT_EQ(at.x, 1);
  EXPECT_EQ(at.y, 1);
}

TEST(PathFlatten, CurveSegmentsFollowTheExtentAndMoveRunsKeepTheLast) {
  RasterPoint wide[4] = {{0, 0}, {700, 0}, {700, 10}, {0, 10}};
  RasterPoint narrow[4] = {{0, 0}, {20, 3}, {20, 8}, {0, 5}};
  // The number of segments grows with the extent of the four points: 700 units wide gives 32, 20
  // units wide gives 4.
  EXPECT_EQ(RasterBezierSegmentCount(wide), 32);
  EXPECT_EQ(RasterBezierSegmentCount(narrow), 4);
  Context c;
  Path p;
  p.Add(0, 0, M).Add(700, 0, C).Add(700, 10, C).Add(0, 10, E);
  RasterPath path = p.Get();
  RasterPointList* list = RasterFlattenPath(c, &path);
  ASSERT_NE(list, nullptr);
  // The start, 31 points along the curve and its end make the 32 segments counted above.
  EXPECT_EQ(list->count, 1 + 31 + 1);
  // After flattening the curve's end is an ordinary line node, so users of the list need not know
  // curves.
  EXPECT_EQ(list->codes[list->count - 1] & RASTER_NODE_KIND, RASTER_NODE_LINE);
  // The caller owns the list and frees it.
  RasterFreePointList(list);
  Path q;
  q.Add(0, 0, M).Add(5, 5, M).Add(9, 9, L).Add(9, 0, L);
  RasterPath qp = q.Get();
  list = RasterFlattenPath(c, &qp);
  ASSERT_NE(list, nullptr);
  // Of two moves in a row only the second starts a subpath, so (0, 0) disappears and three of the
  // four points remain.
  EXPECT_EQ(list->count, 3);
  EXPECT_EQ(list->points[0].x, 5);
  RasterFreePointList(list);
}

TEST(PathFlatten, ACurveEndWithoutTwoControlsDrawsNothing) {
  Path bad;
  bad.Add(1, 1, M).Add(5, 8, C).Add(9, 1, E).Add(9, 9, L | Z);
  RasterPath path = bad.Get();
  Context c;
  ColourRecord white = Grey(255);
  RasterSwapSecondColour(nullptr, c, &white);
  Bitmap b(Make(RASTER_GREY, 10, 10));
  // The faulty curve fails the whole path: the good line to (9, 9) is not painted either. The call
  // is repeated with a uniform style so that filling is covered too.
  EXPECT_EQ(RasterDrawPath(c, b, &path), 0);
  drawtest::SetUniform(c, Grey(255));
  EXPECT_EQ(RasterDrawPath(c, b, &path), 0);
  EXPECT_TRUE(drawtest::Painted(b).empty());
}

// Triangles with far vertices: the fill entering the bitmap's rows paints
// exactly what the walk over every row paints.
TEST(PolygonFill, FarVerticesPaintWhatTheWholeWalkPaints) {
  std::mt19937 rng(105);
  std::uniform_int_distribution<int> near(-10, 74);
  std::vector<std::vector<RasterPoint>> shapes = {
      {{1000000, 1000000}, {3, 5}, {60, 2}},
      {{-1000000, 40}, {50, -999999}, {30, 60}},
      {{10, 10}, {700000, 30}, {20, 900000}}};
  // Kept to two million because the reference fill visits each row of the triangle, so its time
  // grows with the height.
  std::uniform_int_distribution<int> far(-2000000, 2000000);
  for (int i = 0; i < 12; ++i)
    shapes.push_back({{far(rng), far(rng)}, {near(rng), near(rng)}, {near(rng), near(rng)}});
  for (const auto& pts : shapes)
    for (int rule : {0, 1}) {
      Context c;
      drawtest::SetUniform(c, Grey(255), rule);
      // Under XOR a pixel painted twice (by two bands) would show.
      if (rule == 1) RasterSetDisplayRop(c, 4);
      Bitmap quick(Make(RASTER_GREY, 64, 64)), whole(Make(RASTER_GREY, 64, 64));
      // The last argument chooses the route: false lets the fill enter at the bitmap's rows, true
      // walks all rows and serves as the reference.
      ASSERT_EQ(RasterFillPolygonPixelsEx(c, quick, pts.data(), 3, nullptr, 0, rule, false), 1);
      ASSERT_EQ(RasterFillPolygonPixelsEx(c, whole, pts.data(), 3, nullptr, 0, rule, true), 1);
      ASSERT_EQ(drawtest::Bytes(quick), drawtest::Bytes(whole)) << pts[0].x << "," << pts[0].y;
    }
  // The first one does reach the bitmap.
  Context c;
  // Equal bytes would also come from two blank bitmaps, so the first shape must paint more than
  // 100 pixels.
  drawtest::SetUniform(c, Grey(255));
  Bitmap b(Make(RASTER_GREY, 64, 64));
  RasterFillPolygonPixels(c, b, shapes[0].data(), 3, nullptr, 0);
  EXPECT_GT(drawtest::Painted(b).size(), 100u);
}

// Random triangles against geometry: every pixel whose centre lies more than
// a pixel inside is painted, and no painted pixel lies more than a pixel
// outside.
double SegmentDistance(double px, double py, const RasterPoint& a, const RasterPoint& b) {
  double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  // Clamping keeps the nearest point on the segment: beyond an end the distance is to that end. A
  // segment of zero length is treated as its first point, which avoids dividing by zero.
  double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

TEST(PolygonFill, TrianglesCoverTheirInsideAndNothingFarOutside) {
  std::mt19937 rng(1050);
  std::uniform_int_distribution<int> d(-20, 220);
  for (int i = 0; i < 60; ++i) {
    RasterPoint t[3] = {{d(rng), d(rng)}, {d(rng), d(rng)}, {d(rng), d(rng)}};
    Context c;
    // The rule alternates between rounds. One triangle has the same inside under both, so a single
    // geometric test serves.
    drawtest::SetUniform(c, Grey(255), i & 1);
    Bitmap b(Make(RASTER_GREY, 200, 200));
    ASSERT_EQ(RasterFillPolygonPixels(c, b, t, 3, nullptr, i & 1), 1);
    // Twice the signed area. Zero means the corners lie on one line and no pixel counts as inside.
    double area = (t[1].x - t[0].x) * double(t[2].y - t[0].y) -
                  (t[2].x - t[0].x) * double(t[1].y - t[0].y);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        double edge = 1e9;
        int sign = 0;
        for (int k = 0; k < 3; ++k) {
          const RasterPoint& a = t[k];
          const RasterPoint& e = t[(k + 1) % 3];
          edge = std::min(edge, SegmentDistance(x, y, a, e));
          double cross = (e.x - a.x) * double(y - a.y) - (e.y - a.y) * double(x - a.x);
          // Each edge adds 1 or -1 for the side the pixel is on. A total of 3 or -3 means inside,
          // for either direction of the corners.
          sign += (cross > 0) - (cross < 0);
        }
        bool inside = area != 0 && (sign == 3 || sign == -3);
        bool painted = Row(b, y)[x] != 0;
        // Pixels within one pixel of an edge are left undecided, because edge pixels are painted
        // by the line walk and not by their centres.
        if (edge > 1.0) {
          ASSERT_EQ(painted, inside) << i << ": " << x << "," << y;
        }
      }
  }
}

TEST(PolygonFill, MoreCrossingsThanARowHoldsFails) {
  // A comb whose teeth cross row 5 5,200 times.
  std::vector<RasterPoint> pts;
  // The 5,200 points give 5,199 edges between neighbours and one closing edge, and each runs
  // between rows 0 and 10, so each crosses row 5.
  for (int i = 0; i < 2600; ++i) {
    pts.push_back({2 * i, 0});
    pts.push_back({2 * i + 1, 10});
  }
  Context c;
  drawtest::SetUniform(c, Grey(255));
  Bitmap b(Make(RASTER_GREY, 5300, 12));
  EXPECT_EQ(RasterFillPolygonPixels(c, b, pts.data(), static_cast<int>(pts.size()), nullptr, 0), 0);
  pts.resize(4000);  // 4,000 crossings fit
  Bitmap ok(Make(RASTER_GREY, 5300, 12));
  EXPECT_EQ(RasterFillPolygonPixels(c, ok, pts.data(), static_cast<int>(pts.size()), nullptr, 0), 1);
}

TEST(Path, TrapezoidSumIsTwiceTheAreaUnderThePolyline) {
  RasterPoint p[3] = {{0, 2}, {4, 2}, {6, 0}};
  // Each step adds its width times the sum of its two heights: 4 x (2 + 2) = 16 and 2 x (2 + 0) =
  // 4, together 20, twice the area 10.
  EXPECT_EQ(RasterTrapezoidSum(p, 3), 2 * (8 + 2));
}

TEST(Bezier, CurveEndsAtItsEndAndKeepsThePositionAtItsStart) {
  Context c;
  ColourRecord white = Grey(255);
  RasterSwapSecondColour(nullptr, c, &white);
  Bitmap b(Make(RASTER_GREY, 40, 40));
  RasterPoint s{2, 2}, c1{10, 35}, c2{30, 35}, e{37, 3};
  ASSERT_EQ(RasterBezier(c, b, &s, &c1, &c2, &e), 1);
  EXPECT_EQ(Row(b, 2)[2], 255);
  EXPECT_EQ(Row(b, 3)[37], 255);
  RasterPoint at;
  RasterGetPosition(&at, c);
  // Drawing the curve leaves the position at its start, unlike RasterLine, which moves it to the
  // end.
  EXPECT_EQ(at.x, 2);
  EXPECT_EQ(at.y, 2);
  // Around the middle of the curve (26.25 high at t = 0.5).
  int top = -1;
  // Halfway along, x is (2 + 3 x 10 + 3 x 30 + 37) / 8 = 19.875, hence columns 19 and 20. The scan
  // runs downwards from the top row so that it stops at the highest painted pixel.
  for (int y = 39; y >= 0 && top < 0; --y)
    if (Row(b, y)[19] || Row(b, y)[20]) top = y;
  EXPECT_NEAR(top, 26, 1);
}

}  // namespace

namespace {

// Random polygons of many vertices (crossing themselves, with horizontal
// runs, repeated points and far vertices), one or several subpaths: the fill
// of an opaque colour, which paints each row's edges and inside as runs,
// gives the bytes of the reference walk that paints every edge pixel and
// inside span on its own.
std::vector<RasterPoint> RandomLoop(std::mt19937& rng, int n, int w, int h, bool far) {
  std::uniform_int_distribution<int> x(-w / 4, w + w / 4), y(-h / 4, h + h / 4), pick(0, 9),
      huge(-400000, 400000);
  std::vector<RasterPoint> p;
  for (int i = 0; i < n; ++i) {
    // Picks 0 to 2 build on the previous point, so the first point of a loop falls through to a
    // plain or far one.
    int k = pick(rng);
    if (!p.empty() && k == 0)
      p.push_back({x(rng), p.back().y});  // a horizontal edge
    else if (!p.empty() && k == 1)
      p.push_back(p.back());  // a zero-length edge
    else if (!p.empty() && k == 2)
      p.push_back({p.back().x + (pick(rng) - 5), p.back().y + 1});  // nearly flat, one row
    else if (far && k == 3)
      p.push_back({huge(rng), huge(rng)});
    else
      p.push_back({x(rng), y(rng)});
  }
  return p;
}

TEST(PolygonFill, RunPaintingGivesTheBytesOfThePixelByPixelWalk) {
  std::mt19937 rng(9105);
  struct Target {
    int type, w, h;
  };
  const Target targets[] = {{RASTER_RGB, 97, 71}, {RASTER_GREY, 64, 90}, {RASTER_CMYK, 40, 33}};
  int painted = 0;
  for (int round = 0; round < 90; ++round) {
    const Target& t = targets[round % 3];
    // Far vertices appear only in nine of the early rounds, where loops have at most 12 points;
    // the later rounds go up to 300 points without them.
    const bool far = round < 45 && round % 5 == 4;
    // The target is chosen by the same remainder, so RGB gets one subpath, grey two and CMYK
    // three.
    const int subpaths = 1 + round % 3;
    std::vector<RasterPoint> pts;
    std::vector<int> lengths;
    for (int s = 0; s < subpaths; ++s) {
      std::uniform_int_distribution<int> count(3, round < 45 ? 12 : 300);
      std::vector<RasterPoint> loop = RandomLoop(rng, count(rng), t.w, t.h, far);
      pts.insert(pts.end(), loop.begin(), loop.end());
      // The fill needs the length of each loop to close it on its own; the points themselves lie
      // in one row.
      lengths.push_back(static_cast<int>(loop.size()));
    }
    for (int rule : {0, 1}) {
      Context c;
      drawtest::SetUniform(c, drawtest::Rgb(200, 30, 90), rule);
      Bitmap runs(Make(t.type, t.w, t.h)), pixels(Make(t.type, t.w, t.h));
      ASSERT_EQ(RasterFillPolygonPixelsEx(c, runs, pts.data(), static_cast<int>(pts.size()), lengths.data(),
                                          subpaths, rule, false),
                1);
      ASSERT_EQ(RasterFillPolygonPixelsEx(c, pixels, pts.data(), static_cast<int>(pts.size()), lengths.data(),
                                          subpaths, rule, true),
                1);
      ASSERT_EQ(drawtest::Bytes(runs), drawtest::Bytes(pixels)) << "round " << round << " rule " << rule;
      painted += !drawtest::Painted(runs).empty();
    }
  }
  // The shapes do reach their bitmaps.
  EXPECT_GT(painted, 150);
}

// Edges taller than 2^29 rows, whose remainders the run fill steps in 64
// bits: it gives the bytes of the banded fill, which a clip mask keeping
// every pixel selects (the row-by-row reference would walk billions of
// rows).
TEST(PolygonFill, TallEdgesGiveTheBytesOfTheBandedFill) {
  std::mt19937 rng(2029);
  std::uniform_int_distribution<int> x(-20, 117), y(-20, 91), pick(0, 2), count(3, 14);
  // Two such vertices can lie up to 4,000,000,000 rows apart, more than a signed 32-bit difference
  // can hold.
  std::uniform_int_distribution<int> huge(-2000000000, 2000000000);
  int painted = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<RasterPoint> pts;
    for (int i = 0, n = count(rng); i < n; ++i) {
      if (pick(rng) == 0)
        pts.push_back({huge(rng), huge(rng)});
      else
        pts.push_back({x(rng), y(rng)});
    }
    for (int rule : {0, 1}) {
      Context c;
      drawtest::SetUniform(c, drawtest::Rgb(200, 30, 90), rule);
      Bitmap runs(Make(RASTER_RGB, 97, 71)), banded(Make(RASTER_RGB, 97, 71));
      // The mask hides nothing, so it changes the route taken but not the expected bytes.
      RasterSetClipMask(banded, drawtest::ClipOf(97, 71, [](int, int) { return true; }));
      const int n = static_cast<int>(pts.size());
      ASSERT_EQ(RasterFillPolygonPixelsEx(c, runs, pts.data(), n, nullptr, 0, rule, false), 1);
      ASSERT_EQ(RasterFillPolygonPixelsEx(c, banded, pts.data(), n, nullptr, 0, rule, false), 1);
      ASSERT_EQ(drawtest::Bytes(runs), drawtest::Bytes(banded)) << "round " << round << " rule " << rule;
      painted += !drawtest::Painted(runs).empty();
    }
  }
  // Out of 120 fills; random far shapes may miss the bitmap, so not all are required to paint.
  EXPECT_GT(painted, 80);
}

}  // namespace
