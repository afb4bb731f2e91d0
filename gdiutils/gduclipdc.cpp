// Clip regions from paths: polygons as a GDI clip region on a surface, and
// the clip of a fill, through the device chain or a region.
#include <algorithm>
#include <new>

#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdudcint.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/surfdraw.h"

// Confines a fill to a path, either by pushing the path on the context's clip device or by
// selecting its polygons as a GDI region. GduBeginFillClip picks the route and records it in a
// GduFillClip, which GduEndFillClip reads to undo the same route and then frees. The region route
// leaves a DC state saved on the surface, so the two calls must pair up, with any saves made
// between them already restored. The module's device point buffer is used only while the region is
// built.
void GduScalingFactors(DrawSurface* surface, int* fx, int* fy) {
  *fx = *fy = 1;
  HDC dc = GduDC(surface);
  if (!dc) return;
  POINT e{0, 0};
  // The escape gives exponents: 2 becomes a factor of 4, while 0, a negative value or 16 and above
  // leaves 1.
  if (Escape(dc, GETSCALINGFACTOR, 0, nullptr, &e) > 0) {
    *fx = e.x > 0 && e.x < 16 ? 1 << e.x : 1;
    *fy = e.y > 0 && e.y < 16 ? 1 << e.y : 1;
  }
}

int GduSelectClipPath(UdxGdiParams* context, const PathPoint* points, int pointCount, int polygons,
                      const int32_t* counts) {
  if (!context || !context->surface) return 0;
  DrawSurface* surface = context->surface;
  GduRenderState& s = GduState();
  HDC dc = surface->hdc;
  int tech = GduTechnology(surface);
  // Saved before the checks, so every later failure must leave through refuse, which pops this
  // state. Success keeps it for GduClearClipPath.
  if (!SurfSaveDC(surface)) return 0;
  HRGN region = nullptr;
  auto refuse = [&]() {
    SurfRestoreDC(surface, -1);
    if (region) DeleteObject(region);
    return 0;
  };
  bool printer = tech == DT_RASPRINTER;
  bool enhanced = GetObjectType(dc) == OBJ_ENHMETADC;
  int mask = s.useClipping;
  if (pointCount <= 0 || !points || polygons <= 0 || !counts) return refuse();
  if (printer ? !(mask & 0x02) : enhanced ? !(mask & 0x04) : !(mask & 0x01)) return refuse();
  // The limits are exclusive: a raster printer takes at most 599 points in 29 polygons, other
  // contexts 999 in 49.
  if (printer ? (pointCount >= 600 || polygons >= 30) : (pointCount >= 1000 || polygons >= 50)) return refuse();
  if (!s.deviceC || pointCount > kGduDevicePoints) return refuse();
  int fx, fy;
  GduScalingFactors(surface, &fx, &fy);
  POINT* device = s.deviceC;
  SurfLPtoDPClamped(surface, points, device, pointCount);
  for (int i = 0; i < pointCount; ++i) {
    // Nothing is divided unless both factors differ from 1. With factors of 4, device point (7, 7)
    // becomes (1, 2).
    if (fx != 1 && fy != 1) {
      device[i].x /= fx;
      device[i].y = (device[i].y + 1) / fy;
    }
    device[i].x = std::clamp<LONG>(device[i].x, -32768, 32767);
    device[i].y = std::clamp<LONG>(device[i].y, -32768, 32767);
  }
  // Polygons must start at distinct device points.
  int total = 0;
  for (int i = 0; i < polygons; ++i) {
    // Keeps device[total] below within the converted points. With counts 4 and 3, the second
    // polygon's start, index 4, is compared with index 0.
    if (counts[i] <= 0 || total + counts[i] > pointCount) return refuse();
    int at = 0;
    for (int j = 0; j < i; ++j) {
      if (device[at].x == device[total].x && device[at].y == device[total].y) return refuse();
      at += counts[j];
    }
    total += counts[i];
  }
  int fill = context->polyFillMode == WINDING ? WINDING : ALTERNATE;
  region = polygons > 1 ? CreatePolyPolygonRgn(device, reinterpret_cast<const INT*>(counts), polygons, fill)
                        : CreatePolygonRgn(device, pointCount, fill);
  if (!region) return refuse();
  // Selecting a region replaces the current clip, so the old clip box is intersected in first; min
  // and max order its corners in case the mapping flips an axis.
  if (!enhanced) {
    RECT box;
    SurfGetClipBox(surface, &box);
    POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    SurfLPtoDP(surface, corners, corners, 2);
    HRGN rect = CreateRectRgn(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                              std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y));
    if (rect) {
      CombineRgn(region, region, rect, RGN_AND);
      DeleteObject(rect);
    }
  }
  if (SelectClipRgn(dc, region) == ERROR) return refuse();
  // GDI selected a copy, so the handle can go while the clip stays in force.
  DeleteObject(region);
  return 1;
}

int GduClearClipPath(UdxGdiParams* context, int selected) {
  if (!selected || !context || !context->surface) return 0;
  SurfRestoreDC(context->surface, -1);
  return 1;
}

GduFillClip* GduBeginFillClip(UdxGdiParams* context, int count, const PathPoint* points, const BYTE* types,
                              const PathPoint* polygonPoints, int polygonPointCount, int polygons,
                              const int32_t* counts) {
  GduFillClip* clip = new (std::nothrow) GduFillClip{0, 0};
  if (!clip) return nullptr;
  // Once the device has a clip level, a refused push returns null without trying the region route.
  if (context->clipDevice && context->clipDevice->GetClipLevel() != 0) {
    UdxClipRegion region{};
    region.kind = UDX_CLIP_PATH;
    region.count = count;
    region.points = const_cast<POINT*>(points);
    region.types = const_cast<BYTE*>(types);
    if (context->clipDevice->AddClipRegion(&region, 1, 0) == 0) {
      clip->kind = 1;
      return clip;
    }
    delete clip;
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    if (types[i] & PATH_SPAN) {
      delete clip;
      return nullptr;
    }
  }
  int selected = GduSelectClipPath(context, polygonPoints, polygonPointCount, polygons, counts);
  if (!selected) {
    delete clip;
    return nullptr;
  }
  clip->kind = 2;
  clip->undo = selected;
  return clip;
}

// Frees the record even when the undo fails; 1 means the clip was really taken off.
int GduEndFillClip(UdxGdiParams* context, GduFillClip* clip) {
  if (!clip) return 0;
  int done = 0;
  if (clip->kind == 2) done = GduClearClipPath(context, clip->undo);
  else if (clip->kind == 1 && context->clipDevice) done = context->clipDevice->RemoveLastClipRegion() == 0;
  delete clip;
  return done;
}
