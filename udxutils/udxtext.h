// Greeked text (runs of characters drawn as bars) and text drawn in the
// case mode of its character style (small capitals, all capitals).
#pragma once

#include <cstdint>

#include "udxutils/udxbase.h"

// The character style the two routines read: face, size (logical units)
// and style word (bits 29-30: 0 as written, 1 small capitals, 2 all
// capitals).
struct UdxTextStyle {
  int32_t face;
  int32_t size;
  uint32_t styleWord;
};

// 1 for a lower-case letter below 128.
int32_t UdxIsLowerLetter(uint32_t code);

// Draws the characters as greeked bars on the device: each stretch of
// characters on one baseline whose gaps are at most the size becomes one
// bar from a third to two thirds of the size above the baseline, through
// the transform (may be null), filled with FillPolygons in the fill's
// colour (a uniform fill's, black for other fills) or, without a fill,
// outlined with StrokePolyline in the outline's colour.  advances holds
// each character's advance.  1.
int32_t UdxGreekRuns(UdxDevice* device, const UdxTextStyle* style, const POINT* positions, const int32_t* advances,
                     int32_t count, const XfMatrix* transform, const UdxStyle* paint);
// The same with the advances measured in the font: 0 when they cannot be.
int32_t UdxGreekText(UdxDevice* device, int32_t font, const UdxTextStyle* style, const uint16_t* codes,
                     int32_t count, const POINT* positions, const XfMatrix* transform, const UdxStyle* paint);

// Draws the characters through DrawChars in the style's case mode: small
// capitals draw every other character first, then the lower-case letters
// upper-cased at the smaller size (SetCharStyle around them); all capitals
// upper-case every letter; each such character is drawn on its own.  Other
// modes draw all characters in one call.  Codes of 128 and above are never
// changed.  The device's answers are not used; 1.
int32_t UdxDrawCharsCased(UdxDevice* device, const UdxTextStyle* style, const uint16_t* codes, int32_t count,
                          const POINT* positions, int32_t angle, const UdxStyle* paint);
