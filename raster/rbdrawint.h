// Helpers the drawing files share and no caller outside them needs.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "raster/rbkern.h"
#include "raster/rbtypes.h"

// Paints single pixels of one bitmap with one converted colour under one
// opacity, display raster operation and merge mode, the kernel chosen once.
// Paint trusts its coordinates and ignores the clip mask.
struct RasterPixelPainter {
  enum { PAINT_NONE, PAINT_BYTES, PAINT_BIT, PAINT_INDEX8, PAINT_NIBBLE, PAINT_INDEX1 };
  RasterBitmap* bitmap = nullptr;
  ColourRecord colour{};
  uint8_t opacity = 255;
  int rop = 1;
  uint32_t merge = 0;
  int kind = PAINT_NONE;
  int channels = 0;
  PaintKernelFn kernel = nullptr;
  bool direct = false;
  // Replace in copy mode on grey, RGB or CMYK bytes without a plane: a
  // translucent pixel is d + (s - d) x opacity / 255 per byte, what the
  // kernel computes, done here without its call.
  bool blend = false;

  void Prepare(RasterBitmap* bitmap, const ColourRecord* colour, int opacity, int rop, int merge);
  // Changes the opacity, choosing the kernel again only when it moves
  // between opaque and translucent.
  void SetOpacity(int opacity);
  void Paint(int x, int y) const;
  void UpdateDirect();
};

// The span painter of RasterPaintHSpan prepared once for a context, a
// bitmap and a converted colour, for callers that paint many spans.
struct RasterSpanPainter {
  RasterBitmap* bitmap = nullptr;
  ColourRecord colour{};
  ColourRecord mono{};  // a 1-bit paletted bitmap's colour as black and white
  int rop = 1;
  uint8_t opacity = 255;
  uint32_t merge = 0;
  ColourKernelFn kernel = nullptr;
  int channels = 0;
  int kind = 0;
  // An opaque replace in copy mode on grey, RGB or CMYK bytes without a
  // plane stores the colour's bytes (what the kernel does) from a pattern
  // of whole pixels, without the kernel call.
  bool solid = false;
  uint8_t pattern[48] = {};

  // 0 when the type, depth or operation is refused (RasterPaintHSpan's 0).
  int Prepare(const RasterContext* context, RasterBitmap* bitmap, const ColourRecord* colour);
  // Pixels x .. x + n - 1 of row y cut to the bitmap; 0 when wholly outside.
  int Paint(int64_t y, int64_t x, int64_t n) const;
  // A span inside the bitmap, through the clip mask.
  void PaintInside(int y, int x, int n) const;
  void PaintPiece(int y, int x, int n) const;
};

// The scan-line fill with an explicit subpath count (lengths may be null
// for one subpath of all points).  `stepwise` walks every edge row by row
// from its start instead of entering at the bitmap's rows: the reference
// the entering walk must equal, kept for tests.
int RasterFillPolygonPixelsEx(RasterContext* context, RasterBitmap* bitmap,
                              const RasterPoint* points, int total, const int* lengths,
                              int subpaths, int fillRule, bool stepwise);
// The styled fill through a mask with an explicit subpath count.
int RasterFillPolygonStyledEx(RasterContext* context, RasterBitmap* bitmap,
                              const RasterPoint* points, int total, const int* lengths,
                              int subpaths);

// Fills a shape in the context's style: draw paints the shape into a mono
// mask covering the box left, bottom, width x height (the mask context's
// position at offset ox, oy of the box), and the style spans the mask.  A
// box far larger than the bitmap keeps only the part over the bitmap.
using RasterMaskShapeFn = int (*)(const void* shape, RasterContext* maskContext, RasterBitmap* mask);
int RasterFillShapeThroughMask(RasterContext* context, RasterBitmap* bitmap, int64_t left, int64_t bottom,
                               int64_t width, int64_t height, int64_t ox, int64_t oy, RasterMaskShapeFn draw,
                               const void* shape);
