// The blit families that RasterBlit dispatches to besides the copy: the
// plane- and mask-weighted copies, invert and inverted copy, the in-place
// flips and the logical operations.  Each takes the clipped rectangles and
// the mask flag word; a family refuses (0, nothing written) a pair of types
// it does not serve or a missing plane or mask.
//
// The families read the kind of each side from the row state (bits per
// pixel, and a palette for paletted bytes), so one span callback per family
// serves all 17 type pairs and also the working rows of the scaled paths.
#pragma once

#include <cstdint>

#include "raster/rbrows.h"
#include "raster/rbtypes.h"

// Operation 7: weighted by the destination's transparency plane.
int RasterDestPlaneBlit(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                        const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags);
// Operations 8 and 9: only where the source's clip mask is set.
int RasterSourceMaskBlit(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                         const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags);
// Operations 10 to 13: weighted by the source's transparency plane.
int RasterSourcePlaneBlit(const RasterContext* context, RasterBitmap* dst,
                          const RasterRect* dstRect, const RasterBitmap* src,
                          const RasterRect* srcRect, uint32_t flags);
// The destination-plane family's same-type span callback (null for types
// it does not serve).
BlitSpanFn RasterSelectDestPlaneSpan(const RasterBitmap* bitmap);

// Operations 6 (in place, source = destination) and 17.
int RasterInvertBlit(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                     const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags);

// Operations 15 and 16, in place.
int RasterFlipVertical(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect);
int RasterFlipHorizontal(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect);

// Operations 2 to 5 on stored bytes.
int RasterBlitAnd(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                  const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags);
int RasterBlitOr(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                 const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags);
int RasterBlitXor(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                  const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags);
int RasterBlitAndNot(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                     const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags);

// The kind of one side of a blit as the row state holds it.
enum RasterSideKind : int {
  RASTER_SIDE_NONE = 0,
  RASTER_SIDE_MONO,
  RASTER_SIDE_GREY,
  RASTER_SIDE_RGB,
  RASTER_SIDE_CMYK,
  RASTER_SIDE_INDEX,  // 8-bit paletted
};
RasterSideKind RasterBlitDestKind(const BlitRowState* state);
RasterSideKind RasterBlitSourceKind(const BlitRowState* state);
// 1 when a family serves the pair: the five same-type pairs (paletted with
// 8 bits) and the twelve mixed pairs among RGB, grey, 1-bit and 8-bit
// paletted.
int RasterFamilyServesPair(const RasterBitmap* dst, const RasterBitmap* src);

// Calls `piece` for each part of the span that the destination mask row
// leaves open (the whole span without a row): offset from the span start and
// pixel count.  Returns 1.
typedef void (*RasterPieceFn)(const BlitRowState* state, int offset, int count, void* data);
int RasterForEachDestPiece(const BlitRowState* state, const uint8_t* dstMask, RasterPieceFn piece,
                           void* data);

// Source pixels `offset` to `offset` + count of the span as blue, green, red
// triples: a 1-bit pixel is 0 or 255 in every channel, grey repeats its
// value, paletted reads its entry.  Not for CMYK sources.
void RasterSourceTriples(const BlitRowState* state, const uint8_t* src, int offset, uint32_t count,
                         uint8_t* out);

// Writes count destination bits from dstBit with the complements of count
// source bits from srcBit; other destination bits keep their values.  Shifts
// on the fly, allocates nothing, reads no byte past either run.  Returns 1.
int RasterCopyBitsInverted(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit,
                           uint32_t count);

// The span callbacks of the families (every pair).
int RasterDestPlaneSpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                        const uint8_t* dstPlane, const uint8_t* src, const uint8_t* srcMask,
                        const uint8_t* srcPlane);
int RasterSourceMaskSpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                         const uint8_t* dstPlane, const uint8_t* src, const uint8_t* srcMask,
                         const uint8_t* srcPlane);
int RasterSourcePlaneSpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                          const uint8_t* dstPlane, const uint8_t* src, const uint8_t* srcMask,
                          const uint8_t* srcPlane);
int RasterInvertSpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                     const uint8_t* dstPlane, const uint8_t* src, const uint8_t* srcMask,
                     const uint8_t* srcPlane);

// Combines count source bits into count destination bits by an operator;
// other destination bits keep their values.  Any pair of bit offsets; shifts
// on the fly, allocates nothing and reads no byte past either run.
enum RasterBitOp : int {
  RASTER_BITS_AND = 0,
  RASTER_BITS_OR,
  RASTER_BITS_XOR,
  RASTER_BITS_AND_NOT,  // d & ~s
  RASTER_BITS_NOT_SRC,  // ~s
};
void RasterCombineBits(uint8_t* dst, int dstBit, const uint8_t* src, int srcBit, uint32_t count,
                       int op);

// Working rows the smooth scaler keeps for a height of sourceRows onto
// destRows: sourceRows / destRows + 2 when reducing, else 2.
int RasterSmoothRingRows(int sourceRows, int destRows);
