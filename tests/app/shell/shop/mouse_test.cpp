// Scripted mouse and keys in the section window: node selection and drags,
// the selection band, frame handles, moves, deleting points, the node
// commands and nudges.
#include <cmath>

#include "app/shell/shopdraw.h"
#include "app/shell/shopdrawtools.h"
#include "app/shell/shoptools.h"
#include "platform/user/vkeys.h"
#include "tests/app/shell/shop/shopfix.h"

namespace {

class MouseTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    OpenSquare();
    s_ = ShopGetSectionShape();
    BrgClearPending();
  }
  ShopNode* N(int i) { return ShopShapeNodeAt(s_, i); }
  static bool Sel(const ShopNode* n) { return (n->flags & kShopNodeSelected) != 0; }
  void PointMode(bool on) {
    if (on) {
      s_->flags |= kShopShapePointMode;
    } else {
      s_->flags &= ~kShopShapePointMode;
    }
  }
  ShopShape* s_ = nullptr;
};

TEST_F(MouseTest, CtrlOnASelectedNodeDeselectsWithoutADrag) {
  PointMode(true);
  N(0)->flags |= kShopNodeSelected;
  N(1)->flags |= kShopNodeSelected;
  const POINT at = Screen(-1, -1);
  Drag(at, POINT{at.x + 20, at.y}, {VK_CONTROL});
  EXPECT_FALSE(Sel(N(0)));
  EXPECT_TRUE(Sel(N(1)));
  EXPECT_FLOAT_EQ(N(0)->x, -1);
  EXPECT_FLOAT_EQ(N(1)->x, 1);
  EXPECT_EQ(ShopUndoLastLabel(), 0);
}

TEST_F(MouseTest, CtrlOnAnUnselectedNodeSelectsItAndDragsAllSelected) {
  PointMode(true);
  N(1)->flags |= kShopNodeSelected;
  const POINT at = Screen(1, 1);  // node 2
  Drag(at, POINT{at.x + 20, at.y + 10}, {VK_CONTROL});
  EXPECT_NEAR(N(2)->x, 1.2, 1e-5);
  EXPECT_NEAR(N(2)->y, 0.9, 1e-5);
  EXPECT_NEAR(N(1)->x, 1.2, 1e-5);
  EXPECT_NEAR(N(1)->y, -1.1, 1e-5);
  EXPECT_FLOAT_EQ(N(0)->x, -1);
  EXPECT_EQ(ShopUndoLastLabel(), kShopUndoMovePoints);
  // The committed edit ends in the arrow tool with the shape out of point mode.
  EXPECT_FALSE(s_->flags & kShopShapePointMode);
  ASSERT_FALSE(selected_.empty());
  EXPECT_EQ(selected_.back(), kShopToolArrow);
  EXPECT_EQ(ShopGetToolId(), kShopToolArrow);
}

TEST_F(MouseTest, ABandFromEmptySpaceClearsThenTogglesTheNodesInside) {
  PointMode(true);
  N(0)->flags |= kShopNodeSelected;
  Drag(POINT{150, 150}, POINT{350, 350});
  EXPECT_FALSE(Sel(N(0)));
  EXPECT_TRUE(Sel(N(1)));  // the node at (300, 300), the only one inside
  EXPECT_EQ(ShopShapeSelectedCount(s_), 1);
  // With Shift the selection is kept and the band toggles.
  Drag(POINT{50, 250}, POINT{150, 350}, {VK_SHIFT});
  EXPECT_TRUE(Sel(N(0)));
  EXPECT_EQ(ShopShapeSelectedCount(s_), 2);
  EXPECT_EQ(ShopUndoLastLabel(), 0);  // selection is not an edit
}

TEST_F(MouseTest, TheTopMiddleHandleChangesOnlyTheTop) {
  PointMode(false);
  RECT frame = ShopPairBounds(s_, nullptr);
  const POINT handle{(frame.left - 10 + frame.right + 10) / 2, frame.top - 10};
  ASSERT_EQ(ShopFrameHandleAt(&frame, handle), 2);
  Drag(handle, POINT{handle.x + 15, handle.y - 30});
  EXPECT_EQ(ShopUndoLastLabel(), kShopUndoSize);
  // x unchanged; y scaled about the frame's bottom (one pixel below the
  // lowest nodes): the top rose by 0.3.
  EXPECT_FLOAT_EQ(N(0)->x, -1);
  EXPECT_FLOAT_EQ(N(1)->x, 1);
  EXPECT_NEAR(N(0)->y, -1, 0.002);
  EXPECT_NEAR(N(2)->y, 1.3, 0.011);
  EXPECT_FLOAT_EQ(N(2)->x, 1);
}

TEST_F(MouseTest, FrameHandlesInTheirOrder) {
  const RECT frame{100, 100, 301, 301};
  struct Case {
    POINT p;
    int handle;
  } const cases[] = {{{90, 90}, 1},  {{200, 90}, 2},  {{311, 90}, 3},  {{311, 200}, 4}, {{311, 311}, 5},
                     {{200, 311}, 6}, {{90, 311}, 7}, {{90, 200}, 8},  {{95, 95}, 1},   {{96, 96}, 0},
                     {{84, 84}, 0},  {{85, 85}, 1},   {{200, 200}, 0}};
  for (const Case& c : cases) EXPECT_EQ(ShopFrameHandleAt(&frame, c.p), c.handle) << c.p.x << "," << c.p.y;
}

TEST_F(MouseTest, AMoveDragReleasedWhereItStartedCommitsNothingAndLeavesThePixels) {
  PointMode(false);
  ShopDrawWindow(ShopGetCurrentPort(), false);
  const std::vector<COLORREF> before = Pixels(kShopWinSection);
  const auto shapeBefore = Points(s_);
  HeadlessMouseDown(200, 200);
  Settle();
  HeadlessMouseMove(230, 220);
  HeadlessMouseMove(230, 220);
  HeadlessMouseMove(200, 200);
  HeadlessMouseMove(200, 200);
  HeadlessMouseUp(200, 200);
  ShopMouseDown(200, 200, false);
  Settle();
  EXPECT_EQ(ShopUndoLastLabel(), 0);
  EXPECT_TRUE(selected_.empty());
  const auto shapeAfter = Points(s_);
  ASSERT_EQ(shapeAfter.size(), shapeBefore.size());
  for (size_t i = 0; i < shapeAfter.size(); ++i) EXPECT_EQ(shapeAfter[i].x, shapeBefore[i].x);
  EXPECT_TRUE(Pixels(kShopWinSection) == before);
  // A real move commits with label 10071.
  Drag(POINT{200, 200}, POINT{210, 200});
  EXPECT_EQ(ShopUndoLastLabel(), kShopUndoMove);
  EXPECT_NEAR(N(0)->x, -0.9, 1e-5);
}

TEST_F(MouseTest, DeletePointsTouchingNoNodeBeepsOnceAtTheRelease) {
  PointMode(true);
  ShopSetToolId(kShopToolDeletePoints);
  HeadlessClearBeeps();
  Drag(POINT{200, 200}, POINT{220, 230});
  EXPECT_EQ(HeadlessBeeps().size(), 1u);
  EXPECT_EQ(s_->count, 4);
  // Over a node it deletes and commits; the arrow tool comes back.
  HeadlessClearBeeps();
  Click(Screen(1, 1));
  EXPECT_EQ(HeadlessBeeps().size(), 0u);
  EXPECT_EQ(s_->count, 3);
  EXPECT_EQ(ShopUndoLastLabel(), kShopUndoDeletePoints);
  EXPECT_EQ(ShopGetToolId(), kShopToolArrow);
  EXPECT_FALSE(s_->flags & kShopShapePointMode);
}

TEST_F(MouseTest, BreakPutsTheNewNodeEightPixelsRightAndBelow) {
  PointMode(true);
  N(1)->flags |= kShopNodeSelected;
  const POINT q = Screen(1, -1);
  ShopBreakContour();
  ASSERT_EQ(s_->count, 5);
  EXPECT_TRUE(N(1)->flags & kShopNodeBreak);
  const POINT r = Screen(N(2)->x, N(2)->y);
  EXPECT_EQ(r.x, q.x + 8);
  EXPECT_EQ(r.y, q.y + 8);
  EXPECT_EQ(ShopShapeSelectedCount(s_), 0);
  EXPECT_EQ(ShopUndoLastLabel(), kShopUndoBreak);
}

// The two roads of the join: p starts its contour (q's contour goes in
// front of p, running towards q), or p ends it (q's contour follows p,
// starting at q).
TEST_F(MouseTest, JoinTakesBothRoads) {
  struct Case {
    int q, p;
    std::vector<float> xs;  // the joined list's x values
  } const cases[] = {
      {2, 3, {0, 1, 2, 10, 11, 12}},  // q ends A, p starts B
      {0, 3, {2, 1, 0, 10, 11, 12}},  // q starts A: reversed first
      {0, 5, {10, 11, 12, 0, 1, 2}},  // p ends B, q starts A
      {2, 5, {10, 11, 12, 2, 1, 0}},  // p ends B, q ends A: reversed first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.q << "," << c.p);
    Fill(s_, {{0, 0}, {1, 0}, {2, 0}, {10, 0}, {11, 0}, {12, 0}});
    N(2)->flags |= kShopNodeBreak;
    N(5)->flags |= kShopNodeBreak;
    N(c.q)->flags |= kShopNodeSelected;
    N(c.p)->flags |= kShopNodeSelected;
    ASSERT_TRUE(ShopCanJoin());
    ShopJoinContours();
    std::vector<float> xs;
    int breaks = 0;
    const ShopNode* prev = nullptr;
    for (const ShopNode* n = s_->first; n; prev = n, n = n->next) {
      xs.push_back(n->x);
      EXPECT_EQ(n->previous, prev);
      if (n->next) breaks += (n->flags & kShopNodeBreak) ? 1 : 0;
    }
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(breaks, 0);  // one contour
    EXPECT_EQ(s_->count, 6);
    EXPECT_EQ(ShopUndoLastLabel(), kShopUndoJoin);
  }
}

TEST_F(MouseTest, CanJoinNeedsTwoEndsOfDifferentContours) {
  Fill(s_, {{0, 0}, {1, 0}, {2, 0}, {10, 0}, {11, 0}, {12, 0}});
  N(2)->flags |= kShopNodeBreak;
  struct Case {
    std::vector<int> selected;
    bool can;
  } const cases[] = {{{2, 3}, true}, {{0, 2}, false}, {{1, 3}, false}, {{2}, false}, {{0, 3, 5}, false}};
  for (const Case& c : cases) {
    ShopShapeClearMarks(s_);
    for (int i : c.selected) N(i)->flags |= kShopNodeSelected;
    EXPECT_EQ(ShopCanJoin(), c.can) << c.selected.size();
  }
}

TEST_F(MouseTest, ArrowKeysNudgeByOnePixel) {
  PointMode(true);
  N(0)->flags |= kShopNodeSelected;
  ShopKeyDown(VK_RIGHT);
  EXPECT_NEAR(N(0)->x, -0.99, 1e-5);
  EXPECT_FLOAT_EQ(N(1)->x, 1);
  EXPECT_EQ(ShopUndoLastLabel(), kShopUndoMovePoints);
  // The committed nudge left point mode: the next one moves the whole shape.
  EXPECT_FALSE(s_->flags & kShopShapePointMode);
  ShopKeyDown(VK_DOWN);
  EXPECT_NEAR(N(1)->y, -1.01, 1e-5);
  EXPECT_NEAR(N(2)->y, 0.99, 1e-5);
  EXPECT_EQ(ShopUndoLastLabel(), kShopUndoMove);
}

TEST_F(MouseTest, DeleteKeyClearsTheShapeOutsidePointMode) {
  ShopKeyDown(VK_DELETE);
  EXPECT_EQ(s_->count, 0);
  EXPECT_EQ(ShopUndoLastLabel(), kShopUndoClear);
  ShopUndoDirection = 1;
  ShopUndoApply();
  EXPECT_EQ(s_->count, 4);
}

TEST_F(MouseTest, AddingAPointInsertsOnTheNearestSegment) {
  PointMode(true);
  ShopSetPointAdding(true);
  Click(Screen(0, -1));  // on the bottom edge, segment 0
  ASSERT_EQ(s_->count, 5);
  EXPECT_NEAR(N(1)->x, 0, 1e-5);
  EXPECT_NEAR(N(1)->y, -1, 1e-5);
  EXPECT_EQ(ShopUndoLastLabel(), kShopUndoAddPoint);
  ShopSetPointAdding(true);
  s_->flags |= kShopShapePointMode;
  HeadlessClearBeeps();
  Click(POINT{200, 200});  // far from every segment
  EXPECT_EQ(s_->count, 5);
  EXPECT_EQ(HeadlessBeeps().size(), 1u);
}

// The toolbox after changes: one table over mode and selection.
TEST_F(MouseTest, ToolboxButtonsFollowTheSelection) {
  struct Case {
    int16_t mode;
    std::vector<int> selected;
    int nodes;
    bool join, brk, curve, add, del;
  } const cases[] = {
      {kShopModeExtrusion, {1}, 6, false, true, true, true, true},
      {kShopModeExtrusion, {2, 3}, 6, true, false, true, true, true},
      {kShopModeExtrusion, {}, 1, false, false, false, false, true},
      {kShopModeExtrusion, {}, 0, false, false, false, false, false},
      {kShopModeLathe, {1}, 6, false, false, true, true, true},
      {kShopModeLathe, {2, 3}, 6, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.selected.size() << " " << c.nodes);
    ShopSetCancelled(true);
    ShopClose(object_);
    ShopOpen(object_, c.mode);
    Activate(c.mode == kShopModeLathe ? kShopWinFirst : kShopWinSection);
    ShopShape* s = ShopGetCurrentShape();
    std::vector<Pt> pts;
    for (int i = 0; i < c.nodes; ++i) pts.push_back({(float)i, 0});
    Fill(s, pts);
    if (c.nodes == 6) ShopShapeNodeAt(s, 2)->flags |= kShopNodeBreak;
    for (int i : c.selected) ShopShapeNodeAt(s, i)->flags |= kShopNodeSelected;
    ShopUpdateWindow();
    EXPECT_EQ(Enabled(kShopCmdJoin), c.join);
    EXPECT_EQ(Enabled(kShopCmdBreak), c.brk);
    EXPECT_EQ(Enabled(kShopCmdCurvePoints), c.curve);
    EXPECT_EQ(Enabled(kShopCmdCornerPoints), c.curve);
    EXPECT_EQ(Enabled(kShopCmdAddPoints), c.add);
    EXPECT_EQ(Enabled(kShopToolDeletePoints), c.del);
  }
}

}  // namespace

namespace {

TEST_F(ShopTest, JoiningSelectedPointsPutsThemOnTheFirst) {
  OpenSquare();
  ShopShape* s = ShopGetSectionShape();
  ShopShapeNodeAt(s, 1)->flags |= kShopNodeSelected;
  ShopShapeNodeAt(s, 3)->flags |= kShopNodeSelected;
  ShopJoinSelectedPoints();
  EXPECT_EQ(s->count, 4);
  EXPECT_FLOAT_EQ(ShopShapeNodeAt(s, 3)->x, 1);
  EXPECT_FLOAT_EQ(ShopShapeNodeAt(s, 3)->y, -1);
  EXPECT_EQ(ShopShapeNodeAt(s, 3)->h, ShopShapeNodeAt(s, 1)->h);
  EXPECT_FLOAT_EQ(ShopShapeNodeAt(s, 2)->x, 1);
  EXPECT_FLOAT_EQ(ShopShapeNodeAt(s, 2)->y, 1);
}

}  // namespace

namespace {

// The whole road: open, draw a rectangle with the tool, close; the
// object's section list holds the new contour.
TEST_F(ShopTest, OpenDrawARectangleCloseWritesItBack) {
  OpenSquare();
  ShopCurrentOptions()->flags &= ~kShopOptFromCentre;  // from a corner
  ShopSetToolId(kShopToolRectangle);
  Drag(Screen(1.5f, 1.5f), Screen(1.8f, 1.2f));
  ShopShape* s = ShopGetSectionShape();
  ASSERT_GT(s->count, 4);
  EXPECT_EQ(ShopGetToolId(), kShopToolArrow);
  ShopSetEditing(false);
  EXPECT_TRUE(ShopClose(object_));
  Outline out = OutlineOf(object_);
  ASSERT_EQ(ContourCount(out, kChainCross), 2);
  bool corner = false;
  for (const Pt& p : ListPoints(out, kChainCross, 1))
    if (std::fabs(p.x - 1.8f) < 1e-4f && std::fabs(p.y - 1.2f) < 1e-4f) corner = true;
  EXPECT_TRUE(corner);
  FreeObject(object_);
  object_ = nullptr;
}

}  // namespace
