// The suite's colour record and its colour models, the conversions between
// the models, and the small services on records (normalising, comparing,
// the canonical form, initialisers).
//
// Every operation takes records by pointer and allows the destination to be
// the source.  A pair conversion given a source of the wrong model marks the
// destination with model 0 (and palette type 5, reserved 0), leaving its
// components as they were.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

// Colour models (CLR_MODEL).  10 and 14-19 do not exist.
enum : int16_t {
  CLR_MODEL_NONE = 0,           // failed conversion or no colour
  CLR_MODEL_SPOT = 1,           // spot ink: int16 ink number, uint16 tint 0-100
  CLR_MODEL_CMYK = 2,           // CMYK percent, each 0-100
  CLR_MODEL_CMYK255 = 3,        // CMYK, each 0-255
  CLR_MODEL_CMY = 4,            // cyan, magenta, yellow 0-255; byte 11 unused
  CLR_MODEL_RGB = 5,            // blue, green, red 0-255; byte 11 unused
  CLR_MODEL_HSB = 6,            // int16 hue 0-360, saturation, brightness
  CLR_MODEL_HLS = 7,            // int16 hue 0-360, lightness, saturation
  CLR_MODEL_BW = 8,             // int32: 0 black, anything else white
  CLR_MODEL_GREY = 9,           // 0 black to 255 white
  CLR_MODEL_YIQ = 11,           // Y; I and Q stored as (value + 200) / 2
  CLR_MODEL_PROFILE = 12,       // reference space: lightness byte, two signed chroma bytes
  CLR_MODEL_PALINDEX = 13,      // int16 raster palette index; never converted here
  CLR_MODEL_REGISTRATION = 20,  // prints on every plate; all four bytes 100
};

// Palette types a colour can come from (PALETTE_TYPE).
enum : int16_t {
  PAL_TYPE_SPOT = 3,
  PAL_TYPE_SECOND = 4,
  PAL_TYPE_CUSTOM = 5,
  PAL_TYPE_WORKING = 6,
};

// 12 bytes in memory and on disk.  Component bytes by model as listed above;
// 16- and 32-bit components are little-endian inside c[].  Files hold the
// record through ClrRecordStore / ClrRecordLoad, never as a struct image.
struct ColourRecord {
  int16_t model;
  int16_t paletteType;  // 0 reads as 5
  uint32_t reserved;    // 0
  uint8_t c[4];
};

// The stored form: model, palette type, reserved, then the four bytes.
constexpr int kColourRecordBytes = 12;
void ClrRecordStore(const ColourRecord* colour, uint8_t out[kColourRecordBytes]);
void ClrRecordLoad(ColourRecord* colour, const uint8_t in[kColourRecordBytes]);

// 16- and 32-bit components (offsets 8 and 10 of the record are c + 0 and
// c + 2).
int16_t ClrGetShort(const ColourRecord* colour, int at);
void ClrSetShort(ColourRecord* colour, int at, int value);
int32_t ClrGetLong(const ColourRecord* colour);
void ClrSetLong(ColourRecord* colour, int32_t value);

// 1 for a model this library knows (1-9, 11, 12, 13 and 20).
BOOL ClrIsColourModel(int model);

// Converts the source into the target model.  A pair the library does not
// support (targets 10 and 13-19, source 13, sources that cannot reach RGB
// where a conversion goes through RGB) leaves the destination unchanged.
void ClrConvert(ColourRecord* destination, int target, const ColourRecord* source);

// Pair conversions (destination, source).
void ClrCmykPercentToCmyk255(ColourRecord* d, const ColourRecord* s);
void ClrCmyk255ToCmykPercent(ColourRecord* d, const ColourRecord* s);
void ClrCmyToRgb(ColourRecord* d, const ColourRecord* s);
void ClrRgbToCmy(ColourRecord* d, const ColourRecord* s);
void ClrRgbToHsb(ColourRecord* d, const ColourRecord* s);
void ClrHsbToRgb(ColourRecord* d, const ColourRecord* s);
void ClrRgbToHls(ColourRecord* d, const ColourRecord* s);
void ClrHlsToRgb(ColourRecord* d, const ColourRecord* s);
void ClrRgbToGrey(ColourRecord* d, const ColourRecord* s);
void ClrGreyToRgb(ColourRecord* d, const ColourRecord* s);
void ClrGreyToBlackWhite(ColourRecord* d, const ColourRecord* s);
void ClrBlackWhiteToGrey(ColourRecord* d, const ColourRecord* s);
void ClrBlackWhiteToRgb(ColourRecord* d, const ColourRecord* s);
void ClrHsbToGrey(ColourRecord* d, const ColourRecord* s);
void ClrRgbToYiq(ColourRecord* d, const ColourRecord* s);
void ClrYiqToRgb(ColourRecord* d, const ColourRecord* s);
void ClrRgbToProfileColour(ColourRecord* d, const ColourRecord* s);
void ClrProfileColourToRgb(ColourRecord* d, const ColourRecord* s);

// Caps percentages at 100 and hues at 360, makes a spot ink's palette type 3
// and a palette type 0 into 5, a positive black-and-white value 1.  0 for a
// spot ink whose number the ink catalogue does not know, else 1.
BOOL ClrNormalise(ColourRecord* colour);
// 1 when both records are the same colour (palette type and reserved are
// never compared).
BOOL ClrEqual(const ColourRecord* a, const ColourRecord* b);
// Normalises and clears the unused bytes, so that equal colours are equal
// byte for byte.
void ClrCanonicalise(ColourRecord* colour);

// Initialisers; each returns its argument.
ColourRecord* ClrInitCyan(ColourRecord* colour);
ColourRecord* ClrInitMagenta(ColourRecord* colour);
ColourRecord* ClrInitYellow(ColourRecord* colour);
ColourRecord* ClrInitBlack(ColourRecord* colour);
ColourRecord* ClrInitCmykWhite(ColourRecord* colour);
ColourRecord* ClrInitRgbBlack(ColourRecord* colour);
ColourRecord* ClrInitRgbWhite(ColourRecord* colour);
ColourRecord* ClrInitSpotInkZero(ColourRecord* colour);
// The spot ink whose name contains the resource text 14340 (both sides
// upper-cased) at tint 100; its ink number.  Without a match, ink 0 at tint
// 0 and the result 0.
int ClrInitSpotInkByName(ColourRecord* colour);

// Record builders used across the library.
ColourRecord ClrMakeRgb(int red, int green, int blue);
ColourRecord ClrMakeCmyk(int model, int c, int m, int y, int k);
ColourRecord ClrMakeSpot(int ink, int tint);
