// Fountain fills as colour bands: each band is the part of the path between
// two parallel lines (linear), two circles (radial), two half-lines from a
// centre (conical) or two turned squares (square), handed to a callback
// with its colour.
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "gdiutils/gdupath.h"
#include "suite/runtime/hmem.h"

// One band: points, node types and count (0 for an empty band), its
// colour and the caller's word.  Non-zero goes on, 0 stops.
typedef int32_t (*GduBandCallback)(const PathPoint* points, const BYTE* types, int32_t count, uint32_t colour,
                                   uintptr_t user);

// Where the generators take their step colours: one 32-bit colour per step
// in a new handle (the caller frees it); 0 in *out when none could be made.
// The default asks the colour library; tests may put their own.
typedef BOOL (*GduFountainColourSource)(const FillRecord* fill, int defaultSteps, HmHandle* out);
void GduSetFountainColourSource(GduFountainColourSource source);  // null: the colour library

// All four: the path, its box {left, top, right, bottom} (y up; null takes
// the points' box), the step count used when the fill's is 0, the fill, the
// callback and its word.  1 when every band went out; 0 for a fill of the
// wrong kind, a count out of range (linear 1-8191, conical 1-4095), no
// memory or colours, a failed clip step or a stop from the callback.
int GduFountainLinear(const PathPoint* points, const BYTE* types, int count, const RECT* box, int defaultSteps,
                      const FillRecord* fill, GduBandCallback callback, uintptr_t user);
int GduFountainRadial(const PathPoint* points, const BYTE* types, int count, const RECT* box, int defaultSteps,
                      const FillRecord* fill, GduBandCallback callback, uintptr_t user);
int GduFountainConical(const PathPoint* points, const BYTE* types, int count, const RECT* box, int defaultSteps,
                       const FillRecord* fill, GduBandCallback callback, uintptr_t user);
int GduFountainSquare(const PathPoint* points, const BYTE* types, int count, const RECT* box, int defaultSteps,
                      const FillRecord* fill, GduBandCallback callback, uintptr_t user);
