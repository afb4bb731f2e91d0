// Font manager benchmarks: glyph outlines of one face (copied outlines cold
// and from the slot's cache, rebuilt outlines) and word positions of a long
// text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "fontman/fmmetrics.h"
#include "fontman/fmoutline.h"
#include "fontman/fontman.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/surface.h"

namespace {

// A started font manager with a 1:1 memory surface and DejaVu Sans at 1000.
struct Session {
  Session() {
    FmStartup();
    surface = SurfCreateCompatible(nullptr);
    face = FmFindFaceExact("DejaVu Sans");
  }
  ~Session() {
    if (surface) SurfDelete(surface);
    FmShutdown();
  }
  FontHandle Select() { return FmSelectFace(surface, face, 0x40, 1000, nullptr, 0, FALSE); }
  DrawSurface* surface = nullptr;
  int face = -1;
};

void CopyAll(FontHandle h, benchmark::State& state) {
  for (UINT code = 32; code <= 255; ++code) {
    HmHandle block = 0;
    void* p = nullptr;
    if (FmCopyGlyphOutline(h, code, &block, &p)) HmFree(block);
    benchmark::DoNotOptimize(p);
  }
}

// Codes 32-255 copied from a fresh slot each time: every outline is built.
void BM_CopyGlyphOutlineCold(benchmark::State& state) {
  Session s;
  for (auto _ : state) {
    state.PauseTiming();
    // A different height each round, so no cached slot is found again.
    static int round = 0;
    FontHandle h = FmSelectFace(s.surface, s.face, 0x40, 1000 + (++round % 5000), nullptr, 0, FALSE);
    state.ResumeTiming();
    CopyAll(h, state);
    state.PauseTiming();
    FmReleaseFont(h);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 224);
}
BENCHMARK(BM_CopyGlyphOutlineCold)->Unit(benchmark::kMillisecond);

// The same codes again on one slot: every copy comes from its cache.
void BM_CopyGlyphOutlineWarm(benchmark::State& state) {
  Session s;
  FontHandle h = s.Select();
  CopyAll(h, state);
  for (auto _ : state) CopyAll(h, state);
  state.SetItemsProcessed(state.iterations() * 224);
  FmReleaseFont(h);
}
BENCHMARK(BM_CopyGlyphOutlineWarm)->Unit(benchmark::kMillisecond);

// FmGetGlyphOutline rebuilds the outline on every call.
void BM_GetGlyphOutline(benchmark::State& state) {
  Session s;
  FontHandle h = s.Select();
  for (auto _ : state) {
    for (UINT code = 32; code <= 255; ++code) {
      POINT* points = nullptr;
      BYTE* flags = nullptr;
      int count = 0;
      if (FmGetGlyphOutline(h, code, &points, &flags, &count)) {
        std::free(points);
        std::free(flags);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 224);
  FmReleaseFont(h);
}
BENCHMARK(BM_GetGlyphOutline)->Unit(benchmark::kMillisecond);

// Word positions over 100,000 characters of words of 1 to 9 letters.
void BM_GetTextWidths100k(benchmark::State& state) {
  Session s;
  FontHandle h = s.Select();
  std::vector<WORD> text(100000);
  unsigned seed = 7;
  for (size_t i = 0; i < text.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    text[i] = (seed >> 16) % 6 == 0 ? ' ' : static_cast<WORD>('a' + (seed >> 8) % 26);
  }
  std::vector<LONG> widths(text.size());
  for (auto _ : state) {
    FmGetTextWidths(h, text.data(), static_cast<int>(text.size()), widths.data());
    benchmark::DoNotOptimize(widths.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  FmReleaseFont(h);
}
BENCHMARK(BM_GetTextWidths100k)->Unit(benchmark::kMillisecond);

}  // namespace
