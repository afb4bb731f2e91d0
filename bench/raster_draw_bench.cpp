// Raster drawing beside reference rasterisers: rectangle fills against
// pixman's fill and solid OVER composite, the star polygon under both fill
// rules, seeded one-pixel lines (plain and antialiased) and thick polylines
// against cairo's image surfaces (antialiasing off unless the case is
// antialiased).  Cairo and pixman have no 24-bit format: their RGB cases use
// 32-bit pixels.  Items are pixels for fills, shapes or lines otherwise.
// Built with Blend2D (KINRA_BENCH_BLEND2D), the 50 % fill, the star and the
// antialiased lines also run beside Blend2D's synchronous context on XRGB32
// (Blend2D always antialiases).
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbfill.h"

#ifdef KINRA_BENCH_BLEND2D
#include <blend2d/blend2d.h>
#endif

namespace {

ColourRecord Rgb(int r, int g, int b) {
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = PAL_TYPE_CUSTOM;
  c.c[0] = uint8_t(b);
  c.c[1] = uint8_t(g);
  c.c[2] = uint8_t(r);
  return c;
}

struct Target {
  RasterBitmap* b;
  RasterContext* c;
  Target(int type, int n) {
    b = RasterCreateBitmap(type, n, n, 0, 0);
    RasterFillBits(b, 0x40);
    c = RasterCreateContext();
  }
  ~Target() {
    RasterFreeContext(c);
    RasterFreeBitmap(b);
  }
  void Uniform(const ColourRecord& colour, int rule) {
    FillStyle* s = RasterCreateFill(FILL_UNIFORM, 1, 1, &colour, nullptr, nullptr, nullptr, 0, 0,
                                    0, 0, nullptr, nullptr, rule);
    RasterFreeFill(RasterSetFillStyle(c, s));
  }
};

// ---------------------------------------------------------------------------
// Rectangle fills.

void Fill(benchmark::State& state, int type, int opacity) {
  int n = int(state.range(0));
  Target t(type, n);
  RasterSetOpacity(t.c, opacity);
  ColourRecord colour = Rgb(10, 120, 230);
  for (auto _ : state) {
    RasterFillRect(t.c, t.b, 0, 0, n, n, &colour);
    benchmark::DoNotOptimize(t.b->bits);
  }
  state.SetItemsProcessed(int64_t(n) * n * state.iterations());
}
void BM_FillRectRgbOpaque(benchmark::State& s) { Fill(s, RASTER_RGB, 255); }
void BM_FillRectGreyOpaque(benchmark::State& s) { Fill(s, RASTER_GREY, 255); }
void BM_FillRectRgbOpacity128(benchmark::State& s) { Fill(s, RASTER_RGB, 128); }
void BM_FillRectGreyOpacity128(benchmark::State& s) { Fill(s, RASTER_GREY, 128); }

void PixmanFill(benchmark::State& state, int bpp) {
  int n = int(state.range(0));
  int strideWords = (n * bpp / 8 + 3) / 4;
  std::vector<uint32_t> bits(size_t(strideWords) * n, 0x40404040u);
  for (auto _ : state) {
    pixman_fill(bits.data(), strideWords, bpp, 0, 0, n, n, 0x0a78e6u);
    benchmark::DoNotOptimize(bits.data());
  }
  state.SetItemsProcessed(int64_t(n) * n * state.iterations());
}
void BM_PixmanFill32(benchmark::State& s) { PixmanFill(s, 32); }
void BM_PixmanFill8(benchmark::State& s) { PixmanFill(s, 8); }

void PixmanOverSolid(benchmark::State& state, pixman_format_code_t format, int bpp) {
  int n = int(state.range(0));
  int stride = (n * bpp / 8 + 3) & ~3;
  std::vector<uint8_t> bits(size_t(stride) * n, 0x40);
  pixman_image_t* dst =
      pixman_image_create_bits(format, n, n, reinterpret_cast<uint32_t*>(bits.data()), stride);
  pixman_color_t half{0x0a0a, 0x7878, 0xe6e6, 0x8080};  // premultiplied below
  half.red = uint16_t(half.red / 2);
  half.green = uint16_t(half.green / 2);
  half.blue = uint16_t(half.blue / 2);
  pixman_image_t* solid = pixman_image_create_solid_fill(&half);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, dst, 0, 0, 0, 0, 0, 0, n, n);
    benchmark::DoNotOptimize(bits.data());
  }
  pixman_image_unref(solid);
  pixman_image_unref(dst);
  state.SetItemsProcessed(int64_t(n) * n * state.iterations());
}
void BM_PixmanOverSolid32(benchmark::State& s) { PixmanOverSolid(s, PIXMAN_x8r8g8b8, 32); }
void BM_PixmanOverSolid8(benchmark::State& s) { PixmanOverSolid(s, PIXMAN_a8, 8); }

BENCHMARK(BM_FillRectRgbOpaque)->Arg(1024)->Arg(4096);
BENCHMARK(BM_PixmanFill32)->Arg(1024)->Arg(4096);
BENCHMARK(BM_FillRectGreyOpaque)->Arg(1024)->Arg(4096);
BENCHMARK(BM_PixmanFill8)->Arg(1024)->Arg(4096);
BENCHMARK(BM_FillRectRgbOpacity128)->Arg(1024)->Arg(4096);
BENCHMARK(BM_PixmanOverSolid32)->Arg(1024)->Arg(4096);
BENCHMARK(BM_FillRectGreyOpacity128)->Arg(1024)->Arg(4096);
BENCHMARK(BM_PixmanOverSolid8)->Arg(1024)->Arg(4096);

// ---------------------------------------------------------------------------
// The star polygon: 4,000 vertices alternating between two radii around
// the centre, so that a row crosses up to a few thousand edges.

std::vector<RasterPoint> Star(int n, int vertices) {
  std::vector<RasterPoint> p;
  double cx = n / 2.0, cy = n / 2.0, outer = n * 0.48, inner = n * 0.05;
  for (int i = 0; i < vertices; ++i) {
    double a = 2 * M_PI * i / vertices;
    double r = (i & 1) ? inner : outer;
    p.push_back({int32_t(cx + r * std::cos(a)), int32_t(cy + r * std::sin(a))});
  }
  return p;
}

void StarPolygon(benchmark::State& state, int rule) {
  int n = int(state.range(0));
  Target t(RASTER_RGB, n);
  t.Uniform(Rgb(200, 30, 90), rule);
  std::vector<RasterPoint> star = Star(n, 4000);
  for (auto _ : state) {
    RasterPolygon(t.c, t.b, star.data(), int(star.size()));
    benchmark::DoNotOptimize(t.b->bits);
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_StarPolygonEvenOdd(benchmark::State& s) { StarPolygon(s, 0); }
void BM_StarPolygonWinding(benchmark::State& s) { StarPolygon(s, 1); }

struct Cairo {
  cairo_surface_t* surface;
  cairo_t* cr;
  explicit Cairo(int n) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, n, n);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.8, 0.1, 0.35);
  }
  ~Cairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

void CairoStar(benchmark::State& state, cairo_fill_rule_t rule) {
  int n = int(state.range(0));
  Cairo c(n);
  cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(c.cr, rule);
  std::vector<RasterPoint> star = Star(n, 4000);
  for (auto _ : state) {
    cairo_move_to(c.cr, star[0].x + 0.5, star[0].y + 0.5);
    for (size_t i = 1; i < star.size(); ++i) cairo_line_to(c.cr, star[i].x + 0.5, star[i].y + 0.5);
    cairo_close_path(c.cr);
    cairo_fill(c.cr);
    cairo_surface_flush(c.surface);
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_CairoStarEvenOdd(benchmark::State& s) { CairoStar(s, CAIRO_FILL_RULE_EVEN_ODD); }
void BM_CairoStarWinding(benchmark::State& s) { CairoStar(s, CAIRO_FILL_RULE_WINDING); }

BENCHMARK(BM_StarPolygonEvenOdd)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStarEvenOdd)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StarPolygonWinding)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStarWinding)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// 100,000 seeded one-pixel lines, each up to 64 pixels long.

std::vector<RasterPoint> Segments(int n, int count) {
  std::mt19937 rng(111);
  std::uniform_int_distribution<int> at(0, n - 1), d(-32, 32);
  std::vector<RasterPoint> p;
  for (int i = 0; i < count; ++i) {
    RasterPoint a{at(rng), at(rng)};
    RasterPoint b{std::clamp(a.x + d(rng), 0, n - 1), std::clamp(a.y + d(rng), 0, n - 1)};
    p.push_back(a);
    p.push_back(b);
  }
  return p;
}

void Lines(benchmark::State& state, int antialias) {
  int n = int(state.range(0));
  Target t(RASTER_RGB, n);
  ColourRecord colour = Rgb(250, 240, 10);
  RasterSwapSecondColour(nullptr, t.c, &colour);
  t.c->antialias = antialias;
  std::vector<RasterPoint> seg = Segments(n, 100000);
  for (auto _ : state) {
    for (size_t i = 0; i < seg.size(); i += 2) RasterLine(t.c, t.b, &seg[i], &seg[i + 1]);
    benchmark::DoNotOptimize(t.b->bits);
  }
  state.SetItemsProcessed(int64_t(seg.size() / 2) * state.iterations());
}
void BM_Lines(benchmark::State& s) { Lines(s, 0); }
void BM_LinesAntialiased(benchmark::State& s) { Lines(s, 1); }

void CairoLines(benchmark::State& state, cairo_antialias_t aa) {
  int n = int(state.range(0));
  Cairo c(n);
  cairo_set_antialias(c.cr, aa);
  cairo_set_line_width(c.cr, 1.0);
  std::vector<RasterPoint> seg = Segments(n, 100000);
  for (auto _ : state) {
    for (size_t i = 0; i < seg.size(); i += 2) {
      cairo_move_to(c.cr, seg[i].x + 0.5, seg[i].y + 0.5);
      cairo_line_to(c.cr, seg[i + 1].x + 0.5, seg[i + 1].y + 0.5);
      cairo_stroke(c.cr);
    }
    cairo_surface_flush(c.surface);
  }
  state.SetItemsProcessed(int64_t(seg.size() / 2) * state.iterations());
}
void BM_CairoLines(benchmark::State& s) { CairoLines(s, CAIRO_ANTIALIAS_NONE); }
void BM_CairoLinesAntialiased(benchmark::State& s) { CairoLines(s, CAIRO_ANTIALIAS_DEFAULT); }

BENCHMARK(BM_Lines)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoLines)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesAntialiased)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoLinesAntialiased)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Thick polylines of width 10: 200 vertices zig-zagging across the bitmap.

std::vector<RasterPoint> Zigzag(int n) {
  std::mt19937 rng(106);
  std::uniform_int_distribution<int> at(20, n - 21);
  std::vector<RasterPoint> p;
  for (int i = 0; i < 200; ++i) p.push_back({at(rng), at(rng)});
  return p;
}

void Thick(benchmark::State& state, uint32_t join) {
  int n = int(state.range(0));
  Target t(RASTER_RGB, n);
  ColourRecord colour = Rgb(20, 200, 90);
  RasterSwapSecondColour(nullptr, t.c, &colour);
  std::vector<RasterPoint> p = Zigzag(n);
  for (auto _ : state) {
    RasterPolyline(t.c, t.b, p.data(), int(p.size()), 10, join);
    benchmark::DoNotOptimize(t.b->bits);
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_ThickPolylineMitre(benchmark::State& s) { Thick(s, RASTER_JOIN_MITRE); }
void BM_ThickPolylineRound(benchmark::State& s) { Thick(s, RASTER_JOIN_ROUND); }

void CairoThick(benchmark::State& state, cairo_line_join_t join) {
  int n = int(state.range(0));
  Cairo c(n);
  cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(c.cr, 10.0);
  cairo_set_line_join(c.cr, join);
  cairo_set_miter_limit(c.cr, 1000.0);
  std::vector<RasterPoint> p = Zigzag(n);
  for (auto _ : state) {
    cairo_move_to(c.cr, p[0].x + 0.5, p[0].y + 0.5);
    for (size_t i = 1; i < p.size(); ++i) cairo_line_to(c.cr, p[i].x + 0.5, p[i].y + 0.5);
    cairo_stroke(c.cr);
    cairo_surface_flush(c.surface);
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_CairoThickMitre(benchmark::State& s) { CairoThick(s, CAIRO_LINE_JOIN_MITER); }
void BM_CairoThickRound(benchmark::State& s) { CairoThick(s, CAIRO_LINE_JOIN_ROUND); }

BENCHMARK(BM_ThickPolylineMitre)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoThickMitre)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThickPolylineRound)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoThickRound)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

#ifdef KINRA_BENCH_BLEND2D
// ---------------------------------------------------------------------------
// Blend2D: one synchronous context on an XRGB32 image per case.

struct Blend {
  BLImage image;
  BLContext ctx;
  explicit Blend(int n) : image(n, n, BL_FORMAT_XRGB32) {
    BLContextCreateInfo info{};
    info.thread_count = 0;
    ctx.begin(image, info);
    ctx.fill_all(BLRgba32(0xFF404040u));
  }
  ~Blend() { ctx.end(); }
};

void BM_Blend2DFillRectOpacity128(benchmark::State& state) {
  int n = int(state.range(0));
  Blend b(n);
  b.ctx.set_fill_style(BLRgba32(0x80E6780Au));
  for (auto _ : state) {
    b.ctx.fill_rect(BLRectI(0, 0, n, n));
    b.ctx.flush(BL_CONTEXT_FLUSH_SYNC);
  }
  state.SetItemsProcessed(int64_t(n) * n * state.iterations());
}

void Blend2DStar(benchmark::State& state, BLFillRule rule) {
  int n = int(state.range(0));
  Blend b(n);
  b.ctx.set_fill_rule(rule);
  b.ctx.set_fill_style(BLRgba32(0xFFC81E5Au));
  std::vector<RasterPoint> star = Star(n, 4000);
  std::vector<BLPoint> poly;
  for (const RasterPoint& p : star) poly.push_back(BLPoint(p.x + 0.5, p.y + 0.5));
  for (auto _ : state) {
    b.ctx.fill_polygon(poly.data(), poly.size());
    b.ctx.flush(BL_CONTEXT_FLUSH_SYNC);
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_Blend2DStarEvenOdd(benchmark::State& s) { Blend2DStar(s, BL_FILL_RULE_EVEN_ODD); }
void BM_Blend2DStarWinding(benchmark::State& s) { Blend2DStar(s, BL_FILL_RULE_NON_ZERO); }

void BM_Blend2DLinesAntialiased(benchmark::State& state) {
  int n = int(state.range(0));
  Blend b(n);
  b.ctx.set_stroke_width(1.0);
  b.ctx.set_stroke_style(BLRgba32(0xFFFAF00Au));
  std::vector<RasterPoint> seg = Segments(n, 100000);
  for (auto _ : state) {
    for (size_t i = 0; i < seg.size(); i += 2)
      b.ctx.stroke_line(BLPoint(seg[i].x + 0.5, seg[i].y + 0.5), BLPoint(seg[i + 1].x + 0.5, seg[i + 1].y + 0.5));
    b.ctx.flush(BL_CONTEXT_FLUSH_SYNC);
  }
  state.SetItemsProcessed(int64_t(seg.size() / 2) * state.iterations());
}

BENCHMARK(BM_Blend2DFillRectOpacity128)->Arg(1024)->Arg(4096);
BENCHMARK(BM_Blend2DStarEvenOdd)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blend2DStarWinding)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blend2DLinesAntialiased)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
