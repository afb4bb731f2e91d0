// Affine transforms of bitmaps (turning, mirroring, scaling through a 2 x 3
// matrix), rotation by whole degrees, and the four-corner distortion of a
// rectangle onto a quadrilateral.
//
// Pixel coordinates have row 0 at the bottom and y upward; positive angles
// turn anticlockwise.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "raster/rbtypes.h"
#include "suite/runtime/xform.h"

// Matrices are the drawing libraries' XfMatrix: m[0] .. m[5] map (x, y) to
// (m0 x + m1 y + m2, m3 x + m4 y + m5).

// Maps the source into the destination (same type) over the destination
// rectangle (null: whole), every destination pixel inside the image of the
// source taking the source pixel found through the inverse matrix (the
// bilinear blend of four with a context of quality 2).  0 for missing or
// differing bitmaps, a rectangle outside the destination, a determinant
// below 1/16384 in magnitude, an unsupported type, no memory or a stop from
// the progress callback (rows done stay).
int RasterTransformBitmap(RasterContext* context, const RasterBitmap* source,
                          RasterBitmap* destination, const RasterRect* rect, double m0, double m1,
                          double m2, double m3, double m4, double m5);
// A new bitmap: the source turned by whole degrees about its centre onto the
// background colour (null: bytes 0).  Without keepSize the result is as large
// as the turned bitmap.  Null for no source, a type-9 source or on failure.
RasterBitmap* RasterRotateBitmap(RasterContext* context, const RasterBitmap* source, int angle,
                                 int keepSize, const ColourRecord* background);
// The same into a destination of exactly the rotated size.
int RasterRotateBitmapInto(RasterContext* context, RasterBitmap* destination,
                           const RasterBitmap* source, int angle, int keepSize,
                           const ColourRecord* background);
RasterBitmap* RasterRotateBitmapSimple(RasterContext* context, const RasterBitmap* source,
                                       int angle, int keepSize);
// The size a rotation gives.
void RasterRotatedSize(int* width, int* height, int sourceWidth, int sourceHeight, int angle,
                       int keepSize);
// The matrix of a rotation, with the size it gives.
void RasterRotationXform(XfMatrix* matrix, int* outWidth, int* outHeight, int width, int height,
                         int angle, int keepSize);

// Matrices.  Each building routine replaces the matrix.
void RasterSetXform(XfMatrix* m, double m0, double m1, double m2, double m3, double m4, double m5);
void RasterXformIdentity(XfMatrix* m);
void RasterXformTranslate(XfMatrix* m, double tx, double ty);
void RasterXformScale(XfMatrix* m, double sx, double sy);
void RasterXformRotate(XfMatrix* m, double radians);
// 0, 90, 180, 270 or 360 degrees exactly; 0 with the identity otherwise.
int RasterXformRotateRight(XfMatrix* m, int degrees);
void RasterXformShear(XfMatrix* m, double a, double b);
// result = first, then second (result may be either operand).
void RasterXformConcat(XfMatrix* result, const XfMatrix* first, const XfMatrix* second);
// Integer points, each coordinate truncated toward zero.
void RasterXformPoint(const XfMatrix* m, RasterPoint* out, const RasterPoint* in);
void RasterXformPoints(const XfMatrix* m, RasterPoint* out, const RasterPoint* in, int n);
// Images of (0, 0), (0, h - 1), (w - 1, h - 1), (w - 1, 0).
void RasterXformCorners(const XfMatrix* m, RasterPoint out[4], int width, int height);

// Four-corner distortion: the source rectangle's top-left, top-right,
// bottom-right and bottom-left corners go to corners[0..3] (pixels), the
// points between by their fractions along the sides.  Into the destination,
// or without one into a new bitmap as large as the corners' bounds (filled
// with the context's drawing colour unless the source has a clip mask).
// The source's plane and clip mask are carried along.  Null for missing
// arguments, a paletted or differently typed destination, an unsupported
// source type or no memory; a given destination is never freed.
RasterBitmap* RasterDistortBitmap(RasterContext* context, RasterBitmap* destination,
                                  const RasterBitmap* source, const RasterRect* rect,
                                  const RasterPoint corners[4]);
// The corners (left, top), (right, top), (right, bottom), (left, bottom) of
// the sub-rectangle through the bilinear map taking the rectangle's corners
// in that order onto q[0..3], truncated.
void RasterDistortPoints(RasterPoint out[4], const RasterRect* sub, const RasterRect* rect,
                         const RasterPoint q[4]);
