// The raster device: kinds and write-back, the mapping at the corners,
// primitive fills and strokes, clips, DIB and existing-bitmap targets,
// pattern tiles and pattern contents.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdiutils/gdufill.h"
#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"
#include "raster/rbpalette.h"
#include "suite/runtime/dib.h"
#include "tests/udxutils/rasterdev/rasterfix.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxrasterdev.h"

using namespace rasterfix;

namespace {

UdxRasterDevice* BackEnd(UdxDeviceHandle* h) { return dynamic_cast<UdxRasterDevice*>(h->FindLast()); }

const Rgb kWhite{255, 255, 255};
const Rgb kRed{255, 0, 0};
const Rgb kBlue{0, 0, 255};

TEST(RasterDevice, KindsDrawAsTheirTypesAndDeliverTheirDepth) {
  struct Case {
    int kind, drawnType, deliveredBits;
  } cases[] = {{1, RASTER_GREY, 1}, {2, RASTER_GREY, 8}, {3, RASTER_RGB, 8},  {4, RASTER_RGB, 24},
               {6, RASTER_CMYK, 32}, {9, RASTER_GREY, 4}, {10, RASTER_RGB, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    UdxRasterParams p = Create(c.kind, 12, 10);
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
    ASSERT_NE(h, nullptr);
    UdxRasterDevice* d = BackEnd(h);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Bitmap()->type, c.drawnType);
    EXPECT_EQ(d->RequestedDepth(), c.deliveredBits);
    // A new bitmap starts white (no ink at all in CMYK).
    if (c.drawnType == RASTER_CMYK) {
      EXPECT_EQ(std::memcmp(RasterPixelAddress(d->Bitmap(), 11, 9), "\0\0\0\0", 4), 0);
    } else {
      EXPECT_EQ(Pixel(d->Bitmap(), 0, 0), kWhite);
      EXPECT_EQ(Pixel(d->Bitmap(), 11, 9), kWhite);
    }
    UdxDestroyDevice(h);
    ASSERT_NE(p.bitmap, nullptr);
    EXPECT_EQ(p.bitmap->bitsPerPixel, c.deliveredBits);
    EXPECT_EQ(p.width, 12);
    EXPECT_EQ(p.height, 10);
    RasterFreeBitmap(p.bitmap);
  }
  for (int kind : {0, 5, 7, 8, 11, -1}) {
    UdxRasterParams p = Create(kind, 8, 8);
    EXPECT_EQ(UdxCreateDevice(UDX_DEVICE_RASTER, &p), nullptr) << kind;
    EXPECT_EQ(p.bitmap, nullptr);
  }
}

TEST(RasterDevice, CapabilitiesAnswerOneExactlyForTheirSet) {
  UdxRasterParams p = Create(4, 4, 4);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  for (int cap = 0; cap <= 40; ++cap) {
    const bool one = cap == 3 || cap == 7 || cap == 9 || cap == 10 || cap == 15 || cap == 19 || cap == 20;
    EXPECT_EQ(BackEnd(h)->QueryCapability(cap, nullptr), one ? 1 : 0) << cap;
  }
  EXPECT_EQ(BackEnd(h)->GetThinLineLimit(), 2);
  EXPECT_EQ(BackEnd(h)->GetFountainSteps(), 64);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}

// ToDevice and the drawn pixels agree at the corners, for one unit and for
// 20 units a pixel, and FromDevice takes the corners back into their units.
TEST(RasterDevice, ToDeviceAndDrawnPixelsAgreeAtTheCorners) {
  for (int unit : {1, 20, 7}) {
    SCOPED_TRACE(unit);
    UdxRasterParams p = Create(4, 30, 20, unit);
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
    ASSERT_NE(h, nullptr);
    UdxRasterDevice* d = BackEnd(h);
    const POINT corners[2] = {{p.left, p.bottom}, {p.right, p.top}};
    POINT out[2];
    d->ToDevice(2, corners, out);
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[0].y, 0);
    EXPECT_EQ(out[1].x, 29);
    EXPECT_EQ(out[1].y, 19);
    if (unit == 1) {
      // As many units as pixels: the last pixel, as MulDiv of the extents.
      EXPECT_EQ(out[1].x, MulDiv(p.right - p.left, 30, p.right - p.left + 1));
      EXPECT_EQ(out[1].y, MulDiv(p.top - p.bottom, 20, p.top - p.bottom + 1));
    }
    POINT back[2];
    d->FromDevice(2, out, back);
    for (int i = 0; i < 2; ++i) {
      POINT again;
      d->ToDevice(1, &back[i], &again);
      EXPECT_EQ(again.x, out[i].x);
      EXPECT_EQ(again.y, out[i].y);
    }
    // One-unit squares at both corners land on the pixels ToDevice names.
    const ColourRecord red = Colour(255, 0, 0);
    for (const POINT& c : corners) {
      const int dx = c.x == p.left ? unit : -unit, dy = c.y == p.bottom ? unit : -unit;
      POINT square[4] = {{c.x, c.y}, {c.x + dx / 2, c.y}, {c.x + dx / 2, c.y + dy / 2}, {c.x, c.y + dy / 2}};
      EXPECT_EQ(d->FillPolygons(square, 4, &red), 0);
    }
    EXPECT_EQ(Pixel(d->Bitmap(), out[0].x, out[0].y), kRed);
    EXPECT_EQ(Pixel(d->Bitmap(), out[1].x, out[1].y), kRed);
    EXPECT_EQ(Pixel(d->Bitmap(), 15, 10), kWhite);
    UdxDestroyDevice(h);
    RasterFreeBitmap(p.bitmap);
  }
}

TEST(RasterDevice, CountZeroDrawsNothing) {
  UdxRasterParams p = Create(4, 8, 8);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  UdxRasterDevice* d = BackEnd(h);
  const POINT pts[3] = {{0, 0}, {7, 0}, {7, 7}};
  const BYTE types[3] = {0x02, 0x40, 0x48};
  const ColourRecord red = Colour(255, 0, 0);
  EXPECT_EQ(d->FillPolygons(pts, 0, &red), 0);
  EXPECT_EQ(d->StrokePolyline(pts, 0, &red), 0);
  EXPECT_EQ(d->StrokePathColour(pts, types, 0, &red), 0);
  EXPECT_EQ(d->FillPathColour(pts, types, 0, &red), 0);
  EXPECT_EQ(Inked(d->Bitmap()), 0);
  EXPECT_EQ(d->StrokePolyline(pts, 3, &red), 0);
  EXPECT_GT(Inked(d->Bitmap()), 0);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}

TEST(RasterDevice, SpansDropTrailingMovesAndSpansOfMovesDrawNothing) {
  UdxRasterParams p = Create(4, 40, 20);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  UdxRasterDevice* d = BackEnd(h);
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  Rect(2, 2, 12, 12, &pts, &types);
  // Two move nodes end the first span; a span of moves only follows.
  pts.push_back({30, 15});
  types.push_back(0x00);
  pts.push_back({35, 2});
  types.push_back(0x00);
  pts.push_back({20, 2});
  types.push_back(0x02);
  pts.push_back({25, 18});
  types.push_back(0x00);
  Rect(28, 2, 38, 12, &pts, &types);
  const ColourRecord blue = Colour(0, 0, 255);
  EXPECT_EQ(d->FillPathColour(pts.data(), types.data(), int(pts.size()), &blue), 0);
  EXPECT_EQ(Pixel(d->Bitmap(), 7, 7), kBlue);
  EXPECT_EQ(Pixel(d->Bitmap(), 33, 7), kBlue);
  // Nothing between the two squares: the moves added no area.
  for (int x = 14; x < 27; ++x)
    for (int y = 0; y < 20; ++y) ASSERT_EQ(Pixel(d->Bitmap(), x, y), kWhite) << x << "," << y;
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}

TEST(RasterDevice, RectangleAndPathClipsLimitFills) {
  UdxRasterParams p = Create(4, 40, 40);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  UdxRasterDevice* d = BackEnd(h);
  UdxClipRegion rect{};
  rect.kind = UDX_CLIP_RECT;
  rect.left = 10;
  rect.right = 20;
  rect.bottom = 10;
  rect.top = 20;
  EXPECT_EQ(d->SetClipPath(&rect), 0);
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  Rect(0, 0, 39, 39, &pts, &types);
  const ColourRecord red = Colour(255, 0, 0);
  EXPECT_EQ(d->FillPathColour(pts.data(), types.data(), int(pts.size()), &red), 0);
  EXPECT_EQ(Pixel(d->Bitmap(), 15, 15), kRed);
  EXPECT_EQ(Pixel(d->Bitmap(), 5, 5), kWhite);
  EXPECT_EQ(Pixel(d->Bitmap(), 25, 15), kWhite);
  const int inside = Inked(d->Bitmap());
  EXPECT_GE(inside, 100);
  EXPECT_LE(inside, 121);
  // Other kinds are refused and leave no clip.
  UdxClipRegion range{};
  range.kind = UDX_CLIP_XRANGE;
  EXPECT_EQ(d->SetClipPath(&range), 600);
  EXPECT_EQ(RasterGetClipMask(d->Bitmap()), nullptr);
  EXPECT_EQ(d->ClearClipping(), 0);
  const ColourRecord blue = Colour(0, 0, 255);
  EXPECT_EQ(d->FillPathColour(pts.data(), types.data(), int(pts.size()), &blue), 0);
  EXPECT_EQ(Pixel(d->Bitmap(), 5, 5), kBlue);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}

// The clip filter in front hands its region down as SetClipPath.
TEST(RasterDevice, ClipRegionsThroughTheHandle) {
  UdxRasterParams p = Create(4, 40, 40);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  std::vector<POINT> tri;
  std::vector<BYTE> triTypes;
  Polygon({{0, 0}, {39, 0}, {0, 39}}, &tri, &triTypes);
  UdxClipRegion region = UdxPathRegion(int(tri.size()), tri.data(), triTypes.data());
  EXPECT_EQ(UdxAddClipRegion(h, &region, 0), 0);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord red = Colour(255, 0, 0);
  ClrRecordStore(&red, fill.bytes + 4);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  Rect(0, 0, 39, 39, &pts, &types);
  const RECT bounds{0, 39, 39, 0};
  EXPECT_EQ(UdxDrawPath(h, &style, int(pts.size()), pts.data(), types.data(), &bounds, nullptr), 0);
  RasterBitmap* b = BackEnd(h)->Bitmap();
  EXPECT_EQ(Pixel(b, 5, 5), kRed);
  EXPECT_EQ(Pixel(b, 35, 35), kWhite);
  UdxDestroyDevice(h);
  WritePng(p.bitmap, "raster_clip_triangle.png");
  RasterFreeBitmap(p.bitmap);
}

// An RGB bitmap of the caller's is drawn into directly: the drawing stays.
TEST(RasterDevice, ExistingRgbBitmapKeepsTheDrawing) {
  RasterBitmap* mine = RasterCreateBitmap(RASTER_RGB, 16, 16, 0, 0);
  ASSERT_NE(mine, nullptr);
  RasterFillBits(mine, 0xFF);
  UdxRasterParams p = Create(4, 16, 16);
  p.create = 0;
  p.bitmap = mine;
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  const POINT sq[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  const ColourRecord red = Colour(255, 0, 0);
  EXPECT_EQ(BackEnd(h)->FillPolygons(sq, 4, &red), 0);
  UdxDestroyDevice(h);
  EXPECT_EQ(p.bitmap, mine);
  EXPECT_EQ(Pixel(mine, 3, 3), kRed);
  EXPECT_EQ(Pixel(mine, 12, 12), kWhite);
  RasterFreeBitmap(mine);
}

TEST(RasterDevice, ExistingMonoBitmapIsWrittenBack) {
  RasterBitmap* mine = RasterCreateBitmap(RASTER_MONO, 16, 16, 0, 0);
  ASSERT_NE(mine, nullptr);
  RasterFillBits(mine, 0xFF);  // white
  UdxRasterParams p = Create(4, 16, 16);
  p.create = 0;
  p.bitmap = mine;
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(BackEnd(h)->Bitmap()->type, RASTER_GREY);
  const POINT sq[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  const ColourRecord black = Colour(0, 0, 0);
  EXPECT_EQ(BackEnd(h)->FillPolygons(sq, 4, &black), 0);
  UdxDestroyDevice(h);
  EXPECT_EQ(Pixel(mine, 3, 3), (Rgb{0, 0, 0}));
  EXPECT_EQ(Pixel(mine, 12, 12), kWhite);
  RasterFreeBitmap(mine);
}

// A packed DIB with a colour table of the given depth, every pixel index 1
// (table entry 1 = the colour).
HGLOBAL PalettedDib(int bits, int width, int height, Rgb entry1) {
  DibHandle dib = DibCreate(width, height, bits);
  BITMAPINFOHEADER* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  const int colours = 1 << bits;
  hd->biClrUsed = colours;
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(hd + 1);
  for (int i = 0; i < colours; ++i) table[i] = RGBQUAD{uint8_t(i * 3), uint8_t(i * 5), uint8_t(i * 7), 0};
  table[1] = RGBQUAD{uint8_t(entry1.b), uint8_t(entry1.g), uint8_t(entry1.r), 0};
  uint8_t* bitsPtr = reinterpret_cast<uint8_t*>(table + colours);
  const int stride = ((width * bits + 31) / 32) * 4;
  const uint8_t fill = bits == 8 ? 1 : bits == 4 ? 0x11 : 0xFF;
  std::memset(bitsPtr, fill, size_t(stride) * height);
  GlobalUnlock(dib);
  return dib;
}

// The index a DIB pixel holds.
int DibIndex(HGLOBAL dib, int x, int y) {
  BITMAPINFOHEADER* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  UINT count = 0, bytes = 0;
  DibGetColorTable(hd, &count, &bytes);
  const uint8_t* bits = reinterpret_cast<uint8_t*>(hd) + hd->biSize + bytes;
  const int stride = ((hd->biWidth * hd->biBitCount + 31) / 32) * 4;
  const uint8_t* row = bits + size_t(y) * stride;
  int v = 0;
  if (hd->biBitCount == 8) v = row[x];
  if (hd->biBitCount == 4) v = (x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4;
  if (hd->biBitCount == 1) v = (row[x / 8] >> (7 - x % 8)) & 1;
  GlobalUnlock(dib);
  return v;
}

// 4- and 8-bit DIBs are read through their colour tables: what was not
// drawn over keeps its colour after the write-back.
TEST(RasterDevice, PalettedDibsAreReadThroughTheirTables) {
  for (int bits : {4, 8}) {
    SCOPED_TRACE(bits);
    const Rgb red{200, 10, 20};
    HGLOBAL dib = PalettedDib(bits, 20, 10, red);
    UdxRasterParams p = Create(4, 20, 10);
    p.create = 0;
    p.isDib = 1;
    p.dib = dib;
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
    ASSERT_NE(h, nullptr);
    UdxRasterDevice* d = BackEnd(h);
    EXPECT_EQ(d->Bitmap()->type, RASTER_RGB);
    EXPECT_EQ(d->RequestedDepth(), bits);
    EXPECT_EQ(Pixel(d->Bitmap(), 15, 5), red);
    // Index 0 of the table is black: drawn black, the pixels take index 0.
    const POINT sq[4] = {{0, 0}, {5, 0}, {5, 9}, {0, 9}};
    const ColourRecord black = Colour(0, 0, 0);
    EXPECT_EQ(d->FillPolygons(sq, 4, &black), 0);
    UdxDestroyDevice(h);
    EXPECT_EQ(p.dib, dib);
    EXPECT_EQ(DibIndex(dib, 15, 5), 1);
    EXPECT_EQ(DibIndex(dib, 2, 5), 0);
    GlobalFree(dib);
  }
}

// A one-bit DIB of either table order keeps its colours.
TEST(RasterDevice, OneBitDibsKeepTheirTableOrder) {
  for (bool whiteFirst : {false, true}) {
    SCOPED_TRACE(whiteFirst);
    DibHandle dib = DibCreate(16, 8, 1);
    BITMAPINFOHEADER* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    hd->biClrUsed = 2;
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(hd + 1);
    const RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
    table[0] = whiteFirst ? white : black;
    table[1] = whiteFirst ? black : white;
    // Every pixel white.
    std::memset(table + 2, whiteFirst ? 0x00 : 0xFF, 4 * 8);
    GlobalUnlock(dib);
    UdxRasterParams p = Create(4, 16, 8);
    p.create = 0;
    p.isDib = 1;
    p.dib = dib;
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(BackEnd(h)->Bitmap()->type, RASTER_GREY);
    EXPECT_EQ(Pixel(BackEnd(h)->Bitmap(), 3, 3), kWhite);
    const POINT sq[4] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
    const ColourRecord ink = Colour(0, 0, 0);
    EXPECT_EQ(BackEnd(h)->FillPolygons(sq, 4, &ink), 0);
    UdxDestroyDevice(h);
    EXPECT_EQ(DibIndex(dib, 2, 2), whiteFirst ? 1 : 0);   // black
    EXPECT_EQ(DibIndex(dib, 12, 2), whiteFirst ? 0 : 1);  // still white
    GlobalFree(dib);
  }
}

TEST(RasterDevice, RgbDibIsDrawnDirectly) {
  DibHandle dib = DibCreate(10, 10, 24);
  void* bits = DibLockBits(dib);
  std::memset(bits, 0xFF, 32 * 10);
  GlobalUnlock(dib);
  UdxRasterParams p = Create(4, 10, 10);
  p.create = 0;
  p.isDib = 1;
  p.dib = dib;
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  const POINT sq[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const ColourRecord red = Colour(255, 0, 0);
  EXPECT_EQ(BackEnd(h)->FillPolygons(sq, 4, &red), 0);
  UdxDestroyDevice(h);
  const uint8_t* row = static_cast<const uint8_t*>(DibLockBits(dib));
  EXPECT_EQ(row[0], 0);    // blue
  EXPECT_EQ(row[2], 255);  // red
  EXPECT_EQ(row[8 * 3], 255);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST(RasterDevice, DibsOfOtherDepthsMakeTheDeviceInvalid) {
  DibHandle dib = DibCreate(8, 8, 16);
  UdxRasterParams p = Create(4, 8, 8);
  p.create = 0;
  p.isDib = 1;
  p.dib = dib;
  EXPECT_EQ(UdxCreateDevice(UDX_DEVICE_RASTER, &p), nullptr);
  GlobalFree(dib);
  p.dib = nullptr;
  EXPECT_EQ(UdxCreateDevice(UDX_DEVICE_RASTER, &p), nullptr);
}

// Create-mode DIBs get their colour tables and resolutions.
TEST(RasterDevice, CreatedDibsGetTablesAndResolution) {
  struct Case {
    int kind, bits;
    int entry1;  // grey value of entry 1 (or -1: not a ramp)
  } cases[] = {{1, 1, 255}, {9, 4, 17}, {2, 8, 1}, {10, 4, -1}, {4, 24, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    UdxRasterParams p = Create(c.kind, 9, 7);
    p.isDib = 1;
    p.xResolution = 300;
    p.yResolution = 150;
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
    ASSERT_NE(h, nullptr);
    UdxDestroyDevice(h);
    ASSERT_NE(p.dib, nullptr);
    EXPECT_EQ(p.bitmap, nullptr);
    BITMAPINFOHEADER* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(p.dib));
    EXPECT_EQ(hd->biBitCount, c.bits);
    EXPECT_EQ(hd->biWidth, 9);
    EXPECT_EQ(hd->biHeight, 7);
    // 300 dpi: 11,811 pixels a metre (truncated twice).
    EXPECT_EQ(hd->biXPelsPerMeter, 11811);
    EXPECT_EQ(hd->biYPelsPerMeter, 5905);
    if (c.bits <= 8) {
      const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(hd + 1);
      EXPECT_EQ(table[0].rgbRed, 0);
      EXPECT_EQ(table[0].rgbReserved, 0);
      if (c.entry1 >= 0) {
        EXPECT_EQ(table[1].rgbRed, c.entry1);
        EXPECT_EQ(table[1].rgbGreen, c.entry1);
        EXPECT_EQ(table[1].rgbBlue, c.entry1);
      }
      if (c.kind == 9) EXPECT_EQ(table[15].rgbRed, 255);
    }
    GlobalUnlock(p.dib);
    // A new bitmap starts white: the white entry everywhere.
    if (c.bits == 1) EXPECT_EQ(DibIndex(p.dib, 4, 3), 1);
    if (c.kind == 9) EXPECT_EQ(DibIndex(p.dib, 4, 3), 15);
    GlobalFree(p.dib);
  }
}

// A client drawing a red/white checker as the contents of a vector fill.
int32_t Checker(void* device, uintptr_t id, void*) {
  auto* h = static_cast<UdxDeviceHandle*>(device);
  EXPECT_EQ(id, 77u);
  const ColourRecord white = Colour(255, 255, 255), red = Colour(255, 0, 0);
  UdxDevice* d = h->FindLast();
  d->Clear(0, &white);
  const POINT a[4] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
  const POINT b[4] = {{10, 10}, {19, 10}, {19, 19}, {10, 19}};
  d->FillPolygons(a, 4, &red);
  d->FillPolygons(b, 4, &red);
  return 1;
}

TEST(RasterDevice, VectorFillDrawsTheCheckerAtTheTileSize) {
  UdxRasterParams p = Create(4, 60, 60);
  p.player.renderNested = Checker;
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_VECTOR);
  FillSetI32(&fill, FILL_OFF_CONTENTS, 77);
  FillSetI32(&fill, FILL_OFF_TILE_CELL, 20);
  FillSetI32(&fill, FILL_OFF_TILE_CELL + 4, 20);
  FillSetI32(&fill, 24, 0);
  FillSetI32(&fill, 28, 19);
  FillSetI32(&fill, 32, 19);
  FillSetI32(&fill, 36, 0);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  Rect(0, 0, 59, 59, &pts, &types);
  const RECT bounds{0, 59, 59, 0};
  EXPECT_EQ(UdxDrawPath(h, &style, int(pts.size()), pts.data(), types.data(), &bounds, nullptr), 0);
  RasterBitmap* b = BackEnd(h)->Bitmap();
  WritePng(b, "raster_vector_checker.png");
  // Red and white squares alternate along a row and a column, each about
  // 10 pixels: count the colour changes along the middle of the first row
  // of tiles.
  int changes = 0;
  for (int x = 1; x < 58; ++x)
    if (!(Pixel(b, x, 15) == Pixel(b, x - 1, 15))) ++changes;
  EXPECT_GE(changes, 4);
  EXPECT_LE(changes, 7);
  int reds = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) reds += Pixel(b, x, y) == kRed;
  EXPECT_NEAR(reds, 1800, 300);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}

// A 1-bit DIB pattern: foreground through the clear bits, background under
// the path (and so where the bits are set), in that order of arguments.
TEST(RasterDevice, MonoPatternTakesForegroundThenBackground) {
  UdxRasterParams p = Create(4, 32, 32);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  // 8 x 8: left half set.
  DibHandle dib = DibCreate(8, 8, 1);
  BITMAPINFOHEADER* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  hd->biClrUsed = 2;
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(hd + 1);
  table[0] = RGBQUAD{0, 0, 0, 0};
  table[1] = RGBQUAD{255, 255, 255, 0};
  uint8_t* rows = reinterpret_cast<uint8_t*>(table + 2);
  for (int y = 0; y < 8; ++y) std::memcpy(rows + y * 4, "\xF0\0\0\0", 4);
  GlobalUnlock(dib);
  UdxTileCell cell{8, 8, 0, 0, 0, 0};
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  Rect(0, 0, 31, 31, &pts, &types);
  const RECT bounds{0, 31, 31, 0};
  const ColourRecord red = Colour(255, 0, 0), blue = Colour(0, 0, 255);
  EXPECT_EQ(BackEnd(h)->FillPathBitmap(dib, &cell, int(pts.size()), pts.data(), types.data(), &red, &blue, &bounds),
            0);
  RasterBitmap* b = BackEnd(h)->Bitmap();
  WritePng(b, "raster_mono_pattern.png");
  int reds = 0, blues = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      reds += Pixel(b, x, y) == kRed;
      blues += Pixel(b, x, y) == kBlue;
    }
  EXPECT_GT(reds, 300);
  EXPECT_GT(blues, 300);
  EXPECT_EQ(reds + blues, 32 * 32);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
  GlobalFree(dib);
}

// Tiles of a two-colour pattern laid from the bounds' left-top corner at
// 20 units a pixel, 401 units apart (the cell of 400 and its edge): each
// tile takes the pixels whose centres lie in it, the pattern's top row sits
// on the tile's top row and its left column on the tile's left column, and
// the set bits (the top row and the left column) show the background.
TEST(RasterDevice, MonoPatternTilesStartAtTheirTopLeftPixels) {
  constexpr int kUnit = 20, kSize = 120;
  UdxRasterParams p = Create(4, kSize, kSize, kUnit);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  DibHandle dib = DibCreate(4, 4, 1);
  BITMAPINFOHEADER* hd = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  hd->biClrUsed = 2;
  RGBQUAD* table = reinterpret_cast<RGBQUAD*>(hd + 1);
  table[0] = RGBQUAD{0, 0, 0, 0};
  table[1] = RGBQUAD{255, 255, 255, 0};
  uint8_t* rows = reinterpret_cast<uint8_t*>(table + 2);
  // Bottom-up rows: the last is the top.
  for (int y = 0; y < 4; ++y) std::memcpy(rows + y * 4, y == 3 ? "\xF0\0\0\0" : "\x80\0\0\0", 4);
  GlobalUnlock(dib);
  UdxTileCell cell{400, 400, 0, 0, 0, 0};
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  Rect(0, 0, kSize * kUnit - 1, kSize * kUnit - 1, &pts, &types);
  const RECT bounds{0, kSize * kUnit, kSize * kUnit, 0};
  const ColourRecord red = Colour(255, 0, 0), blue = Colour(0, 0, 255);
  EXPECT_EQ(BackEnd(h)->FillPathBitmap(dib, &cell, int(pts.size()), pts.data(), types.data(), &red, &blue, &bounds),
            0);
  RasterBitmap* b = BackEnd(h)->Bitmap();
  WritePng(b, "raster_mono_tiles.png");
  for (int k = 1; k <= 5; ++k) {
    // Tile row k spans [top - 401, top); its top pixel row is the highest
    // whose centre (20 y + 10) lies below top.
    const int top = kSize * kUnit - 401 * k, row = (top - 11) / kUnit;
    EXPECT_EQ(Pixel(b, 10, row), kBlue) << "tile row " << k;
    EXPECT_EQ(Pixel(b, 10, row + 1), kRed) << "tile row " << k;
    EXPECT_EQ(Pixel(b, 10, row - 8), kRed) << "tile row " << k;
    // Tile column k starts at 401 k; its first pixel column is the lowest
    // whose centre lies at or right of it.
    const int left = 401 * k, column = (left - 10 + kUnit - 1) / kUnit;
    EXPECT_EQ(Pixel(b, column, 90), kBlue) << "tile column " << k;
    EXPECT_EQ(Pixel(b, column - 1, 90), kRed) << "tile column " << k;
    EXPECT_EQ(Pixel(b, column + 8, 90), kRed) << "tile column " << k;
  }
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
  GlobalFree(dib);
}

TEST(RasterDevice, SubDevicesAreOnlyMadeForContentsFills) {
  UdxRasterParams p = Create(10, 40, 40);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  FillRecord fill{};
  FillSetI32(&fill, FILL_OFF_TILE_CELL, 10);
  FillSetI32(&fill, FILL_OFF_TILE_CELL + 4, 5);
  for (int type : {FILL_UNIFORM, FILL_FOUNTAIN, FILL_MONOBITMAP1}) {
    FillSetI16(&fill, FILL_OFF_TYPE, type);
    EXPECT_EQ(BackEnd(h)->CreateBitmapDevice(&fill), nullptr) << type;
  }
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_COLORBITMAP);
  UdxDevice* sub = BackEnd(h)->CreateBitmapDevice(&fill);
  ASSERT_NE(sub, nullptr);
  UdxRasterDevice* subDevice = BackEnd(static_cast<UdxDeviceHandle*>(sub));
  ASSERT_NE(subDevice, nullptr);
  // Kind 10 becomes kind 3 in the sub-device's own record.
  EXPECT_EQ(subDevice->Params()->kind, 3);
  EXPECT_EQ(subDevice->Params()->width, 10);
  EXPECT_EQ(subDevice->Params()->height, 5);
  RasterBitmap* tile = BackEnd(h)->DetachBitmap(sub);
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->width, 10);
  RasterFreeBitmap(tile);
  sub = BackEnd(h)->CreateBitmapDevice(&fill);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(BackEnd(h)->DestroyBitmapDevice(sub), 0);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}

TEST(RasterDevice, CmykKindDrawsInCmyk) {
  UdxRasterParams p = Create(6, 8, 8);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  const POINT sq[4] = {{0, 0}, {7, 0}, {7, 7}, {0, 7}};
  const ColourRecord cyan = ClrMakeCmyk(2, 100, 0, 0, 0);
  EXPECT_EQ(BackEnd(h)->FillPolygons(sq, 4, &cyan), 0);
  UdxDestroyDevice(h);
  ASSERT_NE(p.bitmap, nullptr);
  EXPECT_EQ(p.bitmap->type, RASTER_CMYK);
  EXPECT_EQ(p.bitmap->bitsPerPixel, 32);
  const uint8_t* px = RasterPixelAddress(p.bitmap, 3, 3);
  EXPECT_GT(px[0], 200);
  EXPECT_LT(px[1], 30);
  RasterFreeBitmap(p.bitmap);
}

TEST(RasterDevice, IsVisibleTestsTheLogicalRectangle) {
  UdxRasterParams p = Create(4, 10, 10, 10);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  const RECT inside{10, 50, 50, 10}, outside{200, 300, 300, 200}, touching{99, 120, 120, 99};
  EXPECT_EQ(BackEnd(h)->IsVisible(&inside), 1);
  EXPECT_EQ(BackEnd(h)->IsVisible(&outside), 0);
  EXPECT_EQ(BackEnd(h)->IsVisible(&touching), 0);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}

// An 8 x 8 picture: RGB with a red left half and a blue right half, or one
// bit with the left half clear.
ImageObject* Halves(bool oneBit) {
  RasterBitmap* b = RasterCreateBitmap(oneBit ? RASTER_MONO : RASTER_RGB, 8, 8, 0, 0);
  RasterFillBits(b, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* px = RasterPixelAddress(b, x, y);
      if (oneBit) {
        if (x >= 4) px[0] |= uint8_t(0x80 >> (x % 8));
      } else {
        px[0] = x < 4 ? 0 : 255;
        px[1] = 0;
        px[2] = x < 4 ? 255 : 0;
      }
    }
  ImageObject* o = ImgCreateFromBitmap(b);
  RasterFreeBitmap(b);
  return o;
}

TEST(RasterDevice, ImagesLandInPlaceAndUnderTransforms) {
  UdxRasterParams p = Create(4, 40, 40);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  UdxRasterDevice* d = BackEnd(h);
  ImageObject* image = Halves(false);
  ASSERT_NE(image, nullptr);
  const RECT rect{8, 32, 32, 8};
  EXPECT_EQ(d->DrawBitmap(nullptr, image, 3, &rect, nullptr, &rect, 0, 0), 0);
  WritePng(d->Bitmap(), "raster_image.png");
  EXPECT_EQ(Pixel(d->Bitmap(), 12, 20), kRed);
  EXPECT_EQ(Pixel(d->Bitmap(), 28, 20), kBlue);
  EXPECT_EQ(Pixel(d->Bitmap(), 4, 20), kWhite);
  EXPECT_EQ(Pixel(d->Bitmap(), 36, 20), kWhite);
  EXPECT_EQ(Pixel(d->Bitmap(), 20, 36), kWhite);
  int reds = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) reds += Pixel(d->Bitmap(), x, y) == kRed;
  EXPECT_NEAR(reds, 12 * 24, 30);
  // Turned by 45 degrees about its centre: a diamond, the corners of the
  // square stay white.
  const ColourRecord white = Colour(255, 255, 255);
  d->Clear(0, &white);
  XfMatrix turn;
  XfSetIdentity(&turn);
  XfRotateAbout(&turn, 45000000, 12, 12);  // about the centre, relative to the rectangle's corner
  EXPECT_EQ(d->DrawBitmap(nullptr, image, 3, &rect, &turn, &rect, 0, 0), 0);
  WritePng(d->Bitmap(), "raster_image_turned.png");
  EXPECT_FALSE(Pixel(d->Bitmap(), 20, 20) == kWhite);
  EXPECT_EQ(Pixel(d->Bitmap(), 9, 9), kWhite);
  EXPECT_EQ(Pixel(d->Bitmap(), 31, 31), kWhite);
  EXPECT_GT(Inked(d->Bitmap()), 400);
  ImgRelease(image);
  // One-bit kinds need a visible outline and take its colour.
  d->Clear(0, &white);
  ImageObject* mono = Halves(true);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(d->DrawBitmap(nullptr, mono, 0, &rect, nullptr, &rect, 0, 0), 0);
  OutlineRecord none{};
  none.flags = OUTLINE_NONE;
  UdxStyle hidden{nullptr, &none, nullptr, 0, 0};
  EXPECT_EQ(d->DrawBitmap(&hidden, mono, 1, &rect, nullptr, &rect, 0, 0), 0);
  EXPECT_EQ(Inked(d->Bitmap()), 0);
  OutlineRecord blue{};
  blue.flags = OUTLINE_SOLID;
  blue.colour = Colour(0, 0, 255);
  UdxStyle shown{nullptr, &blue, nullptr, 0, 0};
  EXPECT_EQ(d->DrawBitmap(&shown, mono, 2, &rect, nullptr, &rect, 0, 0), 0);
  WritePng(d->Bitmap(), "raster_image_one_bit.png");
  // The clear bits (the left half) take the ink; the set ones are white.
  EXPECT_EQ(Pixel(d->Bitmap(), 12, 20), kBlue);
  EXPECT_EQ(Pixel(d->Bitmap(), 28, 20), kWhite);
  EXPECT_NEAR(Inked(d->Bitmap()), 12 * 24, 30);
  EXPECT_EQ(Inked(d->Bitmap()), [&] {
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) n += Pixel(d->Bitmap(), x, y) == kBlue;
    return n;
  }());
  ImgRelease(mono);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}

// An 8 x 8 picture of four coloured quarters, so that a turn shows in
// which corner each quarter lands.
ImageObject* Quarters() {
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, 8, 8, 0, 0);
  const uint8_t bgr[4][3] = {{0, 0, 255}, {255, 0, 0}, {0, 160, 0}, {40, 40, 40}};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) std::memcpy(RasterPixelAddress(b, x, y), bgr[(x >= 4) + 2 * (y >= 4)], 3);
  ImageObject* o = ImgCreateFromBitmap(b);
  RasterFreeBitmap(b);
  return o;
}

// A picture turned about its centre covers the pixels of the upright one
// turned: by quarter turns pixel for pixel (corners included, nothing
// shifted on the mirrored axis), by an odd angle symmetrically about the
// centre (a shift of a share of a pixel would break the symmetry).
TEST(RasterDevice, TurnedImagesKeepTheirCornerPixels) {
  UdxRasterParams p = Create(4, 40, 40);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  ASSERT_NE(h, nullptr);
  UdxRasterDevice* d = BackEnd(h);
  ImageObject* image = Quarters();
  ASSERT_NE(image, nullptr);
  const RECT rect{8, 32, 32, 8};
  ASSERT_EQ(d->DrawBitmap(nullptr, image, 3, &rect, nullptr, &rect, 0, 0), 0);
  std::vector<Rgb> upright;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) upright.push_back(Pixel(d->Bitmap(), x, y));
  auto at = [&](int x, int y) { return upright[size_t(y * 40 + x)]; };
  // The upright picture fills exactly its 24 x 24 pixels.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(!(at(x, y) == kWhite), x >= 8 && x < 32 && y >= 8 && y < 32) << x << "," << y;
  const ColourRecord white = Colour(255, 255, 255);
  struct Case {
    int32_t angle;
    // Where the turned picture's pixel (x, y) comes from in the upright one.
    int (*fromX)(int x, int y);
    int (*fromY)(int x, int y);
  } cases[] = {
      {90000000, [](int, int y) { return y; }, [](int x, int) { return 39 - x; }},
      {180000000, [](int x, int) { return 39 - x; }, [](int, int y) { return 39 - y; }},
      {270000000, [](int, int y) { return 39 - y; }, [](int x, int) { return x; }},
      {-90000000, [](int, int y) { return 39 - y; }, [](int x, int) { return x; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    d->Clear(0, &white);
    XfMatrix turn;
    XfSetIdentity(&turn);
    XfRotateAbout(&turn, c.angle, 12, 12);
    ASSERT_EQ(d->DrawBitmap(nullptr, image, 3, &rect, &turn, &rect, 0, 0), 0);
    int differ = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) differ += !(Pixel(d->Bitmap(), x, y) == at(c.fromX(x, y), c.fromY(x, y)));
    EXPECT_EQ(differ, 0);
    if (differ) WritePng(d->Bitmap(), "raster_image_turned_" + std::to_string(c.angle / 1000000) + ".png");
    // The corner pixels, and the pixels just outside them.
    for (int cx : {8, 31})
      for (int cy : {8, 31}) {
        EXPECT_FALSE(Pixel(d->Bitmap(), cx, cy) == kWhite) << cx << "," << cy;
        EXPECT_EQ(Pixel(d->Bitmap(), cx + (cx == 8 ? -1 : 1), cy), kWhite) << cx << "," << cy;
        EXPECT_EQ(Pixel(d->Bitmap(), cx, cy + (cy == 8 ? -1 : 1)), kWhite) << cx << "," << cy;
      }
  }
  // An odd angle: the covered pixels are symmetric about the centre, and
  // as many as the picture's area, give or take its rim.
  d->Clear(0, &white);
  XfMatrix turn;
  XfSetIdentity(&turn);
  XfRotateAbout(&turn, 30000000, 12, 12);
  ASSERT_EQ(d->DrawBitmap(nullptr, image, 3, &rect, &turn, &rect, 0, 0), 0);
  int covered = 0, asymmetric = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inked = !(Pixel(d->Bitmap(), x, y) == kWhite);
      covered += inked;
      asymmetric += inked != !(Pixel(d->Bitmap(), 39 - x, 39 - y) == kWhite);
    }
  EXPECT_EQ(asymmetric, 0);
  EXPECT_NEAR(covered, 24 * 24, 12);
  if (asymmetric) WritePng(d->Bitmap(), "raster_image_turned_30.png");
  ImgRelease(image);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}

}  // namespace
