// Clip items: combining a list into one region, linking, destruction and
// failed allocations.
#include <gtest/gtest.h>

#include "suite/runtime/hmem.h"
#include "udxutils/udxclip.h"

namespace {

UdxClipRegion Range(int kind, int lo, int hi) {
  UdxClipRegion r;
  UdxClipRegionInit(&r);
  r.kind = kind;
  r.low = lo;
  r.high = hi;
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
// A borrowed square path region (arrays on the caller's side).
struct SquarePath {
  POINT p[5];
  BYTE t[5] = {0x08, 0x40, 0x40, 0x40, 0x48};
  UdxClipRegion region;
  SquarePath(int x0, int y0, int x1, int y1) : p{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}} {
    UdxClipRegionInit(&region);
    region.kind = UDX_CLIP_PATH;
    region.count = 5;
    region.points = p;
    region.types = t;
  }
};

struct ItemSpec {
  int mode;
  UdxClipRegion region;
};

// Builds a list from the specs and combines it into a fresh region.
UdxClipRegion CombineList(std::initializer_list<ItemSpec> specs) {
  UdxClipItem* first = nullptr;
  for (const ItemSpec& s : specs) {
    UdxClipItem* item = UdxClipItem::Create(s.mode, &s.region, 0);
    EXPECT_NE(item, nullptr);
    if (!first) first = item;
    else first->Append(item);
  }
  UdxClipRegion acc;
  UdxClipRegionInit(&acc);
  EXPECT_EQ(first->Combine(&acc), 1);
  delete first;
  return acc;
}

TEST(ClipItem, CombineFollowsModes) {
  struct Case {
    const char* name;
    std::initializer_list<ItemSpec> items;
    UdxClipRegion want;
  };
  const Case cases[] = {
      // The first item of mode 1 still starts the region: nothing to
      // intersect with yet.
      {"intersect first", {{1, Range(UDX_CLIP_XRANGE, 0, 10)}}, Range(UDX_CLIP_XRANGE, 0, 10)},
      {"intersect ranges",
       {{0, Range(UDX_CLIP_XRANGE, 0, 10)}, {1, Range(UDX_CLIP_YRANGE, 5, 20)}},
       Rect(0, 20, 10, 5)},
      // Mode 0 later in the list throws away what came before.
      {"replace later",
       {{0, Range(UDX_CLIP_XRANGE, 0, 10)}, {1, Range(UDX_CLIP_XRANGE, 5, 8)}, {0, Range(UDX_CLIP_YRANGE, -3, 3)}},
       Range(UDX_CLIP_YRANGE, -3, 3)},
      // An unknown mode leaves the region.
      {"other mode", {{0, Range(UDX_CLIP_XRANGE, 0, 10)}, {7, Range(UDX_CLIP_XRANGE, 50, 60)}},
       Range(UDX_CLIP_XRANGE, 0, 10)},
      // Disjoint ranges stay an empty range, not "no clip".
      {"empty", {{0, Range(UDX_CLIP_XRANGE, 0, 10)}, {1, Range(UDX_CLIP_XRANGE, 20, 30)}},
       Range(UDX_CLIP_XRANGE, 20, 10)},
  };
  for (const Case& c : cases) {
    UdxClipRegion got = CombineList(c.items);
    EXPECT_EQ(got.kind, c.want.kind) << c.name;
    if (got.kind == UDX_CLIP_RECT) {
      EXPECT_EQ(got.left, c.want.left) << c.name;
      EXPECT_EQ(got.right, c.want.right) << c.name;
      EXPECT_EQ(got.top, c.want.top) << c.name;
      EXPECT_EQ(got.bottom, c.want.bottom) << c.name;
    } else {
      EXPECT_EQ(got.low, c.want.low) << c.name;
      EXPECT_EQ(got.high, c.want.high) << c.name;
    }
    UdxClipRegionFree(&got);
  }
}

TEST(ClipItem, ItemOwnsItsCopyAndReplacingFreesThePath) {
  SquarePath square(0, 0, 100, 100);
  UdxClipItem* first = UdxClipItem::Create(0, &square.region, 0);
  ASSERT_NE(first, nullptr);
  // A copy: the item's arrays are its own.
  EXPECT_EQ(first->region.kind, UDX_CLIP_PATH);
  EXPECT_NE(first->region.points, square.p);
  square.p[1].x = 7;
  EXPECT_EQ(first->region.points[1].x, 100);
  EXPECT_EQ(first->mode, 0);
  EXPECT_EQ(first->savedFlag, 0);
  EXPECT_EQ(first->previous, nullptr);

  // Path, then a replacing rectangle: the accumulated path's blocks are
  // freed and the rectangle remains.
  UdxClipRegion acc;
  UdxClipRegionInit(&acc);
  EXPECT_EQ(first->Combine(&acc), 1);
  ASSERT_EQ(acc.kind, UDX_CLIP_PATH);
  HmHandle oldPoints = acc.pointsBlock;
  HmHandle oldTypes = acc.typesBlock;
  EXPECT_NE(HmGetSize(oldPoints), 0u);
  UdxClipRegion rect = Rect(0, 10, 10, 0);
  UdxClipItem* replace = UdxClipItem::Create(0, &rect, 0);
  EXPECT_EQ(replace->Combine(&acc), 1);
  EXPECT_EQ(acc.kind, UDX_CLIP_RECT);
  EXPECT_EQ(HmGetSize(oldPoints), 0u);
  EXPECT_EQ(HmGetSize(oldTypes), 0u);
  delete replace;
  UdxClipRegionFree(&acc);
  delete first;
}

TEST(ClipItem, AppendLastAndDestruction) {
  UdxClipItem* a = UdxClipItem::Create(0, nullptr, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->region.kind, UDX_CLIP_NONE);
  EXPECT_EQ(a->Last(), a);
  UdxClipItem* b = UdxClipItem::Create(1, nullptr, 0);
  UdxClipItem* c = UdxClipItem::Create(1, nullptr, 0);
  EXPECT_EQ(a->Append(b), b);
  EXPECT_EQ(a->Append(c), c);  // behind the last, not behind the first
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->previous, b);
  EXPECT_EQ(b->Last(), c);
  EXPECT_EQ(a->Append(nullptr), nullptr);
  EXPECT_EQ(a->Last(), c);

  // An item whose value word is not 0 is not destroyed with the one before
  // it (the leak checker would report c otherwise, or a double free).
  UdxClipItem* keep = UdxClipItem::Create(0, nullptr, 5);
  c->Append(keep);
  delete a;  // destroys b and c
  EXPECT_EQ(keep->previous, c);
  keep->previous = nullptr;
  delete keep;
}

TEST(ClipItem, LongListIsDestroyedWithoutDeepRecursion) {
  UdxClipItem* first = UdxClipItem::Create(0, nullptr, 0);
  UdxClipItem* last = first;
  for (int i = 0; i < 200000; ++i) last = last->Append(UdxClipItem::Create(1, nullptr, 0));
  delete first;
}

int g_allowed = 0;
BOOL Allow(size_t) { return g_allowed-- > 0 ? TRUE : FALSE; }

TEST(ClipItem, FailedCopiesAreReported) {
  SquarePath square(0, 0, 10, 10);
  // The path copy cannot be had: no item.
  g_allowed = 0;
  HmSetAllocHook(&Allow);
  EXPECT_EQ(UdxClipItem::Create(0, &square.region, 0), nullptr);
  HmSetAllocHook(nullptr);

  // Combining a path into the accumulated region fails when its copy does:
  // 0, and the accumulated region is "no clip" without data.
  UdxClipItem* item = UdxClipItem::Create(0, &square.region, 0);
  ASSERT_NE(item, nullptr);
  UdxClipRegion acc = Rect(0, 5, 5, 0);
  g_allowed = 0;
  HmSetAllocHook(&Allow);
  EXPECT_EQ(item->Combine(&acc), 0);
  HmSetAllocHook(nullptr);
  EXPECT_EQ(acc.kind, UDX_CLIP_NONE);
  EXPECT_EQ(acc.points, nullptr);
  delete item;
}

}  // namespace
