// The colour library's calls into colour management and the raster engine.
// Each colour-management call goes to its hook when one is set (tests set
// recorders), else to the library's colour management (clrcms, clrdevice),
// which without a colour-profile file answers with the plain conversions.
// The raster engine is built above this library: its unset hooks answer as
// an engine that makes no bitmaps or palettes.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"
#include "platform/gdi/wingdi.h"

struct ClrTransformSet;  // a colour-management transform set (opaque here)
struct PaletteContext;

// Device targets beside the colour models.
enum {
  CLR_TARGET_PRINTER = 1005,  // RGB as the printer prints it
  CLR_TARGET_MONITOR = 1006,  // RGB as the calibrated monitor shows it
  CLR_TARGET_CMYK = 1007,     // CMYK percent for a CMYK device
};

// Colour values carry this bit when they are palette-relative.
constexpr DWORD kClrPaletteRelative = 0x02000000;

struct ClrCmsHooks {
  int (*rgbToCmykRows)(ClrTransformSet* set, BYTE* cmyk, const BYTE* rgb, int width, int rows);
  int (*cmykToRgbRows)(ClrTransformSet* set, BYTE* rgb, const BYTE* cmyk, int width, int rows);
  int (*rcsColor)(int direction, const float in[3], float out[3]);
  int (*convertForTarget)(PaletteContext* context, ColourRecord* out, int target, const ColourRecord* colour);
  COLORREF (*toColorRef)(PaletteContext* context, const ColourRecord* colour, BOOL paletteRelative);
  HPALETTE (*palSelect)(PaletteContext* context, HDC dc);
};
// Installs the table (copied); null clears every entry.
void ClrSetCmsHooks(const ClrCmsHooks* hooks);
const ClrCmsHooks& ClrGetCmsHooks();

// RGB rows are 3 bytes a pixel (blue, green, red) padded to 4 bytes a row;
// CMYK rows 4 bytes a pixel, unpadded.  Every pixel is read whole before its
// result is written, so source and destination may be the same.
// Unset: the plain conversion, result 1.
int ClrCmsRgbToCmykRows(ClrTransformSet* set, BYTE* cmyk, const BYTE* rgb, int width, int rows);
int ClrCmsCmykToRgbRows(ClrTransformSet* set, BYTE* rgb, const BYTE* cmyk, int width, int rows);
// Direction 0: RGB 0-1 in, lightness 0-100 and two chroma values out;
// direction 100 the other way.  Unset: -1 (no reference-space profile),
// outputs 0.
int ProfLibRcsColor(int direction, const float in[3], float out[3]);
// The colour for a model or a device target (1005-1007); 1, or 0 for a pair
// that is not supported.  Unset: ClrConvert into the target's model, with
// 1006 as RGB, 1005 as RGB in the components under model 0, and 1007 as
// CMYK percent (registration kept).
int ClrConvertForTarget(PaletteContext* context, ColourRecord* out, int target, const ColourRecord* colour);
// The colour as the monitor shows it, red + 256 green + 65536 blue, with
// kClrPaletteRelative added when asked; 0 (or the bit alone) on failure.
COLORREF ClrToColorRef(PaletteContext* context, const ColourRecord* colour, BOOL paletteRelative);
// Selects the context's palette into the device context and returns the
// previous one.  Unset: no palette, nothing selected.
HPALETTE PalSelect(PaletteContext* context, HDC dc);

// Plain conversions without colour management.  RGB to CMYK takes full
// black generation: C = 255 - R ..., K = min(C, M, Y), and C, M, Y lose K.
void ClrPlainRgbToCmykRows(BYTE* cmyk, const BYTE* rgb, int width, int rows);
void ClrPlainCmykToRgbRows(BYTE* rgb, const BYTE* cmyk, int width, int rows);
// Bytes of one RGB row of the width.
inline int ClrRgbStride(int width) { return (width * 3 + 3) / 4 * 4; }

// The raster engine's bitmaps as the colour wheel uses them.
struct ClrRasterBitmapInfo {
  int width;
  int height;
  int stride;   // bytes a row; rows bottom-up
  BYTE* bits;
};
struct ClrRasterHooks {
  // Types: 1 RGB, 3 CMYK, 5 8-bit grey.  Null when it cannot be made.
  void* (*createBitmap)(int type, int width, int height, int xResolution, int yResolution);
  void (*freeBitmap)(void* bitmap);
  BOOL (*describeBitmap)(void* bitmap, ClrRasterBitmapInfo* info);
  // Destination rectangle with inclusive right and bottom; source null for
  // the whole bitmap.  0 when nothing was drawn.
  BOOL (*drawBitmapToDC)(void* display, HDC dc, void* bitmap, const RECT* destination, const RECT* source);
  // The standard palette of a kind (5 for 8-bit screens, 6 for 4-bit
  // ones) and its colours; null when there is none.
  void* (*createPalette)(int kind);
  void (*freePalette)(void* palette);
  int (*paletteColours)(void* palette, PALETTEENTRY* out, int max);
  // The display record's palette, transform set and dither screen kind.
  void (*setDisplayPalette)(void* display, HPALETTE palette);
  void (*setDisplayTransformSet)(void* display, ClrTransformSet* set);
  void (*setDisplayHalftone)(void* display, int kind);
  int (*getDisplayHalftone)(void* display);
};
void ClrSetRasterHooks(const ClrRasterHooks* hooks);
const ClrRasterHooks& ClrGetRasterHooks();
// The raster engine's bitmap calls as this library reaches them (through
// the hooks above until the raster engine fills them).  Unset: null,
// nothing, 0, 0.
void* ClrRasterCreateBitmap(int type, int width, int height, int xResolution, int yResolution);
void ClrRasterFreeBitmap(void* bitmap);
BOOL ClrRasterDescribeBitmap(void* bitmap, ClrRasterBitmapInfo* info);
BOOL ClrRasterDrawBitmapToDC(void* display, HDC dc, void* bitmap, const RECT* destination, const RECT* source);
// Unset: no palette (null, nothing, 0), and the display record left alone
// (halftone kind 0).
void* ClrRasterCreatePalette(int kind);
void ClrRasterFreePalette(void* palette);
int ClrRasterPaletteColours(void* palette, PALETTEENTRY* out, int max);
void ClrRasterSetDisplayPalette(void* display, HPALETTE palette);
void ClrRasterSetDisplayTransformSet(void* display, ClrTransformSet* set);
void ClrRasterSetDisplayHalftone(void* display, int kind);
int ClrRasterGetDisplayHalftone(void* display);
