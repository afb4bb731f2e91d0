// Curve flattening and path geometry shared by the drawing code: step
// counts for cubic Bezier curves, their subdivision into points, path
// lengths and flattened point counts, segment tests, the even-odd nesting
// test that tells holes from outer contours, polygon area and an integer
// sort.
//
// A path is an array of points with one node-type byte per point: the top
// two bits give the kind (GEO_NODE_*), bit 0x08 marks a closed subpath.  A
// cubic Bezier segment is the node before its first control point, two
// control points and its end point.  Rectangles are y-up.
#pragma once

#include "platform/base/windef.h"

struct DrawSurface;

#define GEO_NODE_MOVE 0
#define GEO_NODE_LINE 1
#define GEO_NODE_BEZIER_END 2
#define GEO_NODE_BEZIER_CONTROL 3
#define GEO_NODE_KIND(type) (((type) >> 6) & 3)
#define GEO_NODE_CLOSED 0x08

// The largest step count GeoBezierToPoints takes.
#define GEO_MAX_STEPS 65536

// The step count for a curve of that extent: the maximum from 650 up, half
// from 160, a quarter from 30, an eighth below (never less than 1).
int GeoCurveSteps(int extent, int maximum);
int GeoCurveSteps32(int extent);
int GeoCurveStepsForBox(LONG left, LONG top, LONG right, LONG bottom, int maximum);
int GeoCurveStepsForBox32(LONG left, LONG top, LONG right, LONG bottom);
// The y-up box of the four points, at least one unit wide and high.
void GeoBezierBox(const POINT* curve, RECT* out);
// The step count of the curve's box, measured on the device when a surface
// is given.
int GeoBezierSteps(const DrawSurface* surface, const POINT* curve, int maximum);
int GeoBezierSteps32(const DrawSurface* surface, const POINT* curve);
// count + 1 points along the curve, ends included; returns count, or -1
// (nothing written) when the working memory cannot be had or count lies
// outside 0 to GEO_MAX_STEPS.
int GeoBezierToPoints(const POINT* curve, POINT* out, int count);
// GeoBezierSteps, then GeoBezierToPoints; `out` holds maximum + 1 points.
int GeoFlattenBezier(const DrawSurface* surface, const POINT* curve, POINT* out, int maximum);
int GeoFlattenBezier32(const DrawSurface* surface, const POINT* curve, POINT* out);
// The path's length, each line truncated to an integer; -1 when memory runs
// out.  A curve whose nodes are cut short by the end of the path is left out.
int GeoPathLength(const POINT* points, const BYTE* types, int count, int maximum);
int GeoPathLength32(const POINT* points, const BYTE* types, int count);
// The number of points the path yields when flattened.
int GeoCountPathPoints(const DrawSurface* surface, const POINT* points, const BYTE* types, int count, int maximum);
int GeoCountPathPoints32(const DrawSurface* surface, const POINT* points, const BYTE* types, int count);

// 1 when segment AB may touch the rectangle.
BOOL GeoSegmentHitsRect(POINT a, POINT b, const RECT* rect);
// 1 and the crossing point when segment P1P2 crosses P3P4; parallel and
// collinear segments give 0.
BOOL GeoSegmentIntersect(LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3, LONG x4, LONG y4, LONG* x, LONG* y);
// The general form: options choose the box pre-test and which of the two
// is an unbounded line rather than a segment; every output is optional (the
// parameters s along P1P2 and t along P3P4 are written even when the
// answer is 0, as long as the lines are not parallel).
#define GEO_ISECT_BOX_TEST 0x01
#define GEO_ISECT_LINE1 0x02
#define GEO_ISECT_LINE2 0x04
BOOL GeoSegmentIntersectEx(LONG x1, LONG y1, LONG x2, LONG y2, LONG x3, LONG y3, LONG x4, LONG y4, UINT options,
                           LONG* x, LONG* y, double* s, double* t);

// The number of nodes of the subpath at `start` of a path of `count` nodes:
// 1 plus the following nodes up to the next move-to or the end.
int GeoSubpathLength(const BYTE* types, int start, int count);
// 1 when the point at start + offset lies inside an odd number of the
// path's other closed subpaths whose boxes hold subpath `start`'s box.
BOOL GeoSubpathInside(const POINT* points, const BYTE* types, int count, int start, int offset);
BOOL GeoIsSubpathInside(const POINT* points, const BYTE* types, int count, int start);

// Twice the signed area over the count - 1 edges (no closing edge):
// negative for a counter-clockwise outline in y-up coordinates.
double GeoPolygonArea2(const POINT* points, int count);
// Ascending, in place.
void GeoSortInts(int* values, int count);
