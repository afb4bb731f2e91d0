// Rectangles, points, the world-to-screen mapping and regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/rects.h"
#include "mac/regions.h"
#include "mac/shapes.h"
#include "mac/worldmap.h"

namespace {

// MacRect lists top before left, while RECT starts with left, so the arguments here are in a
// different order from the RECT initialisers below.
MacRect MR(int16_t top, int16_t left, int16_t bottom, int16_t right) { return MacRect{top, left, bottom, right}; }

bool Same(const MacRect& a, const MacRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The two axes are worked out separately. One without overlap reads 5000 to -5000, while the other
// still holds its true range: touching at 10 leaves top 2 and bottom 8 intact. Callers must
// therefore look at both axes to detect an empty result.
TEST(MacRects, IntersectionOfDisjointAxesReadsInverted) {
  struct Case {
    MacRect a, b, expected;
  } cases[] = {
      {MR(0, 0, 10, 10), MR(5, 5, 20, 20), MR(5, 5, 10, 10)},
      // Touching at the right edge: the horizontal axis does not overlap.
      {MR(0, 0, 10, 10), MR(2, 10, 8, 20), MR(2, 5000, 8, -5000)},
      // Touching at the bottom edge.
      {MR(0, 0, 10, 10), MR(10, 2, 20, 8), MR(5000, 2, -5000, 8)},
      {MR(0, 0, 10, 10), MR(30, 30, 40, 40), MR(5000, 5000, -5000, -5000)},
  };
  for (const Case& c : cases) {
    MacRect got = TbMacRectSect(&c.a, &c.b);
    EXPECT_TRUE(Same(got, c.expected)) << got.top << "," << got.left << "," << got.bottom << "," << got.right;
  }
}

TEST(MacRects, AddedPointsKeepBoundsOneUnitOutside) {
  // The inverted rectangle is the empty starting value: the first point replaces all four edges.
  // Point 10, 20 is h, v and gives left 9, right 11, top 19 and bottom 21.
  MacRect r = MR(5000, 5000, -5000, -5000);
  TbMacRectAddPoint(TbPackPoint(10, 20), &r);
  EXPECT_TRUE(Same(r, MR(19, 9, 21, 11)));
  TbMacRectAddPoint(TbPackPoint(15, 18), &r);
  EXPECT_TRUE(Same(r, MR(17, 9, 21, 16)));
  // A point inside changes nothing.
  TbMacRectAddPoint(TbPackPoint(12, 19), &r);
  EXPECT_TRUE(Same(r, MR(17, 9, 21, 16)));

  // Coordinates are held within -30000 .. 30000 before they are added.
  MacRect far = MR(0, 0, 10, 10);
  TbMacRectAddPoint(TbPackPoint(31000, -32000), &far);
  // 31000 is held at 30000 and -32000 at -30000, then the one-unit margin gives right 30001 and
  // top -30001. The limit leaves room for that margin in 16 bits.
  EXPECT_TRUE(Same(far, MR(-30001, 0, 10, 30001)));
}

TEST(MacRects, PointTestsAndOverlap) {
  MacRect r = MR(0, 0, 10, 20);
  // The plain test leaves out the right and bottom edges, so h 19 is inside and h 20 is not. The
  // inclusive one accepts 20 but not 21.
  struct Case {
    int16_t h, v;
    bool inside, inclusive;
  } cases[] = {{0, 0, true, true}, {19, 9, true, true}, {20, 5, false, true},
               {5, 10, false, true}, {21, 5, false, false}, {-1, 5, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(TbMacPtInRect(TbPackPoint(c.h, c.v), &r), c.inside) << c.h << "," << c.v;
    EXPECT_EQ(TbMacPtInRectInclusive(TbPackPoint(c.h, c.v), &r), c.inclusive) << c.h << "," << c.v;
  }
  EXPECT_FALSE(TbMacPtInRectInclusive(TbPackPoint(0, 0), nullptr));

  // The first shares just the edge at 20 with r, which is no overlap. The second shares the single
  // pixel at column 19, row 9.
  MacRect touching = MR(0, 20, 10, 30), crossing = MR(9, 19, 12, 25);
  EXPECT_FALSE(TbMacRectsOverlap(&r, &touching));
  EXPECT_TRUE(TbMacRectsOverlap(&r, &crossing));
}

TEST(MacRects, MovesAndConversions) {
  MacRect r = MR(5, 7, 15, 27);
  EXPECT_EQ(TbMacRectArea(&r), 200);
  // The widest 16-bit rectangle's area passes 32 bits: it saturates.
  MacRect huge = MR(-32768, -32768, 32767, 32767);
  // 65535 * 65535 is 4294836225, about twice what an int32_t holds. In the flipped rectangle the
  // height is -65535, so the product saturates at the negative end.
  EXPECT_EQ(TbMacRectArea(&huge), INT32_MAX);
  MacRect flipped = MR(32767, -32768, -32768, 32767);
  EXPECT_EQ(TbMacRectArea(&flipped), INT32_MIN);
  // The rectangle moves to 0, 0 with its size kept, and the old corner is returned packed, so a
  // caller can move it back.
  int32_t old = TbMacRectToOrigin(&r);
  EXPECT_EQ(TbPointH(old), 7);
  EXPECT_EQ(TbPointV(old), 5);
  EXPECT_TRUE(Same(r, MR(0, 0, 10, 20)));
  TbMacOutsetRect(&r, 2);
  EXPECT_TRUE(Same(r, MR(-2, -2, 12, 22)));

  RECT wide = {70000 + 3, -4, 8, 9};
  MacRect narrow;
  EngRECTToMacRect(&wide, &narrow);
  // Narrowing keeps the low 16 bits and does not saturate: 70003 - 65536 = 4467.
  EXPECT_EQ(narrow.left, (int16_t)(70003 & 0xFFFF));
  RECT back;
  EngMacRectToRECT(&narrow, &back);
  EXPECT_EQ(back.top, -4);
  EXPECT_EQ(back.right, 8);
}

TEST(Rects, WindowsRectangleCalls) {
  RECT a = {0, 0, 10, 10}, b = {5, -5, 20, 8}, d;
  const RECT* ca = &a;
  const RECT* cb = &b;
  // The sources come first and the destination last, unlike Win32's own UnionRect, which takes the
  // destination first.
  UnionRect(ca, cb, &d);
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.top, -5);
  EXPECT_EQ(d.right, 20);
  EXPECT_EQ(d.bottom, 10);
  EXPECT_TRUE(SectRect(&a, &b, &d));
  EXPECT_EQ(d.left, 5);
  EXPECT_EQ(d.bottom, 8);
  RECT far = {30, 30, 40, 40};
  EXPECT_FALSE(SectRect(&a, &far, &d));
  EXPECT_TRUE(EmptyRect(&d));
  // A positive amount shrinks and a negative one grows, separately for each axis: 0 + 2 and 10 - 2
  // across, 0 - 3 and 10 + 3 down.
  InsetRect(&a, 2, -3);
  EXPECT_EQ(a.left, 2);
  EXPECT_EQ(a.right, 8);
  EXPECT_EQ(a.top, -3);
  EXPECT_EQ(a.bottom, 13);
  EXPECT_FALSE(PtInRect(POINT{8, 5}, &a));
  EXPECT_TRUE(PtInRect(POINT{7, 12}, &a));

  POINT p;
  SetPt(&p, 70000, -1);
  EXPECT_EQ(p.x, (int16_t)70000);
  EXPECT_EQ(p.y, -1);
}

TEST(WorldMap, FloatPointsGoThroughTheMapping) {
  // World y grows upwards and screen v downwards, so the top of the window is y 10 and maps to v
  // 0. One unit is 10 pixels: 2.5 gives h 25, and y 5 gives v (10 - 5) * 10 = 50. Results too
  // large for 16 bits are held at 32767.
  TbSetWorldWindow(0.0f, 10.0f, 10.0f, 0.0f);
  TbSetScreenViewport(TbPackPoint(0, 0), TbPackPoint(100, 100));
  struct Case {
    float x, y;
    int16_t h, v;
  } cases[] = {{0, 10, 0, 0}, {10, 0, 100, 100}, {2.5f, 5, 25, 50}, {1e9f, -1e9f, 32767, 32767}};
  for (const Case& c : cases) {
    int32_t p = TbWorldToScreenPoint(c.x, c.y);
    EXPECT_EQ(TbPointH(p), c.h);
    EXPECT_EQ(TbPointV(p), c.v);
  }
  float x, y;
  TbScreenToWorldPoint(TbPackPoint(25, 50), &x, &y);
  EXPECT_FLOAT_EQ(x, 2.5f);
  EXPECT_FLOAT_EQ(y, 5.0f);

  MacRect r = MR(5000, 5000, -5000, -5000);
  TbMacRectAddFloatPoint(2.5f, 5.0f, &r);
  // The point maps to h 25, v 50 and gets the same one-unit margin as a point added directly.
  EXPECT_TRUE(Same(r, MR(49, 24, 51, 26)));
}

// --- Regions ------------------------------------------------------------------

struct Rgn {
  Region r = NewRgn();
  // The destructor frees the region on every way out of a test, including the early return of a
  // failed ASSERT.
  ~Rgn() { DisposeRgn(r); }
};

constexpr int kGrid = 40;

// The pixel reference for region algebra: one flag per pixel, filled with the same half-open
// rectangles as the region.
struct Grid {
  bool in[kGrid][kGrid] = {};
  void Add(const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) in[y][x] = true;
  }
};

uint32_t Next(uint32_t* seed) {
  *seed = *seed * 1664525u + 1013904223u;
  // The low 8 bits are dropped because in a generator modulo a power of two they repeat after
  // short periods. A fixed seed makes each run use the same shapes.
  return *seed >> 8;
}

RECT RandomRect(uint32_t* seed) {
  int l = Next(seed) % 34, t = Next(seed) % 34;
  // The left edge is at most 33 and the width at most 38 - l, so the right edge stays within 38
  // and Grid::Add inside its array. The divisor is at least 5, so it cannot reach zero.
  int w = 1 + Next(seed) % (kGrid - 2 - l), h = 1 + Next(seed) % (kGrid - 2 - t);
  return RECT{l, t, l + w, t + h};
}

void FillRandom(Region rgn, Grid* grid, uint32_t* seed) {
  int n = 1 + Next(seed) % 3;
  Rgn piece;
  for (int i = 0; i < n; ++i) {
    RECT r = RandomRect(seed);
    RectRgn(piece.r, &r);
    // The region is both source and destination here, so building the shapes already relies on
    // in-place union working.
    UnionRgn(rgn, piece.r, rgn);
    grid->Add(r);
  }
}

TEST(Regions, AlgebraAgreesWithPixelReference) {
  typedef void (*Op)(Region, Region, Region);
  struct Kind {
    Op op;
    bool (*ref)(bool, bool);
    const char* name;
  } kinds[] = {
      {SectRgn, [](bool a, bool b) { return a && b; }, "sect"},
      {UnionRgn, [](bool a, bool b) { return a || b; }, "union"},
      {DiffRgn, [](bool a, bool b) { return a && !b; }, "diff"},
      {XorRgn, [](bool a, bool b) { return a != b; }, "xor"},
  };
  uint32_t seed = 12345;
  int16_t failures = QDError();
  for (int round = 0; round < 160; ++round) {
    // Operations repeat every 4 rounds and the in-place destination every 3. As these share no
    // factor, each operation also gets rounds where the destination is its first source.
    const Kind& k = kinds[round % 4];
    Rgn a, b, out;
    Grid ga, gb;
    FillRandom(a.r, &ga, &seed);
    FillRandom(b.r, &gb, &seed);
    // Every third round the destination is the first source.
    Region dest = round % 3 == 0 ? a.r : out.r;
    // In those rounds a is overwritten, but the expected result comes from the grids, which the
    // operation does not touch.
    k.op(a.r, b.r, dest);
    // Starts inverted so that the first pixel found sets all four edges. The right and bottom
    // edges are one past the last pixel, hence the + 1 below.
    RECT box = {kGrid, kGrid, 0, 0};
    bool any = false;
    for (int y = 0; y < kGrid; ++y)
      for (int x = 0; x < kGrid; ++x) {
        bool want = k.ref(ga.in[y][x], gb.in[y][x]);
        ASSERT_EQ(PtInRgn(POINT{x, y}, dest) != 0, want) << k.name << " round " << round << " at " << x << "," << y;
        if (want) {
          any = true;
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
      }
    EXPECT_EQ(EmptyRgn(dest) != 0, !any) << k.name << " round " << round;
    if (any) {
      const RECT& got = (*dest)->bounds;
      // The bounds must be the tightest box around the result, not merely one that contains it. A
      // difference, for example, has to shrink them.
      EXPECT_TRUE(got.left == box.left && got.top == box.top && got.right == box.right && got.bottom == box.bottom)
          << k.name << " round " << round;
    }
  }
  EXPECT_EQ(QDError(), failures);
}

TEST(Regions, CopyOffsetAndTests) {
  Rgn a, b;
  RECT r = {2, 3, 12, 8};
  RectRgn(a.r, &r);
  CopyRgn(a.r, b.r);
  OffsetRgn(b.r, 10, -3);
  EXPECT_EQ((*b.r)->bounds.left, 12);
  EXPECT_EQ((*b.r)->bounds.top, 0);
  EXPECT_EQ((*b.r)->bounds.right, 22);
  // The moved region covers rows 0 to 4, since its bottom is 8 - 3 = 5 and that edge is excluded.
  EXPECT_TRUE(PtInRgn(POINT{21, 4}, b.r));
  EXPECT_FALSE(PtInRgn(POINT{21, 5}, b.r));
  // The probe meets the first region in the single pixel 11, 7. The moved copy ends at row 5,
  // above the probe's top at 7.
  RECT probe = {11, 7, 13, 9};
  EXPECT_TRUE(RectInRgn(&probe, a.r));
  EXPECT_TRUE(RectInRgn(&probe, b.r) == 0);
  // The source is untouched by the copy's move.
  EXPECT_EQ((*a.r)->bounds.left, 2);

  // A null source empties the destination, while copying a region onto itself must not lose its
  // contents.
  CopyRgn(nullptr, b.r);
  EXPECT_TRUE(EmptyRgn(b.r));
  CopyRgn(a.r, a.r);
  EXPECT_FALSE(EmptyRgn(a.r));
  EXPECT_EQ((*a.r)->size, (int16_t)sizeof(RegionRec));
}

// Region recording needs a current port: an offscreen one serves.
struct PortFixture : ::testing::Test {
  GWorldPtr port = nullptr;
  void SetUp() override {
    RECT bounds = {0, 0, 64, 64};
    ASSERT_EQ(NewGWorld(&port, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetPort(port);
    FillRect(&port->portRect, &qd.white);
  }
  void TearDown() override { DisposeGWorld(port); }
  uint32_t Pixel(int x, int y) {
    PixMap& p = **port->pixMap;
    // The mask takes off the bits of rowBytes that do not belong to the row length.
    const uint8_t* row = reinterpret_cast<uint8_t*>(p.baseAddr) + y * (p.rowBytes & kPixMapRowBytesMask);
    return (row[x * 4 + 2] << 16) | (row[x * 4 + 1] << 8) | row[x * 4];
  }
  int CountNonWhite() {
    int n = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) n += Pixel(x, y) != 0xFFFFFF;
    return n;
  }
};

TEST_F(PortFixture, RecordedShapesAreNotDrawnAndFormTheirUnion) {
  OpenRgn();
  // Recording works by hiding the pen: pnVis drops from 1 to 0 and CloseRgn brings it back, so the
  // shapes leave no pixels behind.
  EXPECT_EQ(port->pnVis, 0);
  RECT a = {2, 2, 10, 10}, oval = {20, 20, 40, 30}, thin = {50, 5, 52, 20};
  FrameRect(&a);
  PaintOval(&oval);
  FrameOval(&thin);  // narrower than 3: recorded as its rectangle
  Rgn out;
  CloseRgn(out.r);
  EXPECT_EQ(port->pnVis, 1);
  EXPECT_EQ(port->rgnSave, nullptr);
  EXPECT_EQ(CountNonWhite(), 0);

  EXPECT_TRUE(PtInRgn(POINT{5, 5}, out.r));     // a frame records the filled rectangle
  EXPECT_TRUE(PtInRgn(POINT{30, 25}, out.r));   // the oval's centre
  EXPECT_FALSE(PtInRgn(POINT{20, 20}, out.r));  // the oval's corner lies outside it
  // This is the corner pixel of the thin shape, which a real oval would leave out.
  EXPECT_TRUE(PtInRgn(POINT{51, 19}, out.r));
  const RECT& box = (*out.r)->bounds;
  // The box joins the shapes: left and top come from the first rectangle, right 52 from the thin
  // shape and bottom 30 from the oval.
  EXPECT_EQ(box.left, 2);
  EXPECT_EQ(box.top, 2);
  EXPECT_EQ(box.right, 52);
  EXPECT_EQ(box.bottom, 30);

  // Drawing works again once the recording is closed.
  PaintRgn(out.r);
  EXPECT_EQ(Pixel(5, 5), 0u);
}

TEST_F(PortFixture, RegionDrawingCalls) {
  Rgn r;
  RECT area = {10, 10, 30, 20};
  RectRgn(r.r, &area);
  // The pen is 2 wide and 3 high and draws inside the region, so the frame takes columns 10 and 11
  // at the left and rows 10 to 12 at the top.
  PenSize(2, 3);
  FrameRgn(r.r);
  EXPECT_EQ(Pixel(10, 15), 0u);
  EXPECT_EQ(Pixel(11, 15), 0u);
  EXPECT_EQ(Pixel(12, 15), 0xFFFFFFu);
  EXPECT_EQ(Pixel(20, 12), 0u);
  EXPECT_EQ(Pixel(20, 13), 0xFFFFFFu);
  // The whole region is inverted, not just its frame: the black edge turns white and the white
  // interior black.
  InvertRgn(r.r);
  EXPECT_EQ(Pixel(10, 15), 0xFFFFFFu);
  EXPECT_EQ(Pixel(20, 15), 0u);
  EraseRgn(r.r);
  EXPECT_EQ(Pixel(20, 15), 0xFFFFFFu);
  // Hidden pen: InvertRgn still draws, FillRgn does not.
  HidePen();
  FillRgn(r.r, &qd.black);
  EXPECT_EQ(Pixel(20, 15), 0xFFFFFFu);
  InvertRgn(r.r);
  // The erase left this pixel white and the hidden fill did not change it, so black here can come
  // from the inversion alone.
  EXPECT_EQ(Pixel(20, 15), 0u);
  ShowPen();
}

}  // namespace
