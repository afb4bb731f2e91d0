// Bitmaps with seeded pixels and pixel readers for the transform tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "raster/rbxform.h"
#include "tests/raster/rasterfixture.h"

namespace xformtest {

using rastertest::Bitmap;
using rastertest::GetBit;
using rastertest::MakePalette;
using rastertest::Palette;
using rastertest::Row;
using rastertest::SetBit;

// Helpers that build random bitmaps and colour records and read pixels back, so that transform
// tests can compare results. Seed fills a bitmap, Pixel turns one pixel of it into a number, and
// SamePixels compares two bitmaps through Pixel. Context owns its raster context and frees it on
// destruction; copying is deleted because two owners would free it twice.
struct Context {
  RasterContext* c = RasterCreateContext();
  Context() = default;
  ~Context() { RasterFreeContext(c); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  operator RasterContext*() const { return c; }
  RasterContext* operator->() const { return c; }
};

// The pixel (x, y) as one number whatever the layout.
inline uint32_t Pixel(const RasterBitmap* b, int x, int y) {
  const uint8_t* row = Row(b, y);
  switch (b->bitsPerPixel) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Two pixels share a byte, the even x in the high nibble: for a byte 0xA3, x = 0 gives 0xA and
    // x = 1 gives 3.
    case 4: return x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8: return row[x];
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    // The top byte is widened first, since 0x80 or more shifted by 24 does not fit in a signed
    // int.
    default: return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) | (uint32_t(row[4 * x + 3]) << 24);
  }
}

// Every pixel from a seeded generator (indices kept below 2^bits).
inline void Seed(RasterBitmap* b, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < b->height; ++y)
    for (size_t i = 0; i < b->stride; ++i) Row(b, y)[i] = static_cast<uint8_t>(rng());
}

// Padding and stride do not count; only the size and the pixel numbers do.
inline bool SamePixels(const RasterBitmap* a, const RasterBitmap* b) {
  if (a->width != b->width || a->height != b->height) return false;
  for (int y = 0; y < a->height; ++y)
    for (int x = 0; x < a->width; ++x)
      if (Pixel(a, x, y) != Pixel(b, x, y)) return false;
  return true;
}

// Components are stored blue first: Rgb(1, 2, 3) gives the bytes 3, 2, 1.
inline ColourRecord Rgb(int r, int g, int b) {
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = PAL_TYPE_CUSTOM;
  c.c[0] = static_cast<uint8_t>(b);
  c.c[1] = static_cast<uint8_t>(g);
  c.c[2] = static_cast<uint8_t>(r);
  return c;
}

inline ColourRecord Grey(int v) {
  ColourRecord c{};
  c.model = CLR_MODEL_GREY;
  c.paletteType = PAL_TYPE_CUSTOM;
  c.c[0] = static_cast<uint8_t>(v);
  return c;
}

}  // namespace xformtest
