// Geometry the device layer builds itself: rectangles, rounded rectangles
// and ellipses as paths, and the bounds of point arrays.
#pragma once

#include <cstdint>

#include "udxutils/udxdevice.h"

// The closed five-point path (left, top), (right, top), (right, bottom),
// (left, bottom), (left, top); types may be null.  1.
int32_t UdxRectToPath(int32_t left, int32_t top, int32_t right, int32_t bottom, POINT* points, BYTE* types);
// The rectangle as that five-point path, its points through the transform
// (may be null), and the bounds of the result.
void UdxRectToFramePath(const RECT* rect, const XfMatrix* transform, POINT* points, BYTE* types, RECT* bounds);
// A (rounded, rotated) rectangle drawn as a path on the device: the
// device's DrawPath result; 201 when no buffer or no point.
int32_t UdxDrawRectangleAsPath(UdxDevice* device, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                               int32_t height, int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent);
// An ellipse, arc or pie drawn as a path on the device: the DrawPath
// result; 201 on failure.
int32_t UdxDrawEllipseAsPath(UdxDevice* device, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                             int32_t height, int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                             const RECT* bounds, RECT* extent);
// count at least 1.
void UdxPointsBounds(const POINT* points, int32_t count, RECT* out);

// Maps points between logical and device units for the curve flattening:
// each function takes (context, count, source points, destination points).
// Null functions (or a null record) copy the points unchanged.
struct UdxBezierConverter {
  void* context;
  void (*fromDevice)(void* context, int32_t count, const POINT* source, POINT* destination);
  void (*toDevice)(void* context, int32_t count, const POINT* source, POINT* destination);
};
// A converter record over the device's FromDevice and ToDevice (null: none).
UdxBezierConverter UdxBezierConverterFor(UdxDevice* device);

// Shape paths.  UdxRectanglePath: 5 points (radius <= 0) or 17 (rounded
// corners), 0 when the capacity is smaller; a positive rotation turns
// counter-clockwise.  UdxEllipsePath: the points made, 0 when the capacity
// is below 6 or too small; a positive rotation turns clockwise.
int32_t UdxRectanglePath(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius, int32_t rotation,
                         int32_t capacity, POINT* points, BYTE* types);
int32_t UdxEllipsePath(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t innerWidth, int32_t innerHeight,
                       int32_t startAngle, int32_t endAngle, int32_t keepDirection, int32_t pie, int32_t rotation,
                       int32_t capacity, POINT* points, BYTE* types);

// Cubic Bezier flattening: min x, min y, max x, max y of the four points
// (as left, top, right, bottom); the step count 2 to 32 by the box's size
// on the device and the quality level (above 1: fewer steps); the points at
// t = k / steps by halving the control polygon (steps + 1 points).
RECT UdxBezierControlBox(const POINT* curve, RECT* box);
int32_t UdxBezierStepCount(UdxDevice* device, const POINT* curve, int32_t quality);
int32_t UdxBezierStepCountEx(const UdxBezierConverter* converter, const POINT* curve, int32_t quality);
int32_t UdxBezierEvaluate(const POINT* curve, POINT* out, int32_t steps);
// Step count then evaluation; out needs room for 33 points.
int32_t UdxFlattenCurve(UdxDevice* device, const POINT* curve, POINT* out, int32_t quality);
int32_t UdxFlattenBezier(const UdxBezierConverter* converter, const POINT* curve, POINT* out, int32_t quality);
int32_t UdxFlattenBezierOnDevice(UdxDevice* device, const POINT* curve, POINT* out);

// Closed polygons of a path for back ends that fill or clip by polygons.
constexpr int32_t kUdxPolygonTotal = 12000;   // points of all polygons
constexpr int32_t kUdxPolygonMax = 4000;      // points of one polygon
constexpr int32_t kUdxPolygonCounts = kUdxPolygonTotal / 2 + 1;
struct UdxPolygonOutput {
  POINT* points;          // room for kUdxPolygonTotal points
  int32_t* counts;        // room for kUdxPolygonCounts; ends with a 0
  int32_t pointCount;     // out
  int32_t polygonCount;   // out: 0 for a path without a closed flag
  int32_t* groupCounts;   // optional, room for kUdxPolygonCounts: polygons per group
  int32_t groupCount;     // out
};
// Polygons are closed (the first point repeated), a start point that an
// earlier polygon has is rotated away, and the totals are held to 12,000
// points (4,000 a polygon).  1; 0 for bad arguments.
int32_t UdxPathToPolygons(UdxDevice* device, const BYTE* types, const POINT* points, int32_t count, int32_t quality,
                          UdxPolygonOutput* out);
