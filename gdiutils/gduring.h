// Ring and sector regions of the radial, square and conical fountains: the
// ring curves written as paths, circular arcs as cubics, and the clipping
// of a path to the part between two concentric circles or turned squares
// or between two half-lines from a centre, each in the band clip's three
// steps: the crossings with each boundary, their links along the path with
// the inside of every stretch, and the trace that follows the path inside
// and the boundaries between.
#pragma once

#include <cstdint>

#include "gdiutils/gdupath.h"
#include "suite/runtime/xform.h"

enum { GDU_RING_CIRCLE = 1, GDU_RING_SQUARE = 3 };

// One crossing of a path with a ring curve (the ring curve's polygon edge
// and parameter on it, the path's segment and parameter, whole-curve for a
// cubic), with the inside of the stretches before and after it and the
// links along the path of the band clip's crossings.
struct GduRingCrossing {
  double ringT;
  int32_t ringEdge;
  double t;
  int32_t seg;
  uint8_t inBefore;
  uint8_t doneBack;
  int32_t prev;
  uint8_t inAfter;
  uint8_t doneFwd;
  int32_t next;
};

// A ring curve's polygon: 4 x 32 edges at most and the repeated start.
constexpr int kGduRingPolygon = 129;

// The circle's polygon (4 x 4, 8, 16 or 32 edges by the radius; none for
// radius 0) and the crossings of the path's closed subpaths with it, in
// order along the circle.  0 past 1024 crossings.
int GduFindCircleCrossings(LONG cx, LONG cy, LONG r, const PathPoint* points, const BYTE* types, int count,
                           GduRingCrossing* records, int* n, PathPoint* polygon, int* polygonEdges);
// The same for the square of half-side r turned by the matrix.
int GduFindSquareCrossings(LONG cx, LONG cy, LONG r, const XfMatrix* turn, const PathPoint* points, const BYTE* types,
                           int count, GduRingCrossing* records, int* n, PathPoint* polygon, int* polygonEdges);
// Links both curves' crossings along each closed subpath, decides the
// inside of every stretch (circles by the radii, squares by the two
// polygons), takes out the crossings that only touch the ring and lists
// the closed subpaths wholly inside (at most 128).
int GduLinkRingCrossings(int kind, const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy,
                         GduRingCrossing* outer, int outerN, double outerRadius, const PathPoint* outerPolygon,
                         int outerEdges, GduRingCrossing* inner, int innerN, double innerRadius,
                         const PathPoint* innerPolygon, int innerEdges, int* insideList, int* insideN);
// Traces the ring's piece of the path: whole ring curves that lie inside
// the path, the traced pieces (outer curve's crossings first), then the
// wholly inside subpaths.  At most 4095 nodes; 0 when they would not fit
// or a link is broken.
int GduBuildRingPiece(int kind, const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy,
                      GduRingCrossing* outer, int outerN, LONG outerRadius, const PathPoint* outerPolygon,
                      int outerEdges, GduRingCrossing* inner, int innerN, LONG innerRadius,
                      const PathPoint* innerPolygon, int innerEdges, const int* insideList, int insideN,
                      PathPoint* outPoints, BYTE* outTypes, int* outCount);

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
// 4096 nodes.  1, or 0 when a step fails (more than 1024 crossings on a
// curve, more than 4095 result nodes).
int GduClipToRing(int kind, const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy, LONG outer,
                  LONG inner, const XfMatrix* turn, PathPoint* outPoints, BYTE* outTypes, int* outCount);
// One crossing of a path with a sector's half-line, in the frame turned so
// that the half-line is the negative x-axis: x there, the path's segment
// and parameter, whether leaving the crossing this way (backwards along the
// path when back is 1, forwards when 0) runs inside the sector, and the
// links along the path.  A crossing inside a segment gives two records at
// one point, one for each way.
struct GduSectorCrossing {
  int32_t at;
  double t;
  int32_t seg;
  int32_t usable;
  int32_t side;
  int32_t back;
  int32_t done;
  int32_t prev;
  int32_t next;
};

// The crossings of the closed subpaths with the half-line from the centre
// pointing opposite to `angle` (millionths of a degree), more than 4 units
// from the centre, farthest first; usable means the path runs above the
// axis of the turned copy (written to turnedCopy, count points).  0 past
// 1024 records.
int GduFindRayCrossings(const PathPoint* centre, LONG angle, const PathPoint* points, const BYTE* types, int count,
                        PathPoint* turnedCopy, GduSectorCrossing* records, int* n);
// Links both half-lines' records along each closed subpath and lists the
// subpaths without crossings that lie in the sector: below the first
// half-line's axis and above the second's (at most 128).
int GduLinkSectorCrossings(const PathPoint* points, const BYTE* types, int count, GduSectorCrossing* first,
                           int firstN, const PathPoint* firstTurned, GduSectorCrossing* second, int secondN,
                           const PathPoint* secondTurned, int* insideList, int* insideN);
// Traces the sector's piece: along the path over usable stretches, along
// the half-lines between them (through the centre from one to the other),
// then the wholly inside subpaths.  At most 4095 nodes.
int GduBuildSectorPiece(const PathPoint* points, const BYTE* types, int count, const PathPoint* centre,
                        GduSectorCrossing* first, int firstN, const PathPoint* firstTurned, GduSectorCrossing* second,
                        int secondN, const PathPoint* secondTurned, const int* insideList, int insideN,
                        PathPoint* outPoints, BYTE* outTypes, int* outCount);

// The part of the path between the half-lines from the centre in the
// directions a and b (millionths of a degree, counter-clockwise, b - a at
// most half a turn).  The output holds 4096 nodes.
int GduClipToSector(const PathPoint* points, const BYTE* types, int count, LONG cx, LONG cy, LONG a, LONG b,
                    PathPoint* outPoints, BYTE* outTypes, int* outCount);
