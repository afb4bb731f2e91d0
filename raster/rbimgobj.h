// ImageObject: one picture in one or more renditions (the main image and
// reduced copies for previews), each a RasterImage with an optional 1-bit
// mask, with a palette, the colour effects in force, a name and a linked
// object, shared by many holders through a reference count.
//
// Every image these calls return belongs to the object: callers read it
// and never free it.  Finding a rendition puts the object's effects in
// force on its image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/rbtypes.h"
#include "suite/runtime/tmpfile.h"

struct ColourEffectList;
struct RasterImage;

constexpr int kImgNameSize = 260;

struct ImageRendition {
  ImageRendition* next;
  ImageRendition* previous;
  RasterImage* image;  // owned
  RasterImage* mask;   // owned, 1-bit, the rendition's size; null for none
  int32_t width;
  int32_t height;
};

struct ImageObject {
  ImageRendition* first;  // the main image; never null for a live object
  ImageRendition* last;
  int32_t references;
  ColourEffectList* effects;  // not owned
  RasterPalette* palette;     // owned copy; null for images and wrapped bitmaps
  char name[kImgNameSize];
  void* link;                 // not owned
};

ImageObject* ImgCreate(int type, const RasterPalette* palette, int width, int height, uint32_t xResolution,
                       uint32_t yResolution);
// Takes ownership of the images on success only.
ImageObject* ImgCreateFromImages(RasterImage* image, RasterImage* mask);
// Null when the bitmap's pixels cannot be written into the new image.
ImageObject* ImgCreateFromBitmap(const RasterBitmap* bitmap);
ImageObject* ImgWrapBitmap(RasterBitmap* bitmap);
// The whole picture of a BMP services entry at its own depth; null when
// any step fails or fewer rows than the picture's came back.
ImageObject* ImgCreateFromTempFile(TmpId id);
// The same picture as one bitmap (the caller frees it); null when the
// reader cannot be opened (*opened 0) or the picture comes back short.
RasterBitmap* ImgReadTempFileBitmap(TmpId id, int* opened);
ImageObject* ImgDuplicate(const ImageObject* object);
ImageObject* ImgConvert(ImageObject* object);
ImageObject* ImgAddRef(ImageObject* object);
void ImgRelease(ImageObject* object);
int ImgFreeRenditions(ImageObject* object);

// The smallest rendition at least as wide as wanted, else the widest (the
// height is not consulted); its mask through the out-pointer.
RasterImage* ImgFindRendition(ImageObject* object, int width, int height, RasterImage** mask);
RasterImage* ImgGetImage(ImageObject* object);
RasterImage* ImgGetImageAndMask(ImageObject* object, RasterImage** mask);
RasterImage* ImgGetPreview(ImageObject* object);
RasterImage* ImgGetPreviewAndMask(ImageObject* object, RasterImage** mask);
int ImgGetType(ImageObject* object);
// The size a rendition asked for that width gets: the main image's
// proportions, at least 10 pixels each way, never wider than the main
// image.
void ImgRenditionSize(ImageObject* object, int width, int height, int* outWidth, int* outHeight);
int ImgAddRendition(ImageObject* object, int width, int height);
int ImgAddReducedRenditions(ImageObject* object);
int ImgRefreshRenditions(ImageObject* object);

// ImgReplaceMask builds the new mask before it lets the old one go: on
// success the old mask passes to *old (the caller frees it); on failure
// the object keeps its mask and *old is null.
int ImgSetMask(ImageObject* object, ImageObject* maskObject);
int ImgReplaceMask(ImageObject* object, RasterImage* source, RasterImage** old);
ColourEffectList* ImgSetEffects(ImageObject* object, ColourEffectList* list);
ColourEffectList* ImgGetEffects(const ImageObject* object);
int ImgSetName(ImageObject* object, const char* text, int length);
// Copies at most size - 1 bytes of the name and a terminating zero.
int ImgGetName(const ImageObject* object, char* buffer, int size);
int ImgSetLink(ImageObject* object, void* link, const char* text, int length);
int ImgGetLink(const ImageObject* object, void** link, char* buffer, int size);
int ImgHasLink(const ImageObject* object);
int ImgIsNamedOnly(const ImageObject* object);

// Packed 1-bit bitmaps (encoding 255): per row a 32-bit record length and
// 16-bit runs alternating clear and set, starting with clear, none longer
// than 65,528.  Packing returns a plain header over the bitmap's bits when
// packing saves nothing.  Unpacking checks every record (at least 4 bytes,
// even, inside the packed size, runs adding up to the width) and gives
// null for data that does not check out.
RasterBitmap* ImgPackBitmap(const RasterBitmap* bitmap);
// One row's record into out (ImgPackedRowRoom(width) bytes); its length.
// A row of width 0 is a record of length 4.
uint32_t ImgPackRow(const uint8_t* row, int width, uint8_t* out);
size_t ImgPackedRowRoom(int width);
RasterBitmap* ImgUnpackBitmap(const RasterBitmap* bitmap);
