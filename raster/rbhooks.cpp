// The engine's table of calls into its neighbours.
#include "raster/rbhooks.h"

#include <cstring>

#include "color/clrmodel.h"
#include "raster/rbblit.h"
#ifdef RASTER_HAVE_COLOR_LIBRARY
#include "color/clrhooks.h"
#endif

namespace {
// Routes the engine's calls to its neighbours through two global tables, one for colour conversion
// and blitting and one for image output. Each wrapper tests its own entry at call time and, if
// that is empty, calls the linked library or RasterBlit, or gives a fixed answer. Both tables
// start empty, so the wrappers can be called before anything is installed. The tables have no
// lock, so install them before other threads start calling.
RasterHooks g_hooks{};
}

void RasterSetHooks(const RasterHooks* hooks) {
  if (hooks)
    g_hooks = *hooks;
  else
    g_hooks = RasterHooks{};
}

// The reference is to the live table, so a later RasterSetHooks changes what it shows. Copy the
// struct to restore the entries afterwards.
const RasterHooks& RasterGetHooks() { return g_hooks; }

void RasterHookConvert(ColourRecord* out, int model, const ColourRecord* in) {
  if (!out || !in) return;
  // A colour already in the model needs no conversion.
  if (in->model == model) {
    if (out != in) *out = *in;
    return;
  }
  if (g_hooks.convert) {
    // out may be the same record as in here, so an installed converter must cope with converting
    // in place.
    g_hooks.convert(out, model, in);
    return;
  }
#ifdef RASTER_HAVE_COLOR_LIBRARY
  ClrConvert(out, model, in);
#else
  out->model = CLR_MODEL_NONE;
  out->paletteType = PAL_TYPE_CUSTOM;
  out->reserved = 0;
  std::memset(out->c, 0, sizeof out->c);
#endif
}

int RasterHookCmykToRgbRows(void* cms, uint8_t* rgb, const uint8_t* cmyk, int width, int rows) {
  if (g_hooks.cmykToRgbRows) return g_hooks.cmykToRgbRows(cms, rgb, cmyk, width, rows);
#ifdef RASTER_HAVE_COLOR_LIBRARY
  // With no entry installed, cms must be null or point to a ClrTransformSet, because the cast
  // cannot check it.
  return ClrCmsCmykToRgbRows(static_cast<ClrTransformSet*>(cms), rgb, cmyk, width, rows);
#else
  return 0;
#endif
}

int RasterHookRgbToCmykRows(void* cms, uint8_t* cmyk, const uint8_t* rgb, int width, int rows) {
  if (g_hooks.rgbToCmykRows) return g_hooks.rgbToCmykRows(cms, cmyk, rgb, width, rows);
#ifdef RASTER_HAVE_COLOR_LIBRARY
  return ClrCmsRgbToCmykRows(static_cast<ClrTransformSet*>(cms), cmyk, rgb, width, rows);
#else
  return 0;
#endif
}

int RasterHookBlit(RasterContext* context, RasterBitmap* target, int x, int y, int width, int height,
                   RasterBitmap* source, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
               int operation) {
  if (!g_hooks.blit)
    return RasterBlit(context, target, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                      sourceHeight, operation);
  return g_hooks.blit(context, target, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                      sourceHeight, operation);
}

namespace {
RasterOutputHooks g_output{};
}

void RasterSetOutputHooks(const RasterOutputHooks* hooks) {
  // The whole table is replaced. A library that fills only its own entries must start from a copy
  // of RasterGetOutputHooks, or it empties those set by others.
  g_output = hooks ? *hooks : RasterOutputHooks{};
}
const RasterOutputHooks& RasterGetOutputHooks() { return g_output; }

int RasterHookFillPath(void* target, int count, const POINT* points, const BYTE* types,
                       const void* fill, const RECT* bounds) {
  return g_output.fillPath ? g_output.fillPath(target, count, points, types, fill, bounds) : 0;
}
int RasterHookClipPathFloat(const POINT* points, const BYTE* types, int count, int* bounds, int op,
                            POINT* outPoints, BYTE* outTypes, int capacity, int* outCount, int* ok) {
  if (!g_output.clipPathFloat) {
    // Both the result and ok report failure; bounds, outCount and the output arrays stay as the
    // caller left them.
    if (ok) *ok = 0;
    return 0;
  }
  return g_output.clipPathFloat(points, types, count, bounds, op, outPoints, outTypes, capacity,
                                outCount, ok);
}
int32_t RasterHookDrawBitmap(void* device, int mono, ImageObject* object, int32_t kind,
                             const RECT* imageRect, const XfMatrix* matrix) {
  return g_output.drawBitmap ? g_output.drawBitmap(device, mono, object, kind, imageRect, matrix)
                             : 100;
}
int32_t RasterHookInheritState(void* device, void* newDevice) {
  return g_output.inheritState ? g_output.inheritState(device, newDevice) : 100;
}
int RasterHookPmGetIniInt(int ignored) {
  return g_output.pmGetIniInt ? g_output.pmGetIniInt(ignored) : 0;
}
int RasterHookPmGetIniIntDef(int key, int def) {
  return g_output.pmGetIniIntDef ? g_output.pmGetIniIntDef(key, def) : def;
}
int RasterHookFillColour(const void* fill, ColourRecord* out) {
  // A null fill gives 0 without reaching the entry, and out is not written.
  return fill && g_output.fillColour ? g_output.fillColour(fill, out) : 0;
}
