// Fills the device layer builds for back ends that cannot draw them:
// fountains painted as flat-coloured bands, the tiles of pattern cells,
// pattern contents rendered into a bitmap sub-device and tiled, and
// PostScript texture fills played through the PostScript import library.
#pragma once

#include <cstdint>
#include <string>

#include "gdiutils/gdufill.h"
#include "udxutils/udxdevice.h"

// The tiling of a pattern cell.  flags bit 0: shift alternate columns
// instead of rows; bit 1: snap the cell to multiples of 8 device pixels.
struct UdxTileCell {
  int32_t width, height;  // logical units
  int16_t xOffset;        // percent of the cell width
  int16_t yOffset;        // percent of the cell height
  int16_t shift;          // percent: rows by the cell width, columns by the height
  int16_t flags;
};
enum { UDX_TILE_COLUMN_SHIFT = 1, UDX_TILE_SNAP8 = 2 };

// Byte offsets in the pattern and texture fills (types 7 to 11): the
// contents id, then the cell description (32-bit width and height, 16-bit
// x offset, y offset, shift and flags).
enum {
  FILL_OFF_CONTENTS = 4,
  FILL_OFF_TILE_CELL = 8,
  FILL_OFF_TILE_XOFFSET = 16,
  FILL_OFF_TILE_YOFFSET = 18,
  FILL_OFF_TILE_SHIFT = 20,
  FILL_OFF_TILE_FLAGS = 22,
};
// The cell description stored in a pattern fill.
UdxTileCell UdxTileCellFromFill(const FillRecord* fill);

// Paints the fountain fill (kinds 1 linear, 2 radial, 3 conical, 4 square)
// over the bounds as polygons of one colour each through the device's
// FillPolygons, first colour at the start (linear) or outermost (radial,
// square).  defaultSteps is used when the fountain's own step count is 0.
// points and count (optional) narrow a linear fountain to the bands the
// path can show.  1; 0 when the colours cannot be made, a FillPolygons
// fails or the kind is none of 1 to 4.
int32_t UdxDrawFountainBands(UdxDevice* device, const RECT* bounds, const FillRecord* fill, int32_t defaultSteps,
                             const POINT* points, int32_t count);

// The rectangles of a cell's tiles that cover an area (left, top, right,
// bottom, y up).  The grid starts at the area's left-top corner, moved
// right by the x offset and up by the y offset (each applied once); a row
// shift moves every row right by the shift's part of the cell width times
// the row index, a column shift every column up by its part of the cell
// height.  Only tiles that touch the area are given.  A cell that is (or
// snaps to) 0 wide or high gives no tiles; with single, one tile at the
// area's left-top corner.
struct UdxTileIterator;
UdxTileIterator* UdxTileIteratorCreate(const UdxTileCell* cell, UdxDevice* device, const RECT* area, int32_t single);
// 1 with the next tile (right = left + w + 1, bottom = top - h - 1); 0 at
// the end.
int32_t UdxTileIteratorNext(UdxTileIterator* iterator, RECT* tile);
void UdxTileIteratorFree(UdxTileIterator* iterator);

// The direct pattern fill of fill types 9 to 11 (others 200): the target's
// CreateBitmapDevice makes a sub-device, stateSource->InheritState must
// answer 0 and the sub-device's DrawPatternContents non-zero, DetachBitmap
// gives the bitmap, DrawRasterBitmap tiles it over the path and FreeBitmap
// frees it: DrawRasterBitmap's result.  No sub-device, or a failed
// inheritance or contents (the sub-device then destroyed): 201.  A texture's
// cell is the path bounds plus 10 units each way, one tile.
int32_t UdxRenderPatternContents(UdxDevice* target, UdxDevice* stateSource, const FillRecord* fill, int32_t count,
                                 const POINT* points, const BYTE* types, const RECT* bounds);

// The PostScript texture fill: writes the fill's one-page program into a
// temporary file and plays it onto the device through the registered
// PostScript player (udxpsimport.h).  1 on success; 0 when the file, the
// player or the fill procedure's body fail (no player, or none that can
// run, is reported in a task-modal warning box).
int32_t UdxPsFillBridge(UdxDevice* device, const FillRecord* fill, const RECT* bounds);

// A fill procedure of the PostScript procedure library, reached through
// this hook.  Unset, or answering 0, the fill fails.
struct UdxPsProcedure {
  char name[64];
  char body[4096];               // the text, without the library's two-byte prefix
  int32_t paramCount;            // at most 5
  char paramNames[5][32];
};
struct UdxPsProcHooks {
  // Non-zero with the procedure of the given number filled in.
  int32_t (*load)(int32_t procedure, UdxPsProcedure* out);
};
void UdxSetPsProcHooks(const UdxPsProcHooks* hooks);  // null clears them
const UdxPsProcHooks& UdxGetPsProcHooks();

// The PostScript fill data: procedure number (16-bit at 4), then five
// 16-bit parameter values from 6.
enum { FILL_OFF_PS_PROCEDURE = 4, FILL_OFF_PS_PARAMS = 6 };
constexpr int32_t kUdxPsFillMaxParams = 5;

// The page program for a procedure and parameter values, exactly the bytes
// the bridge writes (a parameter named "Line width" of 2 or more is
// written 8 higher).  Appended to out.
void UdxPsFillWriteProgram(const UdxPsProcedure* procedure, const int32_t* values, const RECT* bounds,
                           std::string* out);
