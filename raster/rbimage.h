// RasterImage: a picture whose pixels lie in a temporary file mapped into
// memory (or, for a wrapped image, in an existing bitmap's bits), with the
// colour effects in force and what makes them fast: an effect palette for
// paletted images and three per-channel tables for channel-wise lists.
//
// The temporary file is "hbp....TMP" in the program's private temporary
// folder, opened delete-on-close: it has no name once open and goes with
// the last handle, also when the process dies.  Pixels leave an image only
// through RasterImageGetBitmap; callers read rectangles into row buffers
// (converted, effects applied) and write rectangles or rows back.  x, y,
// width and height count from the bottom row, as for RasterRect.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"
#include "raster/rbtypes.h"

struct ColourEffectList;

struct RasterImage {
  RasterBitmap* header;           // owned; bits point into the view
  ColourEffectList* effects;      // not owned
  RasterPalette* effectPalette;   // owned; paletted images with effects
  uint8_t* redTable;              // owned, 256 bytes each, while channel-wise
  uint8_t* greenTable;
  uint8_t* blueTable;
  int32_t channelWise;
  HANDLE file;                    // null when wrapped
  HANDLE mapping;
  void* view;
};

// Type 1, 3, 5, 6, 10 (over the palette, which must outlive the image) or
// the creation codes 8 and 9; pixels undefined.  Null for a size of 0.
RasterImage* RasterImageCreate(int type, RasterPalette* palette, int width, int height,
                               uint32_t xResolution, uint32_t yResolution);
RasterImage* RasterImageCreateLike(const RasterBitmap* bitmap, int width, int height);
// Over the bitmap's bits, described with the bitmap's own depth.
RasterImage* RasterImageWrapBitmap(RasterBitmap* bitmap);
RasterImage* RasterImageDuplicate(RasterImage* image);
// Null when the copy of the pixels or of the effect state fails.
RasterImage* RasterImageDuplicateWithPalette(RasterImage* image, RasterPalette* palette);
RasterImage* RasterImageConvert(RasterImage* image, RasterPalette* palette);
// The picture scaled to the size; null when the scaled copy fails.
RasterImage* RasterImageCopyToSize(RasterImage* image, int width, int height);
void RasterImageFree(RasterImage* image);
// The previous list; 0 (keeping the previous list, tables and flag) when a
// table cannot be allocated.
ColourEffectList* RasterImageSetEffects(RasterImage* image, ColourEffectList* list);
ColourEffectList* RasterImageGetEffects(const RasterImage* image);
RasterBitmap* RasterImageGetBitmap(const RasterImage* image);
RasterBitmap* RasterImageCreateRowBuffer(const RasterImage* image, int width, int height);
RasterBitmap* RasterImageCreateMonoOrRgbBuffer(const RasterImage* image, int width, int height);
RasterBitmap* RasterImageCreateOutputBuffer(const RasterImage* image, int width, int height);
int RasterImageReadRect(RasterBitmap* target, int tx, int ty, int width, int height,
                        RasterImage* image, int sx, int sy);
int RasterImageReadRectScaled(RasterBitmap* target, int tx, int ty, int tw, int th,
                              RasterImage* image, int sx, int sy, int sw, int sh);
int RasterImageApplyEffects(const RasterImage* image, RasterBitmap* bitmap, int x, int y, int width,
                            int height);
int RasterImageWriteRect(RasterImage* image, int tx, int ty, int width, int height,
                         const RasterBitmap* source, int sx, int sy);
// Caller rows into the image.  Into a paletted 8-bit image, 1- and 4-bit
// rows write one index byte per pixel and need a rectangle wholly inside
// the image and a row step of at least ceil((x + width) x bits / 8): the
// rows hold the image's pixels from pixel 0 (else 0, nothing written).
// Other rows go through RasterWriteRows (clipped).
int RasterImageWritePixels(RasterImage* image, int bitsPerPixel, int rowStep, int x, int y,
                           int width, int height, const void* rows);
int RasterImageBounds(const RasterImage* image, RasterRect* rect);
int RasterImageBitsPerPixel(const RasterImage* image);
int RasterImageType(const RasterImage* image);
// A BITMAPINFOHEADER and colour table in one block of the C heap (the
// caller frees it with free()); null for another type than 1, 5, 6, 8, 10.
BITMAPINFO* RasterMakeDibHeader(int type, int width, int height, const RasterBitmap* bitmap);
int RasterClipScaledRects(const RasterBitmap* source, int sx, int sy, int sw, int sh,
                          const RasterBitmap* target, int tx, int ty, int tw, int th,
                          RasterRect* targetRect, RasterRect* sourceRect);
int RasterFillFixed16DibColours(RGBQUAD* table);
