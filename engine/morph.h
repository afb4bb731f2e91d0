// The outline morph: the shape of an outline object between two keys whose
// outlines differ.  The two outlines are brought to the same contour and
// point counts (the matched copies, kept in each outline's `chained` field
// for a run of frames) and blended point by point.
#pragma once

#include <cstdint>

#include "engine/contour.h"
#include "engine/outline.h"

// Count arrays: entry 0 is the number n of contours of a chain, entries 1
// to n their point counts (a pointer block).
uint16_t* EngNewCountArray(uint16_t contours);  // zero counts, or null
void EngFreeCountArray(uint16_t** counts);
// The counts of a chain (every record, an empty head included), or null
// when memory runs out.
uint16_t* EngContourCounts(const Contour* chain);
int EngSameContourCounts(const uint16_t* a, const uint16_t* b);
// The element-wise maximum (a missing entry counts 0), or null.
uint16_t* EngMaxContourCounts(const uint16_t* a, const uint16_t* b);

// The mean of the contour's points; (0, 0) for none.
void EngContourCentroid(const Contour* contour, Vec2* out);
// Brings contour i of the chain to counts[i + 1] points: by the midpoints
// of its longest segments (|dx| + |dy|, not counting the segment from the
// last point back to the first), a one-point contour by corner copies of
// its point, and a contour the chain lacks is appended with every point at
// the centroid of the partner's contour i.  1 on success; 0 when memory
// runs out or a contour cannot grow (one with no points, or one the partner
// lacks too).
int EngMatchPointCounts(Contour* chain, const uint16_t* counts, const Contour* partner);
// Fills the head with the chain between a and b at t: contour by contour
// and point by point (as far as both go), smooth where either point is,
// with its normals.  1, or 0 when memory runs out (the head left empty).
int EngInterpolateContours(Contour* out, const Contour* a, const Contour* b, float t);

// A new outline between a and b at t (0..1) with its mesh built, or null.
// `weight` is passed by the evaluation and not read here.
Outline EngMorphOutlines(Outline a, Outline b, float t, float weight);
