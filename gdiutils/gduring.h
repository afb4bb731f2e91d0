// Ring and sector regions of the radial, square and conical fountains: the
// ring curves written as paths, circular arcs as cubics, and the clipping
// of a path to the part between two concentric circles or turned squares
// (through the weld) or between two half-lines from a centre (two half-plane
// cuts with the band clip's tracing).
#pragma once

#include "gdiutils/gdupath.h"
#include "suite/runtime/xform.h"

enum { GDU_RING_CIRCLE = 1, GDU_RING_SQUARE = 3 };

// A circle as 13 nodes: move-to 0x1C at (cx + r, cy), four counter-clockwise
// quarter arcs (0xC0, 0xC0, 0x90) with control points r x 37 / 67 from
// their ends, the last end 0x98.  Appends at *n.
void GduRingCircle(LONG cx, LONG cy, LONG r, PathPoint* outPoints, BYTE* outTypes, int* n);
// A square of half-side r about the centre, turned by the matrix about it:
// move-to 0x1C, line-tos 0x44, the last 0x48 back at the first corner.
void GduRingSquare(LONG cx, LONG cy, LONG r, const XfMatrix* turn, PathPoint* outPoints, BYTE* outTypes, int* n);
// Appends an arc of radius r from angle a0 to a1 (radians) about the
// centre: a line-to when the span is at most one degree, else up to four
// cubics (0xC0, 0xC0, 0x94).  0 when the output would pass 4095 nodes.
int GduArcToBeziers(double a0, double a1, LONG cx, LONG cy, LONG r, int direction, PathPoint* outPoints,
                    BYTE* outTypes, int* n);
// Even-odd test over the closed subpaths only (last node 0x08, first point
// equal to the last); 0 when the point lies on the path.
int GduPointInClosedSubpaths(const PathPoint* points, const BYTE* types, int count, const PathPoint* point,
                             int* inside);
// Parameters at which two straight segments meet; 1 within both, 0 when
// not; collinear overlaps give 0, 1 or -1 by the order of the ends.
int GduSegmentMeetParams(const PathPoint* a0, const PathPoint* a1, const PathPoint* b0, const PathPoint* b1, double* ta,
                         double* tb);

// The part of the path between the outer and the inner ring curve (kind 1
// circles, 3 squares turned by `turn`).  An outer radius of 2^31 - 1 means
// no outer curve; an inner radius of 0 no inner curve.  The output holds
// 4000 nodes.  1, or 0 when a step fails.
int GduClipToRing(int kind, const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy, LONG outer,
                  LONG inner, const XfMatrix* turn, PathPoint* outPoints, BYTE* outTypes, int* outCount);
// The part of the path between the half-lines from the centre in the
// directions a and b (millionths of a degree, counter-clockwise, b - a at
// most half a turn).  The output holds 4096 nodes.
int GduClipToSector(const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy, LONG a, LONG b,
                    PathPoint* outPoints, BYTE* outTypes, int* outCount);
