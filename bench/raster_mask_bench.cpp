// Mask filters and bitmap transforms beside reference code.  On one 2048 x
// 2048 grey picture: the box blur of radii 1, 5, 20 and 50 beside a
// running-sum mean of the (2r + 1) square, the median of radii 1, 5 and 10
// (a disc) beside a sliding-histogram median of the same disc (both in the
// same run, with the ratio), and the feather of radius 10.  On a 4096 x
// 4096 RGB picture: the turn by 30 degrees, nearest and smooth, beside
// pixman's nearest and bilinear filters, and the four-corner distortion
// onto a trapezoid (time only).  Items are destination pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <pixman.h>

#include "bench/beside.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbmaskops.h"
#include "raster/rbplane.h"
#include "raster/rbxform.h"

namespace {

constexpr int kGrey = 2048;
constexpr int kRgb = 4096;

const std::vector<uint8_t>& GreyPixels() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> v(static_cast<size_t>(kGrey) * kGrey);
    for (int y = 0; y < kGrey; ++y)
      for (int x = 0; x < kGrey; ++x)
        v[static_cast<size_t>(y) * kGrey + x] =
            static_cast<uint8_t>(((x * 7) ^ (y * 13)) + ((x / 64 + y / 64) & 1) * 90);
    return v;
  }();
  return pixels;
}

RasterPlane* GreyPlane() {
  RasterPlane* p = RasterCreatePlane(kGrey, kGrey);
  const auto& px = GreyPixels();
  for (int y = 0; y < kGrey; ++y)
    std::memcpy(p->data + static_cast<size_t>(y) * p->stride, px.data() + static_cast<size_t>(y) * kGrey, kGrey);
  return p;
}

void Filter(benchmark::State& state, int (*filter)(RasterContext*, RasterPlane*, int)) {
  const int r = static_cast<int>(state.range(0));
  RasterPlane* p = GreyPlane();
  for (auto _ : state) {
    state.PauseTiming();
    const auto& px = GreyPixels();
    for (int y = 0; y < kGrey; ++y)
      std::memcpy(p->data + static_cast<size_t>(y) * p->stride, px.data() + static_cast<size_t>(y) * kGrey, kGrey);
    state.ResumeTiming();
    benchmark::DoNotOptimize(filter(nullptr, p, r));
  }
  state.SetItemsProcessed(int64_t(kGrey) * kGrey * state.iterations());
  RasterFreePlane(p);
}

void BoxBlur(benchmark::State& state) { Filter(state, RasterBoxBlurPlane); }
void Median(benchmark::State& state) { Filter(state, RasterMedianPlane); }

void Feather(benchmark::State& state) {
  Filter(state, [](RasterContext* c, RasterPlane* p, int r) {
    return RasterFeatherPlane(c, p, r, RASTER_FEATHER_CENTRED, RASTER_PROFILE_LINEAR, 0);
  });
}

// Reference filters that do the same work as ours, each pass a plain loop:
// the mean of the (2r + 1) square by running sums (a sum slides along each
// row, then down each column; border pixels repeated outward), and the
// median of the same disc as ours by a sliding histogram (each step right
// takes the left edge of every disc row out and puts the right edge in,
// then walks the histogram to the middle count).
uint8_t At(const uint8_t* p, int w, int h, int x, int y) {
  x = x < 0 ? 0 : (x >= w ? w - 1 : x);
  y = y < 0 ? 0 : (y >= h ? h - 1 : y);
  return p[static_cast<size_t>(y) * w + x];
}

void RunningSumMean(uint8_t* p, int w, int h, int r, std::vector<uint32_t>& sums) {
  sums.assign(static_cast<size_t>(w) * h, 0);
  const uint32_t n = uint32_t(2 * r + 1);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = p + static_cast<size_t>(y) * w;
    uint32_t* out = sums.data() + static_cast<size_t>(y) * w;
    uint32_t sum = 0;
    for (int i = -r; i <= r; ++i) sum += At(row, w, 1, i, 0);
    for (int x = 0; x < w; ++x) {
      out[x] = sum;
      sum += At(row, w, 1, x + r + 1, 0);
      sum -= At(row, w, 1, x - r, 0);
    }
  }
  std::vector<uint32_t> column(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    uint32_t sum = 0;
    for (int i = -r; i <= r; ++i) sum += sums[static_cast<size_t>(std::clamp(i, 0, h - 1)) * w + x];
    column[static_cast<size_t>(x)] = sum;
  }
  const uint32_t area = n * n;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = p + static_cast<size_t>(y) * w;
    const uint32_t* in = sums.data() + static_cast<size_t>(std::clamp(y + r + 1, 0, h - 1)) * w;
    const uint32_t* outRow = sums.data() + static_cast<size_t>(std::clamp(y - r, 0, h - 1)) * w;
    for (int x = 0; x < w; ++x) {
      row[x] = uint8_t((column[static_cast<size_t>(x)] + area / 2) / area);
      column[static_cast<size_t>(x)] += in[x] - outRow[x];
    }
  }
}

void SlidingHistogramMedian(const uint8_t* src, uint8_t* dst, int w, int h, int r) {
  std::vector<int> half(static_cast<size_t>(2 * r + 1));
  int count = 0;
  for (int dy = -r; dy <= r; ++dy) {
    half[static_cast<size_t>(dy + r)] = RasterMedianHalfWidth(r, dy);
    count += 2 * half[static_cast<size_t>(dy + r)] + 1;
  }
  const int middle = count / 2;
  for (int y = 0; y < h; ++y) {
    int histogram[256] = {};
    for (int dy = -r; dy <= r; ++dy) {
      const int hw = half[static_cast<size_t>(dy + r)];
      for (int dx = -hw; dx <= hw; ++dx) ++histogram[At(src, w, h, dx, y + dy)];
    }
    for (int x = 0;; ++x) {
      int seen = 0, v = 0;
      while (seen + histogram[v] <= middle) seen += histogram[v++];
      dst[static_cast<size_t>(y) * w + x] = uint8_t(v);
      if (x + 1 == w) break;
      for (int dy = -r; dy <= r; ++dy) {
        const int hw = half[static_cast<size_t>(dy + r)];
        --histogram[At(src, w, h, x - hw, y + dy)];
        ++histogram[At(src, w, h, x + hw + 1, y + dy)];
      }
    }
  }
}

// Ours and the reference filter on the same picture in the same run; the
// counters give the best time of each and their ratio.
void FilterBeside(benchmark::State& state, int (*filter)(RasterContext*, RasterPlane*, int), bool median) {
  const int r = static_cast<int>(state.range(0));
  RasterPlane* p = GreyPlane();
  const auto& px = GreyPixels();
  std::vector<uint8_t> theirs(px.size()), out(px.size());
  std::vector<uint32_t> sums;
  const BesideTimes best = RunBeside(
      state,
      [&] {
        for (int y = 0; y < kGrey; ++y)
          std::memcpy(p->data + static_cast<size_t>(y) * p->stride, px.data() + static_cast<size_t>(y) * kGrey,
                      kGrey);
        benchmark::DoNotOptimize(filter(nullptr, p, r));
      },
      [&] {
        if (median) {
          SlidingHistogramMedian(px.data(), out.data(), kGrey, kGrey, r);
          benchmark::DoNotOptimize(out.data());
        } else {
          std::memcpy(theirs.data(), px.data(), px.size());
          RunningSumMean(theirs.data(), kGrey, kGrey, r, sums);
          benchmark::DoNotOptimize(theirs.data());
        }
      });
  state.counters["best_ms"] = best.ours * 1e3;
  state.counters["anchor_ms"] = best.anchor * 1e3;
  state.counters["ratio"] = best.ours / best.anchor;
  RasterFreePlane(p);
}

void BoxBlurBesideRunningSums(benchmark::State& state) { FilterBeside(state, RasterBoxBlurPlane, false); }
void MedianBesideSlidingHistogram(benchmark::State& state) { FilterBeside(state, RasterMedianPlane, true); }

RasterBitmap* RgbPicture() {
  static RasterBitmap* picture = [] {
    RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, kRgb, kRgb, 0, 0);
    for (int y = 0; y < kRgb; ++y) {
      uint8_t* row = b->bits + static_cast<size_t>(y) * b->stride;
      for (int x = 0; x < kRgb; ++x) {
        row[3 * x] = static_cast<uint8_t>(x * 7 + y);
        row[3 * x + 1] = static_cast<uint8_t>((x ^ y) * 3);
        row[3 * x + 2] = static_cast<uint8_t>(y * 5 - x);
      }
    }
    return b;
  }();
  return picture;
}

void Turn(benchmark::State& state) {
  RasterBitmap* src = RgbPicture();
  RasterContext* context = RasterCreateContext();
  context->quality = state.range(0) ? 2 : 1;
  XfMatrix m;
  int w, h;
  RasterRotationXform(&m, &w, &h, kRgb, kRgb, 30, 0);
  RasterBitmap* dst = RasterCreateBitmap(RASTER_RGB, w, h, 0, 0);
  RasterFillBits(dst, 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        RasterTransformBitmap(context, src, dst, nullptr, m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5]));
  state.SetItemsProcessed(int64_t(w) * h * state.iterations());
  RasterFreeBitmap(dst);
  RasterFreeContext(context);
}

void PixmanTurn(benchmark::State& state) {
  RasterBitmap* src = RgbPicture();
  int w, h;
  RasterRotatedSize(&w, &h, kRgb, kRgb, 30, 0);
  std::vector<uint8_t> out(static_cast<size_t>(RasterRowBytes(w, 24)) * h);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_r8g8b8, kRgb, kRgb,
                                               reinterpret_cast<uint32_t*>(src->bits),
                                               static_cast<int>(src->stride));
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_r8g8b8, w, h,
                                               reinterpret_cast<uint32_t*>(out.data()),
                                               static_cast<int>(RasterRowBytes(w, 24)));
  // Destination to source: about the destination's centre, turned back by
  // 30 degrees, onto the source's centre.
  pixman_f_transform f;
  pixman_f_transform_init_translate(&f, -w / 2.0, -h / 2.0);
  const double a = -30 * 3.14159265358979 / 180;
  pixman_f_transform_rotate(&f, nullptr, std::cos(a), std::sin(a));
  pixman_f_transform_translate(&f, nullptr, kRgb / 2.0, kRgb / 2.0);
  pixman_transform t;
  pixman_transform_from_pixman_f_transform(&t, &f);
  pixman_image_set_transform(s, &t);
  pixman_image_set_filter(s, state.range(0) ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST,
                          nullptr, 0);
  for (auto _ : state) pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
  state.SetItemsProcessed(int64_t(w) * h * state.iterations());
  pixman_image_unref(d);
  pixman_image_unref(s);
}

void Distort(benchmark::State& state) {
  RasterBitmap* src = RgbPicture();
  RasterContext* context = RasterCreateContext();
  RasterBitmap* dst = RasterCreateBitmap(RASTER_RGB, kRgb, kRgb, 0, 0);
  RasterFillBits(dst, 0);
  const RasterRect rect = {0, kRgb - 1, kRgb - 1, 0};
  const RasterPoint corners[4] = {{kRgb / 4, kRgb - 1}, {3 * kRgb / 4, kRgb - 1}, {kRgb - 1, 0}, {0, 0}};
  for (auto _ : state) benchmark::DoNotOptimize(RasterDistortBitmap(context, dst, src, &rect, corners));
  state.SetItemsProcessed(int64_t(kRgb) * kRgb * 3 / 4 * state.iterations());
  RasterFreeBitmap(dst);
  RasterFreeContext(context);
}

}  // namespace

BENCHMARK(BoxBlur)->Arg(1)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BoxBlurBesideRunningSums)->Arg(1)->Arg(5)->Arg(20)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Median)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(MedianBesideSlidingHistogram)->Arg(1)->Arg(5)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Feather)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Turn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanTurn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Distort)->Unit(benchmark::kMillisecond);
