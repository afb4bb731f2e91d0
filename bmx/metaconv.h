// Conversions of the drawing structures between their 32-bit form
// (coordinates in design units, angles in millionths of a degree, matrices as
// XfMatrix) and the older 16-bit form of the 16-bit interchange files
// (coordinates in thousandths of an inch as signed 16-bit values, angles in
// tenths of a degree, matrices in 16.16 fixed point), and the two rectangle
// normalisations of bitmap placement.
//
// Every conversion takes a source and a destination and fills the
// destination completely; a missing pointer leaves the destination alone.
// The 16-bit records are kept as byte blocks in little-endian order with the
// layouts given below.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"

// The coordinate rule: design units / 254, truncated toward zero, held to
// the signed 16-bit range (a value beyond it is clamped rather than
// wrapped); and back, x 254.
int16_t Dsn32To16(int32_t value);
int32_t Dsn16To32(int32_t value);
// The same, telling whether the value had to be clamped.
int16_t Dsn32To16Clamped(int32_t value, BOOL* clamped);

// Angles: millionths of a degree to tenths (x 10 / 1,000,000, truncated) and
// back (x 100,000, held in the 32-bit range).
int32_t MetaAngle32To16(int32_t angle);
int32_t MetaAngle16To32(int32_t angle);

struct MetaPoint16 {
  int16_t x, y;
};
struct MetaRect16 {
  int16_t left, top, right, bottom;
};
// m0, m1, translation x, m3, m4, translation y: coefficients in signed 16.16
// fixed point, translations in thousandths of an inch.
struct MetaMatrix16 {
  int32_t m[6];
};

void MetaPoint32To16(const POINT* source, MetaPoint16* destination);
void MetaPoint16To32(const MetaPoint16* source, POINT* destination);
void MetaRect32To16(const RECT* source, MetaRect16* destination);
void MetaRect16To32(const MetaRect16* source, RECT* destination);
// The four corners of a transformed rectangle.
void MetaQuad32To16(const POINT source[4], MetaPoint16 destination[4]);
void MetaQuad16To32(const MetaPoint16 source[4], POINT destination[4]);
void MetaMatrix32To16(const XfMatrix* source, MetaMatrix16* destination);
void MetaMatrix16To32(const MetaMatrix16* source, XfMatrix* destination);
// The matrix copied with its translation divided (toward 16-bit units) or
// multiplied by 254.
void MetaMatrixTranslation32To16(const XfMatrix* source, XfMatrix* destination);
void MetaMatrixTranslation16To32(const XfMatrix* source, XfMatrix* destination);

// Point arrays with node types: {u16 count, u16 word, count points, count
// node-type bytes}.  The 16-bit block is count x 5 + 4 bytes, the 32-bit one
// count x 9 + 4.  A new handle-memory block, or 0 when the source is short
// or the allocation fails (reported as error 1000 of "convert").
HmHandle MetaPointArray32To16(const uint8_t* source, DWORD sourceSize);
HmHandle MetaPointArray16To32(const uint8_t* source, DWORD sourceSize);
// Path records: {size, u16 count, u16 point offset, node types, points}.
// The 16-bit form has the point offset count + 7 and is count x 5 + 9 bytes
// long (size a 16-bit coordinate), the 32-bit form count + 8 and
// count x 9 + 12 bytes (size a 32-bit coordinate).
HmHandle MetaPath32To16(const uint8_t* source, DWORD sourceSize);
HmHandle MetaPath16To32(const uint8_t* source, DWORD sourceSize);

// The colour record: 12 bytes in both forms; a black-and-white colour's
// 32-bit value is narrowed to (or widened from) a 16-bit value.
void MetaColour32To16(const ColourRecord* source, ColourRecord* destination);
void MetaColour16To32(const ColourRecord* source, ColourRecord* destination);

// Fill records.  The 32-bit form is the FillRecord; the 16-bit form is a
// block of MetaFillSize16 bytes.  Types 0, 1, 2, 6, 7, 8 (which becomes 7)
// and 10 are converted; 1 on success, 0 for another type or a missing
// pointer (destination untouched).  The 16-bit destination needs
// kMetaFill16Max bytes.
constexpr int kMetaFill16Max = 1442;
BOOL MetaFill32To16(const FillRecord* source, uint8_t* destination);
BOOL MetaFill16To32(const uint8_t* source, FillRecord* destination);
// Sizes in bytes of a fill record by type; a missing record gives the size
// of the whole record.
int32_t MetaFillSize16(const uint8_t* fill);
int32_t MetaFillSize32(const FillRecord* fill);

// Bits 0-17 hold v; bits 18-20 g bits 0-2, 21-23 g bits 3-5, 24-26 g bits
// 6-8, 27-28 g bits 9-10; bits 29-31 are 0.
uint32_t MetaPackBits29(uint32_t v, uint32_t g);
void MetaUnpackBits29(uint32_t word, uint32_t* v, uint32_t* g);

// A 64-bit coordinate held to the 32-bit range (a file's coordinates and
// sums of them may lie anywhere in it).
inline int32_t MetaClamp32(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Moves the source rectangle's left-bottom corner to the origin: both
// rectangles are moved by it and the transform becomes T o S, S the
// translation back, so every moved point lands where it landed before.
void MetaNormaliseSourceRect(RECT* bitmapRect, RECT* sourceRect, XfMatrix* transform);
// The same with the bitmap rectangle's left-top corner; its left and top
// become 0.
void MetaNormaliseBitmapRect(RECT* bitmapRect, RECT* sourceRect, XfMatrix* transform);
