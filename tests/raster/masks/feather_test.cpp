// Feathering, box blur and median of planes against hand values and plain
// reference implementations.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/raster/masks/masks_fixture.h"

namespace {

using namespace masktest;

// Checks feathering, border bands, box blur, disc median and the extreme arguments of these
// filters on small 8-bit planes. The plane filters take a null context here and overwrite the
// plane they are given, so a test that needs the input afterwards keeps its own copy. Simple
// shapes are compared with rows worked out by hand; blur and median are also compared with slow
// reference loops on seeded random data, which makes a failure repeatable.
TEST(Feather, LinearDilationOfOnePixel) {
  Plane p(9, 7);
  p.at(4, 3) = 255;
  ASSERT_EQ(RasterFeatherPlane(nullptr, p, 3, RASTER_FEATHER_DILATE, RASTER_PROFILE_LINEAR, 0), 1);
  // At radius 3 the linear ramp falls by about a third per pixel: 255, 169, 84, then 0 at distance
  // 3.
  EXPECT_EQ(p.row(3), (std::vector<int>{0, 0, 84, 169, 255, 169, 84, 0, 0}));
  EXPECT_EQ(p.column(4), (std::vector<int>{0, 84, 169, 255, 169, 84, 0}));
  // Off the axis the two directions multiply. Column 3 starts from 169, and 169 * 169 / 255 gives
  // 112 while 169 * 84 / 255 rounds to 56.
  EXPECT_EQ(p.column(3), (std::vector<int>{0, 56, 112, 169, 112, 56, 0}));
  EXPECT_EQ(p.column(3), p.column(5));
}

TEST(Feather, FlatProfileMakesASquare) {
  for (int r : {1, 2, 4}) {
    Plane p(15, 15);
    p.at(7, 7) = 90;
    // The flat profile keeps full weight out to distance r, so the result is a square of side 2r +
    // 1 and not a disc.
    ASSERT_EQ(RasterFeatherPlane(nullptr, p, r, RASTER_FEATHER_DILATE, RASTER_PROFILE_FLAT, 0), 1);
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) {
        const bool in = std::abs(x - 7) <= r && std::abs(y - 7) <= r;
        ASSERT_EQ(p.at(x, y), in ? 90 : 0) << "r " << r << " at " << x << "," << y;
      }
  }
}

TEST(Feather, ErosionOfAFullPlane) {
  Plane p(10, 8, 255);
  // With the last argument 0 the border does not count as dark. The plane stays at 255, so it can
  // be used again for the next call.
  ASSERT_EQ(RasterFeatherPlane(nullptr, p, 3, RASTER_FEATHER_ERODE, RASTER_PROFILE_LINEAR, 0), 1);
  EXPECT_EQ(p.all(), std::vector<uint8_t>(80, 255));
  // With the edge flag the imagined 0 beyond each border darkens the r
  // pixels nearest it: all to 0 under the flat profile, along the ramp of
  // the linear one (whose last weight is 0).
  ASSERT_EQ(RasterFeatherPlane(nullptr, p, 3, RASTER_FEATHER_ERODE, RASTER_PROFILE_FLAT, 1), 1);
  EXPECT_EQ(p.row(4), (std::vector<int>{0, 0, 0, 255, 255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(p.column(5), (std::vector<int>{0, 0, 0, 255, 255, 0, 0, 0}));
  Plane q(10, 8, 255);
  ASSERT_EQ(RasterFeatherPlane(nullptr, q, 3, RASTER_FEATHER_ERODE, RASTER_PROFILE_LINEAR, 1), 1);
  // Pixel 0 lies one step from the imagined 0 and gets 85, pixel 1 gets 170, and pixel 2 meets the
  // zero weight and keeps 255.
  EXPECT_EQ(q.at(0, 4), 85);
  EXPECT_EQ(q.at(1, 4), 170);
  EXPECT_EQ(q.at(2, 4), 255);
  EXPECT_EQ(q.at(9, 4), 85);
  EXPECT_EQ(q.at(5, 7), 85);
  EXPECT_EQ(q.at(5, 1), 170);
}

TEST(Feather, CentredFeatherMeetsAtTheMiddle) {
  Plane p(20, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 10; x < 20; ++x) p.at(x, y) = 255;
  ASSERT_EQ(RasterFeatherPlane(nullptr, p, 4, RASTER_FEATHER_CENTRED, RASTER_PROFILE_LINEAR, 0), 1);
  const std::vector<int> row = p.row(1);
  // The step lies between x = 9 and x = 10. Neither side may cross 128, so the middle of the ramp
  // stays on the original edge.
  for (int x = 0; x < 10; ++x) EXPECT_LE(row[x], 128) << x;
  for (int x = 10; x < 20; ++x) EXPECT_GE(row[x], 128) << x;
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[19], 255);
  // Both sides of the step must have moved, which a one-sided dilation or erosion would not give.
  EXPECT_GT(row[9], 0);
  EXPECT_LT(row[10], 255);
}

TEST(Feather, RadiusZeroChangesNothing) {
  Plane p(4, 4, 17);
  // Radius 0 is a success that leaves the plane alone, even with the edge flag set.
  EXPECT_EQ(RasterFeatherPlane(nullptr, p, 0, RASTER_FEATHER_DILATE, 0, 1), 1);
  EXPECT_EQ(p.all(), std::vector<uint8_t>(16, 17));
}

TEST(Feather, BorderBandLiesOutsideTheSelection) {
  Plane p(12, 12);
  Mask sel(MaskWhere(12, 12, [](int x, int y) { return x >= 4 && x <= 7 && y >= 4 && y <= 7; }));
  // Radius 1 gives the ring just outside the square, corners included. The inside and a pixel
  // three columns away stay 0.
  ASSERT_EQ(RasterBorderPlane(nullptr, p, sel, 1, RASTER_PROFILE_LINEAR), 1);
  EXPECT_EQ(p.at(3, 5), 255);
  EXPECT_EQ(p.at(3, 3), 255);
  EXPECT_EQ(p.at(5, 5), 0);
  EXPECT_EQ(p.at(1, 5), 0);
  // An even radius starts from a two-pixel ring.
  Plane q(12, 12);
  // The starting ring covers columns 2 and 3 on the left of the square, and the spread of 1
  // extends it to columns 1 to 4.
  ASSERT_EQ(RasterBorderPlane(nullptr, q, sel, 2, RASTER_PROFILE_FLAT), 1);
  EXPECT_EQ(q.at(2, 5), 255);
  EXPECT_EQ(q.at(1, 5), 255);
  EXPECT_EQ(q.at(0, 5), 0);
  EXPECT_EQ(q.at(4, 5), 255);  // the flat spread of radius 1 reaches one pixel inward
  EXPECT_EQ(q.at(5, 5), 0);
}

// Rows, then columns, each the rounded-down mean of the window cut to the
// line.
void ReferenceBlur(std::vector<int>& v, int w, int h, int r) {
  auto pass = [&](bool rows) {
    // Results go to a second buffer so that later windows on the line still read unblurred values.
    std::vector<int> out(v.size());
    const int lines = rows ? h : w, n = rows ? w : h;
    for (int l = 0; l < lines; ++l)
      for (int i = 0; i < n; ++i) {
        int sum = 0, count = 0;
        // The window is cut at the line ends and count follows it, so an end pixel is divided by
        // fewer samples.
        for (int j = std::max(0, i - r); j <= std::min(n - 1, i + r); ++j, ++count)
          sum += rows ? v[l * w + j] : v[j * w + l];
        (rows ? out[l * w + i] : out[i * w + l]) = sum / count;
      }
    v = out;
  };
  // Each pass rounds down, so the order is part of the expected result.
  pass(true);
  pass(false);
}

TEST(BoxBlur, RowOfThree) {
  Plane p(LinePlane({0, 0, 255, 0, 0}));
  ASSERT_EQ(RasterBoxBlurPlane(nullptr, p, 1), 1);
  // The end windows hold two zeros, the others 255 / 3 = 85. In a plane of one row the column pass
  // averages single values and changes nothing.
  EXPECT_EQ(p.row(0), (std::vector<int>{0, 85, 85, 85, 0}));
}

TEST(BoxBlur, EqualsTheTwoPassReference) {
  std::mt19937 rng(46);
  // Radii run 0 to 6 one by one, then 17, 28, 39 and 50, the last being wider than any plane drawn
  // here.
  for (int r = 0; r <= 50; r += (r < 6 ? 1 : 11)) {
    const int w = 3 + static_cast<int>(rng() % 40), h = 2 + static_cast<int>(rng() % 30);
    Plane p(w, h);
    std::vector<int> ref(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ref[y * w + x] = p.at(x, y) = static_cast<uint8_t>(rng());
    ASSERT_EQ(RasterBoxBlurPlane(nullptr, p, r), 1);
    ReferenceBlur(ref, w, h, r);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(p.at(x, y), ref[y * w + x]) << "r " << r;
  }
}

TEST(BoxBlur, UniformPlaneStays) {
  for (int r : {1, 3, 30}) {
    Plane p(9, 5, 201);
    // Radius 30 reaches far past a 9 x 5 plane. Dividing by the full window of 61 instead of the
    // samples present would darken it.
    ASSERT_EQ(RasterBoxBlurPlane(nullptr, p, r), 1);
    EXPECT_EQ(p.all(), std::vector<uint8_t>(45, 201));
  }
}

TEST(Median, RadiusOneIsASquareAndRemovesALonePixel) {
  EXPECT_EQ(RasterMedianHalfWidth(1, 0), 1);
  EXPECT_EQ(RasterMedianHalfWidth(1, 1), 1);
  EXPECT_EQ(RasterMedianHalfWidth(1, -1), 1);
  Plane p(7, 7);
  p.at(3, 3) = 255;
  ASSERT_EQ(RasterMedianPlane(nullptr, p, 1), 1);
  EXPECT_EQ(p.all(), std::vector<uint8_t>(49, 0));
}

TEST(Median, EqualsABruteForceDiscMedian) {
  std::mt19937 rng(4646);
  for (int r = 1; r <= 10; ++r) {
    const int w = 1 + static_cast<int>(rng() % 23), h = 1 + static_cast<int>(rng() % 17);
    Plane p(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<uint8_t>(rng() % 7 * 40);
    std::vector<uint8_t> src = p.all();
    ASSERT_EQ(RasterMedianPlane(nullptr, p, r), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::vector<int> disc;
        for (int dy = -r; dy <= r; ++dy) {
          // Half width of the disc in this row, rounded and at least 1. For r = 3, dy = 2 gives 2
          // and dy = 3 gives 1, not 0.
          const int a = dy == 0 ? r : std::max(1, static_cast<int>(std::floor(std::sqrt(r * r - dy * dy) + 0.5)));
          for (int dx = -a; dx <= a; ++dx) {
            // Border pixels are repeated, so the disc has the same number of samples everywhere.
            const int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
            disc.push_back(src[sy * w + sx]);
          }
        }
        std::sort(disc.begin(), disc.end());
        // The 2r + 1 rows each add an odd number of samples, so the total is odd and this is the
        // exact middle: index 4 of 9.
        ASSERT_EQ(p.at(x, y), disc[(disc.size() + 1) / 2 - 1]) << "r " << r << " at " << x << "," << y;
      }
  }
}

}  // namespace

namespace {

using namespace masktest;

TEST(FilterLimits, HugeRadiiAndDistances) {
  Plane p(6, 4);
  p.at(2, 2) = 200;
  // Too large a radius is refused with 0 and the plane is left as it was.
  EXPECT_EQ(RasterFeatherPlane(nullptr, p, 1 << 21, RASTER_FEATHER_DILATE, 0, 0), 0);
  EXPECT_EQ(p.at(2, 2), 200);
  Plane a(6, 4), b(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) a.at(x, y) = b.at(x, y) = static_cast<uint8_t>(x * 30 + y * 7);
  // Radius 6 already covers each line of a 6 x 4 plane, so a larger one must give the same result.
  // Adding INT32_MAX to a position would overflow an int.
  ASSERT_EQ(RasterBoxBlurPlane(nullptr, a, INT32_MAX), 1);
  ASSERT_EQ(RasterBoxBlurPlane(nullptr, b, 6), 1);
  EXPECT_EQ(a.all(), b.all());
  Plane g(LinePlane({0, 0, 9, 0, 0}));
  ASSERT_EQ(RasterGrowPlane(nullptr, g, INT32_MAX), 1);
  EXPECT_EQ(g.row(0), (std::vector<int>{9, 9, 9, 9, 9}));
  // The row is uniform after the grow, and an unlimited shrink removes it, so shrink does not undo
  // a grow that filled the line.
  ASSERT_EQ(RasterShrinkPlane(nullptr, g, INT32_MAX), 1);
  EXPECT_EQ(g.row(0), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST(FilterLimits, EdgeRectanglesFarOutsideTheSource) {
  Bitmap src(MonoBitmap(8, 8));
  SetBit(src, 0, 0, true);
  Bitmap dst(MonoBitmap(16, 16));
  // A 4 x 4 rectangle at the lowest coordinates. It is accepted, its pixels count as clear, and
  // the set pixel at (0, 0) would show if a coordinate wrapped round.
  const RasterRect far = {INT32_MIN, INT32_MIN + 3, INT32_MIN + 3, INT32_MIN};
  ASSERT_EQ(RasterMaskEdges(src, dst, &far, 0, 0, RASTER_EDGE_BOTH), 1);
  const RasterRect high = {INT32_MAX - 3, INT32_MAX, INT32_MAX, INT32_MAX - 3};
  ASSERT_EQ(RasterMaskEdges(src, dst, &high, 0, 0, RASTER_EDGE_BOTH), 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_FALSE(GetBit(dst, x, y));
  // This width is 2^32, which wraps to 0 in 32 bits. It must be refused and not taken for an empty
  // rectangle.
  const RasterRect wide = {INT32_MIN, 0, INT32_MAX, 0};
  EXPECT_EQ(RasterMaskEdges(src, dst, &wide, 0, 0, RASTER_EDGE_BOTH), 0);
}

}  // namespace
