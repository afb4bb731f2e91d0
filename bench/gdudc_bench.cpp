// The path renderer on 1024 x 1024 24-bit memory contexts beside cairo's
// image surfaces (antialiasing off; cairo has no 24-bit format, so its
// surface is RGB24 in 32-bit pixels): uniform fills of a 3,900-vertex star
// and of three such stars as one even-odd path, a 1,000-node curved path
// stroked 20 units wide with round joins and caps, plain and dashed, and
// 50-band linear and radial fountains, through a clip region and through
// the XOR method.  Times are per call.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "color/clrmodel.h"
#include "gdiutils/gdudc.h"
#include "platform/gdi/wingdi.h"
#include "suite/runtime/surface.h"

namespace {

// Side in pixels of both the GDI bitmap and the cairo surface. The shapes below are placed with
// literal coordinates around (512, 512), so changing this alone would leave them off centre.
constexpr int kSize = 1024;

BOOL Yes() { return 1; }
int YesInt() { return 1; }

// Installs hooks that only report success, then starts the renderer. The hooks go in before
// GduStartup so that they are in place when it runs.
struct Renderer {
  Renderer() {
    GduServiceHooks hooks{};
    hooks.inkOpen = Yes;
    hooks.inkClose = Yes;
    hooks.bmpOpen = YesInt;
    hooks.bmpClose = YesInt;
    hooks.bmpInitList = YesInt;
    hooks.bmpFreeList = YesInt;
    hooks.fmStartup = Yes;
    hooks.fmShutdown = Yes;
    GduSetServiceHooks(&hooks);
    GduStartup();
  }
};
// The static is built on the first call, so startup runs once however many targets the benchmarks
// create.
Renderer& Started() {
  static Renderer r;
  return r;
}

// Owns a memory DC, its bitmap and the surface wrapped round it. The constructor starts the
// renderer before anything else, and the destructor releases in reverse order of acquisition.
struct Target {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  DrawSurface* surface;
  UdxGdiParams params;
  Target() {
    Started();
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kSize;
    info.bmiHeader.biHeight = kSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A new memory DC holds a one-pixel monochrome bitmap, so the 24-bit section has to be
    // selected before anything is drawn. The old handle is kept for the destructor.
    old = SelectObject(dc, bitmap);
    surface = SurfWrapDC(dc);
    UdxGdiParamsInit(&params, surface, nullptr);
  }
  ~Target() {
    SurfUnwrapDC(surface);
    // GDI does not delete a bitmap properly while it is selected into a DC, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

struct BenchPath {
  std::vector<PathPoint> points;
  std::vector<BYTE> types;
};

// Appends one closed subpath whose vertices alternate between radius 480 and 200, so 3,900
// vertices give 3,901 nodes. An odd count would put two outer vertices side by side at the seam.
// Around (512, 512) the star spans 32 to 992 and stays inside the surface.
void AddStar(BenchPath& p, double cx, double cy, int vertices) {
  for (int i = 0; i < vertices; ++i) {
    double a = i * 2 * M_PI / vertices, r = (i % 2) ? 200 : 480;
    p.points.push_back(PathPoint{LONG(cx + r * std::cos(a)), LONG(cy + r * std::sin(a))});
    p.types.push_back(i == 0 ? (PATH_MOVE | PATH_CLOSED) : PATH_LINE);
  }
  // Repeats this star's first point, not the path's. For the second star of 3,900 the size is
  // 7,801 here, and 7,801 - 3,900 = 3,901 is the index just after the first star. It needs at
  // least one vertex.
  p.points.push_back(p.points[p.points.size() - vertices]);
  p.types.push_back(PATH_LINE | PATH_CLOSED);
}

// One move and 333 curves of three nodes each make 1,000 nodes. No node carries PATH_CLOSED, so
// the path stays open and its ends get caps.
BenchPath Curves() {
  BenchPath p;
  p.points.push_back(PathPoint{40, 512});
  p.types.push_back(PATH_MOVE);
  for (int i = 0; i < 333; ++i) {
    double x = 40 + i * 2.8;
    double y = 512 + 400 * std::sin(i * 0.37);
    // The controls sit 60 above and 60 below the end point, which bends each piece into an S. For
    // i = 0 they are (41, 452) and (42, 572), ending at (42, 512).
    p.points.push_back(PathPoint{LONG(x + 1), LONG(y - 60)});
    p.points.push_back(PathPoint{LONG(x + 2), LONG(y + 60)});
    p.points.push_back(PathPoint{LONG(x + 2.8), LONG(y)});
    p.types.push_back(PATH_CONTROL);
    p.types.push_back(PATH_CONTROL);
    p.types.push_back(PATH_CURVE_END);
  }
  return p;
}

FillRecord Uniform() {
  FillRecord f;
  // Only the type and the colour are written below; clearing first keeps indeterminate bytes out
  // of the record.
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord c = ClrMakeRgb(200, 40, 90);
  ClrRecordStore(&c, f.bytes + 4);
  return f;
}

// Builds a 50-step fountain from red to blue. The second colour lies one FOUNT_COLOUR_ENTRY after
// the first, and everything not set here stays zero.
FillRecord Fountain(int kind) {
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&f, FOUNT_OFF_SUBTYPE, kind);
  FillSetI16(&f, FOUNT_OFF_STEPS, 50);
  FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, 2);
  ColourRecord a = ClrMakeRgb(255, 0, 0), b = ClrMakeRgb(0, 0, 255);
  ClrRecordStore(&a, f.bytes + FOUNT_OFF_COLOURS);
  ClrRecordStore(&b, f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
  return f;
}

// Allocates n colours, fills them with a ramp from red to blue and leaves the handle in out. With
// n = 50 the last entry is (10, 0, 245). Components stay within 0 to 255 up to n = 52. It returns
// 0 when n is below 1 or the allocation fails.
BOOL BandColours(UdxGdiParams*, const FillRecord*, int n, HmHandle* out) {
  void* mem = nullptr;
  if (n < 1 || !HmAllocLock(out, &mem, DWORD(n) * sizeof(ColourRecord))) return 0;
  for (int k = 0; k < n; ++k) static_cast<ColourRecord*>(mem)[k] = ClrMakeRgb(255 - k * 5, 0, k * 5);
  HmUnlock(*out);
  return 1;
}

// Path and target are built outside the timed loop. The clipping mask and the colour source are
// settings that outlive the call, so they are set here and put back afterwards, or the next
// benchmark would inherit them.
void Fill(benchmark::State& state, int stars, int mask, FillRecord fill) {
  Target t;
  GduSetClippingMask(mask);
  GduSetDcFountainColourSource(BandColours);
  BenchPath p;
  for (int s = 0; s < stars; ++s) AddStar(p, 512 + s * 5, 512 - s * 3, 3900);
  RECT reference{0, 0, kSize, kSize};
  for (auto _ : state)
    GduDrawPath(&t.params, int(p.points.size()), p.points.data(), p.types.data(), &fill, nullptr, 0, &reference,
                nullptr);
  GduSetDcFountainColourSource(nullptr);
  GduSetClippingMask(3);
}

void BM_GduStarUniform(benchmark::State& s) { Fill(s, 1, 3, Uniform()); }
void BM_GduThreeStarsUniform(benchmark::State& s) { Fill(s, 3, 3, Uniform()); }
void BM_GduLinearFountainClip(benchmark::State& s) { Fill(s, 1, 3, Fountain(FOUNTAIN_LINEAR)); }
// Differs from the clip variant only in the mask: 0 takes the XOR method, 3 the clip region.
void BM_GduLinearFountainXor(benchmark::State& s) { Fill(s, 1, 0, Fountain(FOUNTAIN_LINEAR)); }
void BM_GduRadialFountainClip(benchmark::State& s) { Fill(s, 1, 3, Fountain(FOUNTAIN_RADIAL)); }
void BM_GduRadialFountainXor(benchmark::State& s) { Fill(s, 1, 0, Fountain(FOUNTAIN_RADIAL)); }

void Stroke(benchmark::State& state, bool dashed) {
  Target t;
  BenchPath p = Curves();
  OutlineRecord o;
  // Gives the whole record defined values first; the assignments after it must follow, since they
  // replace what this call sets.
  OutlineRecordSetNone(&o);
  o.flags = dashed ? OUTLINE_DASHED : OUTLINE_SOLID;
  o.width = 20;
  o.nibStretch = 100;
  o.capStyle = 1;
  o.joinStyle = 1;
  XfSetIdentity(&o.penMatrix);
  o.colour = ClrMakeRgb(0, 0, 0);
  if (dashed) {
    o.dashCount = 2;
    // Dash lengths count in line widths: 3 and 2 at width 20 match the 60 and 40 that CairoStroke
    // passes.
    o.dashes[0] = 3;
    o.dashes[1] = 2;
  }
  for (auto _ : state)
    GduDrawPath(&t.params, int(p.points.size()), p.points.data(), p.types.data(), nullptr, &o, 0, nullptr, nullptr);
}
void BM_GduStrokeRound(benchmark::State& s) { Stroke(s, false); }
void BM_GduStrokeDashed(benchmark::State& s) { Stroke(s, true); }

// ---------------------------------------------------------------------------
// cairo

struct Cairo {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
  // Members are initialised in declaration order, so surface has to stay declared above the
  // context made from it.
  cairo_t* cr = cairo_create(surface);
  Cairo() { cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE); }
  ~Cairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // Replays the nodes as cairo calls. Control nodes emit nothing by themselves; the curve end at i
  // reads them back from i - 2 and i - 1, so two controls must precede it.
  void Path(const BenchPath& p) {
    cairo_new_path(cr);
    for (size_t i = 0; i < p.points.size(); ++i) {
      BYTE t = p.types[i];
      if (PathIsMove(t)) cairo_move_to(cr, p.points[i].x, p.points[i].y);
      else if (PathIsLine(t)) cairo_line_to(cr, p.points[i].x, p.points[i].y);
      else if (PathIsCurveEnd(t))
        cairo_curve_to(cr, p.points[i - 2].x, p.points[i - 2].y, p.points[i - 1].x, p.points[i - 1].y, p.points[i].x,
                       p.points[i].y);
      // A star's move node carries PATH_CLOSED too. Closing there would end the subpath before it
      // had an edge, so only the last node closes it.
      if (t & PATH_CLOSED && !PathIsMove(t)) cairo_close_path(cr);
    }
  }
};

// Takes over the caller's reference to the pattern and drops it at the end; null selects a solid
// colour.
void CairoFill(benchmark::State& state, int stars, cairo_pattern_t* pattern) {
  Cairo c;
  BenchPath p;
  for (int s = 0; s < stars; ++s) AddStar(p, 512 + s * 5, 512 - s * 3, 3900);
  cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
  if (pattern) cairo_set_source(c.cr, pattern);
  else cairo_set_source_rgb(c.cr, 0.8, 0.2, 0.35);
  for (auto _ : state) {
    // cairo_fill clears the current path, so it is rebuilt in each iteration and its construction
    // is part of the measured time.
    c.Path(p);
    cairo_fill(c.cr);
  }
  if (pattern) cairo_pattern_destroy(pattern);
}
// Gives each band two stops of one colour, at its start and just before the next band, so the
// colour jumps instead of blending. Band 10 holds (0.8, 0, 0.2) from 0.2 to just under 0.22.
cairo_pattern_t* Stops(cairo_pattern_t* p) {
  for (int k = 0; k < 50; ++k) {
    cairo_pattern_add_color_stop_rgb(p, k / 50.0, 1 - k / 50.0, 0, k / 50.0);
    cairo_pattern_add_color_stop_rgb(p, (k + 1) / 50.0 - 1e-6, 1 - k / 50.0, 0, k / 50.0);
  }
  return p;
}
void BM_CairoStarUniform(benchmark::State& s) { CairoFill(s, 1, nullptr); }
void BM_CairoThreeStarsUniform(benchmark::State& s) { CairoFill(s, 3, nullptr); }
void BM_CairoLinearFountain(benchmark::State& s) {
  CairoFill(s, 1, Stops(cairo_pattern_create_linear(0, 0, kSize, 0)));
}
void BM_CairoRadialFountain(benchmark::State& s) {
  // The radius 724 is about 512 times the square root of 2, the distance from the centre to a
  // corner.
  CairoFill(s, 1, Stops(cairo_pattern_create_radial(512, 512, 0, 512, 512, 724)));
}

void CairoStroke(benchmark::State& state, bool dashed) {
  Cairo c;
  BenchPath p = Curves();
  cairo_set_source_rgb(c.cr, 0, 0, 0);
  cairo_set_line_width(c.cr, 20);
  cairo_set_line_cap(c.cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(c.cr, CAIRO_LINE_JOIN_ROUND);
  // Cairo takes dash lengths in user units, here pixels, and not in line widths.
  double dashes[2] = {60, 40};
  if (dashed) cairo_set_dash(c.cr, dashes, 2, 0);
  for (auto _ : state) {
    c.Path(p);
    cairo_stroke(c.cr);
  }
}
void BM_CairoStrokeRound(benchmark::State& s) { CairoStroke(s, false); }
void BM_CairoStrokeDashed(benchmark::State& s) { CairoStroke(s, true); }

}  // namespace

BENCHMARK(BM_GduStarUniform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStarUniform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GduThreeStarsUniform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoThreeStarsUniform)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GduStrokeRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStrokeRound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GduStrokeDashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoStrokeDashed)->Unit(benchmark::kMillisecond);
// The clip and XOR rows share the one cairo row registered after them.
BENCHMARK(BM_GduLinearFountainClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GduLinearFountainXor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoLinearFountain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GduRadialFountainClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GduRadialFountainXor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoRadialFountain)->Unit(benchmark::kMillisecond);
