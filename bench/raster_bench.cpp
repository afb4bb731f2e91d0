// Raster blit and compositing kernels beside memcpy of the same rows and a
// reference compositor (pixman) on the same pixel counts.  Sizes 4096 and
// 512 square; items are pixels, bytes the destination's bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include <pixman.h>

#include "bench/beside.h"
#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbkern.h"

namespace {

// Sets up bitmaps, contexts and pixman images before the timed loop, repeats one full-frame
// operation inside it, then turns the iteration count into pixel and byte rates. Single-sided
// cases let the library time the loop; the side-by-side cases pass two closures to RunBeside and
// publish best times and a ratio. The fixture structs own their buffers and release them on
// destruction, while a raster context is created and freed by hand around the loop. Destinations
// are not refilled between iterations, so a blending case works on its own earlier result.
struct Pair {
  RasterBitmap* dst;
  RasterBitmap* src;
  Pair(int type, int n) {
    dst = RasterCreateBitmap(type, n, n, 0, 0);
    src = RasterCreateBitmap(type, n, n, 0, 0);
    // The step 31 is odd, so the byte pattern visits all 256 values before it repeats: i = 0 gives
    // 7, i = 8 gives 255 and i = 9 wraps to 30.
    for (uint32_t i = 0; i < src->imageSize; ++i) src->bits[i] = uint8_t(i * 31 + 7);
    // Another step and start keep the destination different from the source: at equal offsets the
    // two bytes agree only where i % 128 is 18, both being 53 at i = 18.
    for (uint32_t i = 0; i < dst->imageSize; ++i) dst->bits[i] = uint8_t(i * 17 + 3);
  }
  ~Pair() {
    RasterFreeBitmap(dst);
    RasterFreeBitmap(src);
  }
};

void Count(benchmark::State& state, int n, int bytesPerPixel) {
  // Call this after the loop, when iterations() is final. The product needs 64 bits: 4096 squared
  // is 16,777,216 pixels, and 128 iterations of that already pass a 32-bit int.
  int64_t pixels = int64_t(n) * n * state.iterations();
  state.SetItemsProcessed(pixels);
  state.SetBytesProcessed(pixels * bytesPerPixel);
}

// The merge mode and opacity go straight into the context's fields before the loop. bpp feeds only
// the byte rate and must agree with type by hand, since nothing checks the pair.
void Blit(benchmark::State& state, int type, int bpp, int mode, int opacity) {
  int n = int(state.range(0));
  Pair p(type, n);
  RasterContext* ctx = RasterCreateContext();
  ctx->mergeMode = mode;
  ctx->opacity = uint8_t(opacity);
  for (auto _ : state) {
    RasterBlit(ctx, p.dst, 0, 0, n, n, p.src, 0, 0, n, n, RASTER_OP_COPY);
    benchmark::DoNotOptimize(p.dst->bits);
  }
  RasterFreeContext(ctx);
  Count(state, n, bpp);
}

void BM_CopyRgb(benchmark::State& s) { Blit(s, RASTER_RGB, 3, 0, 255); }
void BM_CopyGrey(benchmark::State& s) { Blit(s, RASTER_GREY, 1, 0, 255); }
void BM_RgbMerge0Opacity128(benchmark::State& s) { Blit(s, RASTER_RGB, 3, 0, 128); }
void BM_RgbMerge1Add(benchmark::State& s) { Blit(s, RASTER_RGB, 3, 1, 255); }
void BM_RgbMerge3Opacity128(benchmark::State& s) { Blit(s, RASTER_RGB, 3, 3, 128); }
void BM_RgbMerge10Opacity128(benchmark::State& s) { Blit(s, RASTER_RGB, 3, 10, 128); }

void Memcpy(benchmark::State& state, int type, int bpp) {
  int n = int(state.range(0));
  Pair p(type, n);
  // Only the pixels of a row are copied, 1536 bytes for 512 RGB pixels. Each side steps by its own
  // stride, so the copy goes row by row and does not assume that the rows touch.
  size_t row = size_t(n) * bpp;
  for (auto _ : state) {
    for (int y = 0; y < n; ++y)
      std::memcpy(p.dst->bits + size_t(y) * p.dst->stride, p.src->bits + size_t(y) * p.src->stride, row);
    benchmark::DoNotOptimize(p.dst->bits);
  }
  Count(state, n, bpp);
}

void BM_MemcpyRgbRows(benchmark::State& s) { Memcpy(s, RASTER_RGB, 3); }
void BM_MemcpyGreyRows(benchmark::State& s) { Memcpy(s, RASTER_GREY, 1); }

// A reference composite of n x n pixels of one format, optionally through
// a solid 0x80 alpha mask.
struct PixmanJob {
  int n;
  pixman_op_t op;
  // a backs the source image and b the destination. The pixman images use this memory directly, so
  // neither vector may be resized once they exist.
  std::vector<uint8_t> a, b;
  pixman_image_t* src = nullptr;
  pixman_image_t* dst = nullptr;
  pixman_image_t* mask = nullptr;
  PixmanJob(int size, pixman_format_code_t format, int bpp, pixman_op_t o, bool halfMask)
      : n(size), op(o) {
    // Rounds the row up to a multiple of four bytes, as pixman's 32-bit row units require: 5
    // pixels of 3 bytes make 15, stored as 16.
    int stride = ((n * bpp) + 3) & ~3;
    a.resize(size_t(stride) * n);
    b.resize(size_t(stride) * n);
    for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 31 + 7), b[i] = uint8_t(i * 17 + 3);
    src = pixman_image_create_bits(format, n, n, reinterpret_cast<uint32_t*>(a.data()), stride);
    dst = pixman_image_create_bits(format, n, n, reinterpret_cast<uint32_t*>(b.data()), stride);
    if (halfMask) {
      // Pixman colour channels have 16 bits, so 0x80 is repeated as 0x8080, which keeps the
      // fraction at 128/255.
      pixman_color_t half = {0, 0, 0, 0x8080};
      mask = pixman_image_create_solid_fill(&half);
    }
  }
  void Run() {
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, n, n);
    benchmark::DoNotOptimize(b.data());
  }
  ~PixmanJob() {
    // The mask stays null unless halfMask was set. The images go first; the vectors they point
    // into are destroyed after this body.
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
  }
};

void Pixman(benchmark::State& state, pixman_format_code_t format, int bpp, pixman_op_t op,
            bool halfMask) {
  int n = int(state.range(0));
  PixmanJob job(n, format, bpp, op, halfMask);
  for (auto _ : state) job.Run();
  Count(state, n, bpp);
}

// Ours beside the anchor in the same run: each iteration runs both, the
// reported time is ours (manual time), and the counters give the best time
// of each in milliseconds and their ratio.
void Beside(benchmark::State& state, const std::function<void()>& ours,
            const std::function<void()>& anchor) {
  const BesideTimes best = RunBeside(state, ours, anchor);
  state.counters["best_ms"] = best.ours * 1e3;
  state.counters["anchor_ms"] = best.anchor * 1e3;
  // Above 1 means ours is slower: 6 ms beside 4 ms gives 1.5.
  state.counters["ratio"] = best.ours / best.anchor;
}

void BlitBeside(benchmark::State& state, int mode, int opacity, pixman_op_t op, bool halfMask,
                pixman_format_code_t format) {
  int n = int(state.range(0));
  Pair p(RASTER_RGB, n);
  RasterContext* ctx = RasterCreateContext();
  ctx->mergeMode = mode;
  ctx->opacity = uint8_t(opacity);
  // The 4 is fixed here, so format must be a 32-bit one; Count below uses 3 because the reported
  // time belongs to the RGB blit.
  PixmanJob job(n, format, 4, op, halfMask);
  Beside(
      state,
      [&] {
        RasterBlit(ctx, p.dst, 0, 0, n, n, p.src, 0, 0, n, n, RASTER_OP_COPY);
        benchmark::DoNotOptimize(p.dst->bits);
      },
      [&] { job.Run(); });
  RasterFreeContext(ctx);
  Count(state, n, 3);
}

// Merge 0 at opacity 128 beside OVER through a half mask; merge 1 beside ADD.
// ADD runs on a8r8g8b8, the format of pixman's own saturating-add fast path
// (x8r8g8b8 falls to its general combiner and would flatter us).
void BM_RgbMerge0Opacity128_BesidePixmanOver(benchmark::State& s) {
  BlitBeside(s, 0, 128, PIXMAN_OP_OVER, true, PIXMAN_x8r8g8b8);
}
void BM_RgbMerge1Add_BesidePixmanAdd(benchmark::State& s) {
  BlitBeside(s, 1, 255, PIXMAN_OP_ADD, false, PIXMAN_a8r8g8b8);
}

void BM_PixmanSrcR8G8B8(benchmark::State& s) { Pixman(s, PIXMAN_r8g8b8, 3, PIXMAN_OP_SRC, false); }
void BM_PixmanSrcX8R8G8B8(benchmark::State& s) { Pixman(s, PIXMAN_x8r8g8b8, 4, PIXMAN_OP_SRC, false); }
void BM_PixmanSrcA8(benchmark::State& s) { Pixman(s, PIXMAN_a8, 1, PIXMAN_OP_SRC, false); }
void BM_PixmanOverHalfMask(benchmark::State& s) { Pixman(s, PIXMAN_x8r8g8b8, 4, PIXMAN_OP_OVER, true); }
void BM_PixmanAdd(benchmark::State& s) { Pixman(s, PIXMAN_a8r8g8b8, 4, PIXMAN_OP_ADD, false); }
void BM_PixmanMultiplyHalfMask(benchmark::State& s) {
  Pixman(s, PIXMAN_x8r8g8b8, 4, PIXMAN_OP_MULTIPLY, true);
}
void BM_PixmanHslHueHalfMask(benchmark::State& s) {
  Pixman(s, PIXMAN_x8r8g8b8, 4, PIXMAN_OP_HSL_HUE, true);
}

// One colour along every row through a weight row (variant 1).
struct ColourSpanJob {
  int n;
  RasterBitmap* b;
  std::vector<uint8_t> weights;
  // The components run blue, green, red, which makes this the same colour as red 220, green 150,
  // blue 30 in SolidRowJob.
  ColourRecord colour{CLR_MODEL_RGB, 5, 0, {30, 150, 220, 0}};
  ColourKernelFn kernel;
  explicit ColourSpanJob(int size) : n(size), weights(size_t(size)) {
    b = RasterCreateBitmap(RASTER_RGB, n, n, 0, 0);
    std::memset(b->bits, 40, b->imageSize);
    // The weight wraps every 256 columns, so a row of 512 holds two full ramps from 0 to 255.
    for (int i = 0; i < n; ++i) weights[size_t(i)] = uint8_t(i);
    kernel = RasterSelectColourKernel(nullptr, b, weights.data());
  }
  void Run() {
    for (int y = 0; y < n; ++y)
      kernel(RasterPixelAddress(b, 0, y), 0, &colour, weights.data(), nullptr, 255, uint32_t(n), 0);
    benchmark::DoNotOptimize(b->bits);
  }
  ~ColourSpanJob() { RasterFreeBitmap(b); }
};

// A solid colour OVER each row through one a8 mask row.
struct SolidRowJob {
  int n;
  std::vector<uint8_t> d, m;
  pixman_image_t *dst, *row, *solid;
  explicit SolidRowJob(int size) : n(size), d(size_t(size) * 4 * size, 40), m(size_t((size + 3) & ~3)) {
    for (int i = 0; i < n; ++i) m[size_t(i)] = uint8_t(i);
    dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, n, n, reinterpret_cast<uint32_t*>(d.data()), n * 4);
    row = pixman_image_create_bits(PIXMAN_a8, n, 1, reinterpret_cast<uint32_t*>(m.data()), (n + 3) & ~3);
    // Multiplying by 257 widens 8 bits to 16 exactly, as 255 * 257 is 65535. With full alpha the
    // premultiplied and plain colours are the same.
    pixman_color_t c = {220 * 257, 150 * 257, 30 * 257, 0xFFFF};
    solid = pixman_image_create_solid_fill(&c);
  }
  void Run() {
    // The mask is one row high, so its y stays 0 and only the destination row advances.
    for (int y = 0; y < n; ++y)
      pixman_image_composite32(PIXMAN_OP_OVER, solid, row, dst, 0, 0, 0, 0, 0, y, n, 1);
    benchmark::DoNotOptimize(d.data());
  }
  ~SolidRowJob() {
    pixman_image_unref(solid);
    pixman_image_unref(row);
    pixman_image_unref(dst);
  }
};

void BM_RgbColourSpanWeighted(benchmark::State& state) {
  int n = int(state.range(0));
  ColourSpanJob job(n);
  for (auto _ : state) job.Run();
  Count(state, n, 3);
}

void BM_PixmanSolidThroughA8Row(benchmark::State& state) {
  int n = int(state.range(0));
  SolidRowJob job(n);
  for (auto _ : state) job.Run();
  Count(state, n, 4);
}

void BM_RgbColourSpanWeighted_BesidePixmanSolidA8(benchmark::State& state) {
  int n = int(state.range(0));
  ColourSpanJob ours(n);
  SolidRowJob anchor(n);
  Beside(state, [&] { ours.Run(); }, [&] { anchor.Run(); });
  Count(state, n, 3);
}

// Expands to chained calls on the registered benchmark, which is why it follows BENCHMARK(...)
// with no operator between.
#define SIZES ->Arg(4096)->Arg(512)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_CopyRgb) SIZES;
BENCHMARK(BM_MemcpyRgbRows) SIZES;
BENCHMARK(BM_PixmanSrcR8G8B8) SIZES;
BENCHMARK(BM_PixmanSrcX8R8G8B8) SIZES;
BENCHMARK(BM_CopyGrey) SIZES;
BENCHMARK(BM_MemcpyGreyRows) SIZES;
BENCHMARK(BM_PixmanSrcA8) SIZES;
BENCHMARK(BM_RgbMerge0Opacity128) SIZES;
BENCHMARK(BM_PixmanOverHalfMask) SIZES;
BENCHMARK(BM_RgbMerge1Add) SIZES;
BENCHMARK(BM_PixmanAdd) SIZES;
BENCHMARK(BM_RgbMerge3Opacity128) SIZES;
BENCHMARK(BM_PixmanMultiplyHalfMask) SIZES;
BENCHMARK(BM_RgbMerge10Opacity128) SIZES;
BENCHMARK(BM_PixmanHslHueHalfMask) SIZES;
BENCHMARK(BM_RgbColourSpanWeighted) SIZES;
BENCHMARK(BM_PixmanSolidThroughA8Row) SIZES;
// Manual time is required here: without it the library would report the loop's own clock, which
// covers ours and the anchor together.
#define BESIDE SIZES->UseManualTime()
BENCHMARK(BM_RgbMerge0Opacity128_BesidePixmanOver) BESIDE;
BENCHMARK(BM_RgbMerge1Add_BesidePixmanAdd) BESIDE;
BENCHMARK(BM_RgbColourSpanWeighted_BesidePixmanSolidA8) BESIDE;

}  // namespace
