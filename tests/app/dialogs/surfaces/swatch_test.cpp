// The surface swatch, read from the pixels of a 32-bit DIB section: the
// colour steps between the keys, the circles about the top-right corner,
// the sphere mask of bitmap 131 and the highlight.
#include "tests/app/dialogs/surfaces/surffixture.h"

namespace {

class SwatchTest : public surftest::SurfTest {
 protected:
  void SetUp() override {
    SurfTest::SetUp();
    screen_ = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen_);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 40;
    info.bmiHeader.biHeight = -40;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, (void**)&bits_, nullptr, 0);
    ASSERT_NE(bitmap_, nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    ReleaseDC(nullptr, screen_);
    SurfTest::TearDown();
  }
  // Blue, green, red of the swatch pixel (x, y) painted at (4, 4).
  std::array<int, 3> At(int x, int y) const {
    const uint8_t* p = bits_ + ((y + 4) * 40 + (x + 4)) * 4;
    return {p[0], p[1], p[2]};
  }
  void Paint(const uint8_t* highlight) { SwatchPaint(dc_, 4, 4, 0, keys_, highlight); }

  HDC screen_ = nullptr, dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint8_t* bits_ = nullptr;
  // Red 0 to 255 in the first pair, then green 0 to 100 in the second.
  uint8_t keys_[5][4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 100, 255, 0}, {0, 100, 255, 0}, {0, 100, 255, 0}};
};

TEST_F(SwatchTest, TheFirstPairGivesRedStepsInTheOuterRings) {
  Paint(nullptr);
  // Pixels on the diagonal from the top-right corner, by their distance
  // from it: 34.6 (the first two circles, colour 1), 33.2 (colour 2), 30.4
  // (colour 3), 29.0 (colour 4).
  struct Case {
    int x, y, red;
  } cases[] = {{7, 24, 63}, {8, 23, 126}, {10, 21, 189}, {11, 20, 252}};
  for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), (std::array<int, 3>{0, 0, c.red})) << c.x << "," << c.y;
}

TEST_F(SwatchTest, TheCentreHasColourSevenAndTheMaskKeepsTheOutsideWhite) {
  Paint(nullptr);
  // Colour 7: the second pair's third step, green 100 / 4 * 3.
  EXPECT_EQ(At(16, 16), (std::array<int, 3>{0, 75, 255}));
  for (auto [x, y] : {std::pair{0, 0}, {31, 31}, {0, 31}, {31, 0}, {16, 0}, {0, 16}})
    EXPECT_EQ(At(x, y), (std::array<int, 3>{255, 255, 255})) << x << "," << y;
  // Nothing is drawn outside the square.
  EXPECT_EQ(At(32, 16), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(At(-1, 16), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(SwatchTest, TheHighlightTakesFourPixelsOrWhite) {
  const uint8_t highlight[3] = {10, 20, 30};
  Paint(highlight);
  for (auto [x, y] : {std::pair{20, 9}, {20, 10}, {21, 9}, {21, 10}})
    EXPECT_EQ(At(x, y), (std::array<int, 3>{10, 20, 30})) << x << "," << y;
  EXPECT_NE(At(22, 9), (std::array<int, 3>{10, 20, 30}));
  Paint(nullptr);
  for (auto [x, y] : {std::pair{20, 9}, {20, 10}, {21, 9}, {21, 10}})
    EXPECT_EQ(At(x, y), (std::array<int, 3>{255, 255, 255})) << x << "," << y;
}

TEST_F(SwatchTest, TheLibraryHookPaintsTheSameSwatch) {
  SrfLibInstallHooks();
  uint8_t colours[6][3] = {{0, 0, 0}, {0, 0, 255}, {0, 100, 255}, {0, 100, 255}, {0, 100, 255}, {1, 2, 3}};
  gSrfLibHooks.paintSwatch(dc_, 4, 4, colours);
  EXPECT_EQ(At(16, 16), (std::array<int, 3>{0, 75, 255}));
  EXPECT_EQ(At(20, 9), (std::array<int, 3>{1, 2, 3}));
}

}  // namespace
