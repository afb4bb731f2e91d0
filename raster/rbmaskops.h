// Mask processing: plane utilities (bounds, thresholds, combining, hole
// filling, edge-shifting grow and shrink), feathering, box blur and median
// of coverage planes, edge images of one-bit masks, and masks built from
// colours (colour ranges, selection growth by colour, feathering a selection
// by colour similarity).
//
// Planes are addressed by pixel (x, y) with row y in memory order, row 0 at
// the bottom; 255 means fully covered.  A context, where one is taken, is
// used only for its progress callback unless said otherwise.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "raster/rbtypes.h"

// ---------------------------------------------------------------------------
// Plane utilities.

// A header of its own over the parent's data from (x, y): the parent's
// stride, size 0, the given width and height.  Freed with RasterFreePlane;
// it must not outlive the parent.  Null for no parent or no memory.
RasterPlane* RasterPlaneWindow(RasterPlane* plane, int x, int y, int width, int height);
// The rectangle of the non-zero bytes (top the highest row holding one):
// 1, or 0 with (0, 0, -1, 0) when every byte is 0.  The rect may be null.
int RasterPlaneBounds(RasterRect* rect, const RasterPlane* plane);
// A new mask of the plane's size set where the value is at least threshold.
RunMask* RasterRunMaskFromPlaneThreshold(const RasterPlane* plane, int threshold);
// True when (x, y) lies inside the plane and its value exceeds threshold.
bool RasterPlaneAbove(const RasterPlane* plane, int x, int y, int threshold);
// Sets the rectangle (clipped to the plane) to value.  1; 0 without a plane.
int RasterSetPlaneRect(RasterPlane* plane, int x, int y, int width, int height, int value);
// In the rectangle (clipped to the plane) values below threshold become 0,
// the others 255.  1; 0 without a plane.
int RasterThresholdPlaneRect(RasterContext* context, RasterPlane* plane, int x, int y, int width,
                             int height, int threshold);
// Each destination byte d under source byte s becomes s d / 255 (subtract 0)
// or (255 - s) d / 255, rounded down, over the rectangles clipped to both
// planes.  0 when nothing is left or the product table cannot be built.
int RasterCombinePlanes(RasterPlane* destination, int x, int y, const RasterPlane* source,
                        int sourceX, int sourceY, int width, int height, int subtract);
// Every 4-connected region of values below threshold that touches the border
// becomes 0, everything else 255.  0 (plane unchanged) on failure.
int RasterFillPlaneHoles(RasterContext* context, RasterPlane* plane, int threshold);
// Moves the edges of every hill of coverage outward (grow) or inward
// (shrink) by distance pixels, rows first, then columns, keeping each edge's
// ramp.  A distance of 0 or less changes nothing.  0 when a copy cannot be
// made.
int RasterGrowPlane(RasterContext* context, RasterPlane* plane, int distance);
int RasterShrinkPlane(RasterContext* context, RasterPlane* plane, int distance);

// One hill of a line: a stretch of non-zero values rising to a peak and
// falling to a valley.
struct RasterHill {
  int32_t start;
  int32_t peak;
  int32_t last;
  int32_t next;  // where the search for the next hill begins
};
// The first hill of the n values at or after position; false when only
// zeros remain.
bool RasterFindHill(const uint8_t* values, int n, int position, RasterHill* hill);
// One line of the grow and the shrink: out (holding the source values on
// entry) receives the moved edges of the n source values.
void RasterGrowPlaneLine(uint8_t* out, const uint8_t* source, int n, int distance);
void RasterShrinkPlaneLine(uint8_t* out, const uint8_t* source, int n, int distance);

// Fills the rectangle (clipped to the plane) with value inside the mask
// (aligned with the plane; null for everywhere); with clearFirst the whole
// rectangle is set to 0 first.  1; 0 without a plane.
int RasterFillPlaneRect(RasterPlane* plane, const RunMask* mask, int x, int y, int width, int height,
                        int value, int clearFirst);
// A plane of the mask's size: value inside the mask, 0 elsewhere.
RasterPlane* RasterPlaneFromRunMask(const RunMask* mask, int value);
// A plane from a bitmap of any type: a grey bitmap's bytes, other types
// converted to grey by the blit engine.  Null on failure.
RasterPlane* RasterPlaneFromBitmap(const RasterBitmap* bitmap);
// A mask from a bitmap of any type (other types through a one-bit copy).
RunMask* RasterRunMaskFromBitmap(const RasterBitmap* bitmap);

// ---------------------------------------------------------------------------
// Feathering, box blur and median.

// Profile kinds of the feather: 0 linear, 1 parabolic, 2 flat (others 0).
enum : int { RASTER_PROFILE_LINEAR = 0, RASTER_PROFILE_PARABOLIC = 1, RASTER_PROFILE_FLAT = 2 };
// Feather modes: 0 erosion, 2 dilation, others centred about 50 %.
enum : int { RASTER_FEATHER_ERODE = 0, RASTER_FEATHER_CENTRED = 1, RASTER_FEATHER_DILATE = 2 };

// Weighted dilation, erosion or centred feather of radius r.  With the edge
// flag an imagined pixel beyond each end of every line (255 for dilation, 0
// for erosion, 127 centred) spreads too.  A radius of 0 or less: 1,
// nothing changed.  0 on a failed allocation.
int RasterFeatherPlane(RasterContext* context, RasterPlane* plane, int radius, int mode,
                       int profile, int edgeFlag);
// The two spreads under the feather (edge value m used with the edge flag).
int RasterSpreadMax(RasterContext* context, RasterPlane* plane, int radius, int profile,
                    int edgeFlag, int edgeValue);
int RasterSpreadMin(RasterContext* context, RasterPlane* plane, int radius, int profile,
                    int edgeFlag, int edgeValue);
// A soft band along the outline of a selection (a mask of the plane's
// size): 255 on the ring just outside it, feathered outward.  Radius < 1: 1.
int RasterBorderPlane(RasterContext* context, RasterPlane* plane, const RunMask* selection,
                      int radius, int profile);
// Each pixel the average (rounded down) of the window x - r .. x + r cut
// to the line, rows first, then columns.  0 for null or no memory.
int RasterBoxBlurPlane(RasterContext* context, RasterPlane* plane, int radius);
// Each pixel the median of a disc of radius r (clamped to 1 .. 1023) with
// the border pixels repeated outward.  0 for null or no memory.
int RasterMedianPlane(RasterContext* context, RasterPlane* plane, int radius);
// The half-width of the median disc's row dy (|dy| <= r).
int RasterMedianHalfWidth(int radius, int dy);
// Line copies: n bytes from a line stepping by step into a buffer and back.
void RasterGatherLine(uint8_t* buffer, const uint8_t* line, int n, ptrdiff_t step);
void RasterScatterLine(uint8_t* line, const uint8_t* buffer, int n, ptrdiff_t step);

// ---------------------------------------------------------------------------
// Edges of one-bit masks.

// RasterMaskEdges flags.
enum : uint32_t {
  RASTER_EDGE_BOTH = 1,      // pixels that differ from any of their 8 neighbours
  RASTER_EDGE_REPLACE = 2,   // replace the destination bits instead of ORing
  RASTER_EDGE_FLIP = 4,      // the destination upside down
  RASTER_EDGE_OUTER = 8,     // clear pixels with a set 8-neighbour
  RASTER_EDGE_OUTER2 = 16,   // the same operator through its second kernel set
};
// Marks in the destination, from point (x, y) on, the edge pixels of the
// source rectangle (null: whole source).  Without flags 1, 8 and 16 a pixel
// is marked when it differs from its right, lower or lower-right neighbour.
// Neighbours outside the source count as clear.  0, nothing written, when a
// bitmap is not one bit, the point is negative, the destination rectangle
// reaches past the destination's right column or top row, or memory runs
// out.
int RasterMaskEdges(const RasterBitmap* source, RasterBitmap* destination, const RasterRect* rect,
                    int x, int y, uint32_t flags);
// The ring with its outer boundary added, minus the selection (both one bit,
// the same size).  0 on wrong bitmaps or no memory.
int RasterWidenOuterRing(RasterBitmap* ring, const RasterBitmap* selection);

// The work of one destination row: three source rows (already aligned so
// that destination byte i reads bytes i .. i + 1 (shifted) or i .. i + 2
// (aligned) of each), the destination, the window shifts and the end masks.
struct RasterEdgeJob {
  const uint8_t* previous;
  const uint8_t* current;
  const uint8_t* next;
  uint8_t* destination;
  uint8_t leftShift;
  uint8_t rightShift;
  uint8_t firstMask;
  uint8_t lastMask;
};
typedef void (*RasterEdgeKernel)(const RasterEdgeJob* job, int n);
// Index 4 x operator (0 change, 1 both-sided, 2 outer, 3 outer second set)
// + 2 x aligned + replace.
extern const RasterEdgeKernel RasterEdgeKernels[16];

// ---------------------------------------------------------------------------
// Masks from colours.

// A new one-bit mask of the pixels inside any range (lows[i] .. highs[i],
// every compared byte inclusive); inside 0 inverts it.  The ranges are
// converted in place (RGB through the palette of a paletted bitmap, else the
// bitmap's model) and stay so.  Types 1, 3, 5 and 10 (1, 4, 8 bits); null
// otherwise, on no memory or when the progress callback stops it.
RasterBitmap* RasterColourRangeMask(RasterContext* context, const RasterBitmap* bitmap,
                                    ColourRecord* lows, ColourRecord* highs, int n, int inside);
// Widens the selection (a mask of the bitmap's size) to every 4-connected
// pixel whose channel values each lie within the fill style's tolerances
// (start colour below, end colour above) of values of selected pixels.  0,
// selection unchanged, for missing arguments, a type other than 1, 3, 5, 6
// and 8-bit 10, or no memory.
int RasterGrowSelectionByColour(RasterContext* context, const RasterBitmap* bitmap,
                                RunMask* selection);
// The smallest rectangle of the area holding every pixel outside the range
// low .. high: 1, or 0 with (x, y, x - 1, y) when there is none.
int RasterFindContentBounds(const RasterBitmap* bitmap, RasterRect* result, int x, int y,
                            int width, int height, const ColourRecord* low,
                            const ColourRecord* high);
// Raises the coverage of the neighbours of selected (255) pixels by their
// colour similarity, along rows, columns and both diagonals of the
// rectangle (clipped to the plane and bitmap).  With a selection the
// rectangle is first set from it.  0 for missing objects, a rectangle below
// 3 pixels either way, no memory or a stop from the progress callback.
int RasterFeatherByColour(RasterContext* context, RasterPlane* plane, const RunMask* selection,
                          const RasterBitmap* bitmap, int x, int y, int width, int height,
                          int tolerance);
