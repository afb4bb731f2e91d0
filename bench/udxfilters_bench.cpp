// Device filters: a 2,000-node path drawn under a stack of three emulated
// path clips through the clip filter, and a 10,000-point polyline through a
// fish-eye lens; beside cairo clipping the same path to the same three
// paths on an A8 surface.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gdiutils/gdufill.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxlensfx.h"

namespace {

struct Poly {
  std::vector<POINT> p;
  std::vector<BYTE> t;
};

// A closed star of n points about (cx, cy) within radii rmin to rmax.
Poly Star(int n, double cx, double cy, double rmin, double rmax, int wobble) {
  Poly r;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    double rad = (i * wobble) % 2 ? rmax : rmin;
    r.p.push_back({static_cast<LONG>(std::lround(cx + rad * std::cos(a))),
                   static_cast<LONG>(std::lround(cy + rad * std::sin(a)))});
    r.t.push_back(i == 0 ? 0x08 : 0x40);
  }
  r.p.push_back(r.p[0]);
  r.t.push_back(0x48);
  return r;
}

class Sink : public UdxDriver {
 public:
  Sink() : UdxDriver(nullptr) {}
  int32_t QueryCapability(int32_t, const void*) override { return 0; }
  int32_t SetClipPath(const UdxClipRegion*) override { return 202; }
  int32_t DrawPath(const UdxStyle*, int32_t count, const POINT* p, const BYTE*, const RECT*, RECT*) override {
    nodes += count ? p[0].x & 1 : 0;
    return 0;
  }
  int64_t nodes = 0;
};

void BM_ClipFilterThreePathClips(benchmark::State& state) {
  Sink sink;
  UdxClipFilter clip(nullptr, &sink, 1, 45000000);
  Poly clips[3] = {Star(60, 500000, 500000, 300000, 450000, 1), Star(40, 600000, 450000, 250000, 420000, 1),
                   Star(80, 450000, 550000, 280000, 400000, 1)};
  for (auto& c : clips) {
    UdxClipRegion r;
    UdxClipRegionInit(&r);
    r.kind = UDX_CLIP_PATH;
    r.count = static_cast<int32_t>(c.p.size());
    r.points = c.p.data();
    r.types = c.t.data();
    clip.AddClipRegion(&r, 1, 1);
  }
  Poly path = Star(1999, 500000, 500000, 200000, 480000, 7);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  for (auto _ : state)
    benchmark::DoNotOptimize(
        clip.DrawPath(&style, static_cast<int32_t>(path.p.size()), path.p.data(), path.t.data(), nullptr, nullptr));
  clip.SetNext(nullptr);
}
BENCHMARK(BM_ClipFilterThreePathClips)->Unit(benchmark::kMicrosecond);

void BM_FishEyePolyline(benchmark::State& state) {
  Sink sink;
  UdxFishEyeFilter lens(nullptr, &sink, UdxFishEyeParams{500000, 500000, 300000, 100}, 1);
  std::vector<POINT> p;
  std::vector<BYTE> t;
  for (int i = 0; i < 10000; ++i) {
    p.push_back({i * 100, 500000 + static_cast<LONG>(200000 * std::sin(i * 0.01))});
    t.push_back(i ? 0x40 : 0x00);
  }
  for (auto _ : state) benchmark::DoNotOptimize(lens.DrawPath(nullptr, 10000, p.data(), t.data(), nullptr, nullptr));
  lens.SetNext(nullptr);
}
BENCHMARK(BM_FishEyePolyline)->Unit(benchmark::kMicrosecond);

// The anchor: cairo fills the same path clipped by the same three paths on
// an A8 surface of 1,000 by 1,000 pixels (1,000 design units a pixel).
void BM_CairoThreePathClips(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1000, 1000);
  cairo_t* cr = cairo_create(surface);
  Poly clips[3] = {Star(60, 500000, 500000, 300000, 450000, 1), Star(40, 600000, 450000, 250000, 420000, 1),
                   Star(80, 450000, 550000, 280000, 400000, 1)};
  Poly path = Star(1999, 500000, 500000, 200000, 480000, 7);
  auto trace = [&](const Poly& poly) {
    cairo_new_path(cr);
    for (size_t i = 0; i < poly.p.size(); ++i) {
      double x = poly.p[i].x / 1000.0, y = poly.p[i].y / 1000.0;
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
  };
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  for (auto _ : state) {
    cairo_save(cr);
    for (auto& c : clips) {
      trace(c);
      cairo_clip(cr);
    }
    trace(path);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoThreePathClips)->Unit(benchmark::kMicrosecond);

}  // namespace
