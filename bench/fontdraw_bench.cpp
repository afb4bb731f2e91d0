// Text drawn glyph by glyph by the font manager (red on the printer
// stand-in, so that its own rasteriser and glyph cache draw it) beside
// FreeType's own monochrome rendering of the same glyphs: 10,000
// characters, codes 33-126 of DejaVu Sans at 12, 48 and 200 pixels, with
// the glyph cache emptied first (cold) and kept (warm).  Counters: glyphs
// per second of each and the ratio of the times (ours / FreeType's).
//
// Like work on both sides: ours paints every glyph into the printer
// stand-in's page (24-bit, its full size), so the anchor does what a
// program drawing with FreeType would: it renders each glyph and then
// paints its set pixels in the same red into a page of the same size and
// format at the same places, clipped to the page.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/beside.h"
#include "fontman/fmcache.h"
#include "fontman/fmglyphs.h"
#include "fontman/fontman.h"
#include "platform/gdi/wingdi.h"
#include "suite/runtime/surface.h"

namespace {

constexpr int kGlyphs = 10000;
constexpr char kSansFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Session {
  Session() {
    FmStartup();
    page = SurfCreateDC("PRINTER", "Bench printer", nullptr, nullptr);
    brush = CreateSolidBrush(RGB(255, 0, 0));
    if (page) SelectObject(page->hdc, brush);
    face = FmFindFaceExact("DejaVu Sans");
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, kSansFile, 0, &ftFace);
  }
  ~Session() {
    if (ftFace) FT_Done_Face(ftFace);
    if (lib) FT_Done_FreeType(lib);
    if (page) SurfDelete(page);
    DeleteObject(brush);
    FmShutdown();
  }
  DrawSurface* page = nullptr;
  HBRUSH brush = nullptr;
  int face = -1;
  FT_Library lib = nullptr;
  FT_Face ftFace = nullptr;
};

Session& S() {
  static Session s;
  return s;
}

void Beside(benchmark::State& state, bool cold) {
  Session& s = S();
  const int pixels = int(state.range(0));
  FontHandle f = FmSelectFace(s.page, s.face, FM_STYLE_REGULAR, pixels, nullptr, 0, FALSE);
  if (!f || !s.ftFace) {
    state.SkipWithError("no font");
    return;
  }
  std::vector<WORD> codes(kGlyphs);
  std::vector<POINT> at(kGlyphs);
  const int step = std::max(8, pixels * 3 / 4), perLine = std::max(1, 1200 / step);
  for (int i = 0; i < kGlyphs; ++i) {
    codes[size_t(i)] = WORD(33 + i % 94);
    at[size_t(i)] = POINT{20 + (i % perLine) * step, pixels + ((i / perLine) * pixels) % 1600};
  }
  std::vector<FT_UInt> indices(94);
  for (int c = 0; c < 94; ++c) indices[size_t(c)] = FT_Get_Char_Index(s.ftFace, FT_ULong(33 + c));
  FT_Set_Pixel_Sizes(s.ftFace, 0, FT_UInt(pixels));
  auto ours = [&] {
    if (cold) {
      FmGlyphCacheFree();
      FmGlyphCacheAlloc();
    }
    std::vector<WORD> c = codes;
    FmDrawCharRun(f, kGlyphs, c.data(), at.data());
  };
  // The anchor's page: the printer page's size, 24-bit rows padded to four
  // bytes, white.
  const int pageW = std::max(1, GetDeviceCaps(s.page->hdc, HORZRES));
  const int pageH = std::max(1, GetDeviceCaps(s.page->hdc, VERTRES));
  const size_t pageStride = (size_t(pageW) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> page(pageStride * size_t(pageH), 0xFF);
  auto anchor = [&] {
    for (int i = 0; i < kGlyphs; ++i) {
      FT_Load_Glyph(s.ftFace, indices[size_t(i % 94)], FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO);
      FT_Render_Glyph(s.ftFace->glyph, FT_RENDER_MODE_MONO);
      const FT_GlyphSlot g = s.ftFace->glyph;
      const FT_Bitmap& bm = g->bitmap;
      const int x0 = int(at[size_t(i)].x) + g->bitmap_left, y0 = int(at[size_t(i)].y) - g->bitmap_top;
      for (int r = 0; r < int(bm.rows); ++r) {
        const int y = y0 + r;
        if (y < 0 || y >= pageH) continue;
        const uint8_t* bits = bm.buffer + ptrdiff_t(r) * bm.pitch;
        uint8_t* row = page.data() + size_t(y) * pageStride;
        for (int c = 0; c < int(bm.width); ++c) {
          if (!(bits[c >> 3] & (0x80 >> (c & 7)))) continue;
          const int x = x0 + c;
          if (x < 0 || x >= pageW) continue;
          uint8_t* p = row + size_t(x) * 3;
          p[0] = 0;
          p[1] = 0;
          p[2] = 255;
        }
      }
    }
    benchmark::DoNotOptimize(page.data());
  };
  const BesideTimes best = RunBeside(state, ours, anchor);
  const double bestOurs = best.ours, bestAnchor = best.anchor;
  state.counters["glyphs_per_s"] = kGlyphs / bestOurs;
  state.counters["freetype_glyphs_per_s"] = kGlyphs / bestAnchor;
  state.counters["ratio"] = bestOurs / bestAnchor;
  FmReleaseFont(f);
}

void BM_GlyphByGlyphCold_BesideFreeType(benchmark::State& state) { Beside(state, true); }
void BM_GlyphByGlyphWarm_BesideFreeType(benchmark::State& state) { Beside(state, false); }

BENCHMARK(BM_GlyphByGlyphCold_BesideFreeType)->Arg(12)->Arg(48)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphByGlyphWarm_BesideFreeType)->Arg(12)->Arg(48)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
