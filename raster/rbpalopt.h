// Optimised palettes: a palette of at most 256 colours that represents an
// RGB bitmap's colours well, by median cut or popularity over a 32 x 32 x 32
// histogram, or by an octree of the exact colours reduced until the number
// of colours fits.  A method that finds fewer colours than asked is topped
// up with entries of the fixed 236-colour palette, then of the grey ramp.
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

// RASTER_PALETTE_METHOD.
enum : int {
  RASTER_PALETTE_MEDIAN_CUT = 0,
  RASTER_PALETTE_OCTREE = 1,
  RASTER_PALETTE_POPULARITY = 2,
};

// The pixels a method reads: rows of an RGB bitmap (blue, green, red), from
// row 0 upward.  A bitmap of any other type yields no pixels.
struct RasterPixelSource {
  int32_t width;
  int32_t height;
  int32_t stride;
  const RasterBitmap* bitmap;
  const uint8_t* cursor;
};

// A source over a bitmap (the cursor at row 0).
void RasterPixelSourceInit(RasterPixelSource* source, const RasterBitmap* bitmap);
// RGB only: moves the cursor forward by y rows and x pixels and returns 1;
// 0 for other types (the method then sees no pixels).
int RasterPixelSourceSeek(RasterPixelSource* source, int x, int y);
// The cursor, which then advances by one row.
const uint8_t* RasterPixelSourceNextRow(RasterPixelSource* source);
// Ends the reading; 1.
int RasterPixelSourceFinish(RasterPixelSource* source);

// A palette for a bitmap: CMYK bitmaps are converted to RGB first, grey and
// 1-bit ones get the 256-entry grey ramp, paletted ones a copy of their
// palette; RGB ones are built by the method.  `count` is 1 to 256.  Null on
// failure or when no colour is found.
RasterPalette* RasterMakePaletteForBitmap(const RasterBitmap* bitmap, int method, int count);
// A kind-4 palette of exactly `count` entries (1 to 256) built by a method
// from the source, topped up from the fixed palettes; null when the method
// writes no colour or an allocation fails.
RasterPalette* RasterBuildOptimisedPalette(RasterPixelSource* source, int method, int count);
// Copies the first min(n, its count) entries of a built-in palette of the
// kind into `entries`.  n unchanged when n < 1; 0 when the palette cannot be
// built.
int RasterCopyFixedEntries(uint8_t* entries, int n, int kind);

// The methods: write up to `count` (at most 256) colours as blue, green,
// red entries and return how many; 0 on failure.
int RasterMedianCutPalette(RasterPixelSource* source, uint8_t* entries, int count);
int RasterPopularityPalette(RasterPixelSource* source, uint8_t* entries, int count);
int RasterOctreePalette(RasterPixelSource* source, uint8_t* entries, int count);
