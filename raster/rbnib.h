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

// A new nib.  Shape 2 with a plane takes a copy of it; any other nib builds
// its plane (shapes 0 and 1 drawn as rings, others all 0).  The colour is
// required.  Null when the block or the plane cannot be made (a size below
// 1 has no plane): a nib without a plane is never handed out.
BrushNib* RasterCreateNib(int size, int shape, int flatness, int angle, int hardness, int density,
                          int profile, const ColourRecord* colour, const RasterPlane* plane);
// The coverage plane of a round (0) or square (1) nib: rings from the edge
// level inward, each ring's level from the profile; other shapes all 0.
// Null when the size is below 1 or memory runs out.
RasterPlane* RasterBuildNibPlane(int size, int shape, int flatness, int angle, int hardness,
                                 int density, int profile);
// The level of ring g + 1 of m rings between edge e and centre c.  Profile 2
// never goes below the last level it returned once its curve passes c (one
// value for the process).
int RasterNibProfileValue(int profile, int centre, int edge, int g, int m);
// An out record given is marked empty (model 0); with a nib and a colour the
// previous colour goes out and the nib takes the new one.
void RasterSwapNibColour(ColourRecord* previous, BrushNib* nib, const ColourRecord* colour);
// The out record marked empty, then the nib's colour when there is a nib.
void RasterGetNibColour(ColourRecord* out, const BrushNib* nib);
// Rebuilds the plane at a new size: 1 at once when unchanged or shape 2; 0,
// keeping the old size and plane, when the new plane cannot be built.
int RasterSetNibSize(BrushNib* nib, int size);
// Paints the context nib's colour through its plane with its centre on the
// logical point (the plane's lower-left corner half its width left and half
// its height below), under the context's opacity and merge mode.  0 without
// a nib with a plane, or when nothing lands on the bitmap.
int RasterStampNib(RasterContext* context, RasterBitmap* bitmap, int x, int y);
// Below 100 percent every level v becomes v k / 1000 with k = 1000 (1 -
// b^4)^(1/4), b = percent / 100 - 1.  0 without a nib or plane.
int RasterScaleNibPlane(BrushNib* nib, int percent);

// A new scratch shape of a size above 0: kind 2 with a run mask takes the
// mask's shape, kinds 0 (round) and 1 (square) are drawn with the flatness
// and angle.  Null on failure, with everything made freed.
RasterScratchShape* RasterCreateScratchShape(int size, int kind, int flatness, int angle,
                                             const RunMask* mask, uint32_t user,
                                             ScratchFillCallback callback);
// Flatness in the low half, angle in the high half; the setter returns the
// previous word.  0 without a record.
uint32_t RasterSetScratchShapeWord(RasterScratchShape* shape, uint32_t word);
uint32_t RasterGetScratchShapeWord(const RasterScratchShape* shape);
// Copies the source pixels inside the context's scratch shape, centred on
// the source point (mapped by the source context), onto the target with the
// shape centred on the target point (mapped by the context), clipped at both
// bitmaps' edges.  The fill callback (a plain copy when none) fills the
// holder.  The copy's result when something lands on the target, else the
// callback's; 0 without a shape.
int RasterStampFromSource(RasterContext* context, RasterBitmap* target, int targetX, int targetY,
                          const RasterContext* sourceContext, const RasterBitmap* source,
                          int sourceX, int sourceY);
// Moves each side of a that lies outside bounds onto them and the same side
// of b by the same amount; false when nothing of a is left.
bool RasterClipPlacement(RasterRect* a, RasterRect* b, const RasterRect* bounds);
