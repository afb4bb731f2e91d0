/*
 * Keeps a fixed table of font slots and hands out handles to them, a handle being the slot's index
 * plus one. A selection first looks for a slot made for the same request, otherwise takes over the
 * least recently released one, and then realises its GDI fonts in the surface's context. A release
 * gives the GDI objects back but leaves the description and metrics in place, so that a repeated
 * request can pick the slot up again. A slot may also hold a registered LOGFONT, which callers
 * name by a negative face number, -1 for the first slot. FmStartupEx must succeed before anything
 * can be selected; starts are counted, and the last FmShutdown clears the table.
 */
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fontman/fmcache.h"
#include "fontman/fmglyphs.h"
#include "fontman/fmmatch.h"
#include "fontman/fmslot.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/fileapi.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"

// While 0, FmCreateSlotFonts computes an explicit character width. Start-up leaves it at 1, and
// FmCreateGdiFont clears it for the length of its own call.
int g_fmNaturalWidths = 0;
// Stands in for a null transform and is set by FmStartupEx.
XfMatrix g_fmIdentity;

namespace {

// Angles here are in millionths of a degree.
const LONG kFullTurn = 360000000;
const UINT kTextCaption = 25118, kTextNoFaces = 25119, kTextNoDefault = 25120, kTextNoFolder = 25121;

// refs counts the starts not yet matched by a shutdown; counter is the last stamp given to a slot
// and so orders the slots by age.
struct Module {
  int refs = 0;
  DWORD counter = 0;
  FontSlot slots[FM_SLOT_COUNT];
  BtnImageCache buttonCache = 0;
};

// Built on first use, so it does not depend on the order in which static objects are initialised.
Module& M() {
  static Module m;
  return m;
}

// A task-modal box with a text and a caption of the resource library;
// nothing when either is missing.
void ShowBox(UINT text, UINT type) {
  char body[65] = {}, caption[32] = {};
  RtLoadResourceText(text, body, sizeof body);
  RtLoadResourceText(kTextCaption, caption, sizeof caption);
  if (body[0] && caption[0]) MessageBoxA(nullptr, body, caption, type | MB_TASKMODAL);
}

// Brings an angle into 0 up to, but not including, a full turn. The remainder keeps the sign of
// its operand, so -90000000 needs the added turn to become 270000000.
LONG NormalAngle(LONG angle) {
  LONG a = angle % kFullTurn;
  return a < 0 ? a + kFullTurn : a;
}

// Compares two transforms without their translations, working on copies. The translation does not
// affect the font itself; a reused slot simply takes over the new one.
bool SameLinear(const XfMatrix& a, const XfMatrix& b) {
  XfMatrix x = a, y = b;
  XfSetTranslation(&x, 0, 0);
  XfSetTranslation(&y, 0, 0);
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// Takes the least recently released slot (free slots have stamp 0); -1 when
// every slot is in use.
int TakeSlot() {
  Module& m = M();
  int best = -1;
  for (int i = 0; i < FM_SLOT_COUNT; ++i) {
    const FontSlot& s = m.slots[i];
    if ((s.flags & FM_SF_INUSE) || s.stamp == 0xFFFFFFFFu) continue;
    // The strict comparison lets the lowest index win among equal stamps. A slot that merely holds
    // a registered LOGFONT is not in use, so it can be taken as well, and its negative face number
    // then stops resolving.
    if (best < 0 || s.stamp < m.slots[best].stamp) best = i;
  }
  if (best < 0) return -1;
  // The caches go first, since zeroing the slot would lose their handles.
  FmSlotFreeCaches(&m.slots[best]);
  std::memset(&m.slots[best], 0, sizeof(FontSlot));
  return best;
}

void ReadMapping(DrawSurface* surface, LONG* we, LONG* ve, LONG* wo, LONG* vo) {
  SIZE s;
  POINT p;
  SurfGetWindowExt(surface, &s);
  we[0] = s.cx, we[1] = s.cy;
  SurfGetViewportExt(surface, &s);
  ve[0] = s.cx, ve[1] = s.cy;
  SurfGetWindowOrg(surface, &p);
  wo[0] = p.x, wo[1] = p.y;
  SurfGetViewportOrg(surface, &p);
  vo[0] = p.x, vo[1] = p.y;
}

// Gives back the GDI objects of a realised slot.
void UnrealiseSlot(FontSlot* s) {
  if (s->kind == FM_KIND_TYPE1 && s->type1Font) DeleteObject(s->type1Font);
  s->type1Font = nullptr;
  if (s->surface && s->slotFont) {
    // Put the previous font back only while this slot's font is the one
    // selected: another slot on the same context may have selected its own
    // since, and then inherits this slot's previous font instead.
    HDC dc = s->surface->hdc;
    // Selecting a stock font reveals the current one, which the next line puts back.
    HGDIOBJ current = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SelectObject(dc, current);
    if (current == s->slotFont) {
      SelectObject(dc, s->prevFont ? static_cast<HGDIOBJ>(s->prevFont) : GetStockObject(SYSTEM_FONT));
    } else {
      // If A was selected and then B over it, B remembers A's font. Releasing A first hands A's
      // own previous font to B, so B does not later restore a deleted font.
      for (FontSlot& other : M().slots)
        if (&other != s && other.surface && other.surface->hdc == dc && other.prevFont == s->slotFont)
          other.prevFont = s->prevFont;
    }
  }
  // Deleting comes after the deselection above, because a font still selected into a context
  // cannot be deleted.
  if (s->slotFont) DeleteObject(s->slotFont);
  s->slotFont = s->prevFont = nullptr;
  if (s->outlineFont) DeleteObject(s->outlineFont);
  s->outlineFont = nullptr;
  // A display slot deletes the context made for it; otherwise the surface belongs to the caller
  // and just the pointer is dropped.
  if ((s->flags & FM_SF_OWNDC) && s->surface) SurfDelete(s->surface);
  s->surface = nullptr;
}

}  // namespace

FontSlot* FmSlotAt(int index) { return index >= 0 && index < FM_SLOT_COUNT ? &M().slots[index] : nullptr; }

FontSlot* FmSlotOf(FontHandle handle) {
  if (handle < 1 || handle > FM_SLOT_COUNT) return nullptr;
  FontSlot* s = &M().slots[handle - 1];
  return (s->flags & FM_SF_INUSE) ? s : nullptr;
}

int FmSlotIndex(const FontSlot* slot) { return static_cast<int>(slot - M().slots); }

// Makes a slot the newest, which puts it last in line for TakeSlot. With the counter at 7, a slot
// stamped 3 becomes 8, while one stamped 7 already is the newest and stays.
void FmMarkSlotUsed(int index) {
  Module& m = M();
  FontSlot& s = m.slots[index];
  if (s.stamp == m.counter && s.stamp != 0) return;
  s.stamp = ++m.counter;
  // Before the counter can wrap, all stamps return to 0 and the ordering starts afresh; TakeSlot
  // skips the value 0xFFFFFFFF.
  if (m.counter == 0xFFFFFFFFu) {
    for (FontSlot& t : m.slots) t.stamp = 0;
    m.counter = 1;
  }
}

// Handles are zeroed as they are freed, so a second call on the same slot does nothing.
void FmSlotFreeCaches(FontSlot* s) {
  if (s->kernTable) HmFree(s->kernTable);
  s->kernTable = 0;
  s->kernPairs = nullptr;
  s->kernCount = 0;
  for (HmHandle& h : s->glyphCopies) {
    if (h) HmFree(h);
    h = 0;
  }
}

bool FmSlotsAllFree() {
  for (const FontSlot& s : M().slots)
    if (s.flags & FM_SF_INUSE) return false;
  return true;
}

// This also forgets registered LOGFONT faces and released slots that could have been reused, since
// neither kind is in use.
void FmSlotsZeroUnused() {
  for (FontSlot& s : M().slots) {
    if (s.flags & FM_SF_INUSE) continue;
    FmSlotFreeCaches(&s);
    std::memset(&s, 0, sizeof s);
  }
}

// The negative faceIndex tells a registered slot from one that was realised from a LOGFONT, which
// stores an installed face. The comparison covers the whole structure, including the bytes after
// the name's terminator, so callers should zero those.
int FmFindSlotFace(const LOGFONTA* font) {
  for (int i = 0; i < FM_SLOT_COUNT; ++i) {
    const FontSlot& s = M().slots[i];
    if ((s.flags & FM_SF_LOGFONT) && s.faceIndex == -(i + 1) && std::memcmp(&s.logFont, font, sizeof(LOGFONTA)) == 0)
      return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Start-up and shut-down

BOOL FmIsRunning() { return M().refs > 0; }

BOOL FmStartup() {
  DrawSurface* screen = SurfCreateForWindow(nullptr);
  if (!screen) return FALSE;
  BOOL ok = FmStartupEx(screen, 0);
  SurfReleaseForWindow(nullptr, screen);
  return ok;
}

namespace {
struct DefaultScan {
  int face = -1;
  DWORD style = 0;
};
// Stops at the first face that is not a symbol face and has a style bit up to 0x10000, and takes
// its lowest bit. Mask 0x1040 therefore gives 0x40, not 0x1000.
BOOL PickDefault(const FaceInfo* info, void* user) {
  auto* d = static_cast<DefaultScan*>(user);
  if (info->flags & FM_FI_SYMBOL) return TRUE;
  for (DWORD bit = 0x1; bit <= 0x10000; bit <<= 1) {
    if (info->styleMask & bit) {
      d->face = info->faceIndex;
      d->style = bit;
      return FALSE;
    }
  }
  return TRUE;
}
}  // namespace

BOOL FmStartupEx(DrawSurface* surface, int option) {
  Module& m = M();
  // Later starts just raise the count; their surface and option are ignored.
  if (m.refs++ > 0) return TRUE;
  m.counter = 0;
  if (!surface || !HmInit()) {
    // Nothing was started: the count must not claim otherwise.
    m.refs = 0;
    return FALSE;
  }
  char dir[260] = {};
  CfgGetFontsDir(dir, sizeof dir);
  size_t n = std::strlen(dir);
  // Drops one trailing separator, but leaves a path that is a lone separator as it is. A missing
  // folder merely brings up a message, and start-up goes on.
  if (n > 1 && (dir[n - 1] == '\\' || dir[n - 1] == '/')) dir[n - 1] = 0;
  DWORD attributes = GetFileAttributesA(dir);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    ShowBox(kTextNoFolder, MB_ICONINFORMATION);

  std::memset(m.slots, 0, sizeof m.slots);
  XfSetIdentity(&g_fmIdentity);

  FmFacesClear(dir);
  bool listed = FmFacesEnumerate(surface->hdc, option);
  FmFacesReadOptimization();
  // The call stands before the && so that Type 1 faces are added even when the enumeration failed.
  listed = FmFacesAddType1(surface->hdc) && listed;

  BOOL result = FALSE;
  if (FmGetTextFaceCount() > 0) {
    DefaultScan pick;
    FmForEachFace(PickDefault, &pick, FALSE);
    g_fmDefaultFace = pick.face;
    g_fmDefaultStyle = pick.face >= 0 ? pick.style : FM_STYLE_REGULAR;
    if (pick.face >= 0) {
      FmMatchSetDefault();
    } else {
      ShowBox(kTextNoDefault, MB_ICONEXCLAMATION);
    }
    if (listed) {
      bool cache = FmGlyphCacheAlloc() != 0;
      // The fallbacks need g_fmDefaultFace, which was set above.
      result = cache && FmResolveFallbacks() ? TRUE : FALSE;
    }
    m.buttonCache = BtnInit(RtResourceInstance());
  } else {
    ShowBox(kTextNoFaces, MB_ICONEXCLAMATION);
  }
  g_fmNaturalWidths = 1;
  // The count is 1 at this point, so this shutdown is the last one and undoes whatever was
  // started.
  if (!result) FmShutdown();
  return result;
}

// Extra calls without a matching start do nothing and return TRUE. Everything is torn down when
// the count reaches zero.
BOOL FmShutdown() {
  Module& m = M();
  if (m.refs <= 0) {
    m.refs = 0;
    return TRUE;
  }
  if (--m.refs > 0) return TRUE;
  bool ok = true;
  if (FmGetFaceCount() > 0) {
    ok = FmFacesFree();
    for (FontSlot& s : m.slots) {
      // A display-mode slot owns its context and fonts; give them back.
      if ((s.flags & FM_SF_INUSE) && (s.flags & FM_SF_OWNDC)) UnrealiseSlot(&s);
      FmSlotFreeCaches(&s);
    }
    std::memset(m.slots, 0, sizeof m.slots);
    FmMatchClose();
    if (!FmGlyphCacheFree()) ok = false;
    FmGlyphWorkFree();
  } else {
    FmFacesFree();
  }
  if (m.buttonCache) BtnExit(m.buttonCache);
  m.buttonCache = 0;
  g_fmDefaultFace = -1;
  // Comes after the slot caches are freed, because those go back through HmFree.
  HmExit();
  return ok ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Selection

FontHandle FmSelectFace(DrawSurface* surface, int faceIndex, FM_STYLE style, int height, const XfMatrix* transform,
                        int angle, BOOL exact) {
  // A local copy, because FmSelectFaceEx writes the face it settled on through the pointer.
  int face = faceIndex;
  return FmSelectFaceEx(surface, &face, style, height, transform, angle, exact, nullptr, FALSE, FALSE);
}

// Returns a handle, or 0 on failure. *faceIndex is both input and output and may come back as the
// default face. A null surface means display mode, where the slot owns its context and can be
// shared by several users. With registerFace and a LOGFONT nothing is selected: the result is the
// negative number in *faceIndex and the return is 0 even on success.
FontHandle FmSelectFaceEx(DrawSurface* surface, int* faceIndex, FM_STYLE style, int height,
                          const XfMatrix* transform, int angle, BOOL exact, const LOGFONTA* font,
                          BOOL registerFace, BOOL linkedCall) {
  Module& m = M();
  if (m.refs <= 0 || !faceIndex) return 0;
  // 1. Small capitals take a second, reduced font.
  FontHandle linked = 0;
  if (FM_CASE(style) == 3) style &= ~FM_CASE_SMALLCAPS;
  if (FM_CASE(style) == 1 && !linkedCall) {
    int face = *faceIndex;
    // linkedCall stops the recursion after one level. The reduced font is selected first, so on a
    // caller's surface the main font goes on top of it, and FmReleaseFont takes them off in the
    // opposite order.
    linked = FmSelectFaceEx(surface, &face, style, height, transform, angle, exact, font, FALSE, TRUE);
    if (!linked) return 0;
    style |= FM_CASE_SMALLCAPS;
  }
  auto fail = [&]() -> FontHandle {
    if (linked) FmReleaseFont(linked);
    return 0;
  };

  // 2-4. Mode, transform, heights.
  bool display = surface == nullptr;
  const XfMatrix& xf = transform ? *transform : g_fmIdentity;
  // INT_MIN has no positive counterpart, so it is mapped to INT_MAX before the clamp below.
  if (height < 0) height = height == INT_MIN ? INT_MAX : -height;
  if (height == 0) {
    // A zero height stands for the height that the transform makes 8000 units tall: under a plain
    // scale of 2 the box maps back to 4000 by 4000, and the smaller side is taken.
    POINT box[2] = {{0, 0}, {8000, 8000}};
    XfInverseTransformPoints(box, &xf, 2);
    LONG dx = std::labs(box[1].x - box[0].x), dy = std::labs(box[1].y - box[0].y);
    height = dx < dy ? dx : dy;
  }
  // Heights past any page are selected at the largest height a slot holds,
  // so that the scaled height, the shifts of raised and lowered text and the
  // display's window scaling stay within LONG.
  if (height > kFmMaxHeight) height = kFmMaxHeight;
  double scale;
  LONG simAngle = 0;
  float simScale = 0;
  bool similarity = XfGetSimilarity(&xf, &simAngle, &simScale) != 0;
  if (similarity) {
    scale = simScale;
    // A negative scale equals a positive one with a half turn, so -2 becomes 2 and the angle grows
    // by 180 degrees.
    if (scale < 0) {
      scale = -scale;
      simAngle += 180000000;
    }
  } else {
    scale = XfGetMaxScale(&xf);
    simAngle = 0;
  }
  LONG requestAngle = NormalAngle(angle);
  const double scaled = height * scale + 0.5;
  LONG scaledHeight = scaled < kFmMaxHeight ? static_cast<LONG>(scaled) : kFmMaxHeight;  // NaN too

  // 5. Register a LOGFONT as a slot face.
  if (font && registerFace) {
    int index = FmFindSlotFace(font);
    if (index < 0) {
      index = TakeSlot();
      if (index < 0) return fail();
      FontSlot& s = m.slots[index];
      s.logFont = *font;
      s.flags |= FM_SF_LOGFONT;
      s.faceIndex = -(index + 1);
    }
    // The slot is stamped but not marked in use, so a registration lasts until the slot is taken
    // for something else.
    FmMarkSlotUsed(index);
    *faceIndex = -(index + 1);
    if (linked) FmReleaseFont(linked);
    return 0;
  }

  // 6-7. The face.
  LOGFONTA slotFaceFont;
  if (!font && *faceIndex >= -FM_SLOT_COUNT && *faceIndex <= -1) {
    int index = -*faceIndex - 1;
    FontSlot& s = m.slots[index];
    if ((s.flags & FM_SF_LOGFONT) && s.faceIndex == *faceIndex) {
      // Copied out of the table because TakeSlot may later pick and zero this very slot while font
      // is still needed.
      slotFaceFont = s.logFont;
      font = &slotFaceFont;
      FmMarkSlotUsed(index);
    }
    *faceIndex = g_fmDefaultFace;
    style = FmAdjustStyleToFace(*faceIndex, style);
  }
  FmFaceRecord rec;
  // An unknown or unconfirmed face gives way to the default face, with the style fitted to it.
  if (*faceIndex < 0 || !FmFaceRecordAt(*faceIndex, &rec) || rec.state != FM_STATE_CONFIRMED) {
    *faceIndex = g_fmDefaultFace;
    style = FmAdjustStyleToFace(*faceIndex, style);
  }
  if (*faceIndex < 0) return fail();

  // 8. A slot made for the same request.
  LONG we[2] = {}, ve[2] = {}, wo[2] = {}, vo[2] = {};
  if (!display) ReadMapping(surface, we, ve, wo, vo);
  int found = -1;
  for (int i = 0; i < FM_SLOT_COUNT && found < 0; ++i) {
    const FontSlot& s = m.slots[i];
    // A slot in use serves one surface selection and cannot be matched again; in display mode it
    // may be shared.
    if ((s.flags & FM_SF_INUSE) && !display) continue;
    if (((s.flags & FM_SF_LOGFONT) != 0) != (font != nullptr)) continue;
    if (font && std::memcmp(&s.logFont, font, sizeof(LOGFONTA)) != 0) continue;
    // Registered slots hold a negative faceIndex, and *faceIndex is 0 or more by now, so they do
    // not match here.
    if (s.faceIndex != *faceIndex || s.style != style || s.scaledHeight != scaledHeight) continue;
    if (s.angle != requestAngle || ((s.flags & FM_SF_EXACT) != 0) != (exact != 0)) continue;
    if (!SameLinear(s.callerXf, xf)) continue;
    if (display && !(s.flags & FM_SF_OWNDC)) continue;
    // The device height was derived from the surface's mapping, so a slot fits only under the same
    // extents and origins.
    if (!display && (std::memcmp(we, s.windowExt, sizeof we) || std::memcmp(ve, s.viewportExt, sizeof ve) ||
                     std::memcmp(wo, s.windowOrg, sizeof wo) || std::memcmp(vo, s.viewportOrg, sizeof vo)))
      continue;
    if (s.stamp == 0 && s.faceIndex == 0 && s.scaledHeight == 0) continue;  // a zeroed slot
    found = i;
  }

  // 9. Otherwise a slot for reuse.
  bool reused = found >= 0;
  int index = found;
  if (!reused) {
    index = TakeSlot();
    if (index < 0) return fail();
    FontSlot& s = m.slots[index];
    if (display) s.flags |= FM_SF_OWNDC;
    if (!display) {
      std::memcpy(s.windowExt, we, sizeof we);
      std::memcpy(s.viewportExt, ve, sizeof ve);
      std::memcpy(s.windowOrg, wo, sizeof wo);
      std::memcpy(s.viewportOrg, vo, sizeof vo);
    }
  }
  FontSlot& s = m.slots[index];
  bool sharedDisplay = reused && display && (s.flags & FM_SF_INUSE);

  // 10. The surface of a display-mode slot.
  DrawSurface* target = surface;
  bool madeIC = false;
  if (display) {
    if (sharedDisplay) {
      target = s.surface;
    } else {
      // A released display slot lost its context in UnrealiseSlot, so it needs a new one even when
      // its description matched.
      target = SurfCreateIC("DISPLAY", nullptr, nullptr, nullptr);
      if (!target) return fail();
      madeIC = true;
      SurfSetMapMode(target, MM_ANISOTROPIC);
      SIZE ext;
      SurfGetWindowExt(target, &ext);
      // Tall fonts get a proportionally larger window extent: a scaled height of 20000 gives 20000
      // / 8000 + 1 = 3.
      LONG k = scaledHeight / 8000 + 1;
      SurfSetWindowExt(target, ext.cx * k, ext.cy * k, nullptr);
    }
  }

  // 11-12.
  if (reused) {
    POINT t;
    // The search ignored the translation, so it is the one part of the description to be
    // refreshed.
    XfGetTranslation(&xf, &t.x, &t.y);
    XfSetTranslation(&s.callerXf, t.x, t.y);
  } else {
    const LONG scaledOnDevice = SurfScaleY(target, scaledHeight);
    // The device height is kept within 1 to 32767, and the INT_MIN case avoids an overflow in
    // labs.
    LONG deviceHeight = scaledOnDevice == INT_MIN ? INT_MAX : std::labs(scaledOnDevice);
    if (deviceHeight > 32767) deviceHeight = 32767;
    if (deviceHeight < 1) deviceHeight = 1;
    if (font) {
      s.logFont = *font;
      s.flags |= FM_SF_LOGFONT;
    } else {
      style = FmAdjustStyleToFace(*faceIndex, style);
    }
    XfSetIdentity(&s.fontXf);
    XfRotate(&s.fontXf, requestAngle);
    XfConcat(&s.fontXf, &xf);
    XfSetTranslation(&s.fontXf, 0, 0);
    s.scale = scale;
    s.factor = scale != 0 ? 1.0 / scale : 1.0;
    // Dividing the scale out leaves rotation and distortion without the size, which the font
    // height already carries. A scale of 2 gives a factor of 0.5; a scale of 0 takes 1 to avoid
    // the division.
    XfScaleAbout(&s.fontXf, s.factor, s.factor, 0, 0);
    s.shiftX = 0;
    // For a height of 100, position 1 shifts by 50 and position 2 by -20.
    s.shiftY = FM_POSITION(style) == 1 ? height * 5 / 10 : FM_POSITION(style) == 2 ? (2 * height) / -10 : 0;
    s.deviceHeight = FmAdjustSizeForStyle(style, deviceHeight);
    s.flags &= ~(FM_SF_WIDTHS | FM_SF_KERNING | 0x40 | FM_SF_SIMILARITY | FM_SF_EXACT);
    if (similarity) s.flags |= FM_SF_SIMILARITY;
    if (exact) s.flags |= FM_SF_EXACT;
    s.faceIndex = *faceIndex;
    s.style = style;
    s.callerXf = xf;
    s.angle = requestAngle;
    s.escapement = NormalAngle(simAngle + requestAngle);
    s.scaledHeight = scaledHeight;
    s.requestedHeight = height;
    s.linked = linked;
  }

  // 13. Realise.
  if (!sharedDisplay) {
    FmFaceRecord face;
    bool ok = FmFaceRecordAt(s.faceIndex, &face) && (face.kind == FM_KIND_TYPE1 || face.kind == FM_KIND_GDI);
    if (ok) {
      // The surface must be set before FmCreateSlotFonts, which selects the new font into it.
      s.surface = target;
      if (!reused) s.kind = face.kind;
      // A reused slot keeps the kind it was made with, and the face record must still agree with
      // it.
      ok = s.kind == face.kind;
    }
    if (ok) {
      // Swapping in a stock font yields the font to restore on release; it has to happen before
      // the slot font is selected.
      s.prevFont = static_cast<HFONT>(SelectObject(target->hdc, GetStockObject(SYSTEM_FONT)));
      ok = FmCreateSlotFonts(&s, (s.flags & FM_SF_LOGFONT) ? &s.logFont : nullptr);
      if (!ok) SelectObject(target->hdc, s.prevFont);
    }
    // Metrics survive a release, so a reused slot skips the measurement.
    if (ok && !(s.flags & FM_SF_METRICS)) {
      ok = GetTextMetricsA(target->hdc, &s.tm) != 0;
      if (ok) {
        s.flags |= FM_SF_METRICS;
        double h = SurfUnscaleY(target, s.tm.tmHeight), w = SurfUnscaleX(target, s.tm.tmMaxCharWidth);
        // The diagonal of the largest character cell in the surface's units: 30 high and 40 wide
        // gives 50.
        s.extent = static_cast<LONG>(std::sqrt(h * h + w * w));
      } else {
        s.surface = target;
        UnrealiseSlot(&s);
        // UnrealiseSlot has already deleted a display slot's context, and clearing the flag
        // prevents a second deletion below.
        madeIC = false;
      }
    }
    if (!ok) {
      if (s.outlineFont || s.slotFont) UnrealiseSlot(&s);
      if (madeIC) SurfDelete(target);
      s.surface = nullptr;
      // The slot was not marked in use yet, so after this clean-up it remains free.
      s.useCount = 0;
      s.linked = 0;
      return fail();
    }
    s.slotFont = static_cast<HFONT>(SelectObject(target->hdc, GetStockObject(SYSTEM_FONT)));
    SelectObject(target->hdc, s.slotFont);
  }

  // 14.
  s.useCount = sharedDisplay ? s.useCount + 1 : 1;
  s.flags |= FM_SF_INUSE;
  if (sharedDisplay && linked) FmReleaseFont(linked);  // the shared slot keeps its own link
  FmMarkSlotUsed(index);
  return index + 1;
}

BOOL FmReleaseFont(FontHandle handle) {
  FontSlot* s = FmSlotOf(handle);
  if (!s) return FALSE;
  // The count matters for display slots alone; on a caller's surface one release ends the
  // selection.
  if (--s->useCount > 0 && (s->flags & FM_SF_OWNDC)) return TRUE;
  UnrealiseSlot(s);
  s->flags &= ~FM_SF_INUSE;
  s->useCount = 0;
  // Stamping at release is what makes TakeSlot pick the slot released longest ago.
  FmMarkSlotUsed(handle - 1);
  FontHandle linked = s->linked;
  if (linked) FmReleaseFont(linked);
  return TRUE;
}

BOOL FmClearFontFlag(FontHandle handle) {
  FontSlot* s = FmSlotOf(handle);
  if (!s) return FALSE;
  s->flags &= ~FM_SF_SIMILARITY;
  return TRUE;
}

BOOL FmGetDefaults(int* faceIndex, FM_STYLE* style) {
  if (faceIndex) *faceIndex = g_fmDefaultFace;
  if (style) *style = g_fmDefaultStyle;
  return TRUE;
}

BOOL FmGetInstalledFaceInfo(int index, FaceInfo* info);

BOOL FmGetFaceInfo(int index, FaceInfo* info) {
  if (!info) return FALSE;
  if (index >= 0) return FmGetInstalledFaceInfo(index, info);
  if (index < -FM_SLOT_COUNT) return FALSE;
  // Face number -3 is slot index 2.
  const FontSlot& s = M().slots[-index - 1];
  // The slot may have been taken for another request since, so the number must still match.
  if (!(s.flags & FM_SF_LOGFONT) || s.faceIndex != index) return FALSE;
  std::memset(info, 0, sizeof *info);
  std::memcpy(info->faceName, s.logFont.lfFaceName, sizeof info->faceName);
  info->faceName[sizeof info->faceName - 1] = 0;
  info->faceIndex = index;
  info->styleMask = FmStyleOfLogFont(&s.logFont);
  return TRUE;
}

BOOL FmGetFontFace(FontHandle handle, int* faceIndex, FM_STYLE* style) {
  FontSlot* s = FmSlotOf(handle);
  if (!s) return FALSE;
  if (s->flags & FM_SF_LOGFONT) {
    int slotFace = FmFindSlotFace(&s->logFont);
    // Reports the registered number while that registration still exists, for example -5 for slot
    // index 4, and otherwise the installed face held in the slot.
    if (faceIndex) *faceIndex = slotFace >= 0 ? -(slotFace + 1) : s->faceIndex;
    if (style) *style = FmStyleOfLogFont(&s->logFont);
  } else {
    if (faceIndex) *faceIndex = s->faceIndex;
    if (style) *style = s->style;
  }
  return TRUE;
}

// True while the font's LOGFONT is also registered as a slot face; one realised from an
// unregistered LOGFONT gives FALSE.
BOOL FmIsSubstitute(FontHandle handle) {
  FontSlot* s = FmSlotOf(handle);
  return s && (s->flags & FM_SF_LOGFONT) && FmFindSlotFace(&s->logFont) >= 0 ? TRUE : FALSE;
}

int FmReserved5(int, int, int, int, int) { return 0; }
int FmReserved3(int, int, int) { return 0; }
