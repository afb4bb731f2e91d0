/*
 * Computes with the platform's 32-bit RECT and with the 16-bit MacRect, keeping no state between
 * calls. Functions that follow a pointer test it for null first, and the answer for null differs
 * from one to another. Moves of a MacRect end in TbMacOffsetRect, which wraps at 16 bits. Bounding
 * boxes are gathered by TbMacRectAddPoint, directly or from world points through
 * TbMacRectAddFloatPoint, and need a rectangle that starts inverted.
 */
#include "mac/rects.h"

#include <climits>
#include <cstdint>

#include <algorithm>

#include "mac/worldmap.h"

// Nothing stops the sides from crossing: insetting 0 .. 10 by 6 leaves 6 .. 4, which EmptyRect
// reports as empty.
void InsetRect(RECT* rect, int16_t dh, int16_t dv) {
  if (!rect) return;
  rect->left += dh;
  rect->right -= dh;
  rect->top += dv;
  rect->bottom -= dv;
}

// An empty source still counts, unlike in the platform's call: (0, 0, 0, 0) with (10, 10, 20, 20)
// gives (0, 0, 20, 20).
void UnionRect(const RECT* a, const RECT* b, RECT* destination) {
  if (!a || !b || !destination) return;
  // Built in a local so that the destination may be one of the sources.
  RECT r;
  r.left = std::min(a->left, b->left);
  r.top = std::min(a->top, b->top);
  r.right = std::max(a->right, b->right);
  r.bottom = std::max(a->bottom, b->bottom);
  *destination = r;
}

Boolean SectRect(const RECT* a, const RECT* b, RECT* destination) {
  if (!a || !b || !destination) return 0;
  RECT r;
  r.left = std::max(a->left, b->left);
  r.top = std::max(a->top, b->top);
  r.right = std::min(a->right, b->right);
  r.bottom = std::min(a->bottom, b->bottom);
  // Rectangles that merely touch, one ending at 10 where the other starts at 10, have no
  // intersection because right and bottom are exclusive.
  if (r.left >= r.right || r.top >= r.bottom) {
    *destination = RECT{0, 0, 0, 0};
    return 0;
  }
  *destination = r;
  return 1;
}

Boolean EmptyRect(const RECT* rect) {
  if (!rect) return 1;
  return rect->right - rect->left <= 0 || rect->bottom - rect->top <= 0;
}

Boolean PtInRect(POINT point, const RECT* rect) {
  if (!rect) return 0;
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

void EngMacRectToRECT(const MacRect* in, RECT* out) {
  if (!in || !out) return;
  out->left = in->left;
  out->top = in->top;
  out->right = in->right;
  out->bottom = in->bottom;
}

void EngRECTToMacRect(const RECT* in, MacRect* out) {
  if (!in || !out) return;
  // A value outside the 16-bit range changes: 40000 becomes -25536.
  out->top = (int16_t)in->top;
  out->left = (int16_t)in->left;
  out->bottom = (int16_t)in->bottom;
  out->right = (int16_t)in->right;
}

Boolean TbMacPtInRect(int32_t point, const MacRect* rect) {
  if (!rect) return 0;
  int16_t h = TbPointH(point), v = TbPointV(point);
  return h >= rect->left && h < rect->right && v >= rect->top && v < rect->bottom;
}

Boolean TbMacPtInRectInclusive(int32_t point, const MacRect* rect) {
  if (!rect) return 0;
  int16_t h = TbPointH(point), v = TbPointV(point);
  return h >= rect->left && h <= rect->right && v >= rect->top && v <= rect->bottom;
}

Boolean TbMacRectContains(const MacRect* rect, int16_t h, int16_t v) {
  return TbMacPtInRect(TbPackPoint(h, v), rect);
}

Boolean TbMacRectsOverlap(const MacRect* a, const MacRect* b) {
  if (!a || !b) return 0;
  return a->left < b->right && b->left < a->right && a->top < b->bottom && b->top < a->bottom;
}

int32_t TbMacRectArea(const MacRect* rect) {
  if (!rect) return 0;
  // 16-bit sides can span 65,535, whose square passes 32 bits: multiply in 64
  // bits and saturate rather than wrap to a negative area.
  int64_t area = ((int64_t)rect->right - rect->left) * ((int64_t)rect->bottom - rect->top);
  // A square of 65,535 a side has an area of 4,294,836,225 and is returned as 2,147,483,647. The
  // sign comes from the product, so a rectangle inverted on both axes has a positive area.
  if (area > INT32_MAX) return INT32_MAX;
  if (area < INT32_MIN) return INT32_MIN;
  return (int32_t)area;
}

void TbMacOffsetRect(MacRect* rect, int16_t dh, int16_t dv) {
  if (!rect) return;
  rect->left = (int16_t)(rect->left + dh);
  rect->right = (int16_t)(rect->right + dh);
  rect->top = (int16_t)(rect->top + dv);
  rect->bottom = (int16_t)(rect->bottom + dv);
}

void TbMacMoveRectTo(MacRect* rect, int16_t h, int16_t v) {
  if (!rect) return;
  // The narrowed distance may wrap, but the addition wraps back. Moving left from -30000 to 30000
  // needs 60000, which narrows to -5536, and -30000 - 5536 wraps to 30000.
  TbMacOffsetRect(rect, (int16_t)(h - rect->left), (int16_t)(v - rect->top));
}

int32_t TbMacRectToOrigin(MacRect* rect) {
  if (!rect) return 0;
  // The corner has to be packed before the move overwrites it.
  int32_t old = TbPackPoint(rect->left, rect->top);
  TbMacMoveRectTo(rect, 0, 0);
  return old;
}

void TbMacOutsetRect(MacRect* rect, int16_t a) {
  if (!rect) return;
  rect->left = (int16_t)(rect->left - a);
  rect->top = (int16_t)(rect->top - a);
  rect->right = (int16_t)(rect->right + a);
  rect->bottom = (int16_t)(rect->bottom + a);
}

MacRect TbMacRectClear(MacRect* rect) {
  MacRect zero = {0, 0, 0, 0};
  if (rect) *rect = zero;
  return zero;
}

MacRect TbMacRectCopy(const MacRect* rect) {
  MacRect zero = {0, 0, 0, 0};
  return rect ? *rect : zero;
}

MacRect TbMacRectUnion(const MacRect* a, const MacRect* b) {
  MacRect r = {0, 0, 0, 0};
  // One null source gives a copy of the other; two give all zeros.
  if (!a || !b) return a ? *a : (b ? *b : r);
  r.top = std::min(a->top, b->top);
  r.left = std::min(a->left, b->left);
  r.bottom = std::max(a->bottom, b->bottom);
  r.right = std::max(a->right, b->right);
  return r;
}

MacRect TbMacRectSect(const MacRect* a, const MacRect* b) {
  // The axes are decided separately: rectangles that overlap across but not down keep a real left
  // and right, while top and bottom stay 5000 and -5000.
  MacRect r = {kMacRectEmptyStart, kMacRectEmptyStart, kMacRectEmptyEnd, kMacRectEmptyEnd};
  if (!a || !b) return r;
  int16_t left = std::max(a->left, b->left), right = std::min(a->right, b->right);
  int16_t top = std::max(a->top, b->top), bottom = std::min(a->bottom, b->bottom);
  if (left < right) {
    r.left = left;
    r.right = right;
  }
  if (top < bottom) {
    r.top = top;
    r.bottom = bottom;
  }
  return r;
}

void TbMacRectAddPoint(int32_t point, MacRect* rect) {
  if (!rect) return;
  // The limit leaves room for the extra unit below, so h - 1 and h + 1 cannot leave the 16-bit
  // range.
  int16_t h = std::clamp<int16_t>(TbPointH(point), -30000, 30000);
  int16_t v = std::clamp<int16_t>(TbPointV(point), -30000, 30000);
  // These are separate tests because the first point has to set both sides. From the inverted
  // start, the point (100, 50) gives left 99, right 101, top 49 and bottom 51; a point already on
  // an edge changes nothing.
  if (h < rect->left) rect->left = (int16_t)(h - 1);
  if (h > rect->right) rect->right = (int16_t)(h + 1);
  if (v < rect->top) rect->top = (int16_t)(v - 1);
  if (v > rect->bottom) rect->bottom = (int16_t)(v + 1);
}

void TbMacRectAddFloatPoint(float x, float y, MacRect* rect) {
  TbMacRectAddPoint(TbWorldToScreenPoint(x, y), rect);
}

void SetPt(POINT* point, int32_t h, int32_t v) {
  if (!point) return;
  // Narrowing wraps rather than limits: 70000 is stored as 4464.
  point->x = (int16_t)h;
  point->y = (int16_t)v;
}

Boolean EqualPt(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

void Pt2Rect(POINT a, POINT b, RECT* out) {
  if (!out) return;
  out->left = a.x;
  out->top = a.y;
  out->right = b.x;
  out->bottom = b.y;
}
