// The engine's table of calls into its neighbours.
#include "raster/rbhooks.h"

#include <cstring>

#include "color/clrmodel.h"

namespace {
RasterHooks g_hooks{};
}

void RasterSetHooks(const RasterHooks* hooks) {
  if (hooks)
    g_hooks = *hooks;
  else
    g_hooks = RasterHooks{};
}

const RasterHooks& RasterGetHooks() { return g_hooks; }

void RasterHookConvert(ColourRecord* out, int model, const ColourRecord* in) {
  if (!out || !in) return;
  // A colour already in the model needs no conversion.
  if (in->model == model) {
    if (out != in) *out = *in;
    return;
  }
  if (g_hooks.convert) {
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
  return g_hooks.cmykToRgbRows ? g_hooks.cmykToRgbRows(cms, rgb, cmyk, width, rows) : 0;
}

int RasterHookRgbToCmykRows(void* cms, uint8_t* cmyk, const uint8_t* rgb, int width, int rows) {
  return g_hooks.rgbToCmykRows ? g_hooks.rgbToCmykRows(cms, cmyk, rgb, width, rows) : 0;
}

int RasterHookBlit(RasterContext* context, RasterBitmap* target, int x, int y, int width, int height,
                   RasterBitmap* source, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
               int operation) {
  if (!g_hooks.blit) return 0;
  return g_hooks.blit(context, target, x, y, width, height, source, sourceX, sourceY, sourceWidth,
                      sourceHeight, operation);
}
