// Mask filters and bitmap transforms beside reference code.  On one 2048 x
// 2048 grey picture: the box blur of radii 1, 5, 20 and 50 beside
// ImageMagick's mean statistic over the (2r + 1) square, the median of
// radii 1, 5 and 10 (a disc) beside its median statistic (a square, the
// nearest peer), and the feather of radius 10.  On a 4096 x 4096 RGB
// picture: the turn by 30 degrees, nearest and smooth, beside pixman's
// nearest and bilinear filters, and the four-corner distortion onto a
// trapezoid (time only).  ImageMagick runs on one thread, like the engine;
// its wide windows run on a smaller cut (compare items per second).  Items
// are destination pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <magick/MagickCore.h>
#include <pixman.h>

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

// ImageMagick's statistic filters cost work in proportion to the window's
// area per pixel: the wide windows run on a smaller square cut from the
// same picture (the second argument), and the ratio is taken from the
// per-pixel rates.
struct Magick {
  ExceptionInfo* exception = nullptr;
  Magick() {
    MagickCoreGenesis(nullptr, MagickFalse);
    SetMagickResourceLimit(ThreadResource, 1);
    exception = AcquireExceptionInfo();
  }
  Image* Picture(int side) {
    std::vector<uint8_t> cut(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; ++y)
      std::memcpy(cut.data() + static_cast<size_t>(y) * side,
                  GreyPixels().data() + static_cast<size_t>(y) * kGrey, side);
    return ConstituteImage(side, side, "I", CharPixel, cut.data(), exception);
  }
};

Magick& TheMagick() {
  static Magick m;
  return m;
}

void MagickStatistic(benchmark::State& state, StatisticType type) {
  const size_t window = 2 * static_cast<size_t>(state.range(0)) + 1;
  const int side = static_cast<int>(state.range(1));
  Magick& m = TheMagick();
  Image* picture = m.Picture(side);
  for (auto _ : state) {
    Image* out = StatisticImage(picture, type, window, window, m.exception);
    benchmark::DoNotOptimize(out);
    DestroyImage(out);
  }
  state.SetItemsProcessed(int64_t(side) * side * state.iterations());
  DestroyImage(picture);
}

void MagickMean(benchmark::State& state) { MagickStatistic(state, MeanStatistic); }
void MagickMedian(benchmark::State& state) { MagickStatistic(state, MedianStatistic); }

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
BENCHMARK(MagickMean)->Args({1, kGrey})->Args({5, 512})->Args({20, 128})->Args({50, 64})->Unit(benchmark::kMillisecond);
BENCHMARK(Median)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(MagickMedian)->Args({1, kGrey})->Args({5, 512})->Args({10, 256})->Unit(benchmark::kMillisecond);
BENCHMARK(Feather)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(Turn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanTurn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Distort)->Unit(benchmark::kMillisecond);
