// The path renderer's entry points: a path drawn with its fill and outline,
// fills dispatched by type, the XOR method and the band fills of metafile
// contexts.
#include <cstring>

#include "color/clrdevice.h"
#include "gdiutils/gdudcint.h"
#include "gdiutils/gdufount.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/surfdraw.h"

namespace {

// Draws a path's fill and outline on the context's surface. GduDrawPath orders the two, and
// GduFillPath turns the path into polygon groups in the shared render state's buffers, then paints
// them group by group. Uniform fills need one brush; complex ones paint through a clip or, when
// none can be had, in two passes around black polygons. Metafiles take their own way, where each
// band goes through FillBandSolid. GduIsStarted must hold before either entry point draws, and a
// client's stop ends the walk over the groups early.
bool IsComplex(int type) { return type == FILL_FOUNTAIN || (type >= FILL_MONOBITMAP1 && type <= FILL_TEXTURE); }

// The pen, brush and fill mode of a context, put back on destruction.
struct SavedObjects {
  HDC dc;
  HGDIOBJ pen, brush;
  int fillMode;
  explicit SavedObjects(HDC d) : dc(d) {
    pen = GetCurrentObject(dc, OBJ_PEN);
    brush = GetCurrentObject(dc, OBJ_BRUSH);
    fillMode = GetPolyFillMode(dc);
  }
  // Runs before the callers delete their brush, so the brush is no longer selected at that point.
  ~SavedObjects() {
    if (pen) SelectObject(dc, pen);
    if (brush) SelectObject(dc, brush);
    if (fillMode) SetPolyFillMode(dc, fillMode);
  }
};

int FillMode(const UdxGdiParams* context) { return context->polyFillMode == WINDING ? WINDING : ALTERNATE; }

ColourRecord FillColour(const FillRecord* fill, int offset) {
  ColourRecord c;
  ClrRecordLoad(&c, fill->bytes + offset);
  return c;
}

// Has the signature of a piece callback because the fountain functions call it once per band, with
// the context in the user word. Each call writes over pointsA and countsA.
int32_t FillBandSolid(const PathPoint* points, const BYTE* types, int32_t count, uint32_t colour, uintptr_t user) {
  UdxGdiParams* context = reinterpret_cast<UdxGdiParams*>(user);
  if (count <= 0) return 1;
  GduRenderState& s = GduState();
  HDC dc = GduDC(context->surface);
  ColourRecord rgb = GduRgbRecord(colour);
  HBRUSH brush = ClrCreateDeviceBrush(nullptr, dc, &rgb, 0);
  if (!brush) return 0;
  int result;
  {
    SavedObjects saved(dc);
    SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SetPolyFillMode(dc, FillMode(context));
    int total = 0, polygons = 0;
    GduPolygonizePath(context, types, points, count, s.pointsA, s.countsA, &total, &polygons, nullptr, nullptr,
                      nullptr);
    // A band that leaves no polygon is a success, so the remaining bands go on.
    result = polygons ? GduPaintPolygons(context, s.pointsA, s.countsA, polygons, total) : 1;
  }
  DeleteObject(brush);
  return result ? 1 : 0;
}

int FillPathMetafile(UdxGdiParams* context, int count, const PathPoint* points, const BYTE* types,
                     FillRecord* fill, const RECT* reference) {
  HDC dc = GduDC(context->surface);
  int type = FillType(fill);
  uintptr_t user = reinterpret_cast<uintptr_t>(context);
  if (type == FILL_UNIFORM) {
    ColourRecord c = FillColour(fill, 4);
    COLORREF colour = ClrToDeviceColorRef(context->colourContext, dc, &c, 0);
    // The mask drops the high byte of the COLORREF, leaving the three colour channels for the RGB
    // record.
    return FillBandSolid(points, types, count, colour & 0x00FFFFFF, user);
  }
  if (type == FILL_FOUNTAIN) {
    int steps = context->fountainSteps;
    switch (FillGetI16(fill, FOUNT_OFF_SUBTYPE)) {
      case FOUNTAIN_LINEAR: return GduFountainLinear(points, types, count, reference, steps, fill, FillBandSolid, user);
      case FOUNTAIN_RADIAL: return GduFountainRadial(points, types, count, reference, steps, fill, FillBandSolid, user);
      case FOUNTAIN_CONICAL:
        return GduFountainConical(points, types, count, reference, steps, fill, FillBandSolid, user);
      case FOUNTAIN_SQUARE: return GduFountainSquare(points, types, count, reference, steps, fill, FillBandSolid, user);
      default: return 1;
    }
  }
  // These fills are drawn in a metafile as one mid-grey area.
  if (type >= FILL_POSTSCRIPT && type <= FILL_TEXTURE) return FillBandSolid(points, types, count, 0x808080, user);
  return 1;
}

// One group of polygons: 1 when drawn, 0 when no brush or painting failed.
int FillGroup(UdxGdiParams* context, const PathPoint* polygonPoints, const int32_t* counts, int polygons,
              int pointCount, FillRecord* fill, bool clipped, const PathPoint* points, int count,
              const RECT* pathBounds, const RECT* reference) {
  HDC dc = GduDC(context->surface);
  int type = FillType(fill);
  // These types draw nothing here and count as success.
  if (type >= 3 && type <= 5) return 1;
  if (type > FILL_TEXTURE) return 1;
  // With a clip in force the fill is painted straight through this group's polygons.
  if (IsComplex(type) && clipped)
    return GduFillComplex(context, polygonPoints, pointCount, pathBounds, reference, fill, 1, counts, polygons, 1);
  HBRUSH owned = nullptr;
  HGDIOBJ brush = nullptr;
  if (type == FILL_UNIFORM) {
    ColourRecord c = FillColour(fill, 4);
    owned = ClrCreateDeviceBrush(context->colourContext, dc, &c, context->colourMode);
    brush = owned;
  } else if (type == FILL_POSTSCRIPT) {
    // This brush belongs to the render state, so it is not put in owned and is not deleted below.
    brush = GduState().postScriptBrush;
  } else {
    // A complex fill without a clip gets black polygons, the middle step between the two passes in
    // GduFillPath.
    brush = GetStockObject(BLACK_BRUSH);
  }
  if (!brush) return 0;
  int result;
  {
    SavedObjects saved(dc);
    SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SetPolyFillMode(dc, FillMode(context));
    result = GduPaintPolygons(context, polygonPoints, counts, polygons, pointCount);
  }
  if (owned) DeleteObject(owned);
  return result ? 1 : 0;
}

}  // namespace

// Stores the channels as blue, green, red: 0x00FF8040 gives FF, 80, 40.
ColourRecord GduRgbRecord(COLORREF colour) {
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = 5;
  c.c[0] = GetBValue(colour);
  c.c[1] = GetGValue(colour);
  c.c[2] = GetRValue(colour);
  return c;
}

// Changes only the brush; the pen and fill mode selected in the context apply as they are.
int GduFillPolygonColour(UdxGdiParams* context, const PathPoint* points, int count, const ColourRecord* colour) {
  HDC dc = GduDC(context->surface);
  HBRUSH brush = ClrCreateDeviceBrush(context->colourContext, dc, colour, context->colourMode);
  if (!brush) return 0;
  HGDIOBJ old = SelectObject(dc, brush);
  int32_t counts[2] = {count, 0};
  int result = GduPaintPolygons(context, points, counts, 1, count);
  SelectObject(dc, old);
  DeleteObject(brush);
  return result ? 1 : 0;
}

// Dispatches by fill type. With clipMode 0 the caller makes two calls, firstPass 1 and then 0,
// with the same fill.
int GduFillComplex(UdxGdiParams* context, const PathPoint* points, int count, const RECT* bounds,
                   const RECT* reference, FillRecord* fill, int clipMode, const int32_t* counts, int polygons,
                   int firstPass) {
  if (!context || !fill || !bounds || !reference) return 0;
  int type = FillType(fill);
  if (type == FILL_FOUNTAIN) {
    switch (FillGetI16(fill, FOUNT_OFF_SUBTYPE)) {
      case FOUNTAIN_LINEAR: return GduPaintLinearFountain(context, points, count, reference, bounds, fill, clipMode);
      case FOUNTAIN_RADIAL: return GduPaintRadialFountain(context, reference, bounds, fill, clipMode);
      case FOUNTAIN_CONICAL: return GduPaintConicalFountain(context, reference, bounds, fill, clipMode);
      case FOUNTAIN_SQUARE: return GduPaintSquareFountain(context, points, count, reference, bounds, fill, clipMode);
      default: return 0;
    }
  }
  if (type == FILL_MONOBITMAP1 || type == FILL_MONOBITMAP2)
    return GduPaintMonoPattern(context, points, count, reference, bounds, type, fill, clipMode, counts, polygons);
  if (type >= FILL_COLORBITMAP && type <= FILL_TEXTURE) {
    // In two-pass drawing the tiles are cleared before the first pass and after the second, so the
    // second can reuse them. A clipped fill clears them on both sides.
    if (clipMode || firstPass) GduTileCacheClear();
    if (type == FILL_TEXTURE) {
      // Writes the reference size into the caller's record; the height is top minus bottom because
      // y runs up.
      FillSetI32(fill, 8, reference->right - reference->left);
      FillSetI32(fill, 12, reference->top - reference->bottom);
    }
    int result = GduPaintClientPattern(context, reference, bounds, fill, clipMode, counts, polygons, type);
    if (clipMode || !firstPass) GduTileCacheClear();
    return result;
  }
  return 0;
}

// Paints one pass over a rectangle that serves as both bounds and reference; fills that are not
// complex give 0.
int GduFillRect(UdxGdiParams* context, const RECT* rect, FillRecord* fill, int firstPass) {
  if (!context || !rect || !fill || !IsComplex(FillType(fill))) return 0;
  PathPoint corners[4] = {{rect->left, rect->bottom}, {rect->right, rect->bottom}, {rect->right, rect->top},
                          {rect->left, rect->top}};
  return GduFillComplex(context, corners, 4, rect, rect, fill, 0, nullptr, 0, firstPass);
}

int GduFillPath(UdxGdiParams* context, int count, const PathPoint* points, const BYTE* types, FillRecord* fill,
                const RECT* reference) {
  if (!fill || FillType(fill) == FILL_NONE || count <= 0) return 1;
  if (!context || !context->surface || !points || !types || !GduIsStarted()) return 0;
  GduRenderState& s = GduState();
  if (GduTechnology(context->surface) == DT_METAFILE)
    return FillPathMetafile(context, count, points, types, fill, reference);
  int type = FillType(fill);
  RECT pathBounds;
  GduPointsBounds(context->surface, points, count, &pathBounds);
  int total = 0, polygons = 0, groups = 0, dropped = 0;
  GduPolygonizePath(context, types, points, count, s.pointsA, s.countsA, &total, &polygons, s.countsB, &groups,
                    &dropped);
  if (!polygons) return 1;
  RECT polygonBounds;
  GduPointsBounds(context->surface, s.pointsA, total, &polygonBounds);
  GduAccumulateBounds(&polygonBounds);
  bool complex = IsComplex(type);
  if (complex && !reference) return 0;
  GduFillClip* clip = nullptr;
  // Cleared for each fill so that an earlier stop does not end this one.
  s.stopped = false;
  if (complex) {
    clip = GduBeginFillClip(context, count, points, types, s.pointsA, total, polygons, s.countsA);
    if (!clip) {
      // With the XOR method, ground 0x0F and pattern 0x33 give 0x3C after this pass. Black
      // polygons set the inside to 0, and the second pass leaves 0x33 inside and 0x0F outside.
      if (!GduFillComplex(context, points, count, &pathBounds, reference, fill, 0, nullptr, 0, 1)) return 0;
      if (s.stopped) return 1;
    }
  }
  // Walk the groups; the buffers stay put (client contents swap them out).
  int at = 0, polygon = 0;
  for (int g = 0; g < groups; ++g) {
    int n = s.countsB[g], points_ = 0;
    // Adds up the group's points, since countsA holds one count per polygon and the next group
    // starts after them.
    for (int k = 0; k < n; ++k) points_ += s.countsA[polygon + k];
    int ok = FillGroup(context, s.pointsA + at, s.countsA + polygon, n, points_, fill, clip != nullptr, points, count,
                       &pathBounds, reference);
    if (!ok || s.stopped) {
      if (clip) GduEndFillClip(context, clip);
      // A stop by the client ends the fill but still returns 1; only a failure gives 0.
      return ok ? 1 : 0;
    }
    at += points_;
    polygon += n;
  }
  if (complex) {
    if (clip) GduEndFillClip(context, clip);
    else if (!GduFillComplex(context, points, count, &pathBounds, reference, fill, 0, nullptr, 0, 0)) return 0;
  }
  return 1;
}

// The bounds parameter collects what is drawn through the render state's accumulator; it is
// optional.
int GduDrawPath(UdxGdiParams* context, int count, const PathPoint* points, const BYTE* types, FillRecord* fill,
                const OutlineRecord* outline, int reserved, const RECT* reference, RECT* bounds) {
  if (count < 2) return 1;
  if (!context || !points || !types || !GduIsStarted()) return 0;
  GduRenderState& s = GduState();
  // Kept so that a drawing call made inside another gives the outer one its accumulator back,
  // after a failure too.
  RECT* previous = s.bounds;
  if (bounds) {
    *bounds = RECT{0x7fffffff, static_cast<LONG>(0x80000000), static_cast<LONG>(0x80000000), 0x7fffffff};
    s.bounds = bounds;
  }
  int ok = 1;
  bool drawOutline = outline && !(outline->flags & OUTLINE_NONE);
  // An outline flagged as behind is drawn first so that the fill covers its inner part.
  if (drawOutline && (outline->flags & OUTLINE_BEHIND)) ok = GduDrawOutlineContext(context, types, points, count, outline);
  if (ok && fill && FillType(fill) != FILL_NONE) {
    if (IsComplex(FillType(fill)) && !reference) {
      ok = 0;
    } else {
      bool closed = false;
      for (int i = 0; i < count && !closed; ++i) closed = (types[i] & PATH_CLOSED) != 0;
      // A path without any closed node gets no fill, which is not an error.
      if (closed) ok = GduFillPath(context, count, points, types, fill, reference);
    }
  }
  if (ok && drawOutline && !(outline->flags & OUTLINE_BEHIND))
    ok = GduDrawOutlineContext(context, types, points, count, outline);
  s.bounds = previous;
  if (bounds && ok) {
    // Widens a box of no width by one unit on each side: left and right at 500 become 499 and 501.
    if (bounds->left == bounds->right) {
      bounds->left = GduSatAdd(bounds->left, -1);
      bounds->right = GduSatAdd(bounds->right, 1);
    }
    if (bounds->top == bounds->bottom) {
      bounds->top = GduSatAdd(bounds->top, 1);
      bounds->bottom = GduSatAdd(bounds->bottom, -1);
    }
  }
  return ok;
}
