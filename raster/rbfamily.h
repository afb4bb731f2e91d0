// The blit families that RasterBlit dispatches to besides the copy: the
// plane- and mask-weighted copies, invert and inverted copy, the in-place
// flips and the logical operations.  Each takes the clipped rectangles and
// the mask flag word; a family refuses (0, nothing written) a pair of types
// it does not serve or a missing plane or mask.
//
// These come with the type conversion and dithering work; until then each
// returns 0 and writes nothing.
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
