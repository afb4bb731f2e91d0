// Text of the current port.  Text is drawn in the device context's own font
// with its own text colour, background mode and alignment, which the view
// code sets before drawing; the port's text fields are never applied.
#pragma once

#include <cstdint>

#include "mac/ports.h"

struct FontInfo {
  int16_t ascent;
  int16_t descent;
  int16_t widMax;
  int16_t leading;
};

// Mark the font dirty; the value is not kept.
void TextFont(int16_t font);
void TextFace(int16_t face);
void TextMode(int16_t mode);
void TextSize(int16_t size);
// Draws the whole text at the pen location (by default its top-left
// corner); the pen does not move.
void DrawString(ConstStr255Param text);
// The width of the text in the device context (16 bits) and, when asked,
// its height; 0 when the extent cannot be measured.
int16_t StringWidth(ConstStr255Param text, int16_t* height);
// Does nothing: the record is left as it is.
void GetFontInfo(FontInfo* info);
