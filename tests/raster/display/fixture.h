// Screens of a chosen depth, memory device contexts over 24-bit pixels
// that the tests read back, and a recorder of the DIBs the paths send.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/drawcalls.h"
#include "platform/gdi/wingdi.h"
#include "raster/rbbitmap.h"
#include "raster/rbdisplay.h"
#include "tests/raster/rasterfixture.h"

namespace disptest {

using rastertest::Bitmap;
using rastertest::Palette;
using rastertest::Row;

// Owns a display record made for a screen of the given depth.
struct Display {
  RasterDisplay* d = nullptr;
  explicit Display(int depth, int mode = 0) {
    GdiSetScreenFormat(640, 480, depth);
    d = RasterCreateDisplay();
    if (d && mode) RasterSetDisplayHalftone(d, mode);
  }
  ~Display() { RasterFreeDisplay(d); }
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  operator RasterDisplay*() const { return d; }
  RasterDisplay* operator->() const { return d; }
};

// A memory DC over a 24-bit DIB section, cleared to one colour.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  int width, height, stride;
  Canvas(int w, int h, uint8_t fill = 0) : width(w), height(h), stride((w * 3 + 3) & ~3) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    old = SelectObject(dc, bitmap);
    if (bits) std::memset(bits, fill, static_cast<size_t>(stride) * h);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  // Blue, green, red of device pixel (x, y), y down.
  const uint8_t* At(int x, int y) const { return bits + static_cast<size_t>(height - 1 - y) * stride + 3 * x; }
};

// A bitmap of a type whose pixel (x, y) is f(x, y) (three bytes b, g, r
// for RGB, one byte otherwise).
template <class F>
RasterBitmap* Pattern(int type, int width, int height, F f) {
  RasterBitmap* b = RasterCreateBitmap(type, width, height, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t v[4] = {0, 0, 0, 0};
      f(x, y, v);
      const int n = type == RASTER_RGB ? 3 : type == RASTER_CMYK ? 4 : 1;
      std::memcpy(Row(b, y) + n * x, v, static_cast<size_t>(n));
    }
  return b;
}

// Records the DIBs sent to GDI: the device rectangle, the usage, the
// header and, for 8-bit DIBs without scaling, the indices drawn at each
// device pixel.
struct DibRecorder {
  struct Call {
    int x, y, width, height;
    UINT usage;
    DWORD rop;
    BITMAPINFOHEADER header;
    std::vector<RGBQUAD> table;
  };
  std::vector<Call> calls;
  std::vector<int> indices;  // canvas of device indices, -1 where none
  int canvasWidth = 0, canvasHeight = 0;
  static DibRecorder*& Current() {
    static DibRecorder* current = nullptr;
    return current;
  }
  DibRecorder(int w = 0, int h = 0) : indices(static_cast<size_t>(w) * h, -1), canvasWidth(w), canvasHeight(h) {
    Current() = this;
    GdiSetDibSpy(&Spy);
  }
  ~DibRecorder() {
    GdiSetDibSpy(nullptr);
    Current() = nullptr;
  }
  static void Spy(HDC, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    DibRecorder* r = Current();
    if (!r || !info) return;
    Call c{x, y, w, h, usage, rop, info->bmiHeader, {}};
    const int entries = static_cast<int>(info->bmiHeader.biClrUsed);
    if (usage == DIB_RGB_COLORS)
      c.table.assign(info->bmiColors, info->bmiColors + entries);
    r->calls.push_back(c);
    if (info->bmiHeader.biBitCount != 8 || w != sw || h != sh || !bits) return;
    const int stride = (info->bmiHeader.biWidth + 3) & ~3;
    const auto* p = static_cast<const uint8_t*>(bits);
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        const int dx = x + j, dy = y + i;
        if (dx < 0 || dy < 0 || dx >= r->canvasWidth || dy >= r->canvasHeight) continue;
        // Bottom-up: device row y + i is DIB row sy + h - 1 - i.
        r->indices[static_cast<size_t>(dy) * r->canvasWidth + dx] = p[(sy + h - 1 - i) * stride + sx + j];
      }
  }
};

}  // namespace disptest
