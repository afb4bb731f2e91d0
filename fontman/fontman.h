// The font manager: selected fonts handed out as small integer handles.
// Every selected font lives in one of twenty slots; a FontHandle is the
// slot number plus one (1 to 20), 0 means no font.  Entry points return 1
// for success and 0 for failure; angles are in millionths of a degree,
// counter-clockwise.  Start-up and shut-down are reference counted.
#pragma once

#include "fontman/fmfaces.h"
#include "platform/base/windef.h"
#include "platform/gdi/wingdifont.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/xform.h"

typedef int FontHandle;

// FM_STYLE, the 32-bit style word.  Bits 0-17: one style bit, weight class
// k = 1..9 upright at bit 2(k-1), italic at the next bit.
typedef DWORD FM_STYLE;
#define FM_STYLE_BITS 0x3FFFFu
#define FM_STYLE_ITALIC_BITS 0x2AAAAu
#define FM_STYLE_REGULAR 0x40u
#define FM_STYLE_BOLD 0x1000u
#define FM_UNDERLINE_SHIFT 18
#define FM_STRIKEOUT_SHIFT 24
#define FM_POSITION_SHIFT 27
#define FM_CASE_SHIFT 29
#define FM_UNDERLINE (1u << FM_UNDERLINE_SHIFT)
#define FM_STRIKEOUT (1u << FM_STRIKEOUT_SHIFT)
#define FM_POS_SUPERSCRIPT (1u << FM_POSITION_SHIFT)
#define FM_POS_SUBSCRIPT (2u << FM_POSITION_SHIFT)
#define FM_CASE_REDUCED (1u << FM_CASE_SHIFT)  // the 80% small-caps font
#define FM_CASE_CAPITALS (2u << FM_CASE_SHIFT)
#define FM_CASE_SMALLCAPS (3u << FM_CASE_SHIFT)
#define FM_POSITION(style) (((style) >> FM_POSITION_SHIFT) & 3u)
#define FM_CASE(style) (((style) >> FM_CASE_SHIFT) & 3u)

// ---------------------------------------------------------------------------
// Start-up and slots

// Starts on a screen surface with option 0 (TrueType faces only).
BOOL FmStartup();
BOOL FmStartupEx(DrawSurface* surface, int option);
BOOL FmShutdown();
// Non-zero while started.
BOOL FmIsRunning();

FontHandle FmSelectFace(DrawSurface* surface, int faceIndex, FM_STYLE style, int height, const XfMatrix* transform,
                        int angle, BOOL exact);
// The selection core.  A null surface selects in display mode (the slot
// owns a display information context); a null transform is the identity.
// With a LOGFONT and `registerFace` the LOGFONT becomes a slot face whose
// index (-1..-20) is stored through faceIndex, and the result is 0.
FontHandle FmSelectFaceEx(DrawSurface* surface, int* faceIndex, FM_STYLE style, int height,
                          const XfMatrix* transform, int angle, BOOL exact, const LOGFONTA* font,
                          BOOL registerFace, BOOL linkedCall);
BOOL FmReleaseFont(FontHandle handle);
BOOL FmClearFontFlag(FontHandle handle);
BOOL FmGetDefaults(int* faceIndex, FM_STYLE* style);
BOOL FmGetFontFace(FontHandle handle, int* faceIndex, FM_STYLE* style);
BOOL FmIsSubstitute(FontHandle handle);
// Two entry points kept for callers of older versions; they do nothing.
int FmReserved5(int, int, int, int, int);
int FmReserved3(int, int, int);

// ---------------------------------------------------------------------------
// Requests

// Resolves a request record (its lfFaceName may be replaced by a font
// substitute) and selects it.
FontHandle FmSelectFont(DrawSurface* surface, LOGFONTA* request, BOOL exact);
HFONT FmCreateGdiFont(DrawSurface* surface, int faceIndex, FM_STYLE style, int height, int angle);
BOOL FmStyleSize(FM_STYLE style, int size, int* result);
int FmAdjustSizeForStyle(FM_STYLE style, int size);
BOOL FmGetEffectiveSize(FontHandle handle, int* result, BOOL scaled);
BOOL FmGetEffectiveHeight(FontHandle handle, int* result);
BOOL FmGetFontVector(FontHandle handle, LONG* shift);
FontHandle FmSelectDefaultFont(DrawSurface* surface, int height, const XfMatrix* transform, int angle, BOOL exact);
int FmScaleHeight(int height, const XfMatrix* transform);
// The style bit of a LOGFONT weight and italic with the underline and
// strike-out bits.
FM_STYLE FmStyleOfLogFont(const LOGFONTA* font);
