// Rectangles and the logical-to-bitmap mapping.
#include "raster/rbrect.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"

namespace {

// Saturates instead of converting directly, because casting a double outside the int32 range is
// undefined in C++. Inside the range the cast drops the fraction toward zero, so callers floor or
// ceil first.
int32_t ClampToInt(double v) {
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Lets callers add or subtract coordinates in 64 bits and saturate once at the end, so sums near
// the int limits do not wrap.
int32_t ClampToInt(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// One axis, from logical units to pixels (toLogical false) or back.
int32_t MapAxis(const RasterAxisMap& a, int32_t coordinate, bool toLogical) {
  const int64_t d =
      static_cast<int64_t>(coordinate) - (toLogical ? a.bitmapOrigin : a.logicalOrigin);
  const double r = toLogical ? a.logicalPerBitmap : a.bitmapPerLogical;
  const double dd = static_cast<double>(d);
  int c = a.scaleCase;
  // Cases 4 and 5 are the ones where exactly one extent is negative, so going backwards each
  // becomes the other. Cases 3 and 6 have matching signs and are their own inverse.
  if (toLogical && (c == 4 || c == 5)) c = 9 - c;
  int64_t m;
  switch (c) {
    case 1: m = d; break;
    case 2: m = -d; break;
    // Adding 0.5 samples the centre of the unit before flooring. With r = 0.5, distances 0, 1, 2
    // and 3 give 0, 0, 1 and 1, so each pixel takes two units. The ratio is a magnitude; in the
    // mirrored cases the sign comes from negating the distance, the result or both.
    case 3: m = ClampToInt(std::floor((dd + 0.5) * r)); break;
    // Widened before negating, since the negative of INT32_MIN does not fit in 32 bits.
    case 4: m = -static_cast<int64_t>(ClampToInt(std::floor((dd + 0.5) * r))); break;
    case 5: m = ClampToInt(std::floor((-dd + 0.5) * r)); break;
    case 6: m = -static_cast<int64_t>(ClampToInt(std::floor((-dd + 0.5) * r))); break;
    // A zero extent has no scale, so every coordinate lands on the target origin.
    default: m = 0; break;
  }
  return ClampToInt(m + (toLogical ? a.logicalOrigin : a.bitmapOrigin));
}

int ScaleLength(const RasterAxisMap& a, int length, bool toLogical) {
  // RasterScaleCase reports ratios of 1.0 for a zero extent, so without this test the length would
  // come back unscaled rather than as 0.
  if (a.scaleCase == 0) return 0;
  // Works on magnitudes only: origins and mirroring play no part. Flooring takes negative lengths
  // away from zero, so -3 at ratio 0.5 gives -2.
  return ClampToInt(std::floor(length * (toLogical ? a.logicalPerBitmap : a.bitmapPerLogical)));
}

// The span rules; `swap45` exchanges the formulas of cases 4 and 5.
void MapSpan(int scaleCase, double r, int* lo, int* hi, int spanLo, int spanHi, bool swap45) {
  // When enlarging, the far edge is exclusive and one is taken off to make it inclusive. When
  // shrinking nothing is taken off, so the end can reach one unit further.
  const double s = r >= 1 ? 1 : 0;
  const double l = spanLo, h = spanHi;
  int c = scaleCase;
  // These formulas are numbered for the bitmap-to-logical direction, the reverse of MapAxis, so
  // here the swap belongs to the logical-to-bitmap direction.
  if (swap45 && (c == 4 || c == 5)) c = 9 - c;
  switch (c) {
    case 1: *lo = spanLo; *hi = spanHi; break;
    case 2: *lo = -spanLo; *hi = -spanHi; break;
    // With r = 2, span 1..2 becomes lo = 2 and hi = 3 * 2 - 1 = 5, four units for two.
    case 3:
      *lo = ClampToInt(std::floor(l * r));
      *hi = ClampToInt(std::floor((h + 1) * r - s));
      break;
    // With r = 2, span 1..2 becomes lo = -1 and hi = -4, the same four units counted downwards.
    case 4:
      *hi = ClampToInt(std::floor(-h * r));
      *lo = ClampToInt(std::floor((1 - l) * r - s));
      break;
    case 5:
      *lo = -ClampToInt(std::floor(l * r));
      *hi = -ClampToInt(std::floor((h + 1) * r - s));
      break;
    case 6:
      *hi = -ClampToInt(std::floor(-h * r));
      *lo = -ClampToInt(std::floor((1 - l) * r - s));
      break;
    // Leaves lo and hi untouched, so callers must set them beforehand.
    default: break;
  }
}

int MinOf(int a, int b) { return a < b ? a : b; }
int MaxOf(int a, int b) { return a > b ? a : b; }

}  // namespace

void RasterSetRect(RasterRect* rect, int left, int top, int right, int bottom) {
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
}

void RasterMakeRect(RasterRect* rect, int left, int top, int right, int bottom) {
  RasterSetRect(rect, left, top, right, bottom);
}

// Edges are inclusive and top holds the larger y, so a 640 by 480 bitmap gives left 0, top 479,
// right 639, bottom 0. A zero width gives right = -1, which RasterIsRectEmpty reports as empty.
void RasterBitmapBounds(RasterRect* rect, const RasterBitmap* bitmap) {
  RasterSetRect(rect, 0, bitmap->height - 1, bitmap->width - 1, 0);
}

// Equal edges are not empty: they describe a single column or row.
bool RasterIsRectEmpty(const RasterRect* rect) {
  return rect->right < rect->left || rect->top < rect->bottom;
}

bool RasterEqualRect(const RasterRect* a, const RasterRect* b) {
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

bool RasterPointInRect(const RasterRect* rect, const RasterPoint* point) {
  return rect->left <= point->x && point->x <= rect->right && rect->bottom <= point->y &&
         point->y <= rect->top;
}

int RasterOffsetRect(RasterRect* rect, int dx, int dy) {
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return 1;
}

// Negative amounts shrink. Nothing stops the edges from crossing: 0..3 with dx = -2 becomes 2..1,
// which counts as empty.
int RasterInflateRect(RasterRect* rect, int dx, int dy) {
  rect->left -= dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom -= dy;
  return 1;
}

// The result is built in a local first, so target and source may be the same rectangle.
void RasterNormalizeRect(RasterRect* target, const RasterRect* source) {
  RasterRect r{MinOf(source->left, source->right), MaxOf(source->top, source->bottom),
               MaxOf(source->left, source->right), MinOf(source->top, source->bottom)};
  *target = r;
}

// The target may be null when only the answer matters, and may also be one of the inputs.
bool RasterIntersectRect(RasterRect* target, const RasterRect* a, const RasterRect* b) {
  RasterRect r{0, -1, -1, 0};
  if (!RasterIsRectEmpty(a) && !RasterIsRectEmpty(b))
    r = RasterRect{MaxOf(a->left, b->left), MinOf(a->top, b->top), MinOf(a->right, b->right),
                   MaxOf(a->bottom, b->bottom)};
  // Rectangles that do not meet give the one empty form too.
  const bool meet = !RasterIsRectEmpty(&r);
  if (!meet) r = RasterRect{0, -1, -1, 0};
  if (target) *target = r;
  return meet;
}

// Gives the bounding box, including any gap between the two. When both inputs are empty it returns
// 0 and leaves the target as it was.
int RasterUnionRect(RasterRect* target, const RasterRect* a, const RasterRect* b) {
  bool emptyA = RasterIsRectEmpty(a), emptyB = RasterIsRectEmpty(b);
  if (emptyA && emptyB) return 0;
  // An empty rectangle still carries coordinates, which would stretch the box if they took part.
  if (emptyA || emptyB) {
    *target = emptyA ? *b : *a;
    return 1;
  }
  RasterRect r{MinOf(a->left, b->left), MaxOf(a->top, b->top), MaxOf(a->right, b->right),
               MinOf(a->bottom, b->bottom)};
  *target = r;
  return !RasterIsRectEmpty(&r);
}

// Cuts b out of a where b reaches past both opposite sides, so that the remainder is one
// rectangle. The cut edge takes b's own coordinate: with a covering 0..9 on both axes and b
// spanning x -1..10 and y 6..12, the top becomes 6.
bool RasterTrimRect(RasterRect* target, const RasterRect* a, const RasterRect* b) {
  RasterRect r = *a;
  // This empty form differs from the one RasterIntersectRect gives, so test results with
  // RasterIsRectEmpty, not RasterEqualRect.
  const RasterRect empty{0, 0, -1, 0};
  if (b->left < a->left && b->right > a->right) {
    if (b->top > a->top) {
      if (b->bottom < a->bottom)
        r = empty;
      else if (b->bottom > a->bottom && b->bottom < a->top)
        r.top = b->bottom;
    } else if (b->top < a->top) {
      if (b->top > a->bottom && b->bottom < a->bottom) r.bottom = b->top;
    }
  } else if (b->bottom < a->bottom && b->top > a->top) {
    if (b->right > a->right) {
      if (b->left > a->left && b->left < a->right) r.right = b->left;
    } else if (b->right < a->right) {
      if (b->right > a->left && b->left < a->left) r.left = b->right;
    }
  } else {
    r = empty;
  }
  *target = r;
  return !RasterIsRectEmpty(&r);
}

int RasterPointsBounds(RasterRect* rect, const RasterPoint* points, int n) {
  if (!rect || !points || n <= 0) return 0;
  RasterRect r{points[0].x, points[0].y, points[0].x, points[0].y};
  // Starting from the first point keeps left <= right and bottom <= top, so a point can move at
  // most one edge per axis and the else branches lose nothing.
  for (int i = 1; i < n; ++i) {
    if (points[i].x < r.left)
      r.left = points[i].x;
    else if (points[i].x > r.right)
      r.right = points[i].x;
    if (points[i].y < r.bottom)
      r.bottom = points[i].y;
    else if (points[i].y > r.top)
      r.top = points[i].y;
  }
  *rect = r;
  return 1;
}

// Classifies an axis by the signs of its extents and returns the ratios as magnitudes, leaving
// direction to the case number. Logical 200 against bitmap -100 gives case 4, with 2.0 logical per
// bitmap and 0.5 the other way. Cases 0 to 2 report 1.0 for both. Either output may be null.
int RasterScaleCase(int logicalExtent, int bitmapExtent, double* logicalPerBitmap,
                    double* bitmapPerLogical) {
  // Held in 64 bits so that negating b cannot overflow.
  const int64_t l = logicalExtent, b = bitmapExtent;
  int c;
  if (l == 0 || b == 0)
    c = 0;
  else if (l == b)
    c = 1;
  else if (l == -b)
    c = 2;
  else if (l > 0)
    c = b > 0 ? 3 : 4;
  else
    c = b > 0 ? 5 : 6;
  double first = 1.0, second = 1.0;
  if (c >= 3) {
    first = std::fabs(static_cast<double>(l) / static_cast<double>(b));
    second = std::fabs(static_cast<double>(b) / static_cast<double>(l));
  }
  if (logicalPerBitmap) *logicalPerBitmap = first;
  if (bitmapPerLogical) *bitmapPerLogical = second;
  return c;
}

void RasterLogicalToBitmap(RasterPoint* target, const RasterContext* context,
                           const RasterPoint* source) {
  // Both axes are computed before the target is written, which lets callers convert a point in
  // place.
  RasterPoint p{MapAxis(context->x, source->x, false), MapAxis(context->y, source->y, false)};
  *target = p;
}

void RasterBitmapToLogical(RasterPoint* target, const RasterContext* context,
                           const RasterPoint* source) {
  RasterPoint p{MapAxis(context->x, source->x, true), MapAxis(context->y, source->y, true)};
  *target = p;
}

// Converting an array in place works because each point is read before it is overwritten. Bad
// pointers or a count below 1 return 0 with nothing written.
int RasterLogicalToBitmapPoints(RasterPoint* targets, const RasterContext* context,
                                const RasterPoint* sources, int n) {
  if (!targets || !context || !sources || n <= 0) return 0;
  for (int i = 0; i < n; ++i) RasterLogicalToBitmap(targets + i, context, sources + i);
  return 1;
}

int RasterBitmapToLogicalPoints(RasterPoint* targets, const RasterContext* context,
                                const RasterPoint* sources, int n) {
  if (!targets || !context || !sources || n <= 0) return 0;
  for (int i = 0; i < n; ++i) RasterBitmapToLogical(targets + i, context, sources + i);
  return 1;
}

int RasterScaleX(const RasterContext* context, int length) { return ScaleLength(context->x, length, false); }
int RasterScaleY(const RasterContext* context, int length) { return ScaleLength(context->y, length, false); }
int RasterScaleToLogicalX(const RasterContext* context, int length) {
  return ScaleLength(context->x, length, true);
}
int RasterScaleToLogicalY(const RasterContext* context, int length) {
  return ScaleLength(context->y, length, true);
}

void RasterLogicalRectToBitmap(RasterRect* rect, const RasterContext* context, int x, int y,
                               int width, int height) {
  RasterPoint a{x, y};
  // The last unit inside the rectangle, not the one after it: x = 5 with width 3 ends at 7.
  RasterPoint b{ClampToInt(static_cast<int64_t>(x) + width - 1),
                ClampToInt(static_cast<int64_t>(y) + height - 1)};
  RasterLogicalToBitmap(&a, context, &a);
  RasterLogicalToBitmap(&b, context, &b);
  *rect = RasterRect{MinOf(a.x, b.x), MaxOf(a.y, b.y), MaxOf(a.x, b.x), MinOf(a.y, b.y)};
}

// Keeps each edge as the image of the same source edge, so a mirrored axis yields left > right or
// bottom > top. Use RasterNormalizeRect when sorted edges are needed.
void RasterMapRect(RasterRect* target, const RasterContext* context, const RasterRect* source) {
  RasterPoint lb{source->left, source->bottom}, rt{source->right, source->top};
  RasterLogicalToBitmap(&lb, context, &lb);
  RasterLogicalToBitmap(&rt, context, &rt);
  *target = RasterRect{lb.x, rt.y, rt.x, lb.y};
}

void RasterBitmapRectToLogical(RasterRect* target, const RasterContext* context,
                               const RasterRect* source) {
  RasterPoint lb{source->left, source->bottom}, rt{source->right, source->top};
  RasterBitmapToLogical(&lb, context, &lb);
  RasterBitmapToLogical(&rt, context, &rt);
  *target = RasterRect{lb.x, rt.y, rt.x, lb.y};
}

// Measures between the mapped pixel centres and counts both ends. At two logical units per pixel,
// a one-pixel source therefore gives width 1, while RasterBitmapRectToLogicalCover spans both
// units.
void RasterBitmapRectToLogicalExtent(const RasterContext* context, int* x, int* y, int* width,
                                     int* height, const RasterRect* source) {
  RasterPoint lb{source->left, source->bottom}, rt{source->right, source->top};
  RasterBitmapToLogical(&lb, context, &lb);
  RasterBitmapToLogical(&rt, context, &rt);
  *x = MinOf(lb.x, rt.x);
  *y = MinOf(lb.y, rt.y);
  *width = ClampToInt(static_cast<int64_t>(std::llabs(static_cast<int64_t>(rt.x) - lb.x) + 1));
  *height = ClampToInt(static_cast<int64_t>(std::llabs(static_cast<int64_t>(rt.y) - lb.y) + 1));
}

void RasterMapSpanToLogical(int scaleCase, double ratio, int* lo, int* hi, int spanLo, int spanHi) {
  MapSpan(scaleCase, ratio, lo, hi, spanLo, spanHi, false);
}

void RasterMapSpanToBitmap(int scaleCase, double ratio, int* lo, int* hi, int spanLo, int spanHi) {
  MapSpan(scaleCase, ratio, lo, hi, spanLo, spanHi, true);
}

void RasterBitmapRectToLogicalCover(RasterRect* target, const RasterContext* context,
                                    const RasterRect* source) {
  const RasterAxisMap &ax = context->x, &ay = context->y;
  // Zeros matter here: for scale case 0 the span mapping writes nothing, and the rectangle
  // collapses onto the logical origin.
  int l = 0, r = 0, b = 0, t = 0;
  RasterMapSpanToLogical(ax.scaleCase, ax.logicalPerBitmap, &l, &r, source->left - ax.bitmapOrigin,
                         source->right - ax.bitmapOrigin);
  RasterMapSpanToLogical(ay.scaleCase, ay.logicalPerBitmap, &b, &t,
                         source->bottom - ay.bitmapOrigin, source->top - ay.bitmapOrigin);
  *target = RasterRect{l + ax.logicalOrigin, t + ay.logicalOrigin, r + ax.logicalOrigin,
                       b + ay.logicalOrigin};
}

// Distances are taken from the logical origin and the bitmap origin is added afterwards. Edges are
// not sorted, so a mirrored axis comes back reversed.
void RasterLogicalRectToBitmapCover(RasterRect* target, const RasterContext* context,
                                    const RasterRect* source) {
  const RasterAxisMap &ax = context->x, &ay = context->y;
  int l = 0, r = 0, b = 0, t = 0;
  RasterMapSpanToBitmap(ax.scaleCase, ax.bitmapPerLogical, &l, &r, source->left - ax.logicalOrigin,
                        source->right - ax.logicalOrigin);
  RasterMapSpanToBitmap(ay.scaleCase, ay.bitmapPerLogical, &b, &t,
                        source->bottom - ay.logicalOrigin, source->top - ay.logicalOrigin);
  *target = RasterRect{l + ax.bitmapOrigin, t + ay.bitmapOrigin, r + ax.bitmapOrigin,
                       b + ay.bitmapOrigin};
}

namespace {

// One axis of the logical-to-bitmap integer-ratio variant.
void InwardToBitmap(const RasterAxisMap& a, int start, int extent, int* lo, int* hi) {
  // The ratio is the truncated integer quotient of the extents, not the stored one. It is 0 when
  // the bitmap extent is zero or larger in magnitude than the logical extent, and both ends then
  // fall on the origin.
  const int k = a.bitmapExtent ? a.logicalExtent / a.bitmapExtent : 0;
  if (k == 0) {
    *lo = *hi = a.bitmapOrigin;
    return;
  }
  const double inv = 1.0 / k;
  const double s = static_cast<double>(start) - a.logicalOrigin;
  const double e = static_cast<double>(start) + extent - 1 - a.logicalOrigin;
  double p, q;
  if (k > 0) {
    // The start rounds down and the end rounds up, so partly reached pixels count. With k = 3,
    // logical 4..6 gives 1 and 2. The small offset keeps a quotient just off a whole number, as
    // 1.0 / k can produce, from slipping to the next pixel.
    p = std::floor(s * inv + 1e-6);
    q = std::ceil(e * inv - 1e-6);
  } else {
    // Dividing by a negative ratio makes the start the higher end, so the rounding directions
    // trade places.
    p = std::ceil(s * inv + 1e-6);
    q = std::floor(e * inv - 1e-6);
  }
  int u = ClampToInt(static_cast<int64_t>(ClampToInt(p)) + a.bitmapOrigin);
  int v = ClampToInt(static_cast<int64_t>(ClampToInt(q)) + a.bitmapOrigin);
  *lo = MinOf(u, v);
  *hi = MaxOf(u, v);
}

// Truncates a product after nudging it away from zero.
int64_t Nudged(double v) { return static_cast<int64_t>(v >= 0 ? v + 1e-6 : v - 1e-6); }

// One axis of the bitmap-to-logical integer-ratio variant: the smaller end
// and the length.
void InwardToLogical(const RasterAxisMap& a, int low, int high, int* start, int* length) {
  const int k = a.bitmapExtent ? a.logicalExtent / a.bitmapExtent : 0;
  const double kd = k;
  const double p = static_cast<double>(low) - a.bitmapOrigin;
  const double q = static_cast<double>(high) - a.bitmapOrigin;
  int64_t u, v;
  if (k >= 2) {
    // Each pixel stands for k logical units, and the last pixel contributes all of them: with k =
    // 3, pixels 1..2 give 3..8, length 6.
    u = Nudged(kd * p);
    v = Nudged(kd * (q + 1)) - 1;
  } else if (k <= -2) {
    // Mirrored, the higher pixel gives the lower end: with k = -3, pixels 1..2 give -6..-1, again
    // length 6.
    u = Nudged(kd * q);
    v = Nudged(kd * p) + (-k) - 1;
  } else {
    // For ratios of -1, 0 and 1 no widening is needed. A ratio of 0 gives the logical origin with
    // length 1.
    u = Nudged(kd * p);
    v = Nudged(kd * q);
  }
  int64_t smaller = u < v ? u : v;
  *start = ClampToInt(smaller + a.logicalOrigin);
  *length = ClampToInt((u < v ? v - u : u - v) + 1);
}

}  // namespace

// The axis helper returns its ends sorted, so left <= right and bottom <= top hold even for
// mirrored axes.
void RasterLogicalRectToBitmapInward(RasterRect* rect, const RasterContext* context, int x, int y,
                                     int width, int height) {
  int l, r, b, t;
  InwardToBitmap(context->x, x, width, &l, &r);
  InwardToBitmap(context->y, y, height, &b, &t);
  *rect = RasterRect{l, t, r, b};
}

// The bottom edge is passed as the low end, so y receives the smaller logical coordinate,
// whichever way the axis runs.
void RasterBitmapRectToLogicalInward(const RasterContext* context, int* x, int* y, int* width,
                                     int* height, const RasterRect* source) {
  InwardToLogical(context->x, source->left, source->right, x, width);
  InwardToLogical(context->y, source->bottom, source->top, y, height);
}
