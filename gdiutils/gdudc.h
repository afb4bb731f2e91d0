// The path renderer on a device context: paths with their fill and outline
// records drawn through a DrawSurface.  Fills are painted by type; fountain
// and tiled fills are confined to the path either through a clip region or
// by the XOR method (fill XOR, black polygons, fill XOR again).  Outlines
// thin on the device are drawn with a pen, thicker ones as polygons made
// from the nib, with caps, joins, dashes and arrowheads.
//
// The module keeps one set of buffers between GduStartup and the last
// GduShutdown; every drawing call needs the started state.  Everything runs
// on the caller's thread, one drawing call at a time.
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "gdiutils/gduparams.h"
#include "gdiutils/gdupath.h"
#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"
#include "suite/runtime/hmem.h"

struct DrawSurface;

// Buffer sizes of the module state.
constexpr int kGduPointsA = 12000;   // polygons of a fill, points of an outline
constexpr int kGduCounts = 4001;     // polygon counts (A) and group counts (B)
constexpr int kGduPointsB = 8000;    // scratch of one subpath
constexpr int kGduDevicePoints = 1000;  // device points of a clip region
constexpr int kGduPolygonLimit = 4000;  // points of a single polygon

// ---------------------------------------------------------------------------
// Start and stop.

// Counted; the first call starts the handle memory, the ink catalogue, the
// BMP services and their list and the font manager, makes the PostScript-fill
// brush and the screen palette and allocates the buffers.  0 (and nothing
// left started) when any of that fails.
int GduStartup();
// Counted; the last call releases everything.  Always 1.
int GduShutdown();
BOOL GduIsStarted();
// The [Config] "UseClippingForFills" mask read at start-up (0x01 displays and
// other contexts, 0x02 raster printers, 0x04 enhanced metafiles), replaced
// for the running module.
void GduSetClippingMask(int mask);
int GduGetClippingMask();
int GduReturnOne();

// The services start-up goes through; tests put their own.  Unset entries
// take the real services.
struct GduServiceHooks {
  BOOL (*hmInit)();
  BOOL (*hmExit)();
  BOOL (*inkOpen)();
  BOOL (*inkClose)();
  int (*bmpOpen)();
  int (*bmpClose)();
  int (*bmpInitList)();
  int (*bmpFreeList)();
  BOOL (*fmStartup)();
  BOOL (*fmShutdown)();
};
void GduSetServiceHooks(const GduServiceHooks* hooks);  // copied; null: the real services
const GduServiceHooks& GduGetServiceHooks();

// Sees every drawing primitive the renderer sends to a device context, so
// tests can tell pens from polygons: kind 1 polygon set, 2 polyline,
// 3 single pixel, 4 blit of a tile; the points are logical.
typedef void (*GduDrawObserver)(int kind, const POINT* points, int count, void* user);
void GduSetDrawObserver(GduDrawObserver observer, void* user);
enum { GDU_DRAW_POLYGONS = 1, GDU_DRAW_POLYLINE = 2, GDU_DRAW_PIXEL = 3, GDU_DRAW_BLIT = 4 };

// ---------------------------------------------------------------------------
// Entry points.  Rectangles are {left, top, right, bottom} in logical units
// with y up (top the larger y).

// Draws the path with its fill and outline.  The reference rectangle is the
// box fountains and tiles are laid out in (needed by fill types 2 and 7-11).
// With bounds, the rectangle of everything drawn comes back there.
// 1 on success, 0 when a step failed.
int GduDrawPath(UdxGdiParams* context, int count, const PathPoint* points, const BYTE* types, FillRecord* fill,
                const OutlineRecord* outline, int reserved, const RECT* reference, RECT* bounds);
// Fills the closed subpaths.  1, also when it drew nothing, dropped
// subpaths too large for the buffers or was stopped by a content callback;
// 0 when a brush, a group or an XOR pass failed.  On a metafile context
// the result of the band fill.
int GduFillPath(UdxGdiParams* context, int count, const PathPoint* points, const BYTE* types, FillRecord* fill,
                const RECT* reference);
// One XOR pass of a fountain or tiled fill over a rectangle; 0 for other types.
int GduFillRect(UdxGdiParams* context, const RECT* rect, FillRecord* fill, int firstPass);
// A fountain or tile fill over the bounds, laid out by the reference box;
// clip mode non-zero paints in copy mode through an active clip, 0 one XOR
// pass.
int GduFillComplex(UdxGdiParams* context, const PathPoint* points, int count, const RECT* bounds,
                   const RECT* reference, FillRecord* fill, int clipMode, const int32_t* counts, int polygons,
                   int firstPass);

// Strokes the path.  Without a surface every polygon or polyline goes to
// the callback (points, count, user) instead.  1; 0 when a pen, a brush or a
// polygon failed.  The caller's pen, brush and fill mode are put back.
typedef int32_t (*GduOutlineCallback)(const POINT* points, int32_t count, uintptr_t user);
int GduDrawOutline(DrawSurface* surface, const BYTE* types, const PathPoint* points, int count,
                   const OutlineRecord* outline, int flattenLevel, int miterLimit, GduOutlineCallback callback,
                   uintptr_t user);
// Like GduDrawOutline, with the context for the surface, colours and detail.
int GduDrawOutlineContext(UdxGdiParams* context, const BYTE* types, const PathPoint* points, int count,
                          const OutlineRecord* outline);
// 1 when the outline is drawn as polygons, 0 when a pen does.
int GduOutlineIsThick(DrawSurface* surface, const OutlineRecord* outline, int* logicalWidth);
// How far the outline reaches beyond the path, in design units.
int GduOutlineExtent(const OutlineRecord* outline);

// ---------------------------------------------------------------------------
// Polygons, curves and bounds.

// Turns the closed subpaths into polygons.  *dropped (optional) counts the
// subpaths left out for size.  Returns 1.
int GduPolygonizePath(UdxGdiParams* context, const BYTE* types, const PathPoint* points, int count,
                      PathPoint* outPoints, int32_t* outCounts, int* pointTotal, int* polygonCount,
                      int32_t* groupCounts, int* groupCount, int* dropped);
int GduCurveSegmentCount(DrawSurface* surface, const PathPoint* control, int level);
// n + 1 points of n equal-parameter pieces (n at most 32), truncated.
void GduCurvePoints(const PathPoint* control, PathPoint* out, int n);
int GduFlattenCurve(DrawSurface* surface, const PathPoint* control, PathPoint* out, int level);
void GduPointsBounds(DrawSurface* surface, const PathPoint* points, int count, RECT* out);
void GduAccumulateBounds(const RECT* rect);
int GduPaintPolygons(UdxGdiParams* context, const PathPoint* points, const int32_t* counts, int polygons,
                     int pointCount);
// GduPaintPolygons of each polygon in turn (each with a count of its own, as
// one polygon): the same bounds, observed calls and pixels, the visible ones
// sent to the device in one call.  0 when any of them fails.
int GduPaintPolygonEach(UdxGdiParams* context, const PathPoint* points, const int32_t* counts, int polygons);
int GduPolyline(DrawSurface* surface, const PathPoint* points, int count);
int GduPixelsToLogicalX(DrawSurface* surface, int n);
int GduPixelsToLogicalY(DrawSurface* surface, int n);
int GduLogicalPixel(DrawSurface* surface);
// TECHNOLOGY of the surface's context, 11 read as a raster printer.
int GduTechnology(DrawSurface* surface);

// ---------------------------------------------------------------------------
// Palettes and dithered brushes.

int GduPaletteSize(HDC dc);
int GduColourCubeSize(HDC dc, int* side, int* greys);
HPALETTE GduCreateScreenPalette(HDC dc, int kind, const LOGPALETTE* logical);
UINT GduSelectScreenPalette(DrawSurface* surface);
// The 236-byte packed bitmap of the dither of a colour over a cube of the
// side and grey count given; 0 when the colour takes a solid brush.
int GduBuildDitherBits(COLORREF colour, int side, int greys, BYTE out[236]);
HBRUSH GduCreateDitherBrush(DrawSurface* surface, COLORREF colour, int kind, int plain);
// The display's device palette of a colour context; 0 without a palette.
HPALETTE PalGetDevicePalette(struct PaletteContext* context);

// ---------------------------------------------------------------------------
// Clip regions from paths.

int GduSelectClipPath(UdxGdiParams* context, const PathPoint* points, int pointCount, int polygons,
                      const int32_t* counts);
int GduClearClipPath(UdxGdiParams* context, int selected);
struct GduFillClip {
  uint8_t kind;  // 1 through the clip device, 2 a GDI clip region
  int32_t undo;
};
GduFillClip* GduBeginFillClip(UdxGdiParams* context, int count, const PathPoint* points, const BYTE* types,
                              const PathPoint* polygonPoints, int polygonPointCount, int polygons,
                              const int32_t* counts);
int GduEndFillClip(UdxGdiParams* context, GduFillClip* clip);

// ---------------------------------------------------------------------------
// Fountains on a device context.

int GduPaintLinearFountain(UdxGdiParams* context, const PathPoint* points, int count, const RECT* reference,
                           const RECT* bounds, FillRecord* fill, int clipMode);
int GduPaintRadialFountain(UdxGdiParams* context, const RECT* reference, const RECT* bounds, FillRecord* fill,
                           int clipMode);
int GduPaintConicalFountain(UdxGdiParams* context, const RECT* reference, const RECT* bounds, FillRecord* fill,
                            int clipMode);
int GduPaintSquareFountain(UdxGdiParams* context, const PathPoint* points, int count, const RECT* reference,
                           const RECT* bounds, FillRecord* fill, int clipMode);
int GduCirclePolygon(UdxGdiParams* context, PathPoint* out, int radius, int ringWidth, int cx, int cy);
// Where fountains on a device take their band colours: n colour records in
// a new handle.  The default asks the colour library; tests may put their own.
typedef BOOL (*GduDcFountainColourSource)(UdxGdiParams* context, const FillRecord* fill, int n, HmHandle* out);
void GduSetDcFountainColourSource(GduDcFountainColourSource source);

// ---------------------------------------------------------------------------
// Pattern and client fills.

int GduPaintMonoPattern(UdxGdiParams* context, const PathPoint* points, int pointCount, const RECT* reference,
                        const RECT* bounds, int fillType, FillRecord* fill, int clipMode, const int32_t* counts,
                        int polygons);
int GduPaintClientPattern(UdxGdiParams* context, const RECT* reference, const RECT* bounds, FillRecord* fill,
                          int clipMode, const int32_t* counts, int polygons, int fillType);
// Device tile size from the fill's tile fields (x, y factors from the
// printer's scaling escape).
void GduDeviceTileSize(DrawSurface* surface, int tileWidth, int tileHeight, int snap, int* width, int* height);
HmHandle GduSwapOutBuffers();
int GduSwapInBuffers(HmHandle record);
// The printer's scaling factors (2 to the exponents), 1 and 1 when it has none.
void GduScalingFactors(DrawSurface* surface, int* fx, int* fy);
