// Drawing devices that make pictures: 10,000 random filled and stroked paths
// of 20 cubic segments into a 2,000 x 2,000 RGB raster device and through the
// GDI device on a memory context, beside cairo filling and stroking the
// same paths into an image surface (ms per 1,000 paths); glyph runs of
// 1,000 characters at 12 pt and 72 pt through the glyph-run renderer.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/beside.h"
#include "color/palctx.h"
#include "fontman/fmfaces.h"
#include "fontman/fontman.h"
#include "gdiutils/gdudc.h"
#include "gdiutils/gdufill.h"
#include "platform/gdi/wingdi.h"
#include "raster/rbbitmap.h"
#include "suite/runtime/surface.h"
#include "udxutils/gduglyphs.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxgdidev.h"

namespace {

constexpr int kSize = 2000;
constexpr int kUnit = 10;  // logical units a pixel
// The whole set is one run of about half a minute beside cairo, so the
// path benchmarks time one iteration after the warm-up.
constexpr int kPaths = 10000;

struct Curve {
  std::vector<POINT> p;
  std::vector<BYTE> t;
};

// Closed paths of 20 cubic segments within a 300-pixel box each.
std::vector<Curve> Paths(int n) {
  std::mt19937 rng(51);
  std::uniform_int_distribution<int> where(0, (kSize - 300) * kUnit), step(0, 300 * kUnit);
  std::vector<Curve> out(n);
  for (Curve& c : out) {
    const int ox = where(rng), oy = where(rng);
    POINT first{ox + step(rng), oy + step(rng)};
    c.p.push_back(first);
    c.t.push_back(0x0A);
    for (int s = 0; s < 20; ++s) {
      c.p.push_back({ox + step(rng), oy + step(rng)});
      c.t.push_back(0xC0);
      c.p.push_back({ox + step(rng), oy + step(rng)});
      c.t.push_back(0xC0);
      c.p.push_back(s == 19 ? first : POINT{ox + step(rng), oy + step(rng)});
      c.t.push_back(s == 19 ? 0x88 : 0x80);
    }
  }
  return out;
}

FillRecord Uniform(int r, int g, int b) {
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  const ColourRecord c = ClrMakeRgb(r, g, b);
  ClrRecordStore(&c, fill.bytes + 4);
  return fill;
}

OutlineRecord Thin() {
  OutlineRecord o{};
  o.flags = OUTLINE_SOLID;
  o.colour = ClrMakeRgb(0, 0, 0);
  o.nibStretch = 100;
  XfSetIdentity(&o.penMatrix);
  return o;
}

void DrawAll(UdxDeviceHandle* h, const std::vector<Curve>& paths) {
  FillRecord fill = Uniform(200, 40, 40);
  OutlineRecord outline = Thin();
  UdxStyle style{&fill, &outline, nullptr, 0, 0};
  const RECT bounds{0, kSize * kUnit, kSize * kUnit, 0};
  for (const Curve& c : paths) UdxDrawPath(h, &style, int(c.p.size()), c.p.data(), c.t.data(), &bounds, nullptr);
}

void Cairo(cairo_t* cr, const std::vector<Curve>& paths) {
  for (const Curve& c : paths) {
    auto x = [](LONG v) { return double(v) / kUnit; };
    auto y = [](LONG v) { return kSize - double(v) / kUnit; };
    cairo_move_to(cr, x(c.p[0].x), y(c.p[0].y));
    for (size_t i = 1; i + 2 < c.p.size(); i += 3)
      cairo_curve_to(cr, x(c.p[i].x), y(c.p[i].y), x(c.p[i + 1].x), y(c.p[i + 1].y), x(c.p[i + 2].x),
                     y(c.p[i + 2].y));
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 200 / 255.0, 40 / 255.0, 40 / 255.0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
}

BOOL Yes() { return TRUE; }
int YesInt() { return 1; }

// The path renderer with the real font manager and stand-ins for the ink
// catalogue and the picture list, started through the device layer.
struct Started {
  Started() {
    GduServiceHooks hooks{};
    hooks.inkOpen = Yes;
    hooks.inkClose = Yes;
    hooks.bmpOpen = YesInt;
    hooks.bmpClose = YesInt;
    hooks.bmpInitList = YesInt;
    hooks.bmpFreeList = YesInt;
    GduSetServiceHooks(&hooks);
    UdxStartup();
  }
  ~Started() { UdxShutdown(); }
};

void BM_RasterDevicePaths_BesideCairo(benchmark::State& state) {
  Started started;
  const std::vector<Curve> paths = Paths(kPaths);
  UdxRasterParams p{};
  p.create = 1;
  p.kind = 4;
  p.width = p.height = kSize;
  p.xResolution = p.yResolution = 254;
  p.right = p.top = kSize * kUnit - 1;
  p.fountainSteps = 50;
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
  cairo_t* cr = cairo_create(s);
  // The raster device fills and strokes aliased: cairo does the same work.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  const BesideTimes best = RunBeside(state, [&] { DrawAll(h, paths); }, [&] { Cairo(cr, paths); });
  state.counters["ms_per_1000_paths"] = best.ours * 1000 * 1000 / kPaths;
  state.counters["cairo_ms_per_1000_paths"] = best.anchor * 1000 * 1000 / kPaths;
  state.counters["ratio"] = best.ours / best.anchor;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  UdxDestroyDevice(h);
  RasterFreeBitmap(p.bitmap);
}
BENCHMARK(BM_RasterDevicePaths_BesideCairo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A 24-bit memory context, y up, kUnit logical units a pixel.
struct Memory {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  DrawSurface* surface;
  Memory() {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kSize;
    info.bmiHeader.biHeight = -kSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    surface = SurfWrapDC(dc);
    SurfSetMapMode(surface, MM_ANISOTROPIC);
    SurfSetWindowExt(surface, kSize * kUnit, kSize * kUnit, nullptr);
    SurfSetViewportExt(surface, kSize, -kSize, nullptr);
    SurfSetViewportOrg(surface, 0, kSize, nullptr);
  }
  ~Memory() {
    SurfUnwrapDC(surface);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

void BM_GdiDevicePaths_BesideCairo(benchmark::State& state) {
  Started started;
  const std::vector<Curve> paths = Paths(kPaths);
  Memory m;
  PaletteContext* colours = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
  UdxGdiParams gp{};
  UdxGdiParamsInit(&gp, m.surface, colours);
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &gp);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
  cairo_t* cr = cairo_create(s);
  const BesideTimes best = RunBeside(state, [&] { DrawAll(h, paths); }, [&] { Cairo(cr, paths); });
  state.counters["ms_per_1000_paths"] = best.ours * 1000 * 1000 / kPaths;
  state.counters["cairo_ms_per_1000_paths"] = best.anchor * 1000 * 1000 / kPaths;
  state.counters["ratio"] = best.ours / best.anchor;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  UdxDestroyDevice(h);
  PalCloseContext(colours);
}
BENCHMARK(BM_GdiDevicePaths_BesideCairo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,000 characters in lines across the picture, beside cairo showing the
// same text with its toy font interface; the glyphs land within the picture.
void GlyphRuns(benchmark::State& state) {
  Started started;
  const int points = int(state.range(0));
  Memory m;
  PaletteContext* colours = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
  UdxGdiParams gp{};
  UdxGdiParamsInit(&gp, m.surface, colours);
  // One point a pixel (72 dpi): every one of the 1,000 glyphs lands inside
  // the picture at both sizes, so both sides draw every glyph.
  const int size = points * kUnit;
  FontHandle font = FmSelectFace(m.surface, FmFindFaceExact("DejaVu Sans"), FM_STYLE_REGULAR, size, nullptr, 0, FALSE);
  UdxCharSettings settings{};
  settings.size = size;
  std::vector<uint16_t> codes(1000);
  std::vector<POINT> at(1000);
  const int advance = size / 2, perLine = std::max(1, kSize * kUnit / advance);
  for (int i = 0; i < 1000; ++i) {
    codes[i] = uint16_t('a' + i % 26);
    at[i] = POINT{(i % perLine) * advance, kSize * kUnit - (1 + i / perLine) * size};
  }
  FillRecord fill = Uniform(0, 0, 0);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
  cairo_t* cr = cairo_create(s);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, double(size) / kUnit);
  const BesideTimes best = RunBeside(
      state,
      [&] {
        GduDrawGlyphs(&gp, font, &settings, codes.data(), 1000, at.data(), nullptr, nullptr, &fill, nullptr, 0,
                      nullptr, nullptr);
      },
      [&] {
        char one[2] = {0, 0};
        for (int i = 0; i < 1000; ++i) {
          one[0] = char(codes[i]);
          cairo_move_to(cr, double(at[i].x) / kUnit, kSize - double(at[i].y) / kUnit);
          cairo_show_text(cr, one);
        }
      });
  state.counters["ms_per_1000_chars"] = best.ours * 1000;
  state.counters["cairo_ms_per_1000_chars"] = best.anchor * 1000;
  state.counters["ratio"] = best.ours / best.anchor;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  FmReleaseFont(font);
  PalCloseContext(colours);
}
BENCHMARK(GlyphRuns)->Arg(12)->Arg(72)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
