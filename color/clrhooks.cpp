// The colour-management and raster calls of the colour library, with the
// answers they give while no colour-profile file or raster engine is there.
#include "color/clrhooks.h"

#include "color/clrcms.h"
#include "color/clrdevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Sends each colour-management and raster call through one of two process-wide tables of function
// pointers, testing its entry on every call. A missing colour-management entry falls through to
// the library's managed routine, while a missing raster entry yields null, 0 or no action. Setting
// a table replaces it whole, so an entry left null in the new one drops the hook installed before.
// The two plain row converters use neither table and work in integer arithmetic alone.
ClrCmsHooks g_cms{};
ClrRasterHooks g_raster{};
}  // namespace

void ClrSetCmsHooks(const ClrCmsHooks* hooks) { g_cms = hooks ? *hooks : ClrCmsHooks{}; }
// The reference is to the live table, so a caller that means to restore the hooks later must copy
// it before setting others.
const ClrCmsHooks& ClrGetCmsHooks() { return g_cms; }
void ClrSetRasterHooks(const ClrRasterHooks* hooks) { g_raster = hooks ? *hooks : ClrRasterHooks{}; }
const ClrRasterHooks& ClrGetRasterHooks() { return g_raster; }

void ClrPlainRgbToCmykRows(BYTE* cmyk, const BYTE* rgb, int width, int rows) {
  if (width <= 0 || rows <= 0) return;
  // Only the RGB side is padded, so the row starts advance differently: a width of 5 gives 16
  // bytes a row for RGB and 20 for CMYK.
  const int stride = ClrRgbStride(width);
  for (int y = 0; y < rows; ++y) {
    const BYTE* s = rgb + (size_t)y * stride;
    BYTE* d = cmyk + (size_t)y * width * 4;
    for (int x = 0; x < width; ++x, s += 3, d += 4) {
      int c = 255 - s[2], m = 255 - s[1], ye = 255 - s[0];
      // The grey shared by all three inks moves to black. Red 200, green 100, blue 50 gives 55,
      // 155, 205, so k is 55 and the pixel is stored as 0, 100, 150, 55.
      int k = std::min({c, m, ye});
      d[0] = (BYTE)(c - k);
      d[1] = (BYTE)(m - k);
      d[2] = (BYTE)(ye - k);
      d[3] = (BYTE)k;
    }
  }
}

void ClrPlainCmykToRgbRows(BYTE* rgb, const BYTE* cmyk, int width, int rows) {
  if (width <= 0 || rows <= 0) return;
  const int stride = ClrRgbStride(width);
  for (int y = 0; y < rows; ++y) {
    const BYTE* s = cmyk + (size_t)y * width * 4;
    BYTE* d = rgb + (size_t)y * stride;
    for (int x = 0; x < width; ++x, s += 4, d += 3) {
      int c = s[0], m = s[1], ye = s[2], k = s[3];
      // Ink sums past 255 are held there; otherwise the difference would go negative and wrap in
      // the byte cast. The stored 0, 100, 150, 55 gives red 200, green 100, blue 50 again.
      int r = 255 - std::min(c + k, 255), g = 255 - std::min(m + k, 255), b = 255 - std::min(ye + k, 255);
      d[0] = (BYTE)b;
      d[1] = (BYTE)g;
      d[2] = (BYTE)r;
    }
  }
}

int ClrCmsRgbToCmykRows(ClrTransformSet* set, BYTE* cmyk, const BYTE* rgb, int width, int rows) {
  if (g_cms.rgbToCmykRows) return g_cms.rgbToCmykRows(set, cmyk, rgb, width, rows);
  return ClrCmsManagedRgbToCmykRows(set, cmyk, rgb, width, rows);
}

int ClrCmsCmykToRgbRows(ClrTransformSet* set, BYTE* rgb, const BYTE* cmyk, int width, int rows) {
  if (g_cms.cmykToRgbRows) return g_cms.cmykToRgbRows(set, rgb, cmyk, width, rows);
  return ClrCmsManagedCmykToRgbRows(set, rgb, cmyk, width, rows);
}

int ProfLibRcsColor(int direction, const float in[3], float out[3]) {
  if (g_cms.rcsColor) return g_cms.rcsColor(direction, in, out);
  return ClrCmsManagedRcsColor(direction, in, out);
}

int ClrConvertForTarget(PaletteContext* context, ColourRecord* out, int target, const ColourRecord* colour) {
  // A hook that wants the normal answer must call the managed routine itself, since calling this
  // function again would only re-enter the hook.
  if (g_cms.convertForTarget) return g_cms.convertForTarget(context, out, target, colour);
  return ClrManagedConvertForTarget(context, out, target, colour);
}

COLORREF ClrToColorRef(PaletteContext* context, const ColourRecord* colour, BOOL paletteRelative) {
  if (g_cms.toColorRef) return g_cms.toColorRef(context, colour, paletteRelative);
  return ClrManagedToColorRef(context, colour, paletteRelative);
}

HPALETTE PalSelect(PaletteContext* context, HDC dc) {
  if (g_cms.palSelect) return g_cms.palSelect(context, dc);
  return PalManagedSelect(context, dc);
}

void* ClrRasterCreateBitmap(int type, int width, int height, int xResolution, int yResolution) {
  return g_raster.createBitmap ? g_raster.createBitmap(type, width, height, xResolution, yResolution) : nullptr;
}

void ClrRasterFreeBitmap(void* bitmap) {
  // Null stops here, so a hook is not asked to free it.
  if (g_raster.freeBitmap && bitmap) g_raster.freeBitmap(bitmap);
}

BOOL ClrRasterDescribeBitmap(void* bitmap, ClrRasterBitmapInfo* info) {
  return g_raster.describeBitmap && bitmap ? g_raster.describeBitmap(bitmap, info) : FALSE;
}

BOOL ClrRasterDrawBitmapToDC(void* display, HDC dc, void* bitmap, const RECT* destination, const RECT* source) {
  // Display and bitmap are passed on untested, so the hook itself has to deal with a null one.
  return g_raster.drawBitmapToDC ? g_raster.drawBitmapToDC(display, dc, bitmap, destination, source) : FALSE;
}

void* ClrRasterCreatePalette(int kind) { return g_raster.createPalette ? g_raster.createPalette(kind) : nullptr; }
void ClrRasterFreePalette(void* palette) {
  if (g_raster.freePalette && palette) g_raster.freePalette(palette);
}
int ClrRasterPaletteColours(void* palette, PALETTEENTRY* out, int max) {
  return g_raster.paletteColours && palette ? g_raster.paletteColours(palette, out, max) : 0;
}
void ClrRasterSetDisplayPalette(void* display, HPALETTE palette) {
  if (g_raster.setDisplayPalette && display) g_raster.setDisplayPalette(display, palette);
}
void ClrRasterSetDisplayTransformSet(void* display, ClrTransformSet* set) {
  if (g_raster.setDisplayTransformSet && display) g_raster.setDisplayTransformSet(display, set);
}
void ClrRasterSetDisplayHalftone(void* display, int kind) {
  if (g_raster.setDisplayHalftone && display) g_raster.setDisplayHalftone(display, kind);
}
int ClrRasterGetDisplayHalftone(void* display) {
  return g_raster.getDisplayHalftone && display ? g_raster.getDisplayHalftone(display) : 0;
}
