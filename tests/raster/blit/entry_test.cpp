// The blit entry: clipping of equal and scaled rectangles, operation codes,
// the row repeat counts, progress and its stop, and blits of a bitmap onto
// itself.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbhooks.h"
#include "raster/rbmask.h"
#include "raster/rbrect.h"
#include "raster/rbrows.h"
#include "fixture.h"

namespace {

using blittest::Bitmap;

// One call to RasterClipBlit and what it should give. The expected edges are inclusive and top
// holds the higher row number: y = 3 with h = 2 covers rows 3 and 4, written as top 4, bottom 3.
struct ClipCase {
  const char* what;
  int dw, dh;  // destination bitmap
  int sw, sh;  // source bitmap
  // The blit is scaled when w, h differ from sourceW, sourceH; where they agree, both rectangles
  // must lose the same number of pixels on a cut side.
  int x, y, w, h, sx, sy, sourceW, sourceH;
  bool ok;
  RasterRect dst, src;  // left, top, right, bottom
};

TEST(BlitClipTest, RectanglesAreClippedTogether) {
  // A cut on either bitmap must shorten the other rectangle too. At x = -3 the source start moves
  // from 1 to 4. Scaled 100 onto 50, the 10 destination columns lost at x = -10 take 20 source
  // columns with them, so the source starts at 20. With sy = -4 and 8 source rows onto 4, the 4
  // missing source rows cost 2 destination rows, leaving rows 2 and 3.
  const ClipCase cases[] = {
      {"inside", 10, 10, 10, 10, 2, 3, 4, 2, 1, 1, 4, 2, true, {2, 4, 5, 3}, {1, 2, 4, 1}},
      {"x = -3", 10, 10, 10, 10, -3, 0, 6, 2, 1, 0, 6, 2, true, {0, 1, 2, 0}, {4, 1, 6, 0}},
      {"y = -2", 10, 10, 10, 10, 0, -2, 3, 4, 0, 1, 3, 4, true, {0, 1, 2, 0}, {0, 4, 2, 3}},
      {"source overhangs right by 5", 20, 4, 10, 4, 0, 0, 10, 1, 5, 0, 10, 1, true,
       {0, 0, 4, 0}, {5, 0, 9, 0}},
      {"wholly outside", 10, 10, 10, 10, 10, 0, 4, 4, 0, 0, 4, 4, false, {}, {}},
      {"width 0", 10, 10, 10, 10, 0, 0, 0, 4, 0, 0, 0, 4, false, {}, {}},
      {"negative height", 10, 10, 10, 10, 0, 0, 4, -1, 0, 0, 4, -1, false, {}, {}},
      {"scaled 100 onto 50 at x = -10", 50, 4, 100, 4, -10, 0, 50, 1, 0, 0, 100, 1, true,
       {0, 0, 39, 0}, {20, 0, 99, 0}},
      {"scaled width 0", 10, 10, 10, 10, 0, 0, 0, 4, 0, 0, 5, 4, false, {}, {}},
      {"scaled source cut at the bottom", 10, 10, 10, 10, 0, 0, 2, 4, 0, -4, 2, 8, true,
       {0, 3, 1, 2}, {0, 3, 1, 0}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap d(RasterCreateBitmap(RASTER_GREY, c.dw, c.dh, 0, 0));
    Bitmap s(RasterCreateBitmap(RASTER_GREY, c.sw, c.sh, 0, 0));
    RasterRect dr{}, sr{};
    bool ok = RasterClipBlit(d, c.x, c.y, c.w, c.h, &dr, s, c.sx, c.sy, c.sourceW, c.sourceH, &sr);
    ASSERT_EQ(ok, c.ok);
    // A refused blit has no rectangles to compare, so those cases leave dst and src empty.
    if (!ok) continue;
    EXPECT_TRUE(RasterEqualRect(&dr, &c.dst))
        << dr.left << " " << dr.top << " " << dr.right << " " << dr.bottom;
    EXPECT_TRUE(RasterEqualRect(&sr, &c.src))
        << sr.left << " " << sr.top << " " << sr.right << " " << sr.bottom;
  }
}

TEST(BlitEntryTest, UnknownOperationsWriteNothing) {
  Bitmap d(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  Bitmap s(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  RasterFillBits(d, 10);
  RasterFillBits(s, 200);
  // 7 needs a destination plane, which a plain grey bitmap lacks.
  for (int op : {0, 18, -1, 7}) {
    // The pixel is checked after each code, so an operation that writes before it fails is
    // reported under its own number.
    EXPECT_EQ(RasterBlit(nullptr, d, 0, 0, 4, 4, s, 0, 0, 4, 4, op), 0) << op;
    EXPECT_EQ(d->bits[0], 10) << op;
  }
  // Operation 1 and the automatic choice copy.
  EXPECT_NE(RasterBlit(nullptr, d, 0, 0, 2, 2, s, 0, 0, 2, 2, RASTER_OP_AUTO), 0);
  // Pixel (1, 1) is the last one inside the 2 x 2 rectangle and (2, 2) the first one diagonally
  // beyond it, so a rectangle one pixel too large shows up here.
  EXPECT_EQ(*RasterPixelAddress(d, 1, 1), 200);
  EXPECT_EQ(*RasterPixelAddress(d, 2, 2), 10);
  EXPECT_NE(RasterBlit(nullptr, d, 2, 2, 2, 2, s, 0, 0, 2, 2, RASTER_OP_COPY), 0);
  EXPECT_EQ(*RasterPixelAddress(d, 3, 3), 200);
  // A wholly clipped rectangle fails before anything is written.
  RasterFillBits(d, 10);
  // x = -4 with a width of 4 covers columns -4 to -1, which just misses the bitmap. The whole
  // buffer is compared, not one pixel.
  EXPECT_EQ(RasterBlit(nullptr, d, -4, 0, 4, 4, s, 0, 0, 4, 4, RASTER_OP_COPY), 0);
  EXPECT_EQ(blittest::Bytes(d), std::vector<uint8_t>(d->imageSize, 10));
}

TEST(BlitEntryTest, RunMaskCombinationGoesThroughTheBlit) {
  // The engine's mask combination used to fail without a blit behind it.
  RunMask* target = RasterCreateRunMask(16, 2);
  RunMask* source = RasterCreateRunMask(16, 2);
  // Two rows of 4 bytes each. 0x0F, 0xF0 sets x = 4 to 11, so the checks below take the two end
  // pixels of the run and the pixels just outside it.
  uint8_t rows[8] = {0x0F, 0xF0, 0, 0, 0x0F, 0xF0, 0, 0};
  ASSERT_EQ(RasterRunMaskFromBits(source, rows, 4), 1);
  EXPECT_NE(RasterBlitRunMask(target, 0, 0, 16, 2, source, 0, 0, RASTER_OP_COPY), 0);
  EXPECT_TRUE(RasterRunMaskTest(target, 4, 1));
  EXPECT_TRUE(RasterRunMaskTest(target, 11, 0));
  EXPECT_FALSE(RasterRunMaskTest(target, 3, 0));
  EXPECT_FALSE(RasterRunMaskTest(target, 12, 1));
  // Neither mask was handed to a bitmap as its clip mask, so the test frees both itself.
  RasterFreeRunMask(target);
  RasterFreeRunMask(source);
}

// RasterRowRepeatCount(n, m, i) tells how many of m destination rows source row i fills. A count
// of 0 drops the row: 7 onto 3 keeps rows 0, 3 and 6.
TEST(BlitRowsTest, RowRepeatCounts) {
  struct Case {
    int n, m;
    std::vector<int> counts;
  } cases[] = {
      {3, 7, {3, 2, 2}},
      {7, 3, {1, 0, 0, 1, 0, 0, 1}},
      {2, 6, {3, 3}},
      {4, 1, {1, 0, 0, 0}},
      {1, 5, {5}},
      {5, 5, {1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    int sum = 0;
    for (int i = 0; i < c.n; ++i) {
      EXPECT_EQ(RasterRowRepeatCount(c.n, c.m, i), c.counts[i]) << c.n << " -> " << c.m << " row " << i;
      sum += RasterRowRepeatCount(c.n, c.m, i);
    }
    EXPECT_EQ(sum, c.m);
  }
  // Enlargements always add up to the destination count.
  for (int n = 1; n < 40; ++n)
    for (int m = n; m < 90; ++m) {
      int sum = 0;
      for (int i = 0; i < n; ++i) {
        int k = RasterRowRepeatCount(n, m, i);
        EXPECT_GE(k, 1);
        sum += k;
      }
      ASSERT_EQ(sum, m) << n << " -> " << m;
    }
}

TEST(BlitRowsTest, ScaledRowsTakeTheNearestSourceRows) {
  // One column, each row holding its own index.
  Bitmap s3(RasterCreateBitmap(RASTER_GREY, 1, 3, 0, 0));
  Bitmap d7(RasterCreateBitmap(RASTER_GREY, 1, 7, 0, 0));
  for (int y = 0; y < 3; ++y) *RasterPixelAddress(s3, 0, y) = uint8_t(y);
  ASSERT_NE(RasterBlit(nullptr, d7, 0, 0, 1, 7, s3, 0, 0, 1, 3, RASTER_OP_COPY), 0);
  // The row counts 3, 2, 2 of the test above, seen as pixels.
  const uint8_t up[7] = {0, 0, 0, 1, 1, 2, 2};
  for (int y = 0; y < 7; ++y) EXPECT_EQ(*RasterPixelAddress(d7, 0, y), up[y]) << y;

  Bitmap s7(RasterCreateBitmap(RASTER_GREY, 1, 7, 0, 0));
  Bitmap d3(RasterCreateBitmap(RASTER_GREY, 1, 3, 0, 0));
  for (int y = 0; y < 7; ++y) *RasterPixelAddress(s7, 0, y) = uint8_t(y);
  ASSERT_NE(RasterBlit(nullptr, d3, 0, 0, 1, 3, s7, 0, 0, 1, 7, RASTER_OP_COPY), 0);
  EXPECT_EQ(*RasterPixelAddress(d3, 0, 0), 0);
  EXPECT_EQ(*RasterPixelAddress(d3, 0, 1), 3);
  EXPECT_EQ(*RasterPixelAddress(d3, 0, 2), 6);

  // Across: 3 pixels onto 7 repeat 2, 2 and 3 times.
  Bitmap a(RasterCreateBitmap(RASTER_RGB, 3, 1, 0, 0));
  Bitmap b(RasterCreateBitmap(RASTER_RGB, 7, 1, 0, 0));
  // Each pixel has its three channels equal, so checking one channel below is enough.
  for (int x = 0; x < 3; ++x) std::memset(RasterPixelAddress(a, x, 0), 10 * (x + 1), 3);
  ASSERT_NE(RasterBlit(nullptr, b, 0, 0, 7, 1, a, 0, 0, 3, 1, RASTER_OP_COPY), 0);
  // Columns share out the remainder differently from rows: 3 onto 7 gives 2, 2, 3 across but 3, 2,
  // 2 down. Code that used one rule for both would fail one of these checks.
  const uint8_t across[7] = {10, 10, 20, 20, 30, 30, 30};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(RasterPixelAddress(b, x, 0)[1], across[x]) << x;
}

// Any average of equal pixels is the same value, so both kinds of scaling must give 90. The test
// shows that each path writes its pixels, not which path ran.
TEST(BlitRowsTest, SmoothAndNearestScalingOfAFlatSource) {
  Bitmap s(RasterCreateBitmap(RASTER_GREY, 2, 2, 0, 0));
  Bitmap d(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  RasterFillBits(s, 90);
  RasterFillBits(d, 0);
  RasterContext* ctx = RasterCreateContext();
  ctx->quality = 2;
  EXPECT_NE(RasterBlit(ctx, d, 0, 0, 4, 4, s, 0, 0, 2, 2, RASTER_OP_COPY), 0);
  EXPECT_EQ(*RasterPixelAddress(d, 3, 3), 90);
  RasterFillBits(d, 0);
  // A one-row source is never smoothed.
  EXPECT_NE(RasterBlit(ctx, d, 0, 0, 4, 1, s, 0, 0, 2, 1, RASTER_OP_COPY), 0);
  EXPECT_EQ(*RasterPixelAddress(d, 3, 0), 90);
  ctx->quality = 1;
  EXPECT_NE(RasterBlit(ctx, d, 0, 0, 4, 4, s, 0, 0, 2, 2, RASTER_OP_COPY), 0);
  // The one-row blit wrote nothing above row 0, so this pixel was still 0 from the fill and its 90
  // comes from the blit at quality 1.
  EXPECT_EQ(*RasterPixelAddress(d, 3, 3), 90);
  RasterFreeContext(ctx);
}

struct Progress {
  std::vector<uint32_t> done;
  uint32_t total = 0;
  // The default of -1 matches no call index, so the blit runs to its end.
  int stopAt = -1;  // call index answered with 0
};

// The call is recorded before it is answered, so its index is the new size less one and a stopping
// call is in the list as well.
int Record(uint32_t done, uint32_t total, void* data) {
  auto* p = static_cast<Progress*>(data);
  p->done.push_back(done);
  p->total = total;
  return static_cast<int>(p->done.size()) - 1 == p->stopAt ? 0 : 1;
}

TEST(BlitRowsTest, ProgressReportsAndStops) {
  Bitmap s(RasterCreateBitmap(RASTER_GREY, 1, 100, 0, 0));
  Bitmap d(RasterCreateBitmap(RASTER_GREY, 1, 100, 0, 0));
  RasterFillBits(s, 7);
  RasterFillBits(d, 0);
  RasterContext* ctx = RasterCreateContext();
  Progress p;
  ctx->progress = Record;
  ctx->progressData = &p;
  ASSERT_NE(RasterBlit(ctx, d, 0, 0, 1, 100, s, 0, 0, 1, 100, RASTER_OP_COPY), 0);
  // 100 rows give 20 reports, one every 5 rows, with the last at 100.
  ASSERT_EQ(p.done.size(), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(p.done[i], 5 * (i + 1));
  EXPECT_EQ(p.total, 100u);

  // A stop at the first call comes before the fifth row: four rows stay.
  RasterFillBits(d, 0);
  // Assigning in place clears the earlier calls while the address held in progressData stays
  // valid.
  p = Progress{};
  p.stopAt = 0;
  // A stopped blit returns 0 like a failed one, yet the rows already written stay; a caller can't
  // take 0 to mean an untouched destination.
  EXPECT_EQ(RasterBlit(ctx, d, 0, 0, 1, 100, s, 0, 0, 1, 100, RASTER_OP_COPY), 0);
  for (int y = 0; y < 100; ++y) ASSERT_EQ(*RasterPixelAddress(d, 0, y), y < 4 ? 7 : 0) << y;
  RasterFreeContext(ctx);
}

// A bitmap blitted onto itself with overlapping, shifted rectangles gives
// what a blit from an unchanged copy gives, in every direction.
TEST(BlitSelfTest, OverlappingRectanglesReadTheUnchangedSource) {
  struct Case {
    int type, mode;
  } cases[] = {{RASTER_RGB, 0}, {RASTER_RGB, 3}, {RASTER_GREY, 1}, {RASTER_MONO, 0},
               {RASTER_CMYK, 21}};
  // Each shift is smaller than the 9 x 3 rectangle on both axes, so source and destination overlap
  // every time. The signs cover both directions, since a copying order that suits one overwrites
  // unread source in the other.
  const int shifts[][2] = {{2, 1}, {-2, -1}, {3, 0}, {-3, 0}, {0, 2}, {0, -2}, {5, -1}};
  // The fixed seed repeats the same pixels on every run, so a failure can be reproduced.
  std::mt19937 rng(16);
  for (const Case& c : cases) {
    for (const auto& sh : shifts) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.mode << " shift "
                                      << sh[0] << "," << sh[1]);
      Bitmap b(RasterCreateBitmap(c.type, 19, 7, 0, 0));
      for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = uint8_t(rng());
      Bitmap copy(RasterDuplicateBitmap(b));
      // The expected bitmap starts with the same pixels as b, because a merge mode may read the
      // destination as well as the source.
      Bitmap expect(RasterDuplicateBitmap(b));
      RasterContext* ctx = RasterCreateContext();
      ctx->mergeMode = c.mode;
      // The source lies inside the 19 x 7 bitmap, but shift 5, -1 puts the destination on columns
      // 11 to 19 and shift 0, 2 on rows 5 to 7. Each loses one line to clipping, so overlap and
      // clipping are tested together.
      int x = 6, y = 3, w = 9, h = 3;
      ASSERT_NE(RasterBlit(ctx, expect, x + sh[0], y + sh[1], w, h, copy, x, y, w, h, 1), 0);
      ASSERT_NE(RasterBlit(ctx, b, x + sh[0], y + sh[1], w, h, b, x, y, w, h, 1), 0);
      EXPECT_EQ(blittest::Bytes(b), blittest::Bytes(expect));
      RasterFreeContext(ctx);
    }
  }
}

TEST(BlitSelfTest, SameRectangleLeavesTheBitmapAsItWas) {
  Bitmap b(RasterCreateBitmap(RASTER_RGB, 5, 4, 0, 0));
  for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = uint8_t(i * 37);
  std::vector<uint8_t> before = blittest::Bytes(b);
  ASSERT_NE(RasterBlit(nullptr, b, 0, 0, 5, 4, b, 0, 0, 5, 4, RASTER_OP_COPY), 0);
  EXPECT_EQ(blittest::Bytes(b), before);
}

TEST(BlitSelfTest, ScaledSelfBlitMatchesACopy) {
  Bitmap b(RasterCreateBitmap(RASTER_GREY, 12, 12, 0, 0));
  for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = uint8_t(i * 13);
  Bitmap copy(RasterDuplicateBitmap(b));
  Bitmap expect(RasterDuplicateBitmap(b));
  // Source columns and rows 0 to 3 double onto 2 to 9, so the two overlap at 2 and 3. Working
  // upwards in place, source row 0 would fill rows 2 and 3 before they were read as source for
  // rows 6 to 9.
  ASSERT_NE(RasterBlit(nullptr, expect, 2, 2, 8, 8, copy, 0, 0, 4, 4, RASTER_OP_COPY), 0);
  ASSERT_NE(RasterBlit(nullptr, b, 2, 2, 8, 8, b, 0, 0, 4, 4, RASTER_OP_COPY), 0);
  EXPECT_EQ(blittest::Bytes(b), blittest::Bytes(expect));
}

TEST(BlitHookTest, AnInstalledBlitStandsInForTheEngine) {
  // A lambda without captures is needed to convert to a plain function pointer, so the counter is
  // static. It is reset because a static keeps its value if the test runs again in one process.
  static int calls;
  calls = 0;
  RasterHooks hooks{};
  hooks.blit = [](RasterContext*, RasterBitmap*, int, int, int, int, RasterBitmap*, int, int, int,
                  int, int) {
    ++calls;
    return 0;
  };
  RasterSetHooks(&hooks);
  Bitmap d(RasterCreateBitmap(RASTER_GREY, 2, 2, 0, 0));
  // The 0 is the lambda's answer; the engine returns nonzero for this same-rectangle copy, as the
  // last check shows.
  EXPECT_EQ(RasterHookBlit(nullptr, d, 0, 0, 2, 2, d, 0, 0, 2, 2, 1), 0);
  EXPECT_EQ(calls, 1);
  // Clearing the hooks brings the engine's blit back, and has to happen before the local hooks
  // object goes out of scope and before other tests blit.
  RasterSetHooks(nullptr);
  EXPECT_NE(RasterHookBlit(nullptr, d, 0, 0, 2, 2, d, 0, 0, 2, 2, 1), 0);
}

}  // namespace
