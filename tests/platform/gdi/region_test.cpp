// Region algebra and the region calls.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace {

// A shape with its own membership rule, independent of the region code.
struct Shape {
  bool ellipse;
  int l, t, r, b;
  // The caller owns the region and must delete it.
  HRGN Make() const { return ellipse ? CreateEllipticRgn(l, t, r, b) : CreateRectRgn(l, t, r, b); }
  bool Contains(int x, int y) const {
    // Left and top belong to the rectangle, right and bottom don't, so equal coordinates describe
    // an empty shape.
    if (!ellipse) return x >= l && x < r && y >= t && y < b;
    double cx = (l + r) / 2.0, cy = (t + b) / 2.0, a = (r - l) / 2.0, bb = (b - t) / 2.0;
    // The pixel's centre is tested, hence the 0.5. The half axes a and bb are divisors and must
    // not be zero, so an ellipse needs a width and height of at least 1.
    double dx = (x + 0.5 - cx) / a, dy = (y + 0.5 - cy) / bb;
    // The small tolerance keeps a centre lying exactly on the curve inside despite rounding.
    return dx * dx + dy * dy <= 1 + 1e-9;
  }
};

// Decides for one pixel what CombineRgn should decide for the whole area, given whether each
// source contains it. RGN_COPY ignores the second source.
bool Apply(int mode, bool a, bool b) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    case RGN_COPY: return a;
  }
  return false;
}

TEST(Region, RandomCombinationsAgreeWithPixelReference) {
  // The fixed seed repeats the same shapes on each run, so a failing round can be reproduced from
  // its number.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> coord(0, 40);
  const int modes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY};
  for (int round = 0; round < 300; ++round) {
    auto shape = [&]() {
      // Braced initialisers are evaluated left to right, which keeps the order of the random draws
      // fixed. About one shape in three starts as an ellipse.
      Shape s{rng() % 3 == 0, coord(rng), coord(rng), coord(rng), coord(rng)};
      if (s.l > s.r) std::swap(s.l, s.r);
      if (s.t > s.b) std::swap(s.t, s.b);
      // A flat ellipse would make Contains divide by zero, so it becomes an empty rectangle
      // instead.
      if (s.ellipse && (s.r - s.l < 1 || s.b - s.t < 1)) s.ellipse = false;
      return s;
    };
    Shape a = shape(), b = shape();
    int mode = modes[round % 5];
    // CombineRgn writes into an existing region, so dest has to be created first, even though it
    // is empty.
    HRGN ra = a.Make(), rb = b.Make(), dest = CreateRectRgn(0, 0, 0, 0);
    int kind = CombineRgn(dest, ra, rb, mode);
    int count = 0;
    // The box starts inside out, so the first pixel found sets all four sides.
    RECT ink{1000, 1000, -1, -1};
    // Shapes stay within 0..40, and the scan goes one pixel further on each side to catch a result
    // that spills over.
    for (int y = -1; y <= 41; ++y)
      for (int x = -1; x <= 41; ++x) {
        bool want = Apply(mode, a.Contains(x, y), b.Contains(x, y));
        ASSERT_EQ(want, PtInRegion(dest, x, y) != 0) << "round " << round << " mode " << mode << " at " << x << ","
                                                      << y;
        if (want) {
          ++count;
          // The right and bottom sides are exclusive, so a single pixel at (3, 4) gives the box 3,
          // 4, 4, 5.
          ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                     std::max<LONG>(ink.bottom, y + 1)};
        }
      }
    RECT box;
    ASSERT_EQ(kind, GetRgnBox(dest, &box));
    if (count == 0) {
      EXPECT_EQ(NULLREGION, kind);
      EXPECT_TRUE(IsRectEmpty(&box));
    } else {
      EXPECT_NE(NULLREGION, kind);
      EXPECT_TRUE(EqualRect(&box, &ink)) << "round " << round;
      // A simple region is exactly its box.
      EXPECT_EQ(kind == SIMPLEREGION, count == (ink.right - ink.left) * (ink.bottom - ink.top)) << "round " << round;
    }
    // The rectangles of the result rebuild an equal region.
    DWORD size = GetRegionData(dest, 0, nullptr);
    // The size query covers the header too, so the buffer isn't empty even for an empty region.
    std::vector<char> data(size);
    ASSERT_EQ(size, GetRegionData(dest, size, reinterpret_cast<RGNDATA*>(data.data())));
    HRGN rebuilt = ExtCreateRegion(nullptr, size, reinterpret_cast<RGNDATA*>(data.data()));
    EXPECT_TRUE(EqualRgn(dest, rebuilt));
    DeleteObject(rebuilt);
    DeleteObject(ra);
    DeleteObject(rb);
    DeleteObject(dest);
  }
}

TEST(Region, CombineIntoOneOfItsSources) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 20, 20);
  // The destination is also a source, so the result must not disturb the input while it is still
  // being read. Here a shrinks to 5, 5, 10, 10.
  EXPECT_EQ(SIMPLEREGION, CombineRgn(a, a, b, RGN_AND));
  RECT box;
  GetRgnBox(a, &box);
  EXPECT_EQ((RECT{5, 5, 10, 10}).left, box.left);
  EXPECT_EQ(10, box.right);
  // Uses the a computed above: taking 5, 5, 10, 10 out of b cuts off its top left corner and
  // leaves an L shape. (7, 7) is in the cut, (12, 7) to the right of it.
  EXPECT_EQ(COMPLEXREGION, CombineRgn(b, b, a, RGN_DIFF));
  EXPECT_FALSE(PtInRegion(b, 7, 7));
  EXPECT_TRUE(PtInRegion(b, 12, 7));
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Region, EdgesAreExclusiveAndRectTestsOverlap) {
  HRGN r = CreateRectRgn(10, 20, 30, 40);
  EXPECT_TRUE(PtInRegion(r, 10, 20));
  EXPECT_FALSE(PtInRegion(r, 30, 20));
  EXPECT_FALSE(PtInRegion(r, 10, 40));
  // The first rectangle starts at x = 30, the region's exclusive right edge, and shares no pixel
  // with it. The second shares exactly one, (29, 39).
  RECT touching{30, 20, 40, 40}, overlapping{29, 39, 40, 50};
  EXPECT_FALSE(RectInRegion(r, &touching));
  EXPECT_TRUE(RectInRegion(r, &overlapping));
  // The region moves to 0, 25, 20, 45, so y = 25 is its first row.
  EXPECT_EQ(SIMPLEREGION, OffsetRgn(r, -10, 5));
  EXPECT_TRUE(PtInRegion(r, 0, 25));
  EXPECT_FALSE(PtInRegion(r, 0, 24));
  // A rectangle without width is accepted and leaves the handle valid with an empty region.
  EXPECT_TRUE(SetRectRgn(r, 0, 0, 0, 5));
  RECT box;
  EXPECT_EQ(NULLREGION, GetRgnBox(r, &box));
  DeleteObject(r);
}

TEST(Region, ReversedCoordinatesAreOrdered) {
  // Both pairs are given high to low and come back as 10, 20, 30, 40.
  HRGN r = CreateRectRgn(30, 40, 10, 20);
  RECT box;
  EXPECT_EQ(SIMPLEREGION, GetRgnBox(r, &box));
  EXPECT_EQ(10, box.left);
  EXPECT_EQ(20, box.top);
  EXPECT_EQ(30, box.right);
  EXPECT_EQ(40, box.bottom);
  DeleteObject(r);
}

TEST(Region, PolygonFillModes) {
  // A five-pointed star: its centre is inside with WINDING only.
  POINT star[5] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
  HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE), winding = CreatePolygonRgn(star, 5, WINDING);
  // The outline runs twice around the centre. ALTERNATE counts an even number of crossings as
  // outside, WINDING takes any nonzero turn as inside. The tips are circled once and belong to
  // both.
  EXPECT_FALSE(PtInRegion(alternate, 50, 50));
  EXPECT_TRUE(PtInRegion(winding, 50, 50));
  EXPECT_TRUE(PtInRegion(alternate, 50, 10));
  EXPECT_TRUE(PtInRegion(winding, 50, 10));
  // A square polygon covers its left and top edges, not its right and bottom.
  POINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  HRGN s = CreatePolygonRgn(square, 4, ALTERNATE), rect = CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(EqualRgn(s, rect));
  for (HRGN h : {alternate, winding, s, rect}) DeleteObject(h);
}

TEST(Region, RoundRectAndEllipseAreSymmetricAndInsideTheirBox) {
  HRGN e = CreateEllipticRgn(0, 0, 21, 13), rr = CreateRoundRectRgn(0, 0, 30, 20, 10, 8);
  for (HRGN h : {e, rr}) {
    RECT box;
    GetRgnBox(h, &box);
    // Each pixel is compared with its partner after a half turn about the box's centre. In the 21
    // wide ellipse column 0 pairs with 20, and column 10 with itself.
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x)
        EXPECT_EQ(PtInRegion(h, x, y), PtInRegion(h, box.right - 1 - x + box.left, box.bottom - 1 - y + box.top));
  }
  RECT box;
  GetRgnBox(e, &box);
  EXPECT_EQ(0, box.left);
  EXPECT_EQ(21, box.right);
  EXPECT_EQ(13, box.bottom);
  // Rounded corners leave the box's corners out but keep the edge middles.
  EXPECT_FALSE(PtInRegion(rr, 0, 0));
  // The corner ellipse is 10 by 8, so the rounding takes up 5 columns and 4 rows at each corner.
  // Column 15 and row 10 are on the straight parts.
  EXPECT_TRUE(PtInRegion(rr, 15, 0));
  EXPECT_TRUE(PtInRegion(rr, 0, 10));
  DeleteObject(e);
  DeleteObject(rr);
}

TEST(Region, RegionDataRejectsBadCounts) {
  // The buffer has room for the header and exactly two rectangles, which makes a count of 3 wrong
  // and a count of 2 right.
  std::vector<char> data(sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
  RGNDATA* d = reinterpret_cast<RGNDATA*>(data.data());
  d->rdh.dwSize = sizeof(RGNDATAHEADER);
  d->rdh.iType = RDH_RECTANGLES;
  d->rdh.nCount = 3;  // more rectangles than the buffer holds
  EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), d));
  d->rdh.nCount = 2;
  RECT rects[2] = {{0, 0, 5, 5}, {3, 3, 8, 8}};  // overlapping, as callers may give
  memcpy(d->Buffer, rects, sizeof rects);
  HRGN r = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), d);
  ASSERT_NE(nullptr, r);
  EXPECT_TRUE(PtInRegion(r, 4, 4));
  EXPECT_TRUE(PtInRegion(r, 7, 7));
  // (6, 1) is inside the common bounding box but in neither rectangle, so the union must not be
  // widened to its box.
  EXPECT_FALSE(PtInRegion(r, 6, 1));
  // The transform maps x to 2x + 10 and y to 2y. The rectangles become 10, 0, 20, 10 and 16, 6,
  // 26, 16, so (25, 15) is the last pixel of the second.
  XFORM scale{2, 0, 0, 2, 10, 0};
  HRGN scaled = ExtCreateRegion(&scale, static_cast<DWORD>(data.size()), d);
  EXPECT_TRUE(PtInRegion(scaled, 10, 0));
  EXPECT_TRUE(PtInRegion(scaled, 25, 15));
  EXPECT_FALSE(PtInRegion(scaled, 9, 0));
  DeleteObject(r);
  DeleteObject(scaled);
  // Too small a buffer for GetRegionData gives 0.
  HRGN two = CreateRectRgn(0, 0, 2, 2);
  // The header fits but its one rectangle doesn't, and there is no partial answer.
  EXPECT_EQ(0u, GetRegionData(two, sizeof(RGNDATAHEADER), d));
  DeleteObject(two);
}

TEST(Region, DeletedAndMadeUpHandlesAreRefused) {
  HRGN r = CreateRectRgn(0, 0, 4, 4);
  ASSERT_TRUE(DeleteObject(r));
  EXPECT_FALSE(DeleteObject(r));
  RECT box;
  EXPECT_EQ(ERROR, GetRgnBox(r, &box));
  // A number that was never handed out as a handle must give ERROR as well, not a crash.
  EXPECT_EQ(ERROR, OffsetRgn(reinterpret_cast<HRGN>(0x1234), 1, 1));
  HRGN fresh = CreateRectRgn(0, 0, 1, 1);
  // A new region in the freed slot does not answer to the old handle.
  EXPECT_FALSE(PtInRegion(r, 0, 0));
  HBRUSH brush = CreateSolidBrush(0);
  // The brush is a live object of the wrong kind, so the handle's type has to be checked as well
  // as its existence.
  EXPECT_EQ(ERROR, CombineRgn(fresh, fresh, reinterpret_cast<HRGN>(brush), RGN_OR));
  DeleteObject(brush);
  DeleteObject(fresh);
}

}  // namespace
