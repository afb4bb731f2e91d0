// The raster engine's colours in the started program: CMYK and RGB pictures
// converted by the engine come out as the colour library (and its colour
// management) converts them, and a colour the library cannot convert gives
// the whole empty record, never what the caller's record held before.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "appfixture.h"
#include "color/clrhooks.h"
#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbconvert.h"
#include "raster/rbhooks.h"

namespace apptest {
namespace {

class RasterColourTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start(app_));
  }
  void TearDown() override {
    ClrSetCmsHooks(nullptr);
    Stop(app_);
    AppTest::TearDown();
  }
  CVexaApp app_;
};

// A colour management that inverts every byte, so that its use is seen.
int InvertRows(ClrTransformSet*, BYTE* out, const BYTE* in, int width, int rows, int inBytes, int outBytes) {
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < outBytes; ++k) out[(r * width + x) * outBytes + k] = BYTE(255 - in[(r * width + x) * inBytes + (k % inBytes)]);
  return 1;
}

struct Bitmap {
  explicit Bitmap(RasterBitmap* b) : b(b) {}
  ~Bitmap() { RasterFreeBitmap(b); }
  RasterBitmap* b;
};

TEST_F(RasterColourTest, PicturesConvertedByTheEngineGetTheColourLibrarysColours) {
  constexpr int kWidth = 5, kHeight = 3;
  Bitmap cmyk(RasterCreateBitmap(RASTER_CMYK, kWidth, kHeight, 0, 0));
  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, kWidth, kHeight, 0, 0));
  Bitmap back(RasterCreateBitmap(RASTER_CMYK, kWidth, kHeight, 0, 0));
  ASSERT_TRUE(cmyk.b && rgb.b && back.b);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = RasterPixelAddress(cmyk.b, x, y);
      const uint8_t v[4] = {uint8_t(40 * x), uint8_t(60 * y), uint8_t(25 * (x + y)), uint8_t(x == y ? 90 : 0)};
      std::memcpy(p, v, 4);
    }
  // The plain conversion of the colour library, pixel by pixel.
  ASSERT_EQ(RasterConvertBitmap(nullptr, rgb.b, 0, 0, cmyk.b, 0, 0, kWidth, kHeight), 1);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      BYTE expect[4] = {};
      ClrPlainCmykToRgbRows(expect, RasterPixelAddress(cmyk.b, x, y), 1, 1);
      EXPECT_EQ(std::memcmp(RasterPixelAddress(rgb.b, x, y), expect, 3), 0) << x << "," << y;
    }
  ASSERT_EQ(RasterConvertBitmap(nullptr, back.b, 0, 0, rgb.b, 0, 0, kWidth, kHeight), 1);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      BYTE expect[4] = {};
      ClrPlainRgbToCmykRows(expect, RasterPixelAddress(rgb.b, x, y), 1, 1);
      EXPECT_EQ(std::memcmp(RasterPixelAddress(back.b, x, y), expect, 4), 0) << x << "," << y;
    }

  // With a colour profile in use, the rows go through its transforms.
  ClrCmsHooks cms{};
  cms.cmykToRgbRows = [](ClrTransformSet* s, BYTE* out, const BYTE* in, int w, int r) {
    return InvertRows(s, out, in, w, r, 4, 3);
  };
  cms.rgbToCmykRows = [](ClrTransformSet* s, BYTE* out, const BYTE* in, int w, int r) {
    return InvertRows(s, out, in, w, r, 3, 4);
  };
  ClrSetCmsHooks(&cms);
  ASSERT_EQ(RasterConvertBitmap(nullptr, rgb.b, 0, 0, cmyk.b, 0, 0, kWidth, kHeight), 1);
  const uint8_t* in = RasterPixelAddress(cmyk.b, 3, 1);
  const uint8_t* out = RasterPixelAddress(rgb.b, 3, 1);
  EXPECT_EQ(out[0], 255 - in[0]);
  EXPECT_EQ(out[2], 255 - in[2]);
  ASSERT_EQ(RasterConvertBitmap(nullptr, back.b, 0, 0, rgb.b, 0, 0, kWidth, kHeight), 1);
  EXPECT_EQ(RasterPixelAddress(back.b, 3, 1)[1], 255 - out[1]);
}

TEST_F(RasterColourTest, EveryConversionWritesTheWholeRecord) {
  const ColourRecord red = ClrMakeRgb(255, 0, 0);
  ColourRecord spot{};
  spot.model = CLR_MODEL_PALINDEX;  // a palette index is never converted
  spot.paletteType = PAL_TYPE_CUSTOM;
  spot.c[0] = 7;
  struct Case {
    const ColourRecord* in;
    int model;
    bool converted;
  } cases[] = {
      {&red, CLR_MODEL_HSB, true},
      {&red, CLR_MODEL_CMYK, true},
      {&red, CLR_MODEL_GREY, true},
      {&red, 10, false},  // not a model the library converts into
      {&spot, CLR_MODEL_RGB, false},
  };
  for (const Case& c : cases) {
    ColourRecord out;
    std::memset(&out, 0x5A, sizeof out);
    RasterHookConvert(&out, c.model, c.in);
    if (c.converted) {
      ColourRecord expect{};
      ClrConvert(&expect, c.model, c.in);
      EXPECT_EQ(out.model, c.model);
      EXPECT_EQ(std::memcmp(out.c, expect.c, sizeof out.c), 0) << c.model;
    } else {
      EXPECT_EQ(out.model, CLR_MODEL_NONE) << c.model;
      EXPECT_EQ(out.paletteType, PAL_TYPE_CUSTOM) << c.model;
      EXPECT_EQ(out.reserved, 0u) << c.model;
      for (uint8_t b : out.c) EXPECT_EQ(b, 0) << c.model;
    }
  }
}

}  // namespace
}  // namespace apptest
