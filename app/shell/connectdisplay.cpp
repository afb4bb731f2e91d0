// The screen's display record: the raster engine's record of the screen
// (its palette, dither screen and colour transform), made once at start-up
// after the engine is open and freed at exit before the engine closes; and
// the print manager's settings for the engine's picture output; and the
// engine's colour conversions through the colour library.
#include "app/shell/connect.h"
#include "app/shell/vexaapp.h"
#include "color/clrhooks.h"
#include "color/clrmodel.h"
#include "printman/pmini.h"
#include "raster/rbdisplay.h"
#include "raster/rbhooks.h"

namespace {

// The colour library leaves the destination as it was for a pair it does
// not convert; the engine reads the whole record afterwards, so such a pair
// gives the empty colour (model 0, custom palette kind, components 0)
// instead of whatever the caller's record held.
void ConvertColour(ColourRecord* out, int model, const ColourRecord* in) {
  if (!out || !in) return;
  ColourRecord result{};
  result.paletteType = PAL_TYPE_CUSTOM;
  ClrConvert(&result, model, in);
  *out = result;
}

int CmykToRgbRows(void* cms, uint8_t* rgb, const uint8_t* cmyk, int width, int rows) {
  return ClrCmsCmykToRgbRows(static_cast<ClrTransformSet*>(cms), rgb, cmyk, width, rows);
}

int RgbToCmykRows(void* cms, uint8_t* cmyk, const uint8_t* rgb, int width, int rows) {
  return ClrCmsRgbToCmykRows(static_cast<ClrTransformSet*>(cms), cmyk, rgb, width, rows);
}

}  // namespace

void AppConnectRasterColourHooks() {
  RasterHooks hooks = RasterGetHooks();
  hooks.convert = ConvertColour;
  hooks.cmykToRgbRows = CmykToRgbRows;
  hooks.rgbToCmykRows = RgbToCmykRows;
  RasterSetHooks(&hooks);
}

void AppConnectDisplayHooks() {
  AppStartHooks start = AppGetStartHooks();
  if (!start.rasterDisplay) start.rasterDisplay = [] { return static_cast<void*>(RasterCreateDisplay()); };
  if (!start.rasterFreeDisplay)
    start.rasterFreeDisplay = [](void* display) { RasterFreeDisplay(static_cast<RasterDisplay*>(display)); };
  AppSetStartHooks(&start);
  PmConnectRaster();
  AppConnectRasterColourHooks();
}
