// Row primitives: bit copies and fills against a bit-by-bit model, nibble
// rows, conversion thresholds, nearest resampling and index remapping.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbrowops.h"
#include "fixture.h"

namespace {

using blittest::Palette;

bool Bit(const uint8_t* row, int p) { return (row[p >> 3] >> (7 - (p & 7))) & 1; }
void Put(uint8_t* row, int p, bool v) {
  if (v)
    row[p >> 3] |= uint8_t(0x80 >> (p & 7));
  else
    row[p >> 3] &= uint8_t(~(0x80 >> (p & 7)));
}

TEST(BitRowTest, CopyBitsMatchesABitModelWithoutAllocating) {
  std::mt19937 rng(15);
  // Unaligned sources are shifted in place: no block is needed, so the copy
  // happens even when every allocation fails.
  RasterLimitAllocations(0);
  for (int iter = 0; iter < 4000; ++iter) {
    uint8_t src[12], dst[12], expect[12];
    for (auto& v : src) v = uint8_t(rng());
    for (auto& v : dst) v = uint8_t(rng());
    int sb = int(rng() % 8), db = int(rng() % 8), count = int(rng() % 70);
    std::memcpy(expect, dst, sizeof dst);
    for (int i = 0; i < count; ++i) Put(expect, db + i, Bit(src, sb + i));
    RasterCopyBits(dst, db, src, sb, uint32_t(count));
    ASSERT_EQ(std::memcmp(dst, expect, sizeof dst), 0)
        << "source bit " << sb << " destination bit " << db << " count " << count;
  }
  RasterLimitAllocations(-1);
  // Offsets 3 onto 5, one bit: exactly one destination bit changes.
  uint8_t s = 0x10, d = 0x00;
  RasterCopyBits(&d, 5, &s, 3, 1);
  EXPECT_EQ(d, 0x04);
}

TEST(BitRowTest, CopyReadsNoByteBeyondTheRun) {
  // The run's last bit is the last bit of the block: the shifted copy must
  // not load the byte after it (the address checker sees any such read).
  std::vector<uint8_t>* block = new std::vector<uint8_t>{0xFF, 0x01};
  uint8_t dst[3] = {0, 0, 0};
  RasterCopyBits(dst, 2, block->data() + 0, 1, 15);
  EXPECT_EQ(dst[0], 0x3F);
  EXPECT_EQ(dst[1], 0x80);
  EXPECT_EQ(dst[2], 0x80);
  uint8_t aligned[2];
  RasterAlignBits(aligned, block->data(), 3, 13);
  EXPECT_EQ(aligned[0], 0xF8);
  EXPECT_EQ(aligned[1], 0x08);
  delete block;
}

TEST(BitRowTest, FillsAndWeightedForms) {
  std::mt19937 rng(2);
  for (int iter = 0; iter < 2000; ++iter) {
    uint8_t row[10], expect[10], wa[64], wb[64];
    for (auto& v : row) v = uint8_t(rng());
    for (auto& v : wa) v = uint8_t(rng() % 3);
    for (auto& v : wb) v = uint8_t(rng() % 3);
    int bit = int(rng() % 8), count = int(rng() % 64), set = int(rng() & 1), form = int(rng() % 3);
    std::memcpy(expect, row, sizeof row);
    for (int i = 0; i < count; ++i)
      if (form == 0 || (form == 1 && wa[i]) || (form == 2 && wa[i] && wb[i]))
        Put(expect, bit + i, set != 0);
    if (form == 0) RasterFillBitSpan(row, bit, uint32_t(count), set);
    if (form == 1) RasterFillBitsWeighted(row, bit, wa, uint32_t(count), set);
    if (form == 2) RasterFillBitsWeighted2(row, bit, wa, wb, uint32_t(count), set);
    ASSERT_EQ(std::memcmp(row, expect, sizeof row), 0) << form << " " << bit << " " << count;
  }
  uint8_t row = 0;
  RasterFillBitSpanIf(&row, 0, 8, 1, 0);
  EXPECT_EQ(row, 0);
  RasterFillBitSpanIf(&row, 0, 8, 1, 1);
  EXPECT_EQ(row, 0xFF);
}

TEST(BitRowTest, WeightedCopyTakesSourceBitsWhereWeighted) {
  uint8_t src = 0xF0, dst = 0x0F, w[8] = {1, 0, 255, 0, 1, 0, 255, 0};
  RasterCopyBitsWeighted(&dst, 0, &src, 0, w, 8);
  EXPECT_EQ(dst, 0xA5);  // 1 0 1 0 0 1 0 1
}

TEST(ConversionRowTest, Thresholds) {
  // RGB: 6 g + 3 r + b >= 1275 (127 clears at 1270, 128 sets).
  const uint8_t rgb[9] = {127, 127, 127, 128, 128, 128, 126, 128, 127};
  uint8_t bits = 0;
  RasterRgbToMonoRow(&bits, 0, rgb, 3);
  EXPECT_EQ(bits, 0x60);
  uint8_t grey[3];
  RasterRgbToGreyRow(grey, rgb, 3);
  EXPECT_EQ(grey[0], 127);
  EXPECT_EQ(grey[1], 128);
  EXPECT_EQ(grey[2], 127);
  // Palette entries: >= 1280; an entry summing 1279 clears.
  Palette p(blittest::MakePalette({{127, 128, 130}, {128, 128, 128}, {127, 128, 126}}));
  const uint8_t idx[3] = {0, 1, 2};
  bits = 0xFF;
  RasterIndexToMonoRow(&bits, 2, idx, p, 3);
  EXPECT_EQ(bits, 0xD7);  // bits 2 and 4 clear, 3 set
  const uint8_t levels[2] = {127, 128};
  uint8_t two[2] = {0, 0};
  RasterGreyToMonoRow(two, 6, levels, 2);
  EXPECT_EQ(two[0], 0x01);
}

TEST(ConversionRowTest, NearestResampling) {
  const uint8_t three[3] = {1, 2, 3};
  uint8_t seven[7];
  RasterScaleRowNearest8(seven, three, 7, 3);
  EXPECT_EQ(std::vector<uint8_t>(seven, seven + 7), (std::vector<uint8_t>{1, 1, 2, 2, 3, 3, 3}));
  const uint8_t src7[7] = {0, 1, 2, 3, 4, 5, 6};
  uint8_t out3[3];
  RasterScaleRowNearest8(out3, src7, 3, 7);
  EXPECT_EQ(std::vector<uint8_t>(out3, out3 + 3), (std::vector<uint8_t>{2, 4, 6}));
  uint8_t bits[2] = {0xFF, 0xFF};
  const uint8_t src = 0x50;  // from bit 1: 1, 0, 1
  RasterScaleRowNearest1(bits, &src, 1, 7, 3);
  EXPECT_EQ(bits[0], 0xCE);
  EXPECT_EQ(bits[1], 0xFF);  // only ceil(7 / 8) bytes are written
}

TEST(ConversionRowTest, IndexRemapping) {
  // Two palettes of identical colours in different orders.
  Palette a(blittest::MakePalette({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));
  Palette b(blittest::MakePalette({{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 0, 0}}));
  const uint8_t src[4] = {0, 1, 2, 3};
  uint8_t dst[4];
  RasterRemapIndexRow(dst, b, src, a, 4);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{3, 2, 1, 0}));
  RasterRemapIndexRow(dst, a, src, a, 4);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{0, 1, 2, 3}));
  // The fixed 236-colour palette goes by its formula.
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  const uint8_t grey[3] = {128, 128, 128};
  uint8_t index = 0;
  RasterRgbToIndexRow(&index, fixed, grey, 1);
  EXPECT_EQ(index, RasterNearestFixedIndex(128, 128, 128));
  EXPECT_EQ(fixed->mapState, 0);
}

TEST(NibbleRowTest, CopiesAndRemaps) {
  Palette vga(RasterCreatePalette(RASTER_PAL_FIXED16, 0));
  // Same palette: nibbles move, whatever the phases; the neighbours stay.
  const uint8_t src[3] = {0x12, 0x34, 0x56};
  for (int sp = 0; sp < 2; ++sp)
    for (int dp = 0; dp < 2; ++dp) {
      uint8_t dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
      RasterCopyNibbleRow(dst, dp, vga, src, sp, vga, 4);
      for (int i = 0; i < 4; ++i) {
        int v = (src[(sp + i) >> 1] >> (((sp + i) & 1) ? 0 : 4)) & 15;
        int got = (dst[(dp + i) >> 1] >> (((dp + i) & 1) ? 0 : 4)) & 15;
        EXPECT_EQ(got, v) << sp << dp << i;
      }
      EXPECT_EQ(dp ? dst[0] >> 4 : dst[2] & 15, 0xE);
    }
  // Onto the 16-colour palette by its formula: black and white entries.
  Palette bw(blittest::MakePalette({{0, 0, 0}, {255, 255, 255}}));
  uint8_t low[16], high[16];
  RasterBuildNibbleRemap(low, high, bw, vga);
  EXPECT_EQ(low[0], RasterNearestVgaIndex(0, 0, 0));
  EXPECT_EQ(low[1], RasterNearestVgaIndex(255, 255, 255));
  EXPECT_EQ(high[1], low[1] << 4);
  uint8_t rgb[6];
  const uint8_t nib = 0x01;
  RasterExpandIndexRow4(rgb, &nib, 0, bw, 2);
  EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
}

}  // namespace
