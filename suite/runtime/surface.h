// The drawing surface: the record through which the suite's drawing code
// draws on a device context.  The surface keeps its own logical-to-device
// mapping (map mode, window and viewport extents and origins) and applies it
// in its own floating-point arithmetic, while the device context underneath
// stays at a fixed 1:1 anisotropic mapping.  Device coordinates handed to the
// platform are held within +-L (6000 on a raster display, 16000 elsewhere);
// lines and polygons leaving that square are clipped against it, not bent.
// A surface also keeps a stack of up to 10 saved states that pairs the
// context's saved levels with the surface's own mapping.
//
// Design rectangles are y-up: top is the larger y.  Rounding is
// floor(x + 0.5).  Results beyond the 32-bit range saturate.
#pragma once

#include <cstddef>

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"

struct PAINTSTRUCT;
struct DrawSurface;

#define SURF_MAX_SAVED 10
#define SURF_LIMIT_DISPLAY 6000
#define SURF_LIMIT_OTHER 16000

// One saved state: the level SaveDC gave and the record as it was.
struct SurfSavedState;

struct DrawSurface {
  HDC hdc;
  int mapMode;            // the mode the surface emulates (MM_ numbering)
  SIZE windowExt;
  SIZE viewportExt;
  POINT windowOrg;
  POINT viewportOrg;
  SurfSavedState** stateStack;  // SURF_MAX_SAVED entries; null while nothing is saved
  int isMetafile;         // 1: the context takes window settings only
  int stackTop;           // newest saved state, -1 when none
  POINT devicePos;        // current position in device units before clamping
};

struct SurfSavedState {
  int level;
  DrawSurface copy;
};

// ---------------------------------------------------------------------------
// Creation and release.  A creation call returns null when the platform
// refuses the context or memory runs out; a context already obtained is
// given back then.  Records live in locked movable global memory.

DrawSurface* SurfCreateForWindow(HWND window);
int SurfReleaseForWindow(HWND window, DrawSurface* surface);
DrawSurface* SurfCreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode);
DrawSurface* SurfCreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode);
// A memory context compatible with the surface's context (null: the screen).
DrawSurface* SurfCreateCompatible(DrawSurface* surface);
// A recorded old-style picture that takes window settings only
// (isMetafile 1).
DrawSurface* SurfCreateMetafile(LPCSTR fileName);
DrawSurface* SurfCreateEnhMetafile(DrawSurface* reference, LPCSTR fileName, const RECT* frame, LPCSTR description);
DrawSurface* SurfBeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL SurfEndPaint(HWND window, const PAINTSTRUCT* paint, DrawSurface* surface);
// Takes over an existing context: its mapping goes into the record and the
// context gets the 1:1 mapping.  Null for a null context.
DrawSurface* SurfWrapDC(HDC dc);
// The same for a context whose viewport belongs to someone else (a picture
// being played): only the window settings are read and changed.
DrawSurface* SurfWrapDCAnisotropic(HDC dc);
// Frees the record and its saved states; returns the context, which keeps
// the 1:1 mapping wrapping gave it.
HDC SurfUnwrapDC(DrawSurface* surface);
// DeleteDC and free; 1.
BOOL SurfDelete(DrawSurface* surface);
// Back to the initial 1:1 mapping, on the record and the context.
void SurfInitMapping(DrawSurface* surface);

// ---------------------------------------------------------------------------
// Mapping.  Every `previous` output is optional and receives the value
// before the change.  Only SurfSetMapMode and SurfSetWindowExt on a metafile
// surface touch the context.

int SurfSetMapMode(DrawSurface* surface, int mode);
int SurfGetMapMode(DrawSurface* surface);
BOOL SurfSetWindowOrg(DrawSurface* surface, int x, int y, POINT* previous);
BOOL SurfGetWindowOrg(DrawSurface* surface, POINT* out);
BOOL SurfOffsetWindowOrg(DrawSurface* surface, int dx, int dy, POINT* previous);
// On a metafile surface also fixes the picture's own extent: 846 design
// units to one picture unit, the larger side at most 16000.
BOOL SurfSetWindowExt(DrawSurface* surface, int x, int y, SIZE* previous);
BOOL SurfGetWindowExt(DrawSurface* surface, SIZE* out);
// extent x * xNum / xDenom (64-bit product, truncated); 0 and no change for
// a zero denominator.
BOOL SurfScaleWindowExt(DrawSurface* surface, int xNum, int xDenom, int yNum, int yDenom, SIZE* previous);
BOOL SurfSetViewportExt(DrawSurface* surface, int x, int y, SIZE* previous);
BOOL SurfGetViewportExt(DrawSurface* surface, SIZE* out);
BOOL SurfScaleViewportExt(DrawSurface* surface, int xNum, int xDenom, int yNum, int yDenom, SIZE* previous);
BOOL SurfSetViewportOrg(DrawSurface* surface, int x, int y, POINT* previous);
BOOL SurfGetViewportOrg(DrawSurface* surface, POINT* out);
BOOL SurfOffsetViewportOrg(DrawSurface* surface, int dx, int dy, POINT* previous);

// ---------------------------------------------------------------------------
// Conversions.  Source and destination may be the same array.

BOOL SurfLPtoDP(const DrawSurface* surface, const POINT* source, POINT* dest, int count);
// Equal window and viewport extents map by adding the origins' difference
// (the division's result exactly) unless switched off; tests compare the two.
void SurfSetMoveShortcut(bool on);
// As SurfLPtoDP, each coordinate then clamped to +-L.
BOOL SurfLPtoDPClamped(const DrawSurface* surface, const POINT* source, POINT* dest, int count);
BOOL SurfDPtoLP(const DrawSurface* surface, const POINT* source, POINT* dest, int count);
// The exact device position of one logical point, not rounded.
void SurfLPtoDPDouble(const DrawSurface* surface, const POINT* point, double* x, double* y);
int SurfScaleX(const DrawSurface* surface, int length);
int SurfScaleY(const DrawSurface* surface, int length);
int SurfUnscaleX(const DrawSurface* surface, int length);
int SurfUnscaleY(const DrawSurface* surface, int length);
// GetDeviceCaps of the surface's context (the screen for null); a
// TECHNOLOGY answer of 11 reads as DT_RASPRINTER.
int SurfGetDeviceCaps(const DrawSurface* surface, int index);
// The coordinate limit L of the surface's device.
int SurfCoordLimit(const DrawSurface* surface);

// Brush origin, in device units.
BOOL SurfSetBrushOrg(DrawSurface* surface, int x, int y, POINT* previous);
BOOL SurfGetBrushOrg(DrawSurface* surface, POINT* out);

// Maps and clips a polygon; returns a new zeroed fixed global block (free it
// with GlobalFree) holding *count points, or null with *count 0 when memory
// runs out or nothing remains.
POINT* SurfMapClipPolygon(DrawSurface* surface, const POINT* points, int* count);

// ---------------------------------------------------------------------------
// Saved states.  SurfSaveDC returns the new depth (1 to 10), or 0 when the
// stack is full or memory runs out (the context's levels stay as they were).
// SurfRestoreDC takes a depth (1 the oldest) or a negative count back from
// the newest (-1); 0 for level 0, a level outside the stack or an empty one.

int SurfSaveDC(DrawSurface* surface);
BOOL SurfRestoreDC(DrawSurface* surface, int level);

// ---------------------------------------------------------------------------
// Clipping against the limit square, on device points.

// +L above L, -L below -L, 0 within.
int SurfLimitTest(LONG coordinate, int limit);
// The end B of a segment from A, brought onto the limit square along the
// segment (the y limit first, then the x limit), then clamped.
POINT SurfClipSegmentEnd(POINT a, POINT b, int limit);
// Clips `count` points as a polyline into `out` (room for
// SurfClipCapacity(count, minCount) points); returns the number written,
// at least minCount when there was a point.
int SurfClipPolyline(const POINT* points, int count, POINT* out, int minCount, int limit);
int SurfClipCapacity(int count, int minCount);

// ---------------------------------------------------------------------------
// Shared scratch buffers 1 to 3 (4000, 4000 and 2000 bytes), made on first
// use and kept.  A request larger than the buffer takes a temporary block
// that SurfScratchDone releases.  Null when memory runs out.

struct SurfScratch {
  void* data;
  HGLOBAL temporary;  // set when the request did not fit
};
void* SurfScratchGet(int which, size_t bytes, SurfScratch* scratch);
void SurfScratchDone(SurfScratch* scratch);

// ---------------------------------------------------------------------------
// Rectangles, y-up.

RECT* RectSet(RECT* rect, LONG left, LONG top, LONG right, LONG bottom);
// left 1, top -1, right -1, bottom 1: the start of a bounding-box sum.
RECT* RectSetInverted(RECT* rect);
// True unless left < right and bottom < top.
BOOL RectIsEmptyYUp(const RECT* rect);
RECT* RectOffset(RECT* rect, LONG dx, LONG dy);

// ---------------------------------------------------------------------------
// Platform calls the drawing layer needs and the platform does not offer
// yet.  Unset entries answer "nothing done": null, 0.

struct SurfPlatformHooks {
  BOOL (*plgBlt)(HDC dest, const POINT* points, HDC source, int xSrc, int ySrc, int width, int height,
                 HBITMAP mask, int xMask, int yMask);
  LONG (*tabbedTextOut)(HDC dc, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabStops,
                        int tabOrigin);
  BOOL (*extFloodFill)(HDC dc, int x, int y, COLORREF color, UINT type);
  BOOL (*setTextJustification)(HDC dc, int extra, int breakCount);
};
void SurfSetPlatformHooks(const SurfPlatformHooks* hooks);  // copied; null clears
const SurfPlatformHooks& SurfGetPlatformHooks();

// Tests make the drawing layer's global allocations fail: when set, every
// request is put to the hook first and a 0 answer fails it.
void SurfSetAllocHookForTests(BOOL (*mayAllocate)(SIZE_T bytes));
// GlobalAlloc through that hook.
HGLOBAL SurfGlobalAlloc(UINT flags, SIZE_T bytes);
