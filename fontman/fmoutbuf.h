// Gathering outline points, and the two readers that make outlines: the
// TrueType native records of GetGlyphOutlineA and the Type 1 rasteriser's
// path callbacks.  Private to the font manager.
#pragma once

#include "fontman/type1.h"
#include "platform/base/windef.h"

// A growing pair of point and flag arrays (malloc'ed, handed to callers).
struct FmOutlineBuf {
  POINT* points = nullptr;
  BYTE* flags = nullptr;
  int count = 0;
  int capacity = 0;
  int contourStart = -1;  // index of the current contour's start
  bool failed = false;
};

// Appends a point; a contour start right after another one replaces it.
bool FmOutlineAppend(FmOutlineBuf* buf, LONG x, LONG y, BYTE flag);
// Ends the gathering: drops a trailing contour start without points.
void FmOutlineFinish(FmOutlineBuf* buf);
void FmOutlineFree(FmOutlineBuf* buf);
// Marks smooth joints (0x10) and the closed-contour bits (0x08).
void FmOutlineMarkSmooth(POINT* points, BYTE* flags, int count);

// Converts `size` bytes of TTPOLYGONHEADER records.  Quadratic splines
// become cubic Bezier segments.  False for a malformed buffer (a record
// that does not fit, a spline of fewer than two points) or no memory; the
// arrays are then freed.  The smoothness marking is run on success.
bool FmConvertNativeOutline(const BYTE* data, size_t size, FmOutlineBuf* out);

// Reads a Type 1 outline through the rasteriser; false when the rasteriser
// fails (its missing answer included) or memory runs out.
bool FmReadType1Outline(HDC dc, BYTE code, const FmAtmMatrix* matrix, FmOutlineBuf* out);
// Whether the rasteriser has an outline for the code (a counting pass).
bool FmType1HasOutline(HDC dc, BYTE code, const FmAtmMatrix* matrix);
