// Raster blit and compositing kernels beside memcpy of the same rows and a
// reference compositor (pixman) on the same pixel counts.  Sizes 4096 and
// 512 square; items are pixels, bytes the destination's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <pixman.h>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbkern.h"

namespace {

struct Pair {
  RasterBitmap* dst;
  RasterBitmap* src;
  Pair(int type, int n) {
    dst = RasterCreateBitmap(type, n, n, 0, 0);
    src = RasterCreateBitmap(type, n, n, 0, 0);
    for (uint32_t i = 0; i < src->imageSize; ++i) src->bits[i] = uint8_t(i * 31 + 7);
    for (uint32_t i = 0; i < dst->imageSize; ++i) dst->bits[i] = uint8_t(i * 17 + 3);
  }
  ~Pair() {
    RasterFreeBitmap(dst);
    RasterFreeBitmap(src);
  }
};

void Count(benchmark::State& state, int n, int bytesPerPixel) {
  int64_t pixels = int64_t(n) * n * state.iterations();
  state.SetItemsProcessed(pixels);
  state.SetBytesProcessed(pixels * bytesPerPixel);
}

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
void Pixman(benchmark::State& state, pixman_format_code_t format, int bpp, pixman_op_t op,
            bool halfMask) {
  int n = int(state.range(0));
  int stride = ((n * bpp) + 3) & ~3;
  std::vector<uint8_t> a(size_t(stride) * n), b(size_t(stride) * n);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 31 + 7), b[i] = uint8_t(i * 17 + 3);
  pixman_image_t* src = pixman_image_create_bits(format, n, n, reinterpret_cast<uint32_t*>(a.data()), stride);
  pixman_image_t* dst = pixman_image_create_bits(format, n, n, reinterpret_cast<uint32_t*>(b.data()), stride);
  pixman_image_t* mask = nullptr;
  if (halfMask) {
    pixman_color_t half = {0, 0, 0, 0x8080};
    mask = pixman_image_create_solid_fill(&half);
  }
  for (auto _ : state) {
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, n, n);
    benchmark::DoNotOptimize(b.data());
  }
  if (mask) pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Count(state, n, bpp);
}

void BM_PixmanSrcR8G8B8(benchmark::State& s) { Pixman(s, PIXMAN_r8g8b8, 3, PIXMAN_OP_SRC, false); }
void BM_PixmanSrcX8R8G8B8(benchmark::State& s) { Pixman(s, PIXMAN_x8r8g8b8, 4, PIXMAN_OP_SRC, false); }
void BM_PixmanSrcA8(benchmark::State& s) { Pixman(s, PIXMAN_a8, 1, PIXMAN_OP_SRC, false); }
void BM_PixmanOverHalfMask(benchmark::State& s) { Pixman(s, PIXMAN_x8r8g8b8, 4, PIXMAN_OP_OVER, true); }
void BM_PixmanAdd(benchmark::State& s) { Pixman(s, PIXMAN_x8r8g8b8, 4, PIXMAN_OP_ADD, false); }
void BM_PixmanMultiplyHalfMask(benchmark::State& s) {
  Pixman(s, PIXMAN_x8r8g8b8, 4, PIXMAN_OP_MULTIPLY, true);
}
void BM_PixmanHslHueHalfMask(benchmark::State& s) {
  Pixman(s, PIXMAN_x8r8g8b8, 4, PIXMAN_OP_HSL_HUE, true);
}

// One colour along every row through a weight row (variant 1).
void BM_RgbColourSpanWeighted(benchmark::State& state) {
  int n = int(state.range(0));
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, n, n, 0, 0);
  std::memset(b->bits, 40, b->imageSize);
  std::vector<uint8_t> weights(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) weights[size_t(i)] = uint8_t(i);
  ColourRecord colour{CLR_MODEL_RGB, 5, 0, {30, 150, 220, 0}};
  ColourKernelFn kernel = RasterSelectColourKernel(nullptr, b, weights.data());
  for (auto _ : state) {
    for (int y = 0; y < n; ++y)
      kernel(RasterPixelAddress(b, 0, y), 0, &colour, weights.data(), nullptr, 255, uint32_t(n), 0);
    benchmark::DoNotOptimize(b->bits);
  }
  RasterFreeBitmap(b);
  Count(state, n, 3);
}

void BM_PixmanSolidThroughA8Row(benchmark::State& state) {
  int n = int(state.range(0));
  int stride = n * 4;
  std::vector<uint8_t> d(size_t(stride) * n, 40), m(size_t((n + 3) & ~3));
  for (int i = 0; i < n; ++i) m[size_t(i)] = uint8_t(i);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, n, n, reinterpret_cast<uint32_t*>(d.data()), stride);
  pixman_image_t* row = pixman_image_create_bits(PIXMAN_a8, n, 1, reinterpret_cast<uint32_t*>(m.data()), (n + 3) & ~3);
  pixman_color_t c = {220 * 257, 150 * 257, 30 * 257, 0xFFFF};
  pixman_image_t* solid = pixman_image_create_solid_fill(&c);
  for (auto _ : state) {
    for (int y = 0; y < n; ++y)
      pixman_image_composite32(PIXMAN_OP_OVER, solid, row, dst, 0, 0, 0, 0, 0, y, n, 1);
    benchmark::DoNotOptimize(d.data());
  }
  pixman_image_unref(solid);
  pixman_image_unref(row);
  pixman_image_unref(dst);
  Count(state, n, 4);
}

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

}  // namespace
