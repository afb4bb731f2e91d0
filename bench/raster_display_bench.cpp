// Bitmaps on device contexts: RasterDrawBitmapToDC beside one plain
// StretchDIBits of the same bitmap (the floor), RasterPaintView of a full-HD
// window on an 8-bit screen, and a turned picture through ImgRenderToDCEx.
// Mpixel/s of destination pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/beside.h"
#include "color/clrcms.h"
#include "color/palmain.h"
#include "platform/gdi/wingdi.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdisplay.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"
#include "suite/runtime/surface.h"

namespace {

// Draws a synthetic RGB picture into a memory device context and reports destination pixels per
// second. Every benchmark first sets the screen format, then creates the display, the picture and
// a Memory target of the same depth, so the drawing code meets a matching screen and bitmap. The
// scaling cases run through RunBeside with manual time, while the view and turned-picture cases
// use the library's clock. Fixed iteration counts bound the run time of these large frames.
RasterBitmap* Picture(int w, int h) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, w, h, 0, 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b->bits + static_cast<size_t>(y) * b->stride;
    for (int x = 0; x < w; ++x) {
      // The casts keep the low 8 bits, so the ramps repeat every 256 pixels: x = 300, y = 5 stores
      // 44, 5 and 41.
      row[3 * x] = static_cast<uint8_t>(x);
      row[3 * x + 1] = static_cast<uint8_t>(y);
      row[3 * x + 2] = static_cast<uint8_t>(x ^ y);
    }
  }
  return b;
}

struct Memory {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Memory(int w, int h, int bits) {
    dc = CreateCompatibleDC(nullptr);
    // BITMAPINFO declares a single colour entry, so the block is sized for the header and a full
    // 256-entry table, 40 + 1024 bytes. The vector zeroes it, which leaves the compression field
    // at BI_RGB.
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = w;
    info->bmiHeader.biHeight = h;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bits);
    // Only an 8-bit target reads a colour table; it gets a grey ramp in which index i is grey
    // level i.
    for (int i = 0; bits == 8 && i < 256; ++i)
      info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &p, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Memory() {
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a device context.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// Destination size for a ratio of n:d.
void DrawToDC(benchmark::State& state, int screenBits, int n, int d) {
  // Integer division drops the remainder: 3:2 gives 6000 x 4500, and 1:7 gives 571 x 428.
  const int sw = 4000, sh = 3000, dw = sw * n / d, dh = sh * n / d;
  GdiSetScreenFormat(1920, 1080, screenBits);
  RasterDisplay* display = RasterCreateDisplay();
  RasterBitmap* b = Picture(sw, sh);
  Memory target(dw, dh, screenBits);
  // Describes the picture's own bits to StretchDIBits: 24-bit rows of 12000 bytes, bottom-up
  // because the height is positive.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = sw;
  info.bmiHeader.biHeight = sh;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  // The corners are inclusive here, hence the - 1, while StretchDIBits below takes the plain width
  // and height.
  const RECT dest{0, 0, dw - 1, dh - 1};
  // One untimed draw shows whether the call works at all, so a failure is reported as an error and
  // not as a very fast time.
  if (!RasterDrawBitmapToDC(display, target.dc, b, &dest, nullptr)) state.SkipWithError("not drawn");
  const BesideTimes t = RunBeside(
      state, [&] { RasterDrawBitmapToDC(display, target.dc, b, &dest, nullptr); },
      [&] { StretchDIBits(target.dc, 0, 0, dw, dh, 0, 0, sw, sh, b->bits, &info, DIB_RGB_COLORS, SRCCOPY); });
  // Uses the best time, not the mean: 12,000,000 pixels in 10 ms come to 1200.
  state.counters["Mpixel_per_s"] = static_cast<double>(dw) * dh / t.ours / 1e6;
  state.counters["best_ms"] = t.ours * 1e3;
  state.counters["anchor_ms"] = t.anchor * 1e3;
  state.counters["ratio"] = t.ours / t.anchor;
  RasterFreeBitmap(b);
  RasterFreeDisplay(display);
}

void BM_DrawBitmapToDC_24_1to1(benchmark::State& s) { DrawToDC(s, 24, 1, 1); }
void BM_DrawBitmapToDC_24_3to2(benchmark::State& s) { DrawToDC(s, 24, 3, 2); }
void BM_DrawBitmapToDC_24_1to7(benchmark::State& s) { DrawToDC(s, 24, 1, 7); }
void BM_DrawBitmapToDC_8_1to1(benchmark::State& s) { DrawToDC(s, 8, 1, 1); }
void BM_DrawBitmapToDC_8_3to2(benchmark::State& s) { DrawToDC(s, 8, 3, 2); }
void BM_DrawBitmapToDC_8_1to7(benchmark::State& s) { DrawToDC(s, 8, 1, 7); }
BENCHMARK(BM_DrawBitmapToDC_24_1to1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawBitmapToDC_24_3to2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DrawBitmapToDC_24_1to7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawBitmapToDC_8_1to1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawBitmapToDC_8_3to2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DrawBitmapToDC_8_1to7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaintView_8bit(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  GdiSetScreenFormat(1920, 1080, 8);
  RasterDisplay* display = RasterCreateDisplay();
  RasterSetDisplayHalftone(display, mode);
  RasterBitmap* b = Picture(1920, 1080);
  Memory target(1920, 1080, 8);
  RasterContext* c = RasterCreateContext();
  RasterSetMapping(c, 1, 1, 1, -1);
  // 1079 is the last of the 1080 rows; it goes together with the -1 in the mapping, which turns
  // the y axis over.
  RasterPoint logical{0, 0}, origin{0, 1079};
  RasterSetLogicalOrigin(nullptr, c, &logical);
  RasterSetBitmapOrigin(nullptr, c, &origin);
  if (!RasterPaintView(display, c, target.dc, 0, 0, 1920, 1080, b)) state.SkipWithError("not drawn");
  for (auto _ : state) RasterPaintView(display, c, target.dc, 0, 0, 1920, 1080, b);
  // The value is for one iteration; the flag makes the library multiply it by the iteration count
  // before dividing by the time.
  state.counters["Mpixel_per_s"] =
      benchmark::Counter(1920.0 * 1080.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  RasterFreeContext(c);
  RasterFreeBitmap(b);
  RasterFreeDisplay(display);
}
BENCHMARK(BM_PaintView_8bit)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenderTurnedPicture(benchmark::State& state) {
  GdiSetScreenFormat(1920, 1080, 24);
  RasterDisplay* display = RasterCreateDisplay();
  RasterBitmap* b = Picture(4000, 3000);
  ImageObject* o = ImgCreateFromBitmap(b);
  Memory target(1800, 1600, 24);
  DrawSurface* surface = SurfWrapDC(target.dc);
  SurfSetMapMode(surface, MM_ANISOTROPIC);
  SurfSetWindowExt(surface, 1, 1, nullptr);
  SurfSetViewportExt(surface, 1, -1, nullptr);
  // With the y extent at -1, device y is 1599 minus logical y, so the placement's 1000 lands on
  // row 599 of the 1600.
  SurfSetViewportOrg(surface, 0, 1599, nullptr);
  ClrTransformSet set{};
  PaletteContext pc{};
  // The target reaches the display and the transform set through pointers to these locals, so they
  // must stay alive until the last render call.
  pc.displayRecord = display;
  pc.transformSet = &set;
  ImageOutputTarget t{};
  t.surface = surface;
  t.paletteContext = &pc;
  const RasterRect placement{400, 1000, 1399, 250};  // a quarter of the picture's size
  XfMatrix turn;
  XfSetIdentity(&turn);
  XfRotate(&turn, 30000000);
  for (auto _ : state)
    ImgRenderToDCEx(&t, o, &placement, &turn, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
  state.counters["Mpixel_per_s"] =
      benchmark::Counter(1000.0 * 750.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  // The surface wraps target's device context, so it is unwrapped before target's destructor
  // deletes that context at the end of the scope.
  SurfUnwrapDC(surface);
  ImgRelease(o);
  RasterFreeBitmap(b);
  RasterFreeDisplay(display);
}
BENCHMARK(BM_RenderTurnedPicture)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
