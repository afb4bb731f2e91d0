// Fills that are not a colour: vector patterns (tiles of drawing objects),
// 1-bit bitmap patterns and PostScript fills of the procedure library.
// The fill writer paints with them through "pinfo @p" (patterns) or "@P".
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "printman/printjob.h"

// The tiling of a vector pattern: the contents' size, the tile's size and
// offset in percent of the filled object, offset bit 0x1 shifting columns
// (else rows).  Colour bitmap and vector fills hold it from byte 24.
struct PsVectorPattern {
  int32_t width, height;
  int16_t tileWidth, tileHeight;
  int16_t offset;
  uint16_t flags;
};
enum { PS_FILL_PATTERN = 24 };
PsVectorPattern PsReadVectorPattern(const FillRecord* fill);

// The 1-bit bitmap pattern fills (types 7 and 8): the bitmap's handle (a
// 1-bit DIB: header, two colours, rows padded to even lengths), the
// pattern's size in units, tile size and offset in hundredths of an inch,
// the offset flags, foreground and background colours and the screen.
enum {
  PS_BMP_HANDLE = 4,
  PS_BMP_WIDTH = 8,
  PS_BMP_HEIGHT = 12,
  PS_BMP_TILEW = 16,
  PS_BMP_TILEH = 18,
  PS_BMP_OFFSET = 20,
  PS_BMP_FLAGS = 22,
  PS_BMP_FORE = 24,
  PS_BMP_BACK = 36,
  PS_BMP_SCREEN = 48,
};
// PostScript fills (type 6): the procedure's atom, the parameter count and
// the values (16-bit each).
enum { PS_PSFILL_ATOM = 4, PS_PSFILL_COUNT = 6, PS_PSFILL_VALUES = 8 };

int PsBeginVectorPattern(PrintJob* job, const PsVectorPattern* pattern, const PsRect* bounds);
int PsEndPattern(PrintJob* job);
void PsWriteVectorPatternInfo(PrintJob* job, const PsVectorPattern* pattern, const PsRect* bounds);
int PsWriteBitmapPattern(PrintJob* job, const FillRecord* fill);
void PsWriteBitmapPatternInfo(PrintJob* job, const FillRecord* fill);
// The rows of a 1-bit DIB (header and colour table first), first stored
// row first, in arrays of 30.  0 when the block is too small for its size.
int PsWritePatternBits(PrintJob* job, const uint8_t* dib, uint32_t size);
int PsWritePostScriptFill(PrintJob* job, const FillRecord* fill);
// Writes a procedure text block (a 16-bit length, then the text) raw.
void PsEmitRawBlock(PrintJob* job, const void* block, uint32_t size);
