// Rectangles and the logical-to-bitmap mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "raster/rbcontext.h"
#include "raster/rbrect.h"

namespace {

// Checks rectangle arithmetic and the mapping between logical and bitmap coordinates. Rectangles
// are written left, top, right, bottom with y growing upwards, and their edges belong to them, so
// one is empty when right is below left or top below bottom. The mapping tests share a fixture
// that gives each test a new context; they set extents and sometimes origins on it, then convert
// points or rectangles. Hand-worked tables fix the rounding, while seeded and exhaustive loops
// check that the two directions agree.
bool Same(const RasterRect& a, const RasterRect& b) { return RasterEqualRect(&a, &b); }

class MappingTest : public ::testing::Test {
 protected:
  void SetUp() override { ctx = RasterCreateContext(); }
  void TearDown() override { RasterFreeContext(ctx); }
  // The same point is passed as source and destination, so the conversion has to work in place.
  // Only x is of interest, and y stays 0 on the way in.
  int ToBitmapX(int x) {
    RasterPoint p{x, 0};
    RasterLogicalToBitmap(&p, ctx, &p);
    return p.x;
  }
  int ToLogicalX(int x) {
    RasterPoint p{x, 0};
    RasterBitmapToLogical(&p, ctx, &p);
    return p.x;
  }
  RasterContext* ctx = nullptr;
};

TEST_F(MappingTest, ScaleCases) {
  // Case 0 is a zero extent, 1 equal extents, 2 extents that differ just in sign. Otherwise the
  // signs decide: 3 for both positive, 4 for a negative b, 5 for a negative l, 6 for both
  // negative. The factors are |l| / |b| and its inverse, and stay at 1 for cases 0 to 2.
  struct Case {
    int l, b, scaleCase;
    double first, second;
  } cases[] = {
      {0, 5, 0, 1, 1},  {5, 0, 0, 1, 1},     {4, 4, 1, 1, 1},      {-4, 4, 2, 1, 1},
      {2, 1, 3, 2, 0.5}, {3, -2, 4, 1.5, 2.0 / 3}, {-1, 4, 5, 0.25, 4}, {-6, -3, 6, 2, 0.5},
  };
  for (const Case& c : cases) {
    double first = 0, second = 0;
    EXPECT_EQ(RasterScaleCase(c.l, c.b, &first, &second), c.scaleCase) << c.l << " " << c.b;
    EXPECT_DOUBLE_EQ(first, c.first);
    EXPECT_DOUBLE_EQ(second, c.second);
  }
}

TEST_F(MappingTest, PointsMapByCase) {
  // A scaled point is taken at the centre of its unit: at 2/1, logical 2 gives 2.5 / 2 = 1.25, so
  // pixel 1, and -1 gives -0.25, so pixel -1. With opposite signs the result is negated after
  // rounding: at 3/-2, logical 2 gives 1.67, then 1, then -1. Equal magnitudes copy or negate
  // exactly.
  struct Case {
    int l, b, logical, pixel;
  } cases[] = {
      {1, 1, 7, 7},    {1, 1, -3, -3},  {2, 1, 0, 0},   {2, 1, 1, 0},  {2, 1, 2, 1},
      {2, 1, 3, 1},    {2, 1, -1, -1},  {2, 1, -2, -1}, {1, -1, 5, -5}, {3, -2, 2, -1},
      {3, -2, 0, 0},   {-2, 1, 2, -1},  {-2, -1, 2, 1}, {0, 1, 99, 0},
  };
  for (const Case& c : cases) {
    RasterSetMapping(ctx, c.l, 1, c.b, 1);
    EXPECT_EQ(ToBitmapX(c.logical), c.pixel) << c.l << "/" << c.b << " at " << c.logical;
  }
  RasterSetMapping(ctx, 2, 1, 1, 1);
  EXPECT_EQ(ToLogicalX(1), 3);  // floor(1.5 x 2)
  EXPECT_EQ(RasterScaleX(ctx, -3), -2);
  // Lengths scale without the half unit that points get: 3 x 2 is 6, while a point at 3 would map
  // to floor(3.5 x 2) = 7.
  EXPECT_EQ(RasterScaleToLogicalX(ctx, 3), 6);
  RasterSetMapping(ctx, 0, 1, 1, 1);
  EXPECT_EQ(RasterScaleX(ctx, 10), 0);
}

TEST_F(MappingTest, OriginsShiftBothSpaces) {
  RasterSetMapping(ctx, 2, 2, 1, 1);
  // previous starts at -1, so reading 0 proves that the old origin was written to it.
  RasterPoint logical{10, 20}, pixel{100, 200}, previous{-1, -1};
  RasterSetLogicalOrigin(&previous, ctx, &logical);
  EXPECT_EQ(previous.x, 0);
  RasterSetBitmapOrigin(nullptr, ctx, &pixel);
  RasterPoint p{14, 21};
  RasterLogicalToBitmap(&p, ctx, &p);
  EXPECT_EQ(p.x, 102);  // (14 - 10 + 0.5) / 2 + 100
  // On this axis (21 - 20 + 0.5) / 2 + 200 = 200.75, rounded down.
  EXPECT_EQ(p.y, 200);
}

// Pixel -> logical -> pixel returns the pixel whenever the logical space is
// at least as fine as the bitmap, and the same holds the other way round.
TEST_F(MappingTest, RoundTripsToTheFinerSpaceAndBack) {
  std::mt19937 rng(4242);
  for (int trial = 0; trial < 400; ++trial) {
    int coarse = 1 + int(rng() % 50);
    // fine is at least as large as coarse, and the two are equal when the draw is a multiple of
    // 400.
    int fine = coarse + int(rng() % 400);
    int sx = rng() % 2 ? 1 : -1, sy = rng() % 2 ? 1 : -1;
    bool logicalFine = rng() % 2;
    int lx = (logicalFine ? fine : coarse) * sx, bx = (logicalFine ? coarse : fine) * (rng() % 2 ? 1 : -1);
    int ly = (logicalFine ? fine : coarse) * sy, by = (logicalFine ? coarse : fine);
    RasterSetMapping(ctx, lx, ly, bx, by);
    RasterPoint lo{int(rng() % 2001) - 1000, int(rng() % 2001) - 1000};
    RasterPoint bo{int(rng() % 2001) - 1000, int(rng() % 2001) - 1000};
    RasterSetLogicalOrigin(nullptr, ctx, &lo);
    RasterSetBitmapOrigin(nullptr, ctx, &bo);
    for (int i = 0; i < 20; ++i) {
      RasterPoint start{int(rng() % 20001) - 10000, int(rng() % 20001) - 10000}, mid, back;
      // The trip starts in the coarser space. Starting in the finer one would lose information: at
      // 2/1, logical 0 and 1 both land on pixel 0.
      if (logicalFine) {
        RasterBitmapToLogical(&mid, ctx, &start);
        RasterLogicalToBitmap(&back, ctx, &mid);
      } else {
        RasterLogicalToBitmap(&mid, ctx, &start);
        RasterBitmapToLogical(&back, ctx, &mid);
      }
      ASSERT_EQ(back.x, start.x) << lx << "/" << bx << " from " << start.x;
      ASSERT_EQ(back.y, start.y) << ly << "/" << by << " from " << start.y;
    }
  }
}

// The logical cover of a pixel span is exactly the set of logical
// coordinates that map into it, for whole ratios of every sign.
TEST_F(MappingTest, CoverOfPixelsIsWhatMapsIntoThem) {
  for (int k : {1, 2, 3, 5}) {
    for (int signs = 0; signs < 4; ++signs) {
      int l = (signs & 1 ? -1 : 1) * k * 2, b = (signs & 2 ? -1 : 1) * 2;
      // Equal magnitudes are left out, which drops all four sign combinations of k = 1. The others
      // give whole ratios of 2, 3 and 5.
      if (l == b || l == -b) continue;
      RasterSetMapping(ctx, l, 1, b, 1);
      for (int p = -4; p <= 4; ++p) {
        for (int q = p; q <= p + 3; ++q) {
          RasterRect pixels{p, 0, q, 0}, cover;
          RasterBitmapRectToLogicalCover(&cover, ctx, &pixels);
          // When the signs differ the cover may come back with left greater than right, so the
          // ends are put in order first.
          int lo = std::min(cover.left, cover.right), hi = std::max(cover.left, cover.right);
          // The range reaches past the widest cover: with ratio 5 and equal signs, pixel 7 takes
          // logical 35 to 39.
          for (int x = -40; x <= 40; ++x) {
            int px = ToBitmapX(x);
            ASSERT_EQ(x >= lo && x <= hi, px >= p && px <= q)
                << "extents " << l << "/" << b << " span " << p << ".." << q << " x " << x;
          }
        }
      }
    }
  }
}

TEST_F(MappingTest, RectanglesMapTheirCorners) {
  RasterSetMapping(ctx, 2, 2, 1, 1);
  RasterRect r;
  // The arguments are x, y, width and height. Width 6 from 0 ends at logical 5, which maps to
  // pixel 2, and height 4 ends at 3, which maps to pixel 1.
  RasterLogicalRectToBitmap(&r, ctx, 0, 0, 6, 4);
  EXPECT_TRUE(Same(r, RasterRect{0, 1, 2, 0}));
  RasterSetMapping(ctx, 1, -1, 1, 1);  // y flipped
  RasterLogicalRectToBitmap(&r, ctx, 2, 3, 4, 2);
  EXPECT_TRUE(Same(r, RasterRect{2, -3, 5, -4}));
  RasterRect src{0, 10, 3, 5}, mapped;
  RasterMapRect(&mapped, ctx, &src);
  EXPECT_TRUE(Same(mapped, RasterRect{0, -10, 3, -5}));  // not normalised
  int x, y, w, h;
  // The result is the lowest corner plus inclusive sizes: y runs from -10 to -5, giving a height
  // of 6.
  RasterBitmapRectToLogicalExtent(ctx, &x, &y, &w, &h, &src);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -10);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 6);
}

TEST_F(MappingTest, IntegerRatioVariants) {
  RasterSetMapping(ctx, 4, 4, 1, 1);
  RasterRect r;
  RasterLogicalRectToBitmapInward(&r, ctx, 4, 0, 8, 4);
  // The far edges come from x + width and y + height: (4 + 8) / 4 = 3 and (0 + 4) / 4 = 1. Mapping
  // the last covered unit, 11, would give 2.
  EXPECT_TRUE(Same(r, RasterRect{1, 1, 3, 0}));
  RasterRect pixels{1, 2, 2, 0};
  int x, y, w, h;
  RasterBitmapRectToLogicalInward(ctx, &x, &y, &w, &h, &pixels);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(w, 8);  // pixels 1 and 2 cover logical 4 to 11
  EXPECT_EQ(y, 0);
  EXPECT_EQ(h, 12);
  // A zero bitmap extent maps the axis to its origin instead of dividing by 0.
  RasterSetMapping(ctx, 4, 4, 0, 1);
  RasterLogicalRectToBitmapInward(&r, ctx, 4, 0, 8, 4);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 0);
}

TEST_F(MappingTest, PointArraysRefuseBadArguments) {
  RasterPoint in[2] = {{1, 2}, {3, 4}}, out[2];
  EXPECT_EQ(RasterLogicalToBitmapPoints(out, ctx, in, 2), 1);
  // A new context maps points unchanged.
  EXPECT_EQ(out[1].x, 3);
  EXPECT_EQ(RasterLogicalToBitmapPoints(out, ctx, in, 0), 0);
  EXPECT_EQ(RasterBitmapToLogicalPoints(out, nullptr, in, 2), 0);
  EXPECT_EQ(RasterBitmapToLogicalPoints(nullptr, ctx, in, 2), 0);
}

TEST(RectTest, IntersectionAndUnion) {
  RasterRect a{0, 10, 10, 0}, b{5, 20, 20, 5}, c{30, 40, 40, 30}, empty{5, 0, 4, 0}, r{9, 9, 9, 9};
  EXPECT_TRUE(RasterIntersectRect(&r, &a, &b));
  EXPECT_TRUE(Same(r, RasterRect{5, 10, 10, 5}));
  EXPECT_FALSE(RasterIntersectRect(&r, &a, &c));
  // Rectangles that do not meet overwrite the result with a fixed empty one, right below left and
  // top below bottom.
  EXPECT_TRUE(Same(r, RasterRect{0, -1, -1, 0}));
  EXPECT_FALSE(RasterIntersectRect(nullptr, &a, &empty));
  // An empty operand adds nothing, not even its coordinates, so the union is exactly b.
  EXPECT_EQ(RasterUnionRect(&r, &empty, &b), 1);
  EXPECT_TRUE(Same(r, b));
  EXPECT_EQ(RasterUnionRect(&r, &a, &c), 1);
  EXPECT_TRUE(Same(r, RasterRect{0, 40, 40, 0}));
  // These values mark r so that the check below can tell that a union of two empty rectangles
  // leaves it untouched.
  r = RasterRect{1, 2, 3, 4};
  EXPECT_EQ(RasterUnionRect(&r, &empty, &empty), 0);
  EXPECT_TRUE(Same(r, RasterRect{1, 2, 3, 4}));
}

TEST(RectTest, PointsOnEveryEdgeAreInside) {
  RasterRect a{2, 8, 6, 4};
  for (RasterPoint p : {RasterPoint{2, 5}, RasterPoint{6, 5}, RasterPoint{3, 8}, RasterPoint{3, 4}})
    EXPECT_TRUE(RasterPointInRect(&a, &p)) << p.x << "," << p.y;
  // Each of these points lies one unit beyond a different edge.
  for (RasterPoint p : {RasterPoint{1, 5}, RasterPoint{7, 5}, RasterPoint{3, 9}, RasterPoint{3, 3}})
    EXPECT_FALSE(RasterPointInRect(&a, &p)) << p.x << "," << p.y;
}

TEST(RectTest, TrimKeepsThePartOutsideASpanningRectangle) {
  const RasterRect a{0, 10, 10, 0};
  struct Case {
    // The cut line stays in the result: when b covers 5 to 20, what remains of a is 0 to 5, with
    // row 5 in both rectangles.
    RasterRect b, result;
    bool nonEmpty;
  } cases[] = {
      {{-1, 20, 11, 5}, {0, 5, 10, 0}, true},    // covers the top part
      {{-1, 5, 11, -3}, {0, 10, 10, 5}, true},   // covers the bottom part
      {{-1, 20, 11, -1}, {0, 0, -1, 0}, false},  // covers all
      {{5, 11, 20, -1}, {0, 10, 5, 0}, true},    // covers the right part
      {{-5, 11, 5, -1}, {5, 10, 10, 0}, true},   // covers the left part
      {{2, 8, 4, 6}, {0, 0, -1, 0}, false},      // spans nothing
      {{-1, 10, 11, 5}, {0, 10, 10, 0}, true},   // same top: kept
  };
  for (const Case& c : cases) {
    RasterRect r;
    EXPECT_EQ(RasterTrimRect(&r, &a, &c.b), c.nonEmpty);
    EXPECT_TRUE(Same(r, c.result)) << c.b.left << "," << c.b.top << "," << c.b.right << ","
                                   << c.b.bottom << " -> " << r.left << "," << r.top << ","
                                   << r.right << "," << r.bottom;
  }
}

TEST(RectTest, SmallOperations) {
  RasterRect r{5, 1, 2, 9}, n;
  RasterNormalizeRect(&n, &r);
  EXPECT_TRUE(Same(n, RasterRect{2, 9, 5, 1}));
  // r itself was not normalised, and its right of 2 below its left of 5 makes it count as empty.
  EXPECT_TRUE(RasterIsRectEmpty(&r));
  // Each side moves outwards, so the width grows by 2 and the height by 4.
  RasterInflateRect(&n, 1, 2);
  EXPECT_TRUE(Same(n, RasterRect{1, 11, 6, -1}));
  RasterOffsetRect(&n, -1, 1);
  EXPECT_TRUE(Same(n, RasterRect{0, 12, 5, 0}));
  RasterPoint pts[] = {{3, 3}, {-1, 7}, {4, -2}, {0, 0}};
  RasterRect b;
  EXPECT_EQ(RasterPointsBounds(&b, pts, 4), 1);
  EXPECT_TRUE(Same(b, RasterRect{-1, 7, 4, -2}));
  EXPECT_EQ(RasterPointsBounds(&b, pts, 0), 0);
}

}  // namespace
