// Fountain colours: the colour of every step of a fountain fill, as colour
// values, as colour records in the fill's model or as CMYK percent, and the
// colour wheel and blend path of the colour user interface.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"
#include "suite/runtime/hmem.h"

struct PaletteContext;

enum {
  CLR_BLEND_DIRECT = 0,  // straight through RGB
  CLR_BLEND_HUE_1 = 1,   // through HSB, hue turning in direction 1
  CLR_BLEND_HUE_2 = 2,   // direction 2
  CLR_BLEND_CUSTOM = 3,  // through colour stops
};

struct FountainStop {
  ColourRecord colour;
  int16_t position;  // percent 0-100, rising
};

// The fountain fields of a fill.  Stop 0 is the start colour and the last
// stop the end colour.
struct FountainFill {
  int16_t steps;     // 0: the caller's count
  int16_t blend;
  int16_t midFlag;   // 1 when midPoint applies
  int16_t midPoint;  // percent
  int16_t stopCount;
  const FountainStop* stops;
};

// One 32-bit colour value per step in a new handle; 0 (handle 0) when no
// step count is given, the fill has no stops, memory runs out or the step
// routine fails.
BOOL ClrFountainSteps(BOOL paletteRelative, const FountainFill* fill, int count, HmHandle* out);
// One colour record per step, in the model of stop 0 (of the last stop
// when stop 0 is grey; RGB for a spot ink).
BOOL ClrFountainColours(BOOL paletteRelative, const FountainFill* fill, int count, HmHandle* out);
// One CMYK percent record per step, interpolated between the ends.
BOOL ClrFountainCmykColours(int ignored, const FountainFill* fill, int count, HmHandle* out);

// Step routines: count colour values into out; 1 (0 when the work table of
// a custom blend cannot be had).  A count of 1 writes the start alone.
BOOL ClrFountainDirectSteps(BOOL paletteRelative, const ColourRecord* start, const ColourRecord* end, int count,
                            int midFlag, int midPoint, COLORREF* out);
BOOL ClrFountainHueSteps(BOOL paletteRelative, const ColourRecord* start, const ColourRecord* end, int count,
                         int midFlag, int midPoint, int direction, COLORREF* out);
BOOL ClrFountainCustomSteps(BOOL paletteRelative, const FountainFill* fill, int count, COLORREF* out);
// The colour at step j of n between start and end (hue mode 0 off, 1 and 2
// the hue directions).
void ClrFountainBlend(ColourRecord* result, const ColourRecord* end, const ColourRecord* start, int step, int steps,
                      int hueMode);

// A colour wheel (hue round, saturation outward) filling the rectangle.
void ClrDrawColourWheel(PaletteContext* context, HDC dc, const RECT* rect);
// The path of a blend across the wheel, as a black polyline.
void ClrDrawBlendPath(HDC dc, const RECT* rect, const ColourRecord* end, const ColourRecord* start, int hueMode);
