// Pixel rows in caller layouts: reading and writing whole pixels and
// single channels, clipping, clip masks and the CMYK inversion.
#include <gtest/gtest.h>

#include <vector>

#include "raster/rbcaller.h"
#include "raster/rbmask.h"
#include "raster/rbplane.h"
#include "tests/raster/convert/fixture.h"

using namespace convtest;

// Three RGB pixels take 9 bytes, and the row stride is rounded up to 12. The three padding bytes
// of each caller row must keep their 0xEE.
TEST(CallerRows, ReadRgbRowsUseTheBitmapStrideOfTheWidth) {
  Bitmap b(Make(RASTER_RGB, 5, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) SetRgb(b, x, y, 10 * x + y, 100 + x, 200 + y);
  std::vector<uint8_t> rows(2 * 12, 0xEE);
  ASSERT_EQ(RasterReadRows(b, 1, 1, 3, 2, rows.data()), 1);
  for (int r = 0; r < 2; ++r) {
    // The source offset of 3 bytes skips pixel 0, because reading starts at x = 1.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(rows[12 * r + k], Row(b, 1 + r)[3 + k]) << r << k;
    for (int k = 9; k < 12; ++k) EXPECT_EQ(rows[12 * r + k], 0xEE);
  }
}

TEST(CallerRows, ReadPalettedBytesOnly) {
  Palette p(MakePalette({{0, 0, 0}, {1, 1, 1}}));
  Bitmap b(MakePaletted(p, 6, 1, 8));
  // The pixel values run past the two palette entries on purpose: the read copies raw indices and
  // does not look up colours.
  for (int x = 0; x < 6; ++x) b->bits[x] = static_cast<uint8_t>(x);
  std::vector<uint8_t> rows(8, 0xEE);
  ASSERT_EQ(RasterReadRows(b, 2, 0, 3, 1, rows.data()), 1);
  const uint8_t want[8] = {2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(rows[k], want[k]);
}

TEST(CallerRows, NegativeOriginsMoveTheCallerRows) {
  Bitmap grey(Make(RASTER_GREY, 4, 2));
  for (int x = 0; x < 4; ++x) Row(grey, 0)[x] = static_cast<uint8_t>(50 + x);
  std::vector<uint8_t> rows(8, 0xEE);
  // Columns -2 to 2 are asked for. The first two lie outside, so the three pixels 50, 51 and 52
  // land at caller positions 2 to 4.
  ASSERT_EQ(RasterReadRows(grey, -2, 0, 5, 1, rows.data()), 1);
  EXPECT_EQ(rows[0], 0xEE);
  EXPECT_EQ(rows[1], 0xEE);
  EXPECT_EQ(rows[2], 50);
  EXPECT_EQ(rows[4], 52);
  EXPECT_EQ(rows[5], 0xEE);  // the width shrank by 2
  // One bit: x = -3 starts the caller row at bit offset 3.
  Bitmap mono(Make(RASTER_MONO, 8, 1, 0xFF));
  std::vector<uint8_t> bits(4, 0);
  ASSERT_EQ(RasterReadRows(mono, -3, 0, 6, 1, bits.data()), 1);
  // The width of 6 shrinks to 3, so bits 3, 4 and 5 are set: 00011100.
  EXPECT_EQ(bits[0], 0x1C);
  // A negative y skips caller rows by the stride of the width.
  std::vector<uint8_t> two(8, 0xEE);
  // The first of the two caller rows lies above the bitmap and is left alone; bitmap row 0 goes to
  // offset 4, one stride further on.
  ASSERT_EQ(RasterReadRows(grey, 0, -1, 4, 2, two.data()), 1);
  EXPECT_EQ(two[0], 0xEE);
  EXPECT_EQ(two[4], 50);
  // Outside the bitmap: nothing copied, still success.
  EXPECT_EQ(RasterReadRows(grey, 9, 0, 2, 1, two.data()), 1);
  // A missing bitmap or buffer gives 0, unlike a rectangle that is merely clipped to nothing.
  EXPECT_EQ(RasterReadRows(nullptr, 0, 0, 2, 1, two.data()), 0);
  EXPECT_EQ(RasterReadRows(grey, 0, 0, 2, 1, nullptr), 0);
}

TEST(CallerRows, FourBitRowsKeepTheirNibbles) {
  Palette p(MakePalette({{0, 0, 0}, {255, 255, 255}}));
  Bitmap b(MakePaletted(p, 8, 1, 4));
  for (int k = 0; k < 4; ++k) b->bits[k] = static_cast<uint8_t>(0x12 + 0x22 * k);  // 1 2 3 4 5 6 7 8
  std::vector<uint8_t> rows(4, 0);
  ASSERT_EQ(RasterReadRows(b, 1, 0, 4, 1, rows.data()), 1);
  // Reading starts at x = 1, in the low half of a byte, but the caller row starts with a high
  // nibble. Indices 2 3 4 5 are therefore repacked across byte borders.
  EXPECT_EQ(rows[0], 0x23);
  EXPECT_EQ(rows[1], 0x45);
}

TEST(CallerRows, WriteHonoursTheClipMask) {
  Bitmap b(Make(RASTER_GREY, 8, 2, 0));
  std::vector<uint8_t> mask(2 * 8, 0);
  // Row 0 is open at columns 2 to 4 and row 1 at 3 to 5, so using the runs of the wrong row would
  // show.
  for (int x = 2; x < 5; ++x) mask[x] = mask[8 + x + 1] = 255;
  RunMask* m = RasterCreateRunMask(8, 2);
  ASSERT_EQ(RasterRunMaskFromPlane(m, mask.data(), 8, 128), 1);
  // The mask now belongs to the bitmap, so the test does not free it.
  RasterSetClipMask(b, m);
  std::vector<uint8_t> rows(2 * 8, 9);
  ASSERT_EQ(RasterWriteRows(b, 0, 0, 8, 2, 8, rows.data(), 1), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(Row(b, y)[x], mask[8 * y + x] ? 9 : 0) << x << " " << y;
  EXPECT_EQ(RasterWriteRows(nullptr, 0, 0, 8, 2, 8, rows.data(), 1), 0);
}

TEST(CallerRows, WriteOneBitFromACallerBitOffset) {
  Bitmap b(Make(RASTER_MONO, 16, 1, 0));
  const uint8_t rows[4] = {0x1F, 0x80, 0, 0};  // set from bit 3 on
  ASSERT_EQ(RasterWriteRows(b, -3, 0, 9, 1, 4, rows, 1), 1);
  // The first three caller bits fall left of the bitmap and are skipped. The other six, bits 3 to
  // 8, are all set and land in pixels 0 to 5, giving 11111100.
  EXPECT_EQ(b->bits[0], 0xFC);
  EXPECT_EQ(b->bits[1], 0x00);
}

TEST(CallerRows, CmykChannelsWriteAsGivenAndReadInverted) {
  Bitmap b(Make(RASTER_CMYK, 3, 1, 0));
  const uint8_t in[4] = {10, 0, 200, 0};
  // Channel 2 of a four-byte pixel sits at bytes 2, 6 and 10. Writing stores the values unchanged,
  // but reading returns 255 minus the stored byte, so 10 comes back as 245: a write followed by a
  // read is not a round trip.
  ASSERT_EQ(RasterWriteChannelRows(b, 0, 0, 3, 1, 4, in, 2, 1), 1);
  EXPECT_EQ(Row(b, 0)[2], 10);
  EXPECT_EQ(Row(b, 0)[6], 0);
  EXPECT_EQ(Row(b, 0)[10], 200);
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  ASSERT_EQ(RasterReadChannelRows(b, 0, 0, 3, 1, out, 4, 2), 1);
  EXPECT_EQ(out[0], 245);
  EXPECT_EQ(out[1], 255);
  EXPECT_EQ(out[2], 55);
  EXPECT_EQ(out[3], 0xEE);
  // A channel outside the pixel and other types are refused.
  EXPECT_EQ(RasterReadChannelRows(b, 0, 0, 3, 1, out, 4, 4), 0);
  Bitmap grey(Make(RASTER_GREY, 3, 1));
  // Grey pixels have no separate channels, so even channel 0 is refused.
  EXPECT_EQ(RasterWriteChannelRows(grey, 0, 0, 3, 1, 4, in, 0, 1), 0);
  Bitmap rgb(Make(RASTER_RGB, 3, 1));
  EXPECT_EQ(RasterWriteChannelRows(rgb, 0, 0, 3, 1, 4, in, 3, 1), 0);
}

TEST(CallerRows, ChannelWritesBlendThroughThePlaneWithOperationSeven) {
  Bitmap b(Make(RASTER_RGB, 2, 1, 100));
  RasterPlane* plane = RasterCreatePlane(2, 1);
  plane->data[0] = 255;
  plane->data[1] = 51;
  RasterSetTransparencyPlane(b, plane);
  const uint8_t in[4] = {200, 200, 0, 0};
  // The plane value weighs the new byte against the old one. A value of 255 replaces it; 51 gives
  // (100 * 204 + 200 * 51) / 255 = 120.
  ASSERT_EQ(RasterWriteChannelRows(b, 0, 0, 2, 1, 4, in, 1, 7), 1);
  EXPECT_EQ(Row(b, 0)[1], 200);
  EXPECT_EQ(Row(b, 0)[4], (100 * 204 + 200 * 51) / 255);
  ASSERT_EQ(RasterWriteChannelRows(b, 0, 0, 2, 1, 4, in, 0, 1), 1);
  EXPECT_EQ(Row(b, 0)[3], 200);  // any other operation copies
}

TEST(CallerRows, ExtractAndInsertChannels) {
  Bitmap cmyk(Make(RASTER_CMYK, 2, 2, 0));
  Row(cmyk, 1)[4 + 1] = 30;
  Bitmap grey(Make(RASTER_GREY, 4, 4, 0xEE));
  // Extraction inverts ink into brightness: no ink becomes 255, and the 30 set at pixel (1, 1)
  // becomes 225 at (2, 2), since the target starts at (1, 1).
  ASSERT_EQ(RasterExtractChannel(nullptr, grey, 1, 1, 2, 2, cmyk, 0, 0, 1), 1);
  EXPECT_EQ(Row(grey, 1)[1], 255);  // no ink
  EXPECT_EQ(Row(grey, 2)[2], 225);
  EXPECT_EQ(Row(grey, 0)[0], 0xEE);
  Row(grey, 1)[1] = 40;
  // Insertion inverts the other way, so grey 40 becomes 255 - 40 = 215 of ink.
  ASSERT_EQ(RasterInsertChannel(nullptr, cmyk, 0, 0, 2, 2, grey, 1, 1, 3), 1);
  EXPECT_EQ(Row(cmyk, 0)[3], 215);
  // Unlike the caller-row functions, these do not clip: a rectangle that leaves either bitmap is
  // refused. The first case ends at column 3 + 2 = 5 of a target 4 wide, the second at 1 + 2 = 3
  // of a source 2 wide.
  struct Case {
    int x, y, sx, sy, w, h;
  } bad[] = {{3, 0, 0, 0, 2, 1}, {0, 0, 1, 0, 2, 1}, {-1, 0, 0, 0, 1, 1}, {0, 0, 0, -1, 1, 1}};
  for (const Case& c : bad)
    EXPECT_EQ(RasterExtractChannel(nullptr, grey, c.x, c.y, c.w, c.h, cmyk, c.sx, c.sy, 0), 0);
  // The target of an extraction must be grey, so a CMYK bitmap is refused there.
  EXPECT_EQ(RasterExtractChannel(nullptr, cmyk, 0, 0, 1, 1, cmyk, 0, 0, 0), 0);
}
