// Colour-onto-span and paint-colour kernels and their tables.  The grey, RGB
// and CMYK kernels run the merge arithmetic with the colour as a source that
// does not advance; 1-bit and paletted destinations ignore the merge mode.
#include <cstring>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbkern.h"
#include "raster/rbmerge.h"
#include "raster/rbpalette.h"
#include "raster/rbrowops.h"

namespace {

// The 1-bit kernels reduce a colour to a single bit: a nonzero value in any of the four components
// sets pixels, four zeros clear them.
inline bool ColourSets(const ColourRecord* colour) {
  return (colour->c[0] | colour->c[1] | colour->c[2] | colour->c[3]) != 0;
}

// The palette entry p blended over entry d by w, as the nearest index.
inline uint8_t BlendIndex(RasterPalette* palette, RasterIndexLookupFn lookup, uint8_t d,
                          uint8_t p, int w) {
  // Entries are three bytes in blue, green, red order, while the lookup takes red first. The
  // division truncates: components 100 and 200 at w = 128 give (100 * 127 + 200 * 128) / 255 =
  // 150. Weight 0 yields the colour of d, 255 that of p.
  const uint8_t* e = RasterPaletteEntries(palette);
  const uint8_t* a = e + 3 * d;
  const uint8_t* b = e + 3 * p;
  int blue = (a[0] * (255 - w) + b[0] * w) / 255;
  int green = (a[1] * (255 - w) + b[1] * w) / 255;
  int red = (a[2] * (255 - w) + b[2] * w) / 255;
  return static_cast<uint8_t>(lookup(palette, red, green, blue));
}

#define COLOUR_ARGS                                                                     \
  uint8_t *dst, RasterAux aux, const ColourRecord *colour, const uint8_t *wA,            \
      const uint8_t *wB, uint8_t op, uint32_t n, uint32_t mode

// CH and V are template arguments, so each table cell gets its own instance. The 0 after colour->c
// is the source step: every pixel of the span reads the same colour bytes.
template <int CH, int V>
int MergeColour(COLOUR_ARGS) {
  RasterMergePixels(CH, V, dst, colour->c, 0, wA, wB, op, n, mode);
  return 1;
}

// For the 1-bit kernels aux carries the bit offset of the first pixel from dst, and n counts
// pixels, not bytes.
int MonoColour0(COLOUR_ARGS) {
  RasterFillBitSpan(dst, int(aux), n, ColourSets(colour));
  return 1;
}
int MonoColour1(COLOUR_ARGS) {
  RasterFillBitsWeighted(dst, int(aux), wA, n, ColourSets(colour));
  return 1;
}
int MonoColour2(COLOUR_ARGS) {
  RasterFillBitSpanIf(dst, int(aux), n, ColourSets(colour), op);
  return 1;
}
int MonoColour3(COLOUR_ARGS) {
  RasterFillBitsWeightedIf(dst, int(aux), wA, n, ColourSets(colour), op);
  return 1;
}
int MonoColour4(COLOUR_ARGS) {
  RasterFillBitsWeighted2(dst, int(aux), wA, wB, n, ColourSets(colour));
  return 1;
}
int MonoColour5(COLOUR_ARGS) {
  RasterFillBitsWeighted2If(dst, int(aux), wA, wB, n, ColourSets(colour), op);
  return 1;
}

// The colour's c[0] is already a palette index and a pixel is one byte, so n serves as the byte
// count.
int IndexColour0(COLOUR_ARGS) {
  std::memset(dst, colour->c[0], n);
  return 1;
}

// A pixel of weight 0 is skipped and keeps its index. Sending it through the lookup could exchange
// it for another entry of equal colour.
int IndexColour1(COLOUR_ARGS) {
  RasterPalette* palette = RasterAuxPalette(aux);
  RasterIndexLookupFn lookup = RasterPaletteLookupFn(palette);
  uint8_t p = colour->c[0];
  for (uint32_t i = 0; i < n; ++i)
    if (wA[i]) dst[i] = BlendIndex(palette, lookup, dst[i], p, wA[i]);
  return 1;
}

#undef COLOUR_ARGS

#define PAINT_ARGS \
  uint8_t *px, RasterAux aux, const ColourRecord *colour, const uint8_t *plane, uint8_t op, uint32_t mode

// Paints one pixel, so the count passed is 1. Even columns pass null instead of the plane and
// therefore work for a bitmap without one.
template <int CH, int Column>
void MergePaint(PAINT_ARGS) {
  // Columns 0-3 weigh as variants 0-3, the plane byte standing in as row A.
  RasterMergePixels(CH, Column, px, colour->c, 0, (Column & 1) ? plane : nullptr, nullptr, op, 1,
                    mode);
}

// px must already address the byte that holds the pixel; only the low three bits of aux count.
// With aux = 10 the mask is 0x80 >> 2 = 0x20.
inline void PaintBit(uint8_t* px, RasterAux aux, const ColourRecord* colour) {
  uint8_t m = static_cast<uint8_t>(0x80 >> (aux & 7));
  if (ColourSets(colour))
    *px |= m;
  else
    *px &= static_cast<uint8_t>(~m);
}

void MonoPaint0(PAINT_ARGS) { PaintBit(px, aux, colour); }
// One bit cannot hold a blend, so the plane byte acts as a switch: 1 paints as fully as 255, and
// only 0 leaves the pixel. The opacity is treated the same way in columns 2 and 3.
void MonoPaint1(PAINT_ARGS) {
  if (*plane) PaintBit(px, aux, colour);
}
void MonoPaint2(PAINT_ARGS) {
  if (op) PaintBit(px, aux, colour);
}
void MonoPaint3(PAINT_ARGS) {
  if (*plane && op) PaintBit(px, aux, colour);
}

void IndexPaint0(PAINT_ARGS) { *px = colour->c[0]; }
void IndexPaint1(PAINT_ARGS) {
  if (!*plane) return;
  RasterPalette* palette = RasterAuxPalette(aux);
  *px = BlendIndex(palette, RasterPaletteLookupFn(palette), *px, colour->c[0], *plane);
}

#undef PAINT_ARGS

// These fill the cells of the paletted row that have no kernel, so a selected pointer can be
// called without a null test.
constexpr ColourKernelFn kNoColour = RasterNoColourKernel;
constexpr PaintKernelFn kNoPaint = RasterNoPaintKernel;

#define MERGE_COLOUR(ch)                                                                   \
  {                                                                                        \
    MergeColour<ch, 0>, MergeColour<ch, 1>, MergeColour<ch, 2>, MergeColour<ch, 3>,        \
        MergeColour<ch, 4>, MergeColour<ch, 5>                                             \
  }

// [destination row][variant]: 1-bit, grey, RGB, CMYK, paletted.
const ColourKernelFn kColourTable[5][6] = {
    {MonoColour0, MonoColour1, MonoColour2, MonoColour3, MonoColour4, MonoColour5},
    MERGE_COLOUR(1),
    MERGE_COLOUR(3),
    MERGE_COLOUR(4),
    {IndexColour0, IndexColour1, kNoColour, kNoColour, kNoColour, kNoColour},
};

#define MERGE_PAINT(ch) \
  { MergePaint<ch, 0>, MergePaint<ch, 1>, MergePaint<ch, 2>, MergePaint<ch, 3> }

// [destination row][column].
const PaintKernelFn kPaintTable[5][4] = {
    {MonoPaint0, MonoPaint1, MonoPaint2, MonoPaint3},
    MERGE_PAINT(1),
    MERGE_PAINT(3),
    MERGE_PAINT(4),
    {IndexPaint0, IndexPaint1, kNoPaint, kNoPaint},
};

#undef MERGE_COLOUR
#undef MERGE_PAINT

// A paletted destination that is neither of the fixed kind nor has a map
// gets one now, once per painting call; when the build fails the kernels
// scan the entries instead.
void PrepareDestination(RasterBitmap* dst) {
  if (dst->type == RASTER_PALETTED && dst->bitsPerPixel == 8) RasterPreparePaletteLookup(dst->palette);
}

}  // namespace

// Returning 0 tells the caller that nothing was drawn; the colour kernels above return 1.
int RasterNoColourKernel(uint8_t*, RasterAux, const ColourRecord*, const uint8_t*, const uint8_t*,
                         uint8_t, uint32_t, uint32_t) {
  return 0;
}

void RasterNoPaintKernel(uint8_t*, RasterAux, const ColourRecord*, const uint8_t*, uint8_t,
                         uint32_t) {}

// Indices outside the table give the do-nothing kernel, so the result is callable for any
// arguments.
ColourKernelFn RasterColourKernelCell(int destIndex, int variant) {
  if (destIndex < 0 || destIndex > 4 || variant < 0 || variant > 5) return RasterNoColourKernel;
  return kColourTable[destIndex][variant];
}

PaintKernelFn RasterPaintKernelCell(int destIndex, int column) {
  if (destIndex < 0 || destIndex > 4 || column < 0 || column > 3) return RasterNoPaintKernel;
  return kPaintTable[destIndex][column];
}

ColourKernelFn RasterSelectColourKernel(const RasterContext* context, RasterBitmap* dst,
                                        const uint8_t* coverage) {
  if (!dst) return RasterNoColourKernel;
  int row = RasterKernelDestIndex(dst);
  if (row < 0) return RasterNoColourKernel;
  PrepareDestination(dst);
  // The variant depends on whether coverage and a transparency plane are present and on the
  // context's opacity. The kernel receives those rows and the opacity again as arguments, so they
  // must agree with what was given here.
  int variant = RasterKernelVariant(coverage != nullptr, dst->transparency != nullptr,
                                    RasterGetOpacity(context));
  return kColourTable[row][variant];
}

PaintKernelFn RasterSelectPaintKernel(RasterBitmap* dst, uint8_t opacity) {
  if (!dst) return RasterNoPaintKernel;
  int row = RasterKernelDestIndex(dst);
  if (row < 0) return RasterNoPaintKernel;
  PrepareDestination(dst);
  // Opacity 128 on a bitmap with a plane gives 2 + 1 = 3. Anything below 255, 0 included, lands in
  // columns 2 and 3, which for a paletted bitmap draw nothing.
  int column = (opacity == 255 ? 0 : 2) + (dst->transparency ? 1 : 0);
  return kPaintTable[row][column];
}
