// Bitmap conversion: RasterConvertBitmap copies a rectangle of one bitmap
// into another of any type, dithering by the context's dither mode when the
// target has fewer colours; the type workers it hands undithered pairs to;
// and the threshold copy of a grey plane into a one-bit mask.
//
// Rectangles are a corner (x, y) and a size, y growing upward; rows run
// from the rectangle's lowest row.  Target pixels outside the rectangle are
// never changed.  Results are 1 on success, 0 on failure or when progress
// asked to stop (the rows written so far stay).
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

// The general conversion.  A null context converts without dithering
// (mode 1) and reports no progress.
int RasterConvertBitmap(RasterContext* context, RasterBitmap* target, int x, int y,
                        const RasterBitmap* source, int sourceX, int sourceY, int width,
                        int height);
// 1 when all six numbers are 0 or more and both rectangles fit their bitmaps.
int RasterCheckConvertRects(const RasterBitmap* target, int x, int y, const RasterBitmap* source,
                            int sourceX, int sourceY, int width, int height);
// Grey into one bit: set where the source byte is at least the threshold.
// The rectangles are clipped against both bitmaps; an empty clip gives 1.
int RasterCopyBitsRect(RasterBitmap* target, int x, int y, const RasterBitmap* source,
                       int sourceX, int sourceY, int width, int height, int threshold);
// A packed DIB into a bitmap (origins 0, the target's size) and a bitmap
// into a packed DIB (the source's size), through a temporary header.
int RasterConvertFromDib(RasterContext* context, RasterBitmap* target, void* dib);
int RasterConvertToDib(RasterContext* context, void* dib, const RasterBitmap* source);

// The dispatch branches: *handled tells whether the result stands or the
// copy blit is to run instead.
int RasterConvertPalettedToMono(RasterContext* context, int width, int height, RasterBitmap* target,
                                int x, int y, const RasterBitmap* source, int sourceX, int sourceY,
                                int* handled);
int RasterConvertPalettedToPaletted(RasterContext* context, int width, int height,
                                    RasterBitmap* target, int x, int y, const RasterBitmap* source,
                                    int sourceX, int sourceY, int* handled);
int RasterConvertRgbToPaletted(RasterContext* context, int width, int height, RasterBitmap* target,
                               int x, int y, const RasterBitmap* source, int sourceX, int sourceY,
                               int* handled);
int RasterConvertGreyToPaletted(RasterContext* context, int width, int height,
                                RasterBitmap* target, int x, int y, const RasterBitmap* source,
                                int sourceX, int sourceY, int* handled);

// Rectangle workers: (context, target, x, y, source, source x, source y,
// width, height).  The caller has checked the rectangles.
#define RASTER_CONVERT_WORKER(name)                                                           \
  int name(const RasterContext* context, RasterBitmap* target, int x, int y,                  \
           const RasterBitmap* source, int sourceX, int sourceY, int width, int height)
RASTER_CONVERT_WORKER(RasterRgbToPalettedPlain);
RASTER_CONVERT_WORKER(RasterGreyToPalettedPlain);
RASTER_CONVERT_WORKER(RasterPalettedToRgb);
RASTER_CONVERT_WORKER(RasterPalettedToGrey);
RASTER_CONVERT_WORKER(RasterPalettedToCmyk);
RASTER_CONVERT_WORKER(RasterCmykToRgb);
RASTER_CONVERT_WORKER(RasterCmykToGrey);
RASTER_CONVERT_WORKER(RasterMonoToCmyk);
RASTER_CONVERT_WORKER(RasterGreyToCmyk);
RASTER_CONVERT_WORKER(RasterRgbToCmyk);
#undef RASTER_CONVERT_WORKER

// Row workers over raw rows: (context, target, [target bit,] target stride,
// source, [source bit,] source stride, width, height, values).  1-bit bit
// offsets are 0-7, 4-bit ones 0 or 4 (4: the low nibble first).
// 1 bit into 3 or 4 bytes: 0 bits write a, 1 bits b (low byte first).
int RasterMonoToColour24(const RasterContext* context, uint8_t* target, int targetStride,
                         const uint8_t* source, int sourceBit, int sourceStride, int width,
                         int height, uint32_t a, uint32_t b);
int RasterMonoToColour32(const RasterContext* context, uint8_t* target, int targetStride,
                         const uint8_t* source, int sourceBit, int sourceStride, int width,
                         int height, uint32_t a, uint32_t b);
// Target bit t0 for source 0 and t1 for source 1 (nonzero counts as 1):
// clear, set, copy or inverted copy of the run.
int RasterMonoToMono(const RasterContext* context, uint8_t* target, int targetBit,
                     int targetStride, const uint8_t* source, int sourceBit, int sourceStride,
                     int width, int height, int t0, int t1);
int RasterMonoToNibbles(const RasterContext* context, uint8_t* target, int targetBit,
                        int targetStride, const uint8_t* source, int sourceBit, int sourceStride,
                        int width, int height, int a, int b);
int RasterMonoToBytes(const RasterContext* context, uint8_t* target, int targetStride,
                      const uint8_t* source, int sourceBit, int sourceStride, int width,
                      int height, int a, int b);
// Table rows: 16-byte tables for 4-bit sources, 256-byte ones for 8 bits;
// a bit is 1 where the table entry is not 0.
int RasterNibblesToMono(const RasterContext* context, uint8_t* target, int targetBit,
                        int targetStride, const uint8_t* source, int sourceBit, int sourceStride,
                        int width, int height, const uint8_t* table);
int RasterNibblesToNibbles(const RasterContext* context, uint8_t* target, int targetBit,
                           int targetStride, const uint8_t* source, int sourceBit,
                           int sourceStride, int width, int height,
                           const RasterPalette* sourcePalette, RasterPalette* targetPalette);
int RasterNibblesToBytes(const RasterContext* context, uint8_t* target, int targetStride,
                         const uint8_t* source, int sourceBit, int sourceStride, int width,
                         int height, const uint8_t* table);
int RasterBytesToMono(const RasterContext* context, uint8_t* target, int targetBit,
                      int targetStride, const uint8_t* source, int sourceStride, int width,
                      int height, const uint8_t* table);
int RasterBytesToNibbles(const RasterContext* context, uint8_t* target, int targetBit,
                         int targetStride, const uint8_t* source, int sourceStride, int width,
                         int height, const uint8_t* table);
int RasterBytesToBytes(const RasterContext* context, uint8_t* target, int targetStride,
                       const uint8_t* source, int sourceStride, int width, int height,
                       const uint8_t* table);
// Indices into their palette's colours (blue, green, red).
int RasterNibblesToRgb(const RasterContext* context, uint8_t* target, int targetStride,
                       const uint8_t* source, int sourceBit, int sourceStride, int width,
                       int height, const RasterPalette* palette);
int RasterBytesToRgb(const RasterContext* context, uint8_t* target, int targetStride,
                     const uint8_t* source, int sourceStride, int width, int height,
                     const RasterPalette* palette);
// RGB into indices: 1 where entry 1 is strictly nearer than entry 0; the
// fixed 236-colour formula; an inverse map; the 16-colour formula.
int RasterRgbToMonoTwoEntries(const RasterContext* context, uint8_t* target, int targetBit,
                              int targetStride, const uint8_t* source, int sourceStride,
                              int width, int height, const RasterPalette* palette);
int RasterRgbToFixedBytes(const RasterContext* context, uint8_t* target, int targetStride,
                          const uint8_t* source, int sourceStride, int width, int height);
int RasterRgbToMappedBytes(const RasterContext* context, uint8_t* target, int targetStride,
                           const uint8_t* source, int sourceStride, int width, int height,
                           InverseColourMap* map, const uint8_t* entries);
int RasterRgbToMappedNibbles(const RasterContext* context, uint8_t* target, int targetBit,
                             int targetStride, const uint8_t* source, int sourceStride,
                             int width, int height, InverseColourMap* map,
                             const uint8_t* entries);
int RasterRgbToVgaNibbles(const RasterContext* context, uint8_t* target, int targetBit,
                          int targetStride, const uint8_t* source, int sourceStride, int width,
                          int height);
