// The screen palette and dithered brushes.
#include "dcfixture.h"

#include "platform/user/winuser.h"

using namespace gdutest;

namespace {

// Switches the simulated screen between 8 and 24 bits a pixel and checks the palette, the dither
// bitmap and the brushes that result. The screen format is shared by all tests, so SetUp records
// it before anything changes and TearDown puts it back last. Screen DCs and memory DCs are
// obtained afresh after each switch.
class PaletteTest : public DcTest {
 protected:
  int width = 0, height = 0, depth = 0;
  void SetUp() override {
    HDC screen = GetDC(nullptr);
    width = GetDeviceCaps(screen, HORZRES);
    height = GetDeviceCaps(screen, VERTRES);
    depth = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    DcTest::SetUp();
  }
  void TearDown() override {
    DcTest::TearDown();
    GdiSetScreenFormat(width, height, depth);
  }
};

TEST_F(PaletteTest, EightBitDisplayHasACubeOfSixAndTwentyGreys) {
  GdiSetScreenFormat(640, 480, 8);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(256, GduPaletteSize(screen));
  int side = 0, greys = 0;
  EXPECT_NE(0, GduColourCubeSize(screen, &side, &greys));
  EXPECT_EQ(6, side);
  EXPECT_EQ(20, greys);
  // The cube's 216 entries and the 20 greys fill 236 of the 256 places.
  HPALETTE palette = GduCreateScreenPalette(screen, 0, nullptr);
  EXPECT_NE(nullptr, palette);
  if (palette) DeleteObject(palette);
  EXPECT_EQ(nullptr, GduCreateScreenPalette(screen, 1, nullptr));
  ReleaseDC(nullptr, screen);
  GdiSetScreenFormat(640, 480, 24);
  screen = GetDC(nullptr);
  EXPECT_EQ(0, GduPaletteSize(screen));
  // The variables still hold 6 and 20 from above, so the zeros below show that the call clears
  // them even when there is no cube.
  EXPECT_EQ(0, GduColourCubeSize(screen, &side, &greys));
  EXPECT_EQ(0, side);
  EXPECT_EQ(0, greys);
  EXPECT_EQ(nullptr, GduCreateScreenPalette(screen, 0, nullptr));
  ReleaseDC(nullptr, screen);
}

TEST_F(PaletteTest, DitherOfAMixedColourNamesTwoCubeEntries) {
  BYTE bits[236];
  ASSERT_EQ(1, GduBuildDitherBits(RGB(128, 0, 255), 6, 20, bits));
  // The 40-byte header is followed by 64 two-byte palette indices, low byte first; the pixels
  // start at byte 168.
  auto entry = [&](int i) { return bits[40 + 2 * i] | bits[41 + 2 * i] << 8; };
  // Cube levels are 51 apart and an entry is 36 * red + 6 * green + blue. Red 128 falls between
  // levels 2 and 3, with blue at 5, which gives 77 and 113 in equal shares.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(113, entry(i)) << i;
  for (int i = 32; i < 64; ++i) EXPECT_EQ(77, entry(i)) << i;
  const BYTE* pixels = bits + 40 + 128;
  std::vector<int> row;
  // Compares the entries the pixels lead to, not the raw pixel values, as several values name the
  // same entry.
  for (int x = 0; x < 8; ++x) row.push_back(entry(pixels[x]));
  EXPECT_EQ((std::vector<int>{113, 77, 113, 77, 113, 77, 113, 77}), row);
  // Greys dither over the grey ramp that follows the cube.
  ASSERT_EQ(1, GduBuildDitherBits(RGB(100, 100, 100), 6, 20, bits));
  // The greys begin at 6 * 6 * 6 = 216.
  for (int i = 0; i < 64; ++i) EXPECT_GE(entry(i), 216) << i;
  // Pure colours take a solid brush.
  EXPECT_EQ(0, GduBuildDitherBits(RGB(255, 0, 255), 6, 20, bits));
}

TEST_F(PaletteTest, BrushIsAPatternOnPaletteDisplaysAndSolidElsewhere) {
  GdiSetScreenFormat(640, 480, 8);
  {
    MemoryDC m(8, 8);
    HBRUSH b = GduCreateDitherBrush(m.surface, RGB(128, 0, 255), 0, 0);
    ASSERT_NE(nullptr, b);
    LOGBRUSH lb{};
    GetObjectA(b, sizeof lb, &lb);
    EXPECT_NE(UINT(BS_SOLID), lb.lbStyle);
    DeleteObject(b);
    // A nonzero third argument yields no brush here, while a nonzero fourth one forces a solid
    // brush.
    EXPECT_EQ(nullptr, GduCreateDitherBrush(m.surface, RGB(128, 0, 255), 1, 0));
    HBRUSH plain = GduCreateDitherBrush(m.surface, RGB(128, 0, 255), 0, 1);
    GetObjectA(plain, sizeof lb, &lb);
    EXPECT_EQ(UINT(BS_SOLID), lb.lbStyle);
    DeleteObject(plain);
  }
  GdiSetScreenFormat(640, 480, 24);
  MemoryDC m(8, 8);
  HBRUSH b = GduCreateDitherBrush(m.surface, RGB(128, 0, 255), 0, 0);
  LOGBRUSH lb{};
  GetObjectA(b, sizeof lb, &lb);
  EXPECT_EQ(UINT(BS_SOLID), lb.lbStyle);
  // Without a palette the colour must come through exactly, not as a nearby cube level.
  EXPECT_EQ(RGB(128, 0, 255), lb.lbColor);
  DeleteObject(b);
}

}  // namespace
