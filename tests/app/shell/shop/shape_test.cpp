// The shape model: node lists, copies, halves, the circle, hits, the
// figure merge of skin mode and the out-of-memory rule.
#include <cmath>

#include "mac/memory.h"
#include "tests/app/shell/shop/shopfix.h"

namespace {

using ShapeTest = ShopTest;

TEST_F(ShapeTest, SplittingFourNodesRepeatsTheLastAndSharesTheMiddle) {
  ShopShape* src = ShopShapeNew();
  ShopShape* a = ShopShapeNew();
  ShopShape* b = ShopShapeNew();
  Fill(src, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  ASSERT_TRUE(ShopShapeSplitHalves(src, a, b));
  auto pa = Points(a), pb = Points(b);
  ASSERT_EQ(pa.size(), 3u);
  ASSERT_EQ(pb.size(), 3u);
  EXPECT_FLOAT_EQ(pa[0].x, 0);
  EXPECT_FLOAT_EQ(pa[2].x, 2);
  EXPECT_FLOAT_EQ(pb[0].x, 2);  // the middle node is in both
  EXPECT_FLOAT_EQ(pb[1].x, 3);
  EXPECT_FLOAT_EQ(pb[2].x, 3);  // the repeated last node
  EXPECT_EQ(a->count, 3);
  ShopShapeFree(src);
  ShopShapeFree(a);
  ShopShapeFree(b);
}

TEST_F(ShapeTest, RegularPolygonClosesOnItsFirstCurvePoint) {
  ShopShape* s = ShopShapeNew();
  ASSERT_TRUE(ShopShapeRegularPolygon(s, 24));
  ASSERT_EQ(s->count, 25);
  const ShopNode* first = s->first;
  const ShopNode* last = ShopShapeNodeAt(s, 24);
  EXPECT_EQ(first->x, last->x);
  EXPECT_EQ(first->y, last->y);
  EXPECT_FLOAT_EQ(first->x, 1.0f);
  for (const ShopNode* n = s->first; n; n = n->next) {
    EXPECT_TRUE(n->flags & kShopNodeCurve);
    EXPECT_NEAR(std::hypot(n->x, n->y), 1.0, 1e-5);
  }
  ShopShapeFree(s);
}

TEST_F(ShapeTest, DeletingAContoursLastNodeMovesItsBreakBack) {
  ShopShape* s = ShopShapeNew();
  Fill(s, {{0, 0}, {1, 0}, {2, 0}, {5, 5}, {6, 5}});
  ShopShapeNodeAt(s, 2)->flags |= kShopNodeBreak;
  ShopShapeDeleteNode(s, ShopShapeNodeAt(s, 2));
  ASSERT_EQ(s->count, 4);
  EXPECT_TRUE(ShopShapeNodeAt(s, 1)->flags & kShopNodeBreak);
  EXPECT_FALSE(ShopShapeNodeAt(s, 2)->flags & kShopNodeBreak);
  EXPECT_EQ(ShopShapeNodeAt(s, 2)->previous, ShopShapeNodeAt(s, 1));
  // The head: the next node becomes the head.
  ShopShapeDeleteNode(s, s->first);
  EXPECT_EQ(s->first->previous, nullptr);
  EXPECT_FLOAT_EQ(s->first->x, 1);
  ShopShapeFree(s);
}

TEST_F(ShapeTest, PointTurnsIsFalseOnTheLastSegmentsExtension) {
  ShopShape* s = ShopShapeNew();
  EXPECT_TRUE(ShopPointTurns(s, 3, 3));  // fewer than two nodes
  Fill(s, {{0, 0}, {1, 1}});
  EXPECT_FALSE(ShopPointTurns(s, 2, 2));
  EXPECT_FALSE(ShopPointTurns(s, 5, 5));
  EXPECT_TRUE(ShopPointTurns(s, 2, 2.5f));
  ShopShapeFree(s);
}

TEST_F(ShapeTest, HitBoxReachesFourPixelsRightAndBelowOnly) {
  ShopShape* s = ShopShapeNew();
  Fill(s, {{0, 0}});
  const POINT n = Screen(0, 0);
  struct Case {
    int dh, dv;  // node minus click
    bool hit;
  } const cases[] = {
      {4, 0, true}, {0, 4, true}, {-4, 0, false}, {0, -4, false}, {3, 3, true}, {-3, -3, true}, {5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dh << "," << c.dv);
    EXPECT_EQ(ShopShapeHitNode(n.x - c.dh, n.y - c.dv, s) != nullptr, c.hit);
  }
  ShopShapeFree(s);
}

TEST_F(ShapeTest, CopyKeepsTheDestinationsActiveFlagAndTakesPointAndMirrorFlags) {
  ShopShape* src = ShopShapeNew();
  ShopShape* dst = ShopShapeNew();
  Fill(src, {{0, 0}, {1, 0}});
  src->flags = kShopShapePointMode | kShopShapeMirrored;
  dst->flags = kShopShapeActive;
  ASSERT_TRUE(ShopShapeCopy(dst, src));
  EXPECT_EQ(dst->flags, kShopShapeActive | kShopShapePointMode | kShopShapeMirrored);
  src->flags = kShopShapeActive;
  dst->flags = 0;
  ShopShapeCopy(dst, src);
  EXPECT_EQ(dst->flags, 0u);
  EXPECT_EQ(dst->count, 2);
  ShopShapeFree(src);
  ShopShapeFree(dst);
}

// A figure drawn in either profile window of skin mode reaches both pairs,
// whose node counts stay equal.
TEST_F(ShapeTest, SkinFigureReachesBothPairsWithEqualCounts) {
  struct Case {
    bool second;  // drawn in the second profile window
    bool mirrored;
  } const cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.second << c.mirrored);
    ShopShape* all[5];
    ShopWorkingShapes(all);
    for (ShopShape* s : all) ShopShapeFreeNodes(s);
    Fill(ShopGetProfileShape(), {{-1, 0}, {-1, 1}});
    Fill(ShopGetProfilePartner(), {{1, 0}, {1, 1}});
    Fill(ShopGetSecondShape(), {{-1, 0}, {-1, 1}});
    Fill(ShopGetSecondPartner(), {{1, 0}, {1, 1}});
    Fill(ShopScratchShape(), {{-0.5f, 0}, {-0.5f, 0.5f}, {-0.2f, 0.5f}});
    ShopShape* target = c.second ? ShopGetSecondShape() : ShopGetProfileShape();
    ShopShape* partner = c.second ? ShopGetSecondPartner() : ShopGetProfilePartner();
    ShopMergeFigure(target, partner, c.mirrored);
    EXPECT_EQ(ShopGetProfileShape()->count, ShopGetProfilePartner()->count);
    EXPECT_EQ(ShopGetSecondShape()->count, ShopGetSecondPartner()->count);
    EXPECT_EQ(ShopGetProfileShape()->count, ShopGetSecondShape()->count);
    // Every node ends up somewhere: 3 figure + 4 old nodes, the split adds
    // the shared middle (and a repeated last node for an even count).
    EXPECT_GE(ShopGetProfileShape()->count + ShopGetProfilePartner()->count, 7);
    if (c.mirrored) {
      // The mirror of the figure about x = 0 is appended to the partner.
      const ShopNode* last = ShopShapeNodeAt(partner, partner->count - 1);
      EXPECT_FLOAT_EQ(last->x, 0.2f);
    }
  }
}

TEST_F(ShapeTest, FailedNodeAllocationAlertsOnceUntilTheNextMerge) {
  ShopShape* s = ShopShapeNew();
  Fill(s, {{0, 0}});
  HeadlessClearMessageBoxes();
  TbLimitAllocations(0);
  EXPECT_EQ(ShopShapeAddPointA(s, 1, 1, false), 0);
  EXPECT_EQ(ShopShapeAddPointA(s, 2, 2, false), 0);
  EXPECT_EQ(ShopShapeInsertMidpoint(s, 0), 0);
  TbLimitAllocations(-1);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(s->count, 1);
  EXPECT_EQ(s->first->next, nullptr);
  // A merge clears the switch: the next failure alerts again.
  Fill(ShopScratchShape(), {});
  ShopMergeFigure(ShopGetSectionShape(), nullptr, false);
  TbLimitAllocations(0);
  EXPECT_EQ(ShopShapeAddPointA(s, 1, 1, false), 0);
  TbLimitAllocations(-1);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 2u);
  ShopShapeFree(s);
}

// A shape counts its nodes in 16 bits: an append past 32,767 fails as a
// failed allocation does and leaves the list as it was.
TEST_F(ShapeTest, AppendPastTheCountLimitFailsAndKeepsTheList) {
  ShopShape* big = ShopShapeNew();
  for (int i = 0; i < kShopShapeMaxNodes - 1; ++i) ASSERT_EQ(ShopShapeAddPointA(big, (float)i * 1e-4f, 0, false), 1);
  ShopShape* two = ShopShapeNew();
  Fill(two, {{0, 1}, {0, 2}});
  HeadlessClearMessageBoxes();
  EXPECT_FALSE(ShopShapeAppendShape(big, two));
  EXPECT_EQ(big->count, kShopShapeMaxNodes - 1);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(ShopShapeAddPointA(big, 0, 3, false), 1);  // the last one fits
  EXPECT_EQ(big->count, kShopShapeMaxNodes);
  EXPECT_EQ(ShopShapeAddPointA(big, 0, 4, false), 0);
  EXPECT_EQ(big->count, kShopShapeMaxNodes);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);  // still once
  // A merge that would pass the limit keeps the target whole.
  ShopShapeCopy(ShopScratchShape(), two);
  ShopShapeCopy(ShopGetSectionShape(), big);
  ShopMergeFigure(ShopGetSectionShape(), nullptr, false);
  EXPECT_EQ(ShopGetSectionShape()->count, kShopShapeMaxNodes);
  ShopShapeFree(big);
  ShopShapeFree(two);
}

TEST_F(ShapeTest, NearestSegmentFindsSlantedSegmentsAtEveryScale) {
  ShopShape* s = ShopShapeNew();
  Fill(s, {{0, 0}, {1, 1}, {1, -1}});
  Activate(kShopWinSection);
  for (float scale : {1.0f, 0.5f, 0.125f, 2.0f}) {
    SCOPED_TRACE(scale);
    ShopSetViewScale(scale);
    EXPECT_EQ(ShopShapeNearestSegment(s, 0.5f, 0.5f), 0);
    EXPECT_EQ(ShopShapeNearestSegment(s, 1.0f, 0.2f), 1);
    EXPECT_EQ(ShopShapeNearestSegment(s, -1.0f, 0.5f), -1);
  }
  ShopShapeFree(s);
}

}  // namespace
