// The raster engine's polygon fill with the program started: its colour
// library stands behind the engine's colour conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "appfixture.h"
#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbdrawint.h"
#include "raster/rbfill.h"

namespace apptest {
namespace {

class RasterFillStartedTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start(app_));
  }
  void TearDown() override {
    Stop(app_);
    AppTest::TearDown();
  }
  CVexaApp app_;
};

// With the program started (its colour library behind the raster engine),
// an opaque star of many spikes filled by the engine paints the pixels of
// the walk that paints every edge pixel and inside span on its own, under
// both rules.
TEST_F(RasterFillStartedTest, TheStarFillPaintsWhatThePixelWalkPaints) {
  const int n = 160;
  std::vector<RasterPoint> star;
  for (int i = 0; i < 300; ++i) {
    const double a = 2 * M_PI * ((i * 7) % 300) / 300, r = (i & 1) ? 9 : 90;
    star.push_back({static_cast<int32_t>(n / 2 + r * std::cos(a)), static_cast<int32_t>(n / 2 + r * std::sin(a))});
  }
  ColourRecord ink{};
  ink.model = CLR_MODEL_RGB;
  ink.paletteType = PAL_TYPE_CUSTOM;
  ink.c[0] = 90;
  ink.c[1] = 30;
  ink.c[2] = 200;
  for (int rule : {0, 1}) {
    RasterContext* c = RasterCreateContext();
    ASSERT_NE(c, nullptr);
    RasterFreeFill(RasterSetFillStyle(
        c, RasterCreateFill(FILL_UNIFORM, 1, 1, &ink, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr, rule)));
    RasterBitmap* filled = RasterCreateBitmap(RASTER_RGB, n, n, 0, 0);
    RasterBitmap* walked = RasterCreateBitmap(RASTER_RGB, n, n, 0, 0);
    ASSERT_TRUE(filled && walked);
    RasterFillBits(filled, 0xEE);
    RasterFillBits(walked, 0xEE);
    EXPECT_EQ(RasterPolygon(c, filled, star.data(), static_cast<int>(star.size())), 1);
    EXPECT_EQ(RasterFillPolygonPixelsEx(c, walked, star.data(), static_cast<int>(star.size()), nullptr, 0, rule, true), 1);
    size_t inked = 0, differ = 0;
    for (int y = 0; y < n; ++y) {
      const uint8_t* a = RasterPixelAddress(filled, 0, y);
      const uint8_t* b = RasterPixelAddress(walked, 0, y);
      differ += std::memcmp(a, b, static_cast<size_t>(n) * 3) != 0;
      for (int x = 0; x < n; ++x) inked += a[3 * x] != 0xEE;
    }
    EXPECT_EQ(differ, 0u) << "rule " << rule;
    EXPECT_GT(inked, size_t(n) * n / 10) << "rule " << rule;
    RasterFreeBitmap(filled);
    RasterFreeBitmap(walked);
    RasterFreeContext(c);
  }
}

}  // namespace
}  // namespace apptest
