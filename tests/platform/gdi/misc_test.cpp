// Rectangle helpers, scrolling, region frames and drawing on other formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pixbuf.h"

using gditest::Canvas;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

TEST(Rect, Helpers) {
  struct Case {
    RECT a, b, sect, uni, sub;
    bool overlaps;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}, {0, 0, 10, 10}, true},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}, {0, 0, 10, 10}, false},  // touching
      {{0, 0, 10, 10}, {5, -1, 11, 11}, {5, 0, 10, 10}, {0, -1, 11, 11}, {0, 0, 5, 10}, true},  // cuts a side off
      {{0, 0, 10, 10}, {-1, -1, 11, 11}, {0, 0, 10, 10}, {-1, -1, 11, 11}, {0, 0, 0, 0}, true},  // covers all
      {{0, 0, 10, 10}, {3, 3, 3, 8}, {0, 0, 0, 0}, {0, 0, 10, 10}, {0, 0, 10, 10}, false},      // empty b
  };
  for (const Case& c : cases) {
    RECT r;
    EXPECT_EQ(c.overlaps, IntersectRect(&r, &c.a, &c.b) != 0);
    EXPECT_TRUE(Same(c.sect, r));
    UnionRect(&r, &c.a, &c.b);
    EXPECT_TRUE(Same(c.uni, r));
    SubtractRect(&r, &c.a, &c.b);
    EXPECT_TRUE(Same(c.sub, r));
  }
  RECT r;
  SetRect(&r, 1, 2, 3, 4);
  InflateRect(&r, 2, 1);
  EXPECT_TRUE(Same(RECT{-1, 1, 5, 5}, r));
  OffsetRect(&r, 1, -1);
  EXPECT_TRUE(Same(RECT{0, 0, 6, 4}, r));
  EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
  EXPECT_FALSE(PtInRect(&r, POINT{6, 0}));
  EXPECT_FALSE(PtInRect(&r, POINT{0, 4}));
  EXPECT_FALSE(IsRectEmpty(&r));
  SetRectEmpty(&r);
  EXPECT_TRUE(IsRectEmpty(&r));
  RECT copy;
  CopyRect(&copy, &r);
  EXPECT_TRUE(EqualRect(&copy, &r));
}

// Mappings that only move take the integer sum: the points of the division
// in doubles, held to +-2^30, for extents up to 2^20 of either sign and any
// origins and points; past 2^20, or with a world transform, the mapping
// divides.
TEST(Mapping, MovesOnlyMapAsTheDivisionDoes) {
  Canvas cv(4, 4);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
  std::vector<POINT> points;
  const int ends[] = {INT_MIN, -(1 << 30) - 1, -(1 << 30), -5, 0, 3, (1 << 30), (1 << 30) + 1, INT_MAX};
  for (int a : ends)
    for (int b : ends) points.push_back(POINT{a, b});
  for (int k = 0; k < 500; ++k) points.push_back(POINT{any(rng), any(rng)});
  auto divided = [](const gdi::DC* dc, POINT p) {
    double x, y;
    gdi::ToDeviceF(dc, p.x, p.y, &x, &y);
    auto round = [](double v) { return LONG(std::floor(std::clamp(v, -1073741824.0, 1073741824.0) + 0.5)); };
    return POINT{round(x), round(y)};
  };
  const int extents[] = {1, -1, 3, 254, -(1 << 20), 1 << 20, (1 << 20) + 1};
  for (int ex : extents)
    for (int k = 0; k < 4; ++k) {
      const int ey = extents[(k * 3 + 2) % std::size(extents)];
      SetMapMode(cv.dc(), MM_ANISOTROPIC);
      SetWindowExtEx(cv.dc(), ex, ey, nullptr);
      SetViewportExtEx(cv.dc(), ex, ey, nullptr);
      SetWindowOrgEx(cv.dc(), k ? any(rng) : 0, k ? any(rng) : 0, nullptr);
      SetViewportOrgEx(cv.dc(), k > 1 ? any(rng) : 7, k > 1 ? any(rng) : -9, nullptr);
      const gdi::DC* dc = gdi::DCOf(cv.dc());
      ASSERT_NE(nullptr, dc);
      EXPECT_EQ(std::abs(ex) <= (1 << 20) && std::abs(ey) <= (1 << 20), gdi::OnlyMoves(dc->st)) << ex << " " << ey;
      for (const POINT& p : points) {
        const POINT a = gdi::ToDevice(dc, p.x, p.y), b = divided(dc, p);
        ASSERT_TRUE(a.x == b.x && a.y == b.y) << "extents " << ex << " x " << ey << " point " << p.x << ", " << p.y;
      }
    }
}

TEST(Scroll, ScrollDCMovesPixelsAndReportsTheUncoveredArea) {
  Canvas cv(10, 10);
  for (int y = 0; y < 10; ++y) SetPixelV(cv.dc(), 2, y, RGB(y, 0, 0));
  RECT scroll{0, 0, 10, 10};
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  RECT box;
  ASSERT_TRUE(ScrollDC(cv.dc(), 3, -2, &scroll, &scroll, update, &box));
  EXPECT_EQ(RGB(4, 0, 0), cv.At(5, 2));
  EXPECT_EQ(RGB(9, 0, 0), cv.At(5, 7));
  EXPECT_TRUE(PtInRegion(update, 1, 1));   // the uncovered left strip
  EXPECT_TRUE(PtInRegion(update, 7, 9));   // and the bottom strip
  EXPECT_FALSE(PtInRegion(update, 5, 5));
  EXPECT_TRUE(Same(RECT{0, 0, 10, 10}, box));
  DeleteObject(update);
}

TEST(Regions, FrameRgnPaintsInsideTheRegionEdge) {
  Canvas cv(30, 30);
  HRGN r = CreateRectRgn(5, 5, 25, 20);
  HRGN notch = CreateRectRgn(15, 5, 25, 10);
  CombineRgn(r, r, notch, RGN_DIFF);
  FrameRgn(cv.dc(), r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 1);
  EXPECT_EQ(kBlack, cv.At(5, 12));
  EXPECT_EQ(kBlack, cv.At(6, 12));
  EXPECT_EQ(kWhite, cv.At(7, 12));
  EXPECT_EQ(kBlack, cv.At(10, 5));
  EXPECT_EQ(kWhite, cv.At(10, 6));
  EXPECT_EQ(kBlack, cv.At(20, 10));  // the notch's floor
  EXPECT_EQ(kWhite, cv.At(20, 9));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      if (!PtInRegion(r, x, y)) {
        EXPECT_EQ(kWhite, cv.At(x, y));
      }
  DeleteObject(r);
  DeleteObject(notch);
}

TEST(Formats, DrawingOnPalettedSixteenBitAndMonochromeBitmaps) {
  HDC dc = CreateCompatibleDC(nullptr);
  // 8-bit DIB with a grey table: colours map to the nearest entry.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[256];
  } info{};
  info.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, -8, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  for (int i = 0; i < 256; ++i) info.c[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  void* bits;
  HBITMAP grey = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, grey);
  SetPixelV(dc, 0, 0, RGB(100, 102, 98));
  EXPECT_EQ(100, static_cast<uint8_t*>(bits)[0]);
  // Binary operations act on the stored index.
  SetROP2(dc, R2_NOT);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 1, 0);
  EXPECT_EQ(155, static_cast<uint8_t*>(bits)[0]);
  SetROP2(dc, R2_COPYPEN);
  // 16 bits: 555 keeps five bits per channel.
  BITMAPINFO b16{};
  b16.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 4, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP hi = CreateDIBSection(dc, &b16, DIB_RGB_COLORS, &bits, nullptr, 0);
  SelectObject(dc, hi);
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 0, 0, 5, 5);
  EXPECT_EQ(RGB(128, 128, 128), GetPixel(dc, 1, 1));
  // A monochrome bitmap takes the nearer of black and white.
  HBITMAP mono = CreateBitmap(8, 1, 1, 1, nullptr);
  SelectObject(dc, mono);
  SetPixelV(dc, 0, 0, RGB(200, 200, 200));
  SetPixelV(dc, 1, 0, RGB(40, 40, 40));
  EXPECT_EQ(kWhite, GetPixel(dc, 0, 0));
  EXPECT_EQ(kBlack, GetPixel(dc, 1, 0));
  BYTE raw[2];
  GetBitmapBits(mono, 2, raw);
  EXPECT_EQ(0x80, raw[0]);
  SelectObject(dc, old);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(grey);
  DeleteObject(hi);
  DeleteObject(mono);
  DeleteDC(dc);
}

}  // namespace

// Colours packed into masked pixels of any channel width a file may give
// (a bit-field mask may be up to 32 bits wide): white fills every bit of each
// mask, black none, and a colour comes back as it went in wherever a channel
// has 8 bits or more.
TEST(Formats, MaskedChannelsOfEveryWidthPackAndUnpack) {
  struct Case {
    uint32_t red, green, blue;
  } cases[] = {
      {0xF800, 0x07E0, 0x001F},          // 5-6-5
      {0x00FF0000, 0x0000FF00, 0x000000FF},
      {0xFFF00000, 0x000FFF00, 0x000000FF},  // 12 bits
      {0xFFFFF000, 0x00000F00, 0x000000FF},  // 20 bits: wider than two bytes
      {0xFFFFFFFF, 0, 0},                    // one channel of 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.red << " " << c.green << " " << c.blue);
    gdi::PixelBuffer p;
    p.bpp = 32;
    p.masks[0] = c.red;
    p.masks[1] = c.green;
    p.masks[2] = c.blue;
    EXPECT_EQ(p.FromColor(RGB(255, 255, 255)), c.red | c.green | c.blue);
    EXPECT_EQ(p.FromColor(RGB(0, 0, 0)), 0u);
    const COLORREF colour = RGB(0x9A, 0x35, 0xC6);
    const COLORREF back = p.ToColor(p.FromColor(colour));
    auto width = [](uint32_t m) { return __builtin_popcount(m); };
    if (width(c.red) >= 8) EXPECT_EQ(GetRValue(back), 0x9A);
    if (width(c.green) >= 8) EXPECT_EQ(GetGValue(back), 0x35);
    if (width(c.blue) >= 8) EXPECT_EQ(GetBValue(back), 0xC6);
  }
}
