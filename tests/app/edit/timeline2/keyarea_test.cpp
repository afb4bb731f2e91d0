// The key area: where keys and their marks stand, which marks and change
// bars are drawn, the grid against the marks, clicks and rubber bands, and
// key drags that move or stretch the selection with their undo records.
#include "tl2fixture.h"

namespace tl2 {
namespace {

using KeyAreaTest = TimeLine2Test;

// The colour of a grid stroke in the 0xRRGGBB form that Pixel() returns.
uint32_t GridPixel() { return 0xCC9966; }

// Checks the hit box pixel by pixel: it is 7 pixels wide around the key's x and reaches down
// through the 15 pixel lines of the row.
TEST_F(KeyAreaTest, AKeyAtOneSecondAndItsHitBox) {
  SceneObject* a = Add("a");
  AnimKey k = Key(a, 1.0f, 0);
  Open();
  ASSERT_EQ(TlGetZoom(), 4);
  // At zoom 4 a second takes 48 pixels and time 0 stands 20 pixels right of the given left edge,
  // so 6 + 20 + 48 = 74.
  EXPECT_EQ(TlTimeToX(1.0f, W() + 6), W() + 74);
  TlRedrawKeys();
  ASSERT_EQ(TlDrawnMarkCount(), 1);
  // A mark's x is its left edge, 2 pixels left of the x of the key's time.
  EXPECT_EQ(TlDrawnMarks()[0].x, W() + 72);
  // Starts at a value no row has, so the 0 expected below must have been written by a hit.
  int32_t row = -5;
  const int32_t y = RowTop(0) + 7;
  for (int32_t x : {W() + 72, W() + 78}) EXPECT_EQ(TlKeyAtPoint(x, y, &row), k) << x;
  EXPECT_EQ(row, 0);
  for (int32_t x : {W() + 71, W() + 79}) EXPECT_EQ(TlKeyAtPoint(x, y, &row), nullptr) << x;
  EXPECT_EQ(TlKeyAtPoint(W() + 74, RowTop(0) - 1, &row), nullptr);
  EXPECT_EQ(TlKeyAtPoint(W() + 74, RowTop(0) + 14, &row), k);
  EXPECT_EQ(TlKeyAtPoint(W() + 74, RowTop(0) + 15, &row), nullptr);
}

// One object per row: its keys, then the marks and change bars drawn.
TEST_F(KeyAreaTest, MarksClustersAndChangeBars) {
  struct Case {
    const char* name;
    float t0, t1;
    bool same;      // the second key holds the first one's values
    bool option;    // option flag of the first key
    int32_t marks;  // marks drawn
    bool doubled;
    bool bar;
    bool patterned;
  };
  // With 48 pixels to a second, the second key's time sets the distance: 1.05 s gives 2 pixels,
  // 1.125 s gives 6 and 1.15 s gives 7, which puts the cases on both sides of the limit for a bar.
  const Case cases[] = {
      {"two keys 2 px apart: one double mark", 1.0f, 1.05f, false, false, 1, true, false, false},
      {"different values 48 px apart: a bar", 1.0f, 2.0f, false, false, 2, false, true, false},
      {"equal values: no bar", 1.0f, 2.0f, true, false, 2, false, false, false},
      {"6 px apart: no bar", 1.0f, 1.125f, false, false, 2, false, false, false},
      {"7 px apart: a bar", 1.0f, 1.15f, false, false, 2, false, true, false},
      {"option flag: patterned", 1.0f, 2.0f, false, true, 2, false, true, true},
  };
  for (const Case& c : cases) {
    // Top-level objects get their rows in the order they are added, so case i stands in row i; the
    // checks below find its marks and bars by that row's top.
    SceneObject* o = Add(c.name);
    AnimKey first = Key(o, c.t0, 0);
    // An equal key needs both the first key's value and the mark that it holds the values of the
    // key before it, since Key() does not compare them itself.
    Key(o, c.t1, c.same ? 0.0f : 1.0f, c.same);
    if (c.option) (*first)->flags |= kKeySmooth;
  }
  Open();
  TlRedrawKeys();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const int32_t top = RowTop((int32_t)i);
    int32_t marks = 0, doubled = 0;
    for (int32_t m = 0; m < TlDrawnMarkCount(); ++m)
      if (TlDrawnMarks()[m].top == top) {
        ++marks;
        doubled += TlDrawnMarks()[m].doubled;
      }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(doubled > 0, c.doubled);
    // Stays null when no bar has this row's top, which is what the cases without a bar expect.
    const TlDrawnBar* bar = nullptr;
    for (int32_t b = 0; b < TlDrawnBarCount(); ++b)
      if (TlDrawnBars()[b].top == top) bar = &TlDrawnBars()[b];
    EXPECT_EQ(bar != nullptr, c.bar);
    if (bar) {
      // Bars run between the x of the two key times, not between the left edges of their marks.
      EXPECT_EQ(bar->x0, TlTimeToX(c.t0, W() + 6));
      EXPECT_EQ(bar->x1, TlTimeToX(c.t1, W() + 6));
      EXPECT_EQ(bar->patterned != 0, c.patterned);
    }
  }
}

TEST_F(KeyAreaTest, TheGridNeverCrossesAMark) {
  SceneObject* a = Add("keyed");
  Key(a, 1.0f, 0);
  Add("bare");
  Open();
  TlRedrawKeys();
  // The grid is measured from W() + 7 like the ruler, one pixel right of the keys' W() + 6. The
  // stroke at 1 s would therefore fall on W() + 75, inside the mark that covers W() + 72 to W() +
  // 78.
  const int32_t gx = TlTimeToX(1.0f, W() + 7);
  ASSERT_EQ(gx, W() + 75);
  EXPECT_EQ(Pixel(gx, RowTop(1) + 10), GridPixel());  // a stroke in the bare row's band
  EXPECT_NE(Pixel(gx, RowTop(0) + 10), GridPixel());  // the mark stays whole
  EXPECT_NE(Pixel(gx, RowTop(1) + 3), GridPixel());   // nothing outside the bands
}

TEST_F(KeyAreaTest, ClicksOnEmptySpaceWithAndWithoutShift) {
  SceneObject* a = Add("a");
  AnimKey k = Key(a, 1.0f, 0);
  Open();
  TlSelectKey(a, k, 0);
  // At 3 s the x is W() + 170, 96 pixels right of the key and so well outside its hit box.
  const int32_t emptyX = TlTimeToX(3.0f, W() + 6), y = RowTop(0) + 7;
  // With Shift down a click that hits no key keeps the selection; the same click without it clears
  // the selection and unpicks the key.
  Hold({VK_SHIFT});
  Click(emptyX, y);
  Release({VK_SHIFT});
  EXPECT_EQ(TlEntryCount(TlGetSelection()), 1);
  EXPECT_TRUE(EngKeyPicked(k));
  Click(emptyX, y);
  EXPECT_EQ(TlGetSelection(), nullptr);
  EXPECT_FALSE(EngKeyPicked(k));
  // A plain click on a key selects it alone.
  Click(W() + 74, y);
  ASSERT_NE(TlGetSelection(), nullptr);
  EXPECT_EQ(TlGetSelection()->key, k);
}

TEST_F(KeyAreaTest, ARubberBandWithCtrlTogglesTheKeysInside) {
  SceneObject* a = Add("a");
  AnimKey k1 = Key(a, 1.0f, 0);
  AnimKey k2 = Key(a, 2.0f, 1);
  AnimKey k4 = Key(a, 4.0f, 2);
  Open();
  // k1 is picked beforehand, so the band has one key to switch off and one to switch on.
  TlSelectKey(a, k1, 0);
  const int32_t top = RowTop(0);
  // The band spans W() + 50 to W() + 146: k1 at W() + 74 and k2 at W() + 122 are inside, k4 at W()
  // + 218 is not.
  const int32_t x0 = TlTimeToX(0.5f, W() + 6), x1 = TlTimeToX(2.5f, W() + 6);
  Hold({VK_CONTROL});
  Drag(Stay({{x0, top + 2}, {x1, top + 12}}, 4));
  Release({VK_CONTROL});
  EXPECT_FALSE(EngKeyPicked(k1));
  EXPECT_TRUE(EngKeyPicked(k2));
  EXPECT_FALSE(EngKeyPicked(k4));
  // Without a modifier the band selects what it holds, and only that.
  Drag(Stay({{x0, top + 2}, {x1, top + 12}}, 4));
  EXPECT_TRUE(EngKeyPicked(k1));
  EXPECT_TRUE(EngKeyPicked(k2));
  EXPECT_FALSE(EngKeyPicked(k4));
  EXPECT_EQ(TlEntryCount(TlGetSelection()), 2);
}

TEST_F(KeyAreaTest, AMoveStopsWhenTheEarliestKeyReachesZero) {
  SceneObject* a = Add("a");
  AnimKey k1 = Key(a, 1.0f, 0);
  AnimKey k2 = Key(a, 2.0f, 1);
  Open();
  TlSelectKey(a, k1, 0);
  TlSelectKey(a, k2, 0);
  UndoReset();
  const int32_t y = RowTop(0) + 7, kx = W() + 74;
  // 100 pixels to the left would be about 2.08 s, but k1 has only 1 s before zero. Both keys move
  // by that 1 s, so their distance is kept.
  Drag(Stay({{kx, y}, {kx - 100, y}}, 4));
  EXPECT_EQ(Times(a), (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(UndoLastKind(), kUndoTlMoveSeveral);
  UndoUndo();
  EXPECT_EQ(Times(a), (std::vector<float>{1.0f, 2.0f}));
  UndoRedo();
  EXPECT_EQ(Times(a), (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(KeyAreaTest, ADragBackToWhereItStartedRecordsNothing) {
  SceneObject* a = Add("a");
  AnimKey k1 = Key(a, 1.0f, 0);
  Open();
  TlSelectKey(a, k1, 0);
  UndoReset();
  const int32_t y = RowTop(0) + 7, kx = W() + 74;
  // Goes out by 48 pixels, a full second, and returns before the release, so the times end
  // unchanged and no undo record may be left.
  Drag(Stay({{kx, y}, {kx + 48, y}, {kx, y}}, 4));
  EXPECT_EQ(Times(a), (std::vector<float>{1.0f}));
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(KeyAreaTest, AnAltDragOfTheEarliestKeyStretchesWithTheLatestFixed) {
  SceneObject* a = Add("a");
  AnimKey k1 = Key(a, 1.0f, 0);
  AnimKey k2 = Key(a, 2.0f, 1);
  AnimKey k3 = Key(a, 3.0f, 2);
  Open();
  for (AnimKey k : {k1, k2, k3}) TlSelectKey(a, k, 0);
  UndoReset();
  const int32_t y = RowTop(0) + 7, kx = W() + 74;
  Hold({VK_MENU});
  // 24 pixels are 0.5 s, so k1 goes to 0.5 s and the span up to k3 grows from 2 s to 2.5 s, a
  // factor of 1.25. k2 was 1 s before k3 and is now 1.25 s before it, at 1.75 s.
  Drag(Stay({{kx, y}, {kx - 24, y}}, 4));
  Release({VK_MENU});
  EXPECT_EQ(Times(a), (std::vector<float>{0.5f, 1.75f, 3.0f}));
  EXPECT_EQ(UndoLastKind(), kUndoTlScale);
  UndoUndo();
  EXPECT_EQ(Times(a), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  UndoRedo();
  EXPECT_EQ(Times(a), (std::vector<float>{0.5f, 1.75f, 3.0f}));
}

TEST_F(KeyAreaTest, RowScrollingAtTheEndDoesNothingWhenAllRowsFit) {
  for (int i = 0; i < 3; ++i) Add("o" + std::to_string(i));
  Open();
  EXPECT_EQ(TlScrollRows(-1), 0);
  EXPECT_EQ(TlGetFirstRow(), 0);
  EXPECT_EQ(TlScrollRows(2), 0);
  EXPECT_EQ(TlGetFirstRow(), 0);
}

TEST_F(KeyAreaTest, RowScrollingStopsAtTheLastPage) {
  for (int i = 0; i < 20; ++i) Add("o" + std::to_string(i));
  Open();
  // 200 pixels of key area hold 13 rows.
  TlScrollRows(-30);
  EXPECT_EQ(TlGetFirstRow(), 20 - 13);
  EXPECT_EQ(TlGetScrollPos(kTlRowBar), 20 - 13);
  // A positive count goes back towards the first row: 7 - 3 = 4.
  TlScrollRows(3);
  EXPECT_EQ(TlGetFirstRow(), 20 - 16);
  TlScrollRows(50);
  EXPECT_EQ(TlGetFirstRow(), 0);
}

}  // namespace
}  // namespace tl2

namespace tl2 {
namespace {

TEST_F(KeyAreaTest, ARubberBandAtTheRightEdgeScrollsTheAxisAndKeepsItsStart) {
  SceneObject* a = Add("a");
  AnimKey early = Key(a, 1.0f, 0);
  AnimKey late = Key(a, 12.0f, 1);
  AnimKey later = Key(a, 40.0f, 2);
  Open();
  RECT keys{};
  ASSERT_EQ(TlKeyAreaRect(&keys), 0);
  const int32_t top = RowTop(0);
  // Taken before the drag, while the axis still begins at 0; once it scrolls, this x stands for a
  // later time.
  const int32_t x0 = TlTimeToX(0.5f, W() + 6);
  // Held beyond the right edge: the axis moves on until 12 s is in view;
  // then the band is closed inside the area.
  std::vector<POINT> path = Stay({{x0, top + 2}}, 2);
  for (int i = 0; i < 6; ++i) path.push_back({keys.right + 30, top + 12});
  Drag(path);
  const float left = TlGetLeftTime();
  EXPECT_GT(left, 0.0f);
  EXPECT_TRUE(EngKeyPicked(early));  // the band kept its start at 0.5 s
  // How far the axis scrolled is not fixed here, so the expectation for the key at 12 s is worked
  // out from the left time reached: it is in the band if it lies no later than the time at the
  // right edge.
  const bool lateInBand = 12.0f <= left + TlXToTime(keys.right, W() + 6);
  EXPECT_EQ(EngKeyPicked(late) != 0, lateInBand);
  EXPECT_FALSE(EngKeyPicked(later));
}

}  // namespace
}  // namespace tl2
