// Device colours and display palettes, and the device brush.
#include "color/clrdevice.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "color/clrinks.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

namespace {

// Converts single colours and pixel rows for a monitor, a printer or ink values, and builds the
// palettes and dithered brushes for palette displays. A PaletteContext supplies the transform set
// and the palette state; without one the global default set serves. Apart from a few direct cases,
// a colour passes through one blue-green-red pixel on its way to the target. PalSetCalibration
// changes the set and drops the context's palette, PalRealize then picks one of four cached
// palettes by that set, and while a palette is in place monitor conversions can leave the pixels
// uncorrected.
ClrTransformSet* g_default = nullptr;
ClrTransformSet* g_printer = nullptr;

// The cached display palettes: plain, monitor-corrected, printer simulation
// of the second and of the first slot group.
HPALETTE g_palettes[4] = {};
// -1 means not measured yet. 0 is a kept result too: no screen DC could be had.
int g_screenDepth = -1;

int ScreenDepth() {
  if (g_screenDepth < 0) {
    HDC screen = GetDC(nullptr);
    g_screenDepth = screen ? GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL) : 0;
    if (screen) ReleaseDC(nullptr, screen);
  }
  return g_screenDepth;
}

ColourRecord Failed() { return ColourRecord{CLR_MODEL_NONE, PAL_TYPE_CUSTOM, 0, {0, 0, 0, 0}}; }

// True when the context has a realised palette on a palette display. A corrected palette carries
// the correction in its entries, so correcting the pixels as well would apply it twice.
bool PaletteScreenShowsPlain(const PaletteContext* c) {
  return c && c->paletteDisplay && c->realised && c->logicalPalette && c->palettePresent;
}

// Printer and CMYK targets take a global set, chosen by printerTransforms; other targets take the
// context's own set. The result can be null.
ClrTransformSet* SetFor(PaletteContext* context, int target) {
  if (!context) return g_default;
  if (target == CLR_TARGET_PRINTER || target == CLR_TARGET_CMYK)
    return context->printerTransforms ? g_printer : g_default;
  return context->transformSet;
}

// One RGB pixel as a row.
struct Pixel {
  BYTE b[4] = {0, 0, 0, 0};
};

void SetRgbOf(ColourRecord* r, const BYTE px[3]) { std::memcpy(r->c, px, 3), r->c[3] = 0; }

}  // namespace

ClrTransformSet* ClrGlobalDefaultSet() { return g_default; }
ClrTransformSet* ClrGlobalPrinterSet() { return g_printer; }
// Stores the pointers only: the sets are not copied, and the previous ones are not released.
void ClrSetGlobalSets(ClrTransformSet* d, ClrTransformSet* p) {
  g_default = d;
  g_printer = p;
}

// Returns 1 with the result, or 0 with a CLR_MODEL_NONE record. The source is copied before
// anything is written, so `out` may be `colour`.
int ClrManagedConvertForTarget(PaletteContext* context, ColourRecord* out, int target, const ColourRecord* colour) {
  ClrTransformSet* set = SetFor(context, target);
  // Asking for plain RGB instead lets an RGB colour return unchanged just below, and skips the
  // monitor step for the other models.
  if (target == CLR_TARGET_MONITOR && PaletteScreenShowsPlain(context)) target = CLR_MODEL_RGB;
  ColourRecord s = *colour;
  if (s.model == target || (target == CLR_TARGET_CMYK && s.model == CLR_MODEL_CMYK)) {
    *out = s;
    return 1;
  }
  // The spot ink's own colour with its tint, as the record conversions do.
  if (s.model == CLR_MODEL_SPOT) {
    ColourRecord own;
    ClrInkGetColour(ClrGetShort(&s, 0), &own);
    ColourRecord ink = own;
    ClrConvert(&ink, own.model, &s);  // the ink's colour at the tint
    // An ink that still resolves to a spot colour would make the call below recurse on its own
    // result, so it fails here.
    if (ink.model == CLR_MODEL_SPOT || ink.model == CLR_MODEL_NONE) return (*out = Failed(), 0);
    return ClrManagedConvertForTarget(context, out, target, &ink);
  }
  ColourRecord result = Failed();
  Pixel rgb;
  bool fromCmyk = false;
  if (s.model == CLR_MODEL_REGISTRATION) {
    // For ink percentages the registration model itself is kept. Other targets treat it as 100% of
    // all four inks and go on through the CMYK case.
    if (target == CLR_TARGET_CMYK) {
      *out = ColourRecord{CLR_MODEL_REGISTRATION, PAL_TYPE_CUSTOM, 0, {100, 100, 100, 100}};
      return 1;
    }
    s = ClrMakeCmyk(CLR_MODEL_CMYK, 100, 100, 100, 100);
  }
  switch (s.model) {
    case CLR_MODEL_CMYK:
    case CLR_MODEL_CMYK255: {
      // Percent and 0-255 ink values are converted straight into each other. Going through RGB
      // would separate the colour anew and change the ink mixture.
      if (s.model == CLR_MODEL_CMYK && target == CLR_MODEL_CMYK255) {
        ClrCmykPercentToCmyk255(&result, &s);
        *out = result;
        return 1;
      }
      if (s.model == CLR_MODEL_CMYK255 && (target == CLR_MODEL_CMYK || target == CLR_TARGET_CMYK)) {
        ClrCmyk255ToCmykPercent(&result, &s);
        *out = result;
        return 1;
      }
      ColourRecord c255 = s;
      if (s.model == CLR_MODEL_CMYK) ClrCmykPercentToCmyk255(&c255, &s);
      // The monitor conversion already yields screen values, which fromCmyk records so that the
      // monitor case further down does not correct them a second time.
      if (target == CLR_TARGET_MONITOR)
        ClrCmsCmykToMonitorRows(set, rgb.b, c255.c, 1, 1);
      else
        ClrCmsCmykToRgbRows(set, rgb.b, c255.c, 1, 1);
      fromCmyk = true;
      break;
    }
    case CLR_MODEL_CMY:
    case CLR_MODEL_HSB:
    case CLR_MODEL_HLS:
    case CLR_MODEL_BW:
    case CLR_MODEL_GREY:
    case CLR_MODEL_YIQ:
    case CLR_MODEL_PROFILE: {
      ColourRecord r = Failed();
      ClrConvert(&r, CLR_MODEL_RGB, &s);
      if (r.model != CLR_MODEL_RGB) return (*out = Failed(), 0);
      std::memcpy(rgb.b, r.c, 3);
      break;
    }
    case CLR_MODEL_RGB: std::memcpy(rgb.b, s.c, 3); break;
    default: *out = Failed(); return 0;
  }
  ColourRecord asRgb = ClrMakeRgb(rgb.b[2], rgb.b[1], rgb.b[0]);
  switch (target) {
    case CLR_MODEL_CMYK:
    case CLR_TARGET_CMYK:
    case CLR_MODEL_CMYK255: {
      Pixel cmyk;
      ClrCmsRgbToCmykRows(set, cmyk.b, rgb.b, 1, 1);
      result = ClrMakeCmyk(CLR_MODEL_CMYK255, cmyk.b[0], cmyk.b[1], cmyk.b[2], cmyk.b[3]);
      if (target != CLR_MODEL_CMYK255) ClrCmyk255ToCmykPercent(&result, &result);
      break;
    }
    case CLR_MODEL_CMY: ClrRgbToCmy(&result, &asRgb); break;
    case CLR_MODEL_HSB: ClrRgbToHsb(&result, &asRgb); break;
    case CLR_MODEL_HLS: ClrRgbToHls(&result, &asRgb); break;
    case CLR_MODEL_GREY: ClrRgbToGrey(&result, &asRgb); break;
    case CLR_MODEL_YIQ: ClrRgbToYiq(&result, &asRgb); break;
    case CLR_MODEL_PROFILE: ClrRgbToProfileColour(&result, &asRgb); break;
    case CLR_MODEL_BW: {
      ColourRecord grey = Failed();
      ClrRgbToGrey(&grey, &asRgb);
      ClrGreyToBlackWhite(&result, &grey);
      break;
    }
    case CLR_MODEL_RGB: result = asRgb; break;
    case CLR_MODEL_REGISTRATION: result = ColourRecord{CLR_MODEL_REGISTRATION, PAL_TYPE_CUSTOM, 0, {100, 100, 100, 100}}; break;
    case CLR_TARGET_PRINTER: {
      Pixel printed;
      ClrCmsRgbToPrinterRows(set, printed.b, rgb.b, 1, 1);
      // The record keeps CLR_MODEL_NONE although the conversion succeeds, so callers have to judge
      // a printer result by the return value and not by the model.
      SetRgbOf(&result, printed.b);  // the model stays 0
      break;
    }
    case CLR_TARGET_MONITOR: {
      Pixel shown = rgb;
      // Without a proofing set the pixel gets plain monitor correction. With one it shows the
      // printed look, by the proof conversion while colour management is active and by the printer
      // preview otherwise.
      if (!fromCmyk) {
        if (!set || set->proof != 1)
          ClrCmsRgbToMonitorRows(set, shown.b, rgb.b, 1, 1);
        else if (ClrCmsIsActive())
          ClrCmsRgbProofRows(set, shown.b, rgb.b, 1, 1);
        else
          ClrCmsRgbToPrinterPreviewRows(set, shown.b, rgb.b, 1, 1);
      }
      result = ClrMakeRgb(shown.b[2], shown.b[1], shown.b[0]);
      break;
    }
    default: *out = Failed(); return 0;
  }
  *out = result;
  return 1;
}

// A failed conversion gives black. Records hold blue first while a COLORREF has red in its low
// byte, so the bytes {0, 128, 255} become 0x0080FF.
COLORREF ClrManagedToColorRef(PaletteContext* context, const ColourRecord* colour, BOOL paletteRelative) {
  ColourRecord rgb;
  COLORREF value = 0;
  if (ClrConvertForTarget(context, &rgb, CLR_TARGET_MONITOR, colour) && rgb.model == CLR_MODEL_RGB)
    value = (COLORREF)rgb.c[2] | ((COLORREF)rgb.c[1] << 8) | ((COLORREF)rgb.c[0] << 16);
  return paletteRelative ? value | kClrPaletteRelative : value;
}

COLORREF ClrToColorRefDefault(const ColourRecord* colour, BOOL paletteRelative) {
  return ClrToColorRef(nullptr, colour, paletteRelative);
}

COLORREF ClrToDeviceColorRef(PaletteContext* context, HDC dc, const ColourRecord* colour, BOOL paletteRelative) {
  int technology = dc ? GetDeviceCaps(dc, TECHNOLOGY) : DT_RASDISPLAY;
  if (technology == DT_RASDISPLAY) return ClrToColorRef(context, colour, paletteRelative);
  // Displays have returned above, and paletteRelative has no effect from here on.
  int target = technology == DT_RASPRINTER || technology == 11 ? (int)CLR_TARGET_PRINTER : (int)CLR_MODEL_RGB;
  ColourRecord r;
  if (!ClrConvertForTarget(context, &r, target, colour)) return 0;
  // Only the RGB target can be checked by model, since a printer result carries none.
  if (target == CLR_MODEL_RGB && r.model != CLR_MODEL_RGB) return 0;
  return (COLORREF)r.c[2] | ((COLORREF)r.c[1] << 8) | ((COLORREF)r.c[0] << 16);
}

// Converts whole rows from CMYK255 or RGB; returns 0 for other source types, unlisted targets and
// empty sizes. RGB rows are padded to 4 bytes and CMYK rows are not, so 5 pixels take 16 bytes in
// RGB and 20 in CMYK.
int ClrConvertRows(PaletteContext* context, const BYTE* source, int sourceType, BYTE* destination, int target,
                   int width, int rows) {
  if (sourceType != CLR_MODEL_CMYK255 && sourceType != CLR_MODEL_RGB) return 0;
  if (target != CLR_MODEL_CMYK255 && target != CLR_MODEL_RGB && target != CLR_TARGET_PRINTER &&
      target != CLR_TARGET_MONITOR && target != CLR_TARGET_CMYK)
    return 0;
  if (width <= 0 || rows <= 0) return 0;
  const bool cmyk = sourceType == CLR_MODEL_CMYK255;
  ClrTransformSet* set = context ? context->transformSet : g_default;
  bool printerStep = true;
  int previousVariant = -1;
  if (context && (target == CLR_TARGET_PRINTER || target == CLR_TARGET_CMYK)) {
    if (context->printerTransforms && g_printer) {
      set = g_printer;
      // The printer set is shared, so its slot group is switched to 1 for this call only and put
      // back before the return.
      previousVariant = ClrTransformSetVariant(set, 1);
    } else {
      set = g_default;
      // Without printer transforms the RGB values are delivered as they are: RGB rows are copied,
      // and CMYK rows stop after their conversion to RGB.
      printerStep = false;
    }
  }
  const size_t rgbBytes = (size_t)ClrRgbStride(width) * rows, cmykBytes = (size_t)width * 4 * rows;
  int result = 1;
  switch (target) {
    case CLR_MODEL_CMYK255:
    case CLR_TARGET_CMYK:
      if (cmyk)
        std::memmove(destination, source, cmykBytes);
      else
        result = ClrCmsRgbToCmykRows(set, destination, source, width, rows);
      break;
    case CLR_MODEL_RGB:
      if (cmyk)
        result = ClrCmsCmykToRgbRows(set, destination, source, width, rows);
      else
        std::memmove(destination, source, rgbBytes);
      break;
    case CLR_TARGET_PRINTER:
      if (cmyk) {
        result = ClrCmsCmykToRgbRows(set, destination, source, width, rows);
        // The second pass works in place, which the row conversions allow because each pixel is
        // read whole before it is written.
        if (printerStep) result = ClrCmsRgbToPrinterRows(set, destination, destination, width, rows);
      } else if (printerStep) {
        result = ClrCmsRgbToPrinterRows(set, destination, source, width, rows);
      } else {
        std::memmove(destination, source, rgbBytes);
      }
      break;
    default:  // the monitor
      if (PaletteScreenShowsPlain(context)) {
        if (cmyk)
          result = ClrCmsCmykToRgbRows(set, destination, source, width, rows);
        else
          std::memmove(destination, source, rgbBytes);
      } else {
        result = cmyk ? ClrCmsCmykToMonitorRows(set, destination, source, width, rows)
                      : ClrCmsRgbToMonitorRows(set, destination, source, width, rows);
      }
      break;
  }
  if (previousVariant >= 0) ClrTransformSetVariant(set, previousVariant);
  return result;
}

// Returns the previous value so that a caller can restore it; 0 also stands for a missing context.
int ClrSetPrinterTransforms(PaletteContext* context, int value) {
  if (!context) return 0;
  int previous = context->printerTransforms;
  context->printerTransforms = value;
  return previous;
}

int PalSetSlotGroupPreference(PaletteContext* context, int value) {
  if (!context) return 0;
  int previous = context->slotGroupPreference;
  context->slotGroupPreference = value;
  return previous;
}

// ---------------------------------------------------------------------------
// Display palettes

HPALETTE ClrCmsCreateDisplayPalette(int variant, BOOL correct, BOOL proof) {
  // The base colours come from a temporary raster palette, which has to be freed on each path
  // after this check.
  void* raster = ClrRasterCreatePalette(ScreenDepth() == 4 ? 6 : 5);
  if (!raster) return nullptr;
  std::vector<PALETTEENTRY> colours(256);
  int n = ClrRasterPaletteColours(raster, colours.data(), 256);
  HPALETTE palette = nullptr;
  if (n > 0) {
    colours.resize(n);
    if (correct) {
      // The entries are laid out as a one-row RGB image so that the ordinary row conversions can
      // correct them in place; the results are copied back below.
      std::vector<BYTE> row((size_t)ClrRgbStride(n));
      for (int i = 0; i < n; ++i)
        row[3 * i] = colours[i].peBlue, row[3 * i + 1] = colours[i].peGreen, row[3 * i + 2] = colours[i].peRed;
      if (!proof) {
        ClrCmsRgbToMonitorRows(nullptr, row.data(), row.data(), n, 1);
      } else if (variant == 1) {
        if (ClrCmsIsActive())
          ClrCmsRgbProofRows(nullptr, row.data(), row.data(), n, 1);
        else
          ClrCmsRgbToPrinterPreviewRows(nullptr, row.data(), row.data(), n, 1);
      } else {
        // Slot group 1 passes no set above. Another group needs a set that names it, so a
        // temporary one is filled with the variant and just one slot switched on: 5 while colour
        // management is active, else 4.
        ClrTransformSet temp{};
        ClrTransformSetVariant(&temp, variant);
        bool active = ClrCmsIsActive();
        temp.mode[active ? 5 : 4] = CLR_SLOT_KIT;
        if (active)
          ClrCmsRgbProofRows(&temp, row.data(), row.data(), n, 1);
        else
          ClrCmsRgbToPrinterPreviewRows(&temp, row.data(), row.data(), n, 1);
      }
      for (int i = 0; i < n; ++i)
        colours[i].peBlue = row[3 * i], colours[i].peGreen = row[3 * i + 1], colours[i].peRed = row[3 * i + 2];
    }
    // LOGPALETTE already contains one entry, so the block has room for one more than n.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * n);
    LOGPALETTE* lp = (LOGPALETTE*)block.data();
    lp->palVersion = 0x300;
    lp->palNumEntries = (WORD)n;
    for (int i = 0; i < n; ++i) {
      lp->palPalEntry[i] = colours[i];
      // PC_NOCOLLAPSE asks GDI to give the colour an unused system palette entry instead of
      // matching it to an existing one.
      lp->palPalEntry[i].peFlags = PC_NOCOLLAPSE;
    }
    palette = CreatePalette(lp);
  }
  ClrRasterFreePalette(raster);
  return palette;
}

// Chooses by the mode of slot 1, then by proof and variant. The handle belongs to the cache and is
// shared between contexts, so callers must not delete it. An unknown mode gives null.
HPALETTE ClrCmsGetDisplayPalette(HDC, ClrTransformSet* set) {
  int mode = set ? set->mode[1] : CLR_SLOT_OFF;
  int which, variant, correct, proof;
  if (mode == CLR_SLOT_OFF) {
    which = 0, variant = set ? set->variant : 0, correct = 0, proof = 0;
  } else if (mode == CLR_SLOT_KIT || mode == CLR_SLOT_TABLES) {
    if (set->proof != 1)
      which = 1, variant = 1, correct = 1, proof = 0;
    else if (set->variant == 1)
      which = 2, variant = 1, correct = 1, proof = 1;
    else
      which = 3, variant = 0, correct = 1, proof = 1;
  } else {
    return nullptr;
  }
  // Built once and kept. Later profile changes do not show in a cached palette until
  // ClrRecreateDisplayPalettes or ClrDeleteDisplayPalettes runs.
  if (!g_palettes[which]) g_palettes[which] = ClrCmsCreateDisplayPalette(variant, correct, proof);
  return g_palettes[which];
}

UINT ClrCmsRealizeDisplayPalette(HDC dc, ClrTransformSet* set, HPALETTE* palette) {
  if (palette) *palette = nullptr;
  int depth = ScreenDepth();
  // Only 4-bit and 8-bit screens get a palette; at other depths the caller receives null and 0.
  if (depth != 4 && depth != 8) return 0;
  HPALETTE p = ClrCmsGetDisplayPalette(dc, set);
  if (!p) return 0;
  if (palette) *palette = p;
  HPALETTE old = SelectPalette(dc, p, FALSE);
  UINT n = RealizePalette(dc);
  // The old palette is selected back without being realised, so the system palette keeps the
  // mapping just made.
  if (old) SelectPalette(dc, old, FALSE);
  return n == GDI_ERROR ? 0 : n;
}

// Also forgets the screen depth, so the next palette request measures it again. Handles stored in
// contexts are not cleared here; PalUnrealize does that.
void ClrDeleteDisplayPalettes() {
  for (HPALETTE& p : g_palettes) {
    if (p) DeleteObject(p);
    p = nullptr;
  }
  g_screenDepth = -1;
}

void ClrRecreateDisplayPalettes() {
  // Each row is {variant, correct, proof} for the same index in g_palettes, and must match the
  // choices in ClrCmsGetDisplayPalette. Palettes not built yet are left to be made on demand.
  const int args[4][3] = {{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
  for (int i = 0; i < 4; ++i)
    if (g_palettes[i]) {
      DeleteObject(g_palettes[i]);
      g_palettes[i] = ClrCmsCreateDisplayPalette(args[i][0], args[i][1], args[i][2]);
    }
}

// The first call picks a palette by the transform set; later calls realise the one already held. A
// null dc borrows the screen's. Returns the number of entries mapped, 0 on failure.
UINT PalRealize(PaletteContext* context, HDC dc) {
  if (!context) return 0;
  HDC screen = nullptr;
  if (!dc) dc = screen = GetDC(nullptr);
  UINT n = 0;
  if (context->realised) {
    if (context->logicalPalette && dc) {
      HPALETTE old = SelectPalette(dc, context->logicalPalette, FALSE);
      UINT r = RealizePalette(dc);
      n = r == GDI_ERROR ? 0 : r;
      if (old) SelectPalette(dc, old, FALSE);
    }
  } else {
    HPALETTE p = nullptr;
    n = dc ? ClrCmsRealizeDisplayPalette(dc, context->transformSet, &p) : 0;
    context->logicalPalette = p;
    context->palettePresent = p != nullptr;
  }
  // Set even when no palette was found, so that a screen without one is not tried again until
  // PalUnrealize.
  context->realised = 1;
  ClrRasterSetDisplayPalette(context->displayRecord, context->logicalPalette);
  if (screen) ReleaseDC(nullptr, screen);
  return n;
}

// Realises on first use, then selects the palette and returns the one it replaced, for the caller
// to select back.
HPALETTE PalManagedSelect(PaletteContext* context, HDC dc) {
  if (!context) return nullptr;
  if (!context->realised) PalRealize(context, dc);
  // Value 3 is restored only where 6 was in force, so that a halftone setting made elsewhere
  // survives.
  if (context->halftone)
    ClrRasterSetDisplayHalftone(context->displayRecord, 6);
  else if (ClrRasterGetDisplayHalftone(context->displayRecord) == 6)
    ClrRasterSetDisplayHalftone(context->displayRecord, 3);
  if (!context->logicalPalette || !dc) return nullptr;
  return SelectPalette(dc, context->logicalPalette, FALSE);
}

// Hands the palette back without deleting it, because it may be one of the shared cached ones.
HPALETTE PalUnrealize(PaletteContext* context) {
  if (!context) return nullptr;
  HPALETTE p = context->realised ? context->logicalPalette : nullptr;
  context->realised = 0;
  context->logicalPalette = nullptr;
  context->palettePresent = 0;
  ClrRasterSetDisplayPalette(context->displayRecord, nullptr);
  return p;
}

HPALETTE PalSetDevicePalette(PaletteContext* context, HPALETTE palette, BOOL flag, BOOL flag2) {
  if (!context) return nullptr;
  HPALETTE previous = context->realised ? context->logicalPalette : nullptr;
  context->realised = 1;
  context->logicalPalette = palette;
  // `flag` wins when it is set. With flag2 alone the palette counts as present if it is not null;
  // with neither it counts as absent.
  context->palettePresent = flag2 && !flag ? palette != nullptr : flag;
  ClrRasterSetDisplayPalette(context->displayRecord, palette);
  return previous;
}

HPALETTE PalGetLogicalPalette(PaletteContext* context) {
  return context && context->realised ? context->logicalPalette : nullptr;
}

int PalCalibrationCaps(PaletteContext* context) { return context && context->transformSet ? 15 : 0; }
int PalGetCalibration(PaletteContext* context) { return context ? context->calibration : 0; }

int PalSetCalibration(PaletteContext* context, int options) {
  if (!context) return 0;
  int caps = PalCalibrationCaps(context);
  // Unless one of the two lowest bits is set, everything is dropped: options 4 become 0, while 5
  // stays 5. A context without a transform set has caps 0 and so always ends at 0.
  options = (options & 3 & caps) ? options & caps : 0;
  ClrTransformSet* set = context->transformSet;
  if (set) {
    // Tables take precedence when both the table and the kit bit are set.
    int m = options & CLR_CAL_TABLES ? CLR_SLOT_TABLES : options & CLR_CAL_KIT ? CLR_SLOT_KIT : CLR_SLOT_OFF;
    if (options & CLR_CAL_PROOF) {
      set->proof = 1;
      for (int slot : {4, 5, 11, 12, 21, 22}) ClrTransformSetSlot(set, slot, m);
    } else {
      set->proof = 0;
      for (int slot : {4, 5, 11, 12}) ClrTransformSetSlot(set, slot, CLR_SLOT_OFF);
    }
    for (int slot : {1, 23, 24, 2, 3, 6, 7, 8, 21, 9, 10, 13, 14, 15, 22}) ClrTransformSetSlot(set, slot, m);
    set->gamut = options & 3 ? (options & CLR_CAL_GAMUT ? 1 : 0) : 0;
    if (context->displayRecord) ClrRasterSetDisplayTransformSet(context->displayRecord, set);
  }
  context->calibration = options;
  // The current palette was chosen for the old settings. Dropping it makes the next PalRealize
  // choose again, and the posted message prompts the owner window to do so after this call has
  // returned.
  PalUnrealize(context);
  if (context->owner) PostMessageA(context->owner, WM_QUERYNEWPALETTE, 0, 0);
  return options;
}

BOOL PalIsPaletteDisplay() {
  HDC screen = GetDC(nullptr);
  if (!screen) return FALSE;
  BOOL result = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) &&
                GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL) <= 8;
  ReleaseDC(nullptr, screen);
  return result;
}

// ---------------------------------------------------------------------------
// The device brush

namespace {

// The pixels of the 8 by 8 brush. Each byte is an index into the pattern's 64-entry colour table,
// and so serves as that pixel's dither threshold.
const BYTE kBayer[64] = {0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
                         6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
                         49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

void Put16(BYTE* p, unsigned v) { p[0] = (BYTE)v, p[1] = (BYTE)(v >> 8); }
void Put32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (BYTE)(v >> (8 * i));
}

// The threshold count of value v between `levels` levels, and the lower level.
unsigned Count(unsigned v, unsigned levels, unsigned* lo) {
  *lo = (levels - 1) * v / 255;
  // The top level has no level above it to mix with. This also keeps a single level from dividing
  // by zero below.
  if (levels - *lo == 1) return 0;
  unsigned vlo = *lo * 255 / (levels - 1), vhi = (*lo + 1) * 255 / (levels - 1);
  // Number of the 64 pixels that take the upper level. For v = 128 and 6 levels the lower level is
  // 2, spanning 102 to 153, so (128 - 102) * 64 / 51 gives 32.
  return (v - vlo) * 64 / (vhi - vlo);
}

}  // namespace

// Returns 0 for a device without a usable palette or with fewer than 32 entries. Sizes above 15998
// are reported as 16000.
int ClrPaletteDeviceSize(HDC dc) {
  if (!dc || !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return 0;
  int size = GetDeviceCaps(dc, SIZEPALETTE);
  if (4 * (int64_t)size + 8 > 64000) size = 16000;
  return size < 32 ? 0 : size;
}

BOOL ClrPaletteLevels(HDC dc, int* levels, int* greyLevels) {
  int size = ClrPaletteDeviceSize(dc);
  if (size == 0) {
    *levels = *greyLevels = 0;
    return FALSE;
  }
  // 20 entries are set aside, the largest cube that fits holds the colours and the rest hold
  // greys. A size of 256 leaves 236: 6 levels a channel use 216 and 20 greys remain. The minimum
  // size of 32 still gives 2 levels.
  int n = (int)std::pow((double)(size - 20), 1.0 / 3.0);
  unsigned g = (unsigned)(size - 20 - n * n * n);
  *levels = n;
  *greyLevels = g > 256 ? 256 : (int)g;
  return TRUE;
}

// Builds a packed 8 by 8 DIB that mixes the two nearest levels of each channel. Returns FALSE
// without a palette device, or for a grey when no grey levels exist.
BOOL ClrDitherPattern(HDC dc, COLORREF c, BYTE pattern[236]) {
  int n, g;
  if (!ClrPaletteLevels(dc, &n, &g)) return FALSE;
  unsigned r = GetRValue(c), gr = GetGValue(c), b = GetBValue(c);
  unsigned entries[64] = {};
  if (r == gr && gr == b) {
    if (g == 0) return FALSE;
    unsigned lo;
    unsigned count = Count(r, (unsigned)g, &lo);
    // Greys follow the cube in the palette. With 6 levels and 20 greys, value 128 has lower grey 9
    // and count 36, so 36 entries are 216 + 10 = 226 and the other 28 are 225.
    for (unsigned i = 0; i < 64; ++i) entries[i] = (i < count ? lo + 1 : lo) + (unsigned)(n * n * n);
  } else {
    for (unsigned v : {r, gr, b}) {
      unsigned lo;
      unsigned count = Count(v, (unsigned)n, &lo);
      // Red, green and blue become digits of a base-n index, red highest. For (255, 128, 0) with n
      // = 6, entries below 32 get (5 * 6 + 3) * 6 + 0 = 198 and the rest 192.
      for (unsigned i = 0; i < 64; ++i) entries[i] = entries[i] * n + (i < count ? lo + 1 : lo);
    }
  }
  std::memset(pattern, 0, 236);
  // The BITMAPINFOHEADER is written field by field: 40 bytes, 8 by 8 pixels, 1 plane, 8 bits, 64
  // colours. The 64 two-byte indices follow, so the pixels start at 40 + 128 = 168 and end at 232;
  // the last four bytes stay zero.
  Put32(pattern, 40);
  Put32(pattern + 4, 8);
  Put32(pattern + 8, 8);
  Put16(pattern + 12, 1);
  Put16(pattern + 14, 8);
  Put32(pattern + 32, 64);
  Put32(pattern + 36, 64);
  for (int i = 0; i < 64; ++i) Put16(pattern + 40 + 2 * i, entries[i]);
  std::memcpy(pattern + 168, kBayer, 64);
  return TRUE;
}

// Returns a new brush, or null for mode 1 and when memory runs out. Mode 2 asks for a
// palette-relative colour and is never dithered.
HBRUSH ClrCreateDeviceBrush(PaletteContext* context, HDC dc, const ColourRecord* colour, int mode) {
  if (mode == 1) return nullptr;
  // RGB black and any CMYK colour with 100% black bypass the conversion, so that correction cannot
  // turn them into a dark tint.
  if ((colour->model == CLR_MODEL_RGB && colour->c[0] == 0 && colour->c[1] == 0 && colour->c[2] == 0) ||
      (colour->model == CLR_MODEL_CMYK && colour->c[3] == 100))
    return CreateSolidBrush(RGB(0, 0, 0));
  COLORREF c = ClrToDeviceColorRef(context, dc, colour, mode == 2);
  bool halftone = context && context->halftone;
  bool solid = (c & 0xFFFFFF) == 0xFFFFFF && PalGetCalibration(context) == 0;
  int technology = dc ? GetDeviceCaps(dc, TECHNOLOGY) : DT_RASDISPLAY;
  auto pure = [](unsigned v) { return v == 0 || v == 255; };
  BYTE pattern[236];
  // Dithering is for uncorrelated in-between colours on a raster display only. A colour whose
  // channels are all 0 or 255 falls exactly on the outer levels and needs no mixing; without a
  // palette device ClrDitherPattern fails and a solid brush results.
  if (!solid && !(c & kClrPaletteRelative) && mode != 2 && technology == DT_RASDISPLAY && !halftone &&
      !(pure(GetRValue(c)) && pure(GetGValue(c)) && pure(GetBValue(c))) && ClrDitherPattern(dc, c, pattern)) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof pattern);
    if (!memory) return nullptr;
    void* bytes = GlobalLock(memory);
    std::memcpy(bytes, pattern, sizeof pattern);
    // DIB_PAL_COLORS makes GDI read the colour table as 16-bit indices into the DC's palette,
    // which is the form ClrDitherPattern writes.
    HBRUSH brush = CreateDIBPatternBrushPt(bytes, DIB_PAL_COLORS);
    GlobalUnlock(memory);
    GlobalFree(memory);
    return brush;
  }
  // Metafiles, and halftone contexts outside mode 2, get the plain RGB value without the
  // palette-relative mark.
  if (technology == DT_METAFILE || (halftone && mode != 2)) c &= ~kClrPaletteRelative;
  return CreateSolidBrush(c);
}
