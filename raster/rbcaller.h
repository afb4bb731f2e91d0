// Pixel rows in caller layouts: a rectangle of a bitmap copied into rows
// that other code holds (a filter's scan lines, decoded image rows, one
// colour channel) and back.  Caller rows run like the bitmap's: the first
// belongs to the rectangle's bottom row (bitmap row y).  Whole-pixel rows
// use the bitmap's own format; channel rows one byte per pixel.  The
// rectangle is clipped to the bitmap; a rectangle outside it copies nothing
// and still succeeds.
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

// Copies the rectangle into caller rows whose stride is that of a bitmap
// of the requested width (RasterRowBytes).  1; 0 for a null bitmap or rows
// or a type without a row copier.
int RasterReadRows(const RasterBitmap* bitmap, int x, int y, int width, int height, void* rows);
// Writes caller rows of the bitmap's format into the rectangle, through
// the bitmap's clip mask; operation 7 blends through its transparency plane
// when it has one.  1; 0 for a null bitmap or rows.
int RasterWriteRows(RasterBitmap* bitmap, int x, int y, int width, int height, int stride,
                    const void* rows, int operation);
// One channel (byte offset in the pixel) of an RGB or CMYK bitmap into
// rows of one byte per pixel; CMYK bytes come out inverted (255 - ink).
// 1; 0 for a null bitmap or rows, another type, a channel outside the
// pixel, or no memory for the temporary context or header.
int RasterReadChannelRows(const RasterBitmap* bitmap, int x, int y, int width, int height,
                          void* rows, int stride, int channel);
// Rows of one byte per pixel into one channel, stored as they are, inside
// the clip mask; operation 7 blends through the transparency plane.  1; 0
// for a null bitmap or rows, another type or a channel outside the pixel.
int RasterWriteChannelRows(RasterBitmap* bitmap, int x, int y, int width, int height, int stride,
                           const void* rows, int channel, int operation);
// One channel of an RGB (bytes as they are) or CMYK (inverted) source into
// a grey target, and back.  0 for a null bitmap, wrong types, a channel
// outside the pixel, a negative number or a rectangle that does not fit
// both bitmaps.  The context (or null) serves progress, once per row.
int RasterExtractChannel(RasterContext* context, RasterBitmap* target, int x, int y, int width,
                         int height, const RasterBitmap* source, int sourceX, int sourceY,
                         int channel);
int RasterInsertChannel(RasterContext* context, RasterBitmap* target, int x, int y, int width,
                        int height, const RasterBitmap* source, int sourceX, int sourceY,
                        int channel);

// The clipping shared by the calls above: a negative x or y moves the
// caller rows forward (for bit-addressed rows the bit offset takes the
// remainder) and shrinks the size; the size is then cut to the bitmap.
// 1 when something remains.
int RasterClipRowsBits(int* x, int* y, int* width, int* height, uint8_t** rows, int* bitOffset,
                       const RasterBitmap* bitmap, int stride);
int RasterClipRowsBytes(int* x, int* y, int* width, int* height, uint8_t** rows,
                        const RasterBitmap* bitmap, int stride);
