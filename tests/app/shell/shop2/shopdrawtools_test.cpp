// The workshop's drawing tools driven by a scripted mouse: the polyline's
// clicks and double click, the freehand's kept points, the line, the
// rectangle and ellipse with their halves in skin mode, zoom and hand.
#include "app/shell/shopdrawtools.h"

#include <algorithm>

#include "tests/app/shell/shop2/shopfix.h"

namespace {

using shoptest::MouseState;
using shoptest::ShopTest;

struct Pt {
  int h, v;
};

class ShopToolsTest : public ShopTest {
 protected:
  void TearDown() override {
    ShopSetCancelled(true);
    ShopClose(nullptr);
    ShopTest::TearDown();
  }
  // Opens in a mode and makes a window current with 20 pixels per unit and
  // the world origin at (100, 100) of its port.
  void Start(int16_t mode, int which) {
    ShopOpen(nullptr, mode);
    which_ = which;
    UseWindow(which, -5.0f, 5.0f, -5.0f + (float)kSize / 20.0f, 5.0f - (float)kSize / 20.0f);
  }
  MouseState At(Pt p, bool down, DWORD advance = 0) const {
    const POINT s = Screen(which_, p.h, p.v);
    return MouseState{s.x, s.y, down, advance};
  }
  // The pixel position of each node of a shape.
  static std::vector<std::pair<int, int>> Pixels(const ShopShape* s) {
    std::vector<std::pair<int, int>> out;
    for (const ShopNode* n = s->first; n; n = n->next) {
      const POINT p = ShopWorldToScreen(n->x, n->y);
      out.push_back({p.x, p.y});
    }
    return out;
  }
  static std::vector<std::pair<int, int>> P(std::vector<Pt> pts) {
    std::vector<std::pair<int, int>> out;
    for (const Pt& p : pts) out.push_back({p.h, p.v});
    return out;
  }

  int which_ = kShopWinSection;
};

TEST_F(ShopToolsTest, PolylineClicksAndTheClosingDoubleClick) {
  struct Case {
    const char* name;
    int32_t tool;
    std::vector<MouseState> script;
    std::vector<Pt> nodes;
  };
  Start(kShopModeExtrusion, kShopWinSection);
  const Pt a{40, 40}, b{120, 60}, near{122, 62}, far{125, 60};
  const std::vector<Case> cases = {
      // 200 ms after the last release on the same pixel: a point; 100 ms
      // after the next one: the end.
      {"slow click adds", kShopToolPolyline,
       {At(a, true), At(a, false), At(b, true, 200), At(b, false), At(b, true, 200), At(b, false), At(b, true, 100),
        At(b, false)},
       {a, b, b}},
      {"quick click within 4 pixels ends", kShopToolPolyline,
       {At(a, true), At(a, false), At(b, true, 200), At(b, false), At(near, true, 100), At(near, false)},
       {a, b}},
      {"quick click further away adds", kShopToolPolyline,
       {At(a, true), At(a, false), At(b, true, 200), At(b, false), At(far, true, 100), At(far, false),
        At(far, true, 100), At(far, false)},
       {a, b, far}},
      {"closed polyline repeats its first point", kShopToolClosedPolyline,
       {At(a, true), At(a, false), At(b, true, 200), At(b, false), At(b, true, 100), At(b, false)},
       {a, b, a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShopShapeFreeNodes(ShopGetSectionShape());
    shoptest::Script(c.script);
    ShopDrawFigure(c.tool, a.h, a.v);
    EXPECT_TRUE(shoptest::ScriptDone());
    EXPECT_EQ(Pixels(ShopGetSectionShape()), P(c.nodes));
    EXPECT_EQ(ShopGetSectionShape()->count, (int16_t)c.nodes.size());
  }
}

TEST_F(ShopToolsTest, StraightFreehandStrokeKeepsThreePoints) {
  Start(kShopModeExtrusion, kShopWinSection);
  std::vector<MouseState> script = {At({20, 100}, true)};
  for (int h = 26; h <= 176; h += 6) script.push_back(At({h, 100}, true));
  script.push_back(At({176, 100}, false));
  shoptest::Script(script);
  ShopDrawFigure(kShopToolFreehand, 20, 100);
  EXPECT_EQ(Pixels(ShopGetSectionShape()), P({{20, 100}, {26, 100}, {176, 100}}));
  // A turn is kept.
  ShopShapeFreeNodes(ShopGetSectionShape());
  shoptest::Script({At({20, 100}, true), At({30, 100}, true), At({40, 100}, true), At({40, 110}, true),
                    At({40, 110}, false)});
  ShopDrawFigure(kShopToolFreehand, 20, 100);
  EXPECT_EQ(Pixels(ShopGetSectionShape()), P({{20, 100}, {30, 100}, {40, 110}, {40, 110}}));
}

TEST_F(ShopToolsTest, LineTakesItsEndsAndLeavesNoRubber) {
  Start(kShopModeExtrusion, kShopWinSection);
  ShopDrawWindow(Port(kShopWinSection), false);
  const std::vector<COLORREF> before = ShopTest::Pixels(kShopWinSection);
  shoptest::Script({At({30, 40}, true), At({90, 40}, true), At({150, 120}, true), At({150, 120}, false)});
  ShopDrawFigure(kShopToolLine, 30, 40);
  EXPECT_EQ(Pixels(ShopGetSectionShape()), P({{30, 40}, {150, 120}}));
  EXPECT_EQ(ShopTest::Pixels(kShopWinSection), before);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(Window(kShopWinSection), &update, FALSE));
}

TEST_F(ShopToolsTest, SkinLineShowsItsRubberInTheOtherProfileWindowAndTakesItAway) {
  Start(kShopModeSkin, kShopWinSecond);
  ShopCurrentOptions()->flags &= ~(uint32_t)kShopOptMirrorSkin;
  for (int w : {kShopWinFirst, kShopWinSecond}) ShopDrawWindow(Port(w), false);
  const std::vector<COLORREF> first = ShopTest::Pixels(kShopWinFirst);
  const std::vector<COLORREF> second = ShopTest::Pixels(kShopWinSecond);
  shoptest::Script({At({30, 40}, true), At({90, 40}, true), At({150, 120}, true), At({150, 120}, false)});
  ShopDrawFigure(kShopToolLine, 30, 40);
  EXPECT_EQ(ShopTest::Pixels(kShopWinFirst), first);
  EXPECT_EQ(ShopTest::Pixels(kShopWinSecond), second);
  // Not mirrored: the two ends are split between the pair, and the first
  // pair gets the same.
  EXPECT_EQ(ShopGetSecondShape()->count + ShopGetSecondPartner()->count, 4);
  EXPECT_EQ(ShopGetProfileShape()->count, ShopGetSecondShape()->count);
  EXPECT_EQ(ShopGetProfilePartner()->count, ShopGetSecondPartner()->count);
  EXPECT_FALSE(ShopGetSecondShape()->flags & kShopShapeMirrored);
  EXPECT_EQ(ShopGetCurrentPort(), Port(kShopWinSecond));
}

TEST_F(ShopToolsTest, SkinRectangleGivesItsHalvesToBothProfilePairs) {
  Start(kShopModeSkin, kShopWinSecond);
  ShopCurrentOptions()->flags &= ~(uint32_t)(kShopOptFromCentre | kShopOptMirrorSkin);
  shoptest::Script({At({60, 40}, true), At({100, 60}, true), At({140, 160}, true), At({140, 160}, false)});
  ShopDrawFigure(kShopToolRectangle, 60, 40);
  // The frame (60, 40)-(140, 160): its left half, and that half mirrored
  // about the frame's centre column 100.
  const auto left = P({{100, 40}, {60, 40}, {60, 160}, {100, 160}});
  const auto right = P({{100, 40}, {140, 40}, {140, 160}, {100, 160}});
  EXPECT_EQ(Pixels(ShopGetSecondShape()), left);
  EXPECT_EQ(Pixels(ShopGetSecondPartner()), right);
  EXPECT_EQ(Pixels(ShopGetProfileShape()), left);
  EXPECT_EQ(Pixels(ShopGetProfilePartner()), right);
  EXPECT_EQ(ShopGetMirrorAxis(), 0.0f);
  EXPECT_EQ(ShopScratchShape()->count, 0);
}

TEST_F(ShopToolsTest, RectangleWithoutPartnerIsWhole) {
  Start(kShopModeExtrusion, kShopWinSection);
  ShopCurrentOptions()->flags &= ~(uint32_t)kShopOptFromCentre;
  shoptest::Script({At({60, 40}, true), At({140, 160}, true), At({140, 160}, false)});
  ShopDrawFigure(kShopToolRectangle, 60, 40);
  EXPECT_EQ(Pixels(ShopGetSectionShape()), P({{60, 40}, {140, 40}, {140, 160}, {60, 160}, {60, 40}}));
  // From the centre: the frame is centred on the press.
  ShopShapeFreeNodes(ShopGetSectionShape());
  ShopCurrentOptions()->flags |= kShopOptFromCentre;
  shoptest::Script({At({100, 100}, true), At({130, 80}, true), At({130, 80}, false)});
  ShopDrawFigure(kShopToolRectangle, 100, 100);
  EXPECT_EQ(Pixels(ShopGetSectionShape()), P({{70, 80}, {130, 80}, {130, 120}, {70, 120}, {70, 80}}));
}

// A quick drag has moved and released before the tracking loop reads the
// mouse: the figure still takes the point the button went up at.
TEST_F(ShopToolsTest, AQuickDragGivesTheFrameOfTheRelease) {
  Start(kShopModeExtrusion, kShopWinSection);
  struct Case {
    int32_t tool;
    bool fromCentre;
    Pt press, release;
    Pt topLeft, bottomRight;
  };
  const Case cases[] = {
      {kShopToolRectangle, false, {60, 40}, {140, 160}, {60, 40}, {140, 160}},
      {kShopToolRectangle, true, {100, 100}, {130, 80}, {70, 80}, {130, 120}},
      {kShopToolEllipse, false, {60, 40}, {140, 160}, {60, 40}, {140, 160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool << (c.fromCentre ? " from the centre" : ""));
    ShopShapeFreeNodes(ShopGetSectionShape());
    if (c.fromCentre)
      ShopCurrentOptions()->flags |= kShopOptFromCentre;
    else
      ShopCurrentOptions()->flags &= ~(uint32_t)kShopOptFromCentre;
    // The move and the release have both been read before the tool starts,
    // as when the press, the moves and the release all wait in the queue.
    shoptest::Script({At(c.press, true), At(c.release, false)}, 1);
    POINT seen;
    GetCursorPos(&seen);
    ShopDrawFigure(c.tool, c.press.h, c.press.v);
    int left = 100000, top = 100000, right = -100000, bottom = -100000;
    for (const auto& [h, v] : Pixels(ShopGetSectionShape())) {
      left = std::min(left, h);
      top = std::min(top, v);
      right = std::max(right, h);
      bottom = std::max(bottom, v);
    }
    EXPECT_NEAR(left, c.topLeft.h, 1);
    EXPECT_NEAR(top, c.topLeft.v, 1);
    EXPECT_NEAR(right, c.bottomRight.h, 1);
    EXPECT_NEAR(bottom, c.bottomRight.v, 1);
  }
}

TEST_F(ShopToolsTest, EllipsePointCounts) {
  Start(kShopModeExtrusion, kShopWinSection);
  ShopShape* s = ShopShapeNew();
  ASSERT_NE(s, nullptr);
  struct Case {
    int16_t points;
    bool half;
    int nodes;
  };
  const Case cases[] = {{12, false, 13}, {12, true, 7}, {7, true, 5}, {3, false, 4}};
  const RECT frame{60, 40, 140, 160};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << (c.half ? " half" : " full"));
    ShopSetEllipsePoints(c.points);
    ShopShapeFreeNodes(s);
    ASSERT_TRUE(ShopBuildEllipse(s, &frame, c.half));
    EXPECT_EQ(s->count, c.nodes);
    const ShopNode* first = s->first;
    const ShopNode* last = ShopShapeNodeAt(s, s->count - 1);
    // The first point is the bottom middle of the frame.
    EXPECT_EQ(ShopWorldToScreen(first->x, first->y).x, 100);
    EXPECT_EQ(ShopWorldToScreen(first->x, first->y).y, 160);
    if (!c.half) {
      EXPECT_EQ(last->x, first->x);
      EXPECT_EQ(last->y, first->y);
    } else {
      // The half ends on the axis, and every point lies left of it.
      EXPECT_EQ(ShopWorldToScreen(last->x, last->y).x, 100);
      for (const ShopNode* n = first; n; n = n->next) EXPECT_LE(ShopWorldToScreen(n->x, n->y).x, 100);
    }
  }
  ShopShapeFree(s);
  // Through the tool, in a window without partner: the full figure, of the
  // options' point kind.
  ShopSetEllipsePoints(12);
  ShopCurrentOptions()->flags |= kShopOptCurvePoints | kShopOptFromCentre;
  ShopDrawWindow(Port(kShopWinSection), false);
  const std::vector<COLORREF> before = ShopTest::Pixels(kShopWinSection);
  shoptest::Script({At({100, 100}, true), At({120, 130}, true), At({140, 160}, true), At({140, 160}, false)});
  ShopDrawFigure(kShopToolEllipse, 100, 100);
  EXPECT_EQ(ShopGetSectionShape()->count, 13);
  // The oval and its clipped guide line are taken away again.
  EXPECT_EQ(ShopTest::Pixels(kShopWinSection), before);
  for (const ShopNode* n = ShopGetSectionShape()->first; n; n = n->next) EXPECT_TRUE(n->flags & kShopNodeCurve);
}

TEST_F(ShopToolsTest, ZoomHalvesAboutTheMouseAndStopsAtItsLimits) {
  Start(kShopModeExtrusion, kShopWinSection);
  const POINT m = Screen(kShopWinSection, 60, 50);
  SetCursorPos(m.x, m.y);
  const Vec2 under = ShopScreenToWorld(60, 50);
  const FRect before = *ShopGetCurrentWorldWindow();
  ShopZoomTool(kShopToolZoomIn);
  EXPECT_EQ(ShopGetViewScale(), 0.5f);
  const FRect* w = ShopGetCurrentWorldWindow();
  EXPECT_NEAR(w->right - w->left, (before.right - before.left) / 2, 1e-4);
  const Vec2 still = ShopScreenToWorld(60, 50);
  EXPECT_NEAR(still.x, under.x, 0.05);
  EXPECT_NEAR(still.y, under.y, 0.05);
  struct Case {
    float scale;
    int32_t tool;
  };
  for (const Case& c : {Case{0.125f, kShopToolZoomIn}, Case{8.0f, kShopToolZoomOut}}) {
    SCOPED_TRACE(c.scale);
    ShopSetViewScale(c.scale);
    const FRect kept = *ShopGetCurrentWorldWindow();
    HeadlessClearBeeps();
    ShopZoomTool(c.tool);
    EXPECT_EQ(HeadlessBeeps().size(), 1u);
    EXPECT_EQ(ShopGetViewScale(), c.scale);
    EXPECT_EQ(ShopGetCurrentWorldWindow()->left, kept.left);
    EXPECT_EQ(ShopGetCurrentWorldWindow()->top, kept.top);
  }
}

TEST_F(ShopToolsTest, HandDragsTheWorldWindowWithTheMouse) {
  Start(kShopModeExtrusion, kShopWinSection);
  const FRect before = *ShopGetCurrentWorldWindow();
  shoptest::Script({At({100, 100}, true), At({110, 100}, true), At({120, 110}, true), At({120, 110}, false)});
  ShopHandTool();
  const FRect* w = ShopGetCurrentWorldWindow();
  // 20 pixels right and 10 down at 20 pixels a unit.
  EXPECT_NEAR(w->left, before.left - 1.0f, 1e-4);
  EXPECT_NEAR(w->top, before.top + 0.5f, 1e-4);
  EXPECT_TRUE(ShopGetGridShown());
}

}  // namespace
