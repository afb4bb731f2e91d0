// Raster drawing beside reference rasterisers: rectangle fills against
// pixman's fill and solid OVER composite, the star polygon under both fill
// rules, seeded one-pixel lines (plain and antialiased) and thick polylines
// against cairo's image surfaces (antialiasing off unless the case is
// antialiased).  Cairo and pixman have no 24-bit format: their RGB cases use
// 32-bit pixels.  Items are pixels for fills, shapes or lines otherwise.
// The rows at the end (BM_Row_*) run ours beside cairo and, built with
// Blend2D (KINRA_BENCH_BLEND2D), beside Blend2D's synchronous context on
// XRGB32, printing ours / theirs for each.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbfill.h"
#include "raster/rbkern.h"

#ifdef KINRA_BENCH_BLEND2D
#include <blend2d/blend2d.h>
#endif

namespace {

// Times drawing calls on bitmaps and surfaces prepared outside the loop, in two styles. The first
// groups register ours and the cairo or pixman counterpart as separate benchmarks under the
// library's clock. The later rows put one closure per rasteriser into Anchors, and RunAnchors
// calls them in turn within each iteration and times each one itself. Star, Segments, Zigzag and
// Ovals produce the same shapes on every call with the same size, which is what makes the sides
// comparable. Nothing is cleared between iterations, so each draw lands on top of the previous
// one.
ColourRecord Rgb(int r, int g, int b) {
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = PAL_TYPE_CUSTOM;
  // The blue component comes first: Rgb(10, 120, 230) stores 230, 120, 10.
  c.c[0] = uint8_t(b);
  c.c[1] = uint8_t(g);
  c.c[2] = uint8_t(r);
  return c;
}

// A square bitmap filled with 0x40 bytes and a context to draw with, both owned here and freed
// together.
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
    // RasterSetFillStyle hands back the style that was installed before, and that one is freed;
    // the new style stays with the context. The callers pass rule 0 for even-odd and 1 for
    // winding.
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
  // pixman_fill counts its stride in 32-bit words, not bytes. A row of 1024 pixels takes 256 words
  // at 8 bits and 1024 words at 32 bits.
  int strideWords = (n * bpp / 8 + 3) / 4;
  std::vector<uint32_t> bits(size_t(strideWords) * n, 0x40404040u);
  for (auto _ : state) {
    // 0x0a78e6 is red 10, green 120, blue 230, the colour that Fill uses.
    pixman_fill(bits.data(), strideWords, bpp, 0, 0, n, n, 0x0a78e6u);
    benchmark::DoNotOptimize(bits.data());
  }
  state.SetItemsProcessed(int64_t(n) * n * state.iterations());
}
void BM_PixmanFill32(benchmark::State& s) { PixmanFill(s, 32); }
void BM_PixmanFill8(benchmark::State& s) { PixmanFill(s, 8); }

void PixmanOverSolid(benchmark::State& state, pixman_format_code_t format, int bpp) {
  int n = int(state.range(0));
  // Image creation wants the stride in bytes, unlike pixman_fill, and as a multiple of four.
  int stride = (n * bpp / 8 + 3) & ~3;
  std::vector<uint8_t> bits(size_t(stride) * n, 0x40);
  pixman_image_t* dst =
      pixman_image_create_bits(format, n, n, reinterpret_cast<uint32_t*>(bits.data()), stride);
  pixman_color_t half{0x0a0a, 0x7878, 0xe6e6, 0x8080};  // premultiplied below
  // Pixman blends premultiplied colours. Halving stands for multiplying by 0x8080 / 0xFFFF, about
  // 0.502, so blue 0xE6E6 becomes 0x7373.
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
  // The outer radius stays below half the size, so every vertex lies inside the bitmap: for n =
  // 1024 the centre is 512 and the reach about 491.
  double cx = n / 2.0, cy = n / 2.0, outer = n * 0.48, inner = n * 0.05;
  for (int i = 0; i < vertices; ++i) {
    double a = 2 * M_PI * i / vertices;
    // Even vertices lie on the outer radius and odd ones on the inner, so each edge runs almost
    // radially and spans many rows.
    double r = (i & 1) ? inner : outer;
    // The cast truncates to whole pixels; with n = 1024 vertex 0 is at 1003.52 and becomes (1003,
    // 512). Cairo and Blend2D get these same rounded points.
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
    // RGB24 takes 32 bits a pixel in cairo, with the top byte unused. The 0.25 grey painted below
    // is about 64 of 255, matching Target's 0x40.
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, n, n);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_paint(cr);
    // The default drawing colour; the row benchmarks that need another one replace it after
    // construction.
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
    // Adding 0.5 moves the integer point to the centre of its pixel, since cairo's whole
    // coordinates fall on pixel corners. The path is rebuilt in every iteration because cairo_fill
    // consumes it.
    cairo_move_to(c.cr, star[0].x + 0.5, star[0].y + 0.5);
    for (size_t i = 1; i < star.size(); ++i) cairo_line_to(c.cr, star[i].x + 0.5, star[i].y + 0.5);
    cairo_close_path(c.cr);
    cairo_fill(c.cr);
    // The flush keeps any drawing that cairo has put off inside the timed loop.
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
  // The fixed seed gives ours and the anchors the same segments, and the same ones again on every
  // run.
  std::mt19937 rng(111);
  std::uniform_int_distribution<int> at(0, n - 1), d(-32, 32);
  std::vector<RasterPoint> p;
  for (int i = 0; i < count; ++i) {
    RasterPoint a{at(rng), at(rng)};
    // The second end lies at most 32 pixels from the first on each axis and is clamped to the
    // bitmap: a.x = 5 with an offset of -20 ends at 0. Ends are stored as neighbours, so readers
    // step by two.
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
  // RasterLine takes no colour argument; the lines are drawn in the colour placed in the context
  // here.
  RasterSwapSecondColour(nullptr, t.c, &colour);
  t.c->antialias = antialias;
  std::vector<RasterPoint> seg = Segments(n, 100000);
  for (auto _ : state) {
    for (size_t i = 0; i < seg.size(); i += 2) RasterLine(t.c, t.b, &seg[i], &seg[i + 1]);
    benchmark::DoNotOptimize(t.b->bits);
  }
  // Two points make one line, so 200,000 points count as 100,000 items.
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
      // Each segment is stroked by itself, matching one RasterLine call per segment; one path with
      // all of them would be a different, merged job.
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
  // Keeps the vertices 20 pixels from each edge, well over half the line width of 10, though the
  // tips of sharp mitres can reach further.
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
  // Cairo turns a mitre into a bevel once the mitre length passes this multiple of the line width.
  // At 1000 that happens only below about 0.11 degrees, so practically all joins stay mitred;
  // round joins ignore it.
  cairo_set_miter_limit(c.cr, 1000.0);
  std::vector<RasterPoint> p = Zigzag(n);
  for (auto _ : state) {
    cairo_move_to(c.cr, p[0].x + 0.5, p[0].y + 0.5);
    // The path is left open, so the polyline has two ends and no join between the last and first
    // vertices.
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

// ---------------------------------------------------------------------------
// The drawing rows beside both anchors in one run: each iteration draws ours,
// then cairo's, then (built with KINRA_BENCH_BLEND2D) Blend2D's, and the
// counters give the best time of each and ours / theirs.  Like for like:
// aliased beside aliased, antialiased beside antialiased, the same sizes,
// shapes and colours.  Cairo and Blend2D draw 32-bit pixels (XRGB), ours
// 24-bit RGB.  Blend2D has no aliased rasteriser: its star is antialiased.

struct Anchors {
  // An empty function means that the rasteriser is absent; blend stays empty unless the Blend2D
  // code assigns it.
  std::function<void()> ours, cairo, blend;
};

// Runs the present closures in turn in each iteration, so that slow changes in machine speed fall
// on all of them alike, and keeps the fastest time of each. Both ours and cairo must be set,
// because their best times are divided without a check.
void RunAnchors(benchmark::State& state, const Anchors& a) {
  using Clock = std::chrono::steady_clock;
  // The huge start value loses to the first real measurement.
  double best[3] = {1e30, 1e30, 1e30};
  // The order fixes the indices used below: 0 is ours, 1 is cairo and 2 is Blend2D.
  const std::function<void()>* run[3] = {&a.ours, &a.cairo, &a.blend};
  // One untimed round warms caches and any lazy setup. The test matters because calling an empty
  // std::function throws.
  for (const auto* r : run)
    if (*r) (*r)();
  for (auto _ : state) {
    double t[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      if (!*run[k]) continue;
      auto t0 = Clock::now();
      (*run[k])();
      t[k] = std::chrono::duration<double>(Clock::now() - t0).count();
      best[k] = std::min(best[k], t[k]);
    }
    // Only our time becomes the benchmark's reported time; the anchors appear in the counters
    // alone. This needs UseManualTime, which ROW adds.
    state.SetIterationTime(t[0]);
  }
  state.counters["ours_ms"] = best[0] * 1e3;
  state.counters["cairo_ms"] = best[1] * 1e3;
  // Below 1 means ours is faster: 3 ms beside 4 ms gives 0.75.
  state.counters["ours/cairo"] = best[0] / best[1];
  if (a.blend) {
    state.counters["blend2d_ms"] = best[2] * 1e3;
    state.counters["ours/blend2d"] = best[0] / best[2];
  }
}

#ifdef KINRA_BENCH_BLEND2D
struct Blend {
  BLImage image;
  BLContext ctx;
  explicit Blend(int n) : image(n, n, BL_FORMAT_XRGB32) {
    BLContextCreateInfo info{};
    // Zero worker threads makes Blend2D render in the calling thread, so its time compares with
    // the single calls on the other sides.
    info.thread_count = 0;
    ctx.begin(image, info);
    ctx.fill_all(BLRgba32(0xFF404040u));
  }
  // Ending the context detaches it from the image before both members are destroyed.
  ~Blend() { ctx.end(); }
  // Waits until all queued drawing is done, so each closure pays for its full work before the
  // clock is read.
  void Sync() { ctx.flush(BL_CONTEXT_FLUSH_SYNC); }
};
#endif

// A 50 % fill of the whole bitmap.
void BM_Row_FillRectOpacity128(benchmark::State& state) {
  int n = int(state.range(0));
  Target t(RASTER_RGB, n);
  RasterSetOpacity(t.c, 128);
  ColourRecord colour = Rgb(10, 120, 230);
  Cairo c(n);
  cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
  // Cairo takes the plain colour with its alpha and premultiplies by itself, unlike the pixman
  // solid above, which is halved by hand.
  cairo_set_source_rgba(c.cr, 10 / 255.0, 120 / 255.0, 230 / 255.0, 128 / 255.0);
  Anchors a;
  a.ours = [&] {
    RasterFillRect(t.c, t.b, 0, 0, n, n, &colour);
    benchmark::DoNotOptimize(t.b->bits);
  };
  a.cairo = [&] {
    cairo_rectangle(c.cr, 0, 0, n, n);
    cairo_fill(c.cr);
    cairo_surface_flush(c.surface);
  };
#ifdef KINRA_BENCH_BLEND2D
  Blend b(n);
  // Alpha 0x80 is 128, and 0A, 78, E6 are 10, 120 and 230, the same colour and weight as on the
  // other two sides.
  b.ctx.set_fill_style(BLRgba32(0x800A78E6u));
  a.blend = [&] {
    b.ctx.fill_rect(BLRectI(0, 0, n, n));
    b.Sync();
  };
#endif
  RunAnchors(state, a);
  state.SetItemsProcessed(int64_t(n) * n * state.iterations());
}

// 10,000 seeded antialiased ellipses of 4 to 64 pixels.
struct Oval {
  // x and y are the centre for the anchors, while w and h are full sizes that they halve to get
  // radii.
  int x, y, w, h;
};
std::vector<Oval> Ovals(int n) {
  std::mt19937 rng(45);
  std::uniform_int_distribution<int> pos(0, n - 1), size(4, 64);
  std::vector<Oval> v;
  // Braces evaluate from left to right, so the generator is drawn in the fixed order x, y, w, h.
  // Centres may fall on the border, which leaves part of an oval outside the bitmap.
  for (int i = 0; i < 10000; ++i) v.push_back({pos(rng), pos(rng), size(rng), size(rng)});
  return v;
}

void BM_Row_EllipsesAntialiased(benchmark::State& state) {
  int n = int(state.range(0));
  Target t(RASTER_RGB, n);
  t.Uniform(Rgb(205, 25, 90), 0);
  t.c->antialias = 1;
  std::vector<Oval> ovals = Ovals(n);
  Cairo c(n);
  cairo_set_source_rgb(c.cr, 205 / 255.0, 25 / 255.0, 90 / 255.0);
  Anchors a;
  a.ours = [&] {
    for (const Oval& o : ovals) {
      // RasterEllipse takes only a size; the place comes from the context, so it must be set
      // before each call.
      t.c->position = {o.x, o.y};
      RasterEllipse(t.c, t.b, o.w, o.h);
    }
    benchmark::DoNotOptimize(t.b->bits);
  };
  a.cairo = [&] {
    for (const Oval& o : ovals) {
      // A unit circle is scaled to the radii, so w = 64, h = 4 gives 32 and 2. Restoring before
      // the fill resets the scale for the next oval but keeps the path, which cairo has already
      // transformed.
      cairo_save(c.cr);
      cairo_translate(c.cr, o.x + 0.5, o.y + 0.5);
      cairo_scale(c.cr, o.w / 2.0, o.h / 2.0);
      cairo_arc(c.cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(c.cr);
      cairo_fill(c.cr);
    }
    cairo_surface_flush(c.surface);
  };
#ifdef KINRA_BENCH_BLEND2D
  Blend b(n);
  // The hexadecimal form of 205, 25, 90 at full alpha.
  b.ctx.set_fill_style(BLRgba32(0xFFCD195Au));
  a.blend = [&] {
    for (const Oval& o : ovals) b.ctx.fill_ellipse(o.x + 0.5, o.y + 0.5, o.w / 2.0, o.h / 2.0);
    b.Sync();
  };
#endif
  RunAnchors(state, a);
  state.SetItemsProcessed(int64_t(ovals.size()) * state.iterations());
}

// 100,000 seeded antialiased lines of width 1, up to 64 pixels long.
void BM_Row_LinesAntialiased(benchmark::State& state) {
  int n = int(state.range(0));
  Target t(RASTER_RGB, n);
  ColourRecord colour = Rgb(250, 240, 10);
  RasterSwapSecondColour(nullptr, t.c, &colour);
  t.c->antialias = 1;
  std::vector<RasterPoint> seg = Segments(n, 100000);
  Cairo c(n);
  cairo_set_source_rgb(c.cr, 250 / 255.0, 240 / 255.0, 10 / 255.0);
  cairo_set_line_width(c.cr, 1.0);
  Anchors a;
  a.ours = [&] {
    for (size_t i = 0; i < seg.size(); i += 2) RasterLine(t.c, t.b, &seg[i], &seg[i + 1]);
    benchmark::DoNotOptimize(t.b->bits);
  };
  a.cairo = [&] {
    for (size_t i = 0; i < seg.size(); i += 2) {
      cairo_move_to(c.cr, seg[i].x + 0.5, seg[i].y + 0.5);
      cairo_line_to(c.cr, seg[i + 1].x + 0.5, seg[i + 1].y + 0.5);
      cairo_stroke(c.cr);
    }
    cairo_surface_flush(c.surface);
  };
#ifdef KINRA_BENCH_BLEND2D
  Blend b(n);
  b.ctx.set_stroke_width(1.0);
  // The hexadecimal form of 250, 240, 10 at full alpha.
  b.ctx.set_stroke_style(BLRgba32(0xFFFAF00Au));
  a.blend = [&] {
    for (size_t i = 0; i < seg.size(); i += 2)
      b.ctx.stroke_line(BLPoint(seg[i].x + 0.5, seg[i].y + 0.5),
                        BLPoint(seg[i + 1].x + 0.5, seg[i + 1].y + 0.5));
    b.Sync();
  };
#endif
  RunAnchors(state, a);
  state.SetItemsProcessed(int64_t(seg.size() / 2) * state.iterations());
}

// The 4,000-vertex star, aliased (ours and cairo) under either rule.
void StarRow(benchmark::State& state, int rule) {
  int n = int(state.range(0));
  Target t(RASTER_RGB, n);
  t.Uniform(Rgb(200, 30, 90), rule);
  std::vector<RasterPoint> star = Star(n, 4000);
  Cairo c(n);
  cairo_set_source_rgb(c.cr, 200 / 255.0, 30 / 255.0, 90 / 255.0);
  cairo_set_antialias(c.cr, CAIRO_ANTIALIAS_NONE);
  // Carries the 0 and 1 of the rule argument over to cairo's names, as the Blend2D part does, so
  // all sides fill the same inner regions.
  cairo_set_fill_rule(c.cr, rule ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  Anchors a;
  a.ours = [&] {
    RasterPolygon(t.c, t.b, star.data(), int(star.size()));
    benchmark::DoNotOptimize(t.b->bits);
  };
  a.cairo = [&] {
    cairo_move_to(c.cr, star[0].x + 0.5, star[0].y + 0.5);
    for (size_t i = 1; i < star.size(); ++i) cairo_line_to(c.cr, star[i].x + 0.5, star[i].y + 0.5);
    cairo_close_path(c.cr);
    cairo_fill(c.cr);
    cairo_surface_flush(c.surface);
  };
#ifdef KINRA_BENCH_BLEND2D
  Blend b(n);
  b.ctx.set_fill_rule(rule ? BL_FILL_RULE_NON_ZERO : BL_FILL_RULE_EVEN_ODD);
  b.ctx.set_fill_style(BLRgba32(0xFFC81E5Au));
  // The points are converted once outside the timing, whereas cairo's closure has to rebuild its
  // path in every iteration.
  std::vector<BLPoint> poly;
  for (const RasterPoint& p : star) poly.push_back(BLPoint(p.x + 0.5, p.y + 0.5));
  a.blend = [&] {
    b.ctx.fill_polygon(poly.data(), poly.size());
    b.Sync();
  };
#endif
  RunAnchors(state, a);
  state.SetItemsProcessed(state.iterations());
}
void BM_Row_StarEvenOdd(benchmark::State& s) { StarRow(s, 0); }
void BM_Row_StarWinding(benchmark::State& s) { StarRow(s, 1); }

// One colour along every row through a weight row rising 0, 1, ... 255, 0,
// ... (the colour kernel of a coverage span); the anchors fill each row
// through an 8-bit mask row.
void BM_Row_ColourSpanWeighted(benchmark::State& state) {
  int n = int(state.range(0));
  RasterBitmap* bitmap = RasterCreateBitmap(RASTER_RGB, n, n, 0, 0);
  RasterFillBits(bitmap, 40);
  std::vector<uint8_t> weights(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) weights[size_t(i)] = uint8_t(i);
  ColourRecord colour = Rgb(220, 150, 30);
  // The kernel is chosen once for this bitmap and weight row, so the timing covers the row loop
  // and not the selection.
  ColourKernelFn kernel = RasterSelectColourKernel(nullptr, bitmap, weights.data());
  Cairo c(n);
  cairo_set_source_rgb(c.cr, 220 / 255.0, 150 / 255.0, 30 / 255.0);
  cairo_surface_t* row = cairo_image_surface_create(CAIRO_FORMAT_A8, n, 1);
  // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards,
  // or it may go on using stale contents.
  cairo_surface_flush(row);
  std::memcpy(cairo_image_surface_get_data(row), weights.data(), size_t(n));
  cairo_surface_mark_dirty(row);
  Anchors a;
  a.ours = [&] {
    for (int y = 0; y < n; ++y)
      kernel(RasterPixelAddress(bitmap, 0, y), 0, &colour, weights.data(), nullptr, 255, uint32_t(n), 0);
    benchmark::DoNotOptimize(bitmap->bits);
  };
  a.cairo = [&] {
    // The mask surface is placed at (0, y); being one row high, it touches only that row.
    for (int y = 0; y < n; ++y) cairo_mask_surface(c.cr, row, 0, y);
    cairo_surface_flush(c.surface);
  };
#ifdef KINRA_BENCH_BLEND2D
  Blend b(n);
  BLImage mask(n, 1, BL_FORMAT_A8);
  {
    BLImageData data;
    // make_mutable provides a writable pixel pointer. With a single row, the stride plays no part
    // in the copy.
    mask.make_mutable(&data);
    std::memcpy(data.pixel_data, weights.data(), size_t(n));
  }
  b.ctx.set_fill_style(BLRgba32(0xFFDC961Eu));
  a.blend = [&] {
    for (int y = 0; y < n; ++y) b.ctx.fill_mask(BLPointI(0, y), mask);
    b.Sync();
  };
#endif
  RunAnchors(state, a);
  // The closures refer to row and bitmap by reference, so both are released only after RunAnchors
  // returns.
  cairo_surface_destroy(row);
  RasterFreeBitmap(bitmap);
  state.SetItemsProcessed(int64_t(n) * n * state.iterations());
}

// Merge 0 at opacity 128: a whole bitmap blended over another at half
// weight.
void BM_Row_Merge0Opacity128(benchmark::State& state) {
  int n = int(state.range(0));
  RasterBitmap* dst = RasterCreateBitmap(RASTER_RGB, n, n, 0, 0);
  RasterBitmap* src = RasterCreateBitmap(RASTER_RGB, n, n, 0, 0);
  for (uint32_t i = 0; i < src->imageSize; ++i) src->bits[i] = uint8_t(i * 31 + 7);
  for (uint32_t i = 0; i < dst->imageSize; ++i) dst->bits[i] = uint8_t(i * 17 + 3);
  RasterContext* ctx = RasterCreateContext();
  ctx->mergeMode = 0;
  ctx->opacity = 128;
  Cairo c(n);
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, n, n);
  {
    cairo_surface_flush(picture);
    uint8_t* p = cairo_image_surface_get_data(picture);
    // Covers whole strides, including any padding and the unused byte of each 32-bit pixel, which
    // RGB24 ignores.
    size_t bytes = size_t(cairo_image_surface_get_stride(picture)) * n;
    for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t(i * 31 + 7);
    cairo_surface_mark_dirty(picture);
  }
  // Replaces the solid colour set by the Cairo constructor, so the paint below takes its pixels
  // from the picture.
  cairo_set_source_surface(c.cr, picture, 0, 0);
  Anchors a;
  a.ours = [&] {
    RasterBlit(ctx, dst, 0, 0, n, n, src, 0, 0, n, n, RASTER_OP_COPY);
    benchmark::DoNotOptimize(dst->bits);
  };
  a.cairo = [&] {
    // 128 / 255, about 0.502, is the same weight as opacity 128 in our context; Blend2D gets it as
    // its global alpha.
    cairo_paint_with_alpha(c.cr, 128 / 255.0);
    cairo_surface_flush(c.surface);
  };
#ifdef KINRA_BENCH_BLEND2D
  Blend b(n);
  BLImage image(n, n, BL_FORMAT_XRGB32);
  {
    BLImageData data;
    image.make_mutable(&data);
    uint8_t* p = static_cast<uint8_t*>(data.pixel_data);
    size_t bytes = size_t(data.stride) * n;
    for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t(i * 31 + 7);
  }
  b.ctx.set_global_alpha(128 / 255.0);
  a.blend = [&] {
    b.ctx.blit_image(BLPointI(0, 0), image);
    b.Sync();
  };
#endif
  RunAnchors(state, a);
  // Cairo holds its own reference to the picture as the current source, so dropping ours here does
  // not pull it from under c.
  cairo_surface_destroy(picture);
  RasterFreeContext(ctx);
  RasterFreeBitmap(src);
  RasterFreeBitmap(dst);
  state.SetItemsProcessed(int64_t(n) * n * state.iterations());
}

// Manual time goes with the SetIterationTime call in RunAnchors; the library's own clock would add
// up all the rasterisers.
#define ROW ->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Row_FillRectOpacity128)->Arg(1024)->Arg(4096) ROW;
BENCHMARK(BM_Row_EllipsesAntialiased)->Arg(1024)->Arg(4096) ROW;
BENCHMARK(BM_Row_LinesAntialiased)->Arg(1024)->Arg(4096) ROW;
BENCHMARK(BM_Row_StarEvenOdd)->Arg(1024)->Arg(4096) ROW;
BENCHMARK(BM_Row_StarWinding)->Arg(1024)->Arg(4096) ROW;
BENCHMARK(BM_Row_ColourSpanWeighted)->Arg(4096)->Arg(512) ROW;
BENCHMARK(BM_Row_Merge0Opacity128)->Arg(4096)->Arg(512) ROW;
#undef ROW

}  // namespace
