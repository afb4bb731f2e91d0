// Button face benchmarks: one 16 x 16 four-bit button image drawn into a
// 24 x 24 face on a 32-bit memory canvas, by button state.  The image is
// cached after the first draw, so each iteration is the drawing alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "suite/runtime/btnface.h"

namespace {

constexpr UINT kImage = 1;

// A 16 x 16 four-bit image in the fixed colours (face background, a black
// glyph with white and grey edges), as the program's own bitmap 1.
struct Images {
  std::vector<uint8_t> module;
  BtnImageCache cache = 0;
  Images() {
    const uint8_t table[16][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},     {0, 128, 128},
                                  {128, 0, 0},     {128, 0, 128}, {128, 128, 0},   {192, 192, 192},
                                  {128, 128, 128}, {0, 0, 255},   {0, 255, 0},     {0, 255, 255},
                                  {255, 0, 0},     {255, 0, 255}, {255, 255, 0},   {255, 255, 255}};
    std::vector<uint8_t> dib(40, 0);
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 16);
    put32(8, 16);
    dib[12] = 1;
    dib[14] = 4;
    for (const auto& c : table) dib.insert(dib.end(), {c[0], c[1], c[2], 0});
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; x += 2) {
        auto at = [&](int px) -> uint8_t {
          if (px < 3 || px > 12 || y < 3 || y > 12) return 7;  // face
          if (px == 3 || y == 12) return 15;                   // white edge
          if (px == 12 || y == 3) return 8;                    // grey edge
          return (px + y) % 3 ? 0 : 7;                         // black glyph
        };
        dib.push_back(static_cast<uint8_t>(at(x) << 4 | at(x + 1)));
      }
    std::string why;
    resfile::Build({{2, kImage, 0, dib}}, &module, &why);
    ResRegisterProgramResources(module.data(), module.size());
    cache = BtnInit(nullptr);
  }
};

Images& Shared() {
  static Images images;
  return images;
}

void DrawFace(benchmark::State& state, DWORD flags) {
  Images& images = Shared();
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 24, -24, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT face{0, 0, 24, 24};
  BtnDrawBitmapFace(images.cache, dc, &face, kImage, 0, 0, 0, 0, flags);  // loads the image
  for (auto _ : state) {
    BtnDrawBitmapFace(images.cache, dc, &face, kImage, 0, 0, 0, 0, flags);
    benchmark::DoNotOptimize(bits);
  }
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
}

// "BtnDrawBitmapFace, 16 x 16 in 24 x 24": flags 0 (plain), 0x01 (down,
// darkened face), 0x04 (disabled, embossed), 0x08 (indeterminate
// silhouette), 0x11 (down with the halftone dither).
void BM_BitmapFace16In24_Plain(benchmark::State& state) { DrawFace(state, 0x00); }
void BM_BitmapFace16In24_Down(benchmark::State& state) { DrawFace(state, 0x01); }
void BM_BitmapFace16In24_Disabled(benchmark::State& state) { DrawFace(state, 0x04); }
void BM_BitmapFace16In24_Indeterminate(benchmark::State& state) { DrawFace(state, 0x08); }
void BM_BitmapFace16In24_DownHalftone(benchmark::State& state) { DrawFace(state, 0x11); }

BENCHMARK(BM_BitmapFace16In24_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitmapFace16In24_Down)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitmapFace16In24_Disabled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitmapFace16In24_Indeterminate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitmapFace16In24_DownHalftone)->Unit(benchmark::kMicrosecond);

}  // namespace
