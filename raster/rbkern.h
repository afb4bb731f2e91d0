// Compositing kernels: short routines that combine one row span (or one
// pixel) of a destination with a source span or one colour, under a merge
// mode, an opacity and up to two weight rows.  They stand in three constant
// tables indexed by bitmap type and variant (see raster/rbmerge.h), and the
// selectors below pick one per operation so that the per-pixel loops carry
// no tests on types, masks or opacity.  Kernels check none of their
// arguments.
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

// The aux word of a side: the bit offset (0-7, from the most significant
// bit) of a 1-bit side, the RasterPalette of a paletted side, else 0.
typedef intptr_t RasterAux;
inline RasterPalette* RasterAuxPalette(RasterAux aux) { return reinterpret_cast<RasterPalette*>(aux); }
inline RasterAux RasterPaletteAux(const RasterPalette* palette) {
  return reinterpret_cast<RasterAux>(palette);
}

// Span onto span.  With one weight row it is A; with two, A is the source's
// transparency plane and B the destination's.  Count pixels.
typedef void (*SpanKernelFn)(uint8_t* dst, RasterAux dstAux, const uint8_t* src, RasterAux srcAux,
                             const uint8_t* weightA, const uint8_t* weightB, uint8_t opacity,
                             uint32_t count, uint32_t mergeMode);
// Colour onto span: the colour is already in the destination's model (for a
// paletted destination the index in component 0).  1, or 0 from the default.
typedef int (*ColourKernelFn)(uint8_t* dst, RasterAux dstAux, const ColourRecord* colour,
                              const uint8_t* weightA, const uint8_t* weightB, uint8_t opacity,
                              uint32_t count, uint32_t mergeMode);
// One pixel: the byte holding it, its bit offset (1-bit) or the palette
// (8-bit), the colour, the destination plane byte (read in columns 1 and 3),
// the opacity and the merge mode.
typedef void (*PaintKernelFn)(uint8_t* pixel, RasterAux aux, const ColourRecord* colour,
                              const uint8_t* planeByte, uint8_t opacity, uint32_t mergeMode);

// Row of a destination type in all three tables: 1-bit 0, grey 1, RGB 2,
// CMYK 3, 8-bit paletted 4; -1 for anything else.
int RasterKernelDestIndex(const RasterBitmap* bitmap);
// Block of a source type in the span table: RGB 0, grey 1, 1-bit 2, CMYK 3,
// 8-bit paletted 4; -1 for anything else.
int RasterKernelSourceIndex(const RasterBitmap* bitmap);
// Variant by the weight rows in use and the opacity.
int RasterKernelVariant(bool weightA, bool weightB, int opacity);

// Selectors.  A null destination gives the default kernel; a null source is
// replaced by the destination.
SpanKernelFn RasterSelectSpanKernel(const RasterContext* context, const RasterBitmap* dst,
                                    const uint8_t* dstWeight, const RasterBitmap* src,
                                    const uint8_t* srcWeight);
// Counts the coverage row and the destination's transparency plane.  A
// paletted destination gets its inverse map built here when it has none.
ColourKernelFn RasterSelectColourKernel(const RasterContext* context, RasterBitmap* dst,
                                        const uint8_t* coverage);
// Column 0 opaque without a plane, 1 opaque with one, 2 and 3 likewise below
// 255.  A paletted destination gets its inverse map built here when it has
// none.
PaintKernelFn RasterSelectPaintKernel(RasterBitmap* dst, uint8_t opacity);

// The table cells, for callers and tests that address them directly.
SpanKernelFn RasterSpanKernelCell(int sourceIndex, int destIndex, int variant);
ColourKernelFn RasterColourKernelCell(int destIndex, int variant);
PaintKernelFn RasterPaintKernelCell(int destIndex, int column);

// Defaults: write nothing (the colour default returns 0).
void RasterNoSpanKernel(uint8_t* dst, RasterAux dstAux, const uint8_t* src, RasterAux srcAux,
                        const uint8_t* weightA, const uint8_t* weightB, uint8_t opacity,
                        uint32_t count, uint32_t mergeMode);
int RasterNoColourKernel(uint8_t* dst, RasterAux dstAux, const ColourRecord* colour,
                         const uint8_t* weightA, const uint8_t* weightB, uint8_t opacity,
                         uint32_t count, uint32_t mergeMode);
void RasterNoPaintKernel(uint8_t* pixel, RasterAux aux, const ColourRecord* colour,
                         const uint8_t* planeByte, uint8_t opacity, uint32_t mergeMode);

// The plane-weighted blends of different type pairs (and paletted onto
// paletted): the source converted to the destination's form and blended
// over it by weight row A; merge mode, opacity and row B are not read.
// Paletted destinations take the nearest index of the blended colour.
#define RASTER_DECLARE_BLEND(name)                                                              \
  void name(uint8_t* dst, RasterAux dstAux, const uint8_t* src, RasterAux srcAux,                 \
            const uint8_t* weightA, const uint8_t* weightB, uint8_t opacity, uint32_t count,     \
            uint32_t mergeMode)
RASTER_DECLARE_BLEND(RasterBlendGreyToRgb);
RASTER_DECLARE_BLEND(RasterBlendGreyToIndex);
RASTER_DECLARE_BLEND(RasterBlendGreyToMono);
RASTER_DECLARE_BLEND(RasterBlendRgbToGrey);
RASTER_DECLARE_BLEND(RasterBlendRgbToIndex);
RASTER_DECLARE_BLEND(RasterBlendRgbToMono);
RASTER_DECLARE_BLEND(RasterBlendMonoToGrey);
RASTER_DECLARE_BLEND(RasterBlendMonoToRgb);
RASTER_DECLARE_BLEND(RasterBlendMonoToIndex);
RASTER_DECLARE_BLEND(RasterBlendIndexToGrey);
RASTER_DECLARE_BLEND(RasterBlendIndexToRgb);
RASTER_DECLARE_BLEND(RasterBlendIndexToMono);
RASTER_DECLARE_BLEND(RasterBlendIndexToIndex);
#undef RASTER_DECLARE_BLEND
