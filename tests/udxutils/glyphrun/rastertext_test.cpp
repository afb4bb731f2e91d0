// Text on the raster device: glyphs through the memory surface, each run
// on a cleared surface.
#include <gtest/gtest.h>

#include "gdiutils/gdufill.h"
#include "tests/fontman/fmfixture.h"
#include "tests/udxutils/rasterdev/rasterfix.h"
#include "udxutils/udxrasterdev.h"

using namespace rasterfix;

namespace {

class RasterTextTest : public FontManagerTest {
 protected:
  static FillRecord Uniform(int r, int g, int b) {
    FillRecord fill{};
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
    const ColourRecord c = Colour(r, g, b);
    ClrRecordStore(&c, fill.bytes + 4);
    return fill;
  }
  // Counts pixels of the colour in the pixel columns [x0, x1).
  static int Count(const RasterBitmap* b, Rgb c, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < b->height; ++y)
      for (int x = x0; x < x1; ++x) n += Pixel(b, x, y) == c;
    return n;
  }
};

// 2,540 units a pixel (100 dpi); 72 pt text is 100 pixels high.
TEST_F(RasterTextTest, TwoRunsInOneGroupDoNotShareGlyphs) {
  UdxRasterParams p = Create(4, 300, 150, 2540);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  UdxRasterDevice* d = dynamic_cast<UdxRasterDevice*>(h->FindLast());
  FillRecord red = Uniform(255, 0, 0), blue = Uniform(0, 0, 255);
  UdxStyle style{&red, nullptr, nullptr, 0, 0};
  const RECT bounds{p.left, p.top, p.right, p.bottom};
  ASSERT_EQ(d->BeginTextGroup(&style, nullptr, &bounds), 0);
  ASSERT_EQ(d->SetCharStyle(nullptr, sans_, FM_STYLE_REGULAR, 254000, 0), 0);
  const uint16_t a = 'A', g = 'g';
  const POINT first{20 * 2540, 40 * 2540}, second{170 * 2540, 40 * 2540};
  EXPECT_EQ(d->DrawChars(1, &a, &first), 0);
  style.fill = &blue;
  ASSERT_EQ(d->BeginTextGroup(&style, nullptr, &bounds), 0);
  ASSERT_EQ(d->SetCharStyle(nullptr, sans_, FM_STYLE_REGULAR, 254000, 0), 0);
  EXPECT_EQ(d->DrawChars(1, &g, &second), 0);
  EXPECT_EQ(d->EndTextGroup(), 0);
  RasterBitmap* b = d->Bitmap();
  WritePng(b, "raster_text_runs.png");
  const int redLeft = Count(b, Rgb{255, 0, 0}, 0, 150), blueLeft = Count(b, Rgb{0, 0, 255}, 0, 150);
  const int blueRight = Count(b, Rgb{0, 0, 255}, 150, 300), redRight = Count(b, Rgb{255, 0, 0}, 150, 300);
  EXPECT_GT(redLeft, 500);
  EXPECT_GT(blueRight, 500);
  // The second run did not pick up the first run's glyph, nor the first
  // run's colour the second glyph.
  EXPECT_EQ(blueLeft, 0);
  EXPECT_EQ(redRight, 0);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}

}  // namespace
