// Dithering: the screens that carry the tables of one dither mode and
// target, the error buffer of error diffusion, and the span routines that
// reduce RGB, grey and 8-bit paletted rows to one bit, to the fixed 236- and
// 16-colour palettes, to any palette through its inverse map, and to five
// bits per channel.
//
// Every span routine has the DitherSpanFunc form.  Rows run in the order the
// addresses and strides give (a bitmap's lowest row first); row i counts
// from 0 at the first row of the call and pixel j from 0 at the span's left
// edge.  1-bit targets keep the bits of their first and last bytes outside
// the span, 4-bit targets the other nibble of a partly covered byte.  Each
// routine ticks the context's progress once per row and returns 0 at once
// when it asks to stop (the rows written stay); otherwise 1.
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

// RASTER_DITHER: the dither mode of a context.
enum : int32_t {
  RASTER_DITHER_NONE = 1,         // threshold or nearest colour
  RASTER_DITHER_DIFFUSE = 2,      // Floyd-Steinberg error diffusion
  RASTER_DITHER_BAYER = 3,        // ordered, 8 x 8 Bayer matrix
  RASTER_DITHER_CLUSTERED8 = 4,   // ordered, clustered 8 x 8 (1-bit targets)
  RASTER_DITHER_CLUSTERED16 = 5,  // ordered, clustered 16 x 16 (1-bit targets)
  RASTER_DITHER_BAYER16 = 6,      // Bayer; paletted targets get the 16-colour decomposition
};

// DITHER_TARGET: the class of target a screen is made for.
enum : int32_t {
  DITHER_TARGET_PLAIN = 0,     // no palette: 1-bit and grey targets
  DITHER_TARGET_PALETTE = 1,   // a paletted target, palette given
  DITHER_TARGET_FIVE_BIT = 2,  // five bits per channel
};

// A constant threshold matrix; cells[r * side + c], r the row.
struct DitherMatrix {
  int32_t side;
  int32_t levels;  // the scale of the cells (63 for Bayer, not 64)
  const uint8_t* cells;
};
const DitherMatrix* DitherBayerMatrix();
const DitherMatrix* DitherClustered8Matrix();
const DitherMatrix* DitherClustered16Matrix();
// B[row][column] of the 8 x 8 Bayer matrix, 0-63 (indices taken mod 8).
uint8_t DitherBayerAt(int row, int column);

// One block: these fields, then the table area.  Kinds that use a matrix
// store its address at the start of the area (a native pointer).
struct DitherScreen {
  int32_t kind;
  int32_t content;  // DITHER_TABLE_*: what the table area holds
  uint8_t* table;
};
enum : int32_t {
  DITHER_TABLE_UNREAD = 1,  // 4 bytes, not read
  DITHER_TABLE_MATRIX,      // a DitherMatrix pointer
  DITHER_TABLE_CUBE,        // the four cube tables
  DITHER_TABLE_CUBE_SCREEN,
  DITHER_TABLE_FIVE_BIT_SCREEN,
  DITHER_TABLE_NEIGHBOURS,
};

// Null for a kind outside 1-6, a target class outside 0-2, a pair without a
// screen, kind 3 of class 1 without a palette, or no memory.
DitherScreen* DitherCreateScreen(int kind, const RasterPalette* palette, int target);
// 1; 0 for null.
int DitherFreeScreen(DitherScreen* screen);
// Its kind; 0 for null.
int DitherGetScreenKind(const DitherScreen* screen);
// The matrix of a screen whose table is a matrix pointer (kinds 3-6 of
// class 0, kind 6 of class 1); null otherwise.
const DitherMatrix* DitherScreenMatrix(const DitherScreen* screen);

// Tables of the screens, for the span routines; null when the screen holds
// another table.
// Cube tables (kinds 1 and 2 on the fixed 236-colour palette): four tables
// of 256 bytes: 36 x L, 6 x L, L with L = v / 43, and the nearest grey
// entry of the palette.
const uint8_t* DitherCubeTables(const DitherScreen* screen);
// Cube or five-bit screen (kind 3): byte r x 2048 + c x 256 + v.
const uint8_t* DitherLevelScreen(const DitherScreen* screen);
// Neighbour table (kind 3 on another palette): per entry, the nearest
// other entry.
const uint8_t* DitherNeighbourTable(const DitherScreen* screen);

// 3 x width + 12 zeroed signed 16-bit entries (blue, green and red error
// rows of width + 2 each); free with RasterFreeBlock.  Null for a negative
// width or no memory.
int16_t* DitherAllocErrorBuffer(int width);

// Ordered levels at a matrix position (t = B[row mod 8][column mod 8]).
// Cube level 0-5 of a component.
uint8_t DitherCubeLevel(int value, int column, int row);
// The five-bit value (a multiple of 8, 0-248) of a component.
uint8_t DitherFiveBitLevel(int value, int column, int row);

// The calling form of every span routine.  The context serves progress
// only and may be null.  targetBit is the first pixel's bit position from
// the most significant bit (4: a 4-bit target starting in a low nibble).
typedef int (*DitherSpanFunc)(const RasterContext* context, const DitherScreen* screen,
                              int16_t* errors, int width, int height, uint8_t* target,
                              int targetStride, RasterPalette* targetPalette, int targetBit,
                              const uint8_t* source, int sourceStride,
                              const RasterPalette* sourcePalette, int phaseX, int phaseY);

#define DITHER_SPAN(name)                                                                      \
  int name(const RasterContext* context, const DitherScreen* screen, int16_t* errors, int width, \
           int height, uint8_t* target, int targetStride, RasterPalette* targetPalette,          \
           int targetBit, const uint8_t* source, int sourceStride,                              \
           const RasterPalette* sourcePalette, int phaseX, int phaseY)

// One bit: a set bit is the light colour.  Ordered: the screen's matrix
// (kinds 3-6), position (phase y + i, phase x + j).  Diffusion of the
// luminance (blue + 6 green + 3 red) / 10.
DITHER_SPAN(DitherOrderedRgbToMono);
DITHER_SPAN(DitherOrderedPalettedToMono);
DITHER_SPAN(DitherOrderedGreyToMono);
DITHER_SPAN(DitherDiffuseRgbToMono);
DITHER_SPAN(DitherDiffusePalettedToMono);
DITHER_SPAN(DitherDiffuseGreyToMono);

// The fixed 236-colour palette (a 6 x 6 x 6 cube, then 20 greys), one index
// per byte.  Diffusion and plain mapping read the cube tables of a kind 2
// or kind 1 screen; the ordered colour routines the cube screen of kind 3.
DITHER_SPAN(DitherDiffuseRgbToFixed236);
DITHER_SPAN(DitherDiffusePalettedToFixed236);
DITHER_SPAN(DitherDiffuseGreyToFixed236);
DITHER_SPAN(DitherOrderedRgbToFixed236);
DITHER_SPAN(DitherOrderedGreyToFixed236);
DITHER_SPAN(DitherOrderedPalettedToFixed236);
DITHER_SPAN(DitherPlainRgbToFixed236);
DITHER_SPAN(DitherPlainGreyToFixed236);
DITHER_SPAN(DitherPlainPalettedToFixed236);
// The ordered index of one pixel at (x, y); equal components take the grey
// ramp (0 and 255 the cube's black and white).
int DitherFixed236IndexAt(int red, int green, int blue, int x, int y);
// The grey of an index of the fixed 236-colour palette.
int RasterFixedIndexToGrey(unsigned index);

// The fixed 16-colour palette: 4-bit targets, or one index 0-15 per byte
// for the Bytes forms.  The ordered routines use the Bayer matrix directly.
DITHER_SPAN(DitherDiffuseRgbToFixed16);
DITHER_SPAN(DitherDiffuseGreyToFixed16);
DITHER_SPAN(DitherDiffusePalettedToFixed16);
DITHER_SPAN(DitherOrderedRgbToFixed16);
DITHER_SPAN(DitherOrderedGreyToFixed16);
DITHER_SPAN(DitherOrderedPalettedToFixed16);
DITHER_SPAN(DitherOrderedRgbToFixed16Bytes);
DITHER_SPAN(DitherOrderedGreyToFixed16Bytes);
DITHER_SPAN(DitherOrderedPalettedToFixed16Bytes);
DITHER_SPAN(DitherPlainRgbToFixed16);
DITHER_SPAN(DitherPlainPalettedToFixed16);
DITHER_SPAN(DitherPlainGreyToFixed16);
// The undithered 16-colour index of a colour.
int RasterFixed16Index(int red, int green, int blue);

// Any palette, 8-bit targets, through the target palette's inverse map
// (built and left attached when missing; 0 without writing when it cannot
// be).  Diffusion in serpentine order; ordered choice between the nearest
// entry and its neighbour (kind 3 screen of class 1).
DITHER_SPAN(DitherDiffuseRgbToPalette);
DITHER_SPAN(DitherDiffuseGreyToPalette);
DITHER_SPAN(DitherDiffusePalettedToPalette);
DITHER_SPAN(DitherOrderedRgbToPalette);
DITHER_SPAN(DitherOrderedPalettedToPalette);
DITHER_SPAN(DitherOrderedGreyToPalette);
// The diffusion row kernels: (context, width, height, target, target
// palette, target stride, source, source stride, error buffer, start
// offset, map).  1, or 0 when progress stops them.
int DitherDiffuseRgbRows(const RasterContext* context, int width, int height, uint8_t* target,
                         RasterPalette* targetPalette, int targetStride, const uint8_t* source,
                         int sourceStride, int16_t* errors, int startOffset, InverseColourMap* map);
int DitherDiffuseGreyRows(const RasterContext* context, int width, int height, uint8_t* target,
                          RasterPalette* targetPalette, int targetStride, const uint8_t* source,
                          int sourceStride, int16_t* errors, int startOffset,
                          InverseColourMap* map);
int DitherDiffusePalettedRows(const RasterContext* context, int width, int height,
                              uint8_t* target, RasterPalette* targetPalette, int targetStride,
                              const uint8_t* source, int sourceStride,
                              const RasterPalette* sourcePalette, int16_t* errors,
                              int startOffset, InverseColourMap* map);

// Five bits per channel: the rows keep their format (RGB or grey), every
// value a multiple of 8.  Ordered through a kind 3 screen of class 2.
DITHER_SPAN(DitherDiffuseRgbToFiveBit);
DITHER_SPAN(DitherDiffuseGreyToFiveBit);
DITHER_SPAN(DitherOrderedRgbToFiveBit);
DITHER_SPAN(DitherOrderedGreyToFiveBit);
