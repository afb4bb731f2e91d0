// Small bitmaps and pixel access for the blit tests.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbpalette.h"

namespace blittest {

// Owns a bitmap (and, for paletted bitmaps, the palette passed in when
// asked to).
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

inline RasterPalette* MakePalette(const std::vector<std::vector<int>>& rgb) {
  RasterPalette* p = RasterCreatePalette(RASTER_PAL_COLOUR, static_cast<int>(rgb.size()));
  for (size_t i = 0; i < rgb.size(); ++i)
    RasterSetPaletteEntry(p, static_cast<unsigned>(i), rgb[i][0], rgb[i][1], rgb[i][2]);
  return p;
}

inline bool GetBit(const RasterBitmap* b, int x, int y) {
  const uint8_t* row = b->bits + static_cast<size_t>(y) * b->stride;
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void SetBit(RasterBitmap* b, int x, int y, bool set) {
  uint8_t* row = b->bits + static_cast<size_t>(y) * b->stride;
  if (set)
    row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  else
    row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

// The whole image as bytes, for before/after comparisons.
inline std::vector<uint8_t> Bytes(const RasterBitmap* b) {
  return std::vector<uint8_t>(b->bits, b->bits + b->imageSize);
}

}  // namespace blittest
