// Releasing brush nibs and scratch shapes.
#include "raster/rbnib.h"

#include "raster/rbbitmap.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "raster/rbplane.h"

int RasterFreeNib(BrushNib* nib) {
  if (!nib) return 0;
  int result = RasterFreePlane(nib->plane);
  RasterFreeBlock(nib);
  return result;
}

int RasterFreeScratch(RasterScratchShape* shape) {
  if (!shape) return 0;
  RasterBitmap* holder = shape->holder;
  int maskFreed = 1;
  if (holder) {
    maskFreed = RasterFreeRunMask(holder->clipMask);
    holder->clipMask = nullptr;
    // The holder only borrows the palette of the bitmap it copies for.
    holder->palette = nullptr;
  }
  int holderFreed = RasterFreeBitmap(holder);
  RasterFreeBlock(shape);
  return maskFreed && holderFreed;
}
