// Glyph outlines of selected fonts.  A GlyphOutline is three values handed
// out together: `count` points of two signed 32-bit integers, one flag byte
// per point, y up, origin at the start of the baseline, in the units of the
// selection (a font selected at height h has an em of h units).  The two
// arrays come from malloc and belong to the caller, who frees them with
// free(); a glyph without contours (a space) gives count 0 and null arrays.
//
// Flag byte: bits 6-7 the node kind (0 contour start, 1 line point,
// 3 Bezier control point, 2 Bezier end point; a Bezier segment is two
// control points and its end, starting at the previous point); 0x04
// on-curve (line and Bezier ends, and Type 1 contour starts); 0x08 first and
// last point of each closed contour; 0x10 smooth joint (the direction turns
// by less than 15 degrees); 0x02 the first point of the outline.
#pragma once

#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"

#define FM_NODE_MASK 0xC0
#define FM_NODE_START 0x00
#define FM_NODE_LINE 0x40
#define FM_NODE_CONTROL 0xC0
#define FM_NODE_CURVE 0x80
#define FM_PT_ONCURVE 0x04
#define FM_PT_CLOSED 0x08
#define FM_PT_SMOOTH 0x10
#define FM_PT_CORNER 0x20
#define FM_PT_FIRST 0x02

// The outline of one character in the units of the selection.
BOOL FmGetGlyphOutline(int handle, UINT code, POINT** points, BYTE** flags, int* count);
// The same in the surface's logical units at the scaled logical height
// (before the slot's factor).
BOOL FmBuildGlyphOutline(int handle, UINT code, POINT** points, BYTE** flags, int* count);
// The same outline `factor` (1-64) times larger, for callers that need
// fractions of a logical unit.
BOOL FmBuildGlyphOutlineFine(int handle, UINT code, int factor, POINT** points, BYTE** flags, int* count);
// The copied form for devices: one handle block of a 16-bit count, two
// spare bytes, the points from byte 4 and the flag bytes after them.  The
// caller frees the block with HmFree.  Codes 0-255 are cached per slot.
BOOL FmCopyGlyphOutline(int handle, UINT code, HmHandle* block, void** address);

// Walks an outline's nodes: start(p) at each contour start, line(from, to)
// for a line point, curve(from, c1, c2, to) for a Bezier end with its two
// control points (an end without both counts as a line).  The current
// point follows the ends; control points are gathered, at most two.
template <typename Start, typename Line, typename Curve>
void FmWalkOutline(const POINT* points, const BYTE* flags, int count, Start start, Line line, Curve curve) {
  POINT current{0, 0};
  POINT controls[2] = {{0, 0}, {0, 0}};
  int pending = 0;
  for (int i = 0; i < count; ++i) {
    const POINT p = points[i];
    switch (flags[i] & FM_NODE_MASK) {
      case FM_NODE_START:
        start(p);
        current = p;
        pending = 0;
        break;
      case FM_NODE_CONTROL:
        if (pending < 2) controls[pending++] = p;
        break;
      case FM_NODE_CURVE:
        if (pending == 2)
          curve(current, controls[0], controls[1], p);
        else
          line(current, p);
        pending = 0;
        current = p;
        break;
      default:
        line(current, p);
        pending = 0;
        current = p;
        break;
    }
  }
}
