// Glyphs drawn one by one, and the outline fill that takes the glyphs the
// rasteriser leaves.
#include <gtest/gtest.h>

#include <vector>

#include "fontman/fmoutline.h"
#include "tests/fontman/draw/drawfixture.h"

namespace {

class Fill : public DrawTest {};

struct Outline {
  std::vector<POINT> points;
  std::vector<BYTE> flags;
  void Start(LONG x, LONG y) { Add(x, y, FM_NODE_START); }
  void Line(LONG x, LONG y) { Add(x, y, FM_NODE_LINE); }
  void Curve(POINT a, POINT b, POINT end) {
    Add(a.x, a.y, FM_NODE_CONTROL);
    Add(b.x, b.y, FM_NODE_CONTROL);
    Add(end.x, end.y, FM_NODE_CURVE);
  }
  void Add(LONG x, LONG y, BYTE kind) {
    points.push_back(POINT{x, y});
    flags.push_back(kind);
  }
  int count() const { return int(points.size()); }
};

// Spaces and control codes are never drawn glyph by glyph: no cache entry,
// no pixel.
TEST_F(Fill, SpacesAreNotDrawnGlyphByGlyph) {
  DrawSurface* page = Printer();
  Brush(page, RGB(255, 0, 0));
  FontHandle f = SelectOn(page, 40);
  std::vector<WORD> codes = {' ', 9, ' '};
  std::vector<POINT> at = Along(3, 100, 100, 30);
  ASSERT_TRUE(FmDrawCharRun(f, 3, codes.data(), at.data()));
  EXPECT_EQ(CacheCount(), 0u);
  EXPECT_TRUE(Ink(page, RECT{80, 40, 220, 120}).empty());
}

// A closed triangle (four points with the closing one) is kept; a contour
// of two points is dropped; repeated points do not count.
TEST_F(Fill, ContoursBecomePolygons) {
  DrawSurface* s = Memory(100, 100);
  Brush(s, RGB(0, 0, 255));
  Outline o;
  o.Start(10, 10);
  o.Line(60, 10);
  o.Line(60, 10);
  o.Line(10, 60);  // closed back to the start by the fill
  o.Start(80, 80);
  o.Line(90, 90);  // two points: dropped
  ASSERT_TRUE(FmFillOutline(s->hdc, POINT{0, 0}, o.points.data(), o.flags.data(), o.count(), nullptr));
  EXPECT_EQ(Pixel(s, 20, 20), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(s, 55, 55), RGB(255, 255, 255));
  EXPECT_TRUE(Ink(s, RECT{70, 70, 100, 100}).empty());
}

// The position moves the polygons; ALTERNATE makes a contour inside
// another a hole; no pen outlines them.
TEST_F(Fill, PositionAndAlternateFill) {
  DrawSurface* s = Memory(120, 120);
  Brush(s, RGB(255, 0, 0));
  Outline o;
  o.Start(0, 0);
  o.Line(60, 0);
  o.Line(60, 60);
  o.Line(0, 60);
  o.Start(20, 20);
  o.Line(40, 20);
  o.Line(40, 40);
  o.Line(20, 40);
  ASSERT_TRUE(FmFillOutline(s->hdc, POINT{30, 30}, o.points.data(), o.flags.data(), o.count(), nullptr));
  EXPECT_EQ(Pixel(s, 35, 35), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(s, 60, 60), RGB(255, 255, 255));  // the hole
  EXPECT_EQ(Pixel(s, 25, 25), RGB(255, 255, 255));  // before the position
  for (POINT p : Ink(s, RECT{0, 0, 120, 120})) ASSERT_EQ(Pixel(s, p.x, p.y), RGB(255, 0, 0));
}

// The Bezier steps halve while the points would pass 64 KB; fewer than two
// steps fail.
TEST_F(Fill, BezierStepsFitSixtyFourKilobytes) {
  DrawSurface* s = Memory(200, 200);
  Brush(s, RGB(0, 0, 0));
  auto curves = [](int n) {
    Outline o;
    o.Start(10, 100);
    for (int i = 0; i < n; ++i) o.Curve(POINT{10 + i % 50, 10}, POINT{60, 10 + i % 50}, POINT{10, 100});
    return o;
  };
  // 4095 curves at two steps each fit (8 x (2 + 8190) bytes); 4097 do not.
  Outline fits = curves(4095), fails = curves(4097);
  EXPECT_TRUE(FmFillOutline(s->hdc, POINT{0, 0}, fits.points.data(), fits.flags.data(), fits.count(), nullptr));
  EXPECT_FALSE(FmFillOutline(s->hdc, POINT{0, 0}, fails.points.data(), fails.flags.data(), fails.count(), nullptr));
  // One curve keeps all 32 steps: its bulge is filled smoothly.
  Outline one;
  one.Start(10, 10);
  one.Curve(POINT{190, 10}, POINT{190, 190}, POINT{10, 190});
  PatBlt(s->hdc, 0, 0, 200, 200, WHITENESS);
  ASSERT_TRUE(FmFillOutline(s->hdc, POINT{0, 0}, one.points.data(), one.flags.data(), one.count(), nullptr));
  EXPECT_EQ(Pixel(s, 140, 100), RGB(0, 0, 0));  // inside the curve, right of its chord
  EXPECT_EQ(Pixel(s, 160, 30), RGB(255, 255, 255));
}

// At most 100 polygons are drawn.
TEST_F(Fill, AtMostOneHundredPolygons) {
  DrawSurface* s = Memory(400, 40);
  Brush(s, RGB(0, 0, 0));
  Outline o;
  for (int i = 0; i < 101; ++i) {
    const LONG x = 2 + i * 3;
    o.Start(x, 5);
    o.Line(x + 2, 5);
    o.Line(x + 2, 30);
    o.Line(x, 30);
  }
  ASSERT_TRUE(FmFillOutline(s->hdc, POINT{0, 0}, o.points.data(), o.flags.data(), o.count(), nullptr));
  EXPECT_EQ(Pixel(s, 2 + 99 * 3, 10), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(s, 2 + 100 * 3, 10), RGB(255, 255, 255));
}

}  // namespace
