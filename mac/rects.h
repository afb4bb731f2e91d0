// Rectangles and points of the drawing layer.
//
// Drawing calls take the platform's RECT (32-bit left, top, right, bottom;
// right and bottom exclusive).  The engine and the renderer keep screen areas
// as MacRect, four signed 16-bit values top, left, bottom, right.  A packed
// point is one 32-bit value with h in the high 16 bits and v in the low 16.
//
// Note on UnionRect: the platform's UnionRect takes the destination first,
// this one takes it last.  In a file that sees both, a call with three
// non-const pointers is ambiguous and does not compile; pass the sources as
// const pointers to pick this one.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "platform/base/windef.h"

struct MacRect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

// An inverted rectangle that collects points starts as (5000, 5000, -5000,
// -5000); an empty intersection reads the same.
enum : int16_t {
  kMacRectEmptyStart = 5000,
  kMacRectEmptyEnd = -5000,
};

inline int32_t TbPackPoint(int16_t h, int16_t v) {
  return (int32_t)(((uint32_t)(uint16_t)h << 16) | (uint16_t)v);
}
inline int16_t TbPointH(int32_t point) { return (int16_t)((uint32_t)point >> 16); }
inline int16_t TbPointV(int32_t point) { return (int16_t)(point & 0xFFFF); }

// --- RECT calls --------------------------------------------------------------
// Shrinks by dh on the left and right and dv on the top and bottom
// (negative amounts grow it).
void InsetRect(RECT* rect, int16_t dh, int16_t dv);
// destination = the smallest rectangle holding both (sources first).
void UnionRect(const RECT* a, const RECT* b, RECT* destination);
// destination = the intersection; non-zero when it is not empty.  Without
// overlap the destination is emptied (all zero).
Boolean SectRect(const RECT* a, const RECT* b, RECT* destination);
// True when the width or the height is 0 or less.
Boolean EmptyRect(const RECT* rect);
// True when the point lies inside (right and bottom excluded).
Boolean PtInRect(POINT point, const RECT* rect);
void EngMacRectToRECT(const MacRect* in, RECT* out);
// Keeps the low 16 bits of each value.
void EngRECTToMacRect(const RECT* in, MacRect* out);

// --- MacRect helpers ---------------------------------------------------------
// left <= h < right and top <= v < bottom.
Boolean TbMacPtInRect(int32_t point, const MacRect* rect);
// left <= h <= right and top <= v <= bottom; false for a null rectangle.
Boolean TbMacPtInRectInclusive(int32_t point, const MacRect* rect);
Boolean TbMacRectContains(const MacRect* rect, int16_t h, int16_t v);
// True when the interiors overlap; touching edges do not count.
Boolean TbMacRectsOverlap(const MacRect* a, const MacRect* b);
int32_t TbMacRectArea(const MacRect* rect);
void TbMacOffsetRect(MacRect* rect, int16_t dh, int16_t dv);
// Moves the rectangle so that its top-left corner is at (h, v).
void TbMacMoveRectTo(MacRect* rect, int16_t h, int16_t v);
// Moves the rectangle to the origin; returns the old top-left as a packed
// point (callers that do not want it ignore the result).
int32_t TbMacRectToOrigin(MacRect* rect);
// Grows the rectangle by a on every side.
void TbMacOutsetRect(MacRect* rect, int16_t a);
// Sets all four values to 0 and returns the rectangle.
MacRect TbMacRectClear(MacRect* rect);
MacRect TbMacRectCopy(const MacRect* rect);
// Minimum top and left, maximum bottom and right.
MacRect TbMacRectUnion(const MacRect* a, const MacRect* b);
// The intersection; an axis without overlap reads 5000 .. -5000.
MacRect TbMacRectSect(const MacRect* a, const MacRect* b);
// Grows the rectangle to hold the point, keeping its edges one unit outside
// the points added; h and v are first held within -30000 .. 30000.
void TbMacRectAddPoint(int32_t point, MacRect* rect);
// Maps the 2D world point to the screen (mac/worldmap.h) and adds it.
void TbMacRectAddFloatPoint(float x, float y, MacRect* rect);

// --- Points --------------------------------------------------------------------
// Stores h and v, each narrowed to 16 bits and widened again.
void SetPt(POINT* point, int32_t h, int32_t v);
Boolean EqualPt(POINT a, POINT b);
// a is the top-left corner and b the bottom-right one; nothing is reordered.
void Pt2Rect(POINT a, POINT b, RECT* out);
