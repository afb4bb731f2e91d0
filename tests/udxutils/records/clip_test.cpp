// Clip region records: intersections, copies, transforms and path clipping.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxclip.h"

namespace {

// Exercises clip regions by building small ones by hand, running them through the UdxClipRegion
// calls and checking the kind, bounds and node bytes that come back. The builders initialise a
// record before setting its kind and the fields that kind uses. Intersection rewrites its first
// argument, while copying, path clipping and transforming fill a separate output. Path regions
// hold allocated blocks and are released with UdxClipRegionFree; ranges and rectangles are simply
// assigned. The y axis points up, so a non-empty rectangle has top above bottom.
UdxClipRegion XRange(int lo, int hi) {
  UdxClipRegion r;
  UdxClipRegionInit(&r);
  r.kind = UDX_CLIP_XRANGE;
  r.low = lo;
  r.high = hi;
  return r;
}
// A y range uses the same low and high fields as an x range, so the kind alone tells which axis
// they limit.
UdxClipRegion YRange(int lo, int hi) {
  UdxClipRegion r = XRange(lo, hi);
  r.kind = UDX_CLIP_YRANGE;
  return r;
}
UdxClipRegion Rect(int left, int top, int right, int bottom) {
  UdxClipRegion r;
  UdxClipRegionInit(&r);
  r.kind = UDX_CLIP_RECT;
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
  return r;
}
// A closed square path region (owned blocks).
UdxClipRegion Square(int x0, int y0, int x1, int y1) {
  // The first corner is repeated as the fifth node. The top two bits of a type byte are zero for
  // the move that starts the path and 0x40 for a line.
  POINT p[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  BYTE t[5] = {0x08, 0x40, 0x40, 0x40, 0x48};
  UdxClipRegion src;
  UdxClipRegionInit(&src);
  src.kind = UDX_CLIP_PATH;
  src.count = 5;
  src.points = p;
  src.types = t;
  UdxClipRegion out;
  // The source points into arrays on this stack frame, so only the copy may leave the function.
  // EXPECT is used because ASSERT needs a function returning void.
  EXPECT_EQ(UdxClipRegionCopy(&src, &out, 0), 1);
  return out;
}

TEST(ClipRegion, RangeIntersections) {
  struct Case {
    UdxClipRegion a, b;
    int kind;
    // The order differs from the arguments of Rect. For Rect(0, 100, 100, 0) with XRange(10, 200),
    // left becomes 10 and right stays 100, giving {100, 10, 0, 100}. Ranges fill the first two
    // entries only.
    int v[4];  // low, high or top, left, bottom, right
    bool empty;
  } cases[] = {
      {XRange(0, 10), XRange(5, 20), UDX_CLIP_XRANGE, {5, 10}, false},
      // Disjoint x ranges: an x range with low above high, never "no clip".
      {XRange(0, 10), XRange(20, 30), UDX_CLIP_XRANGE, {20, 10}, true},
      // Touching ranges leave low = high: empty too.
      {XRange(0, 10), XRange(10, 30), UDX_CLIP_XRANGE, {10, 10}, true},
      {YRange(0, 10), YRange(20, 30), UDX_CLIP_YRANGE, {20, 10}, true},
      // x range and y range: their product, whichever is the region.
      {XRange(1, 2), YRange(3, 4), UDX_CLIP_RECT, {4, 1, 3, 2}, false},
      {YRange(3, 4), XRange(1, 2), UDX_CLIP_RECT, {4, 1, 3, 2}, false},
      {Rect(0, 100, 100, 0), XRange(10, 200), UDX_CLIP_RECT, {100, 10, 0, 100}, false},
      {Rect(0, 100, 100, 0), YRange(-5, 50), UDX_CLIP_RECT, {50, 0, 0, 100}, false},
      {XRange(10, 200), Rect(0, 100, 100, 0), UDX_CLIP_RECT, {100, 10, 0, 100}, false},
      {YRange(-5, 50), Rect(0, 100, 100, 0), UDX_CLIP_RECT, {50, 0, 0, 100}, false},
      {Rect(0, 100, 100, 0), Rect(50, 200, 200, 50), UDX_CLIP_RECT, {100, 50, 50, 100}, false},
      {Rect(0, 100, 100, 0), Rect(200, 300, 300, 200), UDX_CLIP_RECT, {100, 200, 200, 100}, true},
  };
  for (auto& c : cases) {
    UdxClipRegion r = c.a;
    EXPECT_EQ(UdxClipRegionIntersect(&r, &c.b), 1);
    EXPECT_EQ(r.kind, c.kind);
    if (c.kind == UDX_CLIP_RECT) {
      EXPECT_EQ(r.top, c.v[0]);
      EXPECT_EQ(r.left, c.v[1]);
      EXPECT_EQ(r.bottom, c.v[2]);
      EXPECT_EQ(r.right, c.v[3]);
    } else {
      EXPECT_EQ(r.low, c.v[0]);
      EXPECT_EQ(r.high, c.v[1]);
    }
    EXPECT_EQ(UdxClipRegionIsEmpty(&r), c.empty);
  }
}

// Kind 0 is the neutral element of intersection on either side, which is why an empty result must
// keep a kind of its own.
TEST(ClipRegion, KindZeroIsNoClip) {
  UdxClipRegion none;
  UdxClipRegionInit(&none);
  for (UdxClipRegion r : {XRange(1, 5), YRange(2, 3), Rect(0, 9, 9, 0)}) {
    UdxClipRegion before = r;
    EXPECT_EQ(UdxClipRegionIntersect(&r, &none), 1);
    // The whole record is compared, so a change in a field that this kind does not use would fail
    // too.
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    // No clip so far intersected with a region gives that region.
    UdxClipRegion n = none;
    EXPECT_EQ(UdxClipRegionIntersect(&n, &before), 1);
    EXPECT_EQ(std::memcmp(&n, &before, sizeof n), 0);
  }
}

TEST(ClipRegion, ClipPathByContainingAndDisjointRectangles) {
  UdxClipRegion path = Square(0, 0, 1000, 1000);
  UdxClipRegion out;
  UdxClipRegionInit(&out);
  UdxClipRegion inside = Rect(-10, 2000, 2000, -10);
  EXPECT_EQ(UdxClipRegionClipPath(&path, &inside, &out), 1);
  ASSERT_EQ(out.kind, UDX_CLIP_PATH);
  ASSERT_EQ(out.count, 5);
  RECT box;
  XfBoundPoints(out.points, out.count, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 1000);
  EXPECT_EQ(box.top, 1000);
  EXPECT_EQ(box.bottom, 0);
  EXPECT_EQ(out.types[0] & 0xC0, 0);  // one piece: one move-to
  for (int i = 1; i < out.count; ++i) EXPECT_NE(out.types[i] & 0xC0, 0);

  UdxClipRegion away = Rect(5000, 6000, 6000, 5000);
  EXPECT_EQ(UdxClipRegionClipPath(&path, &away, &out), 1);
  // Nothing left is a path with no nodes; kind 0 here would mean no clipping at all.
  EXPECT_EQ(out.kind, UDX_CLIP_PATH);
  EXPECT_EQ(out.count, 0);

  // An empty range shows nothing, even though its ends straddle the path.
  UdxClipRegion inverted = XRange(800, 200);
  EXPECT_EQ(UdxClipRegionClipPath(&path, &inverted, &out), 1);
  EXPECT_EQ(out.kind, UDX_CLIP_PATH);
  EXPECT_EQ(out.count, 0);

  // A range across the middle cuts the square down.
  UdxClipRegion band = XRange(200, 600);
  EXPECT_EQ(UdxClipRegionClipPath(&path, &band, &out), 1);
  ASSERT_GT(out.count, 0);
  XfBoundPoints(out.points, out.count, &box);
  // The square spans 0 to 1000 in x, so both cut edges must lie exactly on the ends of the band.
  EXPECT_EQ(box.left, 200);
  EXPECT_EQ(box.right, 600);
  UdxClipRegionFree(&out);
  UdxClipRegionFree(&path);
  EXPECT_EQ(path.kind, 0);
}

TEST(ClipRegion, PathIntersections) {
  // Region path, other rectangle; and region rectangle, other path.
  UdxClipRegion r = Square(0, 0, 1000, 1000);
  UdxClipRegion rect = Rect(500, 2000, 2000, 500);
  EXPECT_EQ(UdxClipRegionIntersect(&r, &rect), 1);
  ASSERT_EQ(r.kind, UDX_CLIP_PATH);
  RECT box;
  XfBoundPoints(r.points, r.count, &box);
  EXPECT_EQ(box.left, 500);
  EXPECT_EQ(box.bottom, 500);
  EXPECT_EQ(box.right, 1000);
  UdxClipRegionFree(&r);

  // Here the region starts as a rectangle and turns into a path in place, so it has to be freed
  // afterwards, separately from the square.
  UdxClipRegion r2 = Rect(500, 2000, 2000, 500);
  UdxClipRegion sq = Square(0, 0, 1000, 1000);
  EXPECT_EQ(UdxClipRegionIntersect(&r2, &sq), 1);
  ASSERT_EQ(r2.kind, UDX_CLIP_PATH);
  XfBoundPoints(r2.points, r2.count, &box);
  EXPECT_EQ(box.left, 500);
  EXPECT_EQ(box.top, 1000);
  UdxClipRegionFree(&r2);
  UdxClipRegionFree(&sq);
}

TEST(ClipRegion, CopiesOwnTheirBlocksAndFailuresLeaveKindZero) {
  UdxClipRegion a = Square(0, 0, 10, 10);
  UdxClipRegion b;
  ASSERT_EQ(UdxClipRegionCopy(&a, &b, 32), 1);
  EXPECT_NE(a.points, b.points);
  // The third argument reserves room for at least 32 points although only five are copied. The
  // block may be larger than requested.
  EXPECT_GE(HmGetSize(b.pointsBlock), 32u * sizeof(POINT));
  b.points[0].x = 99;
  EXPECT_EQ(a.points[0].x, 0);
  UdxClipRegionFree(&b);

  // From here each allocation is refused. The checks up to the reset use EXPECT, since an early
  // return from ASSERT would leave the hook in place for later tests.
  HmSetAllocHook([](size_t) -> BOOL { return 0; });
  UdxClipRegion c;
  // Filling the output with junk shows that a failed copy itself resets the kind and pointers.
  std::memset(&c, 0x33, sizeof c);
  EXPECT_EQ(UdxClipRegionCopy(&a, &c, 0), 0);
  EXPECT_EQ(c.kind, 0);
  EXPECT_EQ(c.points, nullptr);
  EXPECT_EQ(UdxClipRegionCopyClosed(&a, &c), 0);
  EXPECT_EQ(c.kind, 0);
  HmSetAllocHook(nullptr);
  UdxClipRegionFree(&a);
}

TEST(ClipRegion, CopyClosedClosesMarkedSubpaths) {
  // Two marked open subpaths and one unmarked one.
  POINT p[7] = {{0, 0}, {10, 0}, {10, 10}, {50, 50}, {60, 50}, {90, 90}, {95, 95}};
  // Bit 0x04 on the starting node marks a subpath for closing. Two marked subpaths gain one node
  // each, so seven nodes become nine.
  BYTE t[7] = {0x04, 0x40, 0x40, 0x04, 0x40, 0x00, 0x40};
  UdxClipRegion src;
  UdxClipRegionInit(&src);
  src.kind = UDX_CLIP_PATH;
  src.count = 7;
  src.points = p;
  src.types = t;
  UdxClipRegion out;
  ASSERT_EQ(UdxClipRegionCopyClosed(&src, &out), 1);
  ASSERT_EQ(out.count, 9);
  // The added node repeats the subpath's start at (0, 0). It moves the second subpath to indices 4
  // and 5, with its own closing node at 6.
  EXPECT_EQ(out.points[3].x, 0);
  EXPECT_EQ(out.points[3].y, 0);
  EXPECT_EQ(out.types[3], 0x4C);
  EXPECT_EQ(out.points[6].x, 50);
  EXPECT_EQ(out.types[6], 0x4C);
  EXPECT_EQ(out.types[7], 0x00);  // the unmarked subpath stays open
  EXPECT_EQ(out.types[8], 0x40);
  UdxClipRegionFree(&out);
}

TEST(ClipRegion, TransformKeepsOrderAndConvertsToGdu) {
  XfMatrix m;
  XfSetIdentity(&m);
  XfSetLinear(&m, -1, 0, 0, 1);  // mirror in x
  UdxClipRegion x = XRange(1, 5), out;
  ASSERT_EQ(UdxClipRegionTransform(&x, &out, &m), 1);
  EXPECT_EQ(out.low, -1);
  // Mirroring maps 1 and 5 to -1 and -5 with each end kept in its field, so low now lies above
  // high.
  EXPECT_EQ(out.high, -5);  // not re-ordered
  UdxClipRegion r = Rect(1, 9, 5, 2);
  ASSERT_EQ(UdxClipRegionTransform(&r, &out, &m), 1);
  EXPECT_EQ(out.left, -1);
  EXPECT_EQ(out.right, -5);
  EXPECT_EQ(out.top, 9);

  GduClipShape shape;
  UdxClipRegionToGdu(&x, &shape);
  EXPECT_EQ(shape.kind, GDU_CLIP_BAND);
  // The band's axis number is 2 for an x range and 1 for a y range.
  EXPECT_EQ(shape.band.axis, 2);
  UdxClipRegion y = YRange(3, 4);
  UdxClipRegionToGdu(&y, &shape);
  EXPECT_EQ(shape.band.axis, 1);
  UdxClipRegionToGdu(&r, &shape);
  EXPECT_EQ(shape.kind, GDU_CLIP_RECT);
  EXPECT_EQ(shape.x0, 1);
  EXPECT_EQ(shape.y0, 9);
  UdxClipRegion odd = XRange(0, 1);
  // An unknown kind converts to shape kind 0, replacing the rectangle kind left in the shape by
  // the previous call.
  odd.kind = 9;
  UdxClipRegionToGdu(&odd, &shape);
  EXPECT_EQ(shape.kind, 0);
}

}  // namespace
