// Text drawn glyph by glyph by the font manager (red on the printer
// stand-in, so that its own rasteriser and glyph cache draw it) beside
// FreeType's own monochrome rendering of the same glyphs: 10,000
// characters, codes 33-126 of DejaVu Sans at 12, 48 and 200 pixels, with
// the glyph cache emptied first (cold) and kept (warm).  Counters: glyphs
// per second of each and the ratio of the times (ours / FreeType's).
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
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
  auto anchor = [&] {
    for (int i = 0; i < kGlyphs; ++i) {
      FT_Load_Glyph(s.ftFace, indices[size_t(i % 94)], FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO);
      FT_Render_Glyph(s.ftFace->glyph, FT_RENDER_MODE_MONO);
      benchmark::DoNotOptimize(s.ftFace->glyph->bitmap.buffer);
    }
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
