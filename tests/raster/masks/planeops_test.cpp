// Plane utilities: bounds, thresholds, combining, filling from masks, hole
// filling, and the edge-shifting grow and shrink.
#include <gtest/gtest.h>

#include "raster/rbrect.h"
#include "tests/raster/masks/masks_fixture.h"

namespace {

using namespace masktest;

// Checks the plane utilities on planes of a few pixels, small enough for the expected rows to be
// written out in full. Most tests fill a plane, call one operation that changes it in place and
// compare whole rows, so stray writes show as well as missing ones. Grow and shrink are tested
// from the inside out: the hill search, the line kernels and the two-dimensional calls. In
// rectangles, top is the largest row number and bottom the smallest, both inclusive.
TEST(PlaneBounds, EmptyPlaneGivesTheEmptyRectangle) {
  Plane p(7, 5);
  // The nines show that the call writes all four fields even when it finds nothing.
  RasterRect r{9, 9, 9, 9};
  EXPECT_EQ(RasterPlaneBounds(&r, p), 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  // Right is one less than left, so right - left + 1 gives a width of 0.
  EXPECT_EQ(r.right, -1);
  EXPECT_EQ(r.bottom, 0);
  // The rectangle pointer may be null when only the answer is wanted.
  EXPECT_EQ(RasterPlaneBounds(nullptr, p), 0);
}

TEST(PlaneBounds, OneByteAndASpread) {
  Plane p(9, 6);
  // The smallest non-zero value already counts as content.
  p.at(4, 3) = 1;
  RasterRect r;
  ASSERT_EQ(RasterPlaneBounds(&r, p), 1);
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.bottom, 3);
  // Two more pixels stretch the box from (4, 3) to columns 1 to 8 and rows 0 to 5.
  p.at(1, 5) = 200;
  p.at(8, 0) = 9;
  ASSERT_EQ(RasterPlaneBounds(&r, p), 1);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.right, 8);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.bottom, 0);
}

TEST(PlaneCombine, FullSourceKeepsOrClearsTheDestination) {
  for (int subtract : {0, 1}) {
    Plane d(6, 4), s(6, 4, 255);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) d.at(x, y) = static_cast<uint8_t>(x * 40 + y);
    auto before = d.all();
    // Combining multiplies and divides by 255, so a full source keeps the destination. With
    // subtract set, a full source clears it.
    ASSERT_EQ(RasterCombinePlanes(d, 0, 0, s, 0, 0, 6, 4, subtract), 1);
    if (subtract)
      EXPECT_EQ(d.all(), std::vector<uint8_t>(24, 0));
    else
      EXPECT_EQ(d.all(), before);
  }
}

TEST(PlaneCombine, ProductOfHalvesAndClipping) {
  Plane d(4, 4, 200), s(2, 2, 128);
  // Placed at (3, 3): only one pixel overlaps.
  ASSERT_EQ(RasterCombinePlanes(d, 3, 3, s, 0, 0, 2, 2, 0), 1);
  // 25600 / 255 rounds down to 100.
  EXPECT_EQ(d.at(3, 3), 200 * 128 / 255);
  EXPECT_EQ(d.at(2, 3), 200);
  EXPECT_EQ(d.at(3, 2), 200);
  // Nothing left after clipping.
  EXPECT_EQ(RasterCombinePlanes(d, 4, 0, s, 0, 0, 2, 2, 0), 0);
}

TEST(PlaneRect, SetClipsAndWritesNothingLeftOfThePlane) {
  Plane p(6, 3, 7);
  // Columns -5 to -3 all lie outside. The call still returns 1, unlike RasterCombinePlanes, which
  // returns 0 when nothing is left.
  ASSERT_EQ(RasterSetPlaneRect(p, -5, 0, 3, 3, 99), 1);
  EXPECT_EQ(p.all(), std::vector<uint8_t>(18, 7));
  // Clipping must shorten the width as well as move the start: columns -1 to 1 become 0 and 1, and
  // ten rows from row 1 become two.
  ASSERT_EQ(RasterSetPlaneRect(p, -1, 1, 3, 10, 99), 1);
  EXPECT_EQ(p.row(0), (std::vector<int>{7, 7, 7, 7, 7, 7}));
  EXPECT_EQ(p.row(1), (std::vector<int>{99, 99, 7, 7, 7, 7}));
  EXPECT_EQ(p.row(2), (std::vector<int>{99, 99, 7, 7, 7, 7}));
}

TEST(PlaneRect, ThresholdIsClippedToThePlane) {
  Plane p(4, 2);
  for (int x = 0; x < 4; ++x) p.at(x, 0) = p.at(x, 1) = static_cast<uint8_t>(x * 60);
  // A rectangle far past the plane on every side is cut to it.
  ASSERT_EQ(RasterThresholdPlaneRect(nullptr, p, -100, -100, 1000, 1000, 100), 1);
  EXPECT_EQ(p.row(0), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(p.row(1), (std::vector<int>{0, 0, 255, 255}));
}

TEST(PlaneAbove, OutsideIsNeverAbove) {
  Plane p(3, 3, 200);
  EXPECT_TRUE(RasterPlaneAbove(p, 1, 1, 100));
  // The comparison is strict: 200 is not above 200.
  EXPECT_FALSE(RasterPlaneAbove(p, 1, 1, 200));
  // With threshold 0 each pixel of this plane would count as above, so only a bounds check gives
  // false. The column 1 << 30 must be rejected before it is used as an offset.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {1 << 30, 1}})
    EXPECT_FALSE(RasterPlaneAbove(p, x, y, 0)) << x << "," << y;
}

TEST(PlaneMask, FillFromMaskAndThresholdMask) {
  Mask m(MaskWhere(5, 3, [](int x, int y) { return x >= 1 && x <= 3 && y == 1; }));
  Plane p(5, 3, 50);
  // The final 1 also clears pixels outside the mask, so the background of 50 becomes 0.
  ASSERT_EQ(RasterFillPlaneRect(p, m, 0, 0, 5, 3, 255, 1), 1);
  EXPECT_EQ(p.row(0), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(p.row(1), (std::vector<int>{0, 255, 255, 255, 0}));
  // A value equal to the threshold is included here, unlike in RasterPlaneAbove. That lets 255
  // recover exactly the mask that was filled.
  Mask back(RasterRunMaskFromPlaneThreshold(p, 255));
  ASSERT_TRUE(back.m);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(RasterRunMaskTest(back, x, y), RasterRunMaskTest(m, x, y));
  Plane fromMask(RasterPlaneFromRunMask(m, 77));
  EXPECT_EQ(fromMask.row(1), (std::vector<int>{0, 77, 77, 77, 0}));
}

TEST(PlaneHoles, RingAroundAHoleIsFilledAndTheOutsideCleared) {
  Plane p(7, 7, 0);
  for (int y = 1; y <= 5; ++y)
    for (int x = 1; x <= 5; ++x)
      if (x == 1 || x == 5 || y == 1 || y == 5) p.at(x, y) = 255;
  p.at(3, 3) = 0;
  p.at(2, 2) = 30;  // inside, below the threshold too
  // Low pixels cut off from the border by the ring become 255, the 30 among them, while those
  // connected to the border end as 0.
  ASSERT_EQ(RasterFillPlaneHoles(nullptr, p, 128), 1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool inside = x >= 1 && x <= 5 && y >= 1 && y <= 5;
      EXPECT_EQ(p.at(x, y), inside ? 255 : 0) << x << "," << y;
    }
}

TEST(PlaneHoles, AnOpenRingIsNotAHole) {
  Plane p(5, 5, 0);
  // Draws a C shape: rows 1 and 3 plus column 1, with no right side.
  for (int i = 1; i <= 3; ++i) p.at(i, 1) = p.at(i, 3) = p.at(1, i) = 255;
  // (3, 2) stays open toward the border through (4, 2).
  ASSERT_EQ(RasterFillPlaneHoles(nullptr, p, 1), 1);
  EXPECT_EQ(p.at(2, 2), 0);
  EXPECT_EQ(p.at(1, 1), 255);
}

// One call of a line kernel: the input, the distance to move the edges, grow or shrink, and the
// expected line.
struct LineCase {
  std::vector<int> in;
  int distance;
  bool grow;
  std::vector<int> out;
};

TEST(PlaneEdges, GrowAndShrinkLines) {
  const LineCase cases[] = {
      {{0, 0, 0, 100, 200, 100, 0, 0, 0}, 1, true, {0, 0, 100, 200, 200, 200, 100, 0, 0}},
      {{0, 0, 100, 200, 200, 200, 100, 0, 0}, 1, false, {0, 0, 0, 100, 200, 100, 0, 0, 0}},
      // A hill grows into at most half of a gap.
      {{50, 0, 0, 0, 0, 0, 50}, 2, true, {50, 50, 50, 0, 50, 50, 50}},
      // Two hills meeting in the middle of the gap fill it.
      {{50, 0, 0, 0, 0, 0, 50}, 5, true, {50, 50, 50, 50, 50, 50, 50}},
      {{0, 0, 9, 0, 0}, 0, true, {0, 0, 9, 0, 0}},
  };
  for (const auto& c : cases) {
    // The kernel reads and writes separate buffers, and out starts as a copy of in.
    std::vector<uint8_t> in(c.in.begin(), c.in.end()), out = in;
    const int n = static_cast<int>(in.size());
    (c.grow ? RasterGrowPlaneLine : RasterShrinkPlaneLine)(out.data(), in.data(), n, c.distance);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.out);
  }
}

TEST(PlaneEdges, GrowingAOneRowPlaneMovesItsEdges) {
  Plane p(LinePlane({0, 0, 0, 100, 200, 100, 0, 0, 0}));
  // The expected row is that of the first line case, so work along the columns must leave columns
  // of one pixel alone.
  ASSERT_EQ(RasterGrowPlane(nullptr, p, 1), 1);
  EXPECT_EQ(p.row(0), (std::vector<int>{0, 0, 100, 200, 200, 200, 100, 0, 0}));
}

TEST(PlaneEdges, ShrinkUndoesGrowInTwoDimensions) {
  Plane p(11, 11);
  for (int y = 4; y <= 6; ++y)
    for (int x = 4; x <= 6; ++x) p.at(x, y) = 255;
  auto before = p.all();
  // The square 4..6 becomes 2..8, corners included. It stays clear of the border, so the shrink
  // can restore it exactly.
  ASSERT_EQ(RasterGrowPlane(nullptr, p, 2), 1);
  EXPECT_EQ(p.at(2, 2), 255);
  EXPECT_EQ(p.at(1, 5), 0);
  ASSERT_EQ(RasterShrinkPlane(nullptr, p, 2), 1);
  EXPECT_EQ(p.all(), before);
}

TEST(PlaneEdges, ADipBetweenPlateausIsOneHill) {
  // A single low pixel between two equal plateaus does not split them. The hill runs from 1 to 5
  // and its peak is reported at 3, the middle, although the value there is 0.
  const uint8_t v[] = {0, 50, 50, 0, 50, 50, 0};
  RasterHill h;
  ASSERT_TRUE(RasterFindHill(v, 7, 0, &h));
  EXPECT_EQ(h.start, 1);
  EXPECT_EQ(h.peak, 3);
  EXPECT_EQ(h.last, 5);
  // The search resumes at h.next and finds nothing more.
  EXPECT_FALSE(RasterFindHill(v, 7, h.next, &h));
}

TEST(PlaneEdges, TwoHillsSplitTheGapBetweenThem) {
  const uint8_t v[] = {0, 10, 0, 0, 0, 0, 20, 20, 0};
  RasterHill h;
  ASSERT_TRUE(RasterFindHill(v, 9, 0, &h));
  EXPECT_EQ(h.start, 1);
  EXPECT_EQ(h.last, 1);
  // The gap covers indices 2 to 5. The split may fall anywhere in it, as long as the next search
  // still starts before the second hill.
  EXPECT_GE(h.next, 2);
  EXPECT_LE(h.next, 5);
  ASSERT_TRUE(RasterFindHill(v, 9, h.next, &h));
  EXPECT_EQ(h.start, 6);
  EXPECT_EQ(h.peak, 6);
}

TEST(PlaneWindow, SharesTheParentsData) {
  Plane p(8, 4);
  // The window has its own header over the parent's pixels, with size 0. Declared after p, it is
  // destroyed first, while the parent's data still exists.
  Plane w(RasterPlaneWindow(p, 2, 1, 3, 2));
  ASSERT_TRUE(w.p);
  EXPECT_EQ(w->stride, p->stride);
  EXPECT_EQ(w->size, 0u);
  // The 10 x 10 rectangle is clipped to the window and not to the parent, so only columns 2 to 4
  // of rows 1 and 2 change.
  ASSERT_EQ(RasterSetPlaneRect(w, 0, 0, 10, 10, 5), 1);
  EXPECT_EQ(p.row(0), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(p.row(1), (std::vector<int>{0, 0, 5, 5, 5, 0, 0, 0}));
  EXPECT_EQ(p.row(2), (std::vector<int>{0, 0, 5, 5, 5, 0, 0, 0}));
}

TEST(PlaneConvert, FromBitmapsOfOtherTypes) {
  Bitmap mono(MonoBitmap(5, 2));
  SetBit(mono, 1, 0, true);
  Plane p(RasterPlaneFromBitmap(mono));
  ASSERT_TRUE(p.p);
  EXPECT_EQ(p.at(1, 0), 255);
  EXPECT_EQ(p.at(0, 0), 0);
  Mask m(RasterRunMaskFromBitmap(mono));
  ASSERT_TRUE(m.m);
  EXPECT_TRUE(RasterRunMaskTest(m, 1, 0));
  EXPECT_FALSE(RasterRunMaskTest(m, 2, 0));
}

}  // namespace
