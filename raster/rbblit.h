// RasterBlit: the engine's one entry point for combining a rectangle of a
// source bitmap with a rectangle of a destination bitmap.  It clips the two
// rectangles against their bitmaps (in proportion when their sizes differ,
// which scales the blit) and hands the clipped pair to the family of the
// operation code.  Pixel coordinates count from the bottom row (y = 0).
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

// RASTER_OP.
enum : int {
  RASTER_OP_COPY = 1,           // converted and composited by merge mode and opacity
  RASTER_OP_AND = 2,            // stored bytes ANDed
  RASTER_OP_OR = 3,
  RASTER_OP_XOR = 4,
  RASTER_OP_AND_NOT = 5,        // cleared where the source is set
  RASTER_OP_INVERT = 6,         // the destination rectangle inverted in place
  RASTER_OP_DST_PLANE = 7,      // weighted by the destination's plane
  RASTER_OP_SRC_MASK = 8,       // only where the source's clip mask is set
  RASTER_OP_SRC_MASK_DST_PLANE = 9,
  RASTER_OP_SRC_PLANE = 10,     // weighted by the source's plane
  RASTER_OP_SRC_PLANE_MASK = 11,
  RASTER_OP_SRC_PLANE_DST_PLANE = 12,
  RASTER_OP_SRC_PLANE_MASK_DST_PLANE = 13,
  RASTER_OP_AUTO = 14,          // the family chosen from what the bitmaps carry
  RASTER_OP_FLIP_VERTICAL = 15,
  RASTER_OP_FLIP_HORIZONTAL = 16,
  RASTER_OP_INVERTED_COPY = 17,
};

// Nonzero on success; 0 for an empty clip, an unknown operation, a family
// that refuses the pair or a missing plane or mask, a failed allocation or
// a stop asked by the progress callback.  Operations 6, 15 and 16 ignore the
// source arguments (the source is the destination).  The context may be
// null: merge mode 0, opacity 255, no progress, nearest-neighbour scaling.
int RasterBlit(const RasterContext* context, RasterBitmap* dst, int x, int y, int width, int height,
               const RasterBitmap* src, int sourceX, int sourceY, int sourceWidth,
               int sourceHeight, int operation);
// The family from the bitmaps: source plane, else source clip mask, else
// destination plane, else the copy.  The rectangles already lie inside
// their bitmaps.
int RasterBlitAuto(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                   const RasterBitmap* src, const RasterRect* srcRect);
// Operation 1: the source converted to the destination's type and
// composited through the pair's kernel; only BLIT_DST_CLIP of the flags is
// used.  0, nothing written, for a pair of types it does not serve.
int RasterCopyBlit(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                   const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags);

// Clipping: the equal-size form when the sizes agree, else the scaled form.
bool RasterClipBlit(const RasterBitmap* dst, int x, int y, int width, int height,
                    RasterRect* dstRect, const RasterBitmap* src, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, RasterRect* srcRect);
// Equal sizes against any two areas: a shift at the left or bottom edge of
// one rectangle carries over to the other; overhang at the right or top is
// cut by the common size.  The areas' left and bottom are taken as 0.
bool RasterClipBlitRects(const RasterRect* dstBounds, int x, int y, int width, int height,
                         const RasterRect* srcBounds, int sourceX, int sourceY,
                         RasterRect* srcRect, RasterRect* dstRect);
// Different sizes: each edge cut on one side moves the other rectangle's
// edge by the ratio of the sizes passed in (truncated).
bool RasterClipScaledBlitRects(const RasterBitmap* dst, int x, int y, int width, int height,
                               const RasterBitmap* src, int sourceX, int sourceY, int sourceWidth,
                               int sourceHeight, RasterRect* srcRect, RasterRect* dstRect);
