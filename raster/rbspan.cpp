// Span-onto-span kernels and their table: the merge-mode kernels of the
// same-type RGB, grey and CMYK pairs, the bit and index copies, and the
// adapters of the pairs of different types (a plain conversion row at full
// weight, the weighted blend with one weight row).
#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbkern.h"
#include "raster/rbmerge.h"
#include "raster/rbpalette.h"
#include "raster/rbrowops.h"

namespace {

// Supplies the routine that paints one span of source pixels onto a destination span.
// RasterSelectSpanKernel turns the two bitmaps, the presence of weight rows and the context's
// opacity into three indices, and RasterSpanKernelCell reads kSpanTable with them. The kernels
// share one argument list, so a caller can use the chosen pointer without knowing the pairing;
// arguments a kernel has no use for go unread. An aux value is passed on as an int for a 1-bit row
// and resolved to a palette for a paletted one. A pairing without a kernel gets a routine that
// draws nothing.
#define SPAN_ARGS                                                                             \
  uint8_t *dst, RasterAux dstAux, const uint8_t *src, RasterAux srcAux, const uint8_t *wA, \
      const uint8_t *wB, uint8_t op, uint32_t n, uint32_t mode

// Channel count and variant are template arguments, so each table cell has its own instance.
template <int CH, int V>
void MergeSpan(SPAN_ARGS) {
  RasterMergePixels(CH, V, dst, src, CH, wA, wB, op, n, mode);
}

// 1-bit onto 1-bit: any opacity but 0 counts as full.
void MonoCopy0(SPAN_ARGS) { RasterCopyBits(dst, int(dstAux), src, int(srcAux), n); }
// The one-row copies read wA and never wB, so a lone weight row has to arrive as wA whichever
// bitmap it belongs to.
void MonoCopy1(SPAN_ARGS) { RasterCopyBitsWeighted(dst, int(dstAux), src, int(srcAux), wA, n); }
void MonoCopy2(SPAN_ARGS) { RasterCopyBitsIf(dst, int(dstAux), src, int(srcAux), n, op); }
void MonoCopy3(SPAN_ARGS) {
  RasterCopyBitsWeightedIf(dst, int(dstAux), src, int(srcAux), wA, n, op);
}
void MonoCopy4(SPAN_ARGS) {
  RasterCopyBitsWeighted2(dst, int(dstAux), src, int(srcAux), wA, wB, n);
}
void MonoCopy5(SPAN_ARGS) {
  RasterCopyBitsWeighted2If(dst, int(dstAux), src, int(srcAux), wA, wB, n, op);
}

// Paletted onto paletted.
void IndexCopy0(SPAN_ARGS) {
  RasterRemapIndexRow(dst, RasterAuxPalette(dstAux), src, RasterAuxPalette(srcAux), n);
}
// Indices cannot be blended, so a pixel is replaced outright where both weights are non-zero and
// left alone elsewhere; a weight of 1 does as much as 255.
void IndexCopy4(SPAN_ARGS) {
  RasterPalette* dp = RasterAuxPalette(dstAux);
  const RasterPalette* sp = RasterAuxPalette(srcAux);
  // With one shared palette the indices mean the same colours and are copied without a search.
  if (dp == sp) {
    for (uint32_t i = 0; i < n; ++i)
      if (wA[i] && wB[i]) dst[i] = src[i];
    return;
  }
  // Fetched once per span, as it depends on the destination palette alone.
  RasterIndexLookupFn lookup = RasterPaletteLookupFn(dp);
  const uint8_t* e = RasterPaletteEntries(sp);
  for (uint32_t i = 0; i < n; ++i) {
    if (!(wA[i] && wB[i])) continue;
    // Entries are three bytes in blue, green, red order, so index 5 starts at byte 15; the lookup
    // takes red first.
    const uint8_t* c = e + 3 * src[i];
    dst[i] = static_cast<uint8_t>(lookup(dp, c[2], c[1], c[0]));
  }
}

// Plain conversions (variant 0).
void RgbToGrey(SPAN_ARGS) { RasterRgbToGreyRow(dst, src, n); }
void RgbToMono(SPAN_ARGS) { RasterRgbToMonoRow(dst, int(dstAux), src, n); }
void RgbToIndex(SPAN_ARGS) { RasterRgbToIndexRow(dst, RasterAuxPalette(dstAux), src, n); }
void GreyToRgb(SPAN_ARGS) { RasterGreyToRgbRow(dst, src, n); }
void GreyToMono(SPAN_ARGS) { RasterGreyToMonoRow(dst, int(dstAux), src, n); }
void GreyToIndex(SPAN_ARGS) { RasterGreyToIndexRow(dst, RasterAuxPalette(dstAux), src, n); }
void MonoToRgb(SPAN_ARGS) { RasterMonoToRgbRow(dst, src, int(srcAux), n); }
void MonoToGrey(SPAN_ARGS) { RasterMonoToGreyRow(dst, src, int(srcAux), n); }
void MonoToIndex(SPAN_ARGS) {
  RasterMonoToIndexRow(dst, RasterAuxPalette(dstAux), src, int(srcAux), n);
}
void IndexToRgb(SPAN_ARGS) { RasterExpandIndexRow8(dst, src, RasterAuxPalette(srcAux), n); }
void IndexToGrey(SPAN_ARGS) { RasterIndexToGreyRow(dst, src, RasterAuxPalette(srcAux), n); }
void IndexToMono(SPAN_ARGS) {
  RasterIndexToMonoRow(dst, int(dstAux), src, RasterAuxPalette(srcAux), n);
}

#undef SPAN_ARGS

constexpr SpanKernelFn kNo = RasterNoSpanKernel;

// Conversion pair: variant 0 converts, variant 1 blends, the rest nothing.
#define PAIR(convert, blend) \
  { convert, blend, kNo, kNo, kNo, kNo }
// Fills all six variants, and is used just where source and destination have the same type.
#define MERGE(ch)                                                                      \
  {                                                                                    \
    MergeSpan<ch, 0>, MergeSpan<ch, 1>, MergeSpan<ch, 2>, MergeSpan<ch, 3>, MergeSpan<ch, 4>, \
        MergeSpan<ch, 5>                                                               \
  }
#define NONE \
  { kNo, kNo, kNo, kNo, kNo, kNo }

// [source block][destination row][variant]; rows 1-bit, grey, RGB, CMYK,
// paletted.
const SpanKernelFn kSpanTable[5][5][6] = {
    // RGB source
    {PAIR(RgbToMono, RasterBlendRgbToMono), PAIR(RgbToGrey, RasterBlendRgbToGrey), MERGE(3), NONE,
     PAIR(RgbToIndex, RasterBlendRgbToIndex)},
    // grey source
    {PAIR(GreyToMono, RasterBlendGreyToMono), MERGE(1), PAIR(GreyToRgb, RasterBlendGreyToRgb), NONE,
     PAIR(GreyToIndex, RasterBlendGreyToIndex)},
    // 1-bit source
    {{MonoCopy0, MonoCopy1, MonoCopy2, MonoCopy3, MonoCopy4, MonoCopy5},
     PAIR(MonoToGrey, RasterBlendMonoToGrey), PAIR(MonoToRgb, RasterBlendMonoToRgb), NONE,
     PAIR(MonoToIndex, RasterBlendMonoToIndex)},
    // CMYK source
    {NONE, NONE, NONE, MERGE(4), NONE},
    // paletted source
    {PAIR(IndexToMono, RasterBlendIndexToMono), PAIR(IndexToGrey, RasterBlendIndexToGrey),
     PAIR(IndexToRgb, RasterBlendIndexToRgb), NONE,
     {IndexCopy0, RasterBlendIndexToIndex, kNo, kNo, IndexCopy4, kNo}},
};

#undef PAIR
#undef MERGE
#undef NONE

}  // namespace

// Stands in for a null pointer, so the result of a selection can be called without a test.
void RasterNoSpanKernel(uint8_t*, RasterAux, const uint8_t*, RasterAux, const uint8_t*,
                        const uint8_t*, uint8_t, uint32_t, uint32_t) {}

// The order differs from the source order: RGB is row 2 here but block 0 as a source. RGB onto
// grey at full opacity is therefore kSpanTable[0][1][0]. Paletted bitmaps of 1 or 4 bits give -1,
// which ends in the empty kernel.
int RasterKernelDestIndex(const RasterBitmap* bitmap) {
  if (!bitmap) return -1;
  switch (bitmap->type) {
    case RASTER_MONO: return 0;
    case RASTER_GREY: return 1;
    case RASTER_RGB: return 2;
    case RASTER_CMYK: return 3;
    case RASTER_PALETTED: return bitmap->bitsPerPixel == 8 ? 4 : -1;
    default: return -1;
  }
}

int RasterKernelSourceIndex(const RasterBitmap* bitmap) {
  if (!bitmap) return -1;
  switch (bitmap->type) {
    case RASTER_RGB: return 0;
    case RASTER_GREY: return 1;
    case RASTER_MONO: return 2;
    case RASTER_CMYK: return 3;
    case RASTER_PALETTED: return bitmap->bitsPerPixel == 8 ? 4 : -1;
    default: return -1;
  }
}

// The result is the last index of kSpanTable, so the constants and the order of the cells must
// change together. Which of the two rows is present does not matter: either one alone with opacity
// 128 gives KERNEL_ONE_ROW_OPACITY.
int RasterKernelVariant(bool weightA, bool weightB, int opacity) {
  bool opaque = opacity == 255;
  if (weightA && weightB) return opaque ? KERNEL_TWO_ROWS : KERNEL_TWO_ROWS_OPACITY;
  if (weightA || weightB) return opaque ? KERNEL_ONE_ROW : KERNEL_ONE_ROW_OPACITY;
  return opaque ? KERNEL_PLAIN : KERNEL_OPACITY;
}

SpanKernelFn RasterSpanKernelCell(int sourceIndex, int destIndex, int variant) {
  // The index functions report an unsupported bitmap as -1, which is caught here before the table
  // is read.
  if (sourceIndex < 0 || sourceIndex > 4 || destIndex < 0 || destIndex > 4 || variant < 0 ||
      variant > 5)
    return RasterNoSpanKernel;
  return kSpanTable[sourceIndex][destIndex][variant];
}

SpanKernelFn RasterSelectSpanKernel(const RasterContext* context, const RasterBitmap* dst,
                                    const uint8_t* dstWeight, const RasterBitmap* src,
                                    const uint8_t* srcWeight) {
  if (!dst) return RasterNoSpanKernel;
  // Without a source bitmap the destination's own format is assumed, which selects a same-type
  // kernel.
  if (!src) src = dst;
  int variant = RasterKernelVariant(dstWeight != nullptr, srcWeight != nullptr,
                                    RasterGetOpacity(context));
  return RasterSpanKernelCell(RasterKernelSourceIndex(src), RasterKernelDestIndex(dst), variant);
}
