// Geometry the device layer builds itself: rectangles, rounded rectangles
// and ellipses as paths, and the bounds of point arrays.
#pragma once

#include <cstdint>

#include "udxutils/udxdevice.h"

// The closed five-point path (left, top), (right, top), (right, bottom),
// (left, bottom), (left, top); types may be null.  1.
int32_t UdxRectToPath(int32_t left, int32_t top, int32_t right, int32_t bottom, POINT* points, BYTE* types);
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
