// Stretched DIBs of both metafile kinds on a raster device: the picture
// covers exactly the destination rectangle the record names, whatever the
// DIB's size against it.
#include <gtest/gtest.h>

#include <algorithm>

#include "color/clrmodel.h"
#include "metarecorder.h"
#include "players/metaplay.h"
#include "raster/rbbitmap.h"
#include "raster/rbdraw.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"
#include "tests/support/testsupport.h"

using namespace metatest;

namespace {

// A page of 400 x 300 pixels at ten design units a pixel, the target being
// the device's logical rectangle.
constexpr int kWidth = 400, kHeight = 300, kUnit = 10;

struct Box {
  int left = kWidth, top = kHeight, right = -1, bottom = -1;  // inclusive pixels, y down
};

// Plays a metafile image into the page and answers the box of the pixels
// that are not white.
Box Covered(const Bytes& image, bool wmf) {
  UdxStartup();
  UdxRasterParams p{};
  p.create = 1;
  p.kind = 4;
  p.width = kWidth;
  p.height = kHeight;
  p.xResolution = p.yResolution = 96;
  p.right = kWidth * kUnit - 1;
  p.top = kHeight * kUnit - 1;
  UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  Box box;
  EXPECT_NE(device, nullptr);
  if (!device) return box;
  const RECT target{0, p.top, p.right, 0};
  HGLOBAL block = Block(image);
  EXPECT_EQ(wmf ? WmfPlayMemory(device, block, &target, 0) : EmfPlayMemory(device, block, &target, 0), 0);
  GlobalFree(block);
  UdxDestroyDevice(device);
  if (p.bitmap) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        ColourRecord c{};
        RasterReadPixel(&c, p.bitmap, x, kHeight - 1 - y);  // rows bottom first
        if (c.c[0] > 200 && c.c[1] > 200 && c.c[2] > 200) continue;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
    RasterFreeBitmap(p.bitmap);
  }
  UdxShutdown();
  return box;
}

// A WMF whose window is the page (400 x 300) with one META_STRETCHDIB.
Bytes WmfStretchDib(int x, int y, int w, int h, int dibW, int dibH) {
  std::vector<Wmr> records = {
      {0x020B, {0, 0}},      // window origin
      {0x020C, {300, 400}},  // window extent (y, x)
      // rop (low, high), usage, source height, width, y, x, destination
      // height, width, y, x, then the DIB.
      {0x0F43, {0x0020, 0x00CC, 0, dibH, dibW, 0, 0, h, w, y, x}, Dib24(dibW, dibH)},
  };
  return WmfImage(records);
}

// An EMF whose bounds are the page with one EMR_STRETCHDIBITS.
Bytes EmfStretchDib(int x, int y, int w, int h, int dibW, int dibH) {
  const Bytes dib = Dib24(dibW, dibH);
  Bytes image = EmfImage({{81,
                           {0, 0, 0, 0, x, y, 0, 0, dibW, dibH, 80, 40, 120, static_cast<int32_t>(dib.size() - 40), 0,
                            0x00CC0020, w, h},
                           dib}});
  Put32(image, 8, 0);
  Put32(image, 12, 0);
  Put32(image, 16, kWidth);
  Put32(image, 20, kHeight);
  return image;
}

TEST(MetaBitmaps, StretchedDibsCoverTheirDestination) {
  struct Row {
    int x, y, w, h, dibW, dibH;
  };
  const Row rows[] = {
      {80, 60, 240, 180, 4, 4},  // 60 pixels a source pixel, 45 high
      {10, 20, 100, 50, 2, 2},
      {200, 100, 37, 91, 3, 7},
      {0, 0, 400, 300, 1, 1},
  };
  for (const Row& r : rows)
    for (bool wmf : {true, false}) {
      SCOPED_TRACE(testing::Message() << (wmf ? "WMF" : "EMF") << " to (" << r.x << ", " << r.y << ") size " << r.w
                                      << " x " << r.h << " from " << r.dibW << " x " << r.dibH);
      const Bytes image = wmf ? WmfStretchDib(r.x, r.y, r.w, r.h, r.dibW, r.dibH)
                              : EmfStretchDib(r.x, r.y, r.w, r.h, r.dibW, r.dibH);
      const Box b = Covered(image, wmf);
      // Within a pixel of the destination (the page maps 400 units onto
      // 3999 design units).
      EXPECT_NEAR(b.left, r.x, 1);
      EXPECT_NEAR(b.top, r.y, 1);
      EXPECT_NEAR(b.right, r.x + r.w - 1, 1);
      EXPECT_NEAR(b.bottom, r.y + r.h - 1, 1);
    }
}

// A packed 32-bit BI_RGB DIB of 2 x 2 pixels: bottom row blue then green,
// top row red then all four bytes 0 (each pixel blue, green, red, unused).
Bytes Dib32Quadrants() {
  Bytes b(40, 0);
  Put32(b, 0, 40);
  Put32(b, 4, 2);
  Put32(b, 8, 2);
  Put16(b, 12, 1);
  Put16(b, 14, 32);
  for (uint8_t v : {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0}) b.push_back(v);
  return b;
}

struct Page {
  std::vector<ColourRecord> pixels;  // top row first
  ColourRecord At(int x, int y) const { return pixels[(size_t)y * kWidth + x]; }
};

// Plays an image into the page from a file of its bytes, or from memory.
Page Played(const Bytes& image, bool wmf, bool fromFile) {
  Page page;
  UdxStartup();
  UdxRasterParams p{};
  p.create = 1;
  p.kind = 4;
  p.width = kWidth;
  p.height = kHeight;
  p.xResolution = p.yResolution = 96;
  p.right = kWidth * kUnit - 1;
  p.top = kHeight * kUnit - 1;
  UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  EXPECT_NE(device, nullptr);
  if (!device) return page;
  const RECT target{0, p.top, p.right, 0};
  if (fromFile) {
    testsupport::ScratchDir dir;
    const std::string path = dir.file(wmf ? "picture.wmf" : "picture.emf");
    testsupport::WriteFileBytes(path, std::string(image.begin(), image.end()));
    EXPECT_EQ(MetaPlayFile(device, path.c_str(), &target, 0), 0);
  } else {
    HGLOBAL block = Block(image);
    EXPECT_EQ(wmf ? WmfPlayMemory(device, block, &target, 0) : EmfPlayMemory(device, block, &target, 0), 0);
    GlobalFree(block);
  }
  UdxDestroyDevice(device);
  if (p.bitmap) {
    page.pixels.resize((size_t)kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) RasterReadPixel(&page.pixels[(size_t)y * kWidth + x], p.bitmap, x, kHeight - 1 - y);
    RasterFreeBitmap(p.bitmap);
  }
  UdxShutdown();
  return page;
}

// A 32-bit BI_RGB picture in a metafile read from a file (as other programs
// write them: META_STRETCHDIB, EMR_STRETCHDIBITS) draws its blue, green and
// red bytes; the same record played from memory keeps the engine's reading
// of a 32-bit DIB as CMYK (four zero bytes: no ink, white).
TEST(MetaBitmaps, ThirtyTwoBitPicturesFromAFileDrawTheirColours) {
  const Bytes dib = Dib32Quadrants();
  const Bytes wmf = WmfImage({{0x020B, {0, 0}},
                              {0x020C, {300, 400}},
                              {0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 180, 240, 60, 80}, dib}});
  Bytes emf = EmfImage({{81, {0, 0, 0, 0, 80, 60, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 240, 180}, dib}});
  Put32(emf, 8, 0);
  Put32(emf, 12, 0);
  Put32(emf, 16, kWidth);
  Put32(emf, 20, kHeight);
  struct Spot {
    int x, y;
    int red, green, blue;
  };
  // The quadrants of the destination (80, 60) 240 x 180, top row first.
  const Spot spots[] = {{140, 105, 255, 0, 0}, {260, 105, 0, 0, 0}, {140, 195, 0, 0, 255}, {260, 195, 0, 255, 0}};
  for (bool isWmf : {true, false}) {
    SCOPED_TRACE(isWmf ? "WMF" : "EMF");
    const Page page = Played(isWmf ? wmf : emf, isWmf, true);
    ASSERT_FALSE(page.pixels.empty());
    for (const Spot& s : spots) {
      const ColourRecord c = page.At(s.x, s.y);
      // The record's colour bytes run blue, green, red.
      EXPECT_NEAR(c.c[2], s.red, 2) << s.x << "," << s.y;
      EXPECT_NEAR(c.c[1], s.green, 2) << s.x << "," << s.y;
      EXPECT_NEAR(c.c[0], s.blue, 2) << s.x << "," << s.y;
    }
    const Page memory = Played(isWmf ? wmf : emf, isWmf, false);
    ASSERT_FALSE(memory.pixels.empty());
    const ColourRecord none = memory.At(260, 105);
    EXPECT_GT(std::min({none.c[0], none.c[1], none.c[2]}), 200);
  }
}

}  // namespace
