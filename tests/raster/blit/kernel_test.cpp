// Compositing kernels: the merge modes' figures, HSB conversions, the
// weighted blends of mixed pairs, colour and paint kernels, and the
// selectors with their variants and defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbkern.h"
#include "raster/rbmerge.h"
#include "raster/rbplane.h"
#include "fixture.h"

namespace {

using blittest::Bitmap;
using blittest::Palette;

// One channel (grey) or an RGB pixel with equal channels, merged once.
struct MergeCase {
  int channels, variant;
  uint32_t mode;
  int d, s, weight;  // weight: row A byte, or the opacity for variant 2
  int expect;
};

TEST(MergeTest, ChannelFigures) {
  const MergeCase cases[] = {
      {3, 0, 1, 200, 100, 0, 255},    // add clamps
      {3, 0, 2, 100, 100, 0, 0},      // add minus 255
      {3, 0, 2, 200, 100, 0, 45},
      {3, 0, 4, 200, 0, 0, 255},      // divide by 0
      {3, 0, 4, 200, 100, 0, 254},    // 510 wraps
      {3, 1, 4, 100, 0, 128, 177},    // d + a (255 - d) / 255
      {3, 0, 3, 100, 100, 0, 39},
      {3, 1, 3, 100, 100, 255, 40},   // partial formula at a = 255
      {3, 2, 3, 100, 100, 255, 40},
      {1, 0, 9, 10, 200, 0, 55},      // inverse
      {1, 1, 9, 10, 200, 255, 55},
      {1, 1, 17, 10, 200, 128, 90},   // |10 - 100|
      {1, 0, 17, 10, 200, 0, 190},
      {1, 0, 22, 10, 200, 0, 200},    // above 21 replaces
      {1, 2, 22, 0, 200, 128, 100},
      {1, 0, 21, 10, 200, 0, 0},      // subtract
      {1, 1, 21, 200, 100, 128, 150},
      {1, 0, 18, 0x0F, 0x3C, 0, 0x33},
      {1, 0, 19, 0x0F, 0x3C, 0, 0x3F},
      {1, 0, 20, 0x0F, 0x3C, 0, 0x0C},
      {1, 1, 1, 200, 100, 128, 250},  // min(255, 200 + 128 x 100 / 255)
      {1, 0, 5, 90, 30, 0, 90},       // grey lighten and darken
      {1, 0, 6, 90, 30, 0, 30},
      {1, 1, 8, 90, 200, 128, 145},   // max(d, blend)
      {1, 0, 7, 100, 100, 0, 39},     // luminance multiply is multiply on grey
      {1, 0, 13, 5, 77, 0, 77},       // channel modes replace on grey
      {1, 0, 16, 5, 77, 0, 77},
      {4, 0, 1, 100, 200, 0, 45},     // CMYK add is the ink form
      {4, 0, 2, 100, 200, 0, 255},
      {4, 0, 8, 100, 200, 0, 100},    // the smaller ink
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "channels " << c.channels << " variant " << c.variant
                                    << " mode " << c.mode << " d " << c.d << " s " << c.s);
    uint8_t d[4], s[4], w = uint8_t(c.weight);
    std::memset(d, c.d, 4);
    std::memset(s, c.s, 4);
    RasterMergePixels(c.channels, c.variant, d, s, c.channels, &w, nullptr,
                      c.variant == 2 ? uint8_t(c.weight) : 255, 1, c.mode);
    for (int k = 0; k < c.channels; ++k) EXPECT_EQ(d[k], c.expect) << "channel " << k;
  }
}

TEST(MergeTest, WeightsOfTheVariants) {
  // Replace at a = w1 x w2 x op / 65025 and its neighbours.
  uint8_t a = 200, b = 100;
  struct Case {
    int variant, op, expect;
  } cases[] = {{1, 255, 200}, {2, 128, 128}, {3, 128, 200 * 128 / 255},
               {4, 255, 200 * 100 / 255}, {5, 128, 200 * 100 * 128 / 65025}};
  for (const Case& c : cases) {
    uint8_t d = 0, s = 255;
    RasterMergePixels(1, c.variant, &d, &s, 1, &a, &b, uint8_t(c.op), 1, 0);
    EXPECT_EQ(d, c.expect) << c.variant;
  }
}

TEST(MergeTest, WholePixelModesOnRgb) {
  auto merge = [](uint32_t mode, std::vector<uint8_t> d, std::vector<uint8_t> s, int variant = 0,
                  uint8_t w = 255) {
    RasterMergePixels(3, variant, d.data(), s.data(), 3, &w, nullptr, 255, 1, mode);
    return d;
  };
  using V = std::vector<uint8_t>;
  // Brightness 200 against 150: lighten keeps, darken takes the source.
  EXPECT_EQ(merge(5, V{10, 200, 10}, V{150, 150, 150}), (V{10, 200, 10}));
  EXPECT_EQ(merge(6, V{10, 200, 10}, V{150, 150, 150}), (V{150, 150, 150}));
  // Equal brightness: lighten keeps the destination, darken takes the source.
  EXPECT_EQ(merge(5, V{10, 150, 10}, V{150, 150, 150}), (V{10, 150, 10}));
  EXPECT_EQ(merge(6, V{10, 150, 10}, V{150, 150, 150}), (V{150, 150, 150}));
  // Luminance multiply: white keeps, black blackens.
  EXPECT_EQ(merge(7, V{10, 100, 200}, V{255, 255, 255}), (V{10, 100, 200}));
  EXPECT_EQ(merge(7, V{10, 100, 200}, V{0, 0, 0}), (V{0, 0, 0}));
  // Channel modes: 13 blue only, 15 red only; 16 replaces the RGB pixel.
  EXPECT_EQ(merge(13, V{1, 2, 3}, V{7, 8, 9}), (V{7, 2, 3}));
  EXPECT_EQ(merge(15, V{1, 2, 3}, V{7, 8, 9}), (V{1, 2, 9}));
  EXPECT_EQ(merge(16, V{1, 2, 3}, V{7, 8, 9}), (V{7, 8, 9}));
  EXPECT_EQ(merge(8, V{200, 50, 0}, V{30, 150, 220}), (V{200, 150, 220}));
  // Hue onto a grey-looking pixel keeps it grey.
  EXPECT_EQ(merge(10, V{90, 90, 90}, V{0, 0, 255}), (V{90, 90, 90}));
}

TEST(MergeTest, HueMovesLinearlyBetweenTheTwoValues) {
  ColourRecord h;
  RasterRgbToHsb(&h, 255, 41, 0);
  ASSERT_EQ(RasterHsbHue(&h), 10);
  RasterRgbToHsb(&h, 255, 0, 45);
  ASSERT_EQ(RasterHsbHue(&h), 350);
  uint8_t d[3] = {0, 41, 255}, s[3] = {45, 0, 255};
  RasterMergePixels(3, KERNEL_OPACITY, d, s, 3, nullptr, nullptr, 128, 1, RASTER_MERGE_HUE);
  RasterRgbToHsb(&h, d[2], d[1], d[0]);
  EXPECT_EQ(RasterHsbHue(&h), 180);
  EXPECT_EQ(d[0], 255);  // cyan: blue and green full, no red
  EXPECT_EQ(d[1], 255);
  EXPECT_EQ(d[2], 0);
}

TEST(MergeTest, WeightZeroChangesNothingButTheHsbModes) {
  std::mt19937 rng(3);
  for (uint32_t mode = 0; mode <= 22; ++mode) {
    uint8_t d[3 * 16], s[3 * 16], w[16] = {0};
    for (auto& v : d) v = uint8_t(rng());
    for (auto& v : s) v = uint8_t(rng());
    uint8_t before[sizeof d];
    std::memcpy(before, d, sizeof d);
    RasterMergePixels(3, KERNEL_ONE_ROW, d, s, 3, w, nullptr, 255, 16, mode);
    if (mode >= 10 && mode <= 12) continue;  // rewritten through HSB and back
    EXPECT_EQ(std::memcmp(d, before, sizeof d), 0) << mode;
  }
}

TEST(MergeTest, HsbRoundTripsClosely) {
  const int pure[][4] = {{255, 0, 0, 0}, {0, 255, 0, 120}, {0, 0, 255, 240}, {255, 255, 0, 60}};
  for (const auto& p : pure) {
    ColourRecord h, rgb;
    RasterRgbToHsb(&h, p[0], p[1], p[2]);
    EXPECT_EQ(RasterHsbHue(&h), p[3]);
    RasterHsbToRgb(&rgb, &h);
    EXPECT_EQ(rgb.c[2], p[0]);
    EXPECT_EQ(rgb.c[1], p[1]);
    EXPECT_EQ(rgb.c[0], p[2]);
  }
  // The hue rounds half up before a truncation toward zero, so hues just
  // below 0 degrees come out up to about a degree high: a few steps per
  // channel, never more.
  std::mt19937 rng(5);
  for (int i = 0; i < 5000; ++i) {
    int r = int(rng() & 255), g = int(rng() & 255), b = int(rng() & 255);
    ColourRecord h, rgb;
    RasterRgbToHsb(&h, r, g, b);
    ASSERT_GE(RasterHsbHue(&h), 0);
    ASSERT_LT(RasterHsbHue(&h), 360);
    RasterHsbToRgb(&rgb, &h);
    ASSERT_NEAR(rgb.c[2], r, 6) << r << " " << g << " " << b;
    ASSERT_NEAR(rgb.c[1], g, 6) << r << " " << g << " " << b;
    ASSERT_NEAR(rgb.c[0], b, 6) << r << " " << g << " " << b;
  }
}

TEST(BlendKernelTest, MixedPairsBlendByTheWeight) {
  // 1-bit onto grey 100 at weight 128: 177 for a set bit, 49 for a clear one.
  uint8_t grey[2] = {100, 100}, bits = 0x80, w[2] = {128, 128};
  RasterBlendMonoToGrey(grey, 0, &bits, 0, w, nullptr, 0, 2, 7);
  EXPECT_EQ(grey[0], 177);
  EXPECT_EQ(grey[1], 49);
  // Weight 255 writes the converted source; 0 keeps the destination.
  uint8_t rgb[6] = {1, 2, 3, 4, 5, 6}, g2[2] = {200, 200}, w2[2] = {255, 0};
  RasterBlendGreyToRgb(rgb, 0, g2, 0, w2, nullptr, 0, 2, 0);
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{200, 200, 200, 4, 5, 6}));
  uint8_t src[3] = {10, 100, 200}, out = 0, full = 255;
  RasterBlendRgbToGrey(&out, 0, src, 0, &full, nullptr, 0, 1, 0);
  EXPECT_EQ(out, (6 * 100 + 3 * 200 + 10) / 10);
  // Onto 1-bit: weight 0 keeps every bit; 255 sets at grey 128, clears at 127.
  uint8_t mono = 0x5A, zeros[8] = {0}, src8[8] = {255, 0, 255, 0, 255, 0, 255, 0};
  RasterBlendGreyToMono(&mono, 0, src8, 0, zeros, nullptr, 0, 8, 0);
  EXPECT_EQ(mono, 0x5A);
  uint8_t two[2] = {0x00, 0xFF}, levels[4] = {128, 127, 128, 127}, fulls[4] = {255, 255, 255, 255};
  RasterBlendGreyToMono(two, 6, levels, 0, fulls, nullptr, 0, 4, 0);
  EXPECT_EQ(two[0], 0x02);  // bit 6 set, bit 7 clear
  EXPECT_EQ(two[1], 0xBF);  // bit 8 set, bit 9 clear, the rest kept
}

TEST(BlendKernelTest, PalettedPairsTakeTheNearestIndex) {
  Palette p(blittest::MakePalette({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {10, 20, 30}}));
  ASSERT_EQ(RasterBuildInverseMap(p, 1), 1);
  // Weight 0: the nearest index of the pixel's own colour (index 3 stays 3).
  uint8_t idx[2] = {3, 0}, w[2] = {0, 255}, src[2] = {255, 255};
  RasterBlendGreyToIndex(idx, RasterPaletteAux(p), src, 0, w, nullptr, 0, 2, 0);
  EXPECT_EQ(idx[0], 3);
  EXPECT_EQ(idx[1], 1);
  // Half way between black and white is the grey entry.
  uint8_t half = 0, w128 = 128, white = 255;
  RasterBlendGreyToIndex(&half, RasterPaletteAux(p), &white, 0, &w128, nullptr, 0, 1, 0);
  EXPECT_EQ(half, 2);
  // A paletted source onto RGB at full weight writes its entry in order.
  uint8_t rgb[3] = {0, 0, 0}, three = 3;
  RasterBlendIndexToRgb(rgb, 0, &three, RasterPaletteAux(p), &white, nullptr, 0, 1, 0);
  EXPECT_EQ(rgb[0], 30);
  EXPECT_EQ(rgb[1], 20);
  EXPECT_EQ(rgb[2], 10);
}

TEST(ColourKernelTest, SpansOfEachDestination) {
  ColourRecord grey{CLR_MODEL_GREY, 5, 0, {100, 0, 0, 0}};
  ColourKernelFn greyFill = RasterColourKernelCell(1, 0);
  uint8_t row[9];
  std::memset(row, 1, sizeof row);
  EXPECT_EQ(greyFill(row + 1, 0, &grey, nullptr, nullptr, 255, 7, 0), 1);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 9), (std::vector<uint8_t>{1, 100, 100, 100, 100, 100, 100, 100, 1}));
  EXPECT_EQ(greyFill(row, 0, &grey, nullptr, nullptr, 255, 0, 0), 1);
  EXPECT_EQ(row[0], 1);
  uint8_t px = 200, w = 128;
  RasterColourKernelCell(1, 1)(&px, 0, &grey, &w, nullptr, 255, 1, RASTER_MERGE_ADD);
  EXPECT_EQ(px, 250);

  // RGB variant 0, mode 5: the colour replaces a darker pixel only.
  ColourRecord rgb{CLR_MODEL_RGB, 5, 0, {30, 150, 220, 0}};
  uint8_t pixels[6] = {10, 100, 200, 255, 255, 255};
  RasterColourKernelCell(2, 0)(pixels, 0, &rgb, nullptr, nullptr, 255, 2, RASTER_MERGE_LIGHTEN);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 6), (std::vector<uint8_t>{30, 150, 220, 255, 255, 255}));

  // CMYK channel modes 1 and 2 on ink amounts.
  ColourRecord cmyk{CLR_MODEL_CMYK255, 5, 0, {30, 150, 220, 40}};
  uint8_t ink[4] = {10, 100, 200, 30};
  RasterColourKernelCell(3, 0)(ink, 0, &cmyk, nullptr, nullptr, 255, 1, RASTER_MERGE_ADD);
  EXPECT_EQ(std::vector<uint8_t>(ink, ink + 4), (std::vector<uint8_t>{0, 0, 165, 0}));
  uint8_t ink2[4] = {10, 100, 200, 30};
  RasterColourKernelCell(3, 0)(ink2, 0, &cmyk, nullptr, nullptr, 255, 1, RASTER_MERGE_ADD_MINUS);
  EXPECT_EQ(std::vector<uint8_t>(ink2, ink2 + 4), (std::vector<uint8_t>{40, 250, 255, 70}));

  // 1-bit: three pixels from bit offset 6; opacity 1 paints, 0 does not.
  ColourRecord on{CLR_MODEL_BW, 5, 0, {0, 0, 0, 1}}, off{CLR_MODEL_BW, 5, 0, {0, 0, 0, 0}};
  uint8_t bits[2] = {0, 0};
  RasterColourKernelCell(0, 0)(bits, 6, &on, nullptr, nullptr, 255, 3, 9);
  EXPECT_EQ(bits[0], 0x03);
  EXPECT_EQ(bits[1], 0x80);
  RasterColourKernelCell(0, 2)(bits, 0, &off, nullptr, nullptr, 0, 16, 0);
  EXPECT_EQ(bits[0], 0x03);
  RasterColourKernelCell(0, 2)(bits, 0, &off, nullptr, nullptr, 1, 16, 0);
  EXPECT_EQ(bits[0] | bits[1], 0);
  uint8_t weights[3] = {1, 0, 255};
  RasterColourKernelCell(0, 1)(bits, 0, &on, weights, nullptr, 255, 3, 0);
  EXPECT_EQ(bits[0], 0xA0);
}

TEST(ColourKernelTest, PalettedSpansAndTheDefault) {
  Palette p(blittest::MakePalette({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {255, 0, 0}}));
  Bitmap b(RasterCreatePalettedBitmap(p, 4, 1, 8, 1, 0, 0));
  std::memset(b->bits, 0, 4);
  // The selector builds the map of a palette that has none.
  ASSERT_EQ(p->mapState, 0);
  ColourKernelFn k = RasterSelectColourKernel(nullptr, b, b->bits);
  EXPECT_EQ(p->mapState, 1);
  ColourRecord white{CLR_MODEL_PALINDEX, 5, 0, {1, 0, 0, 0}};
  uint8_t w[4] = {0, 255, 128, 0};
  EXPECT_EQ(k(b->bits, RasterPaletteAux(p), &white, w, nullptr, 255, 4, 0), 1);
  EXPECT_EQ(std::vector<uint8_t>(b->bits, b->bits + 4), (std::vector<uint8_t>{0, 1, 2, 0}));
  // Variant 0 fills with the index; a translucent context gets the default.
  EXPECT_EQ(RasterSelectColourKernel(nullptr, b, nullptr)(b->bits, RasterPaletteAux(p), &white,
                                                         nullptr, nullptr, 255, 4, 0),
            1);
  EXPECT_EQ(b->bits[3], 1);
  RasterContext* ctx = RasterCreateContext();
  ctx->opacity = 200;
  EXPECT_EQ(RasterSelectColourKernel(ctx, b, nullptr), &RasterNoColourKernel);
  EXPECT_EQ(RasterSelectPaintKernel(b, 200), &RasterNoPaintKernel);
  RasterFreeContext(ctx);
}

TEST(ColourKernelTest, PalettesWithoutAMapStillGetTheNearestIndex) {
  // When the inverse map cannot be built the kernels scan the entries
  // instead of leaving the pixels unpainted.
  Palette p(blittest::MakePalette({{0, 0, 0}, {255, 255, 255}, {128, 128, 128}}));
  Bitmap b(RasterCreatePalettedBitmap(p, 2, 1, 8, 1, 0, 0));
  b->bits[0] = 0;
  b->bits[1] = 0;
  RasterLimitAllocations(0);
  ColourKernelFn k = RasterSelectColourKernel(nullptr, b, b->bits);
  PaintKernelFn paint = RasterSelectPaintKernel(b, 255);
  RasterLimitAllocations(-1);
  EXPECT_EQ(p->mapState, 0);
  ColourRecord white{CLR_MODEL_PALINDEX, 5, 0, {1, 0, 0, 0}};
  uint8_t w = 128;
  k(b->bits, RasterPaletteAux(p), &white, &w, nullptr, 255, 1, 0);
  EXPECT_EQ(b->bits[0], 2);
  paint(b->bits + 1, RasterPaletteAux(p), &white, nullptr, 255, 0);
  EXPECT_EQ(b->bits[1], 1);
  // The blend kernel at plane byte 255 through the same scan.
  RasterPlane* plane = RasterCreatePlane(2, 1);
  RasterClearPlane(plane, 255);
  RasterSetTransparencyPlane(b, plane);
  RasterLimitAllocations(0);
  paint = RasterSelectPaintKernel(b, 255);
  RasterLimitAllocations(-1);
  b->bits[0] = 0;
  paint(b->bits, RasterPaletteAux(p), &white, plane->data, 255, 0);
  EXPECT_EQ(b->bits[0], 1);
}

TEST(PaintKernelTest, OnePixelByColumn) {
  Bitmap grey(RasterCreateBitmap(RASTER_GREY, 1, 1, 0, 0));
  ColourRecord c200{CLR_MODEL_GREY, 5, 0, {200, 0, 0, 0}};
  uint8_t px = 0, plane = 255;
  RasterPaintKernelCell(1, 3)(&px, 0, &c200, &plane, 128, 0);
  EXPECT_EQ(px, 100);
  px = 7;
  uint8_t none = 0;
  for (uint32_t mode = 0; mode < 22; ++mode) RasterPaintKernelCell(1, 1)(&px, 0, &c200, &none, 255, mode);
  EXPECT_EQ(px, 7);
  RasterPaintKernelCell(1, 0)(&px, 0, &c200, nullptr, 255, RASTER_MERGE_INVERSE);
  EXPECT_EQ(px, 55);
  // Columns follow the opacity and the plane.
  EXPECT_EQ(RasterSelectPaintKernel(grey, 255), RasterPaintKernelCell(1, 0));
  EXPECT_EQ(RasterSelectPaintKernel(grey, 254), RasterPaintKernelCell(1, 2));
  RasterSetTransparencyPlane(grey, RasterCreatePlane(1, 1));
  EXPECT_EQ(RasterSelectPaintKernel(grey, 255), RasterPaintKernelCell(1, 1));
  EXPECT_EQ(RasterSelectPaintKernel(grey, 3), RasterPaintKernelCell(1, 3));

  ColourRecord rgb{CLR_MODEL_RGB, 5, 0, {30, 150, 220, 0}};
  uint8_t pix[3] = {200, 50, 0};
  RasterPaintKernelCell(2, 0)(pix, 0, &rgb, nullptr, 255, RASTER_MERGE_LIGHTEN_CHANNELS);
  EXPECT_EQ(std::vector<uint8_t>(pix, pix + 3), (std::vector<uint8_t>{200, 150, 220}));

  // 1-bit: offset 3 is mask 0x10; any non-zero component byte sets.
  ColourRecord one{CLR_MODEL_BW, 5, 0, {1, 0, 0, 0}}, last{CLR_MODEL_BW, 5, 0, {0, 0, 0, 9}},
      zero{CLR_MODEL_BW, 5, 0, {0, 0, 0, 0}};
  uint8_t byte = 0;
  RasterPaintKernelCell(0, 0)(&byte, 3, &one, nullptr, 255, 0);
  EXPECT_EQ(byte, 0x10);
  RasterPaintKernelCell(0, 0)(&byte, 3, &zero, nullptr, 255, 0);
  EXPECT_EQ(byte, 0);
  RasterPaintKernelCell(0, 0)(&byte, 3, &last, nullptr, 255, 0);
  EXPECT_EQ(byte, 0x10);
  byte = 0;
  RasterPaintKernelCell(0, 2)(&byte, 0, &one, nullptr, 0, 0);
  EXPECT_EQ(byte, 0);
  RasterPaintKernelCell(0, 2)(&byte, 0, &one, nullptr, 1, 0);
  EXPECT_EQ(byte, 0x80);
}

TEST(SelectorTest, VariantsAndDefaults) {
  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, 2, 2, 0, 0));
  Bitmap grey(RasterCreateBitmap(RASTER_GREY, 2, 2, 0, 0));
  Bitmap cmyk(RasterCreateBitmap(RASTER_CMYK, 2, 2, 0, 0));
  Palette p16(RasterCreatePalette(RASTER_PAL_FIXED16, 0));
  Bitmap four(RasterCreatePalettedBitmap(p16, 2, 2, 4, 1, 0, 0));
  RasterContext* ctx = RasterCreateContext();
  uint8_t w[2] = {1, 2};
  EXPECT_EQ(RasterSelectSpanKernel(ctx, nullptr, nullptr, rgb, nullptr), &RasterNoSpanKernel);
  EXPECT_EQ(RasterSelectSpanKernel(ctx, rgb, w, rgb, nullptr), RasterSpanKernelCell(0, 2, 1));
  EXPECT_EQ(RasterSelectSpanKernel(ctx, cmyk, w, cmyk, w), RasterSpanKernelCell(3, 3, 4));
  EXPECT_EQ(RasterSelectSpanKernel(ctx, grey, nullptr, nullptr, nullptr),
            RasterSpanKernelCell(1, 1, 0));
  EXPECT_EQ(RasterSelectSpanKernel(ctx, four, nullptr, four, nullptr), &RasterNoSpanKernel);
  EXPECT_EQ(RasterSelectSpanKernel(ctx, rgb, nullptr, cmyk, nullptr), &RasterNoSpanKernel);
  EXPECT_EQ(RasterSelectColourKernel(ctx, four, nullptr), &RasterNoColourKernel);
  EXPECT_EQ(RasterSelectPaintKernel(four, 255), &RasterNoPaintKernel);
  ctx->opacity = 128;
  EXPECT_EQ(RasterSelectSpanKernel(ctx, grey, nullptr, rgb, nullptr), &RasterNoSpanKernel);
  EXPECT_EQ(RasterSelectSpanKernel(ctx, grey, nullptr, grey, nullptr), RasterSpanKernelCell(1, 1, 2));
  EXPECT_EQ(RasterSelectSpanKernel(ctx, rgb, w, rgb, w), RasterSpanKernelCell(0, 2, 5));
  RasterFreeContext(ctx);
  uint8_t d = 9, s = 1;
  RasterNoSpanKernel(&d, 0, &s, 0, nullptr, nullptr, 255, 1, 0);
  EXPECT_EQ(d, 9);
}

TEST(PaletteIndexTest, IndicesPastTheCountReadBlack) {
  Palette p(blittest::MakePalette({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}));
  // Room for every 8-bit index, the entries past the count black.
  const uint8_t* e = RasterPaletteEntries(p);
  for (int i = 3 * 3; i < 3 * 256; ++i) ASSERT_EQ(e[i], 0) << i;
  EXPECT_EQ(RasterGetPaletteCount(p), 3);
  Palette copy(RasterCopyPalette(p));
  for (int i = 3 * 3; i < 3 * 256; ++i) ASSERT_EQ(RasterPaletteEntries(copy)[i], 0) << i;

  ColourRecord in{CLR_MODEL_PALINDEX, 5, 0, {3, 0, 0, 0}}, out{};
  RasterColourToRgb(&out, p, &in);
  EXPECT_EQ(out.model, CLR_MODEL_RGB);
  EXPECT_EQ(out.c[0] | out.c[1] | out.c[2], 0);
  in.c[0] = 0x10;
  in.c[1] = 0x01;  // 272
  RasterColourToRgb(&out, p, &in);
  EXPECT_EQ(out.c[0] | out.c[1] | out.c[2], 0);
  in.c[0] = 2;
  in.c[1] = 0;
  RasterColourToRgb(&out, p, &in);
  EXPECT_EQ(out.c[2], 70);
  in.c[0] = 200;
  RasterColourToIndex(&out, p, &in);
  EXPECT_EQ(RasterColourIndexOf(&out), 2);

  // A pixel holding an index past the count converts to black.
  Bitmap b(RasterCreatePalettedBitmap(p, 2, 1, 8, 1, 0, 0));
  b->bits[0] = 1;
  b->bits[1] = 255;
  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, 2, 1, 0, 0));
  RasterFillBits(rgb, 0x77);
  EXPECT_EQ(RasterCopyBlit(nullptr, rgb, nullptr, b, nullptr, 0), 0);  // no rectangles
  RasterRect r{0, 0, 1, 0};
  ASSERT_NE(RasterCopyBlit(nullptr, rgb, &r, b, &r, 0), 0);
  EXPECT_EQ(rgb->bits[2], 40);
  EXPECT_EQ(rgb->bits[3] | rgb->bits[4] | rgb->bits[5], 0);
}

}  // namespace
