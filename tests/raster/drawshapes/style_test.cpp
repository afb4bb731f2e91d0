// Style fills: patterns, edge pads, fountain centres, coverage painting,
// band maps of the four geometries, band colours and region fills.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "raster/rbkern.h"

#include "raster/rbstyleint.h"
#include "tests/raster/draw/draw_fixture.h"

namespace {

using namespace drawtest;

// Widens one row of band numbers to int, whether the map stores them in one byte or two, so the
// tests can compare rows without caring about the entry size.
std::vector<int> MapRowValues(const RasterBandMap* m, int y) {
  std::vector<int> v;
  // The stride counts bytes, so the row start is found on the byte pointer before it is read as
  // 16-bit entries.
  const uint8_t* row = m->data + static_cast<size_t>(y) * m->stride;
  for (int x = 0; x < m->width; ++x)
    v.push_back(m->entrySize == 1 ? row[x] : reinterpret_cast<const uint16_t*>(row)[x]);
  return v;
}
int MapAt(const RasterBandMap* m, int x, int y) { return MapRowValues(m, y)[x]; }

// Owns a band map for one scope, so a failed ASSERT, which returns from the test at once, still
// frees it. The third argument is the step count the map must be able to hold.
struct Map {
  RasterBandMap* m;
  Map(int w, int h, int s) : m(RasterCreateBandMap(w, h, s)) {}
  ~Map() { RasterFreeBandMap(m); }
};

// Builds a style from lists of stops. An empty position list is passed as null, which asks for the
// default positions. Both lists die on return, so the tests rely on the style keeping its own copy
// of the stops. The caller owns the result until it goes to RasterSetFillStyle.
FillStyle* Fountain(uint32_t type, int steps, std::vector<ColourRecord> stops,
                    std::vector<uint32_t> pos, int angle = 0, uint32_t cx = 50, uint32_t cy = 50,
                    uint32_t pad = 0) {
  return RasterCreateFill(type, steps, static_cast<uint32_t>(stops.size()), stops.data(),
                          pos.empty() ? nullptr : pos.data(), nullptr, nullptr, angle, cx, cy, pad,
                          nullptr, nullptr, 0);
}

// Four bands over eight columns are two columns wide, and over four rows one row high. Angle 0
// runs left to right, 90 downwards, and 180 and 270 are their reverses. One map serves all four
// calls, so each call must overwrite every entry.
TEST(Fountain, LinearBandsAtTheRightAngles) {
  Map m(8, 4, 4);
  ASSERT_EQ(RasterLinearBands(m.m, 0, 4), 1);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(MapRowValues(m.m, y), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));
  ASSERT_EQ(RasterLinearBands(m.m, 180, 4), 1);
  EXPECT_EQ(MapRowValues(m.m, 0), (std::vector<int>{3, 3, 2, 2, 1, 1, 0, 0}));
  ASSERT_EQ(RasterLinearBands(m.m, 90, 4), 1);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(MapRowValues(m.m, y), std::vector<int>(8, y));
  ASSERT_EQ(RasterLinearBands(m.m, 270, 4), 1);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(MapRowValues(m.m, y), std::vector<int>(8, 3 - y));
}

TEST(Fountain, LinearBandsStayBelowTheStepCountAtEveryAngle) {
  // The truncated extent can push the far corner to S: it takes S - 1.
  for (auto [w, h, s] : {std::tuple{37, 23, 9}, {5, 61, 256}, {100, 3, 300}}) {
    // The sizes cover wide bands (9 steps over 37 x 23), more steps than pixels on a side (256),
    // and band numbers up to 299, which do not fit in one byte.
    Map m(w, h, s);
    // The sweep starts below -360 and ends above 720, so it takes in negative angles and more than
    // one full turn. A step of 7 shares no factor with 360, which gives a wide mix of slopes.
    for (int angle = -400; angle < 760; angle += 7) {
      ASSERT_EQ(RasterLinearBands(m.m, angle, s), 1);
      // Starting at s and -1, both outside the valid range, lets the first entry replace them.
      int lo = s, hi = -1;
      for (int y = 0; y < h; ++y)
        for (int v : MapRowValues(m.m, y)) {
          ASSERT_GE(v, 0);
          ASSERT_LT(v, s) << angle;
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
      if (s < 10) {  // bands several pixels wide: the ramp spans them all
        EXPECT_LE(lo, 1) << angle;
        EXPECT_GE(hi, s - 2) << angle;
      }
    }
  }
  // Angles outside 0-359 are reduced first.
  Map a(20, 10, 8), b(20, 10, 8);
  // -45 + 360 = 315, so both maps must agree entry for entry.
  RasterLinearBands(a.m, -45, 8);
  RasterLinearBands(b.m, 315, 8);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(MapRowValues(a.m, y), MapRowValues(b.m, y));
}

// Checks band maps with hand-worked values on odd sizes, where the centre falls exactly on a
// pixel. Radial and square bands rise from the edge towards the centre; conical bands rise with
// the turn away from the start direction.
TEST(Fountain, RadialSquareAndConicalBands) {
  Map r(5, 5, 10);
  RasterPoint c{2, 2};
  ASSERT_EQ(RasterRadialBands(r.m, &c, 10), 1);
  // In so small a map the centre stops at band 7 and does not reach 9. Its eight neighbours share
  // band 5, though the diagonal ones are 1.41 pixels away and the straight ones 1.
  EXPECT_EQ(MapAt(r.m, 2, 2), 7);
  for (auto [x, y] : {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}, {3, 3}})
    EXPECT_EQ(MapAt(r.m, x, y), 5) << x << "," << y;
  for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {0, 4}, {4, 4}}) EXPECT_EQ(MapAt(r.m, x, y), 2);
  // With a single pixel the distance from centre to corner is zero. The call must still succeed
  // and give band 0.
  Map one(1, 1, 10);
  RasterPoint o{0, 0};
  ASSERT_EQ(RasterRadialBands(one.m, &o, 10), 1);
  EXPECT_EQ(MapAt(one.m, 0, 0), 0);

  Map sq(5, 5, 3);
  ASSERT_EQ(RasterSquareBands(sq.m, &c, 3), 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // The expected band is the distance to the nearest edge: pixel (1, 3) has distances 1, 3, 3
      // and 1, so it is in ring 1. The centre (2, 2) gets 2, the last of the three bands.
      int ring = std::min(std::min(x, 4 - x), std::min(y, 4 - y));
      EXPECT_EQ(MapAt(sq.m, x, y), ring) << x << "," << y;
    }

  Map cone(9, 9, 20);
  RasterPoint cc{4, 4};
  // Start angle 0 points right: the pixel right of the centre is band 0 and the one opposite takes
  // the last band, 19.
  ASSERT_EQ(RasterConicalBands(cone.m, &cc, 0, 20), 1);
  EXPECT_EQ(MapAt(cone.m, 5, 4), 0);
  EXPECT_EQ(MapAt(cone.m, 3, 4), 19);
  // Symmetric about the start direction.
  EXPECT_EQ(MapAt(cone.m, 6, 6), MapAt(cone.m, 6, 2));
  // 450 - 360 = 90, and y grows downwards, so the start direction now points to (4, 5) and the
  // last band lies above the centre.
  ASSERT_EQ(RasterConicalBands(cone.m, &cc, 450, 20), 1);  // 90 degrees
  EXPECT_EQ(MapAt(cone.m, 4, 5), 0);
  EXPECT_EQ(MapAt(cone.m, 4, 3), 19);
}

// With three steps the first and last bands hold the exact stop colours, and the middle one covers
// 25 to 75 of the ramp. A mid-point of 30 makes that part brighter than the plain average: about
// 128 where an even ramp gives 100.
TEST(Fountain, TwoStopMidpointBandIsTheRampAverage) {
  FillStyle* s = Fountain(FILL_LINEAR, 3, {Grey(0), Grey(200)}, {0, 100});
  s->midPoint = 30;
  ColourRecord out[3];
  ASSERT_EQ(RasterBandColours(s, out, CLR_MODEL_GREY, 3), 1);
  // The ramp 0 -> 100 over [0, 30], 100 -> 200 over [30, 100], averaged
  // over [25, 75) by sampling.
  double sum = 0;
  const int n = 100000;
  for (int i = 0; i < n; ++i) {
    // Sampling at the middle of each small slice keeps the sum from leaning to either end of the
    // interval.
    double p = 25 + 50.0 * (i + 0.5) / n;
    // Both halves give 100 at p = 30, so the ramp has no jump at the mid-point.
    sum += p < 30 ? p * 100 / 30 : 100 + (p - 30) * 100 / 70;
  }
  EXPECT_EQ(out[0].c[0], 0);
  EXPECT_EQ(out[2].c[0], 200);
  EXPECT_NEAR(out[1].c[0], sum / n, 1.0);
  // The mid-point must not be added to the caller's style as a third stop.
  EXPECT_EQ(s->stopCount, 2u);
  // Without the mid-point the middle band is the plain average.
  s->midPoint = 50;
  ASSERT_EQ(RasterBandColours(s, out, CLR_MODEL_GREY, 3), 1);
  EXPECT_EQ(out[1].c[0], 100);
  RasterFreeFill(s);
}

// The pad squeezes the ramp by widening the scale around it. With 25 percent at both ends, 100
// units of ramp are half of the total, so the scale becomes 100 / (1 - 0.5) = 200 and the ramp
// runs from 50 to 150. The result is a new style that the caller frees.
TEST(Fountain, EdgePadMovesTheStops) {
  FillStyle* lin = Fountain(FILL_LINEAR, 16, {Grey(10), Grey(90)}, {0, 100}, 0, 50, 50, 25);
  FillStyle* p = RasterApplyEdgePad(lin);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->stopCount, 4u);
  EXPECT_EQ(p->stopPositions[0], 0u);
  EXPECT_EQ(p->stopPositions[1], 50u);
  EXPECT_EQ(p->stopPositions[2], 150u);
  EXPECT_EQ(p->stopPositions[3], 200u);
  EXPECT_EQ(p->stops[0].c[0], 10);
  EXPECT_EQ(p->stops[1].c[0], 10);
  EXPECT_EQ(p->stops[2].c[0], 90);
  EXPECT_EQ(p->stops[3].c[0], 90);
  RasterFreeFill(p);
  // A radial style is padded at the start only, where its band 0 lies at the outer edge. It gains
  // one stop, not two, and its scale ends at 150.
  FillStyle* rad = Fountain(FILL_RADIAL, 16, {Grey(10), Grey(90)}, {0, 100}, 0, 50, 50, 25);
  p = RasterApplyEdgePad(rad);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->stopCount, 3u);
  EXPECT_EQ(p->stopPositions[0], 0u);
  EXPECT_EQ(p->stopPositions[1], 50u);
  EXPECT_EQ(p->stopPositions[2], 150u);
  RasterFreeFill(p);
  // A null result means there is no padded copy to use: 0 asks for no pad, and 50 at both ends
  // would leave no room for the ramp.
  for (uint32_t pad : {0u, 50u}) {
    lin->edgePad = pad;
    EXPECT_EQ(RasterApplyEdgePad(lin), nullptr) << pad;
  }
  RasterFreeFill(lin);
  RasterFreeFill(rad);
  // 255 stops would need 257: painted without the pad.
  std::vector<ColourRecord> many;
  std::vector<uint32_t> pos;
  // Stop i is grey i at position i, so with 255 steps over 255 columns each end column shows its
  // own index.
  for (int i = 0; i < 255; ++i) many.push_back(Grey(i)), pos.push_back(static_cast<uint32_t>(i));
  FillStyle* big = Fountain(FILL_LINEAR, 255, many, pos, 0, 50, 50, 25);
  EXPECT_EQ(RasterApplyEdgePad(big), nullptr);
  Bitmap b(Make(RASTER_GREY, 255, 2));
  Context c;
  // The context takes over the new style and hands back the one it held, which is freed here. The
  // tests therefore never free a style they have set.
  RasterFreeFill(RasterSetFillStyle(c, big));
  ASSERT_EQ(RasterFillBitmapWithStyle(c, b), 1);
  EXPECT_EQ(At(b, 0, 0), 0);
  EXPECT_EQ(At(b, 254, 0), 254);
  // Painting must leave the caller's style in place in the context.
  EXPECT_EQ(c->fill, big);
}

// With a pad of 25, columns 0 to 15 and 48 to 63 are flat, so columns 10 and 53 lie well inside
// the end colours. Column 32 is near the middle of the ramp, about 126, and gets a loose range.
TEST(Fountain, PaddedLinearFillKeepsTheEndColoursAtTheEdges) {
  Bitmap b(Make(RASTER_GREY, 64, 1));
  Context c;
  FillStyle* s = Fountain(FILL_LINEAR, 64, {Grey(0), Grey(252)}, {0, 100}, 0, 50, 50, 25);
  RasterFreeFill(RasterSetFillStyle(c, s));
  ASSERT_EQ(RasterFillBitmapWithStyle(c, b), 1);
  // A quarter of the ramp at each end holds the end colours.
  EXPECT_EQ(At(b, 0, 0), 0);
  EXPECT_EQ(At(b, 10, 0), 0);
  EXPECT_EQ(At(b, 53, 0), 252);
  EXPECT_EQ(At(b, 63, 0), 252);
  EXPECT_GT(At(b, 32, 0), 100);
  EXPECT_LT(At(b, 32, 0), 150);
  EXPECT_EQ(c->fill, s);
  // The padded stops serve the painting only; the style in the context still has its own two.
  EXPECT_EQ(c->fill->stopCount, 2u);
}

// The centre is a percentage of the size, limited to the last pixel: 100 percent of 200 is 200,
// which is cut to 199, while 50 percent is 100. The stop is there only because a style needs a
// colour.
TEST(Fountain, CentreInPixels) {
  FillStyle* s = Fountain(FILL_RADIAL, 4, {Grey(0)}, {});
  RasterPoint p;
  s->centreX = s->centreY = 100;
  RasterFountainCentre(&p, s, 200, 100);
  EXPECT_EQ(p.x, 199);
  EXPECT_EQ(p.y, 99);
  s->centreX = s->centreY = 50;
  RasterFountainCentre(&p, s, 200, 100);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 50);
  RasterFreeFill(s);
}

TEST(Fountain, BandsPaintEveryDirectTypeThroughClipAndPlane) {
  for (int type : {RASTER_RGB, RASTER_CMYK, RASTER_GREY}) {
    Bitmap b(Make(type, 8, 2));
    Context c;
    // The RGB stops have to be converted to the model of each target. A new style is made on each
    // pass because the context of that pass owns it.
    RasterFreeFill(RasterSetFillStyle(c, Fountain(FILL_LINEAR, 4, {Rgb(0, 0, 0), Rgb(255, 255, 255)}, {0, 100})));
    ASSERT_EQ(RasterFillBitmapWithStyle(c, b), 1) << type;
    ColourRecord first, last;
    RasterReadPixel(&first, b, 0, 0);
    RasterReadPixel(&last, b, 7, 1);
    // CMYK stores ink, so the dark end has the larger values. Adding two channels makes the check
    // hold whichever of them carries the black.
    if (type == RASTER_CMYK) {
      EXPECT_GT(first.c[3] + first.c[0], last.c[3] + last.c[0]) << type;
    } else {
      EXPECT_EQ(first.c[0], 0) << type;
      EXPECT_EQ(last.c[0], 255) << type;
    }
  }
  // A clip mask selects the painted pixels; a plane blends.
  Bitmap g(Make(RASTER_GREY, 8, 1));
  RunMask* m = RasterCreateRunMask(8, 1);
  RasterBitmap* bits = Make(RASTER_MONO, 8, 1);
  Row(bits, 0)[0] = 0x3C;  // columns 2-5
  RasterRunMaskFromBits(m, bits->bits, bits->stride);
  // The run mask is built from the bits and does not need them afterwards.
  RasterFreeBitmap(bits);
  RasterSetClipMask(g, m);
  Context c;
  SetUniform(c, Grey(0));
  // Both stops are the same grey, so every band paints 200 and only the mask decides which pixels
  // change.
  RasterFreeFill(RasterSetFillStyle(c, Fountain(FILL_LINEAR, 4, {Grey(200), Grey(200)}, {0, 100})));
  ASSERT_EQ(RasterFillBitmapWithStyle(c, g), 1);
  EXPECT_EQ(Row(g, 0)[1], 0);
  EXPECT_EQ(Row(g, 0)[2], 200);
  EXPECT_EQ(Row(g, 0)[5], 200);
  EXPECT_EQ(Row(g, 0)[6], 0);
  // The mask must come off before the plane is tested, or columns 0, 1, 6 and 7 would stay
  // clipped.
  RasterFreeRunMask(RasterSetClipMask(g, nullptr));
  RasterPlane* p = RasterCreatePlane(8, 1);
  RasterClearPlane(p, 51);
  RasterSetTransparencyPlane(g, p);
  RasterFillBits(g, 100);
  ASSERT_EQ(RasterFillBitmapWithStyle(c, g), 1);
  // A plane value of 51 is a fifth of 255: (10200 + 20400) / 255 = 120.
  EXPECT_EQ(Row(g, 0)[0], (200 * 51 + 100 * 204) / 255);
}

TEST(Fountain, PalettedAndOneBitTargetsAreDitheredFromTheBands) {
  Bitmap p(Make(RASTER_MAKE_FIXED236, 32, 4));
  Bitmap m(Make(RASTER_MONO, 32, 4));
  Context c;
  // 32 steps over 32 columns give one band per column, black at the left and white at the right.
  RasterFreeFill(RasterSetFillStyle(c, Fountain(FILL_LINEAR, 32, {Rgb(0, 0, 0), Rgb(255, 255, 255)}, {0, 100})));
  ASSERT_EQ(RasterFillBitmapWithStyle(c, p), 1);
  ASSERT_EQ(RasterFillBitmapWithStyle(c, m), 1);
  ColourRecord left, right;
  RasterReadPixel(&left, p, 0, 0);
  RasterReadPixel(&right, p, 31, 0);
  // The limits are loose because dithering picks palette entries near the band colour, not the
  // colour itself.
  EXPECT_LT(left.c[2], 40);
  EXPECT_GT(right.c[2], 215);
  // A one-bit target has no greys to compare, so the test counts set pixels in the 8 x 4 block at
  // each end.
  int setLeft = 0, setRight = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) setLeft += GetBit(m, x, y), setRight += GetBit(m, 24 + x, y);
  EXPECT_LT(setLeft, setRight);
}

// A type that has nothing to paint still counts as success: the calls return 1 and the bitmap
// stays empty. The type is changed after creation through s, which the context still points to.
TEST(StyleFill, OutlineAndUnknownTypesPaintNothing) {
  Bitmap b(Make(RASTER_GREY, 4, 4));
  Context c;
  FillStyle* s = Fountain(FILL_LINEAR, 4, {Grey(200), Grey(250)}, {0, 100});
  s->type = 1;
  RasterFreeFill(RasterSetFillStyle(c, s));
  EXPECT_EQ(RasterFillBitmapWithStyle(c, b), 1);
  s->type = 9;
  EXPECT_EQ(RasterFillBitmapWithStyle(c, b), 1);
  EXPECT_EQ(RasterFillWithStyleFwd(c, b), 1);
  EXPECT_TRUE(Painted(b).empty());
}

// Checks that pixel (x, y) takes tile pixel (x mod 16, y mod 16), for targets that cut a tile
// short, fit whole tiles, or are smaller than one tile.
TEST(StyleFill, PatternTilesFromTheOrigin) {
  Bitmap pat(Make(RASTER_GREY, 16, 16));
  // Tile values run from 1 to 240. None is 0, so an unpainted pixel shows up, and y % 15 keeps the
  // last row from reaching 256 and wrapping in a byte.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) Row(pat, y)[x] = static_cast<uint8_t>(1 + x + 16 * (y % 15));
  for (auto [w, h] : {std::pair{40, 20}, {32, 16}, {7, 5}}) {
    Bitmap b(Make(RASTER_GREY, w, h));
    Context c;
    RasterFreeFill(RasterSetFillStyle(c, RasterCreateFill(FILL_PATTERN, 1, 0, nullptr, nullptr, nullptr,
                                                          nullptr, 0, 0, 0, 0, pat, nullptr, 0)));
    ASSERT_EQ(RasterFillBitmapWithStyle(c, b), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(At(b, x, y), At(pat, x % 16, y % 16)) << w << "x" << h;
  }
  // A pattern of another type is converted first.
  Bitmap rgb(Make(RASTER_RGB, 2, 2));
  // Only pixel (0, 0) of the 2 x 2 tile is white, so white comes back at each even column and row,
  // such as (2, 2).
  Row(rgb, 0)[0] = Row(rgb, 0)[1] = Row(rgb, 0)[2] = 255;
  Bitmap g(Make(RASTER_GREY, 5, 3));
  Context c;
  RasterFreeFill(RasterSetFillStyle(c, RasterCreateFill(FILL_PATTERN, 1, 0, nullptr, nullptr, nullptr,
                                                        nullptr, 0, 0, 0, 0, rgb, nullptr, 0)));
  ASSERT_EQ(RasterFillBitmapWithStyle(c, g), 1);
  EXPECT_EQ(At(g, 0, 0), 255);
  EXPECT_EQ(At(g, 2, 2), 255);
  EXPECT_EQ(At(g, 1, 0), 0);
  // No pattern: 0.
  c->fill->pattern = nullptr;
  EXPECT_EQ(RasterFillBitmapWithStyle(c, g), 0);
}

RasterBitmap* g_tile = nullptr;
// The width and height the callback was last asked for, kept for the test to read.
uint32_t g_asked[2];
// Stands in for a program's tile maker. A user value of 0 plays a failed callback; any other gives
// a new 3 x 3 tile of grey 77, smaller than the size asked for so that it has to be repeated.
RasterBitmap* MakeTile(uint32_t user, uint32_t w, uint32_t h) {
  g_asked[0] = w;
  g_asked[1] = h;
  if (!user) return nullptr;
  g_tile = Make(RASTER_GREY, 3, 3);
  RasterFillBits(g_tile, 77);
  return g_tile;
}

// The tile is made for one fill and is not freed by the test. Afterwards the style must again be a
// callback style without a pattern, so the next fill asks again.
TEST(StyleFill, CallbackPatternIsUsedOnceAndFreed) {
  Bitmap b(Make(RASTER_GREY, 10, 6));
  Context c;
  FillStyle* s = RasterCreateFill(FILL_CALLBACK, 1, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                                  0, nullptr, MakeTile, 0);
  s->callbackUser = 1;
  RasterFreeFill(RasterSetFillStyle(c, s));
  ASSERT_EQ(RasterFillBitmapWithStyle(c, b), 1);
  // The callback is offered the size of the area to fill, here the whole bitmap.
  EXPECT_EQ(g_asked[0], 10u);
  EXPECT_EQ(g_asked[1], 6u);
  EXPECT_EQ(At(b, 9, 5), 77);
  EXPECT_EQ(s->type, static_cast<uint32_t>(FILL_CALLBACK));
  EXPECT_EQ(s->pattern, nullptr);
  // With no tile from the callback the fill fails with 0, the same as a pattern style without a
  // pattern.
  s->callbackUser = 0;
  EXPECT_EQ(RasterFillBitmapWithStyle(c, b), 0);
}

// A plane value is the share of the colour: 0 leaves the pixel, 255 replaces it, 128 mixes. The
// four numbers after the bitmap are the target box, and the two after the plane are where reading
// starts in it.
TEST(Coverage, PaintsEveryTypeByWeight) {
  RasterPlane* p = RasterCreatePlane(3, 1);
  p->data[0] = 0;
  p->data[1] = 128;
  p->data[2] = 255;
  Bitmap g(Make(RASTER_GREY, 3, 1));
  Context c;
  ColourRecord white = Grey(255);
  ASSERT_EQ(RasterPaintCoverage(c, g, 0, 0, 3, 1, p, 0, 0, &white), 1);
  EXPECT_EQ(Row(g, 0)[0], 0);
  // One level of slack allows for either way of rounding the mix.
  EXPECT_NEAR(Row(g, 0)[1], 128, 1);
  EXPECT_EQ(Row(g, 0)[2], 255);
  // Offsets: plane column 2 onto bitmap column 0.
  Bitmap h(Make(RASTER_GREY, 3, 1));
  ASSERT_EQ(RasterPaintCoverage(c, h, 0, 0, 1, 1, p, 2, 0, &white), 1);
  EXPECT_EQ(Row(h, 0)[0], 255);
  EXPECT_EQ(Row(h, 0)[1], 0);
  // Nothing visible: 0.
  EXPECT_EQ(RasterPaintCoverage(c, h, 5, 0, 3, 1, p, 0, 0, &white), 0);
  // A clip mask keeps the painting to its runs.
  Bitmap r(Make(RASTER_RGB, 3, 1));
  RunMask* m = RasterCreateRunMask(3, 1);
  // 0x40 is 01000000 with the leftmost pixel in the top bit, and each mask row takes four bytes.
  uint8_t bits[4] = {0x40, 0, 0, 0};  // column 1 only
  RasterRunMaskFromBits(m, bits, 4);
  RasterSetClipMask(r, m);
  RasterClearPlane(p, 255);
  ColourRecord red = Rgb(255, 0, 0);
  ASSERT_EQ(RasterPaintCoverage(c, r, 0, 0, 3, 1, p, 0, 0, &red), 1);
  // Pixels are stored blue first, so the red byte of columns 0, 1 and 2 is at 2, 5 and 8.
  EXPECT_EQ(Row(r, 0)[2], 0);
  EXPECT_EQ(Row(r, 0)[5], 255);
  EXPECT_EQ(Row(r, 0)[8], 0);
  RasterFreePlane(p);
}

// Replacing grey, RGB and CMYK bytes at full opacity gives, byte for byte,
// what the colour kernel gives for the whole row: coverage rows of runs of
// 0, 255 and partial weights, short and long (16 pixels or more), in
// replace and in a merge mode that replaces (mode 22).
TEST(Coverage, ReplacingBytesGivesTheColourKernelsBytes) {
  // A fixed seed repeats the same rows on each run, so a failure can be reproduced.
  std::mt19937 rng(3160);
  // Kinds 0 and 1 give short runs of 0 and 255, kind 2 a short run of partial weights and kind 3 a
  // long one. Partial weights stop at 254 and start at 1, so they never look like the two plain
  // kinds.
  std::uniform_int_distribution<int> kind(0, 3), shortRun(1, 6), longRun(16, 40), weight(1, 254);
  constexpr int kW = 150, kH = 12;
  RasterPlane* p = RasterCreatePlane(kW, kH);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = p->data + static_cast<size_t>(y) * p->stride;
    // x moves on inside the inner loop, which also cuts the last run at the row end.
    for (int x = 0; x < kW;) {
      int k = kind(rng), n = k == 3 ? longRun(rng) : shortRun(rng);
      for (int i = 0; i < n && x < kW; ++i, ++x)
        row[x] = static_cast<uint8_t>(k == 0 ? 0 : k == 1 ? 255 : weight(rng));
    }
  }
  for (int type : {RASTER_GREY, RASTER_RGB, RASTER_CMYK})
    for (int merge : {0, 22}) {
      Bitmap ours(Make(type, kW, kH)), kernel(Make(type, kW, kH));
      // Both bitmaps start from the same varied bytes, row padding included. The whole buffers can
      // then be compared, and a write outside the pixels would show.
      for (RasterBitmap* b : {ours.b, kernel.b})
        for (uint32_t j = 0; j < b->imageSize; ++j) b->bits[j] = static_cast<uint8_t>(j * 13 + 5);
      Context c;
      c->mergeMode = merge;
      const ColourRecord colour = Rgb(205, 25, 90);
      ASSERT_EQ(RasterPaintCoverage(c, ours, 0, 0, kW, kH, p, 0, 0, &colour), 1);
      ColourRecord converted;
      // The kernel is called directly, so the colour must first be put in the bitmap's model, a
      // step RasterPaintCoverage takes care of itself.
      RasterColourForBitmap(&converted, kernel, &colour);
      ColourKernelFn fn = RasterSelectColourKernel(c, kernel, p->data);
      for (int y = 0; y < kH; ++y)
        fn(RasterPixelAddress(kernel, 0, y), 0, &converted, p->data + static_cast<size_t>(y) * p->stride, nullptr,
           255, kW, static_cast<uint32_t>(merge));
      EXPECT_EQ(Bytes(ours), Bytes(kernel)) << "type " << type << " merge " << merge;
    }
  RasterFreePlane(p);
}

// On an 8-bit paletted target the mix is made in colour and then matched to an entry. Entries 1
// and 2 differ by one level of red, so a mix that is one too low picks the wrong index.
TEST(Coverage, PalettedTargetsBlendThePaletteColourOrRefuse) {
  // Entries: black, red 128, red 127, red 255.
  Palette pal(MakePalette({{0, 0, 0}, {128, 0, 0}, {127, 0, 0}, {255, 0, 0}}));
  Bitmap b(RasterCreatePalettedBitmap(pal.p, 2, 1, 8, 1, 0, 0));
  RasterFillBits(b, 0);
  RasterPlane* p = RasterCreatePlane(2, 1);
  p->data[0] = 128;
  p->data[1] = 255;
  Context c;
  ColourRecord red = Rgb(255, 0, 0);
  ASSERT_EQ(RasterPaintCoverage(c, b, 0, 0, 2, 1, p, 0, 0, &red), 1);
  EXPECT_EQ(Row(b, 0)[0], 1);  // (0 x 127 + 255 x 128) / 255 = 128
  EXPECT_EQ(Row(b, 0)[1], 3);
  Bitmap four(RasterCreatePalettedBitmap(pal.p, 2, 1, 4, 1, 0, 0));
  RasterFillBits(four, 0);
  // A 4-bit target is refused with 0, and its pixels must stay as they were.
  EXPECT_EQ(RasterPaintCoverage(c, four, 0, 0, 2, 1, p, 0, 0, &red), 0);
  EXPECT_EQ(Row(four, 0)[0], 0);
  RasterFreePlane(p);
}

// The fill spreads from the seed over connected pixels of its colour and stops at the wall. The
// style is then painted through that shape, so the far side stays 0 until it gets its own seed.
TEST(RegionFill, FillsTheConnectedAreaWithTheStyle) {
  // Two grey areas split by a wall at column 4.
  Bitmap b(Make(RASTER_GREY, 9, 5));
  for (int y = 0; y < 5; ++y) Row(b, y)[4] = 90;
  Context c;
  SetUniform(c, Grey(200));
  RasterPoint seed{1, 2};
  ASSERT_EQ(RasterFillRegion(c, b, &seed), 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(At(b, x, y), x < 4 ? 200 : x == 4 ? 90 : 0) << x << "," << y;
  // The fill must not leave its own clip mask on the bitmap, or later painting would be cut to
  // this region.
  EXPECT_EQ(RasterGetClipMask(b), nullptr);
  // A fountain over the region's box.
  RasterFreeFill(RasterSetFillStyle(c, Fountain(FILL_LINEAR, 4, {Grey(10), Grey(250)}, {0, 100})));
  // The right area is four columns wide and the style has four steps, so columns 5 to 8 get one
  // band each. Measured over the whole bitmap, column 5 would not start at the first colour.
  seed = {7, 0};
  ASSERT_EQ(RasterFillRegion(c, b, &seed), 1);
  EXPECT_EQ(At(b, 5, 0), 10);
  EXPECT_EQ(At(b, 8, 4), 250);
  EXPECT_EQ(At(b, 3, 0), 200);
  // An outline style fills nothing.
  SetOutline(c);
  seed = {1, 1};
  EXPECT_EQ(RasterFillRegion(c, b, &seed), 1);
  EXPECT_EQ(At(b, 1, 1), 200);
}

}  // namespace

namespace {

using namespace drawtest;

// Column 0 has full coverage and plane 128, column 1 coverage 128 and plane 255: both weigh 128
// and pick entry 1. Column 2 has plane 0, so full coverage still paints nothing.
TEST(Coverage, PalettedWeightsWithATransparencyPlane) {
  // Weight: the plane value at full coverage, else coverage x plane / 255.
  Palette pal(MakePalette({{0, 0, 0}, {128, 0, 0}, {64, 0, 0}, {255, 0, 0}}));
  Bitmap b(RasterCreatePalettedBitmap(pal.p, 3, 1, 8, 1, 0, 0));
  RasterFillBits(b, 0);
  RasterPlane* t = RasterCreatePlane(3, 1);
  t->data[0] = 128, t->data[1] = 255, t->data[2] = 0;
  RasterSetTransparencyPlane(b, t);
  RasterPlane* p = RasterCreatePlane(3, 1);
  p->data[0] = 255, p->data[1] = 128, p->data[2] = 255;
  Context c;
  ColourRecord red = Rgb(255, 0, 0);
  ASSERT_EQ(RasterPaintCoverage(c, b, 0, 0, 3, 1, p, 0, 0, &red), 1);
  EXPECT_EQ(Row(b, 0)[0], 1);
  EXPECT_EQ(Row(b, 0)[1], 1);
  EXPECT_EQ(Row(b, 0)[2], 0);
  RasterFreePlane(p);
}

}  // namespace
