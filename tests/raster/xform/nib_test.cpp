// Brush nibs: their planes, stamping, colours, sizes, and stamping from a
// source through a scratch shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "raster/rbmask.h"
#include "raster/rbengine.h"
#include "raster/rbnib.h"
#include "tests/raster/xform/xform_fixture.h"

namespace {

using namespace xformtest;

struct Nib {
  BrushNib* n;
  explicit Nib(BrushNib* nib) : n(nib) {}
  ~Nib() { RasterFreeNib(n); }
  Nib(const Nib&) = delete;
  Nib& operator=(const Nib&) = delete;
  BrushNib* operator->() const { return n; }
  int at(int x, int y) const { return n->plane->data[static_cast<size_t>(y) * n->plane->stride + x]; }
};

TEST(Nib, SoftRoundNibRings) {
  const ColourRecord c = Rgb(1, 2, 3);
  Nib nib(RasterCreateNib(9, 0, 100, 0, 0, 100, 1, &c, nullptr));
  ASSERT_TRUE(nib.n);
  ASSERT_EQ(nib->plane->width, 9);
  ASSERT_EQ(nib->plane->height, 9);
  EXPECT_EQ(nib.at(4, 4), 127);
  std::set<int> levels;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) levels.insert(nib.at(x, y));
  EXPECT_EQ(levels, (std::set<int>{0, 63, 127}));
  // The ring of width 5 at 63 around the ring of width 3 at 127.
  EXPECT_EQ(nib.at(2, 4), 63);
  EXPECT_EQ(nib.at(3, 4), 127);
  EXPECT_EQ(nib.at(1, 4), 0);
}

TEST(Nib, HardNibHasOneLevel) {
  const ColourRecord c = Rgb(1, 2, 3);
  Nib nib(RasterCreateNib(11, 0, 100, 0, 100, 100, 1, &c, nullptr));
  ASSERT_TRUE(nib.n);
  std::set<int> levels;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) levels.insert(nib.at(x, y));
  EXPECT_EQ(levels, (std::set<int>{0, 255}));
  EXPECT_EQ(nib.at(5, 5), 255);
  EXPECT_EQ(nib.at(0, 0), 0);
}

TEST(Nib, FlatnessSetsTheOuterRingsHeight) {
  const ColourRecord c = Rgb(1, 2, 3);
  for (int shape : {0, 1}) {
    Nib nib(RasterCreateNib(20, shape, 50, 0, 100, 100, 1, &c, nullptr));
    ASSERT_TRUE(nib.n);
    int rows = 0;
    for (int y = 0; y < 20; ++y) {
      bool any = false;
      for (int x = 0; x < 20; ++x) any |= nib.at(x, y) != 0;
      rows += any;
    }
    EXPECT_EQ(rows, 10) << shape;
  }
}

TEST(Nib, CurvedProfileNeverFallsBackOncePastTheCentre) {
  // 20 rings from 0 to 100: the curve 0.35 g^2 passes 100 at g = 17, where
  // the straight line gives only 85, below the 89 returned for g = 16.
  std::vector<int> v;
  for (int g = 0; g < 20; ++g) v.push_back(RasterNibProfileValue(2, 100, 0, g, 20));
  EXPECT_EQ(v[16], 89);
  EXPECT_EQ(v[17], 89);
  EXPECT_EQ(v[18], 90);
  for (int g = 1; g < 20; ++g) EXPECT_GE(v[g], v[g - 1]) << g;
  EXPECT_EQ(RasterNibProfileValue(1, 255, 0, 1, 4), 63);
  EXPECT_EQ(RasterNibProfileValue(3, 255, 0, 2, 4), 63);
}

TEST(Nib, StampCentresThePlane) {
  RasterPlane* plane = RasterCreatePlane(10, 7);
  RasterClearPlane(plane, 255);
  const ColourRecord grey = Grey(200);
  BrushNib* nib = RasterCreateNib(0, 2, 100, 0, 0, 100, 1, &grey, plane);
  RasterFreePlane(plane);
  ASSERT_TRUE(nib);
  Context c;
  RasterSetContextNib(c, nib);
  Bitmap b(RasterCreateBitmap(RASTER_GREY, 30, 30, 0, 0));
  RasterFillBits(b, 0);
  ASSERT_NE(RasterStampNib(c, b, 15, 12), 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool in = x >= 10 && x < 20 && y >= 9 && y < 16;
      EXPECT_EQ(Pixel(b, x, y), in ? 200u : 0u) << x << "," << y;
    }
  // Half opacity reaches halfway.
  RasterFillBits(b, 0);
  RasterSetOpacity(c, 128);
  ASSERT_NE(RasterStampNib(c, b, 15, 12), 0);
  EXPECT_NEAR(static_cast<int>(Pixel(b, 15, 12)), 100, 2);
  // Wholly outside: nothing painted.
  EXPECT_EQ(RasterStampNib(c, b, -100, -100), 0);
}

TEST(Nib, ColoursAndMissingNib) {
  ColourRecord out = Rgb(9, 9, 9);
  RasterGetNibColour(&out, nullptr);
  EXPECT_EQ(out.model, 0);
  const ColourRecord a = Rgb(1, 2, 3), b = Rgb(4, 5, 6);
  Nib nib(RasterCreateNib(5, 1, 100, 0, 100, 100, 1, &a, nullptr));
  ASSERT_TRUE(nib.n);
  ColourRecord previous;
  RasterSwapNibColour(&previous, nib.n, &b);
  EXPECT_EQ(previous.c[2], 1);
  RasterGetNibColour(&out, nib.n);
  EXPECT_EQ(out.c[2], 4);
  RasterSwapNibColour(&previous, nib.n, nullptr);
  EXPECT_EQ(previous.model, 0);
  Context c;
  Bitmap bm(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  EXPECT_EQ(RasterStampNib(c, bm, 1, 1), 0);  // no nib in the context
}

TEST(Nib, NoPlaneNoNib) {
  const ColourRecord c = Rgb(1, 2, 3);
  EXPECT_EQ(RasterCreateNib(0, 0, 100, 0, 0, 100, 1, &c, nullptr), nullptr);
  EXPECT_EQ(RasterCreateNib(-3, 1, 100, 0, 0, 100, 1, &c, nullptr), nullptr);
  EXPECT_EQ(RasterCreateNib(5, 0, 100, 0, 0, 100, 1, nullptr, nullptr), nullptr);
  Nib nib(RasterCreateNib(6, 0, 100, 0, 100, 100, 1, &c, nullptr));
  ASSERT_TRUE(nib.n);
  RasterPlane* before = nib->plane;
  EXPECT_EQ(RasterSetNibSize(nib.n, 0), 0);
  EXPECT_EQ(nib->plane, before);
  EXPECT_EQ(nib->size, 6);
  EXPECT_EQ(RasterSetNibSize(nib.n, 6), 1);
  ASSERT_EQ(RasterSetNibSize(nib.n, 12), 1);
  EXPECT_EQ(nib->plane->width, 12);
}

TEST(Nib, TurnedNibGetsTheTurnedSize) {
  const ColourRecord c = Rgb(1, 2, 3);
  Nib flat(RasterCreateNib(20, 1, 50, 90, 100, 100, 1, &c, nullptr));
  ASSERT_TRUE(flat.n);
  int columns = 0;
  for (int x = 0; x < flat->plane->width; ++x) {
    bool any = false;
    for (int y = 0; y < flat->plane->height; ++y) any |= flat.at(x, y) != 0;
    columns += any;
  }
  EXPECT_EQ(columns, 10);  // the 10-pixel height now lies across
}

TEST(Nib, ScalePlane) {
  const ColourRecord c = Rgb(1, 2, 3);
  Nib nib(RasterCreateNib(5, 1, 100, 0, 100, 100, 1, &c, nullptr));
  ASSERT_TRUE(nib.n);
  ASSERT_EQ(RasterScaleNibPlane(nib.n, 100), 1);
  EXPECT_EQ(nib.at(2, 2), 255);
  ASSERT_EQ(RasterScaleNibPlane(nib.n, 50), 1);
  // b = -0.5: k = trunc(1000 (1 - 0.0625)^(1/4)) = 984.
  EXPECT_EQ(nib.at(2, 2), 255 * 984 / 1000);
}

// A source whose pixel (x, y) is 10 + x + 20 y.
RasterBitmap* Numbered(int w, int h) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_GREY, w, h, 0, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Row(b, y)[x] = static_cast<uint8_t>(10 + x + 20 * y);
  return b;
}

TEST(Scratch, StampFromSourceCopiesOnlyInsideTheShape) {
  RasterScratchShape* shape = RasterCreateScratchShape(7, 0, 100, 0, nullptr, 0, nullptr);
  ASSERT_TRUE(shape);
  Context c;
  c->scratch = shape;  // the context frees it
  Bitmap src(Numbered(10, 10));
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 20, 20, 0, 0));
  RasterFillBits(dst, 0);
  ASSERT_NE(RasterStampFromSource(c, dst, 12, 12, nullptr, src, 5, 5), 0);
  const RunMask* mask = shape->holder->clipMask;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // Holder pixel (hx, hy) carries source (2 + hx, 2 + hy) to (9 + hx, 9 + hy).
      const int hx = x - 9, hy = y - 9;
      const bool in = hx >= 0 && hy >= 0 && hx < 7 && hy < 7 && RasterRunMaskTest(mask, hx, hy);
      EXPECT_EQ(Pixel(dst, x, y), in ? 10u + (2 + hx) + 20 * (2 + hy) : 0u) << x << "," << y;
    }
  // The shape is round: its corners are left out, its centre copied.
  EXPECT_FALSE(RasterRunMaskTest(mask, 0, 0));
  EXPECT_TRUE(RasterRunMaskTest(mask, 3, 3));
}

TEST(Scratch, StampFromSourceClipsAtBothEdges) {
  // A square shape so that every holder pixel counts.
  RasterScratchShape* shape = RasterCreateScratchShape(5, 1, 100, 0, nullptr, 0, nullptr);
  ASSERT_TRUE(shape);
  Context c;
  c->scratch = shape;
  Bitmap src(Numbered(10, 10));
  Bitmap dst(RasterCreateBitmap(RASTER_GREY, 6, 6, 0, 0));
  RasterFillBits(dst, 0);
  // Source centre (0, 5): columns -2 and -1 fall off; target centre (5, 1):
  // the holder's lower rows and right columns fall off the target.
  ASSERT_NE(RasterStampFromSource(c, dst, 5, 1, nullptr, src, 0, 5), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const int sx = x - 5, sy = y - 1 + 5;  // source pixel landing on (x, y)
      const bool in = sx >= 0 && sx <= 2 && std::abs(x - 5) <= 2 && std::abs(y - 1) <= 2;
      EXPECT_EQ(Pixel(dst, x, y), in ? 10u + sx + 20 * sy : 0u) << x << "," << y;
    }
}

TEST(Scratch, WordsAndRefusals) {
  EXPECT_EQ(RasterCreateScratchShape(0, 0, 100, 0, nullptr, 0, nullptr), nullptr);
  RasterScratchShape* shape = RasterCreateScratchShape(4, 1, 80, 30, nullptr, 7, nullptr);
  ASSERT_TRUE(shape);
  EXPECT_EQ(RasterGetScratchShapeWord(shape), (30u << 16) | 80u);
  EXPECT_EQ(RasterSetScratchShapeWord(shape, (5u << 16) | 60u), (30u << 16) | 80u);
  EXPECT_EQ(shape->angle, 5);
  EXPECT_EQ(shape->flatness, 60);
  EXPECT_EQ(RasterFreeScratch(shape), 1);
  Context c;
  Bitmap a(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  EXPECT_EQ(RasterStampFromSource(c, a, 1, 1, nullptr, a, 1, 1), 0);  // no shape
}

}  // namespace

namespace {

using namespace xformtest;

// Every allocation of the build failing in turn: a nib comes back whole
// (with its plane) or not at all, and a failed resize keeps the old plane.
TEST(NibMemory, NoNibWithoutItsPlane) {
  const ColourRecord c = Rgb(1, 2, 3);
  Nib whole(RasterCreateNib(9, 0, 60, 30, 20, 90, 1, &c, nullptr));
  ASSERT_TRUE(whole.n);
  int nulls = 0;
  for (long limit = 0; limit < 40; ++limit) {
    RasterLimitAllocations(limit);
    BrushNib* nib = RasterCreateNib(9, 0, 60, 30, 20, 90, 1, &c, nullptr);
    RasterLimitAllocations(-1);
    if (!nib) {
      ++nulls;
      continue;
    }
    ASSERT_TRUE(nib->plane) << limit;
    EXPECT_EQ(nib->plane->width, whole->plane->width);
    RasterFreeNib(nib);
  }
  EXPECT_GT(nulls, 0);
  for (long limit = 0; limit < 40; ++limit) {
    RasterPlane* before = whole->plane;
    RasterLimitAllocations(limit);
    const int ok = RasterSetNibSize(whole.n, whole->size == 9 ? 15 : 9);
    RasterLimitAllocations(-1);
    if (!ok) {
      EXPECT_EQ(whole->plane, before) << limit;
    }
    ASSERT_TRUE(whole->plane);
    int w = 0, h = 0;  // the plane is the turned square of the size
    RasterRotatedSize(&w, &h, whole->size, whole->size, 30, 0);
    EXPECT_EQ(whole->plane->width, w) << limit;
  }
}

}  // namespace
