#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "raster/rbbitmap.h"
#include "raster/rbconvert.h"
#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbpalette.h"
#include "scene/bridge.h"
#include "scene/brgraster.h"

namespace {

// A packed DIB in a vector: header, table of the depth, rows.
struct Dib {
  std::vector<uint8_t> block;
  Dib(int32_t w, int32_t h, int bits, uint8_t fill = 0) {
    BITMAPINFOHEADER hd = {};
    hd.biSize = sizeof hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = (WORD)bits;
    hd.biSizeImage = BrgDibImageBytes(&hd);
    block.assign(BrgPackedDibSize(&hd), fill);
    std::memcpy(block.data(), &hd, sizeof hd);
  }
  BITMAPINFOHEADER* header() { return (BITMAPINFOHEADER*)block.data(); }
  RGBQUAD* table() { return (RGBQUAD*)(header() + 1); }
  uint8_t* bits() { return BrgPackedDibBits(header()); }
  uint32_t row() { return BrgDibRowBytes(header()->biWidth, header()->biBitCount); }
  // Pixel value at (x, y), y counted from the bottom row.
  uint32_t At(int x, int y) { return Value(bits() + (size_t)y * row(), header()->biBitCount, x); }
  static uint32_t Value(const uint8_t* r, int bits, int x) {
    switch (bits) {
      case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
      case 4: return x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
      case 8: return r[x];
      default: return r[3 * x] | r[3 * x + 1] << 8 | r[3 * x + 2] << 16;
    }
  }
};

uint32_t RasterAt(const RasterBitmap* b, int x, int y) {
  return Dib::Value(b->bits + (size_t)y * b->stride, b->bitsPerPixel, x);
}

struct FreeBitmap {
  void operator()(RasterBitmap* b) const { RasterFreeBitmap(b); }
};
using Bitmap = std::unique_ptr<RasterBitmap, FreeBitmap>;

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override { RasterOpen(); }
  void TearDown() override { RasterClose(); }
};

TEST(BridgePalette, StandardEightBitTableIsTheFixedPalette) {
  RGBQUAD t[256];
  std::memset(t, 0x77, sizeof t);
  ASSERT_EQ(BrgStandardPalette(t, 8), 1);
  auto rgb = [&](int i) { return std::vector<int>{t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue}; };
  EXPECT_EQ(rgb(0), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rgb(36 * 5 + 6 * 2 + 1), (std::vector<int>{255, 102, 51}));  // red slowest
  EXPECT_EQ(rgb(215), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(rgb(216 + 10), (std::vector<int>{134, 134, 134}));
  EXPECT_EQ(rgb(235), (std::vector<int>{255, 255, 255}));
  // Entries past 235 and every fourth byte stay the caller's.
  EXPECT_EQ(rgb(236), (std::vector<int>{0x77, 0x77, 0x77}));
  EXPECT_EQ(t[100].rgbReserved, 0x77);
  RGBQUAD other[4] = {};
  EXPECT_EQ(BrgStandardPalette(other, 2), 0);
}

TEST(BridgeDib, HeaderChecks) {
  struct Case {
    int32_t w, h;
    int planes, bits;
    uint32_t compression, used;
    uint32_t image;  // expected pixel bytes, 0 refused
  } cases[] = {
      {3, 2, 1, 1, 0, 0, 8},       {9, 2, 1, 4, 0, 0, 16},  {5, 3, 1, 8, 0, 0, 24}, {2, 2, 1, 24, 0, 0, 16},
      {2, 2, 1, 32, 0, 0, 16},     {2, -2, 1, 24, 0, 0, 0}, {0, 2, 1, 24, 0, 0, 0}, {2, 2, 2, 24, 0, 0, 0},
      {2, 2, 1, 16, 0, 0, 0},      {2, 2, 1, 8, 1, 0, 0},   {2, 2, 1, 4, 0, 17, 0}, {2, 2, 1, 8, 0, 256, 8},
      {100000, 100000, 1, 24, 0, 0, 0},
  };
  for (const Case& c : cases) {
    BITMAPINFOHEADER h = {sizeof h, c.w, c.h, (WORD)c.planes, (WORD)c.bits, c.compression, 0, 0, 0, c.used, 0};
    EXPECT_EQ(BrgDibImageBytes(&h), c.image) << c.w << "x" << c.h << " " << c.bits;
    if (!c.image) EXPECT_EQ(BrgPackedDibSize(&h), 0u);
  }
  BITMAPINFOHEADER small = {sizeof small, 3, 2, 1, 4, 0, 0, 0, 0, 5, 0};
  EXPECT_EQ(BrgPackedDibSize(&small), 40u + 4 * 5 + 8);
}

TEST(BridgeDib, FlipRowsTurnsPaddedRows) {
  Dib d(3, 3, 8);
  for (int y = 0; y < 3; ++y) std::memset(d.bits() + y * 4, 10 + y, 4);
  ASSERT_EQ(BrgFlipRows(d.header(), d.bits()), 1);
  EXPECT_EQ(d.bits()[0], 12);
  EXPECT_EQ(d.bits()[4], 11);
  EXPECT_EQ(d.bits()[11], 10);  // the padding travels with its row
}

// Raster -> DIB -> raster keeps every pixel for each depth that DIBs hold,
// over the standard tables (the 8-bit cube's greys keep their indices).
TEST_F(RasterTest, DibRoundTripKeepsEveryPixel) {
  struct Case {
    int create, bits, values;
  } cases[] = {{RASTER_MONO, 1, 2}, {RASTER_MAKE_FIXED16, 4, 16}, {RASTER_MAKE_FIXED236, 8, 236}, {RASTER_RGB, 24, 0}};
  const int w = 13, h = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Bitmap src(RasterCreateBitmap(c.create, w, h, 0, 0));
    ASSERT_NE(src.get(), nullptr);
    RasterFillBits(src.get(), 0);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        seed = seed * 1103515245u + 12345u;
        uint32_t v = (seed >> 8) & 0xFFFFFF;
        uint8_t* p = RasterPixelAddress(src.get(), x, y);
        if (c.bits == 1) *p |= (uint8_t)((v & 1) << (7 - x % 8));
        if (c.bits == 4) *p |= (uint8_t)((v % 16) << (x % 2 ? 0 : 4));
        if (c.bits == 8) *p = (uint8_t)(v % 236);
        if (c.bits == 24) std::memcpy(p, &v, 3);
      }
    Dib dib(w, h, c.bits, 0xEE);
    ASSERT_EQ(BrgConvertRasterToDib(src.get(), dib.header(), dib.bits()), 1);
    if (c.bits <= 8) {
      // The target's table is the standard one of its depth.
      RGBQUAD expect[256] = {};
      BrgStandardPalette(expect, c.bits);
      for (int i = 0; i < (c.bits == 8 ? 236 : 1 << c.bits); ++i) {
        EXPECT_EQ(dib.table()[i].rgbRed, expect[i].rgbRed) << i;
        EXPECT_EQ(dib.table()[i].rgbBlue, expect[i].rgbBlue) << i;
      }
    }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(dib.At(x, y), RasterAt(src.get(), x, y)) << x << "," << y;
    // The DIB seen as a raster bitmap again is the source, pixel for pixel.
    Bitmap view(BrgViewDib(dib.header(), dib.bits(), 1));
    ASSERT_NE(view.get(), nullptr);
    EXPECT_EQ(view->type, src->type);
    EXPECT_EQ(view->bitsPerPixel, src->bitsPerPixel);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(RasterAt(view.get(), x, y), RasterAt(src.get(), x, y)) << x << "," << y;
  }
}

// DIB to DIB of the same depth keeps the pixels too (the tables are the
// standard ones on both sides).
TEST(BridgeDib, DibToDibAtTheSameDepthKeepsIndices) {
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    Dib a(9, 4, bits), b(9, 4, bits, 0x55);
    BrgStandardPalette(a.table(), bits);
    for (uint32_t i = 0; i < a.row() * 4; ++i) a.bits()[i] = (uint8_t)(bits == 8 ? (i * 7) % 215 : i * 37);
    ASSERT_NE(BrgRasterFromDib(a.header(), b.header()), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 9; ++x) ASSERT_EQ(b.At(x, y), a.At(x, y)) << x << "," << y;
  }
}

// A 2 x 2 source stretched onto 4 x 4 repeats each pixel in a 2 x 2 block.
TEST(BridgeStretch, TwoByTwoOntoFourByFour) {
  const uint32_t colours[2][2] = {{0x0000FF, 0x00FF00}, {0xFF0000, 0xFFFFFF}};  // [y][x], blue first
  Dib src(2, 2, 24);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) std::memcpy(src.bits() + y * src.row() + 3 * x, &colours[y][x], 3);
  Dib rgb(4, 4, 24);
  ASSERT_EQ(BrgRasterStretch(src.header(), rgb.header(), nullptr, nullptr), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(rgb.At(x, y), colours[y / 2][x / 2]) << x << "," << y;
  // Into 8 bits the same colours land on their entries of the fixed palette.
  Dib eight(4, 4, 8);
  ASSERT_EQ(BrgRasterFromDib(src.header(), eight.header()), 1);
  auto index = [](uint32_t c) { return RasterNearestFixedIndex(c >> 16 & 255, c >> 8 & 255, c & 255); };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(eight.At(x, y), index(colours[y / 2][x / 2])) << x << "," << y;
}

TEST(BridgeStretch, MidGreyDithersToAMixInOneBit) {
  Dib src(16, 16, 24, 128);
  Dib mono(16, 16, 1);
  ASSERT_EQ(BrgRasterFromDib(src.header(), mono.header()), 1);
  EXPECT_EQ(mono.table()[1].rgbGreen, 255);
  int white = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) white += (int)mono.At(x, y);
  EXPECT_GT(white, 90);
  EXPECT_LT(white, 166);
  // Black and white sources stay solid.
  Dib black(16, 16, 24, 0), blackMono(16, 16, 1, 0xFF);
  ASSERT_EQ(BrgRasterFromDib(black.header(), blackMono.header()), 1);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(blackMono.At(y, y), 0u);
}

TEST(BridgeStretch, ThirtyTwoBitSourceReadsAsRgb) {
  Dib src(2, 1, 32);
  const uint8_t px[8] = {10, 20, 30, 99, 40, 50, 60, 99};
  std::memcpy(src.bits(), px, 8);
  Dib out(2, 1, 24);
  ASSERT_EQ(BrgRasterStretch(src.header(), out.header(), nullptr, nullptr), 1);
  EXPECT_EQ(out.At(0, 0), 0x1E140Au);
  EXPECT_EQ(out.At(1, 0), 0x3C3228u);
}

TEST(BridgeStretch, RefusedPairsLeaveTheTargetAlone) {
  Dib src(2, 2, 24, 200);
  Dib wide(2, 2, 32, 0x11);
  EXPECT_EQ(BrgRasterStretch(src.header(), wide.header(), nullptr, nullptr), 0);
  EXPECT_EQ(wide.bits()[0], 0x11);
  Dib topDown(2, 2, 24, 0x11);
  topDown.header()->biHeight = -2;
  EXPECT_EQ(BrgRasterStretch(src.header(), topDown.header(), nullptr, topDown.bits()), 0);
  Dib rle(2, 2, 8, 0x11);
  rle.header()->biCompression = 1;
  Dib ok(2, 2, 8, 0x11);
  EXPECT_EQ(BrgRasterStretch(rle.header(), ok.header(), nullptr, nullptr), 0);
  EXPECT_EQ(ok.bits()[0], 0x11);
  EXPECT_EQ(BrgRasterFromDib(nullptr, ok.header()), 0);
}

// Pixels given apart from the headers are the ones converted.
TEST(BridgeStretch, PixelsGivenApartFromTheHeader) {
  Dib src(2, 2, 24, 0), dst(2, 2, 24, 0);
  uint8_t white[16];
  std::memset(white, 255, sizeof white);
  uint8_t out[16] = {};
  ASSERT_EQ(BrgRasterStretch(src.header(), dst.header(), white, out), 1);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[11], 255);
  EXPECT_EQ(dst.bits()[0], 0);
}

// A received grey record drawn as one bit into a 24-bit memory context.
TEST(BridgeStretch, StretchDibDrawsOneBitAtItsOwnSize) {
  BITMAPINFOHEADER info = {sizeof info, 4, 2, 1, 24, 0, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP section = CreateDIBSection(dc, (const BITMAPINFO*)&info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  std::memset(bits, 0x80, 24);
  // Bottom row black, white; top row white, black (then the context's
  // columns 2 and 3 are left alone).
  uint8_t grey[8] = {0, 255, 0, 0, 255, 0, 0, 0};
  BrgBitmapRecord record = {5, 2, 2, 1, 8, 8, 0, 0, 0, nullptr, grey};
  EXPECT_NE(BrgStretchDib(dc, &record), 0);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(128, 128, 128));
  // A record whose pixels cannot fill its rows draws nothing.
  BrgBitmapRecord shortRows = {5, 20, 20, 1, 8, 8, 0, 0, 0, nullptr, grey};
  EXPECT_EQ(BrgStretchDib(dc, &shortRows), 0);
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
}

}  // namespace

namespace {

// A one-bit source whose table is white then black keeps its colours.
TEST(BridgeStretch, InvertedOneBitTableKeepsItsColours) {
  Dib src(8, 1, 1);
  src.table()[0] = {255, 255, 255, 0};
  src.table()[1] = {0, 0, 0, 0};
  src.bits()[0] = 0xF0;  // four black pixels, then four white
  Dib out(8, 1, 24, 0x33);
  ASSERT_EQ(BrgRasterStretch(src.header(), out.header(), nullptr, nullptr), 1);
  EXPECT_EQ(out.At(0, 0), 0u);
  EXPECT_EQ(out.At(3, 0), 0u);
  EXPECT_EQ(out.At(4, 0), 0xFFFFFFu);
  EXPECT_EQ(out.At(7, 0), 0xFFFFFFu);
}

// A received paletted record without a table still gets a whole table, so
// the conversions never read past its header.
TEST(BridgeStretch, RecordWithoutTableGetsAWholeTable) {
  uint8_t pixels[4] = {3, 200, 0, 0};
  BrgBitmapRecord record = {10, 2, 1, 1, 8, 4, 0, 0, 0, nullptr, pixels};
  BITMAPINFOHEADER* h = BrgHeaderForRecord(&record);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(BrgDibColourCount(h), 256);
  Dib out(2, 1, 24, 0x33);
  EXPECT_EQ(BrgRasterStretch(h, out.header(), pixels, nullptr), 1);
  EXPECT_EQ(out.At(1, 0), 0u);  // entries the record did not give are black
  std::free(h);
}

}  // namespace
