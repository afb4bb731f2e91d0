// The raster device's chain under a clip it cannot take itself (a band):
// the clip filter emulates it for long filled paths and for bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gdiutils/gdufill.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"
#include "tests/udxutils/rasterdev/rasterfix.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxrasterdev.h"
#include "udxutils/udxrecords.h"

using namespace rasterfix;

namespace {

const Rgb kWhite{255, 255, 255};
const Rgb kRed{255, 0, 0};
const Rgb kBlue{0, 0, 255};

UdxRasterDevice* BackEnd(UdxDeviceHandle* h) { return dynamic_cast<UdxRasterDevice*>(h->FindLast()); }

UdxClipFilter* ClipOf(UdxDeviceHandle* h) {
  for (UdxDevice* d = h; d; d = d->Next())
    if (auto* c = dynamic_cast<UdxClipFilter*>(d)) return c;
  return nullptr;
}

// A raster chain on a white 40 x 40 bitmap, `unit` logical units a pixel.
struct Chain {
  UdxRasterParams p;
  UdxDeviceHandle* h = nullptr;
  explicit Chain(int unit = 1) : p(Create(4, 40, 40, unit)) {
    h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
    if (!h) return;
    const ColourRecord white = Colour(255, 255, 255);
    BackEnd(h)->Clear(0, &white);
  }
  ~Chain() {
    if (h) UdxDestroyDevice(h);
    if (p.bitmap) RasterFreeBitmap(p.bitmap);
  }
  // The rows low to high (y up) as a band the raster device refuses.
  void Band(int low, int high) {
    UdxClipRegion band{};
    band.kind = UDX_CLIP_YRANGE;
    band.low = low;
    band.high = high;
    ASSERT_EQ(UdxAddClipRegion(h, &band, 0), 0);
    ASSERT_EQ(ClipOf(h)->IsClipped(), 1) << "the band is not emulated";
  }
  const RasterBitmap* Bits() { return BackEnd(h)->Bitmap(); }
  int Count(const Rgb& c) {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) n += Pixel(Bits(), x, y) == c;
    return n;
  }
};

// The path clipper works to about two logical units: the circles are drawn
// at 64 units a pixel.
constexpr int kUnit = 64;

void Circle(int nodes, std::vector<POINT>* points, std::vector<BYTE>* types) {
  std::vector<POINT> corners;
  for (int i = 0; i < nodes - 1; ++i) {
    const double a = 2 * M_PI * i / (nodes - 1);
    corners.push_back(POINT{LONG(std::lround(kUnit * (20 + 15 * std::cos(a)))),
                            LONG(std::lround(kUnit * (20 + 15 * std::sin(a))))});
  }
  Polygon(corners, points, types);
  (*types)[0] = 0x08;  // a closed move-to, as built paths begin
}

FillRecord RedFill() {
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  const ColourRecord red = Colour(255, 0, 0);
  ClrRecordStore(&red, fill.bytes + FILL_OFF_UNIFORM_COLOUR);
  return fill;
}

}  // namespace

// A filled circle of 2,500 nodes (beyond what the weld takes at once)
// draws under the emulated band as the same circle of 100 nodes does.
TEST(ClipEmulation, LongFilledPathDrawsLikeAShortOne) {
  FillRecord fill = RedFill();
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  const RECT bounds{5 * kUnit, 35 * kUnit, 35 * kUnit, 5 * kUnit};
  int reference = 0;
  for (int nodes : {100, 2500}) {
    Chain c(kUnit);
    ASSERT_NE(c.h, nullptr);
    c.Band(12 * kUnit, 28 * kUnit);
    std::vector<POINT> points;
    std::vector<BYTE> types;
    Circle(nodes, &points, &types);
    ASSERT_EQ(points.size(), size_t(nodes));
    ASSERT_EQ(UdxDrawPath(c.h, &style, nodes, points.data(), types.data(), &bounds, nullptr), 0) << nodes;
    WritePng(c.Bits(), "clipemul_circle_" + std::to_string(nodes) + ".png");
    EXPECT_EQ(Pixel(c.Bits(), 20, 20), kRed) << nodes;
    EXPECT_EQ(Pixel(c.Bits(), 8, 20), kRed) << nodes;
    EXPECT_EQ(Pixel(c.Bits(), 20, 8), kWhite) << nodes;   // inside the circle, below the band
    EXPECT_EQ(Pixel(c.Bits(), 20, 32), kWhite) << nodes;  // above it
    const int red = c.Count(kRed);
    if (nodes == 100) {
      reference = red;
      EXPECT_GT(red, 400);
    } else {
      EXPECT_NEAR(red, reference, 20);
    }
  }
}

// A bitmap drawn under the band shows only the rows inside it, in place.
TEST(ClipEmulation, BitmapUnderAnEmulatedBandIsClipped) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, 8, 8, 0, 0);
  RasterFillBits(b, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* px = RasterPixelAddress(b, x, y);
      px[0] = x < 4 ? 0 : 255;
      px[1] = 0;
      px[2] = x < 4 ? 255 : 0;
    }
  ImageObject* image = ImgCreateFromBitmap(b);
  RasterFreeBitmap(b);
  ASSERT_NE(image, nullptr);
  const RECT rect{8, 32, 32, 8};
  {
    Chain c;
    ASSERT_NE(c.h, nullptr);
    c.Band(16, 24);
    ASSERT_EQ(UdxDrawBitmap(c.h, nullptr, image, 3, &rect, nullptr, &rect, 0, 0), 0);
    WritePng(c.Bits(), "clipemul_bitmap.png");
    EXPECT_EQ(Pixel(c.Bits(), 12, 20), kRed);
    EXPECT_EQ(Pixel(c.Bits(), 28, 20), kBlue);
    for (int x : {12, 28}) {
      EXPECT_EQ(Pixel(c.Bits(), x, 11), kWhite) << x;  // the image's rows below the band
      EXPECT_EQ(Pixel(c.Bits(), x, 29), kWhite) << x;  // and above it
    }
    // The band's rows of the image, nothing outside it.
    EXPECT_NEAR(c.Count(kRed) + c.Count(kBlue), 24 * 8, 2 * 24);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (y < 15 || y > 25) EXPECT_EQ(Pixel(c.Bits(), x, y), kWhite) << x << "," << y;
  }
  {
    // The same call without the clip draws the whole image.
    Chain c;
    ASSERT_NE(c.h, nullptr);
    ASSERT_EQ(UdxDrawBitmap(c.h, nullptr, image, 3, &rect, nullptr, &rect, 0, 0), 0);
    EXPECT_EQ(Pixel(c.Bits(), 12, 11), kRed);
    EXPECT_EQ(Pixel(c.Bits(), 28, 29), kBlue);
  }
  ImgRelease(image);
}
