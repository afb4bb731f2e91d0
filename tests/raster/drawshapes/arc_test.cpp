// Arcs and pies: quadrant modes, which pixels an arc paints, pies against
// their geometric sectors; rounded rectangles.

#include <gtest/gtest.h>

#include <cmath>

#include "raster/rbarcint.h"
#include "tests/raster/draw/draw_fixture.h"

namespace {

using namespace drawtest;

constexpr double kPi = 3.14159265358979323846;

TEST(Arc, QuadrantModesAndForms) {
  // Angles are in tenths of a degree. In this table a quadrant's mode is 0 when the arc misses it,
  // 1 when it holds the start, 2 when it is crossed whole, 3 when it holds the end, 4 when both
  // ends lie in it with the sweep between them, and 5 when both ends lie in it but the sweep goes
  // round the other way. For 900 to 2700 the modes are 0, 1, 3, 0, so an end on a boundary belongs
  // to the quadrant before it.
  struct Case {
    int s, e, m0, m1, m2, m3, form;
  } cases[] = {
      {0, 3600, 1, 2, 2, 3, ARC_FORM_MULTI},   {2700, 3600, 0, 0, 0, 4, ARC_FORM_ONE},
      {3000, 600, 3, 0, 0, 1, ARC_FORM_WRAP},  {450, 300, 5, 2, 2, 2, ARC_FORM_WRAP},
      {900, 2700, 0, 1, 3, 0, ARC_FORM_MULTI}, {1000, 3500, 0, 1, 2, 3, ARC_FORM_MULTI},
      {2000, 100, 3, 0, 1, 2, ARC_FORM_WRAP},
  };
  for (const Case& k : cases) {
    ArcState st;
    RasterArcSetUp(&st, 10, 6, k.s, k.e, 0, 0);
    EXPECT_EQ(st.modes[0], k.m0) << k.s << "-" << k.e;
    EXPECT_EQ(st.modes[1], k.m1) << k.s << "-" << k.e;
    EXPECT_EQ(st.modes[2], k.m2) << k.s << "-" << k.e;
    EXPECT_EQ(st.modes[3], k.m3) << k.s << "-" << k.e;
    EXPECT_EQ(st.form, k.form) << k.s << "-" << k.e;
  }
}

TEST(Arc, TangentAndSpan) {
  // The sign of the tangent is dropped: 135 degrees has tangent -1 but is expected as 1, and 330
  // degrees gives tan 30.
  EXPECT_NEAR(RasterArcTan(450), 1.0, 1e-6);
  EXPECT_NEAR(RasterArcTan(1350), 1.0, 1e-6);
  EXPECT_NEAR(RasterArcTan(3300), std::tan(30 * kPi / 180), 1e-6);
  // A full turn stays 3600 and is not reduced to 0. An end below its start gains a turn: 600 -
  // 3000 + 3600 = 1200.
  EXPECT_EQ(RasterArcSpan(0, 3600), 3600);
  EXPECT_EQ(RasterArcSpan(3000, 600), 1200);
  EXPECT_EQ(RasterArcSpan(450, 300), 3450);
  EXPECT_EQ(RasterArcSpan(900, 1800), 900);
}

// A pixel plotted twice under XOR returns to black and drops out of xored, so copy equal to xored
// shows that no pixel was plotted twice.
struct Drawn {
  PixelSet copy, xored;
};

// An arc of radii (rx, ry) around (32, 32) in white, painted once by copy
// and once under XOR.
Drawn ArcPixels(int rx, int ry, int s, int e) {
  Drawn d;
  for (int rop : {1, 4}) {
    Bitmap b(Make(RASTER_GREY, 64, 64));
    Context c;
    SetOutline(c);
    ColourRecord white = Grey(255);
    RasterSwapSecondColour(nullptr, c, &white);
    RasterSetDisplayRop(c, rop);
    c->position = {32, 32};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a Drawn.
    EXPECT_EQ(RasterArc(c, b, rx, ry, s, e), 1);
    (rop == 1 ? d.copy : d.xored) = Painted(b);
  }
  return d;
}

// Angle about the centre (32, 32) that ArcPixels uses, moved from the -180 to 180 range of atan2
// into 0 to 360: (32, 12) gives -90 and is returned as 270.
double AngleOf(int x, int y) {
  double a = std::atan2(y - 32.0, x - 32.0) * 180 / kPi;
  return a < 0 ? a + 360 : a;
}

TEST(Arc, WholeEllipsePaintsEveryPixelOnceAndSymmetrically) {
  for (auto [rx, ry] : {std::pair{20, 12}, {9, 25}, {15, 15}}) {
    Drawn d = ArcPixels(rx, ry, 0, 3600);
    EXPECT_EQ(d.copy, d.xored) << rx << "x" << ry;
    // Equal start and end angles mean the whole turn, not an empty arc.
    EXPECT_EQ(d.copy, ArcPixels(rx, ry, 0, 0).copy);
    for (auto [x, y] : d.copy) {
      // The centre column is 32, so x mirrors to 64 - x: 52 pairs with 12.
      EXPECT_TRUE(d.copy.count({64 - x, y})) << x << "," << y;
      EXPECT_TRUE(d.copy.count({x, 64 - y})) << x << "," << y;
    }
    EXPECT_TRUE(d.copy.count({32 + rx, 32}));
    EXPECT_TRUE(d.copy.count({32 - rx, 32}));
    EXPECT_TRUE(d.copy.count({32, 32 + ry}));
    EXPECT_TRUE(d.copy.count({32, 32 - ry}));
  }
}

TEST(Arc, PartialArcsPaintOnlyTheirAngles) {
  // The sweeps cover a single quadrant, a wrap through angle 0, a half turn, a part of two
  // quadrants, and two near-whole turns whose ends share a quadrant, such as 2900 to 2800 with a
  // span of 3500.
  struct Case {
    int s, e;
  } cases[] = {{2700, 3600}, {3000, 600}, {450, 300}, {900, 2700}, {200, 1300}, {2900, 2800}};
  for (const Case& k : cases) {
    Drawn d = ArcPixels(20, 14, k.s, k.e);
    // Points on the axes shared by two quadrants are plotted once.
    EXPECT_EQ(d.copy, d.xored) << k.s << "-" << k.e;
    double s = k.s / 10.0, e = k.e / 10.0;
    double span = RasterArcSpan(k.s, k.e) / 10.0;
    int inside = 0;
    for (auto [x, y] : d.copy) {
      double a = AngleOf(x, y);
      // Degrees from the start to the pixel in the direction of the sweep. Adding 720 keeps the
      // argument of fmod positive, since fmod keeps the sign: for start 300 and pixel angle 30, 30
      // - 300 + 720 = 450 gives 90.
      double from = std::fmod(a - s + 720, 360.0);
      // A pixel's centre may lie a few degrees past an end.
      bool near = from <= span + 4 || from >= 356;
      EXPECT_TRUE(near) << k.s << "-" << k.e << " at " << x << "," << y << " angle " << a;
      // Counts pixels well between the two ends, so that an arc with nothing painted cannot pass
      // the loop unnoticed.
      if (from > 5 && from < span - 5) ++inside;
    }
    EXPECT_GT(inside, 3) << k.s << "-" << k.e;
    (void)e;
  }
}

TEST(Arc, NegativeAndLargeAnglesAreReducedModuloTheTurn) {
  // -900 becomes 2700 after adding a turn; below, 4500 becomes 900 and 7200 is two whole turns,
  // which ends at the same place as 3600.
  EXPECT_EQ(ArcPixels(18, 11, -900, 0).copy, ArcPixels(18, 11, 2700, 3600).copy);
  EXPECT_EQ(ArcPixels(18, 11, 4500, 7200).copy, ArcPixels(18, 11, 900, 3600).copy);
}

// The pixels of a filled pie, and whether every pixel clearly inside the
// sector is painted and none clearly outside.
void CheckPie(int rx, int ry, int s, int e) {
  Bitmap b(Make(RASTER_GREY, 80, 80));
  Context c;
  SetUniform(c, Grey(255));
  c->position = {40, 40};
  // The uniform fill, unlike the outline set in ArcPixels, makes the same call paint a pie. A
  // failure here returns from CheckPie but lets the caller go on to its next case.
  ASSERT_EQ(RasterArc(c, b, rx, ry, s, e), 1);
  double span = RasterArcSpan(s % 3600, e) / 10.0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      double dx = x - 40.0, dy = y - 40.0;
      // Radius scaled by the semi-axes, so the curve lies at r = 1 in every direction: with rx =
      // 30, dx = 30 and dy = 0 give exactly 1.
      double r = std::sqrt(dx * dx / (rx * rx) + dy * dy / (ry * ry));
      double a = std::atan2(dy, dx) * 180 / kPi;
      double from = std::fmod(a - s / 10.0 + 720, 360.0);
      // Degrees left before the end radius; negative once the pixel is past it.
      double fromEnd = span - from;
      double dist = std::hypot(dx, dy);
      // Angular margin as a distance from the radii.
      double marginS = dist * std::sin(std::min(from, 90.0) * kPi / 180);
      // Distance from the end radius, negative past it. Beyond 90 degrees the nearest point of a
      // radius is the centre, so the angle is clamped there and the margin becomes dist. At dist
      // 20 and 30 degrees the margin is 10 pixels.
      double marginE = dist * std::sin(std::max(std::min(fromEnd, 90.0), -90.0) * kPi / 180);
      // Pixels that are neither clearly in nor clearly out are left unchecked, which leaves room
      // for rounding at the curve and the radii. In a whole turn from cannot exceed span + 4, so
      // there r alone decides what is outside.
      bool clearlyIn = r < 0.85 && from < span && marginS > 1.5 && marginE > 1.5;
      bool clearlyOut = r > 1.15 || (dist > 3 && (from > span + 4 && from < 356) &&
                                     marginE < -1.5 && std::min(360 - from, 90.0) * dist * kPi / 180 > 1.5);
      if (clearlyIn) EXPECT_EQ(At(b, x, y), 255) << s << "-" << e << " in " << x << "," << y;
      if (clearlyOut) EXPECT_EQ(At(b, x, y), 0) << s << "-" << e << " out " << x << "," << y;
    }
}

TEST(Pie, FilledPiesMatchTheirSectors) {
  struct Case {
    int rx, ry, s, e;
  } cases[] = {
      {30, 20, 0, 3600},   {30, 20, 300, 1500}, {30, 20, 1500, 300},  // over 180, both radii up
      {25, 30, 2700, 3600}, {30, 18, 3000, 600}, {28, 28, 450, 300},
      {30, 20, 1000, 3400}, {22, 33, 2000, 2500},
  };
  for (const Case& k : cases) CheckPie(k.rx, k.ry, k.s, k.e);
}

TEST(Pie, CentreRowOfAWidePieIsFilledOnBothSides) {
  // Both radii leave upward: the centre is listed twice so the centre row's
  // points pair up around it.
  Bitmap b(Make(RASTER_GREY, 80, 80));
  Context c;
  SetUniform(c, Grey(255));
  c->position = {40, 40};
  // The sweep runs 240 degrees from 150 through 270 to 30, so the gap opens upward around 90
  // degrees.
  ASSERT_EQ(RasterArc(c, b, 30, 20, 1500, 300), 1);
  for (int x = 12; x <= 68; ++x) EXPECT_EQ(At(b, x, 40), 255) << x;
  // Ten rows above the centre lies in the gap; ten rows below it lies in the pie.
  EXPECT_EQ(At(b, 40, 50), 0);
  EXPECT_EQ(At(b, 40, 30), 255);
}

TEST(Pie, StyledPieHasTheShapeOfTheSolidOne) {
  Bitmap solid(Make(RASTER_GREY, 80, 80)), styled(Make(RASTER_GREY, 80, 80));
  Context c;
  SetUniform(c, Grey(255));
  c->position = {40, 40};
  ASSERT_EQ(RasterArc(c, solid, 30, 20, 300, 2000), 1);
  // Both stops are well above 0, so even the darkest band differs from the black background and
  // the painted sets can be compared.
  ColourRecord stops[2] = {Grey(60), Grey(250)};
  FillStyle* s = RasterCreateFill(FILL_RADIAL, 16, 2, stops, nullptr, nullptr, nullptr, 0, 50, 50,
                                  0, nullptr, nullptr, 0);
  // Installing a style returns the one it replaces, which is released here. The test does not free
  // s itself.
  RasterFreeFill(RasterSetFillStyle(c, s));
  ASSERT_EQ(RasterArc(c, styled, 30, 20, 300, 2000), 1);
  EXPECT_EQ(Painted(solid), Painted(styled));
}

TEST(Arc, NonPositiveRadiiFail) {
  Bitmap b(Make(RASTER_GREY, 8, 8));
  Context c;
  EXPECT_EQ(RasterArc(c, b, 0, 5, 0, 900), 0);
  EXPECT_EQ(RasterArc(c, b, 5, -1, 0, 900), 0);
  EXPECT_TRUE(Painted(b).empty());
}

// ---------------------------------------------------------------------------
// Rounded rectangles.

TEST(RoundRect, CornerSizeZeroEqualsThePlainRectangle) {
  for (int type : {1, 2}) {
    Bitmap a(Make(RASTER_GREY, 30, 30)), b(Make(RASTER_GREY, 30, 30));
    Context c;
    if (type == 1) {
      SetOutline(c);
      ColourRecord w = Grey(200);
      RasterSwapSecondColour(nullptr, c, &w);
    } else {
      SetUniform(c, Grey(200));
    }
    RasterPoint corner{3, 4};
    // One zero corner dimension is enough to get the plain rectangle, even with the other at 6.
    ASSERT_EQ(RasterRoundRect(c, a, &corner, 20, 15, 0, 6), 1);
    ASSERT_EQ(RasterDrawRect(c, b, &corner, 20, 15), 1);
    EXPECT_EQ(Bytes(a), Bytes(b)) << type;
  }
}

TEST(RoundRect, FilledShapeKeepsItsBoxAndCutsItsCorners) {
  Bitmap b(Make(RASTER_GREY, 40, 40));
  Context c;
  SetUniform(c, Grey(255));
  RasterPoint corner{5, 5};
  // A box 25 wide and 20 high from (5, 5) ends at column 5 + 25 - 1 = 29 and row 24.
  ASSERT_EQ(RasterRoundRect(c, b, &corner, 25, 20, 9, 7), 1);
  PixelSet s = Painted(b);
  for (auto [x, y] : s) {
    EXPECT_GE(x, 5);
    EXPECT_LE(x, 29);
    EXPECT_GE(y, 5);
    EXPECT_LE(y, 24);
  }
  // The middle cross is whole; the box corners are cut.
  for (int x = 5; x <= 29; ++x) EXPECT_TRUE(s.count({x, 14})) << x;
  for (int y = 5; y <= 24; ++y) EXPECT_TRUE(s.count({17, y})) << y;
  for (auto p : {std::pair{5, 5}, {29, 5}, {5, 24}, {29, 24}}) EXPECT_FALSE(s.count(p));
  // Rows and columns are unbroken.
  for (int y = 5; y <= 24; ++y) {
    // The starting values make an empty row fail: n stays 0 while last - first + 1 is -99.
    int n = 0, first = 99, last = -1;
    for (int x = 0; x < 40; ++x)
      if (s.count({x, y})) ++n, first = std::min(first, x), last = std::max(last, x);
    EXPECT_EQ(n, last - first + 1) << y;
  }
}

TEST(RoundRect, StyledShapeMatchesTheUniformOne) {
  Bitmap solid(Make(RASTER_GREY, 40, 40)), styled(Make(RASTER_GREY, 40, 40));
  Context c;
  SetUniform(c, Grey(255));
  RasterPoint corner{4, 6};
  ASSERT_EQ(RasterRoundRect(c, solid, &corner, 30, 22, 10, 8), 1);
  ColourRecord stops[2] = {Grey(50), Grey(250)};
  FillStyle* s = RasterCreateFill(FILL_LINEAR, 10, 2, stops, nullptr, nullptr, nullptr, 90, 0, 0,
                                  0, nullptr, nullptr, 0);
  RasterFreeFill(RasterSetFillStyle(c, s));
  ASSERT_EQ(RasterRoundRect(c, styled, &corner, 30, 22, 10, 8), 1);
  EXPECT_EQ(Painted(solid), Painted(styled));
  // At 90 degrees the bands rise with the row number, so row 8 near the bottom is darker than row
  // 25.
  EXPECT_LT(At(styled, 19, 8), At(styled, 19, 25));
  EXPECT_EQ(c->fill, s);
}

TEST(RoundRect, OutlineStaysOnTheBorderBand) {
  Bitmap b(Make(RASTER_GREY, 40, 40));
  Context c;
  SetOutline(c);
  ColourRecord w = Grey(255);
  RasterSwapSecondColour(nullptr, c, &w);
  RasterPoint corner{5, 5};
  ASSERT_EQ(RasterRoundRect(c, b, &corner, 25, 21, 8, 6), 1);
  PixelSet s = Painted(b);
  EXPECT_TRUE(s.count({17, 5}));
  EXPECT_TRUE(s.count({17, 25}));
  EXPECT_TRUE(s.count({5, 15}));
  EXPECT_TRUE(s.count({29, 15}));
  for (auto [x, y] : s) {
    // The box spans columns 5 to 29 and rows 5 to 25. The band is its outer two pixels, which
    // leaves room for the curved corners.
    bool border = x <= 6 || x >= 28 || y <= 6 || y >= 24;
    EXPECT_TRUE(border) << x << "," << y;
  }
  EXPECT_FALSE(s.count({5, 5}));
}

}  // namespace

namespace {

using namespace drawtest;

TEST(Pie, HugeStyledPiePaintsTheVisiblePart) {
  // The lower half of a pie of radius 50,000 whose centre sits just above
  // the bitmap.
  Bitmap b(Make(RASTER_GREY, 64, 64));
  Context c;
  // Equal stops give the value 90 in whichever band a pixel falls, so the checks do not depend on
  // how the gradient is laid over so large a shape.
  ColourRecord stops[2] = {Grey(90), Grey(90)};
  FillStyle* s = RasterCreateFill(FILL_LINEAR, 4, 2, stops, nullptr, nullptr, nullptr, 0, 0, 0, 0,
                                  nullptr, nullptr, 0);
  RasterFreeFill(RasterSetFillStyle(c, s));
  // The centre is 17 rows above the top row 63, and the sweep from 180 to 360 degrees lies below
  // it, so the whole bitmap is inside the pie.
  c->position = {32, 80};
  ASSERT_EQ(RasterArc(c, b, 50000, 50000, 1800, 3600), 1);
  EXPECT_EQ(At(b, 32, 10), 90);
  EXPECT_EQ(At(b, 0, 0), 90);
  EXPECT_EQ(At(b, 63, 63), 90);
}

}  // namespace
