/*
 * Turns a LOGFONT request into an installed face, a style, a height and an angle, and turns a
 * chosen slot into real GDI fonts. FmSelectFont looks the name up, falls back on a role face when
 * it is unknown, and hands over to the slot selection, which calls back into FmCreateSlotFonts to
 * realise the result. The fallback table is shared state: FmResolveFallbacks must fill it, once
 * the default face is known, before an unknown name can be served. g_fmNaturalWidths decides
 * whether a font gets an explicit character width. The other functions work out the styles, sizes
 * and shifts that go with a request or a slot.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fontman/fmslot.h"
#include "fontman/type1.h"
#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/profile.h"

namespace {

// The fallback faces, by role.
enum Role { kSwissLight, kSwissRegular, kSwissBlack, kRoman, kModern, kScript, kDecorative, kRoles };

// The faces that fill the roles, from the faces this system installs: the
// DejaVu families for the Swiss, Roman and Modern roles (the light cut for
// light Swiss; DejaVu Sans has no black cut, its bold serves), the URW
// chancery face Z003 for Script, and DejaVu Sans for Decorative (the
// installed decorative faces are symbol faces).  A name not in the face
// list takes the default face.
const char* const kFallbackNames[kRoles] = {"DejaVu Sans Light", "DejaVu Sans", "DejaVu Sans", "DejaVu Serif",
                                            "DejaVu Sans Mono", "Z003", "DejaVu Sans"};

// The mask is kept beside the face so that FmSelectFont needs no record lookup for a fallback;
// face is -1 until resolved.
struct Fallback {
  int face = -1;
  DWORD mask = 0;
};

Fallback g_fallbacks[kRoles];

DWORD MaskOf(int face) {
  FmFaceRecord r;
  return FmFaceRecordAt(face, &r) ? r.styleMask : 0;
}

// The weight and italic of a style bit.
void WeightOfStyle(FM_STYLE style, LONG* weight, BYTE* italic) {
  // Upright weights sit on the even bits and their italics one bit higher, so an italic bit is
  // shifted down before the lookup: 0x2000 becomes 0x1000, which is weight 700 with italic set. No
  // weight bit at all gives 400.
  DWORD bit = style & FM_STYLE_BITS;
  *italic = (bit & FM_STYLE_ITALIC_BITS) ? 1 : 0;
  if (*italic) bit >>= 1;
  switch (bit) {
    case 0x1: *weight = 100; break;
    case 0x4: *weight = 200; break;
    case 0x10: *weight = 300; break;
    case 0x100: *weight = 500; break;
    case 0x400: *weight = 600; break;
    case 0x1000: *weight = 700; break;
    case 0x4000: *weight = 800; break;
    case 0x10000: *weight = 900; break;
    default: *weight = 400; break;
  }
}

// The best style bit of a mask for a requested weight and slant: the first
// present among w, w - 100, ... 100; 0x40 for none or another weight.
DWORD StyleForWeight(DWORD mask, int weight, bool italic) {
  // The bit formula below needs a multiple of 100 from 100 to 900; a weight such as 0 or 350 takes
  // the regular bit at once.
  if (weight < 100 || weight > 900 || weight % 100) return FM_STYLE_REGULAR;
  for (int w = weight; w >= 100; w -= 100) {
    // A request for 900 upright against mask 0x1040 tries 0x10000 and 0x4000, then returns 0x1000,
    // the 700 cut. The slant stays fixed for the whole search.
    DWORD bit = 1u << (2 * (w / 100 - 1) + (italic ? 1 : 0));
    if (mask & bit) return bit;
  }
  return FM_STYLE_REGULAR;
}

}  // namespace

bool FmResolveFallbacks() {
  for (int i = 0; i < kRoles; ++i) {
    int face = FmFindFaceExact(kFallbackNames[i]);
    // Reads g_fmDefaultFace, so start-up must have picked the default face before this runs.
    if (face < 0) face = g_fmDefaultFace;
    g_fallbacks[i].face = face;
    g_fallbacks[i].mask = MaskOf(face);
  }
  return true;
}

FM_STYLE FmStyleOfLogFont(const LOGFONTA* font) {
  if (!font) return 0;
  // Weight 0 means "no preference" in a LOGFONT and counts as 400.
  int weight = font->lfWeight == 0 ? 400 : font->lfWeight;
  FM_STYLE style = FmStyleBitOfWeight(weight, font->lfItalic != 0);
  if (font->lfUnderline) style |= FM_UNDERLINE;
  if (font->lfStrikeOut) style |= FM_STRIKEOUT;
  return style;
}

// Applies the case reduction first and the position reduction second, so a size of 100 with both
// goes to 80 and then to 40. Integer division could reach zero (1 * 8 / 10), so both steps hold
// the result at 1 or more.
BOOL FmStyleSize(FM_STYLE style, int size, int* result) {
  if (!result) return FALSE;
  int r = size;
  if (FM_CASE(style) == 1) {
    r = r * 8 / 10;
    if (r < 1) r = 1;
  }
  if (FM_POSITION(style) == 1 || FM_POSITION(style) == 2) {
    r = r * 5 / 10;
    if (r < 1) r = 1;
  }
  *result = r;
  return TRUE;
}

int FmAdjustSizeForStyle(FM_STYLE style, int size) {
  int r = size;
  FmStyleSize(style, size, &r);
  return r;
}

BOOL FmGetEffectiveSize(FontHandle handle, int* result, BOOL scaled) {
  FontSlot* s = FmSlotOf(handle);
  // On an invalid handle *result is left untouched, so callers must check the return value.
  if (!s || !result) return FALSE;
  return FmStyleSize(s->style, scaled ? s->scaledHeight : s->requestedHeight, result);
}

BOOL FmGetEffectiveHeight(FontHandle handle, int* result) { return FmGetEffectiveSize(handle, result, FALSE); }

BOOL FmGetFontVector(FontHandle handle, LONG* shift) {
  FontSlot* s = FmSlotOf(handle);
  if (!s || !shift) return FALSE;
  shift[0] = s->shiftX;
  shift[1] = s->shiftY;
  return TRUE;
}

FontHandle FmSelectDefaultFont(DrawSurface* surface, int height, const XfMatrix* transform, int angle, BOOL exact) {
  return FmSelectFace(surface, g_fmDefaultFace, g_fmDefaultStyle, height, transform, angle, exact);
}

int FmScaleHeight(int height, const XfMatrix* transform) {
  if (height == 0) return 0;
  // Held at the largest height a slot holds (also for the most negative
  // height and for scales that would carry it past int).
  const double h = std::fabs(static_cast<double>(height));
  double k = 1;
  if (transform) {
    LONG angle;
    float scale;
    // A similarity may report a negative scale, hence the fabs; other transforms count with their
    // largest scale. Height -15 at scale 0.5 gives 7.5 + 0.5 and so 8.
    k = XfGetSimilarity(transform, &angle, &scale) ? std::fabs(scale) : XfGetMaxScale(transform);
  }
  const double v = h * k + 0.5;
  return v < kFmMaxHeight ? static_cast<int>(v) : kFmMaxHeight;  // NaN too
}

FontHandle FmSelectFont(DrawSurface* surface, LOGFONTA* request, BOOL exact) {
  if (!request) return 0;
  char name[LF_FACESIZE + 1] = {};
  // lfFaceName may fill its whole array without a terminator; the extra zero byte in name ends the
  // string.
  std::memcpy(name, request->lfFaceName, LF_FACESIZE);
  char substitute[LF_FACESIZE] = {};
  GetProfileStringA("FontSubstitutes", name, "", substitute, sizeof substitute);
  if (substitute[0]) {
    // The substitute goes into the caller's own request, so the LOGFONT passed on below names it
    // too. The field is cleared first because slots compare LOGFONTs byte for byte, including what
    // follows the name.
    std::memset(request->lfFaceName, 0, LF_FACESIZE);
    std::strncpy(request->lfFaceName, substitute, LF_FACESIZE - 1);
    std::memcpy(name, request->lfFaceName, LF_FACESIZE);
  }
  int face = FmFindFaceExact(name);
  DWORD mask = 0;
  int weight = request->lfWeight;
  if (face >= 0) {
    mask = MaskOf(face);
  } else {
    Role role;
    switch (request->lfPitchAndFamily & 0xF0) {
      case FF_ROMAN: role = kRoman; break;
      case FF_MODERN: role = kModern; break;
      case FF_SCRIPT: role = kScript; break;
      case FF_DECORATIVE: role = kDecorative; break;
      // For Swiss the weight helps to choose the face. Weight 300 takes the light role and goes on
      // as 400, so the style search in that face starts at the regular bit; 600 takes the regular
      // role and keeps its weight.
      case FF_SWISS:
        if (weight == 0) role = kSwissRegular, weight = 400;
        else if (weight <= 300) role = kSwissLight, weight = 400;
        else if (weight >= 800) role = kSwissBlack, weight = 400;
        else role = kSwissRegular;
        break;
      default: role = kSwissRegular, weight = 400; break;
    }
    face = g_fallbacks[role].face;
    mask = g_fallbacks[role].mask;
  }
  FM_STYLE style = StyleForWeight(mask, weight, request->lfItalic != 0);
  if (request->lfUnderline) style |= FM_UNDERLINE;
  if (request->lfStrikeOut) style |= FM_STRIKEOUT;
  int height = std::abs(request->lfHeight);
  int angle = 360000000 - request->lfEscapement;
  // A listed name is realised from its face record, so no LOGFONT goes along. For an unlisted name
  // the request is attached, and FmCreateSlotFonts asks GDI for the requested name itself; the
  // fallback face supplies the record and the style.
  if (FmFindFaceExact(name) >= 0) return FmSelectFace(surface, face, style, height, &g_fmIdentity, angle, exact);
  return FmSelectFaceEx(surface, &face, style, height, &g_fmIdentity, angle, exact, request, FALSE, FALSE);
}

bool FmCreateSlotFonts(FontSlot* s, const LOGFONTA* font) {
  LOGFONTA lf{};
  FmFaceRecord face{};
  bool type1 = false;
  if (font) {
    // The request's own face, weight, slant and family, realised at the
    // slot's device height and escapement (the request holds them in the
    // caller's units).
    lf = *font;
    lf.lfHeight = -s->deviceHeight;
    lf.lfWidth = 0;
    lf.lfEscapement = lf.lfOrientation = static_cast<LONG>(s->escapement * 0.000001 * 10);
  } else {
    if (!FmFaceRecordAt(s->faceIndex, &face)) return false;
    WeightOfStyle(s->style, &lf.lfWeight, &lf.lfItalic);
    // The slot's escapement is in millionths of a degree, GDI's in tenths: 90000000 becomes 900.
    lf.lfEscapement = lf.lfOrientation = static_cast<LONG>(s->escapement * 0.000001 * 10);
    lf.lfHeight = -s->deviceHeight;
    lf.lfCharSet = (face.flags & FM_FR_SYMBOL) ? SYMBOL_CHARSET : (face.flags & FM_FR_FAREAST) ? 128 : ANSI_CHARSET;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH;
    std::memcpy(lf.lfFaceName, face.name, sizeof lf.lfFaceName);
    type1 = face.kind == FM_KIND_TYPE1;
  }
  // With natural widths off, the font is measured once and its average width written into lfWidth,
  // scaled to the device height. For height 20, average width 9, cell height 24 and internal
  // leading 4 this is 20 * 9 / (24 - 4) = 9.
  if (!g_fmNaturalWidths) {
    HFONT probe = CreateFontIndirectA(&lf);
    HDC ic = probe ? CreateICA("DISPLAY", nullptr, nullptr, nullptr) : nullptr;
    TEXTMETRICA tm{};
    bool ok = false;
    if (ic) {
      HGDIOBJ old = SelectObject(ic, probe);
      ok = GetTextMetricsA(ic, &tm) != 0;
      // The probe must be out of the context before it can be deleted.
      SelectObject(ic, old);
    }
    if (probe) DeleteObject(probe);
    if (ic) DeleteDC(ic);
    if (!ok || tm.tmHeight - tm.tmInternalLeading <= 0) return false;
    lf.lfWidth = MulDiv(s->deviceHeight, tm.tmAveCharWidth, tm.tmHeight - tm.tmInternalLeading);
  }
  s->slotFont = CreateFontIndirectA(&lf);
  s->outlineFont = s->slotFont ? CreateFontIndirectA(&lf) : nullptr;
  // The slot ends up with both fonts or with neither, so a failed call leaves no half-made pair
  // behind.
  if (!s->slotFont || !s->outlineFont) {
    if (s->slotFont) DeleteObject(s->slotFont);
    s->slotFont = s->outlineFont = nullptr;
    return false;
  }
  if (type1) {
    LOGFONTA small = lf;
    small.lfHeight = -1;
    small.lfWidth = 0;
    s->type1Font = CreateFontIndirectA(&small);
    FmAtmForceCreate();
    FmAtmForceExactWidth();
  }
  // Needs s->surface to be set already. The font displaced here is not saved, so the caller must
  // have recorded the previous one.
  SelectObject(s->surface->hdc, s->slotFont);
  return true;
}

// Returns a font that does not depend on a slot, selected into the surface and left to the caller
// to delete. It selects the face briefly, reads back the LOGFONT of the realised font and creates
// a second font from it. Natural widths are off meanwhile, so that a newly realised font carries
// an explicit width, and are switched on again on success and failure alike.
HFONT FmCreateGdiFont(DrawSurface* surface, int faceIndex, FM_STYLE style, int height, int angle) {
  if (!surface) return nullptr;
  g_fmNaturalWidths = 0;
  HFONT result = nullptr;
  FontHandle h = FmSelectFace(surface, faceIndex, style, height, &g_fmIdentity, angle, FALSE);
  if (h) {
    // Selecting a stock font is the way to learn the current one; the next line puts it back.
    HGDIOBJ slotFont = SelectObject(surface->hdc, GetStockObject(SYSTEM_FONT));
    SelectObject(surface->hdc, slotFont);
    LOGFONTA lf{};
    if (GetObjectA(slotFont, sizeof lf, &lf) == static_cast<int>(sizeof lf)) result = CreateFontIndirectA(&lf);
    // The slot is released before the result is selected, because the release puts the surface's
    // earlier font back.
    FmReleaseFont(h);
  }
  g_fmNaturalWidths = 1;
  if (result) SelectObject(surface->hdc, result);
  return result;
}
