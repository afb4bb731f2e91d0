// Drawing through a DrawSurface: pixels drawn into memory contexts over DIB
// sections, compared with what the platform draws from the expected device
// coordinates.
#include "suite/runtime/surfdraw.h"

#include <gtest/gtest.h>

#include <vector>

#include "drawcanvas.h"
#include "platform/gdi/wingdifont.h"
#include "suite/runtime/surface.h"

using drawtest::Canvas;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// A y-up design mapping over a canvas: ten logical units to a pixel, the
// logical origin at the canvas's bottom-left corner.
void DesignMapping(DrawSurface* s, int height) {
  SurfSetWindowExt(s, 10, 10, nullptr);
  SurfSetViewportExt(s, 1, -1, nullptr);
  SurfSetViewportOrg(s, 0, height, nullptr);
}

struct Wrapped {
  explicit Wrapped(const Canvas& cv) : s(SurfWrapDC(cv.dc())) {}
  ~Wrapped() { SurfUnwrapDC(s); }
  DrawSurface* s;
};

TEST(SurfDraw, FillRectMapsAYUpRectangle) {
  Canvas cv(40, 40), want(40, 40);
  Wrapped w(cv);
  DesignMapping(w.s, 40);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{100, 300, 200, 100};  // left, top, right, bottom in tenths of a pixel, y up
  SurfFillRect(w.s, &r, red);
  RECT d{10, 10, 20, 30};
  FillRect(want.dc(), &d, red);
  EXPECT_EQ(cv.Count(kRed), 200);
  EXPECT_TRUE(cv.SameAs(want));
  DeleteObject(red);
}

TEST(SurfDraw, PolygonMatchesThePlatformOnTheMappedPoints) {
  Canvas cv(50, 50), want(50, 50);
  Wrapped w(cv);
  DesignMapping(w.s, 50);
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(cv.dc(), red);
  SelectObject(want.dc(), red);
  POINT logical[] = {{0, 0}, {400, 100}, {200, 450}};
  ASSERT_TRUE(SurfPolygon(w.s, logical, 3));
  POINT device[] = {{0, 50}, {40, 40}, {20, 5}};
  Polygon(want.dc(), device, 3);
  EXPECT_GT(cv.Count(kRed), 300);
  EXPECT_TRUE(cv.SameAs(want));
  SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
  SelectObject(want.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST(SurfDraw, PolyPolygonClipsEachPolygonOnItsOwn) {
  Canvas cv(30, 30), want(30, 30);
  Wrapped w(cv);
  HGDIOBJ black = GetStockObject(BLACK_BRUSH);
  SelectObject(cv.dc(), black);
  SelectObject(want.dc(), black);
  // The second polygon reaches far beyond the display's limit of 6000.
  POINT pts[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}, {15, 15}, {90000, 15}, {15, 25}};
  INT counts[] = {4, 3};
  ASSERT_TRUE(SurfPolyPolygon(w.s, pts, counts, 2));
  POINT clipped[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}, {15, 15}, {6000, 15}, {6000, 16}, {15, 25}};
  INT wantCounts[] = {4, 4};
  PolyPolygon(want.dc(), clipped, wantCounts, 2);
  EXPECT_TRUE(cv.SameAs(want));
}

TEST(SurfDraw, LinesKeepTheirTrueDirectionBeyondTheLimit) {
  Canvas cv(60, 40);
  Wrapped w(cv);
  // From far outside the display's limit square, at slope one half; the
  // second point is outside too and the drawn line must start from it.
  SurfMoveTo(w.s, -24000, -12000, nullptr);
  SurfLineTo(w.s, -23000, -11500);
  EXPECT_EQ(w.s->devicePos.x, -23000);
  SurfLineTo(w.s, 40, 20);
  EXPECT_TRUE(cv.Is(20, 10, kBlack));
  EXPECT_TRUE(cv.Is(30, 15, kBlack));
  EXPECT_FALSE(cv.Is(20, 20, kBlack));
  POINT at;
  ASSERT_TRUE(SurfGetCurrentPosition(w.s, &at));
  EXPECT_EQ(at.x, 40);
  EXPECT_EQ(at.y, 20);
}

TEST(SurfDraw, LineToOnAPrinterEndsWhereTheLineMeetsTheBorder) {
  DrawSurface* s = SurfCreateDC("PRINTER", "Test printer", nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  SurfMoveTo(s, 0, 0, nullptr);
  SurfLineTo(s, 40000, 20000);
  POINT at;
  GetCurrentPositionEx(s->hdc, &at);
  EXPECT_EQ(at.x, 16000);
  EXPECT_EQ(at.y, 8000);
  EXPECT_EQ(GetPixel(s->hdc, 1000, 500), kBlack);  // drawn along the true slope
  EXPECT_EQ(GetPixel(s->hdc, 1000, 1000), kWhite);
  SurfLineTo(s, 0, 8000);
  GetCurrentPositionEx(s->hdc, &at);
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 8000);
  SurfDelete(s);
}

TEST(SurfDraw, MoveToReportsThePreviousLogicalPosition) {
  Canvas cv(10, 10);
  Wrapped w(cv);
  DesignMapping(w.s, 10);
  SurfMoveTo(w.s, 50, 30, nullptr);
  POINT prev;
  SurfMoveTo(w.s, 0, 0, &prev);
  EXPECT_EQ(prev.x, 50);
  EXPECT_EQ(prev.y, 30);
}

BOOL Refuse(SIZE_T) { return FALSE; }

TEST(SurfDraw, LongPointListsTakeATemporaryBlock) {
  Canvas cv(100, 100), want(100, 100);
  Wrapped w(cv);
  std::vector<POINT> pts;
  for (int i = 0; i < 300; ++i) pts.push_back(POINT{i % 100, (i * 7) % 100});
  SurfSetAllocHookForTests(Refuse);
  POINT small[] = {{0, 0}, {5, 5}};
  SurfPolyline(w.s, small, 2);  // makes sure the shared buffers exist... or fails without memory
  EXPECT_EQ(SurfPolyline(w.s, pts.data(), 300), 0);
  SurfSetAllocHookForTests(nullptr);
  cv.Clear(kWhite);
  EXPECT_EQ(cv.Count(kWhite), 100 * 100);
  ASSERT_TRUE(SurfPolyline(w.s, pts.data(), 300));
  Polyline(want.dc(), pts.data(), 300);
  EXPECT_TRUE(cv.SameAs(want));
}

TEST(SurfDraw, BlitClampingMovesTheSource) {
  struct Case {
    SurfBlitRect d, s;
    bool ok;
    SurfBlitRect wantD, wantS;
  } cases[] = {
      {{-20000, 0, 30000, 10}, {-20000, 0, 30000, 10}, true, {-16000, 0, 26000, 10}, {-16000, 0, 26000, 10}},
      // The source moved right by the cut now runs past the range itself.
      {{-20000, 0, 30000, 10}, {0, 0, 30000, 10}, true, {-16000, 0, 12000, 10}, {4000, 0, 12000, 10}},
      {{15000, 0, 2000, 10}, {0, 0, 100, 10}, true, {15000, 0, 1000, 10}, {0, 0, 50, 10}},
      {{17000, 0, 100, 10}, {0, 0, 100, 10}, false, {}, {}},
      {{0, 0, 10, 10}, {20000, 0, 10, 10}, false, {}, {}},
      // The source is cut too, and the destination follows it.
      {{0, 0, 100, 10}, {15950, 0, 100, 10}, true, {0, 0, 50, 10}, {15950, 0, 50, 10}},
      // A mirrored destination: its far edge is the one cut.
      {{100, 0, -30000, 10}, {-100, 0, 30000, 10}, true, {100, 0, -16100, 10}, {-100, 0, 16100, 10}},
  };
  for (const Case& c : cases) {
    SurfBlitRect d = c.d, s = c.s;
    ASSERT_EQ(SurfClampBlit(&d, &s, -16000, 16000), c.ok) << c.d.x;
    if (!c.ok) continue;
    EXPECT_EQ(d.x, c.wantD.x) << c.d.x;
    EXPECT_EQ(d.width, c.wantD.width) << c.d.x;
    EXPECT_EQ(s.x, c.wantS.x) << c.d.x;
    EXPECT_EQ(s.width, c.wantS.width) << c.d.x;
  }
}

TEST(SurfDraw, BitBltConvertsBothEnds) {
  Canvas src(20, 20), dst(40, 40);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT square{4, 4, 8, 8};
  FillRect(src.dc(), &square, red);
  Wrapped ws(src), wd(dst);
  SurfSetWindowOrg(ws.s, -10, -10, nullptr);  // logical (-6, -6) is pixel (4, 4)
  SurfSetWindowOrg(wd.s, 100, 100, nullptr);  // logical (120, 130) is pixel (20, 30)
  ASSERT_TRUE(SurfBitBlt(wd.s, 120, 130, 4, 4, ws.s, -6, -6, SRCCOPY));
  EXPECT_EQ(dst.Count(kRed), 16);
  EXPECT_TRUE(dst.Is(20, 30, kRed));
  EXPECT_TRUE(dst.Is(23, 33, kRed));
  EXPECT_EQ(SurfBitBlt(wd.s, 20000, 0, 4, 4, ws.s, 0, 0, SRCCOPY), 0);
  EXPECT_EQ(SurfPatBlt(wd.s, 16200, 0, 4, 4, BLACKNESS), 0);
  DeleteObject(red);
}

TEST(SurfDraw, StretchBltScalesTheSourceToo) {
  Canvas src(10, 10, kRed), dst(40, 40);
  Wrapped ws(src), wd(dst);
  ASSERT_TRUE(SurfStretchBltLogical(wd.s, 0, 0, 20, 20, ws.s, 0, 0, 10, 10, SRCCOPY));
  EXPECT_EQ(dst.Count(kRed), 400);
}

TEST(SurfDraw, RectVisibleFallsBackOnTheLogicalClipBox) {
  // The clip area lies beyond the display's limit, so the clamped rectangle
  // misses it; the logical comparison still finds the overlap.
  Canvas cv(7000, 2);
  Wrapped w(cv);
  SurfSetViewportExt(w.s, 1, -1, nullptr);  // y up
  IntersectClipRect(cv.dc(), 6500, 0, 6600, 2);
  RECT r{6510, 0, 6550, -2};
  EXPECT_EQ(SurfRectVisible(w.s, &r), 1);
  RECT off{100, 0, 200, -2};
  EXPECT_EQ(SurfRectVisible(w.s, &off), 0);
  RECT box;
  ASSERT_NE(SurfGetClipBox(w.s, &box), ERROR);
  EXPECT_EQ(box.left, 6500);
  EXPECT_EQ(box.right, 6600);
  EXPECT_GT(box.top, box.bottom);
}

TEST(SurfDraw, PointsBeyondTheBlitRangeAreNeverVisible) {
  DrawSurface* s = SurfCreateDC("PRINTER", "Test printer", nullptr, nullptr);
  EXPECT_EQ(SurfPtVisible(s, 16001, 0), 0);
  EXPECT_EQ(SurfPtVisible(s, 10, 10), 1);
  EXPECT_EQ(SurfExtFloodFill(s, 16001, 0, kBlack, 0), 0);
  SurfDelete(s);
}

TEST(SurfDraw, AdvancesRoundFromTheRunningSum) {
  Canvas cv(4, 4);
  Wrapped w(cv);
  SurfSetWindowExt(w.s, 2, 2, nullptr);
  const INT logical[] = {1, 1, 1};
  INT device[3];
  SurfDeviceAdvances(w.s, logical, 3, device);
  EXPECT_EQ(device[0], 1);
  EXPECT_EQ(device[1], 0);
  EXPECT_EQ(device[2], 1);
  // Many small advances add up to the scaled total, not to a rounding drift.
  std::vector<INT> many(1200, 3), out(1200);
  SurfSetWindowExt(w.s, 10, 10, nullptr);
  SurfDeviceAdvances(w.s, many.data(), 1200, out.data());
  long long sum = 0;
  for (INT v : out) sum += v;
  EXPECT_EQ(sum, 360);
}

TEST(SurfDraw, TextMeasuresComeBackInLogicalUnits) {
  Canvas cv(4, 4);
  Wrapped w(cv);
  SIZE device;
  ASSERT_TRUE(GetTextExtentPointA(cv.dc(), "Hello", 5, &device));
  SurfSetWindowExt(w.s, 3, 3, nullptr);
  SurfSetViewportExt(w.s, 1, -1, nullptr);
  SIZE logical;
  ASSERT_TRUE(SurfGetTextExtent(w.s, "Hello", 5, &logical));
  EXPECT_EQ(logical.cx, device.cx * 3);
  EXPECT_EQ(logical.cy, -device.cy * 3);
  INT widths[2];
  ASSERT_TRUE(SurfGetCharWidth(w.s, 'A', 'B', widths));
  INT raw[2];
  GetCharWidthA(cv.dc(), 'A', 'B', raw);
  EXPECT_EQ(widths[1], raw[1] * 3);
  SurfSetTextCharacterExtra(w.s, 6);
  EXPECT_EQ(GetTextCharacterExtra(cv.dc()), 2);
  EXPECT_EQ(SurfGetTextCharacterExtra(w.s), 6);
}

// The platform's tab, flood-fill, justification and parallelogram calls,
// as the program's start-up connects them.
class SurfPlatformCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    const SurfPlatformHooks hooks{PlgBlt, TabbedTextOutA, ExtFloodFill, SetTextJustification};
    SurfSetPlatformHooks(&hooks);
  }
  void TearDown() override { SurfSetPlatformHooks(nullptr); }
};

TEST_F(SurfPlatformCalls, FloodFillTakesAMappedPoint) {
  Canvas cv(20, 20);
  Wrapped w(cv);
  DesignMapping(w.s, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(cv.dc(), red);
  // A black column at x = 10 splits the canvas; logical (50, 50) is device (5, 15).
  for (int y = 0; y < 20; ++y) SetPixelV(cv.dc(), 10, y, kBlack);
  ASSERT_TRUE(SurfExtFloodFill(w.s, 50, 50, kBlack, FLOODFILLBORDER));
  EXPECT_EQ(cv.Count(kRed), 10 * 20);
  EXPECT_TRUE(cv.Is(0, 0, kRed));
  EXPECT_TRUE(cv.Is(15, 5, kWhite));
  // A point mapped beyond 16000 is refused before the platform is asked.
  EXPECT_EQ(SurfExtFloodFill(w.s, 160010, 50, kBlack, FLOODFILLBORDER), 0);
  SelectObject(cv.dc(), old);
  DeleteObject(red);
}

TEST_F(SurfPlatformCalls, TabsAndJustificationScaleTheirLengths) {
  Canvas cv(200, 40);
  Wrapped w(cv);
  // Three logical units to a pixel, y down.
  SurfSetWindowExt(w.s, 3, 3, nullptr);
  SurfSetViewportExt(w.s, 1, 1, nullptr);
  SIZE a{};
  GetTextExtentPoint32A(cv.dc(), "a", 1, &a);
  // A single 60-pixel spacing from a tab origin 30 logical units (10
  // pixels) right of the start: "b" stands at pixel 60 + 10 = 70.
  const INT stop = 60;
  const LONG size = SurfTabbedTextOut(w.s, 0, 0, "a\tb", 3, 1, &stop, 30);
  EXPECT_EQ(LOWORD(size), 70 + a.cx);
  int firstInk = -1;
  for (int x = a.cx + 1; x < 200 && firstInk < 0; ++x)
    for (int y = 0; y < 40; ++y)
      if (!cv.Is(x, y, kWhite)) {
        firstInk = x;
        break;
      }
  EXPECT_GE(firstInk, 70);
  EXPECT_LT(firstInk, 70 + a.cx);
  // 30 logical units of justification are 10 pixels on the context.
  SIZE plain{}, justified{};
  GetTextExtentPoint32A(cv.dc(), "a b", 3, &plain);
  ASSERT_TRUE(SurfSetTextJustification(w.s, 30, 1));
  GetTextExtentPoint32A(cv.dc(), "a b", 3, &justified);
  EXPECT_EQ(justified.cx, plain.cx + 10);
}

TEST_F(SurfPlatformCalls, ParallelogramBlitMapsBothSurfaces) {
  Canvas src(2, 2), cv(20, 20);
  SetPixelV(src.dc(), 0, 0, kRed);
  SetPixelV(src.dc(), 1, 1, kBlack);
  Wrapped from(src), to(cv);
  DesignMapping(to.s, 20);
  // Destination corners (20, 200), (120, 200), (20, 100) are device
  // (2, 0), (12, 0), (2, 10): the source doubled five times.
  POINT three[3] = {{20, 200}, {120, 200}, {20, 100}};
  ASSERT_TRUE(SurfPlgBlt(to.s, three, from.s, 0, 0, 2, 2, nullptr, 0, 0));
  EXPECT_TRUE(cv.Is(3, 1, kRed));
  EXPECT_TRUE(cv.Is(10, 8, kBlack));
  EXPECT_TRUE(cv.Is(10, 2, kWhite));
  EXPECT_TRUE(cv.Is(1, 1, kWhite));
  EXPECT_TRUE(cv.Is(13, 1, kWhite));
}

// A table without the calls answers "nothing done".
TEST(SurfDraw, PlatformCallsWithoutTheirTableAnswerZero) {
  SurfSetPlatformHooks(nullptr);
  Canvas cv(4, 4);
  Wrapped w(cv);
  POINT three[3] = {{0, 0}, {2, 0}, {0, 2}};
  EXPECT_EQ(SurfPlgBlt(w.s, three, w.s, 0, 0, 2, 2, nullptr, 0, 0), 0);
  EXPECT_EQ(SurfTabbedTextOut(w.s, 0, 0, "a\tb", 3, 0, nullptr, 0), 0);
  EXPECT_EQ(SurfSetTextJustification(w.s, 5, 1), 0);
  EXPECT_EQ(SurfExtFloodFill(w.s, 1, 1, kBlack, 0), 0);
  EXPECT_TRUE(cv.Is(1, 1, kWhite));
}

TEST(SurfDraw, PixelsAreClampedPoints) {
  Canvas cv(10, 10);
  Wrapped w(cv);
  DesignMapping(w.s, 10);
  SurfSetPixel(w.s, 35, 45, kRed);  // pixel (4, 6) after rounding (3.5, 5.5)
  EXPECT_TRUE(cv.Is(4, 5, kRed) || cv.Is(4, 6, kRed));
  EXPECT_EQ(SurfGetPixel(w.s, 35, 45), kRed);
}

}  // namespace
