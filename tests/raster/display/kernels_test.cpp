// The display dither kernels.
#include <gtest/gtest.h>

#include <vector>

#include "raster/rbdither.h"
#include "raster/rbpalette.h"
#include "raster/rbview.h"
#include "tests/raster/display/fixture.h"

using namespace disptest;

namespace {
// Takes the colour as b, g, r, the order the bytes are stored in, so calls that think in r, g, b
// must turn it round. Rows are padded to four bytes and the padding stays 0. The tests pass the
// stride themselves and it must agree with this rounding: 24 for 8 pixels, 12 for 4, 48 for 16.
std::vector<uint8_t> Uniform(int w, int rows, int b, int g, int r) {
  std::vector<uint8_t> v(static_cast<size_t>((w * 3 + 3) & ~3) * rows);
  const int stride = (w * 3 + 3) & ~3;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < w; ++j) {
      v[i * stride + 3 * j] = static_cast<uint8_t>(b);
      v[i * stride + 3 * j + 1] = static_cast<uint8_t>(g);
      v[i * stride + 3 * j + 2] = static_cast<uint8_t>(r);
    }
  return v;
}
}  // namespace

TEST(DisplayKernels, Ordered236PinsWhiteBlackRedAndTheGreyRule) {
  const int w = 8, rows = 8, stride = 24;
  uint8_t out[64];
  // Dithers an 8 x 8 block of one colour into the shared out, so each check has to follow its own
  // run. The null last argument leaves the kernel to its formula, with no level screen.
  auto run = [&](int r, int g, int b) {
    std::vector<uint8_t> src = Uniform(w, rows, b, g, r);
    DitherScreen* screen = DitherCreateScreen(3, nullptr, DITHER_TARGET_PALETTE);
    (void)screen;
    EXPECT_EQ(RasterDitherRgbTo236Ordered(nullptr, w, rows, out, 8, src.data(), stride, 0, 0, nullptr), 1);
  };
  // Cube indices are 36 r + 6 g + b with levels 0 to 5, so white is 180 + 30 + 5 = 215 and pure
  // red is 180. Full and zero channels must not vary with the position.
  run(255, 255, 255);
  for (uint8_t v : out) EXPECT_EQ(v, 215);
  run(0, 0, 0);
  for (uint8_t v : out) EXPECT_EQ(v, 0);
  run(255, 0, 0);
  for (uint8_t v : out) EXPECT_EQ(v, 180);
  // Greys near black come from the ramp that starts at 216, whose second entry is 217. A matrix
  // value of 58 gives 13 x 58 = 754 and picks 217, while 59 gives 767 and stays at 216.
  run(12, 12, 12);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < w; ++j) {
      // Buffer row 0 is the bottom row, so with a start at 0 it takes matrix row 7.
      const int rowPosition = rows - 1 - i;
      const int expect = 13 * DitherBayerAt(rowPosition, j) < 756 ? 217 : 216;
      EXPECT_EQ(out[i * 8 + j], expect) << i << "," << j;
    }
  // The cube screen gives the same as the formula.
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  DitherScreen* screen = DitherCreateScreen(3, fixed, DITHER_TARGET_PALETTE);
  // Three different channel values make a swapped channel show up in the indices.
  std::vector<uint8_t> src = Uniform(w, rows, 200, 30, 90);
  uint8_t viaScreen[64];
  ASSERT_EQ(RasterDitherRgbTo236Ordered(nullptr, w, rows, viaScreen, 8, src.data(), stride, 3, 5,
                                        DitherLevelScreen(screen)),
            1);
  // The block starts at device (3, 5) and its buffer runs bottom-up: buffer row 7 lies on device
  // row 5, buffer row 0 on device row 12.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < w; ++j)
      EXPECT_EQ(viaScreen[i * 8 + j], DitherFixed236IndexAt(90, 30, 200, 3 + j, 5 + rows - 1 - i));
  DitherFreeScreen(screen);
}

TEST(DisplayKernels, QuantizeSplitsAt43) {
  // Bytes are stored b, g, r and the six of them are padded to a stride of 8. Blue 42 stays at
  // level 0 while green and red 43 reach level 1, which gives 36 + 6 + 0 = 42.
  uint8_t src[6] = {42, 43, 43, 0, 0, 255};  // (43, 43, 42) then (255, 0, 0)
  uint8_t out[2];
  ASSERT_EQ(RasterQuantizeRgbTo236(nullptr, 2, 1, out, 4, src, 8), 1);
  EXPECT_EQ(out[0], 36 + 6 + 0);
  EXPECT_EQ(out[1], 36 * 5);
}

TEST(DisplayKernels, Diffused236LeavesErrorsForTheNextRowButNotForTheNextBand) {
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  DitherScreen* screen = DitherCreateScreen(2, fixed, DITHER_TARGET_PALETTE);
  const uint8_t* tables = DitherCubeTables(screen);
  ASSERT_NE(tables, nullptr);
  const int w = 4, n = w + 2;
  // Three channel runs of w + 2 entries follow one another, and pixel x sits at entry x + 1 of its
  // run, plus eight spare entries at the end.
  std::vector<int16_t> errors(3 * n + 8, 0);
  std::vector<uint8_t> grey43 = Uniform(w, 1, 43, 43, 43);
  uint8_t out[8];
  ASSERT_EQ(RasterDitherRgbTo236Diffused(nullptr, w, 1, out, 4, fixed, grey43.data(), 12, tables, errors.data(), 0), 1);
  // Level 1 stands for 51, so a grey of 43 that is raised to it leaves 43 - 51 = -8 in each
  // channel. The error is stored unscaled.
  for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(errors[ch * n + 1], -8) << ch;
  // A band's first row reads no error row: large errors left by a band
  // before change nothing there, while the second row uses the first's.
  std::vector<uint8_t> forty = Uniform(w, 2, 40, 40, 40);
  std::fill(errors.begin(), errors.end(), 2000);
  ASSERT_EQ(RasterDitherRgbTo236Diffused(nullptr, w, 2, out, 4, fixed, forty.data(), 12, tables, errors.data(), 0), 1);
  EXPECT_EQ(out[0], 0);       // 40 alone stays at level 0
  // out has a stride of 4, so out[4] is the first pixel of the buffer's second row, and 43 is 36 +
  // 6 + 1.
  EXPECT_EQ(out[4], 43);      // (640 + 5 x 40 + 3 x 6) / 16 = 53 reaches level 1
  // A null palette is refused with 0.
  EXPECT_EQ(RasterDitherRgbTo236Diffused(nullptr, w, 1, out, 4, nullptr, forty.data(), 12, tables, errors.data(), 0), 0);
  DitherFreeScreen(screen);
}

TEST(DisplayKernels, OrderedMonoSetsEveryBitOfWhite) {
  std::vector<uint8_t> white = Uniform(16, 8, 255, 255, 255);
  uint8_t out[8 * 4];
  std::memset(out, 0, sizeof out);
  ASSERT_EQ(RasterDitherRgbToMonoOrdered(nullptr, 16, 8, out, 4, 0, 0, white.data(), 48, 3, 7, DitherBayerMatrix()), 1);
  // Sixteen pixels fill two bytes of each four-byte row, and the other two are padding that is not
  // compared. Clearing out first means that every bit found set came from the kernel.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(out[i * 4], 0xFF);
    EXPECT_EQ(out[i * 4 + 1], 0xFF);
  }
}

TEST(DisplayKernels, OnlyDiffusionChoosesSilver) {
  Palette fixed16(RasterCreatePalette(RASTER_PAL_FIXED16, 0));
  std::vector<uint8_t> src = Uniform(4, 1, 200, 200, 200);
  std::vector<int16_t> errors(3 * 6 + 8, 0);
  uint8_t out[4] = {0, 0, 0, 0};
  ASSERT_EQ(RasterDitherRgbTo16Diffused(nullptr, 4, 1, out, 4, fixed16, src.data(), 12, errors.data()), 1);
  // The first pixel is the high nibble. Entry 8 is grey 192, only 8 away from 200, whereas white
  // is 55 away.
  EXPECT_EQ(out[0] >> 4, 8);
  EXPECT_EQ(RasterDitherRgbTo16Diffused(nullptr, 4, 1, out, 4, nullptr, src.data(), 12, errors.data()), 0);
  // The ordered decomposition never gives 8, whatever the colour or position.
  for (int v = 0; v < 256; v += 5)
    for (int c = 0; c < 3; ++c) {
      // Red follows v in each case; c decides whether blue, green or neither follows it too. Eight
      // pixels fill the four output bytes exactly, so no padding is compared below, and both
      // nibbles of a byte are pixels.
      std::vector<uint8_t> row = Uniform(8, 8, c == 0 ? v : 200, c == 1 ? v : 200, v);
      uint8_t o[8 * 4];
      ASSERT_EQ(RasterDitherRgbTo16Ordered(nullptr, 8, 8, o, 4, row.data(), 24, 0, 0), 1);
      for (uint8_t byte : o) {
        ASSERT_NE(byte >> 4, 8);
        ASSERT_NE(byte & 15, 8);
      }
    }
}

TEST(DisplayKernels, GreySixteenDiffusionRunsFromTheTopRow) {
  Palette fixed16(RasterCreatePalette(RASTER_PAL_FIXED16, 0));
  // A top row of 255 and a bottom row of 100: the top row is chosen first,
  // so it shows white unchanged; the bottom row inherits its errors.
  uint8_t src[2 * 4] = {100, 100, 100, 100, 255, 255, 255, 255};
  // Sized as for the colour kernels, three runs of width + 2 entries and eight spare, although the
  // source has one channel.
  std::vector<int16_t> errors(3 * 6 + 8, 0);
  uint8_t out[2 * 4];
  ASSERT_EQ(RasterDitherGreyTo16Diffused(nullptr, 4, 2, out, 4, fixed16, src, 4, errors.data()), 1);
  // Rows are bottom-up, so bytes 4 and 5 hold the top row: four pixels, two to a byte, each with
  // index 15, white.
  EXPECT_EQ(out[4], 0xFF);
  EXPECT_EQ(out[5], 0xFF);
}
