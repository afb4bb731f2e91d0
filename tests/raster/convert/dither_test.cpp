// Dither screens, matrices, levels and the span routines of each family.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "raster/rbdither.h"
#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbinvmap.h"
#include "tests/raster/convert/fixture.h"

using namespace convtest;

namespace {

// Checks dither screens, threshold matrices and span routines by running them over tiny bitmaps
// and comparing the bytes they write. The span tests go through RunSpan, which hands the ordered
// routines a screen and the diffusing ones an error buffer; Screen and Errors own these and
// release them at the end of the scope. Expected values are literals or are worked out again from
// the matrix cells and the position of each pixel. Output bitmaps mostly start with a fill that no
// correct result contains, so a pixel left unwritten fails too.
struct Screen {
  DitherScreen* s;
  explicit Screen(DitherScreen* screen) : s(screen) {}
  ~Screen() { DitherFreeScreen(s); }
  operator DitherScreen*() const { return s; }
};

// Owns the error row of a diffusion run, sized for the width of the span. Tests that diffuse more
// than once make a new one for each run, so nothing a run leaves in it reaches the next.
struct Errors {
  int16_t* e;
  explicit Errors(int width) : e(DitherAllocErrorBuffer(width)) {}
  ~Errors() { RasterFreeBlock(e); }
};

// Runs a span routine over whole bitmaps from their row 0.
int RunSpan(DitherSpanFunc f, const DitherScreen* screen, int16_t* errors, const RasterBitmap* src,
        RasterBitmap* dst, int targetBit = 0, int phaseX = 0, int phaseY = 0, int width = -1) {
  // A negative width stands for the whole source width. targetBit is an offset in bits into each
  // target row, whatever the size of a pixel there.
  return f(nullptr, screen, errors, width < 0 ? src->width : width, src->height, dst->bits,
           static_cast<int>(dst->stride), dst->palette, targetBit, src->bits,
           static_cast<int>(src->stride), src->palette, phaseX, phaseY);
}

}  // namespace

TEST(DitherScreen, PairsWithoutScreenGiveNull) {
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  // Kind, palette and target are judged together. The tests below use target 0 for one bit, 1 for
  // a palette and 2 for five bits. Kind 3 fails here at target 1 because the palette is null,
  // though it takes null at 0 and 2; kinds 4 and 5 give screens at target 0 but not at 1 and 2.
  struct Case {
    int kind;
    RasterPalette* palette;
    int target;
  } cases[] = {{4, fixed, 1}, {5, nullptr, 2}, {6, nullptr, 2}, {3, nullptr, 1},
               {0, nullptr, 0}, {7, nullptr, 0}, {3, nullptr, 3}, {1, nullptr, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(DitherCreateScreen(c.kind, c.palette, c.target), nullptr)
        << c.kind << " " << c.target;
  // The destructor of Screen relies on this, since it also runs when creation gave null.
  EXPECT_EQ(DitherFreeScreen(nullptr), 0);
  EXPECT_EQ(DitherGetScreenKind(nullptr), 0);
}

TEST(DitherScreen, MatrixKindsHoldTheirMatrix) {
  Screen bayer3(DitherCreateScreen(3, nullptr, 0)), bayer6(DitherCreateScreen(6, nullptr, 0));
  Screen c8(DitherCreateScreen(4, nullptr, 0)), c16(DitherCreateScreen(5, nullptr, 0));
  // These compare addresses: a screen points at the one shared matrix, so kinds 3 and 6 give the
  // same pointer.
  EXPECT_EQ(DitherScreenMatrix(bayer3), DitherBayerMatrix());
  EXPECT_EQ(DitherScreenMatrix(bayer6), DitherBayerMatrix());
  ASSERT_EQ(DitherScreenMatrix(c8), DitherClustered8Matrix());
  EXPECT_EQ(DitherScreenMatrix(c8)->levels, 16);
  EXPECT_EQ(DitherScreenMatrix(c16), DitherClustered16Matrix());
  EXPECT_EQ(DitherGetScreenKind(c16), 5);
}

TEST(DitherMatrix, BayerByTheStandardRecursion) {
  const DitherMatrix* b = DitherBayerMatrix();
  ASSERT_EQ(b->side, 8);
  EXPECT_EQ(b->levels, 63);
  // The 4 x 4 matrix begins its first row 0, 8, 2, 10. Times four that is 0, 32, 8, 40, and plus
  // two it is 2, 34, 10, 42. The first column 0, 12, 3, 15 grows the same way, with three added in
  // the lower half.
  const int row0[8] = {0, 32, 8, 40, 2, 34, 10, 42}, col0[8] = {0, 48, 12, 60, 3, 51, 15, 63};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(b->cells[k], row0[k]);
    EXPECT_EQ(b->cells[8 * k], col0[k]);
  }
  // The set drops duplicates, so 64 values mean that no two cells share a threshold.
  std::set<int> values(b->cells, b->cells + 64);
  EXPECT_EQ(values.size(), 64u);
}

TEST(DitherMatrix, ClusteredScreensHoldEachValueFourTimes) {
  for (const DitherMatrix* m : {DitherClustered8Matrix(), DitherClustered16Matrix()}) {
    std::map<int, int> counts;
    for (int k = 0; k < m->side * m->side; ++k) ++counts[m->cells[k]];
    // Here levels is the number of different values, 64 / 4 = 16 for the smaller screen. In the
    // Bayer matrix it is the largest cell, 63, instead.
    EXPECT_EQ(static_cast<int>(counts.size()), m->levels);
    for (const auto& c : counts) EXPECT_EQ(c.second, 4) << c.first;
  }
  // Clustered 8 starts its fifth row two columns on.
  EXPECT_EQ(DitherClustered8Matrix()->cells[4 * 8 + 0], 8);
}

TEST(DitherLevels, CubeAndFiveBitOrientation) {
  // The arguments are value, column, row. One cube step is 255 / 5 = 51, and 26 / 51 = 0.510 lies
  // just above 32 / 63 = 0.508 but below 48 / 63 = 0.762, so swapping column and row would flip
  // both results.
  EXPECT_EQ(DitherCubeLevel(26, 1, 0), 1);  // t = B[0][1] = 32
  EXPECT_EQ(DitherCubeLevel(26, 0, 1), 0);  // t = B[1][0] = 48
  EXPECT_EQ(DitherFiveBitLevel(7, 0, 0), 8);
  // The step is 8 here, and 6 / 8 = 0.75 falls between the same two cells, 0.508 and 0.762.
  EXPECT_EQ(DitherFiveBitLevel(6, 1, 0), 8);
  EXPECT_EQ(DitherFiveBitLevel(6, 0, 1), 0);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      // The ends must not depend on the position. At the cell holding 0 a value of 0 still stays
      // down, so equality does not step up, and 255 stops at 248 because 256 would not fit a byte.
      EXPECT_EQ(DitherCubeLevel(255, c, r), 5);
      EXPECT_EQ(DitherCubeLevel(0, c, r), 0);
      EXPECT_EQ(DitherFiveBitLevel(255, c, r), 248);
    }
}

TEST(DitherScreen, NeighbourTable) {
  Palette two(MakePalette({{10, 20, 30}, {200, 100, 0}}));
  Screen s(DitherCreateScreen(3, two, 1));
  const uint8_t* n = DitherNeighbourTable(s);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n[0], 1);
  EXPECT_EQ(n[1], 0);
  // No other colour: the entry's own index; equal distances: the lowest.
  Palette same(MakePalette({{5, 5, 5}, {5, 5, 5}, {0, 0, 0}, {10, 10, 10}}));
  Screen t(DitherCreateScreen(3, same, 1));
  // Entry 1 has the colour of entry 0 and so is no neighbour for it. Entries 2 and 3 both differ
  // by 5 in each channel, and the lower index wins.
  EXPECT_EQ(DitherNeighbourTable(t)[0], 2);
  EXPECT_EQ(DitherNeighbourTable(t)[2], 0);
  Palette one(MakePalette({{7, 7, 7}}));
  Screen u(DitherCreateScreen(3, one, 1));
  EXPECT_EQ(DitherNeighbourTable(u)[0], 0);
}

// One bit.

TEST(DitherMono, WhiteSetsEveryBitWithEveryMatrix) {
  // 19 pixels end in the middle of a byte, and 17 rows run past both the 8 and the 16 cell
  // matrices. Each output starts with the opposite bits.
  Bitmap white(Make(RASTER_RGB, 19, 17, 255)), black(Make(RASTER_RGB, 19, 17, 0));
  for (int kind : {3, 4, 5, 6}) {
    Screen s(DitherCreateScreen(kind, nullptr, 0));
    Bitmap out(Make(RASTER_MONO, 19, 17, 0));
    ASSERT_EQ(RunSpan(DitherOrderedRgbToMono, s, nullptr, white, out), 1);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 19; ++x) ASSERT_TRUE(GetBit(out, x, y)) << kind;
    Bitmap dark(Make(RASTER_MONO, 19, 17, 0xFF));
    ASSERT_EQ(RunSpan(DitherOrderedRgbToMono, s, nullptr, black, dark), 1);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 19; ++x) ASSERT_FALSE(GetBit(dark, x, y)) << kind;
  }
}

TEST(DitherMono, Clustered8Grey240ClearsOnlyTheTopCells) {
  Bitmap grey(Make(RASTER_GREY, 16, 16, 240)), out(Make(RASTER_MONO, 16, 16, 0));
  Screen s(DitherCreateScreen(4, nullptr, 0));
  // The first pixel reads the cell at row 5, column 3, and the matrix row rises with the bitmap
  // row. The Dither236 ramp below goes the other way. Grey 240 passes every threshold but 15.
  ASSERT_EQ(RunSpan(DitherOrderedGreyToMono, s, nullptr, grey, out, 0, 3, 5), 1);
  const DitherMatrix* m = DitherClustered8Matrix();
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      EXPECT_EQ(GetBit(out, j, i), m->cells[((5 + i) % 8) * 8 + (3 + j) % 8] != 15) << i << j;
}

TEST(DitherMono, DiffusionOfGrey128StartsSetThenClear) {
  Bitmap grey(Make(RASTER_GREY, 8, 1, 128)), out(Make(RASTER_MONO, 8, 1, 0));
  Errors e(8);
  // 128 is just nearer to white, which leaves an error of 128 - 255 = -127. The share handed to
  // the next pixel pulls its 128 below the middle, so that bit is clear.
  ASSERT_EQ(RunSpan(DitherDiffuseGreyToMono, nullptr, e.e, grey, out), 1);
  EXPECT_TRUE(GetBit(out, 0, 0));
  EXPECT_FALSE(GetBit(out, 1, 0));
  // The same through the RGB and paletted forms.
  Bitmap rgb(Make(RASTER_RGB, 8, 1, 128)), out2(Make(RASTER_MONO, 8, 1, 0));
  Errors e2(8);
  ASSERT_EQ(RunSpan(DitherDiffuseRgbToMono, nullptr, e2.e, rgb, out2), 1);
  // Three equal channels must come to the same grey, so the whole byte agrees, not just the two
  // bits tested above.
  EXPECT_EQ(out2->bits[0], out->bits[0]);
}

TEST(DitherMono, SpanAtBitOffsetSixTouchesOnlyItsBits) {
  Bitmap white(Make(RASTER_GREY, 3, 1, 255)), black(Make(RASTER_GREY, 3, 1, 0));
  Screen s(DitherCreateScreen(6, nullptr, 0));
  for (int diffuse = 0; diffuse < 2; ++diffuse) {
    // Both forms get the screen and the buffer because they share one signature. Other tests here
    // pass null for the one a form does not need.
    DitherSpanFunc f = diffuse ? DitherDiffuseGreyToMono : DitherOrderedGreyToMono;
    Errors e(3);
    Bitmap set(Make(RASTER_MONO, 16, 1, 0));
    ASSERT_EQ(RunSpan(f, s, e.e, white, set, 6), 1);
    // Three pixels from bit 6 take the two lowest bits of the first byte and the highest of the
    // second: 0x03 and 0x80. The third byte lies past the 16 pixels of the row and must keep its
    // fill. The black run checks the inverse.
    EXPECT_EQ(set->bits[0], 0x03);
    EXPECT_EQ(set->bits[1], 0x80);
    EXPECT_EQ(set->bits[2], 0x00);
    Errors e2(3);
    Bitmap clear(Make(RASTER_MONO, 16, 1, 0xFF));
    ASSERT_EQ(RunSpan(f, s, e2.e, black, clear, 6), 1);
    EXPECT_EQ(clear->bits[0], 0xFC);
    EXPECT_EQ(clear->bits[1], 0x7F);
    EXPECT_EQ(clear->bits[2], 0xFF);
  }
}

TEST(DitherMono, PalettedSourceReadsItsEntries) {
  Palette p(MakePalette({{0, 0, 0}, {255, 255, 255}}));
  Bitmap src(MakePaletted(p, 8, 2, 8, 0));
  src->bits[1] = src->bits[3] = 1;
  src->bits[5] = 200;  // past the count: a padded black entry
  Bitmap out(Make(RASTER_MONO, 8, 2, 0));
  Screen s(DitherCreateScreen(3, nullptr, 0));
  ASSERT_EQ(RunSpan(DitherOrderedPalettedToMono, s, nullptr, src, out), 1);
  // Pixels 1 and 3 are white and give 0x40 + 0x10. Pixel 5 with index 200 stays clear.
  EXPECT_EQ(out->bits[0], 0x50);
}

// The fixed 236-colour palette.

TEST(Dither236, OrderedGreyRamp) {
  Bitmap grey(Make(RASTER_GREY, 8, 8, 12)), out(Make(RASTER_GREY, 8, 8, 0));
  ASSERT_EQ(RunSpan(DitherOrderedGreyToFixed236, nullptr, nullptr, grey, out), 1);
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      // The matrix row falls as the bitmap row rises, so row 1 reads matrix row 7; the mask wraps
      // the negative numbers. The cells hold 0 to 63 once each, so 59 pixels take 217 and five
      // stay on 216.
      const int row = (0 - i) & 7, t = DitherBayerAt(row, j);
      EXPECT_EQ(Row(out, i)[j], t < 59 ? 217 : 216) << i << " " << j;
    }
  for (int v : {0, 255}) {
    Bitmap g(Make(RASTER_GREY, 8, 8, v)), o(Make(RASTER_GREY, 8, 8, 0));
    // Black and white sit on the two ends of the grey ramp, 216 and 235, and a shifted phase must
    // not move them.
    ASSERT_EQ(RunSpan(DitherOrderedGreyToFixed236, nullptr, nullptr, g, o, 0, 5, 2), 1);
    for (uint8_t b : Bytes(o)) ASSERT_EQ(b, v ? 235 : 216);
  }
}

TEST(Dither236, PlainRgbLevelsChangeAt43) {
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  Screen s(DitherCreateScreen(1, fixed, 1));
  Bitmap src(Make(RASTER_RGB, 2, 1, 0)), out(MakePaletted(fixed, 2, 1, 8, 0));
  SetRgb(src, 0, 0, 42, 0, 0);
  SetRgb(src, 1, 0, 43, 0, 43);
  ASSERT_EQ(RunSpan(DitherPlainRgbToFixed236, s, nullptr, src, out), 1);
  EXPECT_EQ(out->bits[0], 0);
  // The index is 36 r + 6 g + b with levels 0 to 5. A sixth of 256 is 42.67, so 42 is still level
  // 0 and 43 is level 1, here in red and blue.
  EXPECT_EQ(out->bits[1], 36 + 1);
}

TEST(Dither236, DiffusionOfGreyRgbStaysOnGreys) {
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  Screen s(DitherCreateScreen(2, fixed, 1));
  Bitmap src(Make(RASTER_RGB, 64, 4, 0)), out(MakePaletted(fixed, 64, 4, 8, 0));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x) SetRgb(src, x, y, 4 * x, 4 * x, 4 * x);
  Errors e(64);
  ASSERT_EQ(RunSpan(DitherDiffuseRgbToFixed236, s, e.e, src, out), 1);
  // Equal levels n in all three channels give 36 n + 6 n + n = 43 n. Equal channels must also
  // carry equal errors, or the output would drift off these greys and the ramp.
  const std::set<int> cubeGreys = {0, 43, 86, 129, 172, 215};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x) {
      const int v = Row(out, y)[x];
      EXPECT_TRUE(v >= 216 || cubeGreys.count(v)) << x << " " << v;
    }
}

TEST(Dither236, GreyDiffusionPrimesAndStartsWithTheFirstPixelsError) {
  // 100 maps to the cube grey 102 (index 86); the primed first row and its
  // starting error of -2 pull the first pixel down to the ramp's 93 (223).
  // Unprimed and starting at 0 it would stay on 86.
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  Screen s(DitherCreateScreen(2, fixed, 1));
  Bitmap src(Make(RASTER_GREY, 3, 1, 100)), out(MakePaletted(fixed, 3, 1, 8, 0xEE));
  Errors e(3);
  ASSERT_EQ(RunSpan(DitherDiffuseGreyToFixed236, s, e.e, src, out), 1);
  EXPECT_EQ(out->bits[0], 223);
  // Landing on 93 leaves a positive error that lifts this pixel back to 102. That overshoots, and
  // the third pixel falls to 93 again.
  EXPECT_EQ(out->bits[1], 86);
  EXPECT_EQ(out->bits[2], 223);
}

TEST(Dither236, PixelFunctions) {
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      EXPECT_EQ(DitherFixed236IndexAt(0, 0, 0, x, y), 0);
      // White is the cube corner 5 * 43 = 215 and not the ramp's 235. Pure red is 5 * 36 = 180.
      EXPECT_EQ(DitherFixed236IndexAt(255, 255, 255, x, y), 215);
      EXPECT_EQ(DitherFixed236IndexAt(255, 0, 0, x, y), 180);
    }
  // Both whites, 235 and 215, give 255. Pure red, green and blue give 76, 153 and 25, which is 255
  // times 0.3, 0.6 and 0.1 rounded down.
  const int cases[][2] = {{235, 255}, {216, 0}, {215, 255}, {180, 76}, {30, 153}, {5, 25}};
  for (const auto& c : cases) EXPECT_EQ(RasterFixedIndexToGrey(c[0]), c[1]) << c[0];
}

// The fixed 16-colour palette.

TEST(Dither16, UndersampledIndex) {
  // The cases sit on the borders. 170 still gives the plain grey 7, while a red of 171 gives 9 and
  // the two 100s beside it no longer count. 85 gives nothing, but 100 alone gives 1.
  const int cases[][4] = {{255, 255, 255, 15}, {200, 0, 0, 9},  {171, 100, 100, 9},
                          {170, 170, 170, 7},  {100, 0, 0, 1},  {85, 85, 85, 0}};
  for (const auto& c : cases) EXPECT_EQ(RasterFixed16Index(c[0], c[1], c[2]), c[3]);
}

TEST(Dither16, DecompositionAtEveryPosition) {
  struct Case {
    int r, g, b;
    int always;  // -1: grey 64, half the positions
  } cases[] = {{255, 255, 255, 15}, {0, 0, 0, 0}, {255, 0, 0, 9}, {128, 128, 128, 7}, {64, 64, 64, -1}};
  for (const Case& c : cases) {
    Bitmap src(Make(RASTER_RGB, 8, 8, 0)), out(Make(RASTER_GREY, 8, 8, 0xEE));
    FillRgb(src, c.r, c.g, c.b);
    ASSERT_EQ(RunSpan(DitherOrderedRgbToFixed16Bytes, nullptr, nullptr, src, out), 1);
    int sevens = 0;
    for (uint8_t v : Bytes(out)) {
      if (c.always >= 0) {
        ASSERT_EQ(v, c.always) << c.r;
      } else {
        ASSERT_TRUE(v == 7 || v == 0);
        sevens += v == 7;
      }
    }
    if (c.always < 0) {
      // 64 is half of 128, the grey that gives 7 at every position, so 7 appears at half of the 64
      // positions.
      EXPECT_EQ(sevens, 32);
    }
  }
}

TEST(Dither16, NibbleSpanAtOffsetFourKeepsTheHighNibble) {
  Bitmap src(Make(RASTER_GREY, 3, 1, 255));
  for (DitherSpanFunc f : {DitherOrderedGreyToFixed16, DitherPlainGreyToFixed16}) {
    Bitmap out(Make(RASTER_GREY, 4, 1, 0xA0));  // bytes stand for 4-bit rows here
    out->bits[1] = 0x00;
    out->bits[2] = 0x5A;
    ASSERT_EQ(RunSpan(f, nullptr, nullptr, src, out, 4), 1);
    // Offset 4 puts the first pixel in the low nibble, so the A survives. The other two fill the
    // second byte, and the third is untouched.
    EXPECT_EQ(out->bits[0], 0xAF);
    EXPECT_EQ(out->bits[1], 0xFF);
    EXPECT_EQ(out->bits[2], 0x5A);
  }
}

TEST(Dither16, DiffusionOfGrey192UsesSevenAndFifteen) {
  Palette vga(RasterCreatePalette(RASTER_PAL_FIXED16, 0));
  Bitmap src(Make(RASTER_RGB, 12, 6, 192)), out(MakePaletted(vga, 12, 6, 4, 0));
  Errors e(12);
  ASSERT_EQ(RunSpan(DitherDiffuseRgbToFixed16, nullptr, e.e, src, out), 1);
  // 192 is 63 below white and 64 above 128, the grey that came out as 7 in the ordered test. So it
  // starts on 15, and the negative error then pulls the second pixel to 7.
  const int first[6] = {15, 7, 15, 15, 7, 15};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(GetNibble(out, x, 0), first[x]) << x;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) {
      const int v = GetNibble(out, x, y);
      EXPECT_TRUE(v == 7 || v == 15) << x << " " << y << " " << v;
    }
  Bitmap white(Make(RASTER_GREY, 12, 3, 255)), out2(MakePaletted(vga, 12, 3, 4, 0));
  Errors e2(12);
  ASSERT_EQ(RunSpan(DitherDiffuseGreyToFixed16, nullptr, e2.e, white, out2), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(GetNibble(out2, x, y), 15);
}

// Arbitrary palettes.

TEST(DitherPalette, OrderedKeepsExactEntriesAndMovesFarColours) {
  Palette p(MakePalette({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}}));
  Screen s(DitherCreateScreen(3, p, 1));
  ASSERT_NE(DitherNeighbourTable(s), nullptr);
  Bitmap exact(Make(RASTER_RGB, 8, 8, 0)), out(MakePaletted(p, 8, 8, 8, 0xEE));
  FillRgb(exact, 255, 0, 0);
  // An exact entry has distance 0, and 0 > t K fails even at t = 0, so no position moves to the
  // neighbour.
  ASSERT_EQ(RunSpan(DitherOrderedRgbToPalette, s, nullptr, exact, out), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(Row(out, y)[x], 2);
  // A colour off every entry: the neighbour where 63 d^2 > t K, with t the
  // Bayer cell of (row i, column j); so always at t = 0, never where t K is
  // large enough.
  Bitmap off(Make(RASTER_RGB, 8, 8, 0)), out2(MakePaletted(p, 8, 8, 8, 0xEE));
  FillRgb(off, 0, 60, 0);  // nearest black, d^2 = 3600
  ASSERT_EQ(RunSpan(DitherOrderedRgbToPalette, s, nullptr, off, out2), 1);
  // K is read after the spans have run, since the palette gains its map in use; the next test
  // shows mapState going from 0 to 1.
  const int64_t K = InverseMapPrebuild(p->map, RasterPaletteEntries(p));
  // This keeps the test meaningful. With K above 3600 the cell 63 cannot move, while the cell 0
  // always does, so the count below lies strictly between 0 and 64. If K were 7200, the 32 cells
  // below 31.5 would move.
  ASSERT_GT(K, 3600);
  const int neighbour = DitherNeighbourTable(s)[0];
  ASSERT_NE(neighbour, 0);
  int moved = 0;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const bool far = 63 * 3600 > DitherBayerAt(i, j) * K;
      EXPECT_EQ(Row(out2, i)[j], far ? neighbour : 0) << i << " " << j;
      moved += far;
    }
  EXPECT_GT(moved, 0);
  EXPECT_LT(moved, 64);
}

TEST(DitherPalette, SecondDiffusionRowRunsRightToLeft) {
  // Row 0 is black (no error).  Row 1 is 100, 100, 60: left to right it
  // would give black, white, black; right to left the 60 and its error
  // leave the 100 in the middle black and push the leftmost to white.
  Palette p(MakePalette({{0, 0, 0}, {255, 255, 255}}));
  Bitmap src(Make(RASTER_GREY, 3, 2, 0)), out(MakePaletted(p, 3, 2, 8, 0xEE));
  Row(src, 1)[0] = 100;
  Row(src, 1)[1] = 100;
  Row(src, 1)[2] = 60;
  ASSERT_EQ(p->mapState, 0);
  Errors e(3);
  ASSERT_EQ(RunSpan(DitherDiffuseGreyToPalette, nullptr, e.e, src, out), 1);
  // A 100 needs about 28 more to pass the middle. The share of the 60 is too small for that, but
  // the middle pixel stays black and hands on a larger error.
  EXPECT_EQ(Row(out, 1)[0], 1);
  EXPECT_EQ(Row(out, 1)[1], 0);
  EXPECT_EQ(Row(out, 1)[2], 0);
  EXPECT_EQ(Row(out, 0)[0], 0);
  EXPECT_EQ(p->mapState, 1);  // the map stays attached
}

// Five bits per channel.

TEST(DitherFiveBit, DiffusionPrimesTheFirstRow) {
  Bitmap src(Make(RASTER_GREY, 8, 1, 4)), out(Make(RASTER_GREY, 8, 1, 0xEE));
  Errors e(8);
  ASSERT_EQ(RunSpan(DitherDiffuseGreyToFiveBit, nullptr, e.e, src, out), 1);
  // 4 lies halfway between 0 and 8, so each result hangs on the error that reaches it, including
  // what was put in the buffer before the row. The exact sequence pins down both.
  const int want[8] = {0, 8, 8, 0, 8, 8, 0, 8};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(out->bits[x], want[x]) << x;
}

TEST(DitherFiveBit, EveryValueIsAMultipleOfEight) {
  Screen s(DitherCreateScreen(3, nullptr, 2));
  Bitmap src(Make(RASTER_RGB, 86, 5, 0));
  // With 86 columns 3 * x ends exactly at 255, so red and green each cover the full range in
  // opposite directions.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 86; ++x) SetRgb(src, x, y, 3 * x, 255 - 3 * x, x + 160 > 255 ? 255 : x + 160);
  for (int diffuse = 0; diffuse < 2; ++diffuse) {
    // The fill of 1 is no multiple of 8, so an unwritten byte fails.
    Bitmap out(Make(RASTER_RGB, 86, 5, 1));
    Errors e(86);
    ASSERT_EQ(RunSpan(diffuse ? DitherDiffuseRgbToFiveBit : DitherOrderedRgbToFiveBit, s, e.e, src,
                  out, 0, 2, 3),
              1);
    for (int y = 0; y < 5; ++y)
      for (int k = 0; k < 3 * 86; ++k) {
        const int v = Row(out, y)[k];
        ASSERT_EQ(v % 8, 0);
        ASSERT_LE(v, 248);
        // Full input must reach the ceiling of 248 at any matrix position, and also when
        // neighbours hand on an error.
        if (Row(src, y)[k] == 255) {
          ASSERT_EQ(v, 248);
        }
      }
  }
  // Ordered: 6 becomes 8 at (row 0, column 1) and 0 at (row 1, column 0);
  // the row position falls as the rows advance.
  Bitmap six(Make(RASTER_GREY, 2, 2, 6)), out(Make(RASTER_GREY, 2, 2, 0xEE));
  ASSERT_EQ(RunSpan(DitherOrderedGreyToFiveBit, s, nullptr, six, out, 0, 0, 1), 1);
  EXPECT_EQ(Row(out, 0)[0], 0);  // row 1, column 0
  EXPECT_EQ(Row(out, 1)[1], 8);  // row 0, column 1
}
