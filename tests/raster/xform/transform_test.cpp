// Affine transforms and rotations of bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "raster/rbblit.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "tests/raster/xform/xform_fixture.h"

namespace {

using namespace xformtest;

RasterBitmap* Turn(const RasterBitmap* b, int angle, int keep = 0, RasterContext* c = nullptr) {
  return RasterRotateBitmap(c, b, angle, keep, nullptr);
}

TEST(Rotate, NinetyDegreesIsExact) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 7, 4, 0, 0));
  Seed(src, 1);
  Bitmap dst(Turn(src, 90));
  ASSERT_TRUE(dst.b);
  ASSERT_EQ(dst->width, 4);
  ASSERT_EQ(dst->height, 7);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(Pixel(dst, 4 - 1 - y, x), Pixel(src, x, y)) << x << "," << y;
  Bitmap two(RasterCreateBitmap(RASTER_RGB, 2, 1, 0, 0));
  Bitmap turned(Turn(two, 90));
  ASSERT_TRUE(turned.b);
  EXPECT_EQ(turned->width, 1);
  EXPECT_EQ(turned->height, 2);
}

TEST(Rotate, ZeroAndFullTurnWithKeepSizeCopy) {
  Bitmap src(RasterCreateBitmap(RASTER_RGB, 9, 5, 0, 0));
  Seed(src, 2);
  for (int angle : {0, 360}) {
    Bitmap dst(Turn(src, angle, 1));
    ASSERT_TRUE(dst.b);
    EXPECT_TRUE(SamePixels(src, dst)) << angle;
  }
}

TEST(Rotate, RotatedSizes) {
  struct Case {
    int angle, w, h;
  } cases[] = {{90, 50, 100}, {45, 105, 105}, {30, 110, 92}, {-90, 50, 100}, {180, 100, 50}};
  for (auto c : cases) {
    int w = 0, h = 0;
    RasterRotatedSize(&w, &h, 100, 50, c.angle, 0);
    EXPECT_EQ(w, c.w) << c.angle;
    EXPECT_EQ(h, c.h) << c.angle;
  }
  int w = 0, h = 0;
  RasterRotatedSize(&w, &h, 100, 50, 30, 1);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
}

TEST(Rotate, FourQuarterTurnsGiveTheBitmapBack) {
  Palette p16(MakePalette(std::vector<std::vector<int>>(16, {1, 2, 3})));
  Palette p2(MakePalette({{0, 0, 0}, {255, 255, 255}}));
  Palette p256(MakePalette(std::vector<std::vector<int>>(256, {9, 9, 9})));
  struct Kind {
    int type, bits;
    RasterPalette* palette;
  } kinds[] = {{RASTER_RGB, 24, nullptr}, {RASTER_CMYK, 32, nullptr}, {RASTER_GREY, 8, nullptr},
               {RASTER_MONO, 1, nullptr}, {RASTER_PALETTED, 1, p2},     {RASTER_PALETTED, 4, p16},
               {RASTER_PALETTED, 8, p256}};
  for (const auto& k : kinds)
    for (auto [w, h] : {std::pair{13, 6}, {1, 9}, {16, 16}}) {
      Bitmap src(k.palette ? RasterCreatePalettedBitmap(k.palette, w, h, k.bits, 1, 0, 0)
                           : RasterCreateBitmap(k.type, w, h, 0, 0));
      ASSERT_TRUE(src.b);
      Seed(src, 3 + w);
      // Every turn shares the source's palette, which src keeps alive.
      RasterBitmap* cur = Turn(src, 90);
      ASSERT_TRUE(cur);
      for (int i = 1; i < 4; ++i) {
        RasterBitmap* next = Turn(cur, 90);
        RasterFreeBitmap(cur);
        cur = next;
        ASSERT_TRUE(cur) << k.type << "/" << k.bits;
        EXPECT_EQ(cur->type, k.type);
      }
      Bitmap back(cur);
      EXPECT_TRUE(SamePixels(src, back)) << "type " << k.type << " bits " << k.bits << " " << w << "x" << h;
      // Two half turns as well, through the mirror path.
      Bitmap half(Turn(src, 180));
      ASSERT_TRUE(half.b);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(Pixel(half, w - 1 - x, h - 1 - y), Pixel(src, x, y)) << k.type << "/" << k.bits;
    }
}

TEST(Rotate, TypeNineSourceAndMissingSource) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  src->type = RASTER_MAKE_FIXED16;
  EXPECT_EQ(Turn(src, 90), nullptr);
  src->type = RASTER_GREY;
  EXPECT_EQ(Turn(nullptr, 90), nullptr);
}

TEST(Rotate, BackgroundShowsOutsideTheTurnedImage) {
  Bitmap src(RasterCreateBitmap(RASTER_RGB, 20, 10, 0, 0));
  RasterFillBits(src, 0);
  const ColourRecord red = Rgb(255, 0, 0);
  Bitmap dst(RasterRotateBitmap(nullptr, src, 45, 0, &red));
  ASSERT_TRUE(dst.b);
  EXPECT_EQ(Pixel(dst, 0, 0), 0xFF0000u);
  EXPECT_EQ(Pixel(dst, dst->width / 2, dst->height / 2), 0u);
}

TEST(Transform, MirrorThroughTheBlitEngine) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 6, 3, 0, 0));
  Seed(src, 4);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 6, 3, 0, 0));
  ASSERT_EQ(RasterTransformBitmap(nullptr, src, dst, nullptr, -1, 0, 5, 0, 1, 0), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(dst, 5 - x, y), Pixel(src, x, y));
}

TEST(Transform, Refusals) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 6, 3, 0, 0));
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 6, 3, 0, 0));
  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, 6, 3, 0, 0));
  // Determinant below 1/16384.
  EXPECT_EQ(RasterTransformBitmap(nullptr, src, dst, nullptr, 0.007, 0.001, 0, 0.001, 0.007, 0), 0);
  EXPECT_EQ(RasterTransformBitmap(nullptr, src, rgb, nullptr, 1, 0, 0, 0, 1, 0), 0);
  const RasterRect outside = {0, 3, 5, 0};
  EXPECT_EQ(RasterTransformBitmap(nullptr, src, dst, &outside, 1, 0, 0, 0, 1, 0), 0);
  XfMatrix m;
  EXPECT_EQ(RasterXformRotateRight(&m, 45), 0);
  EXPECT_EQ(m.m[0], 1);
  EXPECT_EQ(m.m[1], 0);
  EXPECT_EQ(m.m[4], 1);
  EXPECT_EQ(RasterXformRotateRight(&m, 270), 1);
  EXPECT_EQ(m.m[1], 1);
  EXPECT_EQ(m.m[3], -1);
}

TEST(Transform, OnlyReachedPixelsAreWritten) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 3, 3, 0, 0));
  RasterFillBits(src, 200);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 20, 20, 0, 0));
  RasterFillBits(dst, 7);
  // Turned a quarter and moved to (10, 5).
  ASSERT_EQ(RasterTransformBitmap(nullptr, src, dst, nullptr, 0, -1, 12, 1, 0, 5), 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool in = x >= 10 && x <= 12 && y >= 5 && y <= 7;
      EXPECT_EQ(Pixel(dst, x, y), in ? 200u : 7u) << x << "," << y;
    }
}

// Turned matrices with fractional places and enlargements: exactly the
// pixels whose position maps into the source are written.  A position
// just below the source's first pixel is outside it (not pixel 0), and an
// enlarged source reaches its whole extent, past the images of its last
// pixels.
TEST(Transform, TurnedSourcesReachExactlyTheirExtent) {
  struct Case {
    const char* name;
    int size;
    double m[6];
    int left, right, bottom, top;  // the written pixels
  } cases[] = {
      // x' = 4.5 - y, y' = x + 1: columns 1 to 4 (column 5 maps to y = -0.5).
      {"half-pixel place", 4, {0, -1, 4.5, 1, 0, 1}, 1, 4, 1, 4},
      // x' = 8 - 4y, y' = 4x: a 2 x 2 source over 8 x 8 pixels.
      {"enlarged", 2, {0, -4, 8, 4, 0, 0}, 1, 8, 0, 7},
      // x' = -y + 5, y' = -x + 6.5 (turned and mirrored): rows 3 to 6.
      {"mirrored", 4, {0, -1, 5, -1, 0, 6.5}, 2, 5, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap src(RasterCreateBitmap(RASTER_GREY, c.size, c.size, 0, 0));
    RasterFillBits(src, 200);
    Bitmap dst(RasterCreateBitmap(RASTER_GREY, 12, 12, 0, 0));
    RasterFillBits(dst, 7);
    ASSERT_EQ(RasterTransformBitmap(nullptr, src, dst, nullptr, c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5]), 1);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool in = x >= c.left && x <= c.right && y >= c.bottom && y <= c.top;
        EXPECT_EQ(Pixel(dst, x, y), in ? 200u : 7u) << x << "," << y;
      }
  }
}

// At odd angles too, every pixel whose position maps into the source is
// written and no other (pixels within a hair of the source's edge may go
// either way): no row or column near the far corners is cut off.
TEST(Transform, OddAnglesWriteEveryPixelInside) {
  for (double degrees : {30.0, 117.0, 203.0, 331.0}) {
    SCOPED_TRACE(degrees);
    Bitmap src(RasterCreateBitmap(RASTER_GREY, 24, 24, 0, 0));
    RasterFillBits(src, 200);
    Bitmap dst(RasterCreateBitmap(RASTER_GREY, 40, 40, 0, 0));
    RasterFillBits(dst, 7);
    const double a = degrees * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    // Turned about the source's centre (12, 12), which lands on (20.3, 19.6).
    const double m[6] = {c, -s, 20.3 - (c * 12 - s * 12), s, c, 19.6 - (s * 12 + c * 12)};
    ASSERT_EQ(RasterTransformBitmap(nullptr, src, dst, nullptr, m[0], m[1], m[2], m[3], m[4], m[5]), 1);
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const double dx = x - m[2], dy = y - m[5];
        const double u = c * dx + s * dy, v = -s * dx + c * dy;
        const double edge = std::min(std::min(std::fabs(u), std::fabs(u - 24)), std::min(std::fabs(v), std::fabs(v - 24)));
        if (edge < 0.01) continue;  // the fixed-point walk's own rounding
        const bool in = u > 0 && u < 24 && v > 0 && v < 24;
        wrong += Pixel(dst, x, y) != (in ? 200u : 7u);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Transform, TranslationsBeyondThirtyTwoBitNumerators) {
  // 16384 x 139,999 does not fit 32 bits.
  const int wide = 140000;
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 2, 2, 0, 0));
  const uint8_t v[2][2] = {{10, 20}, {30, 40}};
  for (int y = 0; y < 2; ++y) std::memcpy(Row(src, y), v[y], 2);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, wide, 2, 0, 0));
  RasterFillBits(dst, 0);
  // (x, y) -> (wide - 1 - y, x).
  ASSERT_EQ(RasterTransformBitmap(nullptr, src, dst, nullptr, 0, -1, wide - 1, 1, 0, 0), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(Pixel(dst, wide - 1 - y, x), v[y][x]) << x << "," << y;
  EXPECT_EQ(Pixel(dst, 0, 0), 0u);
}

TEST(Transform, SmoothBlendAndPlaneFallback) {
  // A half-pixel shear-free turn is awkward to hand-check; a 2x upscale by
  // a general matrix (with a tiny shear) blends horizontally neighbouring
  // pixels.
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 2, 2, 0, 0));
  Row(src, 0)[0] = 0;
  Row(src, 0)[1] = 200;
  Row(src, 1)[0] = 0;
  Row(src, 1)[1] = 200;
  Context smooth;
  RasterSetQuality(smooth, 2);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  RasterFillBits(dst, 9);
  ASSERT_EQ(RasterTransformBitmap(smooth, src, dst, nullptr, 2, 1e-9, 0, 1e-9, 2, 0), 1);
  EXPECT_EQ(Pixel(dst, 0, 0), 0u);
  EXPECT_GT(Pixel(dst, 1, 0), 50u);
  EXPECT_LT(Pixel(dst, 1, 0), 150u);
  // With a transparency plane whose neighbour byte is 0 the nearest pixel
  // is copied instead.
  RasterPlane* plane = RasterCreatePlane(2, 2);
  RasterClearPlane(plane, 255);
  plane->data[1] = 0;  // (1, 0)
  RasterSetTransparencyPlane(src, plane);
  RasterFillBits(dst, 9);
  ASSERT_EQ(RasterTransformBitmap(smooth, src, dst, nullptr, 2, 1e-9, 0, 1e-9, 2, 0), 1);
  EXPECT_EQ(Pixel(dst, 1, 0), 0u);
}

TEST(Transform, SmoothPalettedBlendsThroughThePalette) {
  Palette pal(MakePalette({{0, 0, 0}, {200, 200, 200}, {100, 100, 100}}));
  Bitmap src(RasterCreatePalettedBitmap(pal, 2, 1, 8, 1, 0, 0));
  Row(src, 0)[0] = 0;
  Row(src, 0)[1] = 1;
  Bitmap tall(RasterCreatePalettedBitmap(pal, 2, 2, 8, 1, 0, 0));
  std::memcpy(Row(tall, 0), Row(src, 0), 2);
  std::memcpy(Row(tall, 1), Row(src, 0), 2);
  Context smooth;
  RasterSetQuality(smooth, 2);
  Bitmap dst(RasterCreatePalettedBitmap(pal, 4, 4, 8, 1, 0, 0));
  RasterFillBits(dst, 0);
  ASSERT_EQ(RasterTransformBitmap(smooth, tall, dst, nullptr, 2, 1e-9, 0, 1e-9, 2, 0), 1);
  EXPECT_EQ(Pixel(dst, 1, 0), 2u);  // halfway between black and 200: entry 2
}

}  // namespace

namespace {

using namespace xformtest;

// Allocations failing in turn: a rotation is whole or null, never a bitmap
// left unfilled or unturned; a distortion likewise.
TEST(TransformMemory, RotationIsWholeOrNull) {
  Bitmap src(RasterCreateBitmap(RASTER_RGB, 9, 5, 0, 0));
  Seed(src, 8);
  const ColourRecord blue = Rgb(0, 0, 255);
  Bitmap expect(RasterRotateBitmap(nullptr, src, 30, 0, &blue));
  ASSERT_TRUE(expect.b);
  int nulls = 0;
  for (long limit = 0; limit < 30; ++limit) {
    RasterLimitAllocations(limit);
    RasterBitmap* turned = RasterRotateBitmap(nullptr, src, 30, 0, &blue);
    RasterLimitAllocations(-1);
    if (!turned) {
      ++nulls;
      continue;
    }
    EXPECT_TRUE(SamePixels(turned, expect)) << limit;
    RasterFreeBitmap(turned);
  }
  EXPECT_GT(nulls, 0);
}

TEST(TransformMemory, DistortionIsWholeOrNull) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 6, 6, 0, 0));
  Seed(src, 9);
  Bitmap mono(RasterCreateBitmap(RASTER_MONO, 6, 6, 0, 0));
  RasterFillBits(mono, 0xA5);
  RasterSetClipMask(src, RasterRunMaskFromMono(mono));
  RasterSetTransparencyPlane(src, [] {
    RasterPlane* p = RasterCreatePlane(6, 6);
    RasterClearPlane(p, 200);
    return p;
  }());
  Context c;
  const RasterRect r = {0, 5, 5, 0};
  const RasterPoint q[4] = {{2, 12}, {11, 10}, {12, 1}, {0, 0}};
  Bitmap expect(RasterDistortBitmap(c, nullptr, src, &r, q));
  ASSERT_TRUE(expect.b);
  for (long limit = 0; limit < 30; ++limit) {
    RasterLimitAllocations(limit);
    RasterBitmap* made = RasterDistortBitmap(c, nullptr, src, &r, q);
    RasterLimitAllocations(-1);
    if (!made) continue;
    EXPECT_TRUE(SamePixels(made, expect)) << limit;
    RasterFreeBitmap(made);
  }
}

}  // namespace

namespace {

using namespace xformtest;

TEST(TransformLimits, MatricesOutsideTheFixedPointRangeAreRefused) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  RasterFillBits(dst, 5);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bad[][6] = {{1, 0.5, 0, 0.5, 1, inf}, {nan, 0, 0, 0, 1, 0}, {1, 0.5, 1e12, 0.5, 1, 0},
                           {1e9, 0.5, 0, 0.5, 1, 0}, {1, 0, -1e15, 0, 1, 0}};
  for (const auto& m : bad)
    EXPECT_EQ(RasterTransformBitmap(nullptr, src, dst, nullptr, m[0], m[1], m[2], m[3], m[4], m[5]), 0);
  EXPECT_EQ(Pixel(dst, 0, 0), 5u);
  // A tiny axis-aligned scale maps the whole destination into one source
  // pixel without overflowing its rectangle.
  RasterFillBits(src, 9);
  const int tiny = RasterTransformBitmap(nullptr, src, dst, nullptr, 1e-9, 0, 0, 0, 1e-9, 0);
  EXPECT_TRUE(tiny == 0 || tiny == 1);
}

TEST(TransformLimits, FarCornersAreRefusedByTheDistortion) {
  Bitmap src(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  Context c;
  const RasterRect r = {0, 3, 3, 0};
  const RasterPoint q[4] = {{0, 3}, {INT32_MAX, 3}, {3, 0}, {INT32_MIN, 0}};
  EXPECT_EQ(RasterDistortBitmap(c, nullptr, src, &r, q), nullptr);
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  EXPECT_EQ(RasterDistortBitmap(c, dst, src, &r, q), nullptr);
}

}  // namespace

namespace {

TEST(Matrix, ConcatAppliesFirstThenSecond) {
  XfMatrix t, r, both;
  RasterXformTranslate(&t, 10, 0);
  RasterXformRotateRight(&r, 90);
  RasterXformConcat(&both, &t, &r);  // (1, 2) -> (11, 2) -> (-2, 11)
  RasterPoint p = {1, 2}, out;
  RasterXformPoint(&both, &out, &p);
  EXPECT_EQ(out.x, -2);
  EXPECT_EQ(out.y, 11);
  RasterXformConcat(&both, &r, &t);  // (1, 2) -> (-2, 1) -> (8, 1)
  RasterXformPoint(&both, &out, &p);
  EXPECT_EQ(out.x, 8);
  EXPECT_EQ(out.y, 1);
  XfMatrix s;
  RasterXformShear(&s, 2, 3);
  EXPECT_EQ(s.m[1], 3);
  EXPECT_EQ(s.m[3], 2);
  EXPECT_EQ(s.m[4], 7);
  // Points are truncated toward zero.
  RasterXformScale(&s, 0.5, 0.5);
  p = {-3, 3};
  RasterXformPoint(&s, &out, &p);
  EXPECT_EQ(out.x, -1);
  EXPECT_EQ(out.y, 1);
  RasterPoint corners[4];
  RasterXformIdentity(&s);
  RasterXformCorners(&s, corners, 5, 3);
  EXPECT_EQ(corners[1].y, 2);
  EXPECT_EQ(corners[2].x, 4);
  EXPECT_EQ(corners[3].y, 0);
}

}  // namespace

namespace {

using namespace xformtest;

// Scaled, mirrored and fractionally placed matrices without rotation, as
// (m0, m2, m4, m5).
struct AxisCase {
  double m0, m2, m4, m5;
};
const AxisCase kAxisCases[] = {
    {2, 0, 2, 0},          {9.205, 3.3, -7.1, 80}, {0.37, 1.5, 0.5, 0},
    {-3.2, 60, 1.5, -2.25}, {1, 0.5, 1, 0.25},      {4, -8, -4, 47.75},
};
const int kAxisTypes[] = {RASTER_GREY, RASTER_RGB, RASTER_CMYK, RASTER_MONO};

int AreaIndex(int d, double scale, double offset, int size) {
  // Within 1e-9 of a boundary counts as on it.
  const double v = (d - offset) / scale + 1e-9;
  if (v < 0 || v >= size) return -1;
  return static_cast<int>(std::floor(v));
}

RasterBitmap* Filled(int type, int w, int h, uint8_t byte) {
  RasterBitmap* b = RasterCreateBitmap(type, w, h, 0, 0);
  RasterFillBits(b, byte);
  return b;
}

// Each destination pixel takes the source pixel whose area holds it under
// the matrix; pixels outside the source's image keep their values.
TEST(AxisAligned, ScaledCopiesTakeThePixelWhoseAreaHoldsEachDestinationPixel) {
  for (int type : kAxisTypes)
    for (const AxisCase& c : kAxisCases) {
      SCOPED_TRACE(testing::Message() << "type " << type << " scale " << c.m0 << " x " << c.m4);
      Bitmap src(RasterCreateBitmap(type, 13, 11, 0, 0));
      Seed(src, 17);
      Bitmap dst(Filled(type, 70, 90, 0x5A));
      Bitmap before(Filled(type, 70, 90, 0x5A));
      ASSERT_EQ(RasterTransformBitmap(nullptr, src, dst, nullptr, c.m0, 0, c.m2, 0, c.m4, c.m5), 1);
      int wrong = 0, written = 0;
      for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 70; ++x) {
          const int u = AreaIndex(x, c.m0, c.m2, 13), v = AreaIndex(y, c.m4, c.m5, 11);
          const uint32_t want = u >= 0 && v >= 0 ? Pixel(src, u, v) : Pixel(before, x, y);
          written += u >= 0 && v >= 0;
          if (Pixel(dst, x, y) != want && wrong++ < 3) ADD_FAILURE() << "at " << x << "," << y;
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(written, 0);
    }
}

// A picture painted in tiles, each tile reading only the source pixels it
// needs and drawing through the matrix moved to the tile, gives the pixels
// of the one transform of the whole: no seam between tile rows or columns.
TEST(AxisAligned, TilesCutAnywhereGiveThePixelsOfTheWholeTransform) {
  const int W = 70, H = 90, sw = 13, sh = 11;
  const int tileSizes[][2] = {{17, 23}, {64, 64}, {5, 90}, {70, 7}};
  for (int type : kAxisTypes)
    for (const AxisCase& c : kAxisCases) {
      SCOPED_TRACE(testing::Message() << "type " << type << " scale " << c.m0 << " x " << c.m4);
      Bitmap src(RasterCreateBitmap(type, sw, sh, 0, 0));
      Seed(src, 5);
      Bitmap whole(Filled(type, W, H, 0));
      ASSERT_EQ(RasterTransformBitmap(nullptr, src, whole, nullptr, c.m0, 0, c.m2, 0, c.m4, c.m5), 1);
      for (const auto& size : tileSizes) {
        int wrong = 0;
        for (int ty = 0; ty < H; ty += size[1])
          for (int tx = 0; tx < W; tx += size[0]) {
            const int tw = std::min(size[0], W - tx), th = std::min(size[1], H - ty);
            // The source pixels under the tile, one more on each side.
            auto span = [](int a, int b, double m, double o, int n, int* lo, int* hi) {
              const double p = (a - o) / m, q = (b + 1 - o) / m;
              *lo = std::max(0, int(std::floor(std::min(p, q))) - 1);
              *hi = std::min(n - 1, int(std::floor(std::max(p, q))) + 1);
            };
            int rl, rr, rb, rt;
            span(tx, tx + tw - 1, c.m0, c.m2, sw, &rl, &rr);
            span(ty, ty + th - 1, c.m4, c.m5, sh, &rb, &rt);
            if (rl > rr || rb > rt) continue;
            Bitmap part(RasterCreateBitmap(type, rr - rl + 1, rt - rb + 1, 0, 0));
            ASSERT_EQ(RasterBlit(nullptr, part, 0, 0, part->width, part->height, src, rl, rb, part->width,
                                 part->height, RASTER_OP_COPY),
                      1);
            Bitmap tile(Filled(type, tw, th, 0));
            ASSERT_EQ(RasterTransformBitmap(nullptr, part, tile, nullptr, c.m0, 0, c.m2 + c.m0 * rl - tx, 0, c.m4,
                                            c.m5 + c.m4 * rb - ty),
                      1);
            for (int y = 0; y < th; ++y)
              for (int x = 0; x < tw; ++x)
                if (Pixel(tile, x, y) != Pixel(whole, tx + x, ty + y) && wrong++ < 3)
                  ADD_FAILURE() << "tile " << size[0] << "x" << size[1] << " at " << tx + x << "," << ty + y;
          }
        EXPECT_EQ(wrong, 0) << "tiles " << size[0] << "x" << size[1];
      }
    }
}

}  // namespace
