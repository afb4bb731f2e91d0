// The pure rectangle helpers of the window manager's interface.  Rectangles
// exclude their right and bottom edges; a rectangle whose right is not past
// its left (or bottom past its top) is empty.
#pragma once

#include "platform/base/windef.h"

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dest, const RECT* source);
// Grows every side outwards by dx, dy (negative values shrink).
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
// FALSE, with `dest` emptied, when the rectangles do not overlap.
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b);
// The smallest rectangle holding both; an empty source is ignored.
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b);
// a less b when that is a rectangle; otherwise a itself.  FALSE when the
// result is empty.
BOOL SubtractRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
