// FillStyle: how the inside of a closed shape is painted: not at all, with
// one colour, with a fountain of colour bands, or with a tiled bitmap.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "raster/rbtypes.h"

// FILL_STYLE.
enum : uint32_t {
  FILL_OUTLINE = 1,   // stroke only; region fills paint nothing
  FILL_UNIFORM = 2,   // the colour of stop 0
  FILL_LINEAR = 3,    // fountain at an angle
  FILL_RADIAL = 4,    // fountain around a centre
  FILL_SQUARE = 5,    // square fountain around a centre
  FILL_CONICAL = 6,   // conical fountain around a centre, from an angle
  FILL_PATTERN = 7,   // tiled bitmap
  FILL_CALLBACK = 8,  // tile supplied by the callback for each fill
};

constexpr uint32_t kFillMaxStops = 256;

// Returns a new tile for an area of width x height pixels (or null); the
// engine frees it after the fill.
typedef RasterBitmap* (*FillPatternCallback)(uint32_t user, uint32_t width, uint32_t height);

struct FillStyle {
  uint32_t type;
  int32_t stepCount;
  uint32_t edgePad;   // percent; types 3, 4, 5
  uint32_t centreX;   // percent, at most 100; types 4, 5, 6
  uint32_t centreY;
  int32_t angle;      // degrees; types 3 and 6
  int32_t midPoint;   // percent, default 50; two-stop fountains
  ColourRecord startColour;  // also the tolerances below a seed colour
  ColourRecord endColour;    // also the tolerances above it
  RasterBitmap* pattern;     // not owned
  int32_t fillRule;          // polygons: 1 nonzero winding; region fills: 2 eight neighbours
  uint32_t stopCount;
  ColourRecord stops[kFillMaxStops];
  uint32_t stopPositions[kFillMaxStops];
  uint32_t callbackUser;
  FillPatternCallback callback;
};

// A new style; null when the stop count is above 256, stops are missing for
// a non-zero count, or the block cannot be allocated.  Start and end colours
// may be null (RGB black); positions may be null (0, 1, 2, ...).
FillStyle* RasterCreateFill(uint32_t type, int32_t stepCount, uint32_t stopCount,
                            const ColourRecord* stopColours, const uint32_t* stopPositions,
                            const ColourRecord* startColour, const ColourRecord* endColour,
                            int32_t angle, uint32_t centreX, uint32_t centreY, uint32_t edgePad,
                            RasterBitmap* pattern, FillPatternCallback callback, int32_t fillRule);
// Refills a style without resetting fields the new type does not name.
// 0, changing nothing, for null or a bad stop count; else 1.
int RasterResetFill(FillStyle* style, uint32_t type, int32_t stepCount, uint32_t stopCount,
                    const ColourRecord* stopColours, const uint32_t* stopPositions,
                    const ColourRecord* startColour, const ColourRecord* endColour, int32_t angle,
                    uint32_t centreX, uint32_t centreY, uint32_t edgePad, RasterBitmap* pattern,
                    FillPatternCallback callback, int32_t fillRule);
// Frees the block (not the pattern).  Null accepted.  Returns 1.
int RasterFreeFill(FillStyle* style);
// Replaces a stop's colour, copying the previous one out (an out record is
// first marked model 0).
void RasterSetFillStop(ColourRecord* previous, FillStyle* style, const ColourRecord* colour,
                       uint32_t index);
void RasterGetFillStop(ColourRecord* out, const FillStyle* style, uint32_t index);
// -1 for null or an index not below the stop count.
int64_t RasterGetFillStopPosition(const FillStyle* style, uint32_t index);
int64_t RasterSetFillStopPosition(FillStyle* style, uint32_t position, uint32_t index);
// Stores the percent clamped to 0..100; returns the previous, 50 without a style.
int RasterSetFillMidpoint(FillStyle* style, int percent);
