// Placed pictures on drawing devices, and the geometry and mask helpers of
// the picture output to device contexts.
//
// Placements are rectangles left, top, right, bottom in design units with
// y upward.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "raster/rbtypes.h"
#include "suite/runtime/tmpfile.h"
#include "suite/runtime/xform.h"

struct ImageObject;
struct RasterImage;

// The device receives the placement as the translation (left, top) and the
// image rectangle (0, 0, right - left, bottom - top).  One-bit pictures go
// with kind 2 and a white fill and black outline, others with kind 5.
// Results are the device layer's: 100 without a main image, 201 when memory
// runs out or a picture cannot be wrapped, read or copied.
int32_t ImgDrawOnDevice(void* device, ImageObject* object, const RasterRect* placement);
int32_t ImgDrawBitmapOnDevice(void* device, RasterBitmap* bitmap, const RasterRect* placement);
// A movable global block holding a packed DIB; 4-bit pictures are copied
// into an 8-bit paletted object first, others drawn in place.
int32_t ImgDrawDibOnDevice(void* device, HGLOBAL dib, const RasterRect* placement);
// The picture of a temporary-file entry, read whole: 100 when the reader
// cannot be opened, 201 when the picture cannot be read.
int32_t ImgDrawTempFileOnDevice(void* device, TmpId id, const RasterRect* placement);
// The device's InheritState with the new device; 0 when either is null.
int32_t UdxInheritState(void* device, void* newDevice);

// The corners (left, bottom), (left, top), (right, top), (right, bottom)
// through the matrix, rounded half away from zero.
void ImgTransformRectCorners(const XfMatrix* matrix, const RasterRect* rect, POINT out[4]);
// Their bounding box: left the smallest x, top the largest y.
void ImgRectCorners(RasterRect* out, const XfMatrix* matrix, const RasterRect* rect);

// One-bit rows, most significant bit first.  The number of consecutive
// rows from the first row upward (below the height) whose pixels from the
// first column to width - 1 are all set; 0 when the first column is at or
// beyond the width.
int ImgCountSetRows(int firstRow, int stride, const uint8_t* bits, int width, int height,
                    int firstColumn);
// The number of consecutive rows from row 0 whose first width pixels are
// all clear.
int ImgCountClearRows(int stride, const uint8_t* bits, int width, int height);
// The next run of set pixels of the row at or after the start column, cut
// at the end column: 1 with its start and length, 0 when there is none.
int ImgNextSetRun(const uint8_t* row, int endColumn, int startColumn, int* runStart,
                  int* runLength);
// 1 when no pixel (every pixel) of a one-bit image is set.
int ImgIsMaskClear(const RasterImage* mask);
int ImgIsMaskFull(const RasterImage* mask);

// ---------------------------------------------------------------------------
// Placed pictures on device contexts

struct DrawSurface;
struct PaletteContext;

// The output record the GDI devices pass in.
struct ImageOutputTarget {
  void* renderTarget;              // the path-rendering target handed to GduFillPath
  DrawSurface* surface;            // its HDC and its own mapping
  PaletteContext* paletteContext;  // transform variant, printer rows, the screen's display record
  int32_t outputMode;              // 4: the smallest rendition on screens
  int (*progress)(int32_t user);   // nonzero stops the output; null for none
  int32_t progressUser;
};

// Draws the object placed in design units under the transform (about the
// crop's left-bottom corner) and cropped; one-bit pictures paint the
// foreground fill where their bits are 0, over the background fill.  1 when
// the screen's clip region is empty, else 0.  The DC's mapping, background
// colour and brush and the palette context's transform selection are as
// before when it returns.
int ImgRenderToDC(ImageOutputTarget* target, ImageObject* object, const RasterRect* placement,
                  const XfMatrix* transform, const RasterRect* crop, int32_t flags,
                  const void* background, const void* foreground);
int ImgRenderToDCMasked(ImageOutputTarget* target, ImageObject* object,
                        const RasterRect* placement, const XfMatrix* transform,
                        const RasterRect* crop, int32_t flags, const void* background,
                        const void* foreground, RasterImage* extraMask);
int ImgRenderToDCEx(ImageOutputTarget* target, ImageObject* object, const RasterRect* placement,
                    const XfMatrix* transform, const RasterRect* crop, int32_t flags,
                    const void* background, const void* foreground, RasterImage* extraMask,
                    const POINT* points, const BYTE* types, int count, int32_t last);
// The device box the placement would cover (ImgRectCorners of the
// placement under the transform about the crop's left-bottom corner and the
// surface's and DC's mapping); the DC's mapping ends as it was.  Nothing is
// done without object, placement or out rectangle.  Always 0.
int ImgSetDCMapping(DrawSurface* surface, ImageObject* object, const RasterRect* placement,
                    const XfMatrix* transform, const RasterRect* crop, RasterRect* out);
// The raw colour of the main image's pixel under a design point of the
// placed picture: RasterGetPixel's result, or 0 when the point falls
// outside the picture (or there is no main image).
int ImgGetPixelAtPoint(ImageObject* object, const RasterRect* placement, const XfMatrix* transform,
                       const RasterRect* crop, ColourRecord* out, POINT point);
// Nonzero when the output is to stop; step counts from 1.
int ImgOutputProgress(ImageOutputTarget* target, int step, int count);
// Test seam: the tile rectangles (device pixels) the last output visited,
// in order, and its step count.
void ImgGetLastTiles(const RasterRect** tiles, int* count, int* steps);
