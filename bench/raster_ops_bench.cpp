// Raster blit families beside reference code: smooth RGB scaling of a
// 4000 x 3000 picture to 1000 x 750 and 8000 x 6000 beside pixman (box
// separable convolution and bilinear), the 1-bit AND of 4096 x 4096 masks
// beside memcpy of the same bytes, and inverse colour map lookups with
// empty (cold) and built (warm) cells.  Items are destination pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <pixman.h>

#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbinvmap.h"
#include "raster/rbpalette.h"

namespace {

// Each benchmark builds its inputs before its loop, repeats one operation inside it, and reports
// the pixels or lookups of one pass times the iterations. The scaling benchmarks share one source
// picture, made on first use and kept for the whole process, while masks and palettes are built
// for each run by structs that free them in their destructors. The registrations at the end supply
// the numbers read through state.range, so the argument order there must match the reads.
constexpr int kSrcW = 4000, kSrcH = 3000;

// The static initialiser runs on the first call only, and later calls return the same bitmap.
// Callers must neither free nor write to it, or later benchmarks would scale a different picture.
RasterBitmap* Picture() {
  static RasterBitmap* picture = [] {
    RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, kSrcW, kSrcH, 0, 0);
    for (int y = 0; y < kSrcH; ++y) {
      uint8_t* row = b->bits + static_cast<size_t>(y) * b->stride;
      for (int x = 0; x < kSrcW; ++x) {
        // The casts keep the low 8 bits, so the channels wrap: x = 40, y = 0 gives 280, stored as
        // 24, and in the third channel x = 1, y = 0 gives -1, stored as 255.
        row[3 * x] = static_cast<uint8_t>(x * 7 + y);
        row[3 * x + 1] = static_cast<uint8_t>((x ^ y) * 3);
        row[3 * x + 2] = static_cast<uint8_t>(y * 5 - x);
      }
    }
    return b;
  }();
  return picture;
}

void SmoothScale(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  RasterBitmap* src = Picture();
  RasterBitmap* dst = RasterCreateBitmap(RASTER_RGB, w, h, 0, 0);
  RasterContext* context = RasterCreateContext();
  context->quality = 2;
  for (auto _ : state)
    benchmark::DoNotOptimize(RasterBlit(context, dst, 0, 0, w, h, src, 0, 0, kSrcW, kSrcH, RASTER_OP_COPY));
  state.SetItemsProcessed(int64_t(w) * h * state.iterations());
  RasterFreeContext(context);
  RasterFreeBitmap(dst);
}

void PixmanScale(benchmark::State& state, bool box) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  RasterBitmap* src = Picture();
  RasterBitmap* dst = RasterCreateBitmap(RASTER_RGB, w, h, 0, 0);
  // Pixman uses these pixels in place, with the stride in bytes, so both bitmaps must outlive the
  // images that wrap them.
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_r8g8b8, kSrcW, kSrcH,
                                               reinterpret_cast<uint32_t*>(src->bits),
                                               static_cast<int>(src->stride));
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_r8g8b8, w, h,
                                               reinterpret_cast<uint32_t*>(dst->bits),
                                               static_cast<int>(dst->stride));
  pixman_transform_t t;
  // Pixman transforms map destination to source, hence source size over destination size: 4000 /
  // 1000 = 4 when shrinking, 4000 / 8000 = 0.5 when enlarging.
  const double sx = double(kSrcW) / w, sy = double(kSrcH) / h;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
  pixman_image_set_transform(s, &t);
  if (box) {
    int n = 0;
    // The final two arguments are subsample bits: 1 bit gives two filter phases on each axis.
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy), PIXMAN_KERNEL_BOX,
        PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 1, 1);
    pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    // Pixman has copied the parameters into the image by now, so the array can go before
    // compositing starts.
    free(params);
  } else {
    pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  for (auto _ : state)
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
  state.SetItemsProcessed(int64_t(w) * h * state.iterations());
  pixman_image_unref(s);
  pixman_image_unref(d);
  // Freed after d is released, since d points into its pixels.
  RasterFreeBitmap(dst);
}

void PixmanBox(benchmark::State& state) { PixmanScale(state, true); }
void PixmanBilinear(benchmark::State& state) { PixmanScale(state, false); }

constexpr int kMask = 4096;

struct Masks {
  RasterBitmap* a = RasterCreateBitmap(RASTER_MONO, kMask, kMask, 0, 0);
  RasterBitmap* b = RasterCreateBitmap(RASTER_MONO, kMask, kMask, 0, 0);
  Masks() {
    // The byte pattern repeats every 256 bytes: i = 20 gives 261, stored as 5. The multiplier and
    // offset differ for b, so the two masks are not equal.
    for (uint32_t i = 0; i < a->imageSize; ++i) a->bits[i] = static_cast<uint8_t>(i * 13 + 1);
    for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = static_cast<uint8_t>(i * 29 + 5);
  }
  ~Masks() {
    RasterFreeBitmap(a);
    RasterFreeBitmap(b);
  }
};

// A shift of 0 lines source and destination bytes up, while 3 makes each destination byte draw on
// two source bytes. The width stops 8 pixels short so that the shifted source stays inside its
// row: 3 + 4088 = 4091 of 4096.
void MaskAnd(benchmark::State& state) {
  Masks m;
  const int shift = static_cast<int>(state.range(0));  // source phase
  for (auto _ : state)
    benchmark::DoNotOptimize(RasterBlit(nullptr, m.a, 0, 0, kMask - 8, kMask, m.b, shift, 0,
                                        kMask - 8, kMask, RASTER_OP_AND));
  state.SetItemsProcessed(int64_t(kMask - 8) * kMask * state.iterations());
}

void MaskMemcpy(benchmark::State& state) {
  Masks m;
  for (auto _ : state) {
    std::memcpy(m.a->bits, m.b->bits, m.a->imageSize);
    // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(kMask) * kMask * state.iterations());
}

struct MapPalette {
  RasterPalette* palette = RasterCreatePalette(RASTER_PAL_COLOUR, 256);
  std::vector<uint8_t> queries;
  MapPalette() {
    // The fixed seed gives the same palette and queries on each run of a build, so timings
    // compare.
    std::mt19937 rng(3);
    for (int i = 0; i < 256; ++i)
      RasterSetPaletteEntry(palette, static_cast<unsigned>(i), int(rng() & 255), int(rng() & 255),
                            int(rng() & 255));
    RasterBuildInverseMap(palette, 1);
    // Three bytes per query make 65536 lookups, the item count both map benchmarks report.
    queries.resize(3 * 65536);
    for (uint8_t& q : queries) q = static_cast<uint8_t>(rng());
  }
  ~MapPalette() { RasterFreePalette(palette); }
  // Adding up the results gives the caller a value to hand to DoNotOptimize, which keeps the
  // lookups from being removed.
  int Run() {
    int sum = 0;
    const uint8_t* e = RasterPaletteEntries(palette);
    for (size_t i = 0; i < queries.size(); i += 3)
      sum += RasterInverseMapLookup(palette->map, queries[i], queries[i + 1], queries[i + 2], e);
    return sum;
  }
};

void InverseMapCold(benchmark::State& state) {
  MapPalette p;
  for (auto _ : state) {
    state.PauseTiming();
    // Emptying the map with the clock stopped makes each timed pass fill its cells again, without
    // counting the reset itself.
    InverseMapReset(p.palette->map);
    state.ResumeTiming();
    benchmark::DoNotOptimize(p.Run());
  }
  state.SetItemsProcessed(65536 * state.iterations());
}

void InverseMapWarm(benchmark::State& state) {
  MapPalette p;
  // This untimed pass uses the same queries as the loop, so the cells they need are built before
  // timing starts.
  p.Run();
  for (auto _ : state) benchmark::DoNotOptimize(p.Run());
  state.SetItemsProcessed(65536 * state.iterations());
}

}  // namespace

BENCHMARK(SmoothScale)->Args({1000, 750})->Args({8000, 6000})->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanBox)->Args({1000, 750})->Args({8000, 6000})->Unit(benchmark::kMillisecond);
BENCHMARK(PixmanBilinear)->Args({1000, 750})->Args({8000, 6000})->Unit(benchmark::kMillisecond);
BENCHMARK(MaskAnd)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(MaskMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(InverseMapCold)->Unit(benchmark::kMillisecond);
BENCHMARK(InverseMapWarm)->Unit(benchmark::kMillisecond);
