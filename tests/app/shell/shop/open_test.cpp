// Opening the workshop on outline objects, the conversions both ways and
// writing back at closing; the workshop options block.
#include <algorithm>
#include <cstring>
#include <limits>

#include "mac/appstate.h"
#include "mac/memory.h"
#include "scene/shopblock.h"
#include "tests/app/shell/shop/shopfix.h"

namespace {

// Adds to the workshop fixture what these tests share: comparisons of point lists that ignore
// order or demand exact equality, a measure of pool memory, and two contours of different length,
// four points and three, so that a contour can be told by its size alone.
class OpenTest : public ShopTest {
 protected:
  // Orders by x, then by y, so two contours with the same points compare equal whichever node they
  // start at and whichever way they run. The points must be free of NaN, which would break the
  // ordering std::sort relies on.
  static std::vector<Pt> Sorted(std::vector<Pt> v) {
    std::sort(v.begin(), v.end(), [](const Pt& a, const Pt& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return v;
  }
  // Compares exactly, with no tolerance, so coordinates must survive the conversions bit for bit.
  // A NaN makes the lists differ, even from themselves.
  static bool Same(const std::vector<Pt>& a, const std::vector<Pt>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
  }
  // The free bytes of every pool, summed.
  static int64_t FreeBytes() {
    int64_t n = 0;
    for (MemPool* p = TbGetFirstPool(); p; p = TbPoolNext(p)) n += TbPoolFreeBytes(p);
    return n;
  }
  const std::vector<Pt> square_ = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  const std::vector<Pt> small_ = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
};

TEST_F(OpenTest, OptionsBlockDefaultsAndCheckedSegmentCounts) {
  uint8_t block[kShopBlockSize];
  // The filler makes any byte the initialiser leaves unwritten fail the zero checks below.
  std::memset(block, 0xEE, sizeof block);
  ShopInitOptionsBlock(block);
  EXPECT_EQ(block[0], 0x12);
  EXPECT_EQ(block[1] | block[2] | block[3], 0);
  // The segment count sits in bytes 4 and 5, low byte first: 24 + 0 * 256.
  EXPECT_EQ(block[4], 24);
  EXPECT_EQ(block[5], 0);
  for (int i = 6; i < kShopBlockSize; ++i) ASSERT_EQ(block[i], 0) << i;
  // Zero and negative counts fall back to 24. The upper bound is 32766 because the circle has one
  // node more than it has segments, and 32767 nodes is the most a shape can count.
  struct Case {
    int16_t stored, kept;
  } const cases[] = {{0, 24}, {-3, 24}, {1, 1}, {5, 5}, {80, 80}, {200, 200}, {32766, 32766}, {32767, 32766}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // -3 is stored as the bytes 0xFD, 0xFF and 200 as 0xC8, 0x00, so the second case checks that
    // the count is read as signed.
    block[4] = (uint8_t)(c.stored & 0xFF);
    block[5] = (uint8_t)((uint16_t)c.stored >> 8);
    block[0] = 0x36;
    ShopSetOptions(block);
    EXPECT_EQ(ShopCurrentOptions()->latheSegments, c.kept);
    EXPECT_EQ(ShopCurrentOptions()->flags, 0x36u);
    uint8_t out[8];
    ShopGetOptions(out);
    EXPECT_EQ(out[4] | (out[5] << 8), c.kept);
  }
}

TEST_F(OpenTest, ALatheCircleOf25PointsOpensWithCount24) {
  std::vector<Pt> circle;
  for (int i = 0; i <= 24; ++i) circle.push_back({(float)i, 0});
  SceneObject* o = MakeObject(kObjLathe, {{}, {}, {}, square_, circle});
  // A different count beforehand shows that the 24 below was set by the open and not left over.
  ShopCurrentOptions()->latheSegments = 10;
  ShopOpen(o, kShopModeLathe);
  EXPECT_EQ(ShopCurrentOptions()->latheSegments, 24);
  EXPECT_EQ(ShopGetSectionShape()->count, 25);  // rebuilt as the circle
  // Cancelling first makes the close discard the session; the object is freed only after the
  // workshop has let go of it.
  ShopSetCancelled(true);
  ShopClose(o);
  FreeObject(o);
}

// A stored circle of one point (or none) would give a count of 0 and NaN
// nodes; one of more than 32,767 would wrap.
TEST_F(OpenTest, UnusableStoredCirclesGiveTheDefaultCount) {
  for (int points : {0, 1}) {
    SCOPED_TRACE(points);
    std::vector<Pt> circle;
    for (int i = 0; i < points; ++i) circle.push_back({1, 0});
    SceneObject* o = MakeObject(kObjLathe, {{}, {}, {}, square_, circle});
    ShopOpen(o, kShopModeLathe);
    EXPECT_EQ(ShopCurrentOptions()->latheSegments, 24);
    ASSERT_EQ(ShopGetSectionShape()->count, 25);
    // NaN is the one value that differs from itself, so this fails on a NaN node only.
    for (const ShopNode* n = ShopGetSectionShape()->first; n; n = n->next) ASSERT_TRUE(n->x == n->x);
    ShopSetCancelled(true);
    ShopClose(o);
    FreeObject(o);
  }
}

TEST_F(OpenTest, TwoExtrudedContoursMakeOneSectionAndComeBackChained) {
  SceneObject* o = MakeObject(kObjExtrude, {{}, {}, {}, {}, square_}, {small_});
  ShopOpen(o, kShopModeExtrusion);
  ShopShape* s = ShopGetSectionShape();
  // Both contours are laid end to end in one node list, 4 + 3 = 7. The break flag marks the last
  // node of each, hence indexes 3 and 6.
  ASSERT_EQ(s->count, 7);
  for (int i = 0; i < 7; ++i) {
    const bool brk = (ShopShapeNodeAt(s, i)->flags & kShopNodeBreak) != 0;
    EXPECT_EQ(brk, i == 3 || i == 6) << i;
  }
  ShopSetEditing(false);  // the leave was accepted
  EXPECT_TRUE(ShopClose(o) == false);  // nothing was modified
  Outline out = OutlineOf(o);
  EXPECT_EQ(ContourCount(out, kChainCross), 2);
  // The sizes tell which contour is which: the square still comes first in the chain and the
  // triangle second.
  EXPECT_EQ(Sorted(ListPoints(out, kChainCross, 0)).size(), 4u);
  EXPECT_EQ(Sorted(ListPoints(out, kChainCross, 1)).size(), 3u);
  EXPECT_TRUE(Same(Sorted(ListPoints(out, kChainCross, 0)), Sorted(square_)));
  FreeObject(o);
}

TEST_F(OpenTest, ModeBitsAndTheWrittenTypeAndKind) {
  struct Case {
    int16_t mode, type, kind;
  } const cases[] = {{kShopModeLathe, 8, 1}, {kShopModeExtrusion, 7, 2}, {kShopModeSkin, 14, 0}};
  // Each round starts from the same kind of object, so the type and kind found after the close
  // must follow from the mode it was opened in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SceneObject* o = MakeObject(kObjExtrude, {{}, {}, {}, {}, square_});
    // Raised beforehand so that the check after the open proves that opening clears it.
    TbSetModeFlags(MODE_STOP_REQUEST, 1);
    ShopOpen(o, c.mode);
    EXPECT_TRUE(TbTestModeFlags(MODE_SHOP_OPEN));
    EXPECT_FALSE(TbTestModeFlags(MODE_STOP_REQUEST));
    EXPECT_EQ(ShopActive(), 1);
    // A close writes back only with editing off and without Cancel; the modified flag makes it
    // report a change.
    ShopSetEditing(false);
    ShopSetModified(true);
    EXPECT_TRUE(ShopClose(o));
    EXPECT_FALSE(TbTestModeFlags(MODE_SHOP_OPEN));
    EXPECT_EQ(o->type, c.type);
    EXPECT_EQ((*OutlineOf(o))->kind, c.kind);
    FreeObject(o);
  }
}

TEST_F(OpenTest, OpenDrawCloseWritesTheNewPoints) {
  SceneObject* o = MakeObject(kObjExtrude, {{}, {}, {}, {}, square_});
  Outline before = OutlineOf(o);
  ShopOpen(o, kShopModeExtrusion);
  // Nothing here calls ShopSetModified, so the true result of the close has to come from the merge
  // made between begin and commit.
  ShopUndoBegin();
  Fill(ShopScratchShape(), {{0, 0}, {0.5f, 0}, {0.5f, 0.25f}, {0, 0.25f}});
  // The break ends the figure as a contour of its own, so it is not joined to the nodes of the
  // square.
  ShopShapeNodeAt(ShopScratchShape(), 3)->flags |= kShopNodeBreak;
  ShopMergeFigure(ShopGetSectionShape(), nullptr, false);
  ShopUndoCommit(10071);
  ShopSetEditing(false);
  EXPECT_TRUE(ShopClose(o));
  Outline after = OutlineOf(o);
  // The old handle is only compared and never read, since the close has replaced that outline.
  EXPECT_NE(after, before);
  std::vector<Pt> all;
  // Summing over all contours gives 4 old + 4 drawn = 8 points however they are divided among the
  // chain.
  for (int c = 0; c < ContourCount(after, kChainCross); ++c) {
    auto pts = ListPoints(after, kChainCross, c);
    all.insert(all.end(), pts.begin(), pts.end());
  }
  EXPECT_EQ(all.size(), 8u);
  // Both values are exact in binary, so equality is meant; the square has no such point, so it can
  // only come from the figure.
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const Pt& p) { return p.x == 0.5f && p.y == 0.25f; }));
  // The object holds the only reference: nothing else accounts for one.
  EXPECT_EQ((*after)->refCount, 1);
  FreeObject(o);
}

// Closing while editing is set, after Cancel or after a failed conversion
// leaves the object's outline as it was.
TEST_F(OpenTest, RefusedClosesLeaveTheOutline) {
  // Road 0 leaves editing on, as the open set it; road 1 cancels; road 2 runs out of memory. The
  // modified flag is set on all three, so a refusal cannot be due to there being nothing to save.
  for (int road = 0; road < 3; ++road) {
    SCOPED_TRACE(road);
    SceneObject* o = MakeObject(kObjExtrude, {{}, {}, {}, {}, square_});
    Outline before = OutlineOf(o);
    ShopOpen(o, kShopModeExtrusion);
    Fill(ShopGetSectionShape(), {{0, 0}, {3, 3}});
    ShopSetModified(true);
    if (road == 1) {
      ShopSetEditing(false);
      ShopSetCancelled(true);
    }
    if (road == 2) {
      // More nodes than the points the conversion gets back from the lists,
      // with no pooled points and no memory left.
      std::vector<Pt> many;
      for (int i = 0; i < 50; ++i) many.push_back({(float)i * 0.01f, 0});
      // The shape has to be filled before the limit is set, because its nodes need memory too. Its
      // 50 nodes exceed the square's 4 points, so the conversion must ask for new ones.
      Fill(ShopGetSectionShape(), many);
      ShopSetEditing(false);
      EngPurgePointPool();
      TbLimitAllocations(0);
    }
    const bool changed = ShopClose(o);
    // Lifted before the checks, so that the next round can build its object again.
    TbLimitAllocations(-1);
    EXPECT_EQ(OutlineOf(o), before);
    EXPECT_TRUE(Same(ListPoints(before, kChainCross), square_));
    EXPECT_EQ((*before)->refCount, 1);
    if (road == 1) {
      EXPECT_FALSE(changed);
    }
    // The working outline is given up on each road, including those that keep the object's own.
    EXPECT_EQ(ShopWorkingOutline(), nullptr);
    FreeObject(o);
  }
}

// More points in one list than a shape can count: the failed-copy road.
TEST_F(OpenTest, OversizedListsOpenEmptyAndCloseChangesNothing) {
  std::vector<Pt> many;
  for (int i = 0; i < 20000; ++i) many.push_back({(float)i * 1e-4f, (float)(i % 7)});
  // Each contour alone would fit in a shape, but both go into the one section shape: 20000 + 20000
  // = 40000 nodes, over the limit of 32,767.
  SceneObject* o = MakeObject(kObjExtrude, {{}, {}, {}, {}, many}, {many});
  Outline before = OutlineOf(o);
  ShopOpen(o, kShopModeExtrusion);
  EXPECT_EQ(ShopWorkingOutline(), nullptr);
  EXPECT_EQ(ShopGetSectionShape()->count, 0);
  // Gives the close something to write. With editing off and modified set, the absent working
  // outline is what holds it back.
  Fill(ShopGetSectionShape(), {{0, 0}, {1, 1}});
  ShopSetEditing(false);
  ShopSetModified(true);
  ShopClose(o);
  EXPECT_EQ(OutlineOf(o), before);
  EXPECT_EQ(ContourCount(before, kChainCross), 2);
  EXPECT_EQ(ListPoints(before, kChainCross, 1).size(), 20000u);
  FreeObject(o);
}

TEST_F(OpenTest, OpeningThenCancellingLeavesNothing) {
  SceneObject* o = MakeObject(kObjExtrude, {{}, {}, {}, {}, square_});
  // Once to bring the pools to their working size.
  ShopOpen(o, kShopModeExtrusion);
  ShopSetCancelled(true);
  ShopClose(o);
  // Measured after one full round, so that memory the pools keep for reuse is in both readings and
  // only a leak of the second round makes them differ.
  const int64_t free = FreeBytes();
  const int32_t outlines = EngCountOutlines(EngGetOutlineList());
  ShopOpen(o, kShopModeExtrusion);
  // Without a working outline the equal totals below would prove nothing, so the test stops here.
  ASSERT_NE(ShopWorkingOutline(), nullptr);
  ShopSetCancelled(true);
  EXPECT_FALSE(ShopClose(o));
  EXPECT_EQ(FreeBytes(), free);
  EXPECT_EQ(EngCountOutlines(EngGetOutlineList()), outlines);
  EXPECT_EQ((*OutlineOf(o))->refCount, 1);
  FreeObject(o);
}

TEST_F(OpenTest, TheLinkTableIsNeverMade) {
  EXPECT_EQ(ShopLinkTableGet(), nullptr);
  EXPECT_EQ(ShopUpdateLink(1), 0);
  EXPECT_EQ(ShopRemoveLink(1), 0);
}

}  // namespace

namespace {

// Outlines as stored scenes, library items and imports may bring them:
// empty lists, one-point contours, NaN coordinates; every mode opens, edits
// nothing and writes back without a fault.
TEST_F(OpenTest, OddOutlinesOpenAndCloseInEveryMode) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each row holds the five lists of one object: all empty, one point each, then NaN in either or
  // both coordinates.
  const std::vector<std::vector<std::vector<Pt>>> outlines = {
      {{}, {}, {}, {}, {}},
      {{{1, 1}}, {{-1, 1}}, {{1, 1}}, {{-1, 1}}, {{0, 0}}},
      {{{nan, 0}, {1, nan}}, {}, {{nan, nan}}, {{0, 1}, {nan, 2}}, {{nan, 0}, {0, nan}, {1, 1}}},
  };
  for (size_t k = 0; k < outlines.size(); ++k) {
    for (int16_t mode : {kShopModeLathe, kShopModeExtrusion, kShopModeSkin}) {
      {
        // Refused closes are covered above; here the leave is accepted.
        const bool commit = true;
        SCOPED_TRACE(testing::Message() << k << " mode " << mode);
        SceneObject* o = MakeObject(kObjExtrude, outlines[k]);
        ShopOpen(o, mode);
        if (mode == kShopModeLathe) {
          // The circle is compared with the count the open itself chose, so the check holds for
          // the default of 24 (25 nodes) as well as for a count taken from the last list.
          EXPECT_EQ(ShopGetSectionShape()->count, ShopCurrentOptions()->latheSegments + 1);
        }
        // Editing off and modified on sends the odd points through the conversion back, not just
        // through the open.
        ShopSetEditing(!commit);
        ShopSetModified(commit);
        ShopClose(o);
        EXPECT_NE(OutlineOf(o), nullptr);
        EXPECT_EQ((*OutlineOf(o))->refCount, 1);
        FreeObject(o);
      }
    }
  }
}

}  // namespace

namespace {

// The object's outline cannot be copied: empty shapes, no working outline,
// and closing changes nothing.
TEST_F(OpenTest, AFailedCopyOpensEmpty) {
  SceneObject* o = MakeObject(kObjExtrude, {{}, {}, {}, {}, {{-1, -1}, {1, -1}, {1, 1}}});
  Outline before = OutlineOf(o);
  // A node left in the shape beforehand shows that a failed open empties the shapes and does not
  // merely skip filling them.
  Fill(ShopGetSectionShape(), {{5, 5}});
  // Object and node are made while memory is available. The purge matters as much as the limit:
  // pooled points could serve the copy without any allocation.
  EngPurgePointPool();
  TbLimitAllocations(0);
  ShopOpen(o, kShopModeExtrusion);
  TbLimitAllocations(-1);
  EXPECT_EQ(ShopWorkingOutline(), nullptr);
  EXPECT_EQ(ShopGetSectionShape()->count, 0);
  Fill(ShopGetSectionShape(), {{0, 0}, {2, 2}});
  ShopSetEditing(false);
  ShopSetModified(true);
  ShopClose(o);
  EXPECT_EQ(OutlineOf(o), before);
  EXPECT_EQ(ListPoints(before, kChainCross).size(), 3u);
  FreeObject(o);
}

}  // namespace
