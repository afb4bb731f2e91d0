// The built-in palettes and the closed-form colour-to-index mappings of the
// two fixed colour palettes; drawing colours turned into what bitmaps store.
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

// Built-in contents, written blue, green, red into entry arrays of 2, 256,
// 236 and 16 entries.
void RasterFillBlackWhite(uint8_t* entries);
void RasterFillGreyRamp(uint8_t* entries);
void RasterFillFixed236(uint8_t* entries);
void RasterFillFixed16(uint8_t* entries);

// Index 0-235 of the fixed 236-colour palette nearest to a colour.
uint8_t RasterNearestFixedIndex(int red, int green, int blue);
// Index 0-15 of the fixed 16-colour palette nearest to a colour.
uint8_t RasterNearestVgaIndex(int red, int green, int blue);

// Table of squares: 511 values d x d for d = -255..255.  `table` points at
// storage of 511 integers; the result points at the element for d = 0.
int32_t* RasterFillSquareTable(int32_t* table);
// The same index as RasterNearestVgaIndex through the table of squares
// (`squares` points at the element for d = 0).
uint8_t RasterNearestVgaIndexTable(const int32_t* squares, int red, int green, int blue);
// The first entry of an array at the smallest squared distance, by full
// scan; 0 for an empty array.
int RasterNearestEntryBySquares(const int32_t* squares, int red, int green, int blue,
                                const uint8_t* entries, int count);

// A drawing colour as a palette index: a palette-index colour (model 13)
// keeps its index; any other is converted to RGB and looked up.  The out
// record becomes model 13, palette kind 5, with the index in component bytes
// 0 and 1.
void RasterColourToIndex(ColourRecord* out, RasterPalette* palette, const ColourRecord* in);
// A drawing colour as RGB: a palette-index colour reads its entry (black
// when the index is not in the palette); any other is converted.
void RasterColourToRgb(ColourRecord* out, const RasterPalette* palette, const ColourRecord* in);

// The 16-bit index of a palette-index colour record.
uint16_t RasterColourIndexOf(const ColourRecord* colour);
