// Scratch bitmaps the style, mask and coverage fills paint into before they
// composite onto their target, and the point test of the seed fill.
#include "raster/rbbitmap.h"
#include "raster/rbdraw.h"

RasterBitmap* RasterCreateScratchBitmap(const RasterBitmap* model, int width, int height) {
  // Same type, depth, resolution and (shared) palette; pixels cleared.
  return RasterCreateLikeBitmap(model, width, height);
}

int RasterFreeScratchBitmap(RasterBitmap* bitmap) { return RasterFreeBitmap(bitmap); }

bool RasterPointInBitmap(const RasterBitmap* bitmap, int x, int y) {
  return bitmap && x >= 0 && y >= 0 && x < bitmap->width && y < bitmap->height;
}
