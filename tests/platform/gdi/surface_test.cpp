// Contexts over window-system surfaces, clipping and mapping.
#include <gtest/gtest.h>

#include <vector>

#include "canvas.h"
#include "platform/gdi/surface.h"

using gditest::Canvas;
using gditest::Px;

namespace {

// Checks that drawing through a context changes the pixels it should and no others. The surface
// tests wrap a raw pixel buffer in a GdiSurface, draw through a context made over it and read the
// buffer back. The clipping and mapping tests draw on a Canvas, or only convert points, after
// setting a clip region, mapping mode or world transform. Expected pixels are worked out by hand
// from origin, region and scale, with right and bottom edges exclusive.
const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// The descriptor points into the vector beside it, so a copy of this struct would still draw into
// the original's pixels. Rows are packed: the last field is the row length in bytes, w * 4, which
// lets At index by width alone.
struct TestSurface {
  TestSurface(int w, int h) : pixels(w * h, Px(kWhite)) { surface = GdiSurface{pixels.data(), w, h, w * 4}; }
  // A buffer word holds red in bits 16 to 23 and blue in the low byte, while a COLORREF holds red
  // in the low byte. So 0x00FF0000 in the buffer comes back as RGB(255, 0, 0). The coordinates
  // must lie inside the surface.
  COLORREF At(int x, int y) const {
    uint32_t v = pixels[y * surface.width + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  std::vector<uint32_t> pixels;
  GdiSurface surface;
};

TEST(Surface, DrawsAtItsOriginInsideTheVisibleRegion) {
  TestSurface s(40, 30);
  // The window's visible part: its client area less a sibling on top.
  HRGN visible = CreateRectRgn(10, 5, 30, 25);
  // Takes the upper right quarter out of the 20 by 20 area. The L shape left over is why the clip
  // type below is COMPLEXREGION.
  HRGN sibling = CreateRectRgn(20, 5, 30, 15);
  CombineRgn(visible, visible, sibling, RGN_DIFF);
  // The origin and the region are both in surface pixels. Context point (0, 0) lands on pixel (10,
  // 5).
  HDC dc = GdiCreateSurfaceDC(&s.surface, 10, 5, visible);
  ASSERT_NE(nullptr, dc);
  DeleteObject(visible);  // the context keeps its own copy
  DeleteObject(sibling);
  // Reaches past the surface on all four sides, so only the visible region can stop the fill.
  RECT all{-100, -100, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(kBlack, s.At(10, 5));
  EXPECT_EQ(kBlack, s.At(29, 24));
  EXPECT_EQ(kWhite, s.At(9, 5));
  EXPECT_EQ(kWhite, s.At(25, 10));  // under the sibling
  EXPECT_EQ(kWhite, s.At(30, 24));
  RECT box;
  // The clip box comes back relative to the context's origin: 10..30 less 10 gives 0..20, and
  // 5..25 less 5 gives 0..20. The missing quarter does not shrink the box.
  EXPECT_EQ(COMPLEXREGION, GetClipBox(dc, &box));
  EXPECT_EQ(0, box.left);
  EXPECT_EQ(20, box.right);
  EXPECT_EQ(20, box.bottom);
  SetPixelV(dc, 0, 0, kRed);
  EXPECT_EQ(kRed, s.At(10, 5));

  // The window moves: a new origin and visible region.
  HRGN moved = CreateRectRgn(0, 0, 5, 5);
  // The same handle is kept and only its placement changes. With the origin at (0, 0), point (2,
  // 2) is now pixel (2, 2), and x = 6 lies beyond the region's five columns.
  GdiSetSurfaceDCVisible(dc, 0, 0, moved);
  DeleteObject(moved);
  SetPixelV(dc, 2, 2, kRed);
  SetPixelV(dc, 6, 2, kRed);
  EXPECT_EQ(kRed, s.At(2, 2));
  EXPECT_EQ(kWhite, s.At(6, 2));
  GdiDeleteSurfaceDC(dc);
  EXPECT_EQ(0u, GetObjectType(dc));
}

TEST(Surface, FollowsAReallocatedSurface) {
  TestSurface s(10, 10);
  HDC dc = GdiCreateSurfaceDC(&s.surface, 0, 0, nullptr);
  std::vector<uint32_t> bigger(20 * 20, Px(kWhite));
  // The context was given the address of s.surface, so replacing the descriptor in place redirects
  // it. Pixel (15, 15) lies outside the first 10 by 10 size, and a context that had kept the old
  // pointer or size would miss it.
  s.surface = GdiSurface{bigger.data(), 20, 20, 80};
  SetPixelV(dc, 15, 15, kRed);
  EXPECT_EQ(Px(kRed), bigger[15 * 20 + 15]);
  GdiDeleteSurfaceDC(dc);
}

// Two checks work together for each call: no pixel outside the clip may change, and at least one
// inside must, so a call that draws nothing cannot pass.
TEST(Clipping, EveryDrawingCallStaysInsideTheClipRegion) {
  // Each call tries to paint the whole canvas; only the clip may change.
  auto calls = std::vector<std::function<void(HDC)>>{
      [](HDC dc) { RECT r{0, 0, 30, 30}; FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); },
      [](HDC dc) { Rectangle(dc, 0, 0, 30, 30); },
      [](HDC dc) { Ellipse(dc, -10, -10, 40, 40); },
      [](HDC dc) { RoundRect(dc, 0, 0, 30, 30, 5, 5); },
      [](HDC dc) { POINT p[3] = {{0, 0}, {60, 0}, {0, 60}}; Polygon(dc, p, 3); },
      [](HDC dc) { Pie(dc, -10, -10, 40, 40, 0, 0, 1, 0); },
      [](HDC dc) { Chord(dc, -10, -10, 40, 40, 0, 0, 1, 0); },
      [](HDC dc) { for (int y = 0; y < 30; ++y) { MoveToEx(dc, 0, y, nullptr); LineTo(dc, 30, y); } },
      [](HDC dc) { HPEN pen = CreatePen(PS_SOLID, 9, 0); HGDIOBJ o = SelectObject(dc, pen);
                   // The old pen goes back before the delete because GDI does not delete a pen
                   // that is still selected in a context.
                   POINT p[2] = {{0, 15}, {30, 15}}; Polyline(dc, p, 2); SelectObject(dc, o); DeleteObject(pen); },
      [](HDC dc) { PatBlt(dc, 0, 0, 30, 30, BLACKNESS); },
      [](HDC dc) { Canvas src(30, 30, RGB(0, 0, 0)); BitBlt(dc, 0, 0, 30, 30, src.dc(), 0, 0, SRCCOPY); },
      [](HDC dc) { Canvas src(3, 3, RGB(0, 0, 0)); StretchBlt(dc, 0, 0, 30, 30, src.dc(), 0, 0, 3, 3, SRCCOPY); },
      [](HDC dc) { for (int y = 0; y < 30; ++y) for (int x = 0; x < 30; ++x) SetPixelV(dc, x, y, 0); },
      [](HDC dc) { HRGN r = CreateRectRgn(0, 0, 30, 30); FillRgn(dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                   DeleteObject(r); },
      [](HDC dc) { HRGN r = CreateRectRgn(0, 0, 30, 30); InvertRgn(dc, r); DeleteObject(r); },
      [](HDC dc) { RECT r{0, 0, 30, 30}; InvertRect(dc, &r); },
      [](HDC dc) { BeginPath(dc); Rectangle(dc, 0, 0, 31, 31); EndPath(dc); FillPath(dc); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    Canvas cv(30, 30);
    // With a white brush, Rectangle would leave only its outline at the canvas edge, outside the
    // clip, and the count of changed pixels inside would stay 0.
    SelectObject(cv.dc(), GetStockObject(BLACK_BRUSH));
    // A disc with a square hole has curved, outer and inner edges, so clipping to the bounding box
    // alone would fail.
    HRGN clip = CreateEllipticRgn(5, 5, 25, 25);
    HRGN hole = CreateRectRgn(12, 12, 18, 18);
    CombineRgn(clip, clip, hole, RGN_DIFF);
    SelectClipRgn(cv.dc(), clip);
    calls[i](cv.dc());
    int inside = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        // SelectClipRgn works on a copy, so this handle is still the test's own and serves as the
        // reference. No mapping is set, so region and canvas coordinates agree.
        if (!PtInRegion(clip, x, y)) {
          ASSERT_EQ(kWhite, cv.At(x, y)) << "call " << i << " at " << x << "," << y;
        } else if (cv.At(x, y) != kWhite) {
          ++inside;
        }
      }
    EXPECT_GT(inside, 0) << "call " << i << " drew nothing";
    DeleteObject(clip);
    DeleteObject(hole);
  }
}

TEST(Clipping, ClipCallsCombineInDeviceAndLogicalUnits) {
  Canvas cv(40, 40);
  HDC dc = cv.dc();
  EXPECT_EQ(SIMPLEREGION, IntersectClipRect(dc, 5, 5, 35, 35));
  EXPECT_EQ(COMPLEXREGION, ExcludeClipRect(dc, 10, 10, 20, 20));
  EXPECT_FALSE(PtVisible(dc, 15, 15));
  EXPECT_TRUE(PtVisible(dc, 25, 15));
  RECT r{10, 10, 20, 20};
  EXPECT_FALSE(RectVisible(dc, &r));
  // GetClipRgn writes into a region that already exists, hence the empty one made first. It
  // returns 1 when a clip is set and 0 when there is none, as seen after the clip is removed
  // below.
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(1, GetClipRgn(dc, got));
  EXPECT_FALSE(PtInRegion(got, 4, 4));
  // Logical rectangles go through the mapping; clip regions stay in pixels.
  SetViewportOrgEx(dc, 10, 0, nullptr);
  EXPECT_TRUE(PtVisible(dc, 15, 15));  // device (25, 15)
  // The whole region moves, hole included: the outer rectangle becomes 6..36 and the hole 11..21.
  EXPECT_EQ(COMPLEXREGION, OffsetClipRgn(dc, 1, 1));
  EXPECT_FALSE(PtVisible(dc, 1, 11));  // device (11, 11) is in the moved hole
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(0, GetClipRgn(dc, got));
  EXPECT_TRUE(PtVisible(dc, 5, 5));
  // SaveDC keeps the clip; RestoreDC brings it back.
  int level = SaveDC(dc);
  // The viewport origin is still (10, 0), so this leaves only device pixel (10, 0), and logical
  // (5, 5), device (15, 5), falls outside.
  IntersectClipRect(dc, 0, 0, 1, 1);
  EXPECT_FALSE(PtVisible(dc, 5, 5));
  EXPECT_TRUE(RestoreDC(dc, level));
  EXPECT_TRUE(PtVisible(dc, 5, 5));
  // The first restore took the saved level off the stack, so the same number no longer names one.
  EXPECT_FALSE(RestoreDC(dc, level));
  DeleteObject(got);
}

TEST(Mapping, ModesMapLogicalUnitsToPixels) {
  Canvas cv(200, 200);
  HDC dc = cv.dc();
  POINT p{254, 254};
  // 254 units of 0.1 mm are 25.4 mm, one inch, which gives 96 pixels at 96 dots per inch. The y
  // result is negative because device y runs down.
  SetMapMode(dc, MM_LOMETRIC);  // 0.1 mm, y up
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(96, p.x);
  EXPECT_EQ(-96, p.y);
  DPtoLP(dc, &p, 1);
  EXPECT_EQ(254, p.x);
  EXPECT_EQ(254, p.y);
  // Anisotropic: window 0..1000 onto viewport 0..200, y flipped.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  SetViewportExtEx(dc, 200, -200, nullptr);
  // Puts logical y = 0 at the bottom edge: y = 250 gives 200 - 250 * 200 / 1000 = 150, and y =
  // 1000 gives 0.
  SetViewportOrgEx(dc, 0, 200, nullptr);
  POINT q[2] = {{500, 250}, {1000, 1000}};
  LPtoDP(dc, q, 2);
  EXPECT_EQ(100, q[0].x);
  EXPECT_EQ(150, q[0].y);
  EXPECT_EQ(200, q[1].x);
  EXPECT_EQ(0, q[1].y);
  // Isotropic keeps both scales equal, taking the smaller one.
  SetMapMode(dc, MM_ISOTROPIC);
  SetWindowExtEx(dc, 100, 100, nullptr);
  // The extents ask for scales of 200 / 100 = 2 and 50 / 100 = 0.5. The smaller wins on both axes,
  // so the viewport reads back as 50 by 50. The window extent has to be set first for that ratio
  // to be known.
  SetViewportExtEx(dc, 200, 50, nullptr);
  SIZE vp;
  GetViewportExtEx(dc, &vp);
  EXPECT_EQ(50, vp.cx);
  EXPECT_EQ(50, vp.cy);
  // Shapes follow the mapping.
  SetMapMode(dc, MM_TEXT);
  // The origin of (0, 200) set above outlives the mode change and would push the rectangle off the
  // canvas.
  SetViewportOrgEx(dc, 0, 0, nullptr);
  // The window origin maps to device (0, 0), so logical (0, 0) is pixel (10, 20) and the 5 by 5
  // rectangle ends at pixel (14, 24).
  SetWindowOrgEx(dc, -10, -20, nullptr);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 0, 0, 5, 5);
  EXPECT_EQ(kBlack, cv.At(10, 20));
  EXPECT_EQ(kBlack, cv.At(14, 24));
  EXPECT_EQ(kWhite, cv.At(15, 24));
}

TEST(Mapping, WorldTransformScalesShapes) {
  Canvas cv(60, 60);
  HDC dc = cv.dc();
  // Scales x by 2 and y by 3, then shifts x by 5: (10, 10) becomes (2 * 10 + 5, 3 * 10) = (25,
  // 30).
  XFORM x{2, 0, 0, 3, 5, 0};
  EXPECT_FALSE(SetWorldTransform(dc, &x));  // only in the advanced mode
  SetGraphicsMode(dc, GM_ADVANCED);
  EXPECT_TRUE(SetWorldTransform(dc, &x));
  POINT p{10, 10};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(25, p.x);
  EXPECT_EQ(30, p.y);
  EXPECT_EQ(0, SetGraphicsMode(dc, GM_COMPATIBLE));  // refused while the transform is not the identity
  // Once the transform is the identity again the mode can change, and the call returns the
  // previous mode instead of 0.
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  EXPECT_EQ(GM_ADVANCED, SetGraphicsMode(dc, GM_COMPATIBLE));
}

}  // namespace
