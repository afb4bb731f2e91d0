// RasterPlane: an 8-bit plane (transparency plane, coverage plane, grey
// mask), rows bottom-up, one byte per pixel, 255 meaning fully covered.
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

struct RasterPlane {
  int32_t width;
  int32_t height;
  uint32_t stride;  // width rounded up to a multiple of 4
  uint32_t size;    // stride x height
  uint8_t* data;    // row 0; follows the header when the engine allocates the plane
};

// Header and data (not cleared) in one block.  Null for a negative size or
// a failed allocation.
RasterPlane* RasterCreatePlane(int width, int height);
// Frees the block.  Null accepted.  Returns 1.
int RasterFreePlane(RasterPlane* plane);
// Sets every byte to the low byte of value.  0 for null, else 1.
int RasterClearPlane(RasterPlane* plane, int value);
// A copy of a grey (type 5) bitmap's pixels; null for another type.
RasterPlane* RasterPlaneFromGrey(const RasterBitmap* bitmap);
// A grey bitmap header over the plane's data (which it does not own).
RasterBitmap* RasterGreyFromPlane(RasterPlane* plane);
// A new grey bitmap holding a copy of the plane's data.
RasterBitmap* RasterGreyCopyOfPlane(const RasterPlane* plane);
// For every pixel of the target whose reference value is at most the
// threshold's low byte, adds delta and clamps to 0..255.  0 when the
// reference is narrower or lower than the target.
int RasterAdjustPlaneWhere(RasterPlane* target, const RasterPlane* reference, int delta,
                           int threshold);
// A new plane with a copy of the data.  Null for null or no memory.
RasterPlane* RasterCopyPlane(const RasterPlane* plane);
