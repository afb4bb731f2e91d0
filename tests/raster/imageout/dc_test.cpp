// Placed pictures on device contexts: placement, crop, turning, the direct
// printer path, the tile order and the state the DC is left in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "color/clrcms.h"
#include "color/palmain.h"
#include "platform/gdi/drawcalls.h"
#include "platform/gdi/wingdi.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdisplay.h"
#include "raster/rbhooks.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"
#include "raster/rbxform.h"
#include "suite/runtime/surface.h"
#include "tests/raster/display/fixture.h"
#include "tests/raster/rasterfixture.h"

using rastertest::Bitmap;
using rastertest::Row;

namespace {

RasterBitmap* Picture(int w, int h) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, w, h, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = Row(b, y) + 3 * x;
      p[0] = static_cast<uint8_t>(x * 6);
      p[1] = static_cast<uint8_t>(y * 8);
      p[2] = static_cast<uint8_t>(100 + x + y);
    }
  return b;
}

// A 24-bit memory DC of w x h whose surface maps design y up onto device
// rows, design (0, 0) at the bottom-left pixel.
struct Screen {
  std::unique_ptr<disptest::Canvas> canvas;  // null on a printer
  HDC dc;
  int w, h;
  DrawSurface* surface;
  RasterDisplay* display;
  ClrTransformSet set{};
  PaletteContext pc{};
  ImageOutputTarget target{};
  Screen(int width, int height, HDC printer = nullptr) : w(width), h(height) {
    GdiSetScreenFormat(640, 480, 24);
    display = RasterCreateDisplay();
    if (!printer) canvas = std::make_unique<disptest::Canvas>(width, height, 7);
    dc = printer ? printer : canvas->dc;
    surface = SurfWrapDC(dc);
    SurfSetMapMode(surface, MM_ANISOTROPIC);
    SurfSetWindowExt(surface, 1, 1, nullptr);
    SurfSetViewportExt(surface, 1, -1, nullptr);
    SurfSetViewportOrg(surface, 0, h - 1, nullptr);
    pc.displayRecord = display;
    pc.transformSet = &set;
    target.surface = surface;
    target.paletteContext = &pc;
  }
  ~Screen() {
    SurfUnwrapDC(surface);
    RasterFreeDisplay(display);
  }
  // Blue, green, red at design (x, y).
  const uint8_t* At(int x, int y) const { return canvas->At(x, h - 1 - y); }
};

bool Same(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

int g_progressCalls = 0;
int StopAtOnce(int32_t) { return ++g_progressCalls > 0; }
int DirectSetting(int) { return 1; }

}  // namespace

TEST(ImageOnDC, OneDesignUnitPerPixelShowsThePictureAndTheCropReadsItsHalf) {
  Bitmap b(Picture(40, 30));
  ImageObject* o = ImgCreateFromBitmap(b);
  ASSERT_NE(o, nullptr);
  for (int half = 0; half < 2; ++half) {
    Screen s(64, 48);
    const RasterRect placement{0, 29, 39, 0}, crop{0, 29, 19, 0};
    EXPECT_EQ(ImgRenderToDC(&s.target, o, &placement, nullptr, half ? &crop : nullptr, 0, nullptr, nullptr), 0);
    int wrong = 0, drawnRight = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        if (half && x >= 20) {
          if (s.At(x, y)[0] != 7) ++drawnRight;
          continue;
        }
        if (!Same(s.At(x, y), Row(b, y) + 3 * x)) {
          if (wrong < 4)
            ADD_FAILURE() << x << "," << y << " got " << int(s.At(x, y)[0]) << "/" << int(s.At(x, y)[1])
                          << " want " << int(Row(b, y)[3 * x]) << "/" << int(Row(b, y)[3 * x + 1]);
          ++wrong;
        }
      }
    EXPECT_EQ(wrong, 0) << half;
    EXPECT_EQ(drawnRight, 0);
    EXPECT_EQ(s.At(45, 10)[0], 7);  // outside the placement
  }
  ImgRelease(o);
}

TEST(ImageOnDC, AnEmptyClipDrawsNothingAndEveryCallLeavesTheDCAsItWas) {
  Bitmap b(Picture(20, 20));
  ImageObject* o = ImgCreateFromBitmap(b);
  Screen s(32, 32);
  const RasterRect placement{0, 19, 19, 0};
  const int mode = GetMapMode(s.dc);
  POINT wo, vo;
  GetWindowOrgEx(s.dc, &wo);
  GetViewportOrgEx(s.dc, &vo);
  SetBkColor(s.dc, 0x123456);
  HGDIOBJ brush = GetCurrentObject(s.dc, OBJ_BRUSH);
  const int variant = s.set.variant;
  ASSERT_EQ(ClrCmsGetVariantOverride(), 0);
  EXPECT_EQ(ImgRenderToDC(&s.target, o, &placement, nullptr, nullptr, 0, nullptr, nullptr), 0);
  IntersectClipRect(s.dc, 0, 0, 0, 0);
  GdiResetDrawCalls();
  EXPECT_EQ(ImgRenderToDC(&s.target, o, &placement, nullptr, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(GdiGetDrawCalls().stretchDIBits, 0u);
  EXPECT_EQ(ImgRenderToDC(&s.target, nullptr, &placement, nullptr, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetMapMode(s.dc), mode);
  POINT wo2, vo2;
  GetWindowOrgEx(s.dc, &wo2);
  GetViewportOrgEx(s.dc, &vo2);
  EXPECT_EQ(wo2.x, wo.x);
  EXPECT_EQ(vo2.y, vo.y);
  EXPECT_EQ(GetBkColor(s.dc), 0x123456u);
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BRUSH), brush);
  EXPECT_EQ(s.set.variant, variant);
  ImgRelease(o);
}

TEST(ImageOnDC, AQuarterTurnMatchesTheRotatedRenditionInsideItsEdgeBand) {
  Bitmap b(Picture(40, 30));
  ImageObject* o = ImgCreateFromBitmap(b);
  Screen s(80, 48);
  const RasterRect placement{30, 29, 69, 0};
  XfMatrix turn;
  XfSetIdentity(&turn);
  XfRotate(&turn, 90000000);
  EXPECT_EQ(ImgRenderToDC(&s.target, o, &placement, &turn, nullptr, 0, nullptr, nullptr), 0);
  // Turned about the crop's left-bottom corner (30, 0): design x 1..30,
  // y 0..39.
  RasterContext* c = RasterCreateContext();
  Bitmap turned(RasterRotateBitmap(c, b, 90, 0, nullptr));
  RasterFreeContext(c);
  ASSERT_EQ(turned->width, 30);
  ASSERT_EQ(turned->height, 40);
  int equal = 0, interior = 0;
  for (int y = 3; y < 37; ++y)
    for (int x = 3; x < 27; ++x) {
      ++interior;
      if (Same(s.At(1 + x, y), Row(turned, y) + 3 * x)) ++equal;
    }
  EXPECT_EQ(equal, interior);
  // The band along the edges and everything outside stay as they were.
  EXPECT_EQ(s.At(0, 20)[0], 7);
  EXPECT_EQ(s.At(40, 20)[0], 7);
  ImgRelease(o);
}

TEST(ImageOnDC, ScreenTilesRunFromTheTopRightLeftwardThenDown) {
  Bitmap b(Picture(400, 300));
  ImageObject* o = ImgCreateFromBitmap(b);
  Screen s(420, 320);
  const RasterRect placement{0, 299, 399, 0};
  ImgRenderToDC(&s.target, o, &placement, nullptr, nullptr, 0, nullptr, nullptr);
  const RasterRect* tiles = nullptr;
  int count = 0, steps = 0;
  ImgGetLastTiles(&tiles, &count, &steps);
  EXPECT_EQ(steps, 6);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(tiles[0].right, 415);
  EXPECT_EQ(tiles[0].top, 319);
  EXPECT_EQ(tiles[1].right, tiles[0].left - 1);
  EXPECT_EQ(tiles[3].top, tiles[0].bottom - 1);
  for (int i = 0; i < count; ++i) EXPECT_EQ(tiles[i].right - tiles[i].left + 1, 192);
  // A callback that asks to stop when it is first called ends the output
  // after that tile.
  g_progressCalls = 0;
  s.target.progress = StopAtOnce;
  ImgRenderToDC(&s.target, o, &placement, nullptr, nullptr, 0, nullptr, nullptr);
  ImgGetLastTiles(&tiles, &count, &steps);
  // Step 1 reports nothing yet; step 2 reports its fiftieths (50 x 1 / 6)
  // and the output stops after it.
  EXPECT_EQ(g_progressCalls, 8);
  EXPECT_EQ(count, 2);
  ImgRelease(o);
}

TEST(ImageOnDC, PrintersTakeOverlappingTilesOrTheWholePictureAtOnce) {
  Bitmap b(Picture(400, 300));
  ImageObject* o = ImgCreateFromBitmap(b);
  HDC printer = CreateDCA("PRINTER", "stand-in", nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  {
    Screen s(1240, 1754, printer);
    const RasterRect placement{100, 399, 499, 100};
    const RasterOutputHooks saved = RasterGetOutputHooks();
    GdiResetDrawCalls();
    ImgRenderToDC(&s.target, o, &placement, nullptr, nullptr, 0, nullptr, nullptr);
    const RasterRect* tiles = nullptr;
    int count = 0, steps = 0;
    ImgGetLastTiles(&tiles, &count, &steps);
    ASSERT_GT(count, 2);
    EXPECT_EQ(tiles[0].right - tiles[0].left + 1, 192);
    EXPECT_EQ(tiles[0].left - tiles[1].left, 160);
    EXPECT_GT(GdiGetDrawCalls().stretchDIBits, 2u);
    // With the direct setting on, one call prints the picture; mirrored it
    // is flipped left to right.
    RasterOutputHooks direct = saved;
    direct.pmGetIniInt = DirectSetting;
    RasterSetOutputHooks(&direct);
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
      XfMatrix flip;
      XfSetIdentity(&flip);
      flip.m[0] = -1;
      GdiResetDrawCalls();
      ImgRenderToDC(&s.target, o, &placement, mirrored ? &flip : nullptr, nullptr, 0, nullptr, nullptr);
      EXPECT_EQ(GdiGetDrawCalls().stretchDIBits, 1u) << mirrored;
    }
    // A printer without large bitmaps goes through the tiles again.
    GdiSetRasterCapsOffForTests(printer, RC_BITMAP64);
    GdiResetDrawCalls();
    ImgRenderToDC(&s.target, o, &placement, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_GT(GdiGetDrawCalls().stretchDIBits, 1u);
    RasterSetOutputHooks(&saved);
  }
  DeleteDC(printer);
  ImgRelease(o);
}

namespace {
int g_capacity = 0;
// A weld that keeps the caller's part as it is.
int KeepFirstPart(const POINT* points, const BYTE* types, int, int* bounds, int op, POINT* outPoints,
                  BYTE* outTypes, int capacity, int* outCount, int* ok) {
  g_capacity = capacity;
  if (op != 1 || bounds[1] > capacity) return *ok = 0;
  std::memcpy(outPoints, points, sizeof(POINT) * bounds[1]);
  std::memcpy(outTypes, types, static_cast<size_t>(bounds[1]));
  *outCount = bounds[1];
  return *ok = 1;
}
}  // namespace

TEST(ImageOnDC, AClipPathLimitsThePictureAndAFailedWeldLeavesTheCrop) {
  Bitmap b(Picture(40, 30));
  ImageObject* o = ImgCreateFromBitmap(b);
  const RasterRect placement{0, 29, 39, 0};
  const POINT path[5] = {{0, -5}, {0, 40}, {20, 40}, {20, -5}, {0, -5}};
  const BYTE types[5] = {0x00, 0x40, 0x40, 0x40, 0x48};
  const RasterOutputHooks saved = RasterGetOutputHooks();
  for (int weld = 0; weld < 2; ++weld) {
    RasterOutputHooks hooks = saved;
    hooks.clipPathFloat = weld ? KeepFirstPart : nullptr;
    RasterSetOutputHooks(&hooks);
    Screen s(64, 48);
    g_capacity = 0;
    ImgRenderToDCEx(&s.target, o, &placement, nullptr, nullptr, 0, nullptr, nullptr, nullptr, path, types, 5, 0);
    if (weld) EXPECT_EQ(g_capacity, 4000);
    int wrong = 0, outside = 0;
    for (int y = 2; y < 28; ++y)
      for (int x = 0; x < 40; ++x) {
        if (x <= 18 || (!weld && x <= 38)) {
          if (!Same(s.At(x, y), Row(b, y) + 3 * x)) ++wrong;
        } else if (weld && x >= 21 && s.At(x, y)[0] != 7) {
          ++outside;
        }
      }
    EXPECT_EQ(wrong, 0) << weld;
    EXPECT_EQ(outside, 0) << weld;
  }
  RasterSetOutputHooks(&saved);
  ImgRelease(o);
}

TEST(ImageOnDC, QuickPreviewsDrawTheSmallestRendition) {
  Bitmap b(Picture(200, 100));
  RasterFillBits(b, 0);  // black
  ImageObject* o = ImgCreateFromBitmap(b);
  ASSERT_TRUE(ImgAddRendition(o, 20, 10));
  ASSERT_NE(o->first->next, nullptr);
  RasterBitmap* small = o->first->next->image->header;
  ASSERT_EQ(small->width, 20);
  RasterFillBits(small, 255);  // white, so that it shows which one was drawn
  const RasterRect placement{0, 49, 99, 0};
  for (int mode : {0, 4}) {
    Screen s(100, 50);
    s.target.outputMode = mode;
    ImgRenderToDC(&s.target, o, &placement, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(s.At(50, 25)[0], mode == 4 ? 255 : 0) << mode;
  }
  ImgRelease(o);
}

TEST(ImageOnDC, AStrongReductionHalvesTheTiles) {
  Bitmap b(Picture(2000, 1500));
  ImageObject* o = ImgCreateFromBitmap(b);
  Screen s(220, 160);
  const RasterRect placement{0, 149, 199, 0};  // ten rendition pixels a device pixel
  ImgRenderToDC(&s.target, o, &placement, nullptr, nullptr, 0, nullptr, nullptr);
  const RasterRect* tiles = nullptr;
  int count = 0, steps = 0;
  ImgGetLastTiles(&tiles, &count, &steps);
  ASSERT_GT(count, 0);
  EXPECT_EQ(tiles[0].right - tiles[0].left + 1, 48);  // 192, 96, then 48: below 64
  ImgRelease(o);
}

TEST(ImageOnDevice, ATempFileEntryThatCannotBeOpenedGives100) {
  const RasterRect placement{0, 10, 10, 0};
  EXPECT_EQ(ImgDrawTempFileOnDevice(nullptr, static_cast<TmpId>(987654), &placement), 100);
}

// The device box of a placement under the surface's mapping (design y up)
// and the DC's own; the DC's mapping is as before afterwards.
TEST(ImageOnDC, TheDeviceBoxOfAPlacementFollowsBothMappingsAndLeavesTheDC) {
  Bitmap b(Picture(40, 30));
  ImageObject* o = ImgCreateFromBitmap(b);
  ASSERT_NE(o, nullptr);
  Screen s(64, 48);
  const RasterRect placement{0, 29, 39, 0};
  RasterRect box{};
  EXPECT_EQ(ImgSetDCMapping(s.surface, o, &placement, nullptr, nullptr, &box), 0);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 39);
  EXPECT_EQ(box.top, 47);  // design 0 is the bottom row
  EXPECT_EQ(box.bottom, 18);
  // Twice as wide about the crop's left-bottom corner, on a DC whose own
  // origin is 5 pixels to the right.
  XfMatrix wide{{2, 0, 0, 0, 1, 0}};
  SetViewportOrgEx(s.dc, 5, 0, nullptr);
  const int mode = GetMapMode(s.dc);
  EXPECT_EQ(ImgSetDCMapping(s.surface, o, &placement, &wide, nullptr, &box), 0);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 83);
  POINT vo{};
  GetViewportOrgEx(s.dc, &vo);
  EXPECT_EQ(vo.x, 5);
  EXPECT_EQ(GetMapMode(s.dc), mode);
  // Without placement or out rectangle nothing is done.
  RasterRect untouched{1, 2, 3, 4};
  EXPECT_EQ(ImgSetDCMapping(s.surface, o, nullptr, nullptr, nullptr, &untouched), 0);
  EXPECT_EQ(untouched.left, 1);
  EXPECT_EQ(ImgSetDCMapping(s.surface, o, &placement, nullptr, nullptr, nullptr), 0);
  ImgRelease(o);
}

// The pixel under a design point of the placed picture, at one and at two
// design units a pixel, through a turn, and none outside.
TEST(ImageOnDC, ThePixelUnderADesignPointIsTheMainImagesOwn) {
  Bitmap b(Picture(40, 30));
  ImageObject* o = ImgCreateFromBitmap(b);
  ASSERT_NE(o, nullptr);
  auto expectPixel = [&](const RasterRect& placement, const XfMatrix* turn, POINT design, int x, int y) {
    SCOPED_TRACE(testing::Message() << "design " << design.x << "," << design.y);
    ColourRecord out{};
    ASSERT_EQ(ImgGetPixelAtPoint(o, &placement, turn, nullptr, &out, design), 1);
    const uint8_t* p = Row(b, y) + 3 * x;
    EXPECT_EQ(out.c[0], p[0]);
    EXPECT_EQ(out.c[1], p[1]);
    EXPECT_EQ(out.c[2], p[2]);
  };
  expectPixel({0, 29, 39, 0}, nullptr, {10, 5}, 10, 5);
  expectPixel({0, 29, 39, 0}, nullptr, {39, 29}, 39, 29);
  // 79 units over 39 pixel steps across, 59 over 29 up.
  expectPixel({0, 59, 79, 0}, nullptr, {20, 10}, 10, 5);
  expectPixel({100, 129, 139, 100}, nullptr, {110, 105}, 10, 5);
  // A quarter turn counter-clockwise about the left-bottom corner puts
  // pixel (x, y) at design (-y, x).
  XfMatrix turn{{0, -1, 0, 1, 0, 0}};
  expectPixel({0, 29, 39, 0}, &turn, {-5, 10}, 10, 5);
  const RasterRect whole{0, 29, 39, 0};
  ColourRecord out{};
  EXPECT_EQ(ImgGetPixelAtPoint(o, &whole, nullptr, nullptr, &out, {40, 5}), 0);
  EXPECT_EQ(ImgGetPixelAtPoint(o, &whole, nullptr, nullptr, &out, {5, -1}), 0);
  EXPECT_EQ(ImgGetPixelAtPoint(nullptr, &whole, nullptr, nullptr, &out, {5, 5}), 0);
  ImgRelease(o);
}

namespace {

// Pixel (x, y) of a picture of up to 1,024 x 1,024 pixels coded in its
// colour: blue and green the low bytes of x and y, red 128 + their high
// bits (so every painted pixel has red 128 or more).
RasterBitmap* Coded(int w, int h) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, w, h, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = Row(b, y) + 3 * x;
      p[0] = static_cast<uint8_t>(x & 255);
      p[1] = static_cast<uint8_t>(y & 255);
      p[2] = static_cast<uint8_t>(128 + (x >> 8) + 4 * (y >> 8));
    }
  return b;
}
int CodedX(const uint8_t* p) { return p[0] + 256 * ((p[2] - 128) & 3); }
int CodedY(const uint8_t* p) { return p[1] + 256 * ((p[2] - 128) >> 2); }

// The rendition pixel a device pixel of the placement shows: P takes pixel
// index u to (u - 1/4) x (extent / (pixels - 1)) from the placement's
// corner, and each device pixel shows the pixel whose area holds it.
int Expected(int d, int from, int extent, int pixels) {
  return static_cast<int>(std::floor((d - from) * double(pixels - 1) / extent + 0.25 + 1e-9));
}

}  // namespace

// Enlarged and reduced pictures painted in tiles of 192, 96 and 48 device
// pixels, whole and cropped: every device pixel of the placement (or crop)
// is painted, its edge rows and columns too, with the pixel the whole
// picture's mapping gives it, so the colour changes at the same column in
// every tile row and at the same row in every tile column; nothing is
// painted outside the placement or crop.
TEST(ImageOnDC, TiledPicturesKeepOneMappingAndCoverTheirEdgeRows) {
  struct Case {
    int w, h, pw, ph, tile;
  };
  const Case cases[] = {
      {40, 30, 360, 270, 192},  // 9 times: the seam of the old blit mapping
      {40, 30, 170, 230, 192},  {64, 48, 320, 240, 192}, {300, 200, 390, 260, 192},
      {400, 300, 200, 150, 96}, {400, 300, 100, 75, 48},
  };
  for (const Case& c : cases)
    for (int cropped = 0; cropped < 2; ++cropped) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " onto " << c.pw << "x" << c.ph
                                      << (cropped ? ", cropped to the middle third" : ""));
      Bitmap b(Coded(c.w, c.h));
      ImageObject* o = ImgCreateFromBitmap(b);
      ASSERT_NE(o, nullptr);
      Screen s(c.pw + 13, c.ph + 11);
      const int left = 5, bottom = 3;
      const RasterRect placement{left, bottom + c.ph - 1, left + c.pw - 1, bottom};
      const RasterRect middle{left + c.pw / 3, bottom + 2 * c.ph / 3, left + 2 * c.pw / 3, bottom + c.ph / 3};
      const RasterRect& box = cropped ? middle : placement;
      ImgRenderToDC(&s.target, o, &placement, nullptr, cropped ? &middle : nullptr, 0, nullptr, nullptr);
      const RasterRect* tiles = nullptr;
      int count = 0, steps = 0;
      ImgGetLastTiles(&tiles, &count, &steps);
      if (!cropped) {
        ASSERT_GT(count, 1);
        EXPECT_EQ(tiles[0].right - tiles[0].left + 1, c.tile);
      }
      int unpainted = 0, wrong = 0, outside = 0;
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
          const uint8_t* p = s.At(x, y);
          const bool in = x >= box.left && x <= box.right && y >= box.bottom && y <= box.top;
          if (!in) {
            outside += p[0] != 7 || p[1] != 7 || p[2] != 7;
            continue;
          }
          if (p[2] < 128) {
            if (unpainted++ < 3) ADD_FAILURE() << "unpainted " << x << "," << y;
            continue;
          }
          const int u = Expected(x, placement.left, c.pw - 1, c.w), v = Expected(y, placement.bottom, c.ph - 1, c.h);
          if ((CodedX(p) != u || CodedY(p) != v) && wrong++ < 3)
            ADD_FAILURE() << "device " << x << "," << y << " shows " << CodedX(p) << "," << CodedY(p) << " want " << u
                          << "," << v;
        }
      EXPECT_EQ(unpainted, 0);
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(outside, 0);
      ImgRelease(o);
    }
}
