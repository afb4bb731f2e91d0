// The copy blit: every pair of bitmap types converts a 4 x 3 fixture pixel
// for pixel, unsupported pairs write nothing, the destination clip mask cuts
// spans, 1-bit phases carry through, and 1-bit images reduce onto grey.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbmask.h"
#include "raster/rbplane.h"
#include "raster/rbrowops.h"
#include "fixture.h"

namespace {

using blittest::Bitmap;
using blittest::Palette;

constexpr int W = 4, H = 3;

// The fixture's colours (red, green, blue), chosen at the thresholds: grey
// 127 and 128, a colour whose weighted sum is 1279 (grey 127, clears every
// 1-bit test), one at 1275 (sets the RGB test, clears the palette test).
const int kColours[W * H][3] = {
    {0, 0, 0},       {255, 255, 255}, {127, 127, 127}, {128, 128, 128},
    {127, 128, 130}, {127, 128, 126}, {255, 0, 0},     {0, 255, 0},
    {0, 0, 255},     {200, 100, 50},  {64, 64, 64},    {250, 250, 10},
};

// The destination palette: distinct colours, so every nearest entry of the
// fixture's colours is unique.
const std::vector<std::vector<int>> kDestEntries = {
    {0, 0, 0},     {255, 255, 255}, {128, 128, 128}, {255, 0, 0},  {0, 255, 0},
    {0, 0, 255},   {200, 100, 50},  {64, 64, 64},    {255, 255, 0}, {30, 200, 220},
};

int Sum(const int* c) { return 6 * c[1] + 3 * c[0] + c[2]; }
int GreyOf(const int* c) { return Sum(c) / 10; }

int Nearest(const RasterPalette* p, int r, int g, int b) {
  int best = 0, bestD = 1 << 30;
  const uint8_t* e = RasterPaletteEntries(p);
  for (int i = 0; i < p->count; ++i, e += 3) {
    int d = (e[2] - r) * (e[2] - r) + (e[1] - g) * (e[1] - g) + (e[0] - b) * (e[0] - b);
    if (d < bestD) bestD = d, best = i;
  }
  return best;
}

// A source of the type holding the fixture: RGB and paletted the colours,
// grey their greys, 1-bit their 1-bit test at 128 of the grey.
RasterBitmap* MakeSource(int type, RasterPalette* sourcePalette) {
  RasterBitmap* b = type == RASTER_PALETTED
                        ? RasterCreatePalettedBitmap(sourcePalette, W, H, 8, 1, 0, 0)
                        : RasterCreateBitmap(type, W, H, 0, 0);
  RasterFillBits(b, 0);
  for (int i = 0; i < W * H; ++i) {
    int x = i % W, y = i / W;
    const int* c = kColours[i];
    uint8_t* p = RasterPixelAddress(b, x, y);
    switch (type) {
      case RASTER_RGB: p[0] = uint8_t(c[2]), p[1] = uint8_t(c[1]), p[2] = uint8_t(c[0]); break;
      case RASTER_GREY: *p = uint8_t(GreyOf(c)); break;
      case RASTER_MONO: blittest::SetBit(b, x, y, GreyOf(c) >= 128); break;
      case RASTER_PALETTED: *p = uint8_t(i); break;
      case RASTER_CMYK: p[0] = uint8_t(c[0]), p[1] = uint8_t(c[1]), p[2] = uint8_t(c[2]), p[3] = 9; break;
    }
  }
  return b;
}

// What the source pixel i is as a colour (red, green, blue).
void SourceColour(int type, int i, int* rgb) {
  const int* c = kColours[i];
  switch (type) {
    case RASTER_GREY:
      rgb[0] = rgb[1] = rgb[2] = GreyOf(c);
      break;
    case RASTER_MONO:
      rgb[0] = rgb[1] = rgb[2] = GreyOf(c) >= 128 ? 255 : 0;
      break;
    default:
      rgb[0] = c[0], rgb[1] = c[1], rgb[2] = c[2];
      break;
  }
}

// The destination pixel i expected from the table of the copy.
void Check(int srcType, const RasterBitmap* d, RasterPalette* destPalette, bool samePalette) {
  for (int i = 0; i < W * H; ++i) {
    SCOPED_TRACE(testing::Message() << "pixel " << i);
    int x = i % W, y = i / W;
    int c[3];
    SourceColour(srcType, i, c);
    const uint8_t* p = RasterPixelAddress(d, x, y);
    switch (d->type) {
      case RASTER_RGB:
        EXPECT_EQ(p[0], c[2]);
        EXPECT_EQ(p[1], c[1]);
        EXPECT_EQ(p[2], c[0]);
        break;
      case RASTER_GREY: EXPECT_EQ(*p, GreyOf(c)); break;
      case RASTER_MONO: {
        // RGB sums against 1275, palette entries against 1280, greys at 128.
        bool set = srcType == RASTER_RGB        ? Sum(c) >= 1275
                   : srcType == RASTER_PALETTED ? Sum(c) >= 1280
                                                : GreyOf(c) >= 128;
        EXPECT_EQ(blittest::GetBit(d, x, y), set);
        break;
      }
      case RASTER_PALETTED:
        if (samePalette)
          EXPECT_EQ(*p, i);
        else
          EXPECT_EQ(*p, Nearest(destPalette, c[0], c[1], c[2]));
        break;
    }
  }
}

TEST(CopyBlitTest, EveryPairConvertsTheFixture) {
  const int types[] = {RASTER_RGB, RASTER_GREY, RASTER_MONO, RASTER_PALETTED};
  Palette sourcePalette(blittest::MakePalette([] {
    std::vector<std::vector<int>> e;
    for (const auto& c : kColours) e.push_back({c[0], c[1], c[2]});
    return e;
  }()));
  Palette destPalette(blittest::MakePalette(kDestEntries));
  for (int st : types) {
    for (int dt : types) {
      SCOPED_TRACE(testing::Message() << "source " << st << " destination " << dt);
      Bitmap s(MakeSource(st, sourcePalette));
      Bitmap d(dt == RASTER_PALETTED ? RasterCreatePalettedBitmap(destPalette, W, H, 8, 1, 0, 0)
                                     : RasterCreateBitmap(dt, W, H, 0, 0));
      RasterFillBits(d, 0x5A);
      ASSERT_NE(RasterBlit(nullptr, d, 0, 0, W, H, s, 0, 0, W, H, RASTER_OP_COPY), 0);
      Check(st, d, destPalette, false);
    }
  }
  // One palette object shared: the indices themselves.
  Bitmap s(MakeSource(RASTER_PALETTED, sourcePalette));
  Bitmap d(RasterCreatePalettedBitmap(sourcePalette, W, H, 8, 1, 0, 0));
  RasterFillBits(d, 0);
  ASSERT_NE(RasterBlit(nullptr, d, 0, 0, W, H, s, 0, 0, W, H, RASTER_OP_COPY), 0);
  Check(RASTER_PALETTED, d, sourcePalette, true);
}

TEST(CopyBlitTest, CmykCopiesOntoCmykOnly) {
  Palette palette(blittest::MakePalette(kDestEntries));
  Bitmap s(MakeSource(RASTER_CMYK, nullptr));
  Bitmap d(RasterCreateBitmap(RASTER_CMYK, W, H, 0, 0));
  RasterFillBits(d, 0);
  ASSERT_NE(RasterBlit(nullptr, d, 0, 0, W, H, s, 0, 0, W, H, RASTER_OP_COPY), 0);
  EXPECT_EQ(std::memcmp(d->bits, s->bits, d->imageSize), 0);
  for (int other : {RASTER_RGB, RASTER_GREY, RASTER_MONO, RASTER_PALETTED}) {
    SCOPED_TRACE(other);
    Bitmap o(other == RASTER_PALETTED ? RasterCreatePalettedBitmap(palette, W, H, 8, 1, 0, 0)
                                      : RasterCreateBitmap(other, W, H, 0, 0));
    RasterFillBits(o, 0x33);
    std::vector<uint8_t> before = blittest::Bytes(o);
    EXPECT_EQ(RasterBlit(nullptr, o, 0, 0, W, H, s, 0, 0, W, H, RASTER_OP_COPY), 0);
    EXPECT_EQ(RasterBlit(nullptr, s, 0, 0, W, H, o, 0, 0, W, H, RASTER_OP_COPY), 0);
    EXPECT_EQ(blittest::Bytes(o), before);
  }
}

TEST(CopyBlitTest, NarrowPalettedBitmapsAreRefused) {
  Palette p16(RasterCreatePalette(RASTER_PAL_FIXED16, 0));
  Bitmap four(RasterCreatePalettedBitmap(p16, W, H, 4, 1, 0, 0));
  Bitmap other(RasterCreatePalettedBitmap(p16, W, H, 4, 1, 0, 0));
  Bitmap grey(RasterCreateBitmap(RASTER_GREY, W, H, 0, 0));
  RasterFillBits(grey, 1);
  RasterFillBits(other, 0x77);
  EXPECT_EQ(RasterBlit(nullptr, grey, 0, 0, W, H, four, 0, 0, W, H, RASTER_OP_COPY), 0);
  EXPECT_EQ(RasterBlit(nullptr, other, 0, 0, W, H, four, 0, 0, W, H, RASTER_OP_COPY), 0);
  EXPECT_EQ(grey->bits[0], 1);
  EXPECT_EQ(other->bits[0], 0x77);
}

TEST(CopyBlitTest, TranslucentCopiesBetweenTypesWriteNothing) {
  RasterContext* ctx = RasterCreateContext();
  ctx->opacity = 128;
  Bitmap s(MakeSource(RASTER_RGB, nullptr));
  Bitmap d(RasterCreateBitmap(RASTER_GREY, W, H, 0, 0));
  RasterFillBits(d, 3);
  EXPECT_NE(RasterBlit(ctx, d, 0, 0, W, H, s, 0, 0, W, H, RASTER_OP_COPY), 0);
  EXPECT_EQ(blittest::Bytes(d), std::vector<uint8_t>(d->imageSize, 3));
  // Grey onto grey blends: mode 1 adds s x 128 / 255.
  Bitmap g(MakeSource(RASTER_GREY, nullptr));
  ctx->mergeMode = 1;
  EXPECT_NE(RasterBlit(ctx, d, 0, 0, W, H, g, 0, 0, W, H, RASTER_OP_COPY), 0);
  for (int i = 0; i < W * H; ++i) {
    int s8 = *RasterPixelAddress(g, i % W, i / W);
    EXPECT_EQ(*RasterPixelAddress(d, i % W, i / W), std::min(255, 3 + s8 * 128 / 255)) << i;
  }
  // 1-bit onto 1-bit copies at any opacity but 0.
  Bitmap m(MakeSource(RASTER_MONO, nullptr));
  Bitmap n(RasterCreateBitmap(RASTER_MONO, W, H, 0, 0));
  RasterFillBits(n, 0);
  ctx->opacity = 0;
  EXPECT_NE(RasterBlit(ctx, n, 0, 0, W, H, m, 0, 0, W, H, RASTER_OP_COPY), 0);
  EXPECT_EQ(n->bits[0], 0);
  ctx->opacity = 1;
  EXPECT_NE(RasterBlit(ctx, n, 0, 0, W, H, m, 0, 0, W, H, RASTER_OP_COPY), 0);
  EXPECT_EQ(blittest::Bytes(n), blittest::Bytes(m));
  RasterFreeContext(ctx);
}

// Grey onto a 1-bit destination that starts at x = 5, its clip mask set on
// x = 10-19 only: exactly those bits change, from source offsets 5 to 14.
TEST(CopyBlitTest, DestinationMaskCutsTheSpan) {
  Bitmap s(RasterCreateBitmap(RASTER_GREY, 20, 1, 0, 0));
  for (int x = 0; x < 20; ++x) *RasterPixelAddress(s, x, 0) = (x % 3 == 0) ? 200 : 10;
  Bitmap d(RasterCreateBitmap(RASTER_MONO, 40, 1, 0, 0));
  RasterFillBits(d, 0xA5);
  Bitmap before(RasterDuplicateBitmap(d));
  RunMask* mask = RasterCreateRunMask(40, 1);
  uint8_t row[8] = {0};
  for (int x = 10; x < 20; ++x) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
  ASSERT_EQ(RasterRunMaskFromBits(mask, row, 8), 1);
  RasterSetClipMask(d, mask);
  ASSERT_NE(RasterBlit(nullptr, d, 5, 0, 20, 1, s, 0, 0, 20, 1, RASTER_OP_COPY), 0);
  for (int x = 0; x < 40; ++x) {
    bool expect = (x >= 10 && x < 20) ? *RasterPixelAddress(s, x - 5, 0) >= 128
                                      : blittest::GetBit(before, x, 0);
    EXPECT_EQ(blittest::GetBit(d, x, 0), expect) << x;
  }
}

TEST(CopyBlitTest, ClearMaskRowsWriteNothingAndMaskRowsBeyondTheMaskAreClear) {
  Bitmap s(RasterCreateBitmap(RASTER_GREY, 8, 4, 0, 0));
  Bitmap d(RasterCreateBitmap(RASTER_GREY, 8, 4, 0, 0));
  RasterFillBits(s, 99);
  RasterFillBits(d, 1);
  // A mask of two rows: row 0 clear, row 1 set on x = 2-3.
  RunMask* mask = RasterCreateRunMask(8, 2);
  uint8_t rows[8] = {0, 0, 0, 0, 0x30, 0, 0, 0};
  ASSERT_EQ(RasterRunMaskFromBits(mask, rows, 4), 1);
  RasterSetClipMask(d, mask);
  ASSERT_NE(RasterBlit(nullptr, d, 0, 0, 8, 4, s, 0, 0, 8, 4, RASTER_OP_COPY), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(*RasterPixelAddress(d, x, y), (y == 1 && (x == 2 || x == 3)) ? 99 : 1)
          << x << "," << y;
}

TEST(CopyBlitTest, MonoPhasesCarryThrough) {
  // A 1-bit source from x = 3 onto grey starts with the source's fourth bit.
  Bitmap s(RasterCreateBitmap(RASTER_MONO, 16, 1, 0, 0));
  RasterFillBits(s, 0);
  s->bits[0] = 0x13;  // bits 3, 6, 7
  s->bits[1] = 0x80;  // bit 8
  Bitmap d(RasterCreateBitmap(RASTER_GREY, 6, 1, 0, 0));
  ASSERT_NE(RasterBlit(nullptr, d, 0, 0, 6, 1, s, 3, 0, 6, 1, RASTER_OP_COPY), 0);
  const uint8_t expect[6] = {255, 0, 0, 255, 255, 255};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(d->bits[x], expect[x]) << x;

  // 1-bit onto 1-bit with different phases keeps the bits around the run.
  Bitmap m(RasterCreateBitmap(RASTER_MONO, 32, 1, 0, 0));
  RasterFillBits(m, 0xFF);
  ASSERT_NE(RasterBlit(nullptr, m, 13, 0, 6, 1, s, 3, 0, 6, 1, RASTER_OP_COPY), 0);
  for (int x = 0; x < 32; ++x)
    EXPECT_EQ(blittest::GetBit(m, x, 0), (x >= 13 && x < 19) ? expect[x - 13] != 0 : true) << x;
}

TEST(CopyBlitTest, MonoReducesOntoGreyByBlocks) {
  // One set bit in each 3 x 3 block: 255 / 9 = 28.
  Bitmap s(RasterCreateBitmap(RASTER_MONO, 24, 24, 0, 0));
  RasterFillBits(s, 0);
  for (int y = 0; y < 24; y += 3)
    for (int x = 0; x < 24; x += 3) blittest::SetBit(s, x + (y / 3) % 3, y + 1, true);
  Bitmap d(RasterCreateBitmap(RASTER_GREY, 8, 8, 0, 0));
  ASSERT_NE(RasterBlit(nullptr, d, 0, 0, 8, 8, s, 0, 0, 24, 24, RASTER_OP_COPY), 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(*RasterPixelAddress(d, x, y), 28) << x << "," << y;
  RasterFillBits(s, 0xFF);
  ASSERT_NE(RasterBlit(nullptr, d, 0, 0, 8, 8, s, 0, 0, 24, 24, RASTER_OP_COPY), 0);
  EXPECT_EQ(*RasterPixelAddress(d, 5, 5), 255);

  // 2 x 2 blocks from an unaligned left edge: (set bits) x 255 / 4.
  Bitmap m(RasterCreateBitmap(RASTER_MONO, 21, 2, 0, 0));
  RasterFillBits(m, 0);
  int set[] = {5, 6, 8, 11, 12, 13, 20};  // row 0
  for (int x : set) blittest::SetBit(m, x, 0, true);
  blittest::SetBit(m, 6, 1, true);
  Bitmap g(RasterCreateBitmap(RASTER_GREY, 8, 1, 0, 0));
  RasterRect dr{0, 0, 7, 0}, sr{5, 1, 20, 0};
  EXPECT_EQ(RasterReduceMonoToGrey(g, &dr, m, &sr), 1);
  // Blocks start at 5, 7, 9, ..., 19.
  const int counts[8] = {3, 1, 0, 2, 1, 0, 0, 1};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(g->bits[x], counts[x] * 255 / 4) << x;
}

TEST(CopyBlitTest, ReductionDeclines) {
  Bitmap s(RasterCreateBitmap(RASTER_MONO, 72, 9, 0, 0));
  Bitmap d(RasterCreateBitmap(RASTER_GREY, 8, 1, 0, 0));
  RasterFillBits(s, 0xFF);
  RasterRect dr{0, 0, 7, 0}, sr{0, 8, 71, 0};
  EXPECT_EQ(RasterReduceMonoToGrey(d, &dr, s, &sr), 0);  // a = 9
  RasterRect sr3{0, 2, 23, 0};  // 3 x 3 blocks
  RasterRect dr3{0, 0, 7, 0};
  EXPECT_EQ(RasterReduceMonoToGrey(d, &dr3, s, &sr3), 1);
  RasterRect odd{0, 2, 22, 0};  // not a whole multiple
  EXPECT_EQ(RasterReduceMonoToGrey(d, &dr3, s, &odd), 0);
  RunMask* mask = RasterCreateRunMask(8, 1);
  RasterSetClipMask(d, mask);
  EXPECT_EQ(RasterReduceMonoToGrey(d, &dr3, s, &sr3), 0);
  // The blit still copies through the row driver.
  RasterFillBits(d, 7);
  EXPECT_NE(RasterBlit(nullptr, d, 0, 0, 8, 1, s, 0, 0, 72, 9, RASTER_OP_COPY), 0);
}

TEST(CopyBlitTest, AllocationFailureOfTheNearestPathWritesNothing) {
  Bitmap s(RasterCreateBitmap(RASTER_RGB, 3, 3, 0, 0));
  Bitmap d(RasterCreateBitmap(RASTER_RGB, 6, 6, 0, 0));
  RasterFillBits(s, 50);
  for (long n = 0; n < 3; ++n) {
    RasterFillBits(d, 0);
    RasterLimitAllocations(n);
    EXPECT_EQ(RasterBlit(nullptr, d, 0, 0, 6, 6, s, 0, 0, 3, 3, RASTER_OP_COPY), 0) << n;
    RasterLimitAllocations(-1);
    EXPECT_EQ(blittest::Bytes(d), std::vector<uint8_t>(d->imageSize, 0)) << n;
  }
  EXPECT_NE(RasterBlit(nullptr, d, 0, 0, 6, 6, s, 0, 0, 3, 3, RASTER_OP_COPY), 0);
  EXPECT_EQ(*RasterPixelAddress(d, 5, 5), 50);
}

TEST(CopyBlitTest, ScaledMonoOntoGreyAndPaletted) {
  // Nearest scaling of the 1-bit pairs: bits repeat across and down.
  Bitmap s(RasterCreateBitmap(RASTER_MONO, 3, 1, 0, 0));
  RasterFillBits(s, 0);
  s->bits[0] = 0xA0;  // 1, 0, 1
  Bitmap g(RasterCreateBitmap(RASTER_GREY, 7, 2, 0, 0));
  ASSERT_NE(RasterBlit(nullptr, g, 0, 0, 7, 2, s, 0, 0, 3, 1, RASTER_OP_COPY), 0);
  const uint8_t row[7] = {255, 255, 0, 0, 255, 255, 255};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(*RasterPixelAddress(g, x, y), row[x]) << x;
  Bitmap m(RasterCreateBitmap(RASTER_MONO, 7, 1, 0, 0));
  RasterFillBits(m, 0);
  ASSERT_NE(RasterBlit(nullptr, m, 0, 0, 7, 1, s, 0, 0, 3, 1, RASTER_OP_COPY), 0);
  EXPECT_EQ(m->bits[0], 0xCE);  // 1100 1110
  Palette p(blittest::MakePalette(kDestEntries));
  Bitmap q(RasterCreatePalettedBitmap(p, 7, 1, 8, 1, 0, 0));
  ASSERT_NE(RasterBlit(nullptr, q, 0, 0, 7, 1, s, 0, 0, 3, 1, RASTER_OP_COPY), 0);
  for (int x = 0; x < 7; ++x) EXPECT_EQ(q->bits[x], row[x] ? 1 : 0) << x;
}

}  // namespace
