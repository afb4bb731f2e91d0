// Row primitives shared by the blit, the compositing kernels and the engine
// core: bit runs on 1-bit rows, 4-bit rows with index remapping, conversion
// of one row between bitmap types, nearest-neighbour resampling of a row,
// and the reduction of 1-bit images into grey by whole factors.
//
// They take raw row pointers and pixel counts and know nothing of bitmaps
// (except the reduction).  1-bit pixels run from the most significant bit
// (a bit offset 0-7 names the first pixel's bit, 0 the most significant);
// 4-bit pixels two per byte, the even pixel in the high nibble (phase 1: the
// row starts in a low nibble); RGB is blue, green, red.  A set bit is white.
// A weight byte counts as set when it is not 0.  Nothing here allocates.
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

// Grey of a colour: (6 x green + 3 x red + blue) / 10, truncated.
inline int RasterGreyOf(int red, int green, int blue) { return (6 * green + 3 * red + blue) / 10; }

// One pixel of a 1-bit row (bit 7 of byte 0 is pixel 0): read and write.
inline bool BitAt(const uint8_t* row, uint32_t p) { return (row[p >> 3] >> (7 - (p & 7))) & 1; }
inline void PutBit(uint8_t* row, uint32_t p, bool set) {
  uint8_t m = static_cast<uint8_t>(0x80 >> (p & 7));
  if (set)
    row[p >> 3] |= m;
  else
    row[p >> 3] &= static_cast<uint8_t>(~m);
}

// 1-bit runs.  Bits of the destination outside the run keep their values.
// Copies count bits; any pair of offsets, shifting on the fly.
void RasterCopyBits(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit, uint32_t count);
// The run written from bit 0 of the buffer; the bits after it in the last
// byte are cleared.
void RasterAlignBits(uint8_t* buffer, const uint8_t* src, int srcBit, uint32_t count);
// Copies only the bits whose weight byte is set (both bytes for the 2 form).
void RasterCopyBitsWeighted(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit,
                            const uint8_t* weight, uint32_t count);
void RasterCopyBitsWeighted2(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit,
                             const uint8_t* weightA, const uint8_t* weightB, uint32_t count);
// Guarded forms: act only when `guard` is not 0.
void RasterCopyBitsIf(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit, uint32_t count,
                      uint8_t guard);
void RasterCopyBitsWeightedIf(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit,
                              const uint8_t* weight, uint32_t count, uint8_t guard);
void RasterCopyBitsWeighted2If(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit,
                               const uint8_t* weightA, const uint8_t* weightB, uint32_t count,
                               uint8_t guard);
// Sets (set != 0) or clears count bits.
void RasterFillBitSpan(uint8_t* row, int bit, uint32_t count, int set);
void RasterFillBitsWeighted(uint8_t* row, int bit, const uint8_t* weight, uint32_t count, int set);
void RasterFillBitsWeighted2(uint8_t* row, int bit, const uint8_t* weightA, const uint8_t* weightB,
                             uint32_t count, int set);
void RasterFillBitSpanIf(uint8_t* row, int bit, uint32_t count, int set, uint8_t guard);
void RasterFillBitsWeightedIf(uint8_t* row, int bit, const uint8_t* weight, uint32_t count, int set,
                              uint8_t guard);
void RasterFillBitsWeighted2If(uint8_t* row, int bit, const uint8_t* weightA,
                               const uint8_t* weightB, uint32_t count, int set, uint8_t guard);

// Destination palettes.  The index of a colour in a palette: the fixed
// 236-colour palette by its formula, else through the palette's inverse
// colour map, else (no map could be built) by a full scan of the entries.
// Builds the map of a palette that is neither of the fixed kind nor has one;
// a failed build leaves the scan.  Null accepted.
void RasterPreparePaletteLookup(RasterPalette* palette);
typedef int (*RasterIndexLookupFn)(RasterPalette* palette, int red, int green, int blue);
// The lookup for a palette as it stands now (chosen once per row or span).
RasterIndexLookupFn RasterPaletteLookupFn(const RasterPalette* palette);
// Prepares the palette, then looks the colour up.
int RasterPaletteIndexOf(RasterPalette* palette, int red, int green, int blue);
// The first entry at the smallest squared distance, scanning every entry.
int RasterScanPaletteIndex(RasterPalette* palette, int red, int green, int blue);

// 4-bit rows.  The source palette of a remap holds at most 16 entries (more
// are ignored); the destination palette of kind 6 uses the 16-colour formula.
void RasterBuildNibbleRemap(uint8_t* low, uint8_t* high, const RasterPalette* source,
                            RasterPalette* destination);
void RasterRemapNibbleRow(uint8_t* dst, int dstPhase, const uint8_t* src, int srcPhase,
                          uint32_t count, const uint8_t* low, const uint8_t* high);
void RasterCopyNibbleRow(uint8_t* dst, int dstPhase, RasterPalette* dstPalette, const uint8_t* src,
                         int srcPhase, const RasterPalette* srcPalette, uint32_t count);
void RasterExpandIndexRow4(uint8_t* rgb, const uint8_t* src, int srcPhase,
                           const RasterPalette* palette, uint32_t count);
void RasterExpandIndexRow8(uint8_t* rgb, const uint8_t* src, const RasterPalette* palette,
                           uint32_t count);

// Conversion rows: destination, its bit offset or palette, source, its bit
// offset or palette, count.
void RasterMonoToGreyRow(uint8_t* dst, const uint8_t* src, int srcBit, uint32_t count);
void RasterMonoToRgbRow(uint8_t* dst, const uint8_t* src, int srcBit, uint32_t count);
void RasterMonoToIndexRow(uint8_t* dst, RasterPalette* dstPalette, const uint8_t* src, int srcBit,
                          uint32_t count);
void RasterGreyToMonoRow(uint8_t* dst, int dstBit, const uint8_t* src, uint32_t count);
void RasterGreyToRgbRow(uint8_t* dst, const uint8_t* src, uint32_t count);
void RasterGreyToIndexRow(uint8_t* dst, RasterPalette* dstPalette, const uint8_t* src,
                          uint32_t count);
// Set when 6 x green + 3 x red + blue >= 1275.
void RasterRgbToMonoRow(uint8_t* dst, int dstBit, const uint8_t* src, uint32_t count);
void RasterRgbToGreyRow(uint8_t* dst, const uint8_t* src, uint32_t count);
void RasterRgbToIndexRow(uint8_t* dst, RasterPalette* dstPalette, const uint8_t* src,
                         uint32_t count);
// Set when 6 x green + 3 x red + blue of the entry >= 1280.
void RasterIndexToMonoRow(uint8_t* dst, int dstBit, const uint8_t* src,
                          const RasterPalette* srcPalette, uint32_t count);
void RasterIndexToGreyRow(uint8_t* dst, const uint8_t* src, const RasterPalette* srcPalette,
                          uint32_t count);
// The same palette object: a byte copy; else each entry's colour looked up.
void RasterRemapIndexRow(uint8_t* dst, RasterPalette* dstPalette, const uint8_t* src,
                         const RasterPalette* srcPalette, uint32_t count);

// Nearest-neighbour resampling of n source pixels onto m: source pixel i is
// written floor((i + 1) m / n) - floor(i m / n) times.
void RasterScaleRowNearest8(uint8_t* dst, const uint8_t* src, uint32_t m, uint32_t n);
void RasterScaleRowNearest24(uint8_t* dst, const uint8_t* src, uint32_t m, uint32_t n);
void RasterScaleRowNearest32(uint8_t* dst, const uint8_t* src, uint32_t m, uint32_t n);
// Bits; the destination starts at bit 0 and its ceil(m / 8) bytes are
// written whole.
void RasterScaleRowNearest1(uint8_t* dst, const uint8_t* src, int srcBit, uint32_t m, uint32_t n);

// Reduces a 1-bit rectangle onto a grey rectangle whose sizes divide it:
// each grey pixel becomes (set bits of its block) x 255 / (block size).
// Returns the destination's row count, or 0 when it declines (the
// destination has a clip mask or transparency plane, the sizes are not whole
// multiples, the block has 256 pixels or more, is wider than 8, or is 1 x 1).
int RasterReduceMonoToGrey(RasterBitmap* dst, const RasterRect* dstRect, const RasterBitmap* src,
                           const RasterRect* srcRect);
