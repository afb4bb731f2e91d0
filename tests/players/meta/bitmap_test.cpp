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

}  // namespace
