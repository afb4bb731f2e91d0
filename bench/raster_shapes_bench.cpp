// Raster shapes beside cairo's image surfaces: 10,000 seeded ellipses,
// filled plain and antialiased, against cairo_arc + cairo_fill (cairo's
// RGB24 surfaces are 32-bit; ours are 24-bit RGB and 8-bit grey), and a
// seed fill over 4000 x 4000 pixels (time only).  Items are ellipses or
// pixels.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <random>
#include <vector>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbfill.h"

namespace {

// Times filled ellipses in this library's bitmaps against cairo, then a seed fill on its own. Both
// ellipse runners build their bitmap, colour and shape list before the timed loop and draw the
// same list on each iteration, so set-up stays out of the figures. The ground is painted once, so
// from the second iteration on, shapes land on those already drawn. The seed fill keeps its
// picture unchanged and clears only its mask.
struct Shape {
  int x, y, w, h;
};

std::vector<Shape> Ellipses(int n, int count) {
  // The fixed seed gives the same list on every call with the same n, which keeps the two
  // libraries' work equal.
  std::mt19937 rng(45);
  std::uniform_int_distribution<int> pos(0, n - 1), size(4, 64);
  std::vector<Shape> v;
  // Positions cover the whole bitmap, so shapes near an edge overhang it and clipping is part of
  // the measured work.
  for (int i = 0; i < count; ++i) v.push_back({pos(rng), pos(rng), size(rng), size(rng)});
  return v;
}

void Ellipses(benchmark::State& state, int type, int antialias) {
  int n = int(state.range(0));
  RasterBitmap* b = RasterCreateBitmap(type, n, n, 0, 0);
  RasterFillBits(b, 0x40);
  RasterContext* c = RasterCreateContext();
  ColourRecord colour{};
  colour.model = CLR_MODEL_RGB;
  colour.paletteType = PAL_TYPE_CUSTOM;
  // Cairo's 0.8, 0.1, 0.35 in reverse order: 205/255 is about 0.80, 25/255 about 0.10 and 90/255
  // about 0.35.
  colour.c[0] = 90, colour.c[1] = 25, colour.c[2] = 205;
  RasterFreeFill(RasterSetFillStyle(c, RasterCreateFill(FILL_UNIFORM, 1, 1, &colour, nullptr, nullptr,
                                                        nullptr, 0, 0, 0, 0, nullptr, nullptr, 0)));
  c->antialias = antialias;
  std::vector<Shape> shapes = Ellipses(n, 10000);
  for (auto _ : state) {
    for (const Shape& s : shapes) {
      c->position = {s.x, s.y};
      RasterEllipse(c, b, s.w, s.h);
    }
    benchmark::DoNotOptimize(b->bits);
  }
  // The 10000 must match the count passed to Ellipses above, or the item rate is wrong.
  state.SetItemsProcessed(state.iterations() * 10000);
  RasterFreeContext(c);
  RasterFreeBitmap(b);
}
void BM_EllipsesRgb(benchmark::State& s) { Ellipses(s, RASTER_RGB, 0); }
void BM_EllipsesGrey(benchmark::State& s) { Ellipses(s, RASTER_GREY, 0); }
void BM_EllipsesRgbAntialiased(benchmark::State& s) { Ellipses(s, RASTER_RGB, 1); }

void CairoEllipses(benchmark::State& state, cairo_antialias_t aa) {
  int n = int(state.range(0));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, n, n);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.8, 0.1, 0.35);
  cairo_set_antialias(cr, aa);
  std::vector<Shape> shapes = Ellipses(n, 10000);
  for (auto _ : state) {
    for (const Shape& s : shapes) {
      cairo_save(cr);
      // The half-pixel shift puts the centre in the middle of pixel (x, y).
      cairo_translate(cr, s.x + 0.5, s.y + 0.5);
      cairo_scale(cr, s.w / 2.0, s.h / 2.0);
      cairo_arc(cr, 0, 0, 1, 0, 2 * 3.14159265358979323846);
      // Cairo transforms path points as they are added, so the ellipse survives the restore, which
      // keeps one shape's scale from reaching the next. A width of 10 turns the unit circle into a
      // radius of 5.
      cairo_restore(cr);
      cairo_fill(cr);
    }
    cairo_surface_flush(surface);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
void BM_CairoEllipses(benchmark::State& s) { CairoEllipses(s, CAIRO_ANTIALIAS_NONE); }
void BM_CairoEllipsesAntialiased(benchmark::State& s) { CairoEllipses(s, CAIRO_ANTIALIAS_DEFAULT); }

BENCHMARK(BM_EllipsesRgb)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EllipsesGrey)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoEllipses)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EllipsesRgbAntialiased)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoEllipsesAntialiased)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// A seed fill over a 4000 x 4000 RGB picture of a uniform ground crossed by
// a few walls with gaps, so that the fill winds through every part.
void BM_SeedFill4000(benchmark::State& state) {
  const int n = 4000;
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, n, n, 0, 0);
  RasterFillBits(b, 0x30);
  for (int wall = 1; wall < 10; ++wall) {
    int x = wall * 400;
    for (int y = 0; y < n; ++y) {
      // Wall 1 (x = 400) is open in rows 3980 to 3999, wall 2 (x = 800) in rows 0 to 19, and so on
      // alternately.
      if ((wall % 2 == 0) ? y < 20 : y >= n - 20) continue;  // the gap
      uint8_t* p = b->bits + size_t(y) * b->stride + size_t(x) * 3;
      p[0] = p[1] = p[2] = 0xFF;
    }
  }
  ColourRecord zero{};
  zero.model = CLR_MODEL_RGB;
  FillStyle* tolerance = RasterCreateFill(FILL_UNIFORM, 1, 1, &zero, nullptr, &zero, &zero, 0, 0,
                                          0, 0, nullptr, nullptr, 0);
  RasterBitmap* mask = RasterCreateBitmap(RASTER_MONO, n, n, 0, 0);
  for (auto _ : state) {
    // Clearing is timed too; without it later iterations would start from a mask already filled.
    RasterFillBits(mask, 0);
    // The seed (5, 5) lies on the ground left of the first wall.
    RasterSeedFill(nullptr, mask, b, tolerance, 5, 5);
    benchmark::DoNotOptimize(mask->bits);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
  RasterFreeBitmap(mask);
  RasterFreeFill(tolerance);
  RasterFreeBitmap(b);
}
BENCHMARK(BM_SeedFill4000)->Unit(benchmark::kMillisecond);

}  // namespace
