// The lathe segments with the preview's answers, the node kind, the lathe
// partner's nudges and the skin mode's deletion in step.
#include <string>

#include "app/shell/shopgrid.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shoptools.h"
#include "mac/memory.h"
#include "tests/app/shell/shop/shopfix.h"

namespace {

// Opens the editor on a small lathe or skin object, changes it through the tool calls and then
// reads back the shapes, the options and the recorded message boxes.
class ToolsTest : public ShopTest {
 protected:
  // The circle's points lie on a straight line because the tests use only their count. Activating
  // the first window leaves the profile as the current shape, which the nudge test asserts before
  // it relies on it.
  void OpenLathe(int circlePoints) {
    std::vector<Pt> circle;
    for (int i = 0; i < circlePoints; ++i) circle.push_back({(float)i, 0});
    // The two outlines mirror each other about x = 0, and their middle nodes at x = 1 and x = -1
    // tell the sides apart.
    const std::vector<Pt> plus = {{0.5f, -1}, {1, 0}, {0.5f, 1}}, minus = {{-0.5f, -1}, {-1, 0}, {-0.5f, 1}};
    object_ = MakeObject(kObjLathe, {plus, minus, plus, minus, circle});
    ShopOpen(object_, kShopModeLathe);
    Activate(kShopWinFirst);
  }
  // Matches the number's digits anywhere in a box's text, and boxes pile up until cleared, so
  // clear them before the call under test.
  static bool AlertShown(int number) {
    for (const HeadlessMessageBox& b : HeadlessMessageBoxes())
      if (b.text.find(std::to_string(number)) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ToolsTest, LatheSegmentsRebuildTheCircleAndReportAFailedPreview) {
  OpenLathe(5);
  // A closed circle has one node more than it has segments: 5 points read as 4 segments, and 24
  // segments give 25 nodes.
  EXPECT_EQ(ShopCurrentOptions()->latheSegments, 4);
  ShopCurrentOptions()->latheSegments = 24;
  ShopSetLatheSegments();
  EXPECT_EQ(ShopGetSectionShape()->count, 25);
  // The preview's conversion runs out of memory: alert 198.
  ShopSetPreviewShown(true);
  ShopCurrentOptions()->latheSegments = 40;
  HeadlessClearMessageBoxes();
  // The pool is emptied before the limit is set, so that leftover points do not upset the count of
  // 41.
  EngPurgePointPool();
  TbLimitAllocations(41);  // the circle's nodes, then nothing
  ShopSetLatheSegments();
  TbLimitAllocations(-1);
  // 40 segments plus the closing node make 41, so the circle is complete although the preview
  // failed.
  EXPECT_EQ(ShopGetSectionShape()->count, 41);
  EXPECT_TRUE(AlertShown(kShopAlertSegmentsMemory));
  EXPECT_FALSE(AlertShown(kShopAlertSegmentsFailed));
  // The working outline outlived the failed conversion: the next one builds.
  ASSERT_NE(ShopWorkingOutline(), nullptr);
  HeadlessClearMessageBoxes();
  ShopSetLatheSegments();
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(ToolsTest, NodeKindInLatheModeCarriesToThePartnerAndTheSecondPair) {
  OpenLathe(25);
  ShopShape* profile = ShopGetProfileShape();
  ShopShapeNodeAt(profile, 1)->flags |= kShopNodeSelected;
  ShopSetNodeKind(true);
  EXPECT_TRUE(ShopShapeNodeAt(profile, 1)->flags & kShopNodeCurve);
  // Node 0 was not selected and must keep its kind.
  EXPECT_FALSE(ShopShapeNodeAt(profile, 0)->flags & kShopNodeCurve);
  EXPECT_TRUE(ShopShapeNodeAt(ShopGetProfilePartner(), 1)->flags & kShopNodeCurve);
  EXPECT_TRUE(ShopShapeNodeAt(ShopGetSecondPartner(), 1)->flags & kShopNodeCurve);
  EXPECT_EQ(ShopGetSecondShape()->count, profile->count);
}

// In lathe mode the partner stays the profile's mirror about x = 0 under
// nudges: its x moves the other way, its y the same way.
TEST_F(ToolsTest, LatheNudgesKeepThePartnerMirrored) {
  OpenLathe(25);
  ShopShape* profile = ShopGetProfileShape();
  ShopShape* partner = ShopGetProfilePartner();
  // The nudge calls take no shape, so the profile has to be the current one.
  ASSERT_EQ(ShopGetCurrentShape(), profile);
  profile->flags |= kShopShapePointMode;
  ShopShapeNodeAt(profile, 1)->flags |= kShopNodeSelected;
  ShopNudgeSelected(1, 1);
  // One nudge step is 0.01 here: x goes from -1 to -0.99, and a positive second argument lowers y
  // from 0 to -0.01.
  EXPECT_NEAR(ShopShapeNodeAt(profile, 1)->x, -0.99, 1e-5);
  EXPECT_NEAR(ShopShapeNodeAt(profile, 1)->y, -0.01, 1e-5);
  EXPECT_NEAR(ShopShapeNodeAt(partner, 1)->x, 0.99, 1e-5);
  EXPECT_NEAR(ShopShapeNodeAt(partner, 1)->y, -0.01, 1e-5);
  ShopNudgeShape(-2, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(ShopShapeNodeAt(partner, i)->x, -ShopShapeNodeAt(profile, i)->x, 1e-5) << i;
    EXPECT_NEAR(ShopShapeNodeAt(partner, i)->y, ShopShapeNodeAt(profile, i)->y, 1e-5) << i;
  }
}

TEST_F(ToolsTest, LatheDeletionRebuildsThePartnerAndTheSecondPair) {
  OpenLathe(25);
  ShopShape* profile = ShopGetProfileShape();
  ShopShapeNodeAt(profile, 0)->flags |= kShopNodeSelected;
  ShopDeleteSelectedPoints();
  ASSERT_EQ(profile->count, 2);
  ShopShape* partner = ShopGetProfilePartner();
  ASSERT_EQ(partner->count, 2);
  // With node 0 (x = 0.5) gone, the partner starts at its former middle node, x = 1.
  EXPECT_FLOAT_EQ(ShopShapeNodeAt(partner, 0)->x, 1);
  EXPECT_EQ(ShopGetSecondShape()->count, 2);
  EXPECT_EQ(ShopGetSecondPartner()->count, 2);
}

TEST_F(ToolsTest, SkinProfileDeletionWalksTheFourShapesInStep) {
  object_ = MakeObject(kObjSkin, {{{1, 0}, {1, 1}, {1, 2}},
                                  {{-1, 0}, {-1, 1}, {-1, 2}},
                                  {{2, 0}, {2, 1}, {2, 2}},
                                  {{-2, 0}, {-2, 1}, {-2, 2}},
                                  {{0, 0}, {1, 0}, {1, 1}}});
  ShopOpen(object_, kShopModeSkin);
  Activate(kShopWinSecond);
  ASSERT_EQ(ShopGetCurrentShape(), ShopGetSecondShape());
  // The selection is made on the partner, not on the current shape, and must still reach all four.
  ShopShapeNodeAt(ShopGetSecondPartner(), 1)->flags |= kShopNodeSelected;
  ShopDeleteSelectedPoints();
  ShopShape* four[] = {ShopGetSecondShape(), ShopGetSecondPartner(), ShopGetProfileShape(), ShopGetProfilePartner()};
  for (ShopShape* s : four) {
    ASSERT_EQ(s->count, 2);
    // The nodes had y = 0, 1, 2. Finding 2 at index 1 shows that the middle node went, not the
    // last.
    EXPECT_FLOAT_EQ(ShopShapeNodeAt(s, 1)->y, 2);
  }
  // The section is not one of the four profile shapes and keeps its three nodes.
  EXPECT_EQ(ShopGetSectionShape()->count, 3);
}

TEST_F(ToolsTest, SettingsCommandsAndTheDialog) {
  const bool grid = ShopGetGridShown();
  ShopDoCommand(kShopCmdToggleGrid);
  EXPECT_NE(ShopGetGridShown(), grid);
  const bool snap = ShopGetSnapToGrid();
  ShopDoCommand(kShopCmdToggleSnap);
  EXPECT_NE(ShopGetSnapToGrid(), snap);
  ShopDoTool(kShopCodeUnits, 10110);
  EXPECT_EQ(ShopGetUnits(), 10110);
  EXPECT_EQ(ShopOpenSettings(), 0);  // no dialog without the hook
  // Static, so that the lambda can write to it without a capture and still convert to a plain
  // function pointer.
  static int32_t seen[2];
  // Starts from a copy of the current hooks, so only the dialog hook differs.
  ShopEditorHooks hooks = gShopHooks;
  hooks.runPropertyDialog = [](int32_t t, int32_t m) {
    seen[0] = t;
    seen[1] = m;
    return 1;
  };
  ShopSetHooks(&hooks);
  EXPECT_EQ(ShopOpenSettings(), 1);
  EXPECT_EQ(seen[0], 215);
  EXPECT_EQ(seen[1], 2);
}

}  // namespace

namespace {

int gForgotten = 0;

// Without a chosen file the import brings no picture; the old one is
// dropped and the document's reference forgotten.
TEST_F(ToolsTest, TraceImportWithoutAFileLeavesNoPicture) {
  ShopSetTraceForget([] { ++gForgotten; });
  gForgotten = 0;
  EXPECT_EQ(ShopImportTracePicture(), nullptr);
  EXPECT_EQ(ShopGetTracePicture(), nullptr);
  EXPECT_EQ(gForgotten, 1);
  ShopDropTracePicture();
  // Dropping calls the forget callback even when no picture is held, so the count rises again.
  EXPECT_EQ(gForgotten, 2);
  ShopSetTraceForget(nullptr);
}

}  // namespace
