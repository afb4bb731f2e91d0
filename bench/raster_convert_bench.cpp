// Bitmap conversion with dithering: a 4000 x 3000 RGB picture into the
// fixed 236-colour palette (undithered, diffused, ordered), into one bit
// (diffused, Bayer, clustered 8) and into its 256-entry octree palette
// (diffused).
#include <benchmark/benchmark.h>

#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbpalette.h"
#include "raster/rbpalopt.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// A smooth picture with detail: channel ramps crossed with a ripple.
RasterBitmap* Picture() {
  RasterBitmap* b = RasterCreateBitmap(1, kWidth, kHeight, 0, 0);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* p = b->bits + static_cast<size_t>(y) * b->stride;
    for (int x = 0; x < kWidth; ++x, p += 3) {
      p[0] = static_cast<uint8_t>(x * 255 / kWidth);
      p[1] = static_cast<uint8_t>(y * 255 / kHeight);
      p[2] = static_cast<uint8_t>(((x ^ y) >> 3) & 255);
    }
  }
  return b;
}

// The picture's 256-entry octree palette; when none can be made, one spread
// over the colour cube (8 x 8 x 4 levels) stands in.
RasterPalette* OctreePalette(const RasterBitmap* picture) {
  if (RasterPalette* octree = RasterMakePaletteForBitmap(picture, RASTER_PALETTE_OCTREE, 256))
    return octree;
  RasterPalette* p = RasterCreatePalette(RASTER_PAL_COLOUR, 256);
  for (int i = 0; i < 256; ++i)
    RasterSetPaletteEntry(p, static_cast<unsigned>(i), (i >> 5) * 255 / 7, ((i >> 2) & 7) * 255 / 7,
                          (i & 3) * 255 / 3);
  return p;
}

RasterBitmap* Source() {
  static RasterBitmap* source = Picture();
  return source;
}

void Run(benchmark::State& state, RasterBitmap* target, int mode) {
  RasterBitmap* source = Source();
  RasterContext* context = RasterCreateContext();
  RasterSetDitherMode(context, mode);
  for (auto _ : state) {
    int ok = RasterConvertBitmap(context, target, 0, 0, source, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(kWidth) * kHeight * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate);
  RasterFreeContext(context);
}

void BM_Fixed236(benchmark::State& state) {
  RasterPalette* p = RasterCreatePalette(RASTER_PAL_FIXED236, 0);
  RasterBitmap* t = RasterCreatePalettedBitmap(p, kWidth, kHeight, 8, 1, 0, 0);
  Run(state, t, static_cast<int>(state.range(0)));
  RasterFreeBitmap(t);
  RasterFreePalette(p);
}

void BM_Mono(benchmark::State& state) {
  RasterBitmap* t = RasterCreateBitmap(6, kWidth, kHeight, 0, 0);
  Run(state, t, static_cast<int>(state.range(0)));
  RasterFreeBitmap(t);
}

void BM_Palette256(benchmark::State& state) {
  RasterPalette* p = OctreePalette(Source());
  RasterBitmap* t = RasterCreatePalettedBitmap(p, kWidth, kHeight, 8, 1, 0, 0);
  Run(state, t, static_cast<int>(state.range(0)));
  RasterFreeBitmap(t);
  RasterFreePalette(p);
}

}  // namespace

BENCHMARK(BM_Fixed236)->Name("convert 4000x3000 RGB to fixed 236, mode")->Arg(1)->Arg(2)->Arg(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mono)->Name("convert 4000x3000 RGB to 1 bit, mode")->Arg(2)->Arg(3)->Arg(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Palette256)->Name("convert 4000x3000 RGB to its 256-entry octree palette, mode")->Arg(2)
    ->Unit(benchmark::kMillisecond);
