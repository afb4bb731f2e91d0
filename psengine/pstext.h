// Text of the PostScript job: text objects, runs of glyphs written as
// PostScript strings, font selection lines, and glyphs drawn as outline
// paths where the printer cannot show them from a font.
#pragma once

#include <cstdint>

#include "fontman/fontman.h"
#include "gdiutils/gdufill.h"
#include "printman/printjob.h"
#include "printman/reslist.h"
#include "suite/runtime/hmem.h"

// Font kinds of the font list (low byte of an entry's state word).
enum { PS_FONT_OUTLINE = 1, PS_FONT_TYPE3 = 2, PS_FONT_NAMED = 3 };
// Engine text flags.  PS_TEXT_OPEN: a text object is open (PsBeginText to
// PsEndText), so that state changes written meanwhile are bracketed.
enum { PS_TEXT_RESELECT = 0x1, PS_TEXT_MATRIX = 0x2, PS_TEXT_PLAYING = 0x4, PS_TEXT_OPEN = 0x8 };

int PsBeginText(PrintJob* job, const XfMatrix* matrix, const FillRecord* fill, const OutlineRecord* outline,
                const PsRect* bounds);
int PsSetTextPending(PrintJob* job);
int PsShowGlyphs(PrintJob* job, FontHandle font, const FontKey* description, const FillRecord* fill,
                 const OutlineRecord* outline, WORD code, POINT position, int32_t angle);
int PsEndText(PrintJob* job);
void PsCloseString(PrintJob* job);
int PsShowChar(PrintJob* job, FontHandle font, WORD code, POINT position, int32_t angle);
int PsSelectFont(PrintJob* job, FontHandle font, const FontKey* description, const FillRecord* fill,
                 const OutlineRecord* outline);
void PsSetReencodedFont(PrintJob* job, FontHandle font, const FontEntry* entry);
void PsSetType3Font(PrintJob* job, const FontEntry* entry);
int PsDrawGlyphOutline(PrintJob* job, FontHandle font, const FontKey* description, const FillRecord* fill,
                       const OutlineRecord* outline, WORD code, POINT position, int32_t angle);
int PsToDevicePixels(const PrintJob* job, int32_t value);
// The face key of a substituted font: minus the magnitude of the sum of
// each byte (signed) times its position from 1, summed in 64 bits; a
// magnitude above 2147483647 is folded into 1 ... 2147483647, and a sum of
// 0 gives -1, so that the key never equals an installed face (0 up).
int PsHashName(const char* name);

// The font manager's answers the text writer uses (the font manager's own
// unless replaced, for tests).
struct PsTextFonts {
  BOOL (*advance)(FontHandle font, const WORD* codes, int count, LONG* advances);
  BOOL (*vector)(FontHandle font, LONG* shift);
  BOOL (*isSubstitute)(FontHandle font);
  BOOL (*effectiveHeight)(FontHandle font, int* height);
  BOOL (*copyOutline)(int font, UINT code, HmHandle* block, void** address);
  BOOL (*faceInfo)(int index, FaceInfo* info);
};
void PsSetTextFonts(const PsTextFonts* fonts);
const PsTextFonts* PsGetTextFonts();
