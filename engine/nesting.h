// Planar helpers of the modelling kernel: the nesting of an outline's
// cross-section contours before capping, and the distance from a point to
// a line.
#pragma once

#include "engine/contour.h"
#include "engine/vector.h"

// Works out how the contours of the chain nest (by box, then by the first
// point's place) and turns them so that outer contours and islands run
// counter-clockwise and holes clockwise, in the contours themselves.  The
// chain's order is left alone.  *placed becomes 1 as soon as two contours
// were placed inside or beside each other, 0 for a single contour; an empty
// chain leaves it as it was.
void EngNestContours(Contour* chain, int* placed);

// A 2D segment from (x0, y0) to (x1, y1).
struct Segment2 {
  float x0, y0, x1, y1;
};

// The distance from the point to the infinite line through the segment, or
// to its start when both ends coincide.
float EngPointSegmentDistance(const Vec2* point, const Segment2* segment);
