// The slot table.  Private to the font manager.
#pragma once

#include "fontman/fmintern.h"
#include "fontman/fontman.h"
#include "suite/runtime/hmem.h"

#define FM_SF_INUSE 0x1
#define FM_SF_OWNDC 0x2
#define FM_SF_METRICS 0x4
#define FM_SF_WIDTHS 0x8
#define FM_SF_KERNING 0x10
#define FM_SF_KERNSORTED 0x20
#define FM_SF_SIMILARITY 0x80
#define FM_SF_EXACT 0x100
#define FM_SF_LOGFONT 0x200

// The largest requested and scaled height a slot holds (design units);
// larger requests are selected at it.
constexpr LONG kFmMaxHeight = 1 << 24;

struct FontSlot {
  DWORD flags;
  LONG useCount;
  LONG faceIndex;
  FM_STYLE style;
  DWORD kind;
  LONG deviceHeight;
  LONG extent;
  XfMatrix callerXf;
  XfMatrix fontXf;
  double scale;
  double factor;
  LONG angle;
  LONG widths[256];
  HmHandle glyphCopies[256];
  LONG kernCount;
  HmHandle kernTable;
  KERNINGPAIR* kernPairs;
  DrawSurface* surface;
  TEXTMETRICA tm;
  LONG shiftX, shiftY;
  HFONT outlineFont;
  HFONT type1Font;
  HFONT prevFont;
  HFONT slotFont;
  LOGFONTA logFont;
  LONG windowExt[2], viewportExt[2], windowOrg[2], viewportOrg[2];
  LONG escapement;
  LONG scaledHeight;
  LONG requestedHeight;
  FontHandle linked;
  DWORD stamp;
};

// The slot of a valid handle (1..20, in use), else null.
FontSlot* FmSlotOf(FontHandle handle);
FontSlot* FmSlotAt(int index);  // 0..19
int FmSlotIndex(const FontSlot* slot);
void FmMarkSlotUsed(int index);

extern int g_fmNaturalWidths;
extern XfMatrix g_fmIdentity;

// Metrics of the slot made valid (GetTextMetricsA on its surface).
bool FmSlotMetrics(FontSlot* slot);
// Frees the slot's kerning table and cached glyph copies.
void FmSlotFreeCaches(FontSlot* slot);
// Creates the slot's GDI fonts (outline font, Type 1 font) and selects the
// slot font into the surface's context.
bool FmCreateSlotFonts(FontSlot* slot, const LOGFONTA* font);
// The slot face that carries the 60 bytes of this LOGFONT, or -1.
int FmFindSlotFace(const LOGFONTA* font);
// Style of a weight and italic, as a LOGFONT gives them.
FM_STYLE FmStyleBitFromWeight(const FmFaceRecord* face, int weight, BOOL italic);
// Resolves the seven fallback faces (start-up).
bool FmResolveFallbacks();
