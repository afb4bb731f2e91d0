// Four-corner distortion.
#include <gtest/gtest.h>

#include <vector>

#include "raster/rbdraw.h"
#include "raster/rbmask.h"
#include "tests/raster/xform/xform_fixture.h"

namespace {

using namespace xformtest;

// Corners top-left, top-right, bottom-right, bottom-left of a rectangle.
std::vector<RasterPoint> CornersOf(const RasterRect& r, int dx = 0, int dy = 0) {
  // Rectangles hold inclusive pixel coordinates as left, top, right, bottom, with y growing
  // upward, so top is the larger y. {2, 7, 6, 3} moved by (9, 4) gives (11, 11), (15, 11), (15,
  // 7), (11, 7). The distortion pairs corners by position, so this order must stay.
  return {{r.left + dx, r.top + dy}, {r.right + dx, r.top + dy}, {r.right + dx, r.bottom + dy},
          {r.left + dx, r.bottom + dy}};
}

TEST(Distort, OwnCornersCopyUnchanged) {
  for (int type : {RASTER_RGB, RASTER_GREY, RASTER_CMYK, RASTER_MONO}) {
    Bitmap src(RasterCreateBitmap(type, 12, 9, 0, 0));
    Seed(src, 5);
    Bitmap dst(RasterCreateBitmap(type, 12, 9, 0, 0));
    RasterFillBits(dst, 0);
    Context c;
    // Edges are inclusive: a bitmap 12 wide and 9 high runs to right 11 and top 8.
    const RasterRect r = {0, 8, 11, 0};
    auto q = CornersOf(r);
    // A distortion into a given bitmap returns that same bitmap, not a new one.
    ASSERT_EQ(RasterDistortBitmap(c, dst, src, &r, q.data()), dst.b);
    EXPECT_TRUE(SamePixels(src, dst)) << type;
  }
}

TEST(Distort, SubRectangleMovedKeepsItsPixels) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 10, 10, 0, 0));
  Seed(src, 6);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 20, 20, 0, 0));
  RasterFillBits(dst, 0);
  Context c;
  const RasterRect r = {2, 7, 6, 3};
  auto q = CornersOf(r, 9, 4);
  ASSERT_TRUE(RasterDistortBitmap(c, dst, src, &r, q.data()));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // Columns 2 to 6 land on 11 to 15 and rows 3 to 7 on 7 to 11. Subtracting the offset finds
      // the source pixel, and everything else must keep the 0 it was filled with.
      const bool in = x >= 11 && x <= 15 && y >= 7 && y <= 11;
      EXPECT_EQ(Pixel(dst, x, y), in ? Pixel(src, x - 9, y - 4) : 0u) << x << "," << y;
    }
}

// Keeps the last figures reported by a distortion, so a test can read the number of passes from
// the total: 100 for each pass.
struct Progress {
  uint32_t done = 0, total = 0;
  int calls = 0;
  // Static, so that it fits the context's plain function pointer; the object itself comes back
  // through data, which must therefore point to a Progress.
  static int Record(uint32_t done, uint32_t total, void* data) {
    auto* p = static_cast<Progress*>(data);
    p->done = done;
    p->total = total;
    ++p->calls;
    return 0;  // asking to stop does not stop a distortion
  }
};

TEST(Distort, BowTieIsTwoTrianglesMeetingAtTheCrossing) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 11, 11, 0, 0));
  RasterFillBits(src, 200);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 21, 21, 0, 0));
  RasterFillBits(dst, 0);
  Context c;
  Progress progress;
  c->progress = Progress::Record;
  c->progressData = &progress;
  const RasterRect r = {0, 10, 10, 0};
  // D0D1 and D2D3 cross at (10, 10).
  const RasterPoint q[4] = {{0, 20}, {20, 0}, {20, 20}, {0, 0}};
  ASSERT_TRUE(RasterDistortBitmap(c, dst, src, &r, q));
  // Two triangles make two passes of 100 each, and done must reach the total across both.
  EXPECT_EQ(progress.total, 200u);
  EXPECT_EQ(progress.done, 200u);
  EXPECT_EQ(Pixel(dst, 2, 10), 200u);   // left triangle
  EXPECT_EQ(Pixel(dst, 18, 10), 200u);  // right triangle
  EXPECT_EQ(Pixel(dst, 10, 18), 0u);    // above the crossing
  EXPECT_EQ(Pixel(dst, 10, 2), 0u);     // below it
}

// All four corners turn the same way, so one pass covers the shape and the total stays at 100. The
// source has a single value, so the pixel checks show which area is covered, not where each source
// pixel goes.
TEST(Distort, ConvexIsOnePass) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 5, 5, 0, 0));
  RasterFillBits(src, 9);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 30, 30, 0, 0));
  RasterFillBits(dst, 0);
  Context c;
  Progress progress;
  c->progress = Progress::Record;
  c->progressData = &progress;
  const RasterRect r = {0, 4, 4, 0};
  const RasterPoint q[4] = {{5, 25}, {22, 20}, {25, 2}, {1, 6}};
  ASSERT_TRUE(RasterDistortBitmap(c, dst, src, &r, q));
  EXPECT_EQ(progress.total, 100u);
  EXPECT_EQ(progress.done, 100u);
  EXPECT_EQ(Pixel(dst, 12, 12), 9u);
  // Beyond the largest corner x and y, both 25.
  EXPECT_EQ(Pixel(dst, 28, 28), 0u);
}

TEST(Distort, ConcaveIsTwoTrianglesAlongTheInsideDiagonal) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 21, 21, 0, 0));
  RasterFillBits(src, 150);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 21, 21, 0, 0));
  RasterFillBits(dst, 0);
  Context c;
  const RasterRect r = {0, 20, 20, 0};
  // The bottom-right corner pushed in past the diagonal from (20, 20) to
  // (0, 0); the inside diagonal runs from (0, 20) to (8, 12).
  const RasterPoint q[4] = {{0, 20}, {20, 20}, {8, 12}, {0, 0}};
  ASSERT_TRUE(RasterDistortBitmap(c, dst, src, &r, q));
  EXPECT_EQ(Pixel(dst, 3, 10), 150u);   // the left part
  EXPECT_EQ(Pixel(dst, 14, 18), 150u);  // the upper right part
  EXPECT_EQ(Pixel(dst, 14, 6), 0u);     // outside, below the dent
  // Splitting along the other diagonal, (20, 20) to (0, 0), would paint the dent. At x = 10 the
  // dented edge is at about y = 13.3, so y = 10 must stay empty.
  EXPECT_EQ(Pixel(dst, 10, 10), 0u);    // outside, on the outer diagonal
}

TEST(Distort, TriangleWithARepeatedCorner) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 11, 11, 0, 0));
  RasterFillBits(src, 77);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 21, 21, 0, 0));
  RasterFillBits(dst, 0);
  Context c;
  const RasterRect r = {0, 10, 10, 0};
  // The last two corners coincide, so the bottom edge has no length and the shape is a triangle.
  const RasterPoint q[4] = {{0, 20}, {20, 20}, {20, 0}, {20, 0}};
  ASSERT_TRUE(RasterDistortBitmap(c, dst, src, &r, q));
  int written = 0;
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) {
      // The triangle (0, 20), (20, 20), (20, 0) lies above x + y = 20.
      if (x + y < 19) {
        EXPECT_EQ(Pixel(dst, x, y), 0u) << x << "," << y;
      }
      // Pixels with x + y from 19 to 21 are left unchecked, as rounding along the slanted edge may
      // go either way. The tips are exempt too; of the three only (20, 20) lies beyond that band.
      const bool corner = (x == 20 && y == 20) || (x == 0 && y == 20) || (x == 20 && y == 0);
      if (x + y > 21 && !corner) {
        EXPECT_EQ(Pixel(dst, x, y), 77u) << x << "," << y;
      }
      written += Pixel(dst, x, y) != 0;
    }
  // 190 pixels have x + y above 21, or 189 without the tip at (20, 20). The whole triangle with
  // its slanted edge has 231.
  EXPECT_GT(written, 180);
}

TEST(Distort, NewBitmapHasTheBoundsAndTheDrawingColour) {
  Bitmap src(RasterCreateBitmap(RASTER_RGB, 4, 4, 0, 0));
  RasterFillBits(src, 0);
  Context c;
  const ColourRecord red = Rgb(255, 0, 0);
  RasterSwapDrawColour(nullptr, c, &red);
  const RasterRect r = {0, 3, 3, 0};
  // A diamond around (20, 20).
  const RasterPoint q[4] = {{20, 30}, {30, 20}, {20, 10}, {10, 20}};
  Bitmap made(RasterDistortBitmap(c, nullptr, src, &r, q));
  ASSERT_TRUE(made.b);
  // The corners span 10 to 30 on both axes, ends included, hence 21. Pixel (0, 0) of the new
  // bitmap stands for (10, 10), outside the diamond, and (10, 10) for its centre (20, 20).
  EXPECT_EQ(made->width, 21);
  EXPECT_EQ(made->height, 21);
  EXPECT_EQ(Pixel(made, 0, 0), 0xFF0000u);    // outside the image
  EXPECT_EQ(Pixel(made, 10, 10), 0u);         // the black source
}

TEST(Distort, ClipMaskIsCarriedExactly) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 8, 6, 0, 0));
  RasterFillBits(src, 60);
  Bitmap mono(RasterCreateBitmap(RASTER_MONO, 8, 6, 0, 0));
  RasterFillBits(mono, 0);
  for (int y = 1; y <= 3; ++y)
    for (int x = 2; x <= 6; ++x)
      if ((x + y) % 3) SetBit(mono, x, y, true);
  RasterSetClipMask(src, RasterRunMaskFromMono(mono));
  Context c;
  const ColourRecord red = Rgb(255, 0, 0);
  RasterSwapDrawColour(nullptr, c, &red);
  const RasterRect r = {0, 5, 7, 0};
  // The move puts the bounds at 3 to 10 by 2 to 7, but the new bitmap starts at their lower left
  // corner. Pixels and mask therefore keep the source's own coordinates.
  auto q = CornersOf(r, 3, 2);
  Bitmap made(RasterDistortBitmap(c, nullptr, src, &r, q.data()));
  ASSERT_TRUE(made.b);
  ASSERT_TRUE(made->clipMask);
  EXPECT_EQ(made->width, 8);
  EXPECT_EQ(Pixel(made, 0, 0), 60u);  // not filled: the source has a mask
  // The mask has holes where x + y divides by 3, such as (2, 1), so carrying only its bounding box
  // would fail here.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(RasterRunMaskTest(made->clipMask, x, y), GetBit(mono, x, y)) << x << "," << y;
}

TEST(Distort, SmoothEdgesKeepEqualValues) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 3, 3, 0, 0));
  RasterFillBits(src, 100);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 13, 13, 0, 0));
  RasterFillBits(dst, 0);
  Context c;
  // Quality 2 turns on blending between neighbouring source pixels.
  RasterSetQuality(c, 2);
  const RasterRect r = {0, 2, 2, 0};
  const RasterPoint q[4] = {{0, 12}, {12, 12}, {12, 0}, {0, 0}};
  ASSERT_TRUE(RasterDistortBitmap(c, dst, src, &r, q));
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) {
      const uint32_t v = Pixel(dst, x, y);
      // Blending 100 with 100 gives 100. A value in between, such as 50, would mean that the
      // destination's 0 or something past the source's edge had been mixed in.
      EXPECT_TRUE(v == 0 || v == 100) << x << "," << y << " " << v;
    }
  // Without these two checks an untouched destination, all 0, would pass the loop.
  EXPECT_EQ(Pixel(dst, 12, 12), 100u);
  EXPECT_EQ(Pixel(dst, 6, 6), 100u);
}

TEST(Distort, Refusals) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 3, 3, 0, 0));
  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, 3, 3, 0, 0));
  Palette pal(MakePalette({{0, 0, 0}}));
  Bitmap paletted(RasterCreatePalettedBitmap(pal, 3, 3, 8, 1, 0, 0));
  Context c;
  const RasterRect r = {0, 2, 2, 0};
  auto q = CornersOf(r);
  // Source and destination types differ.
  EXPECT_EQ(RasterDistortBitmap(c, rgb, src, &r, q.data()), nullptr);
  // Paletted bitmaps are refused even when both types match.
  EXPECT_EQ(RasterDistortBitmap(c, paletted, paletted, &r, q.data()), nullptr);
  EXPECT_EQ(RasterDistortBitmap(nullptr, nullptr, src, &r, q.data()), nullptr);
  EXPECT_EQ(RasterDistortBitmap(c, nullptr, src, nullptr, q.data()), nullptr);
  RasterPoint out[4];
  const RasterRect whole = {0, 10, 10, 0}, sub = {0, 10, 5, 5};
  const RasterPoint dq[4] = {{0, 20}, {20, 20}, {20, 0}, {0, 0}};
  // Maps the corners of a part of a rectangle through the distortion of the whole. The part ends
  // halfway across and halfway down, so its right edge lands at 20 * 5 / 10 = 10 and its bottom
  // edge at 10, while its top-left corner stays on (0, 20).
  RasterDistortPoints(out, &sub, &whole, dq);
  EXPECT_EQ(out[0].x, 0);
  EXPECT_EQ(out[0].y, 20);
  EXPECT_EQ(out[1].x, 10);
  EXPECT_EQ(out[2].y, 10);
}

}  // namespace
