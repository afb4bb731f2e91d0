// Drawing on a DrawSurface: one call for each platform drawing, text, blit,
// pixel and clipping call the suite's drawing code uses.  Each takes logical
// coordinates, converts them with the surface's mapping, holds the device
// coordinates inside the surface's limit square and calls the platform on
// the surface's context; the result is the platform's unless said otherwise.
//
// Conversions: a point is rounded as floor(x + 0.5); a clamped point then
// has each coordinate held in +-L; a length is scaled by viewport / window
// extent of its axis, never clamped; a back-length the other way; a
// rectangle is both corners as clamped points, left, top, right, bottom,
// not reordered.  Blits clip their destination and source together to
// +-16000, moving the source as the destination is cut (and back).
#pragma once

#include "suite/runtime/surface.h"

// Clipping
int SurfGetClipBox(DrawSurface* surface, RECT* out);  // the clip box in logical units; its region kind
int SurfIntersectClipRect(DrawSurface* surface, int left, int top, int right, int bottom);
int SurfExcludeClipRect(DrawSurface* surface, int left, int top, int right, int bottom);
int SurfOffsetClipRgn(DrawSurface* surface, int dx, int dy);
// 0 without asking the platform when the point maps outside +-16000.
BOOL SurfPtVisible(DrawSurface* surface, int x, int y);
// The clamped rectangle's visibility; when the platform says invisible, the
// logical rectangle is still visible (1) when it overlaps the logical clip
// box, y-up.
BOOL SurfRectVisible(DrawSurface* surface, const RECT* rect);

// Rectangles
int SurfFillRect(DrawSurface* surface, const RECT* rect, HBRUSH brush);
int SurfFrameRect(DrawSurface* surface, const RECT* rect, HBRUSH brush);
BOOL SurfDrawFocusRect(DrawSurface* surface, const RECT* rect);
BOOL SurfInvertRect(DrawSurface* surface, const RECT* rect);

// Lines.  The surface keeps the current position unclamped, so a line that
// runs far beyond the limit keeps its true direction and the next line goes
// on from the true point.
BOOL SurfMoveTo(DrawSurface* surface, int x, int y, POINT* previous);
BOOL SurfGetCurrentPosition(DrawSurface* surface, POINT* out);
BOOL SurfLineTo(DrawSurface* surface, int x, int y);
// Point lists, clipped to the limit square (at least 2 points for a
// polyline, 3 for each polygon); 0 and nothing drawn when memory runs out.
BOOL SurfPolyline(DrawSurface* surface, const POINT* points, int count);
BOOL SurfPolygon(DrawSurface* surface, const POINT* points, int count);
BOOL SurfPolyPolygon(DrawSurface* surface, const POINT* points, const INT* counts, int polygons);
// SurfPolygon of each run in turn, in one call (see GdiPolygonEach).
BOOL SurfPolygonEach(DrawSurface* surface, const POINT* points, const INT* counts, int polygons);
BOOL SurfPolyDraw(DrawSurface* surface, const POINT* points, const BYTE* types, int count);

// Shapes
BOOL SurfRectangle(DrawSurface* surface, int left, int top, int right, int bottom);
BOOL SurfRoundRect(DrawSurface* surface, int left, int top, int right, int bottom, int width, int height);
BOOL SurfEllipse(DrawSurface* surface, int left, int top, int right, int bottom);
BOOL SurfArc(DrawSurface* surface, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL SurfChord(DrawSurface* surface, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
               int yEnd);
BOOL SurfPie(DrawSurface* surface, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// Through the flood-fill hook; 0 outside +-16000 or while the hook is unset.
BOOL SurfExtFloodFill(DrawSurface* surface, int x, int y, COLORREF color, UINT type);

// Text
BOOL SurfTextOut(DrawSurface* surface, int x, int y, LPCSTR text, int length);
// Through the tabbed-text hook (0 while unset); the tab origin is an x
// length, the tab stops are passed as given.
LONG SurfTabbedTextOut(DrawSurface* surface, int x, int y, LPCSTR text, int length, int tabCount,
                       const INT* tabStops, int tabOrigin);
BOOL SurfGetTextExtent(DrawSurface* surface, LPCSTR text, int length, SIZE* out);  // back-lengths
BOOL SurfGetCharWidth(DrawSurface* surface, UINT first, UINT last, INT* widths);   // x back-lengths; 0 on failure
int SurfSetTextCharacterExtra(DrawSurface* surface, int extra);  // the previous value as a back-length
int SurfGetTextCharacterExtra(DrawSurface* surface);
// Through the justification hook; 0 while it is unset.
BOOL SurfSetTextJustification(DrawSurface* surface, int extra, int breakCount);
// `advances` holds length - 1 logical advances (or is null); the device
// advances are rounded from the running sums so rounding never adds up.
BOOL SurfExtTextOut(DrawSurface* surface, int x, int y, UINT options, const RECT* clip, LPCSTR text, int length,
                    const INT* advances);
// The device advances of `count` logical advances: each is the rounded
// running logical sum less the device advances before it.
void SurfDeviceAdvances(const DrawSurface* surface, const INT* logical, int count, INT* device);
// The same with the advances in device units, passed as given.
BOOL SurfExtTextOutSimple(DrawSurface* surface, int x, int y, UINT options, const RECT* clip, LPCSTR text,
                          int length, const INT* advances);

// Blits.  Each returns 0 without calling the platform when the destination
// (or the source) lies wholly outside the range.
BOOL SurfBitBlt(DrawSurface* dest, int x, int y, int width, int height, DrawSurface* source, int xSrc, int ySrc,
                DWORD rop);
BOOL SurfBitBltDC(DrawSurface* dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
BOOL SurfPatBlt(DrawSurface* dest, int x, int y, int width, int height, DWORD rop);
BOOL SurfStretchBltLogical(DrawSurface* dest, int x, int y, int width, int height, DrawSurface* source, int xSrc,
                           int ySrc, int srcWidth, int srcHeight, DWORD rop);
BOOL SurfStretchBltEx(DrawSurface* dest, int x, int y, int width, int height, DrawSurface* source, int xSrc, int ySrc,
                      int srcWidth, int srcHeight, DWORD rop, int minimum, int maximum);
BOOL SurfStretchBltDC(DrawSurface* dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
                      int srcWidth, int srcHeight, DWORD rop);
// The source rectangle is in DIB pixels (ySrc counted as the platform does
// for the DIB's row order).
int SurfStretchDIBits(DrawSurface* dest, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SurfSetDIBitsToDevice(DrawSurface* dest, int x, int y, int width, int height, int xSrc, int ySrc, UINT startScan,
                          UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// The mask moves with the source when the destination is cut.
BOOL SurfMaskBlt(DrawSurface* dest, int x, int y, int width, int height, DrawSurface* source, int xSrc, int ySrc,
                 HBITMAP mask, int xMask, int yMask, DWORD rop);
// Through the parallelogram-blit hook; 0 while it is unset.
BOOL SurfPlgBlt(DrawSurface* dest, const POINT* points, DrawSurface* source, int xSrc, int ySrc, int width, int height,
                HBITMAP mask, int xMask, int yMask);

// Pixels
COLORREF SurfSetPixel(DrawSurface* surface, int x, int y, COLORREF color);
COLORREF SurfGetPixel(DrawSurface* surface, int x, int y);

// The blit clamping on device rectangles: the destination (x, y, width,
// height) and source are cut together to [minimum, maximum]; false when
// nothing is left.  Exposed for the devices that blit on their own.
struct SurfBlitRect {
  long long x, y, width, height;
};
bool SurfClampBlit(SurfBlitRect* dest, SurfBlitRect* source, int minimum, int maximum);
