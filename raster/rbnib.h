// Brush nibs (a square coverage plane with a colour, the tip of a painting
// tool) and scratch shapes (a one-bit tip shape with a fill callback that
// copies source pixels through it).  A context frees the ones it holds.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "raster/rbtypes.h"

struct BrushNib {
  int16_t size;      // plane width and height (shapes 0 and 1)
  int16_t shape;     // 0 round, 1 square, 2 custom plane
  int16_t flatness;  // percent: height as a percentage of width
  int16_t angle;     // whole degrees
  int16_t hardness;  // percent
  int16_t density;   // percent: the level at the centre
  int16_t profile;   // 1 linear, 2 curved, 3 quadratic fall-off
  ColourRecord colour;
  RasterPlane* plane;  // owned
};

// Copies the source rectangle's pixels into the holder at an offset.
typedef int32_t (*ScratchFillCallback)(RasterScratchShape* shape, RasterBitmap* source,
                                       const RasterRect* sourceRect, RasterBitmap* holder,
                                       const RasterPoint* offset, uint32_t user);

struct RasterScratchShape {
  int16_t size;
  int16_t kind;      // 2: taken from a run mask
  int16_t flatness;  // percent
  int16_t angle;
  RasterBitmap* holder;  // CMYK bitmap whose clip mask is the shape
  uint32_t user;
  ScratchFillCallback callback;
};

// Frees the plane and the nib; the plane free's result, 0 without a nib.
int RasterFreeNib(BrushNib* nib);
// Frees the holder's clip mask, the holder and the record; the logical and
// of the two frees, 0 without a record.
int RasterFreeScratch(RasterScratchShape* shape);
