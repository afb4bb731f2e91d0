// Small bitmaps, palettes and pixel access for the conversion tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbpalette.h"

namespace convtest {

struct Bitmap {
  RasterBitmap* b = nullptr;
  explicit Bitmap(RasterBitmap* bitmap) : b(bitmap) {}
  ~Bitmap() { RasterFreeBitmap(b); }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  RasterBitmap* operator->() const { return b; }
  operator RasterBitmap*() const { return b; }
};

struct Palette {
  RasterPalette* p = nullptr;
  explicit Palette(RasterPalette* palette) : p(palette) {}
  ~Palette() { RasterFreePalette(p); }
  Palette(const Palette&) = delete;
  Palette& operator=(const Palette&) = delete;
  operator RasterPalette*() const { return p; }
  RasterPalette* operator->() const { return p; }
};

// A colour palette (kind 4) from red, green, blue triples.
inline RasterPalette* MakePalette(const std::vector<std::vector<int>>& rgb) {
  RasterPalette* p = RasterCreatePalette(RASTER_PAL_COLOUR, static_cast<int>(rgb.size()));
  for (size_t i = 0; i < rgb.size(); ++i)
    RasterSetPaletteEntry(p, static_cast<unsigned>(i), rgb[i][0], rgb[i][1], rgb[i][2]);
  return p;
}

// A bitmap of a type with every byte set to fill.
inline RasterBitmap* Make(int type, int width, int height, int fill = 0) {
  RasterBitmap* b = RasterCreateBitmap(type, width, height, 0, 0);
  if (b) std::memset(b->bits, fill, b->imageSize);
  return b;
}
inline RasterBitmap* MakePaletted(RasterPalette* p, int width, int height, int bits, int fill = 0) {
  RasterBitmap* b = RasterCreatePalettedBitmap(p, width, height, bits, 1, 0, 0);
  if (b) std::memset(b->bits, fill, b->imageSize);
  return b;
}

inline uint8_t* Row(const RasterBitmap* b, int y) { return b->bits + static_cast<size_t>(y) * b->stride; }

inline bool GetBit(const RasterBitmap* b, int x, int y) {
  return (Row(b, y)[x >> 3] >> (7 - (x & 7))) & 1;
}
inline int GetNibble(const RasterBitmap* b, int x, int y) {
  uint8_t v = Row(b, y)[x >> 1];
  return (x & 1) ? (v & 15) : (v >> 4);
}
inline void SetRgb(RasterBitmap* b, int x, int y, int r, int g, int bl) {
  uint8_t* p = Row(b, y) + 3 * x;
  p[0] = static_cast<uint8_t>(bl);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
}
inline void FillRgb(RasterBitmap* b, int r, int g, int bl) {
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) SetRgb(b, x, y, r, g, bl);
}
inline std::vector<uint8_t> Bytes(const RasterBitmap* b) {
  return std::vector<uint8_t>(b->bits, b->bits + b->imageSize);
}

}  // namespace convtest
