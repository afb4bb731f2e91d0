// Owners and pixel access shared by the raster test folders.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbpalette.h"

namespace rastertest {

// Owns a bitmap.
struct Bitmap {
  RasterBitmap* b = nullptr;
  explicit Bitmap(RasterBitmap* bitmap) : b(bitmap) {}
  ~Bitmap() { RasterFreeBitmap(b); }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  RasterBitmap* operator->() const { return b; }
  operator RasterBitmap*() const { return b; }
};

// Owns a palette.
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

inline uint8_t* Row(const RasterBitmap* b, int y) { return b->bits + static_cast<size_t>(y) * b->stride; }

inline bool GetBit(const RasterBitmap* b, int x, int y) { return (Row(b, y)[x >> 3] >> (7 - (x & 7))) & 1; }

inline void SetBit(RasterBitmap* b, int x, int y, bool set) {
  uint8_t* row = Row(b, y);
  if (set)
    row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  else
    row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

// The whole image as bytes, for before/after comparisons.
inline std::vector<uint8_t> Bytes(const RasterBitmap* b) {
  return std::vector<uint8_t>(b->bits, b->bits + b->imageSize);
}

}  // namespace rastertest
