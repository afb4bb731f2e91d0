// The device layer's path work: polygons of random cubic curves at two
// quality levels, and the outline stroker on a dashed thick polyline with
// round joins, beside cairo stroking the same polyline to an A8 surface.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstring>
#include <random>
#include <vector>

#include "gdiutils/gdufill.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxstroke.h"

namespace {

// A device that takes the stroker's output and keeps nothing.
class Sink : public UdxDevice {
 public:
  int64_t points = 0;
  // The comma expression adds the vertex count and then returns 0, so the total depends on the
  // stroker's whole output while no vertex is stored.
  int32_t FillPolygons(const POINT*, int32_t n, const ColourRecord*) override { return points += n, 0; }
  int32_t StrokePolyline(const POINT*, int32_t n, const ColourRecord*) override { return points += n, 0; }
  // Device and design units are the same here, so a plain copy is the whole mapping. memcpy needs
  // a and b not to overlap.
  void ToDevice(int32_t n, const POINT* a, POINT* b) override { std::memcpy(b, a, sizeof(POINT) * n); }
  void FromDevice(int32_t n, const POINT* a, POINT* b) override { std::memcpy(b, a, sizeof(POINT) * n); }
  int32_t GetThinLineLimit() override { return 8; }
};

// The fixed seed gives both quality levels the same path: one start node and 1,000 curves of three
// nodes, 3,001 entries in each vector.
void RandomCurves(std::vector<POINT>* p, std::vector<BYTE>* t) {
  std::mt19937 rng(49);
  std::uniform_int_distribution<int> d(0, 100000);
  p->push_back({d(rng), d(rng)});
  t->push_back(0x00);
  for (int i = 0; i < 1000; ++i) {
    for (int k = 0; k < 3; ++k) {
      p->push_back({d(rng), d(rng)});
      // A curve is two control nodes (0xC0) followed by its end node (0x80).
      t->push_back(k == 2 ? 0x80 : 0xC0);
    }
  }
  // The last end node becomes 0x80 | 0x08 = 0x88, which closes the figure.
  t->back() |= 0x08;
}

void BM_PathToPolygons(benchmark::State& state) {
  std::vector<POINT> p;
  std::vector<BYTE> t;
  RandomCurves(&p, &t);
  // Both buffers have the library's full size and are allocated outside the loop, so allocation is
  // not timed.
  std::vector<POINT> out(kUdxPolygonTotal);
  std::vector<int32_t> counts(kUdxPolygonCounts);
  UdxPolygonOutput o{out.data(), counts.data(), 0, 0, nullptr, 0};
  for (auto _ : state) {
    UdxPathToPolygons(nullptr, t.data(), p.data(), static_cast<int32_t>(p.size()), static_cast<int32_t>(state.range(0)),
                      &o);
    benchmark::DoNotOptimize(o.pointCount);
  }
}
BENCHMARK(BM_PathToPolygons)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

std::vector<POINT> Zigzag() {
  std::vector<POINT> p(2000);
  // For example i = 3 gives (1500, 2300). The largest y is 2600, at i = 13, so the cairo side
  // stays within 10 to 20.4 of its 40 rows.
  for (int i = 0; i < 2000; ++i) p[i] = {i * 500, (i % 2) * 2000 + (i % 7) * 100};
  return p;
}

void BM_StrokeOutline(benchmark::State& state) {
  std::vector<POINT> p = Zigzag();
  std::vector<BYTE> t(p.size(), 0x40);
  t[0] = 0x00;
  OutlineRecord o;
  // Zeroing the record first gives the fields not set below, such as the colour, a defined value.
  std::memset(&o, 0, sizeof o);
  o.flags = OUTLINE_DASHED;
  o.capStyle = 1;
  o.joinStyle = 1;
  o.width = 300;
  o.nibStretch = 100;
  o.dashCount = 2;
  o.dashes[0] = 4;
  o.dashes[1] = 2;
  Sink sink;
  for (auto _ : state) {
    UdxStrokeOutline(&sink, t.data(), p.data(), static_cast<int32_t>(p.size()), &o, 1, 45000000);
    benchmark::DoNotOptimize(sink.points);
  }
}
BENCHMARK(BM_StrokeOutline)->Unit(benchmark::kMicrosecond);

// The same polyline, scaled by 1/250 into a 4,000 x 40 A8 surface.
void BM_CairoStroke(benchmark::State& state) {
  std::vector<POINT> p = Zigzag();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 4000, 40);
  cairo_t* cr = cairo_create(s);
  // The pen is 300 / 250 = 1.2 pixels wide and the dashes count in pen widths, giving 4.8 on and
  // 2.4 off.
  double dashes[2] = {4 * 1.2, 2 * 1.2};
  for (auto _ : state) {
    // cairo_stroke consumes the path, so it is traced again in each iteration and that tracing is
    // timed too.
    cairo_new_path(cr);
    for (size_t i = 0; i < p.size(); ++i) {
      double x = p[i].x / 250.0, y = p[i].y / 250.0 + 10;
      if (i == 0) cairo_move_to(cr, x, y);
      else cairo_line_to(cr, x, y);
    }
    cairo_set_line_width(cr, 1.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_dash(cr, dashes, 2, 0);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_CairoStroke)->Unit(benchmark::kMicrosecond);

}  // namespace
