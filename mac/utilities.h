// Small services the engine and the core ask of the system: free memory,
// the screen's size, Str255 conversions and copies, colour conversions, and
// the offscreen option byte of the glyph outline code.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/ports.h"
#include "platform/base/windef.h"

// The larger of the available physical and virtual memory in bytes, held at
// 2,147,483,647 (callers compare it with 32-bit sizes).
int32_t FreeMem();

// (0, 0, horizontal resolution, vertical resolution) of the desktop's
// device context.
void TbGetScreenBounds(RECT* out);
void TbMeasureScreen(RECT* out);

// Decimal text of n.
void TbIntToPStr(int32_t n, StringPtr out);
// Copies the length byte and the characters.
void TbPStrCopy2(ConstStr255Param source, StringPtr destination);
// 1 when both strings are given and equal byte for byte, else 0.
int16_t TbPStrEqual(ConstStr255Param a, ConstStr255Param b);
// destination = a followed by b, cut at 255 characters.
void TbPStrConcat2(ConstStr255Param a, ConstStr255Param b, StringPtr destination);

// Each 8-bit channel x 257, so that 255 becomes 65535.
void TbColorRefToRGB(COLORREF color, RGBColor* out);
// The high byte of each channel.
COLORREF TbRGBToColorRef(const RGBColor* color);

// One stored byte, read by the glyph outline code; 0 at start.
uint8_t TbGetOffscreenOption();
void TbSetOffscreenOption(uint8_t value);
