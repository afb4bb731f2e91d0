// The path renderer's module state, shared by its source files.
#pragma once

#include <cstdint>

#include "gdiutils/gdudc.h"

struct GduTileCache {
  uint32_t contentId;
  int width, height, strips;
  bool valid;
  HmHandle slots[16];
};

struct GduRenderState {
  int refs;
  HmHandle pointsAHandle;
  PathPoint* pointsA;
  HmHandle countsAHandle;
  int32_t* countsA;
  HmHandle pointsBHandle;
  PathPoint* pointsB;
  HmHandle countsBHandle;
  int32_t* countsB;
  HmHandle deviceCHandle;
  POINT* deviceC;
  HPALETTE screenPalette;
  HBRUSH postScriptBrush;
  int fontRasterizer;
  int useClipping;
  RECT* bounds;
  bool stopped;  // a content callback asked the fill in progress to stop
  GduTileCache cache;
};

GduRenderState& GduState();
// The observer of drawing primitives (nothing when unset).
void GduObserve(int kind, const POINT* points, int count);
HDC GduDC(DrawSurface* surface);
// Frees the cached strips and clears the key.
void GduTileCacheClear();
// A colour record of plain RGB.
struct ColourRecord GduRgbRecord(COLORREF colour);
// Paints one polygon in a colour (fountain bands); 1 when drawn.
int GduFillPolygonColour(UdxGdiParams* context, const PathPoint* points, int count, const struct ColourRecord* colour);

// Coordinate sums held to the 32-bit range.
inline LONG GduSatAdd(LONG a, int64_t b) {
  int64_t v = int64_t(a) + b;
  return static_cast<LONG>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}
