// Rectangles, and the mapping between a context's logical units and bitmap
// pixels.
//
// Each axis of a context has a logical extent L and a bitmap extent B; the
// scale case classifies their ratio: 0 when one is 0, 1 when L = B, 2 when
// L = -B, and 3 to 6 for unequal extents of signs (+,+), (+,-), (-,+), (-,-).
// A point maps, per axis, by d = coordinate - origin, then by case: 0 gives
// 0, 1 gives d, 2 gives -d, 3 floor((d + 0.5) r), 4 -floor((d + 0.5) r),
// 5 floor((-d + 0.5) r), 6 -floor((-d + 0.5) r), and the other space's
// origin is added.  The 0.5 measures from the centre of a unit.  Towards
// logical units, cases 4 and 5 exchange their formulas.
#pragma once

#include "raster/rbtypes.h"

// Rectangles.  The pointers are not checked, except where a null target is
// allowed.
void RasterSetRect(RasterRect* rect, int left, int top, int right, int bottom);
void RasterMakeRect(RasterRect* rect, int left, int top, int right, int bottom);
void RasterBitmapBounds(RasterRect* rect, const RasterBitmap* bitmap);
bool RasterIsRectEmpty(const RasterRect* rect);
bool RasterEqualRect(const RasterRect* a, const RasterRect* b);
bool RasterPointInRect(const RasterRect* rect, const RasterPoint* point);
int RasterOffsetRect(RasterRect* rect, int dx, int dy);
int RasterInflateRect(RasterRect* rect, int dx, int dy);
void RasterNormalizeRect(RasterRect* target, const RasterRect* source);
// The common part; (0, -1, -1, 0) when the two do not meet.  Stored when a
// target is given.  True when the result is not empty.
bool RasterIntersectRect(RasterRect* target, const RasterRect* a, const RasterRect* b);
// The enclosing rectangle; 0 with the target untouched when both are empty.
int RasterUnionRect(RasterRect* target, const RasterRect* a, const RasterRect* b);
// a reduced by b where b spans a completely in one direction (the trimmed
// edge takes b's facing edge); (0, 0, -1, 0) otherwise.  True when the result
// is not empty.
bool RasterTrimRect(RasterRect* target, const RasterRect* a, const RasterRect* b);
// The bounding rectangle of n points; 0 when n <= 0.
int RasterPointsBounds(RasterRect* rect, const RasterPoint* points, int n);

// Scale case of a logical and a bitmap extent, with the ratios |L / B| and
// |B / L| (both 1 in cases 0 to 2).
int RasterScaleCase(int logicalExtent, int bitmapExtent, double* logicalPerBitmap,
                    double* bitmapPerLogical);

// Points.
void RasterLogicalToBitmap(RasterPoint* target, const RasterContext* context,
                           const RasterPoint* source);
void RasterBitmapToLogical(RasterPoint* target, const RasterContext* context,
                           const RasterPoint* source);
int RasterLogicalToBitmapPoints(RasterPoint* targets, const RasterContext* context,
                                const RasterPoint* sources, int n);
int RasterBitmapToLogicalPoints(RasterPoint* targets, const RasterContext* context,
                                const RasterPoint* sources, int n);
// Lengths: 0 in case 0, else floor(length x ratio).
int RasterScaleX(const RasterContext* context, int length);
int RasterScaleY(const RasterContext* context, int length);
int RasterScaleToLogicalX(const RasterContext* context, int length);
int RasterScaleToLogicalY(const RasterContext* context, int length);

// Rectangles.
void RasterLogicalRectToBitmap(RasterRect* rect, const RasterContext* context, int x, int y,
                               int width, int height);
void RasterMapRect(RasterRect* target, const RasterContext* context, const RasterRect* source);
void RasterBitmapRectToLogical(RasterRect* target, const RasterContext* context,
                               const RasterRect* source);
void RasterBitmapRectToLogicalExtent(const RasterContext* context, int* x, int* y, int* width,
                                     int* height, const RasterRect* source);
// The logical rectangle covered by the pixels of a bitmap rectangle, and the
// bitmap rectangle covered by a logical one.
void RasterBitmapRectToLogicalCover(RasterRect* target, const RasterContext* context,
                                    const RasterRect* source);
void RasterLogicalRectToBitmapCover(RasterRect* target, const RasterContext* context,
                                    const RasterRect* source);
// Span mapping of one axis (span relative to the origin); case 0 writes
// nothing.
void RasterMapSpanToLogical(int scaleCase, double ratio, int* lo, int* hi, int spanLo, int spanHi);
void RasterMapSpanToBitmap(int scaleCase, double ratio, int* lo, int* hi, int spanLo, int spanHi);
// Variants with integer ratios, meaningful when every logical extent is at
// least as large as its bitmap extent; otherwise an axis maps to its origin.
void RasterLogicalRectToBitmapInward(RasterRect* rect, const RasterContext* context, int x, int y,
                                     int width, int height);
void RasterBitmapRectToLogicalInward(const RasterContext* context, int* x, int* y, int* width,
                                     int* height, const RasterRect* source);
