// The raster engine's picture output reaches the path renderer through the
// engine's hook table; GduStartup fills the two entries here.
#include "gdiutils/gducombine.h"
#include "gdiutils/gdudc.h"
#include "gdiutils/gdufill.h"
#include "gdiutils/gduraster.h"
#include "raster/rbhooks.h"

namespace {

// Lets the raster engine draw through the path renderer by way of its hook table. The hooks cast
// the engine's untyped pointers, so a target must be a UdxGdiParams and a fill a FillRecord, and
// the fill must be writable because texture fills get their size stored in it.
int FillPath(void* target, int count, const POINT* points, const BYTE* types, const void* fill,
             const RECT* bounds) {
  return GduFillPath(static_cast<UdxGdiParams*>(target), count, points, types,
                     static_cast<FillRecord*>(const_cast<void*>(fill)), bounds);
}

int ClipPathFloat(const POINT* points, const BYTE* types, int count, int* bounds, int op,
                  POINT* outPoints, BYTE* outTypes, int capacity, int* outCount, int* ok) {
  return GduClipPathFloat(points, types, count, bounds, op, outPoints, outTypes, capacity,
                          outCount, ok);
}

// Returns the type for every fill, but writes out only for a uniform one.
int FillColour(const void* fill, ColourRecord* out) {
  const auto* f = static_cast<const FillRecord*>(fill);
  const int type = FillType(f);
  if (type == FILL_UNIFORM && out) ClrRecordLoad(out, f->bytes + 4);
  return type;
}

}  // namespace

void GduConnectRaster() {
  // Reads the current table first so that the entries not set here keep their values.
  RasterOutputHooks hooks = RasterGetOutputHooks();
  hooks.fillPath = FillPath;
  hooks.clipPathFloat = ClipPathFloat;
  hooks.fillColour = FillColour;
  RasterSetOutputHooks(&hooks);
}
