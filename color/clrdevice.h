// Device colours: colour records and rows for a target (a colour model, the
// printer 1005, the monitor 1006, CMYK output 1007) through the transform
// set that suits it, the logical palette a context realises on a
// palette-based screen, the calibration options, and the device brush.
#pragma once

#include "color/clrcms.h"
#include "color/clrhooks.h"
#include "color/palmain.h"

// Calibration options.
enum {
  CLR_CAL_TABLES = 1,  // the screen through lookup tables
  CLR_CAL_KIT = 2,     // the screen through the kit
  CLR_CAL_PROOF = 4,   // the screen shows the printed result
  CLR_CAL_GAMUT = 8,   // gamut alarm
};

// The colour system's two global sets (made by its start): the default set
// and the printer set.  Null while it is stopped.
ClrTransformSet* ClrGlobalDefaultSet();
ClrTransformSet* ClrGlobalPrinterSet();
void ClrSetGlobalSets(ClrTransformSet* defaultSet, ClrTransformSet* printerSet);

// The colour-managed forms behind ClrConvertForTarget, ClrToColorRef and
// PalSelect (clrhooks.h).
int ClrManagedConvertForTarget(PaletteContext* context, ColourRecord* out, int target, const ColourRecord* colour);
COLORREF ClrManagedToColorRef(PaletteContext* context, const ColourRecord* colour, BOOL paletteRelative);
HPALETTE PalManagedSelect(PaletteContext* context, HDC dc);

COLORREF ClrToColorRefDefault(const ColourRecord* colour, BOOL paletteRelative);
COLORREF ClrToDeviceColorRef(PaletteContext* context, HDC dc, const ColourRecord* colour, BOOL paletteRelative);
// Rows of type 3 (CMYK) or 5 (RGB) for target 3, 5, 1005, 1006 or 1007;
// the row conversion's result, 0 for anything else.
int ClrConvertRows(PaletteContext* context, const BYTE* source, int sourceType, BYTE* destination, int target,
                   int width, int rows);
int ClrSetPrinterTransforms(PaletteContext* context, int value);
int PalSetSlotGroupPreference(PaletteContext* context, int value);

UINT PalRealize(PaletteContext* context, HDC dc);
HPALETTE PalUnrealize(PaletteContext* context);
HPALETTE PalSetDevicePalette(PaletteContext* context, HPALETTE palette, BOOL flag, BOOL flag2);
HPALETTE PalGetLogicalPalette(PaletteContext* context);
int PalSetCalibration(PaletteContext* context, int options);
int PalGetCalibration(PaletteContext* context);
// 15 when the context has a transform set, else 0.
int PalCalibrationCaps(PaletteContext* context);
BOOL PalIsPaletteDisplay();

UINT ClrCmsRealizeDisplayPalette(HDC dc, ClrTransformSet* set, HPALETTE* palette);
HPALETTE ClrCmsGetDisplayPalette(HDC dc, ClrTransformSet* set);
HPALETTE ClrCmsCreateDisplayPalette(int variant, BOOL correct, BOOL proof);

// The device brush.  Mode 1 gives none, 2 a palette-relative solid colour,
// 0 allows an 8 x 8 dither of palette colours on a palette-based screen.
HBRUSH ClrCreateDeviceBrush(PaletteContext* context, HDC dc, const ColourRecord* colour, int mode);
int ClrPaletteDeviceSize(HDC dc);
BOOL ClrPaletteLevels(HDC dc, int* levels, int* greyLevels);
// The dither pattern the brush would use (236 bytes: header, 64 palette
// indexes, 64 pixels); 0 when the colour takes a solid brush.
BOOL ClrDitherPattern(HDC dc, COLORREF colour, BYTE pattern[236]);
