// Ellipses: the rectangle cases, spans, the antialiased outline and fill,
// and outlines of semi-axes far beyond the bitmap.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "raster/rbmerge.h"
#include "tests/raster/draw/draw_fixture.h"

namespace {

using namespace drawtest;

RasterBitmap* Grey0(int w, int h) { return Make(RASTER_GREY, w, h); }

// Starts inverted, so the first pixel replaces all four bounds in BoxOf. For an empty set it stays
// inverted, with left greater than right.
struct Box {
  int left = 1 << 30, right = -(1 << 30), bottom = 1 << 30, top = -(1 << 30);
};
Box BoxOf(const PixelSet& s) {
  Box b;
  for (auto [x, y] : s) {
    b.left = std::min(b.left, x);
    b.right = std::max(b.right, x);
    b.bottom = std::min(b.bottom, y);
    b.top = std::max(b.top, y);
  }
  return b;
}

// Fills an ellipse of full width w and height h, not radii, on a fresh black bitmap. The return
// value is that of RasterEllipse, and out is replaced whatever it is.
int FilledAt(int w, int h, int cx, int cy, PixelSet* out, int size = 32) {
  Bitmap b(Grey0(size, size));
  Context c;
  SetUniform(c, Grey(255));
  c->position = {cx, cy};
  int r = RasterEllipse(c, b, w, h);
  *out = Painted(b);
  return r;
}

TEST(Ellipse, ThinSizesAreRectanglesAndThreeIsAnEllipse) {
  PixelSet s;
  ASSERT_EQ(FilledAt(2, 5, 10, 10, &s), 1);
  PixelSet rect;
  // The box starts at centre minus half the size, rounded down: 10 - 2 / 2 = 9 and 10 - 5 / 2 = 8,
  // which gives columns 9 to 10 and rows 8 to 12.
  for (int x = 9; x <= 10; ++x)
    for (int y = 8; y <= 12; ++y) rect.insert({x, y});
  EXPECT_EQ(s, rect);
  ASSERT_EQ(FilledAt(3, 3, 10, 10, &s), 1);
  PixelSet plus{{10, 9}, {9, 10}, {10, 10}, {11, 10}, {10, 11}};
  EXPECT_EQ(s, plus);
}

TEST(Ellipse, SizesCoverTheirPixelsAroundTheCentre) {
  // Even sizes put the centre between two pixels: the box starts one
  // further left and lower.
  struct Case {
    int w, h, left, right, bottom, top;
  } cases[] = {
      {4, 4, 8, 11, 8, 11}, {5, 5, 8, 12, 8, 12}, {7, 3, 7, 13, 9, 11},
      {3, 7, 9, 11, 7, 13}, {6, 9, 7, 12, 6, 14}, {5, 21, 8, 12, 0, 20},
  };
  for (const Case& k : cases) {
    PixelSet s;
    ASSERT_EQ(FilledAt(k.w, k.h, 10, 10, &s), 1);
    Box b = BoxOf(s);
    EXPECT_EQ(b.left, k.left) << k.w << "x" << k.h;
    EXPECT_EQ(b.right, k.right) << k.w << "x" << k.h;
    EXPECT_EQ(b.bottom, k.bottom) << k.w << "x" << k.h;
    EXPECT_EQ(b.top, k.top) << k.w << "x" << k.h;
    // Every row and column of a solid ellipse is one unbroken run.
    for (int y = b.bottom; y <= b.top; ++y) {
      int first = -1, last = -1, n = 0;
      for (int x = 0; x < 32; ++x)
        if (s.count({x, y})) {
          if (first < 0) first = x;
          last = x;
          ++n;
        }
      // A gap would make the count smaller than the distance between the first and last painted
      // columns.
      EXPECT_EQ(n, last - first + 1) << k.w << "x" << k.h << " row " << y;
    }
  }
}

TEST(Ellipse, TopAndBottomRowsOfATallEllipseArePainted) {
  PixelSet s;
  ASSERT_EQ(FilledAt(5, 21, 10, 10, &s), 1);
  // Height 21 reaches ten rows either way from row 10, so the tips are rows 0 and 20, in the
  // centre column.
  EXPECT_TRUE(s.count({10, 0}));
  EXPECT_TRUE(s.count({10, 20}));
}

TEST(Ellipse, OnePixelEllipsePaintsTheCentreOnly) {
  Bitmap b(Grey0(8, 8));
  Context c;
  ColourRecord white = Grey(255);
  // The centre is passed as (3, 4) here; the context's position is not set.
  ASSERT_EQ(RasterFillEllipse(c, b, 1, 1, &white, 3, 4), 1);
  EXPECT_EQ(Painted(b), (PixelSet{{3, 4}}));
}

TEST(Ellipse, OutlinePaintsEachPixelOnceUnderXor) {
  // Plotting a pixel twice under XOR would clear it again.
  for (auto [w, h] : {std::pair{9, 9}, {10, 6}, {7, 15}, {4, 4}}) {
    Bitmap copy(Grey0(32, 32)), x(Grey0(32, 32));
    Context c;
    SetOutline(c);
    ColourRecord white = Grey(255);
    RasterSwapSecondColour(nullptr, c, &white);
    c->position = {16, 16};
    ASSERT_EQ(RasterEllipse(c, copy, w, h), 1);
    // The context is reused with just the raster operation changed, so a difference between the
    // two bitmaps can come from repeated plotting alone.
    RasterSetDisplayRop(c, 4);
    ASSERT_EQ(RasterEllipse(c, x, w, h), 1);
    EXPECT_EQ(Painted(copy), Painted(x)) << w << "x" << h;
    EXPECT_FALSE(Painted(copy).empty());
  }
}

// Distance of a pixel centre from the ellipse (cx, cy, a, b), to first order.
double CurveDistance(double x, double y, double cx, double cy, double a, double b) {
  double dx = x - cx, dy = y - cy;
  // f is 0 on the curve, and dividing it by the length of its gradient turns it into a distance.
  // For a circle of radius 20 and a point 21 away, f is 0.1025 and the gradient 0.105, giving 0.98
  // for a true distance of 1. The centre must not be asked for, as the gradient vanishes there.
  double f = dx * dx / (a * a) + dy * dy / (b * b) - 1;
  double gx = 2 * dx / (a * a), gy = 2 * dy / (b * b);
  return std::fabs(f) / std::sqrt(gx * gx + gy * gy);
}

TEST(Ellipse, HugeOutlineCrossingTheBitmapStaysOnTheCurve) {
  // Squared semi-axes and step terms of this size overflow 32 bits.
  Bitmap b(Grey0(256, 256));
  Context c;
  SetOutline(c);
  ColourRecord white = Grey(255);
  RasterSwapSecondColour(nullptr, c, &white);
  const int a = 49999, bb = 29999;
  // The centre is one vertical semi-axis below row 128, so the top of the curve crosses the bitmap
  // almost flat: 128 columns to the side it has dropped about a tenth of a row.
  c->position = {128, 128 - bb};
  ASSERT_EQ(RasterEllipse(c, b, 100000, 60000), 1);
  PixelSet s = Painted(b);
  // Without a minimum count an outline that missed the bitmap would pass the distance check below.
  EXPECT_GT(s.size(), 200u);
  for (auto [x, y] : s) ASSERT_LE(CurveDistance(x, y, 128, 128 - bb, a, bb), 1.0) << x << "," << y;
  // The side of the ellipse through the bitmap too.
  Bitmap side(Grey0(256, 256));
  // Now the rightmost point of the curve lies at column 128, and the outline runs almost straight
  // up through the bitmap.
  c->position = {128 - a, 100};
  ASSERT_EQ(RasterEllipse(c, side, 100000, 60000), 1);
  PixelSet t = Painted(side);
  EXPECT_GT(t.size(), 200u);
  for (auto [x, y] : t) ASSERT_LE(CurveDistance(x, y, 128 - a, 100, a, bb), 1.0) << x << "," << y;
}

TEST(Ellipse, SmoothOutlineCoversTheCurveAndStaysNearIt) {
  Bitmap b(Grey0(64, 64));
  Context c;
  SetOutline(c);
  ColourRecord white = Grey(255);
  RasterSwapSecondColour(nullptr, c, &white);
  c->antialias = 1;
  c->position = {32, 32};
  ASSERT_EQ(RasterEllipse(c, b, 41, 41), 1);  // radius 20
  // The curve passes through the centres of the axis pixels: full cover.
  EXPECT_EQ(At(b, 52, 32), 255);
  EXPECT_EQ(At(b, 32, 52), 255);
  EXPECT_EQ(At(b, 12, 32), 255);
  EXPECT_EQ(At(b, 32, 12), 255);
  int partial = 0;
  for (auto [x, y] : Painted(b)) {
    // Signed distance from the circle of radius 20: negative inside, positive outside.
    double d = std::hypot(x - 32.0, y - 32.0) - 20;
    EXPECT_LT(std::fabs(d), 1.6) << x << "," << y;
    if (At(b, x, y) < 255) ++partial;
  }
  // A plain outline would have no partly covered pixels, so this shows that the smoothing took
  // place.
  EXPECT_GT(partial, 40);
  EXPECT_EQ(At(b, 32, 32), 0);
}

TEST(Ellipse, SmoothFillCoversInsideFullyAndRestoresTheContext) {
  Bitmap b(Grey0(64, 64));
  Context c;
  SetUniform(c, Grey(255));
  c->antialias = 1;
  c->position = {32, 32};
  ASSERT_EQ(RasterEllipse(c, b, 31, 21), 1);
  // The flag must survive the call, so that the caller's next shape is drawn smoothly as well.
  EXPECT_EQ(c->antialias, 1);
  EXPECT_EQ(At(b, 32, 32), 255);
  EXPECT_EQ(At(b, 20, 32), 255);
  EXPECT_EQ(At(b, 32, 40), 255);
  // The box is 31 by 21, columns 17 to 47 and rows 22 to 42, so column 50 and row 45 lie outside.
  EXPECT_EQ(At(b, 32 + 18, 32), 0);
  EXPECT_EQ(At(b, 32, 32 + 13), 0);
  // Partial cover along the edge, symmetric about the centre.
  int partial = 0;
  // Columns start at 1 because the mirror of column 0 about 32 would be 64, past the last column.
  for (int y = 0; y < 64; ++y)
    for (int x = 1; x < 64; ++x) {
      int v = At(b, x, y);
      if (v > 0 && v < 255) ++partial;
      EXPECT_NEAR(v, At(b, 64 - x, y), 1) << x << "," << y;
    }
  EXPECT_GT(partial, 20);
}

// The antialiased fill's coverage as a solid ellipse f times larger in a
// one-bit mask over the visible box (one pixel around the bitmap included),
// f = 4, or 2 for large ellipses: each cell row gives 255 k / f for its k set
// bits, the cell their average (truncated).  Painted as coverage.
void SupersampledEllipse(RasterBitmap* b, const ColourRecord& colour, int cx, int cy, int w, int h) {
  // 64-bit arithmetic keeps the box and its products from overflowing for large sizes.
  const int64_t left = cx - w / 2, bottom = cy - h / 2;
  const int f = (int64_t{w} * h > 20000 || w > 1000 || h > 1000) ? 2 : 4;
  // The visible box is clipped to one pixel outside the bitmap. Its right and top bounds are
  // inclusive and lie one past the ellipse: width 90 at centre -40 starts at -85, so the visible
  // columns run from -1 to -85 + 90 = 5, and pw is 7.
  const int64_t visLeft = std::max<int64_t>(left, -1), visBottom = std::max<int64_t>(bottom, -1);
  const int64_t visRight = std::min<int64_t>(left + w, b->width), visTop = std::min<int64_t>(bottom + h, b->height);
  // An ellipse wholly off the bitmap leaves it untouched, and the fill under test has to do the
  // same.
  if (visLeft > visRight || visBottom > visTop) return;
  const int pw = static_cast<int>(visRight - visLeft + 1), ph = static_cast<int>(visTop - visBottom + 1);
  Bitmap mask(Make(RASTER_MONO, f * pw, f * ph));
  Context mc;
  ColourRecord ink = Mono(1);
  // An odd size has its centre in the middle of a cell, hence the extra f / 2. Width 3 at f = 4
  // becomes 12, centred at 1 * 4 + 2 = 6, and covers mask columns 0 to 11, exactly three cells.
  // Without the half cell it would start at -2.
  ASSERT_EQ(RasterFillEllipse(mc, mask, w * f, h * f, &ink, static_cast<int>((cx - visLeft) * f + (w % 2 ? f / 2 : 0)),
                              static_cast<int>((cy - visBottom) * f + (h % 2 ? f / 2 : 0))),
            1);
  RasterPlane* plane = RasterCreatePlane(pw, ph);
  for (int py = 0; py < ph; ++py)
    for (int px = 0; px < pw; ++px) {
      int sum = 0;
      for (int r = 0; r < f; ++r) {
        int k = 0;
        // The leftmost pixel is the highest bit of its byte, so column c is read by shifting right
        // by 7 - c % 8.
        for (int q = 0; q < f; ++q) k += (Row(mask, py * f + r)[(px * f + q) / 8] >> (7 - (px * f + q) % 8)) & 1;
        // The division truncates once per mask row and again for the cell, and the byte comparison
        // depends on both. With f = 4, rows of 4, 4, 3 and 0 bits give 255 + 255 + 191 + 0 = 701,
        // and 701 / 4 is 175.
        sum += 255 * k / f;
      }
      plane->data[static_cast<size_t>(py) * plane->stride + px] = static_cast<uint8_t>(sum / f);
    }
  // A fresh context, so no setting of the fill under test can affect the expected picture.
  Context pc;
  RasterPaintCoverage(pc, b, static_cast<int>(visLeft), static_cast<int>(visBottom), pw, ph, plane, 0, 0, &colour);
  RasterFreePlane(plane);
}

// The fill paints the supersampled coverage byte for byte: sizes odd and
// even, wide and tall, small (f = 4) and large (f = 2), inside the bitmap
// and across each of its edges, on RGB and grey.
TEST(Ellipse, SmoothFillPaintsTheSupersampledCoverage) {
  // A fixed seed makes a failing case come back on the next run.
  std::mt19937 rng(1744);
  std::uniform_int_distribution<int> size(3, 90), big(120, 400), where(-50, 170);
  struct Case {
    int w, h, cx, cy;
  };
  // The fixed cases reach both scales: 200 x 150 is 30,000 and so uses f = 2, while 1200 x 7 is
  // just 8,400 but passes the width limit of 1000. Others are cut by an edge, or are larger than
  // the bitmap, such as 401 x 399.
  std::vector<Case> cases = {{3, 3, 10, 10},   {4, 4, 10, 10},    {3, 40, 50, 40},   {40, 3, 50, 40},
                             {64, 63, 0, 0},    {63, 64, 119, 89}, {200, 150, 60, 45}, {150, 201, 60, 45},
                             {90, 30, -40, 45}, {30, 90, 60, 120}, {401, 399, 60, 45}, {1200, 7, 60, 45}};
  for (int i = 0; i < 300; ++i) {
    // Every tenth random case is large. Braces evaluate their elements left to right, so the
    // numbers are drawn in a defined order.
    bool large = i % 10 == 9;
    cases.push_back({large ? big(rng) : size(rng), large ? big(rng) : size(rng), where(rng), where(rng)});
  }
  for (int type : {RASTER_RGB, RASTER_GREY}) {
    const ColourRecord colour = type == RASTER_RGB ? Rgb(205, 25, 90) : Grey(180);
    for (const Case& k : cases) {
      Bitmap ours(Make(type, 120, 90)), expected(Make(type, 120, 90));
      // Both bitmaps start from the same varied bytes 3, 10, 17 and so on, so that blending is
      // compared over many background values and stray writes show up.
      for (RasterBitmap* b : {ours.b, expected.b})
        for (uint32_t j = 0; j < b->imageSize; ++j) b->bits[j] = static_cast<uint8_t>(j * 7 + 3);
      Context c;
      SetUniform(c, colour);
      c->antialias = 1;
      c->position = {k.cx, k.cy};
      ASSERT_EQ(RasterEllipse(c, ours, k.w, k.h), 1);
      SupersampledEllipse(expected, colour, k.cx, k.cy, k.w, k.h);
      ASSERT_EQ(Bytes(ours), Bytes(expected)) << k.w << "x" << k.h << " at " << k.cx << "," << k.cy << " type " << type;
    }
  }
}

TEST(Ellipse, SmoothFillUnderAndPaintsWithTheAndMergeAndRestores) {
  Bitmap b(Grey0(40, 40));
  RasterFillBits(b, 0xF0);
  Context c;
  SetUniform(c, Grey(0x3C));
  c->antialias = 1;
  RasterSetDisplayRop(c, 2);
  c->position = {20, 20};
  ASSERT_EQ(RasterEllipse(c, b, 21, 21), 1);
  // 0xF0 & 0x3C is 0x30. The corner pixel at (1, 1) is outside the ellipse and must keep its 0xF0.
  EXPECT_EQ(At(b, 20, 20), 0xF0 & 0x3C);
  EXPECT_EQ(At(b, 1, 1), 0xF0);
  // Whatever the smooth fill sets while it paints has to be put back: the raster operation, the
  // merge mode and the uniform fill.
  EXPECT_EQ(RasterGetDisplayRop(c), 2);
  EXPECT_EQ(RasterGetMergeMode(c), 0);
  EXPECT_EQ(c->fill->type, static_cast<uint32_t>(FILL_UNIFORM));
}

TEST(Ellipse, StyledFillPaintsTheSolidShapeWithTheStyle) {
  Bitmap solid(Grey0(40, 40)), styled(Grey0(40, 40));
  Context c;
  SetUniform(c, Grey(255));
  c->position = {20, 18};
  ASSERT_EQ(RasterEllipse(c, solid, 25, 17), 1);
  ColourRecord stops[2] = {Grey(40), Grey(240)};
  uint32_t pos[2] = {0, 100};
  FillStyle* s = RasterCreateFill(FILL_LINEAR, 8, 2, stops, pos, nullptr, nullptr, 0, 0, 0, 0,
                                  nullptr, nullptr, 0);
  RasterFreeFill(RasterSetFillStyle(c, s));
  ASSERT_EQ(RasterEllipse(c, styled, 25, 17), 1);
  EXPECT_EQ(Painted(solid), Painted(styled));
  // The bands rise from left to right across the ellipse.
  EXPECT_LT(At(styled, 9, 18), At(styled, 31, 18));
}

TEST(Ellipse, FillCircleAndRowsStayInsideTheirBoxes) {
  Bitmap b(Grey0(40, 40));
  Context c;
  ColourRecord white = Grey(255);
  c->position = {20, 20};
  // The circle takes its centre from the context, the row fill below from its arguments. Diameter
  // 11 around 20 covers 15 to 25, and height 7 covers rows 17 to 23.
  ASSERT_EQ(RasterFillCircle(c, b, 11, &white), 1);
  Box box = BoxOf(Painted(b));
  EXPECT_EQ(box.left, 15);
  EXPECT_EQ(box.right, 25);
  EXPECT_EQ(box.bottom, 15);
  EXPECT_EQ(box.top, 25);
  Bitmap r(Grey0(40, 40));
  ASSERT_EQ(RasterFillEllipseRows(c, r, 11, 7, &white, 20, 20), 1);
  box = BoxOf(Painted(r));
  EXPECT_EQ(box.left, 15);
  EXPECT_EQ(box.right, 25);
  EXPECT_EQ(box.bottom, 17);
  EXPECT_EQ(box.top, 23);
}

}  // namespace

namespace {

using namespace drawtest;

TEST(Ellipse, WideEllipsesAreTheTransposeOfTallOnesAndPaintOnce) {
  // A wide ellipse walks a turned frame; its spans must cover exactly the
  // tall ellipse's pixels with x and y exchanged, each pixel once.
  for (auto [w, h] : {std::pair{7, 3}, {20, 9}, {10, 4}, {25, 24}, {31, 6}}) {
    Bitmap wide(Make(RASTER_GREY, 48, 48)), tall(Make(RASTER_GREY, 48, 48)),
        xored(Make(RASTER_GREY, 48, 48));
    Context c;
    SetUniform(c, Grey(255));
    c->position = {24, 24};
    ASSERT_EQ(RasterEllipse(c, wide, w, h), 1);
    ASSERT_EQ(RasterEllipse(c, tall, h, w), 1);
    RasterSetDisplayRop(c, 4);
    ASSERT_EQ(RasterEllipse(c, xored, w, h), 1);
    PixelSet t;
    // Exchanges the offsets from the centre: (27, 25) is 3 right and 1 up, and becomes (25, 27).
    for (auto [x, y] : Painted(tall)) t.insert({24 + (y - 24), 24 + (x - 24)});
    EXPECT_EQ(Painted(wide), t) << w << "x" << h;
    EXPECT_EQ(Painted(wide), Painted(xored)) << w << "x" << h;
  }
}

}  // namespace

namespace {

using namespace drawtest;

TEST(Ellipse, ThickEllipseIsARingOfThePenWidth) {
  Bitmap b(Make(RASTER_GREY, 64, 64));
  Context c;
  ColourRecord white = Grey(255);
  c->position = {32, 32};
  ASSERT_EQ(RasterThickEllipse(c, b, 41, 41, &white, 4), 1);
  PixelSet s = Painted(b);
  EXPECT_FALSE(s.empty());
  for (auto [x, y] : s) {
    // The halves cancel, so d is the distance from pixel (32, 32). The outer radius is 41 / 2 =
    // 20.5 and the pen reaches 4 inward to 16.5; the checks allow one pixel more on either side.
    double d = std::hypot(x + 0.5 - 32.5, y + 0.5 - 32.5);
    EXPECT_GT(d, 20.5 - 4 - 1.0) << x << "," << y;
    EXPECT_LT(d, 20.5 + 1.0) << x << "," << y;
  }
  // Row 51 is 19 above the centre, inside the ring from 16.5 to 20.5.
  EXPECT_TRUE(s.count({32, 51}));
  EXPECT_FALSE(s.count({32, 32}));
  // A pen width of 0 counts as success, while a zero ellipse width is reported as failure.
  EXPECT_EQ(RasterThickEllipse(c, b, 41, 41, &white, 0), 1);
  EXPECT_EQ(RasterThickEllipse(c, b, 0, 41, &white, 3), 0);
}

}  // namespace

namespace {

using namespace drawtest;

TEST(Ellipse, SmoothOutlinesOfEllipsesStayNearTheCurve) {
  for (auto [w, h] : {std::pair{41, 25}, {15, 41}, {51, 9}, {6, 30}}) {
    Bitmap b(Make(RASTER_GREY, 64, 64));
    Context c;
    SetOutline(c);
    ColourRecord white = Grey(255);
    RasterSwapSecondColour(nullptr, c, &white);
    c->antialias = 1;
    c->position = {32, 32};
    ASSERT_EQ(RasterEllipse(c, b, w, h), 1);
    // Integer division on purpose: width 6 gives 2, and the half added below for even sizes makes
    // the semi-axis 2.5.
    double a = (w - 1) / 2, bb = (h - 1) / 2;
    // For an even width the centre is 31.5, so the mirror of x is 63 - x: width 6 covers columns
    // 29 to 34, and 29 pairs with 34.
    double cx = 32 - (w % 2 == 0 ? 0.5 : 0), cy = 32 - (h % 2 == 0 ? 0.5 : 0);
    PixelSet s = Painted(b);
    EXPECT_GT(s.size(), size_t(w + h)) << w << "x" << h;
    // The exact distance to the curve, from dense samples of it.
    std::vector<std::pair<double, double>> curve;
    // The longest semi-axis is 25, so neighbouring samples are at most about 0.04 pixels apart and
    // the nearest one gives nearly the true distance.
    for (int i = 0; i < 4000; ++i) {
      double t = i * 2 * 3.14159265358979323846 / 4000;
      // An even size's centre lies between pixels; its semi-axis reaches
      // half a pixel further.
      curve.push_back({cx + (a + (w % 2 == 0 ? 0.5 : 0)) * std::cos(t),
                       cy + (bb + (h % 2 == 0 ? 0.5 : 0)) * std::sin(t)});
    }
    for (auto [x, y] : s) {
      double best = 1e9;
      for (auto [u, v] : curve) best = std::min(best, std::hypot(x - u, y - v));
      EXPECT_LE(best, 1.6) << w << "x" << h << " at " << x << "," << y;
    }
    // Symmetric about the centre.
    for (auto [x, y] : s) EXPECT_TRUE(s.count({int(2 * cx) - x, y})) << w << "x" << h;
  }
}

}  // namespace

namespace {

using namespace drawtest;

TEST(Ellipse, HugeSmoothFillSamplesOnlyThePartOverTheBitmap) {
  Bitmap b(Make(RASTER_GREY, 256, 256));
  Context c;
  SetUniform(c, Grey(255));
  c->antialias = 1;
  const double a = 50000, bb = 30000;
  c->position = {128, 128 - 30000};
  // At two samples a pixel each way, a mask of the whole ellipse would take 200,000 by 120,000
  // bits, about 3 GB.
  ASSERT_EQ(RasterEllipse(c, b, 100000, 60000), 1);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      double dx = x - 128.0, dy = y - (128.0 - 30000);
      double f = std::sqrt(dx * dx / (a * a) + dy * dy / (bb * bb));
      // Scaling by the vertical semi-axis gives the height above the curve: at (128, 100) the
      // centre is 29,972 rows below, and the result is -28. Pixels within 1.5 of the edge may have
      // partial cover and are not checked.
      double dist = (f - 1) * bb;  // near the top the curve runs almost flat
      int v = At(b, x, y);
      if (dist < -1.5) EXPECT_EQ(v, 255) << x << "," << y;
      if (dist > 1.5) EXPECT_EQ(v, 0) << x << "," << y;
    }
  EXPECT_EQ(At(b, 128, 100), 255);
  EXPECT_EQ(At(b, 128, 140), 0);
}

}  // namespace

namespace {

using namespace drawtest;

TEST(Ellipse, HugeStyledFillPaintsTheVisiblePart) {
  Bitmap b(Make(RASTER_GREY, 128, 128));
  Context c;
  // Equal stops again make the painted value independent of where the bands fall.
  ColourRecord stops[2] = {Grey(100), Grey(100)};
  FillStyle* s = RasterCreateFill(FILL_LINEAR, 4, 2, stops, nullptr, nullptr, nullptr, 0, 0, 0, 0,
                                  nullptr, nullptr, 0);
  RasterFreeFill(RasterSetFillStyle(c, s));
  c->position = {64, 64 - 40000};
  ASSERT_EQ(RasterEllipse(c, b, 120001, 80001), 1);  // top at row 64
  EXPECT_EQ(At(b, 64, 10), 100);
  EXPECT_EQ(At(b, 0, 60), 100);
  // Row 66 is two rows above the tip at row 64 and must stay black.
  EXPECT_EQ(At(b, 64, 66), 0);
  EXPECT_EQ(At(b, 64, 64), 100);
}

}  // namespace
