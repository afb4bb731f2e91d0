// Metrics, advance widths and pair kerning of selected fonts.  Advances
// are in the logical units of the slot's surface times the slot's factor.
#pragma once

#include "fontman/fontman.h"

#define FM_MAX_KERN_PAIRS 8187

// One character box: left (0), ascent, advance, descent.
struct FmCharBox {
  LONG left, ascent, advance, descent;
};

BOOL FmGetCharRange(FontHandle handle, WORD* first, WORD* last, WORD* defaultChar);
BOOL FmIsCharInFont(FontHandle handle, UINT code);
BOOL FmGetTextAdvance(FontHandle handle, const WORD* codes, int count, LONG* advances);
// The advance of `code` followed by `next`, pair kerning included.
BOOL FmMeasureRun(FontHandle handle, UINT code, UINT next, LONG* result);
// Positions of the ends of characters from the start of their word.
BOOL FmGetTextWidths(FontHandle handle, const WORD* codes, int count, LONG* results);
BOOL FmGetCharBoxes(FontHandle handle, const WORD* codes, int count, FmCharBox* boxes);
LONG FmGetLeading(FontHandle handle, BOOL internal);
