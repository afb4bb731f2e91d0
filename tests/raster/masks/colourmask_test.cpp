// Masks from colours: colour ranges, growth of a selection by colour,
// content bounds, and feathering a selection by colour similarity.
#include <gtest/gtest.h>

#include <cstring>

#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbpalette.h"
#include "tests/raster/masks/masks_fixture.h"

namespace {

using namespace masktest;
using rastertest::MakePalette;
using rastertest::Palette;

// Pixels are stored blue, green, red. The casts keep the low 8 bits, so 260 would be stored as 4,
// and nothing checks x or y against the bitmap.
void PutRgb(RasterBitmap* b, int x, int y, int r, int g, int bl) {
  uint8_t* p = Row(b, y) + 3 * x;
  p[0] = static_cast<uint8_t>(bl);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
}

// An RGB bitmap whose pixel (x, y) is (10 x, 10 y, 7).
RasterBitmap* Gradient(int w, int h) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, w, h, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) PutRgb(b, x, y, 10 * x, 10 * y, 7);
  return b;
}

// The last argument picks the side that is set: 1 marks pixels inside a range, 0 those outside all
// ranges. With no ranges nothing is inside, so 1 gives a clear mask and 0 a full one.
TEST(ColourRange, NoRangeGivesClearOrSet) {
  Bitmap b(Gradient(11, 3));
  Bitmap in(RasterColourRangeMask(nullptr, b, nullptr, nullptr, 0, 1));
  Bitmap out(RasterColourRangeMask(nullptr, b, nullptr, nullptr, 0, 0));
  ASSERT_TRUE(in.b && out.b);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 11; ++x) {
      EXPECT_FALSE(GetBit(in, x, y));
      EXPECT_TRUE(GetBit(out, x, y));
    }
}

// A pixel matches a range when each channel lies within it, ends included, and matches the list
// when one range does. Red 20 to 50 is x 2 to 5 and green 0 to 40 is y 0 to 4. The second range
// covers x 4 to 6 and y 3 to 9, so the two share x 4 to 5, y 3 to 4.
TEST(ColourRange, RgbRangesOverlapAndInvert) {
  Bitmap b(Gradient(10, 10));
  ColourRecord lo[2] = {Rgb(20, 0, 0), Rgb(40, 30, 0)}, hi[2] = {Rgb(50, 40, 255), Rgb(60, 90, 255)};
  ColourRecord lo1[1] = {lo[0]}, hi1[1] = {hi[0]}, lo2[1] = {lo[1]}, hi2[1] = {hi[1]};
  Bitmap both(RasterColourRangeMask(nullptr, b, lo, hi, 2, 1));
  Bitmap first(RasterColourRangeMask(nullptr, b, lo1, hi1, 1, 1));
  Bitmap second(RasterColourRangeMask(nullptr, b, lo2, hi2, 1, 1));
  Bitmap inverted(RasterColourRangeMask(nullptr, b, lo, hi, 2, 0));
  ASSERT_TRUE(both.b && first.b && second.b && inverted.b);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool a = x >= 2 && x <= 5 && y <= 4, c = x >= 4 && x <= 6 && y >= 3 && y <= 9;
      EXPECT_EQ(GetBit(first, x, y), a) << x << "," << y;
      EXPECT_EQ(GetBit(second, x, y), c) << x << "," << y;
      EXPECT_EQ(GetBit(both, x, y), a || c);
      // Inversion applies to the union of the ranges, not to each range before they are joined.
      EXPECT_EQ(GetBit(inverted, x, y), !(a || c));
    }
}

TEST(ColourRange, LowAboveHighMatchesNothing) {
  Bitmap b(Gradient(6, 6));
  // Green runs from 30 down to 20 while red and blue are wide open, so green alone rules out each
  // pixel. The ends are not swapped into order.
  ColourRecord lo[1] = {Rgb(0, 30, 0)}, hi[1] = {Rgb(255, 20, 255)};
  Bitmap m(RasterColourRangeMask(nullptr, b, lo, hi, 1, 1));
  ASSERT_TRUE(m.b);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_FALSE(GetBit(m, x, y));
}

// The call rewrites the caller's range records in the bitmap's colour model, so a caller that
// needs the RGB originals must keep copies. The grey 90 stays 90, and of the four pixels 100 and
// 200 fall within 90 to 210.
TEST(ColourRange, GreyRangesAreConvertedInPlace) {
  Bitmap g(RasterCreateBitmap(RASTER_GREY, 4, 1, 0, 0));
  const uint8_t values[4] = {0, 100, 200, 255};
  std::memcpy(Row(g, 0), values, 4);
  ColourRecord lo[1] = {Rgb(90, 90, 90)}, hi[1] = {Rgb(210, 210, 210)};
  Bitmap m(RasterColourRangeMask(nullptr, g, lo, hi, 1, 1));
  ASSERT_TRUE(m.b);
  EXPECT_EQ(lo[0].model, CLR_MODEL_GREY);
  EXPECT_EQ(hi[0].model, CLR_MODEL_GREY);
  EXPECT_EQ(lo[0].c[0], 90);
  EXPECT_EQ(hi[0].c[0], 210);
  EXPECT_FALSE(GetBit(m, 0, 0));
  EXPECT_TRUE(GetBit(m, 1, 0));
  EXPECT_TRUE(GetBit(m, 2, 0));
  EXPECT_FALSE(GetBit(m, 3, 0));
}

TEST(ColourRange, OneBitPalettedSetsTheEntrysPixels) {
  Palette pal(MakePalette({{255, 0, 0}, {0, 0, 255}}));
  Bitmap b(RasterCreatePalettedBitmap(pal, 10, 2, 1, 1, 0, 0));
  RasterFillBits(b, 0);
  SetBit(b, 3, 0, true);
  // Pixel 9 lies in the second byte of its row, so the conversion has to carry on past a whole
  // byte.
  SetBit(b, 9, 1, true);
  // Entry 0 has red 255, above the limit of 10; entry 1 has blue 255, within 200 to 255.
  ColourRecord lo[1] = {Rgb(0, 0, 200)}, hi[1] = {Rgb(10, 10, 255)};  // entry 1 only
  Bitmap m(RasterColourRangeMask(nullptr, b, lo, hi, 1, 1));
  ASSERT_TRUE(m.b);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(GetBit(m, x, y), GetBit(b, x, y)) << x << "," << y;
  EXPECT_EQ(lo[0].model, CLR_MODEL_RGB);
}

TEST(ColourRange, FourBitOddWidthAndIndicesPastTheCount) {
  Palette pal(MakePalette({{0, 0, 0}, {50, 50, 50}, {250, 250, 250}}));
  Bitmap b(RasterCreatePalettedBitmap(pal, 5, 1, 4, 1, 0, 0));
  RasterFillBits(b, 0);
  // Pixels 1, 0, 2, 9, 2: the last one in the high nibble of byte 2.
  Row(b, 0)[0] = 0x10;
  // The high nibble is the left pixel: 0x29 puts index 2 at x = 2 and index 9 at x = 3.
  Row(b, 0)[1] = 0x29;
  Row(b, 0)[2] = 0x20;
  // Everything from black to white: all real entries, never index 9.
  ColourRecord lo[1] = {Rgb(0, 0, 0)}, hi[1] = {Rgb(255, 255, 255)};
  Bitmap all(RasterColourRangeMask(nullptr, b, lo, hi, 1, 1));
  ColourRecord lo2[1] = {Rgb(200, 200, 200)}, hi2[1] = {Rgb(255, 255, 255)};
  Bitmap white(RasterColourRangeMask(nullptr, b, lo2, hi2, 1, 1));
  ASSERT_TRUE(all.b && white.b);
  // Index 9 has no entry among the three, so it matches no range, not even one that spans every
  // colour.
  const bool expectAll[5] = {true, true, true, false, true};
  const bool expectWhite[5] = {false, false, true, false, true};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(GetBit(all, x, 0), expectAll[x]) << x;
    EXPECT_EQ(GetBit(white, x, 0), expectWhite[x]) << x;
  }
}

TEST(ColourRange, ProgressStopGivesNull) {
  Bitmap b(Gradient(4, 40));
  Context c;
  // A progress callback that returns 0 stops the work, and the caller then gets null instead of a
  // partial mask.
  c->progress = [](uint32_t, uint32_t, void*) { return 0; };
  ColourRecord lo[1] = {Rgb(0, 0, 0)}, hi[1] = {Rgb(255, 255, 255)};
  EXPECT_EQ(RasterColourRangeMask(c, b, lo, hi, 1, 1), nullptr);
  EXPECT_EQ(RasterColourRangeMask(nullptr, nullptr, lo, hi, 1, 1), nullptr);
}

// A context whose fill style has the tolerances (start below, end above).
void SetTolerance(Context& c, const ColourRecord& down, const ColourRecord& up) {
  // The lower and upper tolerances travel in the fill's colour records, which is how the grow call
  // receives them through the context.
  FillStyle* s = RasterCreateFill(FILL_UNIFORM, 1, 1, &down, nullptr, &down, &up, 0, 0, 0, 0,
                                  nullptr, nullptr, 0);
  // The new fill now belongs to the context, so s is not freed here; what the setter hands back
  // is.
  RasterFreeFill(RasterSetFillStyle(c, s));
}

TEST(GrowSelection, ZeroToleranceMixesChannelsOfSelectedPixels) {
  // Row 0: A B C D E where A = (10, 0, 0), B = (0, 20, 0) are selected; C =
  // (10, 20, 0) combines their values; D = (11, 20, 0) does not; E after D.
  Bitmap b(RasterCreateBitmap(RASTER_RGB, 5, 1, 0, 0));
  PutRgb(b, 0, 0, 10, 0, 0);
  PutRgb(b, 1, 0, 0, 20, 0);
  PutRgb(b, 2, 0, 10, 20, 0);
  PutRgb(b, 3, 0, 11, 20, 0);
  PutRgb(b, 4, 0, 10, 20, 0);
  Mask sel(MaskWhere(5, 1, [](int x, int) { return x <= 1; }));
  Context c;
  SetTolerance(c, Rgb(0, 0, 0), Rgb(0, 0, 0));
  // Channels are compared one by one with the values found in the selection: red 10 or 0, green 0
  // or 20. C takes red from A and green from B. E has the same colour as C but stays out, because
  // growth must pass through D to reach it.
  ASSERT_EQ(RasterGrowSelectionByColour(c, b, sel), 1);
  const bool expect[5] = {true, true, true, false, false};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(RasterRunMaskTest(sel, x, 0), expect[x]) << x;
  // A tolerance of 1 above lets D in, and E through it.
  SetTolerance(c, Rgb(0, 0, 0), Rgb(1, 0, 0));
  // The selection was changed in place, so this call starts from A, B and C. Red 10 + 1 reaches
  // D's 11, and E then touches a selected pixel.
  ASSERT_EQ(RasterGrowSelectionByColour(c, b, sel), 1);
  for (int x = 0; x < 5; ++x) EXPECT_TRUE(RasterRunMaskTest(sel, x, 0)) << x;
}

// The column of 200 at x = 4 cuts the bitmap in two, with one selected pixel on each side. Growth
// that started from just the first would leave the right half unselected.
TEST(GrowSelection, TwoTouchedAreasBothGrow) {
  Bitmap g(RasterCreateBitmap(RASTER_GREY, 9, 5, 0, 0));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) Row(g, y)[x] = x == 4 ? 200 : (x < 4 ? 10 : 12);
  Mask sel(MaskWhere(9, 5, [](int x, int y) { return (x == 0 && y == 0) || (x == 8 && y == 4); }));
  Context c;
  // With 0 below and 2 above, the selected greys 10 and 12 accept values from 10 to 14, far from
  // 200.
  SetTolerance(c, Grey(0), Grey(2));
  ASSERT_EQ(RasterGrowSelectionByColour(c, g, sel), 1);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(RasterRunMaskTest(sel, x, y), x != 4) << x << "," << y;
}

TEST(GrowSelection, RefusesOneAndFourBitPalettedBitmaps) {
  Palette pal(MakePalette({{0, 0, 0}, {255, 255, 255}}));
  for (int bits : {1, 4}) {
    Bitmap b(RasterCreatePalettedBitmap(pal, 64, 3, bits, 1, 0, 0));
    RasterFillBits(b, 0);
    // The one selected pixel is the last of the bitmap, and the refusal must leave it and the rest
    // of the selection as they were.
    Mask sel(MaskWhere(64, 3, [](int x, int y) { return x == 63 && y == 2; }));
    Context c;
    EXPECT_EQ(RasterGrowSelectionByColour(c, b, sel), 0) << bits;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 64; ++x) EXPECT_EQ(RasterRunMaskTest(sel, x, y), x == 63 && y == 2);
  }
}

TEST(GrowSelection, EightBitPalettedUsesOnlyRealEntries) {
  // Index 5 lies past the three entries; its unused slot reads black like
  // the selected entry 0, yet it is never similar.
  Palette pal(MakePalette({{0, 0, 0}, {1, 0, 0}, {200, 0, 0}}));
  Bitmap b(RasterCreatePalettedBitmap(pal, 5, 1, 8, 1, 0, 0));
  const uint8_t idx[5] = {0, 1, 5, 1, 2};
  std::memcpy(Row(b, 0), idx, 5);
  Mask sel(MaskWhere(5, 1, [](int x, int) { return x == 0; }));
  Context c;
  SetTolerance(c, Rgb(0, 0, 0), Rgb(1, 0, 0));
  ASSERT_EQ(RasterGrowSelectionByColour(c, b, sel), 1);
  // Pixel 1 is entry 1, whose red is within the tolerance of 1. Pixel 3 has the same index but
  // lies behind the unusable index 5, so growth never reaches it.
  const bool expect[5] = {true, true, false, false, false};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(RasterRunMaskTest(sel, x, 0), expect[x]) << x;
}

TEST(ContentBounds, UniformAreaAndOneOutsider) {
  Bitmap b(RasterCreateBitmap(RASTER_RGB, 10, 8, 0, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) PutRgb(b, x, y, 250, 250, 250);
  const ColourRecord lo = Rgb(240, 240, 240), hi = Rgb(255, 255, 255);
  RasterRect r;
  // The area is given as left, top, width and height: x 2 to 6, y 3 to 6. Finding nothing returns
  // 0 with right one less than left, while top and bottom both hold the first row.
  EXPECT_EQ(RasterFindContentBounds(b, &r, 2, 3, 5, 4, &lo, &hi), 0);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.right, 1);
  EXPECT_EQ(r.bottom, 3);
  // One channel outside the limits is enough to make a pixel content: green 10 here, red 0 in the
  // next.
  PutRgb(b, 4, 5, 250, 10, 250);
  PutRgb(b, 6, 4, 0, 250, 250);
  PutRgb(b, 9, 7, 0, 0, 0);  // outside the area
  ASSERT_EQ(RasterFindContentBounds(b, &r, 2, 3, 5, 4, &lo, &hi), 1);
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.right, 6);
  EXPECT_EQ(r.bottom, 4);
  // Top holds the larger y, as in the mask bounds.
  EXPECT_EQ(r.top, 5);
}

TEST(FeatherByColour, SizesAndTolerance) {
  Bitmap b(RasterCreateBitmap(RASTER_GREY, 100, 100, 0, 0));
  RasterFillBits(b, 50);
  Plane p(100, 100);
  Mask sel(MaskWhere(100, 100, [](int x, int y) { return x == 1 && y == 1; }));
  // An area of 3 by 3 is accepted, while a width of 2 is refused below however tall the area is.
  EXPECT_EQ(RasterFeatherByColour(nullptr, p, sel, b, 0, 0, 3, 3, 10), 1);
  Plane q(100, 100);
  EXPECT_EQ(RasterFeatherByColour(nullptr, q, sel, b, 0, 0, 2, 100, 10), 0);
  // Tolerance 0: not even the selection is filled in.
  Plane z(100, 100);
  EXPECT_EQ(RasterFeatherByColour(nullptr, z, sel, b, 0, 0, 10, 10, 0), 1);
  EXPECT_EQ(z.at(1, 1), 0);
}

// On a single colour similarity holds nothing back, so the 3 by 3 block around the selected pixel
// must reach 255. Values farther out are left open, except that opposite corners, equally far from
// the centre, must agree.
TEST(FeatherByColour, UniformBitmapFillsTheBlock) {
  Bitmap b(RasterCreateBitmap(RASTER_RGB, 9, 9, 0, 0));
  RasterFillBits(b, 77);
  Plane p(9, 9);
  Mask sel(MaskWhere(9, 9, [](int x, int y) { return x == 4 && y == 4; }));
  ASSERT_EQ(RasterFeatherByColour(nullptr, p, sel, b, 0, 0, 9, 9, 20), 1);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool block = std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1;
      if (block) {
        EXPECT_EQ(p.at(x, y), 255) << x << "," << y;
      }
    }
  EXPECT_EQ(p.at(0, 0), p.at(8, 8));
}

TEST(FeatherByColour, OneChannelOffByTheTolerance) {
  Bitmap b(RasterCreateBitmap(RASTER_RGB, 5, 5, 0, 0));
  RasterFillBits(b, 100);
  Plane p(5, 5);
  for (int y = 0; y < 5; ++y) PutRgb(b, 3, y, 100, 112, 100);  // green + 12
  for (int y = 0; y < 5; ++y) PutRgb(b, 4, y, 100, 140, 100);  // too far
  Mask sel(MaskWhere(5, 5, [](int x, int) { return x <= 2; }));
  ASSERT_EQ(RasterFeatherByColour(nullptr, p, sel, b, 0, 0, 5, 5, 12), 1);
  // Green is off by 12, exactly the tolerance, while red and blue match. The result is two thirds
  // of full strength: 255 * 2 / 3 = 170.
  EXPECT_EQ(p.at(3, 2), 170);
  // Green is off by 40, and one channel beyond the tolerance brings the pixel to 0 even though the
  // other two match.
  EXPECT_EQ(p.at(4, 2), 0);
  EXPECT_EQ(p.at(0, 0), 255);
}

TEST(FeatherByColour, PalettedOrOneBitGivesTheSelectionImage) {
  Palette pal(MakePalette({{0, 0, 0}, {255, 255, 255}}));
  Bitmap pb(RasterCreatePalettedBitmap(pal, 6, 6, 8, 1, 0, 0));
  Bitmap mb(MonoBitmap(6, 6));
  RasterFillBits(pb, 0);
  Mask sel(MaskWhere(6, 6, [](int x, int y) { return x >= 2 && y >= 3; }));
  for (RasterBitmap* b : {pb.b, mb.b}) {
    // Starting from 99 shows that unselected pixels are written as 0 and not merely left alone.
    Plane p(6, 6, 99);
    // Colour similarity is not used for these bitmaps, so the tolerance of 30 has no effect and
    // the plane gets a hard-edged 0 or 255.
    ASSERT_EQ(RasterFeatherByColour(nullptr, p, sel, b, 0, 0, 6, 6, 30), 1);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(p.at(x, y), x >= 2 && y >= 3 ? 255 : 0);
  }
}

TEST(FeatherByColour, RectangleIsCutToPlaneAndBitmap) {
  Bitmap b(RasterCreateBitmap(RASTER_GREY, 6, 6, 0, 0));
  RasterFillBits(b, 10);
  Plane p(4, 4);
  Mask sel(MaskWhere(4, 4, [](int x, int y) { return x == 0 && y == 0; }));
  // The area starts outside and reaches far past both sides, so it is cut to the 4 by 4 plane, the
  // smaller of the two. Without the cut, rows and columns beyond the buffers would be touched.
  ASSERT_EQ(RasterFeatherByColour(nullptr, p, sel, b, -3, -3, 500, 500, 5), 1);
  EXPECT_EQ(p.at(1, 0), 255);
  EXPECT_EQ(p.at(0, 1), 255);
}

}  // namespace

namespace {

using namespace masktest;

// Allocations failing in turn: the selection is grown whole or left as it
// was, and a range mask comes back whole or not at all.
TEST(ColourMaskMemory, WholeOrUnchanged) {
  Bitmap g(RasterCreateBitmap(RASTER_GREY, 12, 4, 0, 0));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) Row(g, y)[x] = x < 6 ? 10 : 90;
  auto selected = [](int x, int y) { return x == 0 && y == 0; };
  // Raising the limit step by step moves the failure to a later allocation, so different stages of
  // both calls get to fail.
  for (long limit = 0; limit < 20; ++limit) {
    // Each pass needs a new selection, because a successful pass leaves it grown.
    Mask sel(MaskWhere(12, 4, selected));
    Context c;
    RasterLimitAllocations(limit);
    const int ok = RasterGrowSelectionByColour(c, g, sel);
    RasterBitmap* m = nullptr;
    ColourRecord lo[1] = {Grey(0)}, hi[1] = {Grey(50)};
    m = RasterColourRangeMask(nullptr, g, lo, hi, 1, 1);
    // The limit is lifted before the checks, so that they and the setup of the next pass are not
    // affected.
    RasterLimitAllocations(-1);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 12; ++x) {
        // Success must select the whole left part, x 0 to 5, and failure must leave just the
        // starting pixel. A half-grown selection fits neither.
        ASSERT_EQ(RasterRunMaskTest(sel, x, y), ok ? x < 6 : selected(x, y)) << limit;
        // A null mask is an accepted outcome here, but a mask that does come back must be
        // complete: 10 lies within 0 to 50 and 90 does not.
        if (m) {
          ASSERT_EQ(GetBit(m, x, y), x < 6) << limit;
        }
      }
    RasterFreeBitmap(m);
  }
}

}  // namespace
