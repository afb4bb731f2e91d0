// Invert, inverted copy and the in-place flips.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "raster/rbfamily.h"
#include "raster/rbfixpal.h"
#include "tests/raster/ops/ops_fixture.h"

namespace {

using opstest::Bitmap;

// Checks in-place inversion, inverted copies between bitmap types, and the horizontal and vertical
// flips. The usual pattern is to fill a bitmap with seeded random bytes, take a snapshot, run the
// operation and derive each expected pixel from the snapshot, so changes outside the rectangle are
// caught too. Small conversions use hand-set bytes instead. RasterLimitAllocations is state shared
// beyond one bitmap: two tests set it to 0 to make allocation fail and to -1 afterwards to lift
// the limit.
void Randomise(RasterBitmap* b, unsigned seed) {
  std::mt19937 rng(seed);
  for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = static_cast<uint8_t>(rng());
}

TEST(InvertBlit, InvertTwiceRestores) {
  for (int type : {RASTER_RGB, RASTER_CMYK, RASTER_GREY}) {
    Bitmap b(opstest::Make(type, 9, 5));
    Randomise(b, 3);
    auto before = opstest::Bytes(b);
    // Inversion needs no source, so the bitmap is null and its coordinates are zeros.
    ASSERT_NE(RasterBlit(nullptr, b, 2, 1, 5, 3, nullptr, 0, 0, 0, 0, RASTER_OP_INVERT), 0);
    // Exactly the rectangle changed, to complements.
    const int bpp = type == RASTER_RGB ? 3 : type == RASTER_CMYK ? 4 : 1;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9 * bpp; ++x) {
        size_t i = y * b->stride + x;
        // The rectangle covers pixels 2 to 6 of rows 1 to 3, which for RGB means bytes 6 to 20 of
        // a row.
        bool inside = y >= 1 && y < 4 && x >= 2 * bpp && x < 7 * bpp;
        EXPECT_EQ(b->bits[i], inside ? 255 - before[i] : before[i]) << type << " " << x << "," << y;
      }
    // A complement is its own inverse, so a second call must bring back each byte.
    ASSERT_NE(RasterBlit(nullptr, b, 2, 1, 5, 3, nullptr, 0, 0, 0, 0, RASTER_OP_INVERT), 0);
    EXPECT_EQ(opstest::Bytes(b), before) << type;
  }
}

TEST(InvertBlit, OneBitRectangleInvertsOnlyItsBits) {
  Bitmap b(opstest::Make(RASTER_MONO, 30, 2));
  Randomise(b, 8);
  auto before = opstest::Bytes(b);
  // Columns 3 to 21 start and end inside a byte, so the first and last bytes are only partly
  // inverted.
  ASSERT_NE(RasterBlit(nullptr, b, 3, 0, 19, 2, nullptr, 0, 0, 0, 0, RASTER_OP_INVERT), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 32; ++x) {
      // The leftmost pixel is the highest bit of its byte. The loop runs to column 31, so the two
      // bits past the width of 30 are checked as well.
      bool was = (before[y * b->stride + (x >> 3)] >> (7 - (x & 7))) & 1;
      bool inside = x >= 3 && x < 22;
      EXPECT_EQ(opstest::GetBit(b, x, y), inside ? !was : was) << x;
    }
}

TEST(CopyBitsInverted, WritesExactlyCountComplements) {
  // Pairs of source and destination bit offsets: equal, source ahead, destination ahead, and both
  // unaligned but different.
  const int phases[][2] = {{3, 3}, {3, 0}, {0, 3}, {3, 5}};
  std::mt19937 rng(21);
  RasterLimitAllocations(0);  // the combination never allocates
  for (auto& ph : phases)
    for (int count = 1; count <= 24; ++count) {
      // The longest run ends at bit 28 of the destination, so the rest of the six bytes shows
      // whether anything is written past the run.
      uint8_t src[6], dst[6], before[6];
      for (int i = 0; i < 6; ++i) src[i] = static_cast<uint8_t>(rng()), dst[i] = static_cast<uint8_t>(rng());
      std::memcpy(before, dst, 6);
      EXPECT_EQ(RasterCopyBitsInverted(dst, ph[1], src, ph[0], static_cast<uint32_t>(count)), 1);
      for (int p = 0; p < 48; ++p) {
        bool got = (dst[p >> 3] >> (7 - (p & 7))) & 1;
        // Position within the run. Outside 0 to count - 1 the old destination bit must remain.
        int k = p - ph[1];
        bool want = k >= 0 && k < count ? !((src[(ph[0] + k) >> 3] >> (7 - ((ph[0] + k) & 7))) & 1)
                                        : (before[p >> 3] >> (7 - (p & 7))) & 1;
        ASSERT_EQ(got, want) << ph[0] << "/" << ph[1] << " count " << count << " bit " << p;
      }
    }
  RasterLimitAllocations(-1);
}

TEST(InvertBlit, InvertedCopyConversions) {
  // Grey onto 1 bit: 128 sets (white), 129 clears.
  Bitmap grey(opstest::Make(RASTER_GREY, 2, 1));
  grey->bits[0] = 128;
  grey->bits[1] = 129;
  Bitmap mono(opstest::Make(RASTER_MONO, 2, 1));
  // The complements are 127 and 126, so the split between white and black falls between those two
  // values.
  ASSERT_NE(opstest::BlitAll(nullptr, mono, grey, RASTER_OP_INVERTED_COPY), 0);
  EXPECT_TRUE(opstest::GetBit(mono, 0, 0));
  EXPECT_FALSE(opstest::GetBit(mono, 1, 0));
  // RGB onto the fixed palette: white takes black's index and black white's.
  Bitmap rgb(opstest::Make(RASTER_RGB, 2, 1));
  // Only the first pixel is set to white. The second stays as Make returned it, and the test
  // relies on that being black.
  std::memset(rgb->bits, 255, 3);
  Bitmap fixed(opstest::Make(RASTER_MAKE_FIXED236, 2, 1));
  ASSERT_NE(opstest::BlitAll(nullptr, fixed, rgb, RASTER_OP_INVERTED_COPY), 0);
  EXPECT_EQ(fixed->bits[0], RasterNearestFixedIndex(0, 0, 0));
  EXPECT_EQ(fixed->bits[1], RasterNearestFixedIndex(255, 255, 255));
  // 1-bit onto grey and RGB: set bits give black.
  mono->bits[0] = 0x80;
  ASSERT_NE(opstest::BlitAll(nullptr, grey, mono, RASTER_OP_INVERTED_COPY), 0);
  EXPECT_EQ(grey->bits[0], 0);
  EXPECT_EQ(grey->bits[1], 255);
  // RGB onto grey: the grey of the complement.
  uint8_t px[6] = {0, 0, 255, 10, 20, 30};  // red; then blue 10, green 20, red 30
  std::memcpy(rgb->bits, px, 6);
  ASSERT_NE(opstest::BlitAll(nullptr, grey, rgb, RASTER_OP_INVERTED_COPY), 0);
  // Weights are 6 for green, 3 for red and 1 for blue. Red inverts to green 255, red 0, blue 255,
  // giving 1785 / 10 = 178; the second pixel gives 2330 / 10 = 233.
  EXPECT_EQ(grey->bits[0], (6 * 255 + 0 + 255) / 10);
  EXPECT_EQ(grey->bits[1], (6 * 235 + 3 * 225 + 245) / 10);
}

TEST(InvertBlit, ScaledInvertedCopy) {
  Bitmap src(opstest::Make(RASTER_GREY, 2, 1));
  src->bits[0] = 10;
  src->bits[1] = 200;
  Bitmap dst(opstest::Make(RASTER_GREY, 4, 1));
  // Two pixels stretched to four, so each appears twice as its complement: 255 - 10 and 255 - 200.
  ASSERT_NE(RasterBlit(nullptr, dst, 0, 0, 4, 1, src, 0, 0, 2, 1, RASTER_OP_INVERTED_COPY), 0);
  const uint8_t want[4] = {245, 245, 55, 55};
  EXPECT_EQ(0, std::memcmp(dst->bits, want, 4));
}

TEST(InvertBlit, CmykWithAnotherTypeIsRefused) {
  Bitmap cmyk(opstest::Make(RASTER_CMYK, 2, 1));
  Bitmap grey(opstest::Make(RASTER_GREY, 2, 1));
  // The refusal must come before anything is written to the destination.
  EXPECT_EQ(opstest::BlitAll(nullptr, grey, cmyk, RASTER_OP_INVERTED_COPY), 0);
  EXPECT_EQ(grey->bits[0], 0);
}

// Pixel mirror references on a 4-bit row.
unsigned Nib(const uint8_t* row, int x) { return x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4; }

TEST(Flip, FourBitHorizontalEqualsPixelMirrorAtAllParities) {
  // Lengths 8, 6, 2 and 4, each once with an even and once with an odd left end. From an even
  // start the span fills whole bytes; from an odd start its end pixels share a byte with
  // neighbours that must stay.
  const int spans[][2] = {{2, 9}, {3, 10}, {2, 7}, {3, 8}, {4, 5}, {3, 4}, {5, 8}, {6, 9}};
  for (auto& sp : spans) {
    Bitmap b(opstest::Make(RASTER_MAKE_FIXED16, 14, 1));
    Randomise(b, static_cast<unsigned>(sp[0] * 16 + sp[1]));
    auto before = opstest::Bytes(b);
    RasterRect r{sp[0], 0, sp[1], 0};
    ASSERT_EQ(RasterFlipHorizontal(nullptr, b, &r), 1);
    for (int x = 0; x < 14; ++x) {
      // The mirror of x is the sum of the ends minus x: in span 2 to 9, pixel 2 comes from 9.
      int from = x >= sp[0] && x <= sp[1] ? sp[0] + sp[1] - x : x;
      EXPECT_EQ(Nib(b->bits, x), Nib(before.data(), from)) << sp[0] << "-" << sp[1] << " x " << x;
    }
  }
}

TEST(Flip, FourBitVerticalKeepsNibblesOutsideTheSpan) {
  const int spans[][2] = {{2, 9}, {3, 10}, {2, 7}, {3, 8}, {0, 13}};
  for (auto& sp : spans) {
    Bitmap b(opstest::Make(RASTER_MAKE_FIXED16, 14, 3));
    Randomise(b, static_cast<unsigned>(sp[0] + 7 * sp[1]));
    auto before = opstest::Bytes(b);
    // The fields are left, top, right and bottom, so this covers all three rows.
    RasterRect r{sp[0], 2, sp[1], 0};
    ASSERT_EQ(RasterFlipVertical(nullptr, b, &r), 1);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 14; ++x) {
        // Rows 0 and 2 change places and row 1 is its own mirror. Pixels outside the span keep
        // their row.
        int fy = x >= sp[0] && x <= sp[1] ? 2 - y : y;
        EXPECT_EQ(Nib(opstest::Row(b, y), x), Nib(before.data() + fy * b->stride, x))
            << sp[0] << "-" << sp[1] << " " << x << "," << y;
      }
    // Padding bytes past the width stay as they were.
    for (int y = 0; y < 3; ++y)
      for (uint32_t i = 7; i < b->stride; ++i)
        EXPECT_EQ(opstest::Row(b, y)[i], before[y * b->stride + i]);
  }
}

// Every layout against a reference mirror of whole pixels.
TEST(Flip, LayoutsMirrorPixels) {
  struct Case {
    int type;
    int bits;
  } cases[] = {{RASTER_RGB, 24}, {RASTER_CMYK, 32}, {RASTER_GREY, 8}, {RASTER_MONO, 1},
               {RASTER_MAKE_FIXED236, 8}};
  for (const Case& c : cases)
    for (int vertical = 0; vertical < 2; ++vertical) {
      Bitmap b(opstest::Make(c.type, 21, 5));
      Randomise(b, static_cast<unsigned>(c.bits + vertical));
      auto before = opstest::Bytes(b);
      RasterRect r{3, 3, 17, 0};  // odd width, even height
      ASSERT_EQ(vertical ? RasterFlipVertical(nullptr, b, &r) : RasterFlipHorizontal(nullptr, b, &r), 1);
      // Reads a whole pixel as one number, so a flip that reversed the bytes inside a pixel would
      // fail.
      auto pixel = [&](const uint8_t* bits, int x, int y) -> uint32_t {
        const uint8_t* row = bits + y * b->stride;
        if (c.bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1;
        uint32_t v = 0;
        for (int k = 0; k < c.bits / 8; ++k) v = v << 8 | row[x * (c.bits / 8) + k];
        return v;
      };
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 21; ++x) {
          // Columns 3 to 17 and rows 0 to 3 are flipped. Row 4 and the outer columns act as
          // guards.
          bool in = x >= 3 && x <= 17 && y <= 3;
          // 20 is 3 + 17, the sum of the ends.
          int fx = in && !vertical ? 20 - x : x;
          int fy = in && vertical ? 3 - y : y;
          ASSERT_EQ(pixel(b->bits, x, y), pixel(before.data(), fx, fy))
              << c.type << " v" << vertical << " " << x << "," << y;
        }
    }
}

TEST(Flip, VerticalFlipWithoutScratchChangesNothing) {
  Bitmap b(opstest::Make(RASTER_MONO, 20, 4));
  Randomise(b, 2);
  auto before = opstest::Bytes(b);
  RasterRect r{3, 3, 15, 0};
  RasterLimitAllocations(0);
  // With allocation blocked the flip must give up before it touches a row, or the bitmap would be
  // left half flipped. The result is stored so that the limit can be lifted before the checks.
  int result = RasterFlipVertical(nullptr, b, &r);
  RasterLimitAllocations(-1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(opstest::Bytes(b), before);
}

// A progress callback that returns 0 tells the running operation to stop.
int StopAtOnce(uint32_t, uint32_t, void*) { return 0; }

TEST(Flip, ProgressStopEndsTheFlip) {
  opstest::Context ctx;
  ctx->progress = StopAtOnce;
  Bitmap b(opstest::Make(RASTER_GREY, 4, 4));
  Randomise(b, 4);
  auto before = opstest::Bytes(b);
  RasterRect r{0, 3, 3, 0};
  // Both flips must ask the callback before changing the first row, since the bytes have to match
  // the snapshot after both calls.
  EXPECT_EQ(RasterFlipHorizontal(ctx, b, &r), 0);
  EXPECT_EQ(RasterFlipVertical(ctx, b, &r), 0);
  EXPECT_EQ(opstest::Bytes(b), before);
}

TEST(Flip, ThroughTheBlitEntry) {
  Bitmap b(opstest::Make(RASTER_GREY, 3, 2));
  const uint8_t px[2][3] = {{1, 2, 3}, {4, 5, 6}};
  for (int y = 0; y < 2; ++y) std::memcpy(opstest::Row(b, y), px[y], 3);
  // The flips also work in place through RasterBlit with a null source. The rows become 3, 2, 1
  // and 6, 5, 4.
  ASSERT_NE(RasterBlit(nullptr, b, 0, 0, 3, 2, nullptr, 0, 0, 0, 0, RASTER_OP_FLIP_HORIZONTAL), 0);
  EXPECT_EQ(opstest::Row(b, 0)[0], 3);
  ASSERT_NE(RasterBlit(nullptr, b, 0, 0, 3, 2, nullptr, 0, 0, 0, 0, RASTER_OP_FLIP_VERTICAL), 0);
  // The vertical flip works on the mirrored rows, so row 0 now starts with 6 and not 4.
  EXPECT_EQ(opstest::Row(b, 0)[0], 6);
}

}  // namespace
