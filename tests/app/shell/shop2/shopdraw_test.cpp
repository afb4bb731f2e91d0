// The workshop's window drawing, by the pixels of the ports' backing
// surfaces: grid points, snapping, ruler ticks and labels, node and frame
// handles, and a degenerate mapping.
#include "app/shell/shopdraw.h"

#include "app/shell/shoptools.h"
#include "mac/offdraw.h"
#include "mac/pens.h"
#include "mac/shapes.h"
#include "tests/app/shell/shop2/shopfix.h"
#include "tests/support/surfacepixel.h"

namespace {

using shoptest::ShopTest;

int32_t NoRulers() { return 0; }

class ShopDrawTest : public ShopTest {
 protected:
  void HideRulers() {
    ShopEditorHooks hooks{};
    hooks.rulersShown = NoRulers;
    ShopSetHooks(&hooks);
  }
  // A window whose world x = 0 lies on column ox and y = 0 on row oy, with
  // `pixels` pixels per world unit.
  void Map(int which, float pixels, int ox, int oy) {
    const float size = (float)kSize / pixels;
    const float left = -(float)ox / pixels;
    const float top = (float)oy / pixels;
    UseWindow(which, left, top, left + size, top - size);
  }
};

TEST_F(ShopDrawTest, GridDoublesItsSpacingUntilPointsAreTenPixelsApart) {
  HideRulers();
  ShopSetGridSpacing(0.1f);
  Map(kShopWinSection, 40.0f, 100, 100);  // 0.1 units = 4 pixels
  ShopDrawWindow(Port(kShopWinSection), false);
  EXPECT_EQ(ShopGetGridSpacing(), 0.1f);  // the setting itself is kept
  for (int k : {-2, -1, 1, 2}) {
    for (int j : {-2, 1, 3}) {
      SCOPED_TRACE(testing::Message() << k << ", " << j);
      // Every 0.4 units (16 pixels) a point, nothing at 0.1 and 0.2.
      EXPECT_TRUE(White(kShopWinSection, 100 + 16 * k, 100 - 16 * j));
      EXPECT_TRUE(Black(kShopWinSection, 100 + 16 * k + 8, 100 - 16 * j));
      EXPECT_TRUE(Black(kShopWinSection, 100 + 16 * k + 4, 100 - 16 * j));
      EXPECT_TRUE(Black(kShopWinSection, 100 + 16 * k + 1, 100 - 16 * j));
    }
  }
  // The axes.
  EXPECT_TRUE(White(kShopWinSection, 100, 50));
  EXPECT_TRUE(White(kShopWinSection, 37, 100));
}

GWorldPtr gOffscreen = nullptr;
GWorldPtr TheOffscreen() { return gOffscreen; }

TEST_F(ShopDrawTest, DrawingThroughTheViewsOffscreenGivesTheSamePicture) {
  HideRulers();
  ShopSetGridSpacing(0.1f);
  Map(kShopWinSection, 40.0f, 100, 100);
  ShopShape* s = ShopGetSectionShape();
  shoptest::Fill(s, {{1, -1}, {2, -1}, {2, -2}});
  s->flags |= kShopShapeActive;
  ShopDrawWindow(Port(kShopWinSection), false);
  const std::vector<COLORREF> direct = Pixels(kShopWinSection);
  ASSERT_EQ(TbNewOffscreenForPort(Port(kShopWinSection), 0, 0, &gOffscreen), 0);
  ShopEditorHooks hooks{};
  hooks.rulersShown = NoRulers;
  hooks.viewOffscreen = TheOffscreen;
  ShopSetHooks(&hooks);
  // Scribble over the port first: the offscreen's copy must cover it all.
  SetPort(Port(kShopWinSection));
  ForeColor(30);
  PaintRect(&Port(kShopWinSection)->portRect);
  ShopDrawWindow(Port(kShopWinSection), false);
  const std::vector<COLORREF> through = Pixels(kShopWinSection);
  // Grid points and frame handles are where they were drawn directly (the
  // offscreen's lines may be smoothed, so only those are compared).
  EXPECT_TRUE(White(kShopWinSection, 116, 116));
  EXPECT_TRUE(White(kShopWinSection, 132, 84));
  RECT frame;
  ShopFrameRect(s, nullptr, &frame);
  EXPECT_TRUE(White(kShopWinSection, frame.left, frame.top));
  EXPECT_EQ(through[frame.top * kSize + frame.left], direct[frame.top * kSize + frame.left]);
  EXPECT_TRUE(Black(kShopWinSection, 5, 200));
  ShopSetHooks(nullptr);
  TbDisposeOffscreen(gOffscreen);
  gOffscreen = nullptr;
}

TEST_F(ShopDrawTest, GridPointsFarApartAreFiveByFiveSquares) {
  HideRulers();
  Map(kShopWinSection, 960.0f, 40, 40);  // 0.125 units = 120 pixels
  ShopDrawWindow(Port(kShopWinSection), false);
  // The point (0.125, -0.125) at (160, 160).
  for (int dx = -2; dx <= 2; ++dx)
    for (int dy = -2; dy <= 2; ++dy) EXPECT_TRUE(White(kShopWinSection, 160 + dx, 160 + dy)) << dx << "," << dy;
  EXPECT_TRUE(Black(kShopWinSection, 157, 160));
  EXPECT_TRUE(Black(kShopWinSection, 163, 160));
  EXPECT_TRUE(Black(kShopWinSection, 160, 157));
  EXPECT_TRUE(Black(kShopWinSection, 160, 163));
}

TEST_F(ShopDrawTest, DegenerateMappingDrawsNoGridPointsAndEnds) {
  HideRulers();
  const RECT viewports[] = {{50, 50, 50, 150}, {50, 50, 150, 50}};
  for (const RECT& viewport : viewports) {
    SCOPED_TRACE(testing::Message() << viewport.right << " x " << viewport.bottom);
    UseWindow(kShopWinSection, -2, 2, 2, -2);
    ShopWindowRec* rec = ShopGetWindowRec(kShopWinSection);
    rec->placement[ShopGetWindowsMode()] = viewport;
    ShopDrawWindow(Port(kShopWinSection), false);
    // Only the collapsed axes may have drawn, on the viewport's line.
    int lit = 0;
    for (int y = 0; y < kSize; y += 3)
      for (int x = 0; x < kSize; x += 3)
        if (x != 50 && y != 50 && !Black(kShopWinSection, x, y)) ++lit;
    EXPECT_EQ(lit, 0);
  }
}

TEST_F(ShopDrawTest, SnappingRoundsToTheSpacing) {
  ShopSetGridSpacing(0.1f);
  struct Case {
    bool snap, yOnly;
    float x, y;
  };
  const Case cases[] = {{false, false, 0.13f, 0.27f}, {true, false, 0.1f, 0.3f}, {true, true, 0.13f, 0.3f},
                        {false, true, 0.13f, 0.27f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.snap << c.yOnly);
    ShopSetSnapToGrid(c.snap);
    ShopSetSnapYOnly(c.yOnly);
    Vec2 p{0.13f, 0.27f};
    ShopSnapPoint(&p);
    EXPECT_FLOAT_EQ(p.x, c.x);
    EXPECT_FLOAT_EQ(p.y, c.y);
  }
  ShopSetSnapYOnly(false);
  EXPECT_TRUE(ShopOnGrid(0.3f, -0.2f));
  EXPECT_FALSE(ShopOnGrid(0.3f, 0.25f));
}

TEST_F(ShopDrawTest, UnitTableAndTheChangeOfUnit) {
  struct Case {
    int16_t unit;
    float step;
    int ticks, middle, minor;
  };
  const Case cases[] = {{kShopUnitTwelfths, 1.0f / 12.0f, 12, 6, 3},
                        {kShopUnitEighths, 0.125f, 8, 4, 2},
                        {kShopUnitTenthsA, 0.1f, 10, 5, 5},
                        {kShopUnitTenthsB, 0.1f, 10, 5, 5}};
  for (const Case& c : cases) {
    const ShopUnitInfo info = ShopGetUnitInfo(c.unit);
    EXPECT_FLOAT_EQ(info.step, c.step);
    EXPECT_EQ(info.ticks, c.ticks);
    EXPECT_EQ(info.middle, c.middle);
    EXPECT_EQ(info.minor, c.minor);
  }
  EXPECT_TRUE(ShopSetUnits(kShopUnitTenthsA));
  EXPECT_FLOAT_EQ(ShopGetGridSpacing(), 0.1f);
  ShopSetGridSpacing(0.5f);
  // The current unit again: no change at all.
  EXPECT_FALSE(ShopSetUnits(kShopUnitTenthsA));
  EXPECT_EQ(ShopGetGridSpacing(), 0.5f);
  EXPECT_TRUE(ShopSetUnits(kShopUnitTwelfths));
  EXPECT_FLOAT_EQ(ShopGetGridSpacing(), 1.0f / 12.0f);
}

TEST_F(ShopDrawTest, ChoosingTheCurrentUnitInvalidatesNothing) {
  ShopOpen(nullptr, kShopModeSkin);
  const int editing[] = {kShopWinSection, kShopWinFirst, kShopWinSecond};
  auto validate = [&] {
    for (int w : editing) ValidateRect(Window(w), nullptr);
  };
  auto invalid = [&] {
    int n = 0;
    RECT r;
    for (int w : editing) n += GetUpdateRect(Window(w), &r, FALSE) ? 1 : 0;
    return n;
  };
  validate();
  ShopDoTool(kShopCodeUnits, ShopGetUnits());
  EXPECT_EQ(invalid(), 0);
  ShopDoTool(kShopCodeUnits, kShopUnitTenthsB);
  EXPECT_EQ(invalid(), 3);
  ShopSetCancelled(true);
  ShopClose(nullptr);
}

void Grey(COLORREF* face, COLORREF* shadow) {
  *face = RGB(192, 192, 192);
  *shadow = RGB(128, 128, 128);
}

TEST_F(ShopDrawTest, RulerTicksHaveTheirUnitsLengths) {
  ShopSetFaceColoursProc(Grey);
  Map(kShopWinSection, 160.0f, 35, 100);  // 0.125 units = 20 pixels
  ShopDrawWindow(Port(kShopWinSection), false);
  // Top ruler, eighths: index 0 (x = 0) reaches row 3, the middle (0.5) row
  // 5, the quarters row 8, the others row 10; each runs up from row 13.
  struct Tick {
    int column, end;
  };
  const Tick ticks[] = {{35, 3}, {55, 10}, {75, 8}, {95, 10}, {115, 5}, {135, 10}, {155, 8}};
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.column);
    EXPECT_TRUE(Black(kShopWinSection, t.column, 13));
    EXPECT_TRUE(Black(kShopWinSection, t.column, t.end + 1));
    EXPECT_EQ(PixelAt(Window(kShopWinSection), t.column, t.end), RGB(192, 192, 192));
  }
  // At view scale 8 the plain ticks are left out.
  ShopSetViewScale(8.0f);
  ShopDrawWindow(Port(kShopWinSection), false);
  EXPECT_EQ(PixelAt(Window(kShopWinSection), 55, 12), RGB(192, 192, 192));
  EXPECT_TRUE(Black(kShopWinSection, 75, 12));
}

// Whether a label was drawn right of a labelled tick of the top ruler: any
// pixel other than the face colour in the four columns after it, below the
// white edge (no tick falls there at these scales; text is smoothed).
bool LabelAt(HWND w, int column) {
  for (int x = column + 1; x <= column + 4; ++x)
    for (int y = 1; y <= 13; ++y)
      if (testsupport::ClientPixel(w, x, y) != RGB(192, 192, 192)) return true;
  return false;
}

TEST_F(ShopDrawTest, LabelsCloserThan21PixelsAreSkipped) {
  ShopSetFaceColoursProc(Grey);
  struct Case {
    float pixels;
    std::vector<bool> drawn;
  };
  const Case cases[] = {{20.0f, {true, false, true, false, true}}, {21.0f, {true, true, true, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    Map(kShopWinSection, c.pixels, 25, 100);
    ShopSetViewScale(8.0f);  // only the labelled, middle and minor ticks
    ShopDrawWindow(Port(kShopWinSection), false);
    for (size_t k = 0; k < c.drawn.size(); ++k) {
      const int column = 25 + (int)std::lround(c.pixels * (float)k);
      EXPECT_TRUE(Black(kShopWinSection, column, 5)) << k;  // the tick is always there
      EXPECT_EQ(LabelAt(Window(kShopWinSection), column), c.drawn[k]) << k;
    }
  }
}

// A ruler's number is never crossed by a tick: the top ruler's numbers stand
// one column clear of their own tick (a minus sign touching it reads as
// "|1"), and the ticks that fall under a number are covered.  The same
// numbers read alike whether ticks fall under them (6 pixels apart) or not
// (25 pixels apart).
TEST_F(ShopDrawTest, RulerNumbersStandClearOfTheTicks) {
  ShopSetFaceColoursProc(Grey);
  struct Case {
    float pixels;
    std::vector<COLORREF> number;  // the pixels right of the tick
  } cases[] = {{200.0f, {}}, {48.0f, {}}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    // x = -1 on column 35: its number is "-1".
    Map(kShopWinSection, c.pixels, 35 + (int)c.pixels, 100);
    ShopDrawWindow(Port(kShopWinSection), false);
    const int column = 35;
    EXPECT_TRUE(Black(kShopWinSection, column, 5));  // the number's tick
    for (int y = 1; y <= 13; ++y) {
      // The column after the tick is the face.
      EXPECT_EQ(testsupport::ClientPixel(Window(kShopWinSection), column + 1, y), RGB(192, 192, 192))
          << y;
      for (int x = column + 2; x <= column + 9; ++x)
        c.number.push_back(testsupport::ClientPixel(Window(kShopWinSection), x, y));
    }
  }
  EXPECT_EQ(cases[0].number, cases[1].number);
}

TEST_F(ShopDrawTest, NodeHandlesByKindAndSelection) {
  HideRulers();
  ShopSetGridShown(false);
  Map(kShopWinSection, 20.0f, 10, 10);
  ShopShape* s = ShopGetSectionShape();
  // Four separate one-node contours: corner, selected corner, curve,
  // selected curve.
  const uint32_t flags[] = {kShopNodeBreak, kShopNodeBreak | kShopNodeSelected, kShopNodeBreak | kShopNodeCurve,
                            kShopNodeBreak | kShopNodeCurve | kShopNodeSelected};
  ShopShapeFreeNodes(s);
  for (int i = 0; i < 4; ++i) ShopShapeAddPointB(s, 2.0f + 2.0f * (float)i, -3.0f, flags[i]);
  s->flags |= kShopShapePointMode;
  ShopDrawWindow(Port(kShopWinSection), false);
  struct Expect {
    bool centre, corner, edgeMiddle;
  };
  const Expect expect[] = {{false, true, true}, {true, true, true}, {false, false, true}, {true, false, true}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int h = 10 + 40 + 40 * i, v = 10 + 60;
    EXPECT_EQ(White(kShopWinSection, h, v), expect[i].centre);
    EXPECT_EQ(White(kShopWinSection, h - 2, v - 2), expect[i].corner);
    EXPECT_EQ(White(kShopWinSection, h, v - 2), expect[i].edgeMiddle);
    EXPECT_EQ(White(kShopWinSection, h + 2, v), true);
    // 5 x 5: nothing outside.
    EXPECT_TRUE(Black(kShopWinSection, h + 3, v));
    EXPECT_TRUE(Black(kShopWinSection, h, v + 3));
    EXPECT_TRUE(Black(kShopWinSection, h - 3, v));
  }
}

TEST_F(ShopDrawTest, FrameHandlesSitTenPixelsOutsideThePairBounds) {
  HideRulers();
  ShopSetGridShown(false);
  Map(kShopWinSection, 20.0f, 10, 10);
  ShopShape* s = ShopGetSectionShape();
  shoptest::Fill(s, {{3, -3}, {6, -3}, {6, -7}, {3, -7}, {3, -3}});
  s->flags &= ~kShopShapePointMode;
  s->flags |= kShopShapeActive;
  ShopDrawWindow(Port(kShopWinSection), false);
  // Nodes span columns 70..130 and rows 70..150; the pair bounds end one
  // further, the frame 10 pixels beyond.
  const int left = 60, top = 60, right = 141, bottom = 161;
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;
  const POINT centres[] = {{left, top}, {cx, top}, {right, top}, {right, cy},
                           {right, bottom}, {cx, bottom}, {left, bottom}, {left, cy}};
  for (const POINT& c : centres) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_TRUE(White(kShopWinSection, c.x, c.y));
    EXPECT_TRUE(White(kShopWinSection, c.x - 5, c.y - 5));
    EXPECT_TRUE(White(kShopWinSection, c.x + 5, c.y + 5));
    EXPECT_TRUE(Black(kShopWinSection, c.x + 6, c.y));
    EXPECT_TRUE(Black(kShopWinSection, c.x - 6, c.y));
  }
  // In point mode the frame goes.
  s->flags |= kShopShapePointMode;
  ShopDrawWindow(Port(kShopWinSection), false);
  EXPECT_TRUE(Black(kShopWinSection, left, top));
}

}  // namespace
