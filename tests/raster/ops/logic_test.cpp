// Logical blits: each pair combines as its source brought into the
// destination's form; 1-bit runs combine at any phases without allocating;
// paletted destinations without a map are still written.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "raster/rbfamily.h"
#include "raster/rbfixpal.h"
#include "tests/raster/ops/ops_fixture.h"

namespace {

using opstest::Bitmap;
using opstest::Palette;

unsigned RefOp(int op, unsigned d, unsigned s) {
  switch (op) {
    case RASTER_BITS_AND: return d & s;
    case RASTER_BITS_OR: return d | s;
    case RASTER_BITS_XOR: return d ^ s;
    case RASTER_BITS_AND_NOT: return d & ~s & 1;
    default: return ~s & 1;
  }
}

TEST(LogicBlit, GreyAndPureRedGivesItsGrey) {
  Bitmap dst(opstest::Make(RASTER_GREY, 2, 1));
  Bitmap src(opstest::Make(RASTER_RGB, 2, 1));
  std::memset(dst->bits, 255, 2);
  uint8_t* s = src->bits;
  s[2] = 255;  // pixel 0 pure red (blue, green, red)
  s[3] = 0, s[4] = 255, s[5] = 0;  // pixel 1 pure green
  ASSERT_NE(opstest::BlitAll(nullptr, dst, src, RASTER_OP_AND), 0);
  EXPECT_EQ(dst->bits[0], 76);
  EXPECT_EQ(dst->bits[1], 153);
}

TEST(LogicBlit, OrOntoOneBitTakesTheSetTestAtMidGrey) {
  struct Case {
    int type;
    int value;
    bool set;
  } cases[] = {{RASTER_GREY, 128, true}, {RASTER_GREY, 127, false},
               {RASTER_RGB, 128, true},  {RASTER_RGB, 127, false}};
  for (const Case& c : cases) {
    Bitmap dst(opstest::Make(RASTER_MONO, 1, 1));
    Bitmap src(opstest::Make(c.type, 1, 1));
    std::memset(src->bits, c.value, c.type == RASTER_RGB ? 3 : 1);
    ASSERT_NE(opstest::BlitAll(nullptr, dst, src, RASTER_OP_OR), 0);
    EXPECT_EQ(opstest::GetBit(dst, 0, 0), c.set) << c.type << " " << c.value;
  }
}

TEST(LogicBlit, XorOfALightSourceClearsASetOneBitDestination) {
  Bitmap dst(opstest::Make(RASTER_MONO, 4, 1));
  Bitmap src(opstest::Make(RASTER_GREY, 4, 1));
  dst->bits[0] = 0xF0;
  const uint8_t grey[4] = {255, 0, 200, 10};
  std::memcpy(src->bits, grey, 4);
  ASSERT_NE(opstest::BlitAll(nullptr, dst, src, RASTER_OP_XOR), 0);
  EXPECT_EQ(dst->bits[0], 0x50);  // set bits under light pixels cleared
  // A clear destination bit takes the source's set test.
  dst->bits[0] = 0;
  ASSERT_NE(opstest::BlitAll(nullptr, dst, src, RASTER_OP_XOR), 0);
  EXPECT_EQ(dst->bits[0], 0xA0);
}

TEST(LogicBlit, OneBitSourceOntoTheFixedPalette) {
  Bitmap src(opstest::Make(RASTER_MONO, 8, 1));
  src->bits[0] = 0xA5;
  const uint8_t white = RasterNearestFixedIndex(255, 255, 255);
  const uint8_t black = RasterNearestFixedIndex(0, 0, 0);
  EXPECT_EQ(white, 215);
  EXPECT_EQ(black, 0);
  for (int op : {RASTER_OP_OR, RASTER_OP_AND}) {
    Bitmap dst(opstest::Make(RASTER_MAKE_FIXED236, 8, 1));
    ASSERT_EQ(dst->type, RASTER_PALETTED);
    std::memset(dst->bits, 100, 8);
    ASSERT_NE(opstest::BlitAll(nullptr, dst, src, op), 0);
    for (int x = 0; x < 8; ++x) {
      bool bit = (0xA5 >> (7 - x)) & 1;
      uint8_t want = op == RASTER_OP_OR ? (bit ? white : 100) : (bit ? 100 : black);
      EXPECT_EQ(dst->bits[x], want) << op << " " << x;
    }
  }
}

// A colour palette without a map is written through the map the row set-up
// builds (its nearest entries), not left unchanged.
TEST(LogicBlit, PalettedDestinationWithoutMapIsWritten) {
  Palette pal(opstest::MakePalette({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}}));
  ASSERT_EQ(pal->map, nullptr);
  Bitmap dst(RasterCreatePalettedBitmap(pal, 3, 1, 8, 1, 0, 0));
  Bitmap src(opstest::Make(RASTER_RGB, 3, 1));
  std::memset(dst->bits, 1, 3);  // white
  const uint8_t rgb[9] = {0, 0, 255, 255, 0, 0, 0, 0, 0};  // red, blue, black
  std::memcpy(src->bits, rgb, 9);
  ASSERT_NE(opstest::BlitAll(nullptr, dst, src, RASTER_OP_AND), 0);
  EXPECT_EQ(dst->bits[0], 2);
  EXPECT_EQ(dst->bits[1], 3);
  EXPECT_EQ(dst->bits[2], 0);
}

TEST(LogicBlit, XorTwiceRestoresGreyAndRgb) {
  std::mt19937 rng(5);
  for (int type : {RASTER_GREY, RASTER_RGB, RASTER_CMYK}) {
    Bitmap dst(opstest::Make(type, 7, 3));
    Bitmap src(opstest::Make(type, 7, 3));
    for (uint32_t i = 0; i < dst->imageSize; ++i) dst->bits[i] = static_cast<uint8_t>(rng());
    for (uint32_t i = 0; i < src->imageSize; ++i) src->bits[i] = static_cast<uint8_t>(rng());
    auto before = opstest::Bytes(dst);
    ASSERT_NE(opstest::BlitAll(nullptr, dst, src, RASTER_OP_XOR), 0);
    EXPECT_NE(opstest::Bytes(dst), before);
    ASSERT_NE(opstest::BlitAll(nullptr, dst, src, RASTER_OP_XOR), 0);
    EXPECT_EQ(opstest::Bytes(dst), before) << type;
  }
}

// Bit runs at every interesting phase pair equal a bit-by-bit reference,
// with the bits around the run kept, and need no memory.
TEST(CombineBits, EqualsBitwiseReferenceAtAnyPhases) {
  struct Case {
    int srcBit, dstBit, count;
  } cases[] = {{3, 5, 20}, {0, 0, 7}, {0, 0, 8}, {5, 3, 20}, {7, 0, 17}, {0, 6, 3}, {1, 1, 40}};
  std::mt19937 rng(11);
  RasterLimitAllocations(0);
  for (const Case& c : cases)
    for (int op = RASTER_BITS_AND; op <= RASTER_BITS_NOT_SRC; ++op) {
      uint8_t src[8], dst[8], want[8];
      for (int i = 0; i < 8; ++i) src[i] = static_cast<uint8_t>(rng()), dst[i] = static_cast<uint8_t>(rng());
      std::memcpy(want, dst, 8);
      for (int i = 0; i < c.count; ++i) {
        int sp = c.srcBit + i, dp = c.dstBit + i;
        unsigned s = (src[sp >> 3] >> (7 - (sp & 7))) & 1;
        unsigned d = (want[dp >> 3] >> (7 - (dp & 7))) & 1;
        unsigned r = RefOp(op, d, s) & 1;
        want[dp >> 3] = static_cast<uint8_t>((want[dp >> 3] & ~(0x80 >> (dp & 7))) | (r << (7 - (dp & 7))));
      }
      RasterCombineBits(dst, c.dstBit, src, c.srcBit, static_cast<uint32_t>(c.count), op);
      EXPECT_EQ(0, std::memcmp(dst, want, 8)) << c.srcBit << " " << c.dstBit << " " << c.count << " op " << op;
    }
  RasterLimitAllocations(-1);
}

// A 1-bit blit at unaligned phases still combines when no memory is left.
TEST(LogicBlit, OneBitUnalignedNeedsNoScratch) {
  Bitmap dst(opstest::Make(RASTER_MONO, 32, 1));
  Bitmap src(opstest::Make(RASTER_MONO, 32, 1));
  std::memset(src->bits, 0xFF, 4);
  RasterLimitAllocations(0);
  int r = RasterBlit(nullptr, dst, 5, 0, 20, 1, src, 3, 0, 20, 1, RASTER_OP_OR);
  RasterLimitAllocations(-1);
  ASSERT_NE(r, 0);
  for (int x = 0; x < 32; ++x) EXPECT_EQ(opstest::GetBit(dst, x, 0), x >= 5 && x < 25) << x;
}

// Under a destination mask, destination pixel x meets the source pixel at
// the same offset from the span start, also for a 1-bit destination
// starting mid-byte.
TEST(LogicBlit, DestinationMaskKeepsOffsets) {
  Bitmap dst(opstest::Make(RASTER_MONO, 24, 1));
  Bitmap src(opstest::Make(RASTER_GREY, 16, 1));
  for (int x = 0; x < 16; ++x) src->bits[x] = x % 3 == 0 ? 255 : 0;
  RasterSetClipMask(dst, opstest::MaskOfRuns(24, 1, {6, 4, 2, 100}));  // set 6-9 and 12-23
  ASSERT_NE(RasterBlit(nullptr, dst, 3, 0, 16, 1, src, 0, 0, 16, 1, RASTER_OP_OR), 0);
  for (int x = 0; x < 24; ++x) {
    bool inMask = (x >= 6 && x < 10) || x >= 12;
    bool inSpan = x >= 3 && x < 19;
    bool want = inMask && inSpan && (x - 3) % 3 == 0;
    EXPECT_EQ(opstest::GetBit(dst, x, 0), want) << x;
  }
}

TEST(LogicBlit, RefusedPairsWriteNothing) {
  Bitmap cmyk(opstest::Make(RASTER_CMYK, 4, 1));
  Bitmap rgb(opstest::Make(RASTER_RGB, 4, 1));
  Bitmap nib(opstest::Make(RASTER_MAKE_FIXED16, 4, 1));
  Bitmap grey(opstest::Make(RASTER_GREY, 4, 1));
  std::memset(rgb->bits, 0x55, 12);
  auto before = opstest::Bytes(cmyk);
  EXPECT_EQ(opstest::BlitAll(nullptr, cmyk, rgb, RASTER_OP_OR), 0);
  EXPECT_EQ(opstest::Bytes(cmyk), before);
  EXPECT_EQ(opstest::BlitAll(nullptr, rgb, cmyk, RASTER_OP_AND), 0);
  EXPECT_EQ(opstest::BlitAll(nullptr, nib, grey, RASTER_OP_XOR), 0);
  EXPECT_EQ(opstest::BlitAll(nullptr, grey, nib, RASTER_OP_AND_NOT), 0);
}

// Combining two run-length masks goes through 1-bit logical blits.
TEST(LogicBlit, RunMaskCombination) {
  RunMask* a = opstest::MaskOfRuns(16, 2, {2, 6, 8});   // set 2-7
  RunMask* b = opstest::MaskOfRuns(16, 2, {5, 6, 5});   // set 5-10
  ASSERT_NE(RasterBlitRunMask(a, 0, 0, 16, 2, b, 0, 0, RASTER_OP_AND), 0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(RasterRunMaskTest(a, x, 1), x >= 5 && x < 8) << x;
  RasterFreeRunMask(a);
  RasterFreeRunMask(b);
}

}  // namespace
