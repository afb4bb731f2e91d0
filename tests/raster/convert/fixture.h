// Small bitmaps, palettes and pixel access for the conversion tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbpalette.h"
#include "tests/raster/rasterfixture.h"

namespace convtest {

using rastertest::Bitmap;
using rastertest::Bytes;
using rastertest::GetBit;
using rastertest::MakePalette;
using rastertest::Palette;
using rastertest::Row;

// A bitmap of a type with every byte set to fill.
inline RasterBitmap* Make(int type, int width, int height, int fill = 0) {
  // The caller owns the result, and the tests wrap it in a Bitmap. A failed creation is passed on
  // as null. The fill covers imageSize bytes, so it reaches any row padding too.
  RasterBitmap* b = RasterCreateBitmap(type, width, height, 0, 0);
  if (b) std::memset(b->bits, fill, b->imageSize);
  return b;
}
inline RasterBitmap* MakePaletted(RasterPalette* p, int width, int height, int bits, int fill = 0) {
  RasterBitmap* b = RasterCreatePalettedBitmap(p, width, height, bits, 1, 0, 0);
  if (b) std::memset(b->bits, fill, b->imageSize);
  return b;
}

// Two pixels share a byte with the even one in the high half: x = 5 reads the low nibble of byte
// 2.
inline int GetNibble(const RasterBitmap* b, int x, int y) {
  uint8_t v = Row(b, y)[x >> 1];
  return (x & 1) ? (v & 15) : (v >> 4);
}
inline void SetRgb(RasterBitmap* b, int x, int y, int r, int g, int bl) {
  // Pixels are stored blue first, three bytes each. Values outside 0 to 255 would wrap in the
  // casts.
  uint8_t* p = Row(b, y) + 3 * x;
  p[0] = static_cast<uint8_t>(bl);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
}
inline void FillRgb(RasterBitmap* b, int r, int g, int bl) {
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) SetRgb(b, x, y, r, g, bl);
}
}  // namespace convtest
