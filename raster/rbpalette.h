// RasterPalette: a kind, a count and colour entries (blue, green, red), with
// an optional inverse colour map that finds the entry nearest to a colour.
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

// RASTER_PALETTE_KIND.  The kind is a label the fast paths trust; a palette
// whose entries were changed is classified again before such use.
enum : uint16_t {
  RASTER_PAL_BLACK_WHITE = 1,  // 0 black, 1 white
  RASTER_PAL_GREY = 2,         // caller's count of grey entries
  RASTER_PAL_GREY_RAMP = 3,    // entry i = (i, i, i)
  RASTER_PAL_COLOUR = 4,       // caller's count of entries
  RASTER_PAL_FIXED236 = 5,     // 6 x 6 x 6 cube and 20 greys
  RASTER_PAL_FIXED16 = 6,      // the 16-colour palette
};

// Entries every palette has room for: any 8-bit index can be read.
constexpr int kRasterPaletteRoom = 256;

// One block: this header, then count x 3 bytes of entries (blue, green, red),
// padded with black entries to kRasterPaletteRoom when the count is smaller.
struct RasterPalette {
  uint16_t kind;
  int16_t count;
  uint16_t mapState;  // 1 while a map is attached
  InverseColourMap* map;
};

// The entry array that follows the header.
inline uint8_t* RasterPaletteEntries(RasterPalette* palette) {
  return reinterpret_cast<uint8_t*>(palette + 1);
}
inline const uint8_t* RasterPaletteEntries(const RasterPalette* palette) {
  return reinterpret_cast<const uint8_t*>(palette + 1);
}

// Kinds 1, 3, 5 and 6 ignore the count and build their fixed contents; kinds
// 2 and 4 take a count of 1 to 32767 and leave the entries to the caller.
// Null for another kind, a bad count or a failed allocation.
RasterPalette* RasterCreatePalette(int kind, int count);
// Frees the attached map, then the block.  Null accepted.  Returns 1.
int RasterFreePalette(RasterPalette* palette);
// Kind in the low 16 bits; 0 for null.
int RasterGetPaletteKind(const RasterPalette* palette);
// Count in the low 16 bits; 0xFFFF (-1) for null.
int RasterGetPaletteCount(const RasterPalette* palette);
// Stores a colour given as red, green, blue.  0 for null or index >= count.
// Neither the kind nor an attached map is updated.
int RasterSetPaletteEntry(RasterPalette* palette, unsigned index, int red, int green, int blue);
// Reads an entry as red, green, blue.  0 for null or index >= count, the
// outputs then untouched.
int RasterGetPaletteEntry(const RasterPalette* palette, int* red, int* green, int* blue,
                          unsigned index);
// Same kind, count and entries, without a map.  Null on failure.
RasterPalette* RasterCopyPalette(const RasterPalette* palette);
// Sets the kind from the entries.  0 for null, else 1.
int RasterClassifyPalette(RasterPalette* palette);

// The index of the entry nearest to a colour, through the attached map
// (built and kept on first use).  0 when no map can be attached.
int RasterNearestPaletteIndex(RasterPalette* palette, int red, int green, int blue);
// The nearest entry to a colour given as a blue, green, red triple, written
// as such a triple.  The result of reading the entry.
int RasterNearestPaletteColour(RasterPalette* palette, const uint8_t* in, uint8_t* out);
// The grey entry nearest to a level (the first of equal distance wins);
// count + 1 when the palette has no grey entry.
int RasterNearestGreyIndex(const RasterPalette* palette, int value);

// Builds and attaches an inverse map (mode 1 is the only mode).  1 on
// success; 0 for another mode, null, more than 256 entries or no memory,
// leaving the palette as it was.
int RasterBuildInverseMap(RasterPalette* palette, int mode);
// Frees the attached map.  0 for null, else 1.
int RasterFreeInverseMap(RasterPalette* palette);
// Empties an attached map so that it is rebuilt from the current entries on
// the next lookup.
void RasterResetInverseMap(RasterPalette* palette);
