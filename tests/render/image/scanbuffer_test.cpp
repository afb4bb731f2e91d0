// Sample buffers and the image mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/image.h"

namespace {

// Checks sample buffers and the mapping between world, pixel and sample coordinates. The buffer
// tests set up a rectangle, lock the buffer before touching samples, and dispose it at the end,
// whether the buffer owns its pixels or borrows the caller's. The mapping tests feed small windows
// through setup and compare the conversions with values worked out by hand. Rectangles are given
// in top, left, bottom, right order and points as row, then column.
MacRect Rect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  MacRect r;
  r.top = top;
  r.left = left;
  r.bottom = bottom;
  r.right = right;
  return r;
}

TEST(ScanBuffer, SamplesAddressByRowAndColumnFromTheRectangle) {
  ScanBuffer b;
  MacRect r = Rect(0, 0, 3, 5);
  MacPoint origin = {10, 20};
  ASSERT_EQ(RndNewScanBuffer(&b, 4, &r, &origin), 1);
  EXPECT_EQ(b.rect.top, 10);
  EXPECT_EQ(b.rect.left, 20);
  EXPECT_EQ(b.rect.bottom, 13);
  EXPECT_EQ(b.rect.right, 25);
  // Five columns of 4 bytes make a 20-byte row, and three rows make 60 bytes.
  EXPECT_EQ(b.rowBytes, 20);
  EXPECT_EQ(RndScanBufferSize(&b), 60);
  RndLockScanBuffer(&b);
  uint32_t fill = 0x7FFFFFFF;
  RndFillScanBuffer(&b, &fill);
  uint8_t* first = RndScanBufferAt(&b, 10, 20);
  // Row 12 is 2 below the top and column 24 is 4 from the left, so the offset is 56, the last
  // sample of the 60 bytes.
  EXPECT_EQ(RndScanBufferAt(&b, 12, 24), first + 2 * 20 + 4 * 4);
  uint32_t v;
  std::memcpy(&v, RndScanBufferAt(&b, 12, 24), 4);
  EXPECT_EQ(v, 0x7FFFFFFFu);
  // Outside the rectangle: the first sample, never memory beyond the buffer.
  EXPECT_EQ(RndScanBufferAt(&b, 13, 20), first);
  EXPECT_EQ(RndScanBufferAt(&b, 10, 25), first);
  EXPECT_EQ(RndScanBufferAt(&b, 9, 19), first);
  MacPoint moved = {-2, -3};
  RndSetScanBufferOrigin(&b, &moved);
  EXPECT_EQ(RndScanBufferAt(&b, -2, -3), first);
  // Moving the origin keeps the three-row height: -2 + 3 = 1.
  EXPECT_EQ(b.rect.bottom, 1);
  RndUnlockScanBuffer(&b);
  EXPECT_EQ(RndScanBufferValid(&b), 1);
  RndDisposeScanBuffer(&b);
  EXPECT_EQ(RndScanBufferValid(&b), 0);
}

TEST(ScanBuffer, ExternalBufferUsesTheCallersPixelsAndIsNotFreed) {
  std::vector<uint32_t> pixels(8 * 4, 0);
  ScanBuffer b;
  MacRect r = Rect(0, 0, 4, 6);
  ASSERT_EQ(RndExternalScanBuffer(&b, 8, pixels.data(), &r), 1);
  RndLockScanBuffer(&b);
  uint32_t v = 0x11223344;
  std::memcpy(RndScanBufferAt(&b, 2, 5), &v, 4);
  // Rows step by the caller's 8 samples, not by the rectangle's width of 6, so row 2, column 5 is
  // element 21.
  EXPECT_EQ(pixels[2 * 8 + 5], 0x11223344u);
  RndDisposeScanBuffer(&b);  // must not free the vector's memory
  EXPECT_EQ(RndScanBufferValid(&b), 0);
}

TEST(ImageMapping, ConvertsWorldPixelsAndSamples) {
  ImageMapping m;
  MacRect px = Rect(0, 0, 200, 400);
  ASSERT_EQ(RndSetupImageMapping(&px, -2.0f, 1.0f, 2.0f, -1.0f, 2, &m), 1);
  EXPECT_DOUBLE_EQ(RndWorldToPixel(&m.h, -2.0), 0.0);
  EXPECT_DOUBLE_EQ(RndWorldToPixel(&m.h, 2.0), 400.0);
  EXPECT_DOUBLE_EQ(RndWorldToPixel(&m.v, 1.0), 0.0);
  // The world's vertical axis runs from 1 at the top to -1 at the bottom over 200 pixels, so 0
  // falls on pixel 100.
  EXPECT_DOUBLE_EQ(RndWorldToPixel(&m.v, 0.0), 100.0);
  EXPECT_DOUBLE_EQ(RndWorldToSample(&m.h, 0.0), 400.0);
  EXPECT_EQ(RndSampleToPixel(&m.h, 7), 3);
  // The division rounds down; truncating -1 / 2 would give pixel 0 instead.
  EXPECT_EQ(RndSampleToPixel(&m.h, -1), -1);
  MacRect s;
  MacRect tile = Rect(10, 20, 30, 60);
  RndPixelRectToSample(&m, &tile, &s);
  EXPECT_EQ(s.top, 20);
  EXPECT_EQ(s.left, 40);
  EXPECT_EQ(s.bottom, 60);
  EXPECT_EQ(s.right, 120);
}

TEST(ImageMapping, LowersTheFactorWhenTheSampleSpanPasses32767) {
  ImageMapping m;
  MacRect wide = Rect(0, 0, 100, 20000);
  // 20000 pixels at factor 2 need 40000 samples, so both axes drop to factor 1 and the result is 2
  // instead of 1.
  EXPECT_EQ(RndSetupImageMapping(&wide, 0, 0, 1, 1, 2, &m), 2);
  EXPECT_EQ(m.h.factor, 1);
  EXPECT_EQ(m.v.factor, 1);
  MacRect fits = Rect(0, 0, 100, 16383);
  // 16383 * 2 = 32766 still fits.
  EXPECT_EQ(RndSetupImageMapping(&fits, 0, 0, 1, 1, 2, &m), 1);
  EXPECT_EQ(m.h.factor, 2);
  // The smallest limit of the overflowing axes wins.
  MacRect both = Rect(0, 0, 10000, 5000);
  // At most 3 samples fit per pixel over 10000 rows and 6 over 5000 columns, so the horizontal
  // axis takes 3 as well.
  EXPECT_EQ(RndSetupImageMapping(&both, 0, 0, 1, 1, 8, &m), 2);
  EXPECT_EQ(m.h.factor, 3);
}

TEST(ImageMapping, ProjectionFromWindows) {
  double world[4] = {-1, 1, 1, -1};
  double samples[4] = {0, 0, 200, 100};
  double out[4];
  RndProjectionFromWindows(out, world, samples, 0.5);
  EXPECT_NEAR(out[0], (200 - 0.0001) / 2, 1e-9);
  EXPECT_NEAR(out[1], (100 - 0.0001) / -2, 1e-9);
  // The offset puts the window's left side, world -1, on sample 0 plus the 0.5 bias.
  EXPECT_NEAR(out[2], 0 + out[0] + 0.5, 1e-9);
  EXPECT_NEAR(out[3], 0 - out[1] + 0.5, 1e-9);
}

}  // namespace
