// The blit row engine shared by every blit family: the mask flag word, the
// row state and its set-up, the span-callback contract, the unscaled row
// driver, the pair driver with its nearest-neighbour scaling, the row repeat
// count, and the copy family's span callback.
//
// A family checks the pair of bitmap types, then calls the pair driver with
// its span callbacks; the driver walks the destination rows and calls the
// callback once per row with the row pointers, and the callback splits the
// row by the clip masks and calls the kernel the state holds.
#pragma once

#include <cstdint>

#include "raster/rbkern.h"
#include "raster/rbtypes.h"

// BLIT_FLAGS.
enum : uint32_t {
  BLIT_DST_CLIP = 1,   // honour the destination's clip mask (its data is present)
  BLIT_SRC_CLIP = 2,   // honour the source's clip mask (its data is present)
  BLIT_SRC_PLANE = 4,  // the source's transparency plane is a weight row
  BLIT_DST_PLANE = 8,  // the destination's transparency plane is a weight row
};

struct BlitRowState {
  int32_t spanWidth;         // destination rectangle width, 0 when empty
  int32_t sourceBitOffset;   // (bits per pixel x source left) mod 8
  int32_t destBitOffset;
  int32_t sourceMaskOrigin;  // x of the span's first pixel when the source mask is honoured
  int32_t destMaskOrigin;
  RasterPalette* sourcePalette;  // borrowed
  RasterPalette* destPalette;    // borrowed
  SpanKernelFn kernel;
  int32_t mergeMode;
  uint8_t opacity;
  // Bits per pixel of each side (1, 8, 24 or 32): how sub-spans advance and
  // which aux word a side passes to the kernel.
  int32_t sourceBits;
  int32_t destBits;
};

// Called once per destination row; must not move the row pointers.  Mask
// rows are RunMask row records or null, planes the plane byte of the span's
// first pixel or null.  Nonzero on success.
typedef int (*BlitSpanFn)(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                          const uint8_t* dstPlane, const uint8_t* src, const uint8_t* srcMask,
                          const uint8_t* srcPlane);

// Fills the state and the first row's pointers.  The destination outputs
// are written when a destination is given, the source outputs when a source
// is given; null outputs are skipped.  A paletted destination that is
// neither of the fixed kind nor has an inverse map gets one built here.
void RasterSetupBlitRow(BlitRowState* state, const RasterContext* context, uint8_t** dstPixel,
                        const uint8_t** dstMaskRow, const uint8_t** dstPlane,
                        const uint8_t** srcPixel, const uint8_t** srcMaskRow,
                        const uint8_t** srcPlane, RasterBitmap* dst, const RasterRect* dstRect,
                        const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags);

// The aux word of each side for a sub-span starting `offset` pixels into the
// span, and the byte offsets of that sub-span.
RasterAux RasterBlitDestAux(const BlitRowState* state, int offset);
RasterAux RasterBlitSourceAux(const BlitRowState* state, int offset);
int RasterBlitDestByteOffset(const BlitRowState* state, int offset);
int RasterBlitSourceByteOffset(const BlitRowState* state, int offset);

// The destination clip-mask rule every family's callback follows: one
// kernel call over the whole span without a mask row, else one per set run
// of the mask row inside the span, the weight rows moving with the pixels.
// Returns 1.
int RasterSpanThroughDestMask(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                              const uint8_t* src, const uint8_t* weightA, const uint8_t* weightB);

// The copy family's span callback (every pair): the kernel without weight
// rows, through the destination mask.
int RasterCopySpan(const BlitRowState* state, uint8_t* dst, const uint8_t* dstMask,
                   const uint8_t* dstPlane, const uint8_t* src, const uint8_t* srcMask,
                   const uint8_t* srcPlane);

// The unscaled driver: rectangles of the same size, rows bottom to top with
// progress.  The AND of the callbacks' results (with progress, 0 at the first
// failure or stop); 1 for no rows.  When the source rows overlap the
// destination's (a bitmap blitted onto itself), the source rectangle is
// read from a copy taken first, so the result equals a blit from an
// unchanged source; 0 when that copy cannot be allocated.
int RasterBlitRows(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                   const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags,
                   BlitSpanFn callback);

// The pair driver: equal sizes go to RasterBlitRows with the direct
// callback; different sizes are scaled, smoothly when the context asks for
// it (quality not 1) and the source has more than one row, else by the
// nearest-neighbour path.  `final` is the callback from the working rows to
// the destination that some pairs need (null: the direct one).  0 for a
// pair of types that has no driver.
int RasterBlitPairDriver(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                         const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags,
                         BlitSpanFn direct, BlitSpanFn final);

// How many destination rows source row i of n fills when n rows become m.
int RasterRowRepeatCount(int n, int m, int i);

// The same-type copy callback for a bitmap's type (RGB, CMYK, grey, 1-bit,
// 8-bit paletted); with BLIT_DST_PLANE the destination-plane family's.  Null
// for other types.
BlitSpanFn RasterSelectCopySpan(const RasterBitmap* bitmap, uint32_t flags);

// What the smooth scaler converts a source row from before it resamples it.
enum RasterRowKind : int {
  RASTER_ROWS_GREY = 0,
  RASTER_ROWS_MONO_AS_GREY,
  RASTER_ROWS_MONO_AS_RGB,
  RASTER_ROWS_RGB,
  RASTER_ROWS_INDEX_AS_RGB,
  RASTER_ROWS_INDEX_AS_GREY,
  RASTER_ROWS_CMYK,
};

// The smooth scaler: area average when reducing, linear when enlarging,
// through working rows of the given type; the pair's row kind names its
// reducing and enlarging adapters.  1 on success, 0 on failure or a stop.
int RasterScaledBlitRows(const RasterContext* context, RasterBitmap* dst, const RasterRect* dstRect,
                         const RasterBitmap* src, const RasterRect* srcRect, uint32_t flags,
                         int workingType, RasterRowKind kind, BlitSpanFn callback);
