// The smooth scaler: area averages when reducing, linear interpolation when
// enlarging, the same in both directions, against a plain reference.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/rbfamily.h"
#include "tests/raster/ops/ops_fixture.h"

namespace {

using opstest::Bitmap;

// Area average of n values onto m (m < n), truncated: source i covers
// [i m, (i + 1) m), destination t covers [t n, (t + 1) n).
std::vector<int> RefReduce(const std::vector<int>& v, int m) {
  const int64_t n = static_cast<int64_t>(v.size());
  std::vector<int> out(m);
  for (int t = 0; t < m; ++t) {
    int64_t sum = 0;
    for (int64_t i = 0; i < n; ++i) {
      int64_t lo = std::max(i * m, t * n), hi = std::min((i + 1) * m, (t + 1) * n);
      if (hi > lo) sum += (hi - lo) * v[i];
    }
    out[t] = static_cast<int>(sum / n);
  }
  return out;
}

// A grey source of two identical rows (the smooth path needs more than one
// source row), scaled across to m pixels and one or two rows.
std::vector<int> ScaleAcross(const std::vector<int>& row, int m) {
  const int n = static_cast<int>(row.size());
  Bitmap src(opstest::Make(RASTER_GREY, n, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < n; ++x) opstest::Row(src, y)[x] = static_cast<uint8_t>(row[x]);
  Bitmap dst(opstest::Make(RASTER_GREY, m, 2));
  opstest::Context ctx;
  ctx->quality = 2;
  EXPECT_NE(RasterBlit(ctx, dst, 0, 0, m, 2, src, 0, 0, n, 2, RASTER_OP_COPY), 0);
  std::vector<int> out(m);
  for (int x = 0; x < m; ++x) out[x] = opstest::Row(dst, 0)[x];
  return out;
}

// The same values down a column.
std::vector<int> ScaleDown(const std::vector<int>& column, int h) {
  const int n = static_cast<int>(column.size());
  Bitmap src(opstest::Make(RASTER_GREY, 1, n));
  for (int y = 0; y < n; ++y) opstest::Row(src, y)[0] = static_cast<uint8_t>(column[y]);
  Bitmap dst(opstest::Make(RASTER_GREY, 1, h));
  opstest::Context ctx;
  ctx->quality = 2;
  EXPECT_NE(RasterBlit(ctx, dst, 0, 0, 1, h, src, 0, 0, 1, n, RASTER_OP_COPY), 0);
  std::vector<int> out(h);
  for (int y = 0; y < h; ++y) out[y] = opstest::Row(dst, y)[0];
  return out;
}

struct Case {
  std::vector<int> in;
  int m;
  std::vector<int> out;
};

const Case kCases[] = {
    {{0, 10, 20, 30}, 2, {5, 25}},
    {{0, 10, 20}, 2, {3, 16}},
    {{0, 100}, 4, {0, 0, 50, 100}},
    {{0, 100}, 3, {0, 16, 83}},
    {{0, 100, 200}, 7, {0, 0, 35, 78, 121, 164, 200}},
    {{7, 9, 11}, 3, {7, 9, 11}},
};

TEST(SmoothScale, RowsAcross) {
  for (const Case& c : kCases) EXPECT_EQ(ScaleAcross(c.in, c.m), c.out) << c.m;
}

TEST(SmoothScale, RowsDownAlike) {
  for (const Case& c : kCases)
    if (c.in.size() > 1) {
      EXPECT_EQ(ScaleDown(c.in, c.m), c.out) << c.m;
    }
}

TEST(SmoothScale, ReductionsEqualTheAreaAverage) {
  std::mt19937 rng(9);
  for (int n : {100, 37, 64})
    for (int m : {7, 10, 33, 1}) {
      std::vector<int> v(n);
      for (int& x : v) x = static_cast<int>(rng() % 256);
      EXPECT_EQ(ScaleDown(v, m), RefReduce(v, m)) << n << " -> " << m;
      if (m > 1) {
        EXPECT_EQ(ScaleAcross(v, m), RefReduce(v, m)) << n << " -> " << m;
      }
    }
}

TEST(SmoothScale, RingSize) {
  EXPECT_EQ(RasterSmoothRingRows(100, 7), 16);
  EXPECT_EQ(RasterSmoothRingRows(7, 100), 2);
  EXPECT_EQ(RasterSmoothRingRows(10, 10), 2);
}

TEST(SmoothScale, RgbTwoDimensionsSeparable) {
  // A 4 x 4 RGB picture onto 2 x 2: each output the mean of its block.
  Bitmap src(opstest::Make(RASTER_RGB, 4, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c) opstest::Row(src, y)[3 * x + c] = static_cast<uint8_t>(16 * x + 4 * y + c);
  Bitmap dst(opstest::Make(RASTER_RGB, 2, 2));
  opstest::Context ctx;
  ctx->quality = 2;
  ASSERT_NE(RasterBlit(ctx, dst, 0, 0, 2, 2, src, 0, 0, 4, 4, RASTER_OP_COPY), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 3; ++c) {
        // Horizontal mean truncated first, then the vertical one.
        int r0 = (16 * (2 * x) + 16 * (2 * x + 1) + 2 * (4 * (2 * y) + c)) / 2;
        int r1 = (16 * (2 * x) + 16 * (2 * x + 1) + 2 * (4 * (2 * y + 1) + c)) / 2;
        EXPECT_EQ(opstest::Row(dst, y)[3 * x + c], (r0 + r1) / 2) << x << "," << y << " " << c;
      }
}

TEST(SmoothScale, OneBitOntoGreyGivesCoverage) {
  Bitmap src(opstest::Make(RASTER_MONO, 4, 2));
  src->bits[0] = 0xA0;  // 1 0 1 0
  opstest::Row(src, 1)[0] = 0xA0;
  Bitmap dst(opstest::Make(RASTER_GREY, 2, 1));
  opstest::Context ctx;
  ctx->quality = 2;
  ASSERT_NE(RasterBlit(ctx, dst, 0, 0, 2, 1, src, 0, 0, 4, 2, RASTER_OP_COPY), 0);
  EXPECT_EQ(dst->bits[0], 127);
  EXPECT_EQ(dst->bits[1], 127);
}

// Scaled rows go through the destination's clip mask row by row.
TEST(SmoothScale, DestinationMaskLimitsEveryRow) {
  Bitmap src(opstest::Make(RASTER_GREY, 2, 2));
  std::memset(src->bits, 0, src->imageSize);
  opstest::Row(src, 0)[1] = 100;
  opstest::Row(src, 1)[1] = 100;
  Bitmap dst(opstest::Make(RASTER_GREY, 6, 3));
  std::memset(dst->bits, 7, dst->imageSize);
  RasterSetClipMask(dst, opstest::MaskOfRuns(6, 3, {1, 2, 3}));  // columns 1 and 2
  opstest::Context ctx;
  ctx->quality = 2;
  ASSERT_NE(RasterBlit(ctx, dst, 0, 0, 4, 3, src, 0, 0, 2, 2, RASTER_OP_COPY), 0);
  for (int y = 0; y < 3; ++y) {
    const uint8_t want[6] = {7, 0, 50, 7, 7, 7};  // row 0, 100 across four: 0 0 50 100
    EXPECT_EQ(0, std::memcmp(opstest::Row(dst, y), want, 6)) << y;
  }
}

int StopAtOnce(uint32_t, uint32_t, void*) { return 0; }

TEST(SmoothScale, FailuresAndStops) {
  Bitmap src(opstest::Make(RASTER_GREY, 8, 8));
  Bitmap dst(opstest::Make(RASTER_GREY, 3, 3));
  opstest::Context ctx;
  ctx->quality = 2;
  ctx->progress = StopAtOnce;
  EXPECT_EQ(RasterBlit(ctx, dst, 0, 0, 3, 3, src, 0, 0, 8, 8, RASTER_OP_COPY), 0);
  ctx->progress = nullptr;
  for (long limit = 0; limit < 6; ++limit) {
    RasterLimitAllocations(limit);
    int r = RasterBlit(ctx, dst, 0, 0, 3, 3, src, 0, 0, 8, 8, RASTER_OP_COPY);
    RasterLimitAllocations(-1);
    if (r) break;  // enough blocks: the blit went through without leaking
  }
  // A source clip mask is not taken by the scaler.
  RasterSetClipMask(src, RasterCreateRunMask(8, 8));
  EXPECT_EQ(RasterBlit(ctx, dst, 0, 0, 3, 3, src, 0, 0, 8, 8, RASTER_OP_SRC_MASK), 0);
}

// A bitmap scaled onto itself reads an unchanged copy of the source.
TEST(SmoothScale, SelfScaleReadsAnUnchangedSource) {
  Bitmap b(opstest::Make(RASTER_GREY, 8, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) opstest::Row(b, y)[x] = static_cast<uint8_t>(10 * x + y);
  Bitmap ref(opstest::Make(RASTER_GREY, 8, 4));
  std::memcpy(ref->bits, b->bits, b->imageSize);
  Bitmap want(opstest::Make(RASTER_GREY, 8, 4));
  std::memcpy(want->bits, b->bits, b->imageSize);
  opstest::Context ctx;
  ctx->quality = 2;
  ASSERT_NE(RasterBlit(ctx, want, 0, 0, 8, 4, ref, 0, 0, 4, 2, RASTER_OP_COPY), 0);
  ASSERT_NE(RasterBlit(ctx, b, 0, 0, 8, 4, b, 0, 0, 4, 2, RASTER_OP_COPY), 0);
  EXPECT_EQ(opstest::Bytes(b), opstest::Bytes(want));
}

}  // namespace
