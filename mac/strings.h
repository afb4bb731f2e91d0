// Length-prefixed strings: byte 0 is the length, the characters (8-bit, the
// system's ANSI code page) follow, no terminator.
//
// The plain forms write into a Str255 (256 bytes).  Fixed name fields of
// records are smaller (a 32-byte name holds 31 characters, a file location's
// name 63); write those with the capacity-taking forms, whose capacity is
// counted in characters and clamped to 0..255.  A source longer than the
// capacity is cut to it.
#pragma once

#include "mac/mactypes.h"

// Copies the length byte and the characters; returns the bytes copied
// (length + 1).  Source and destination may overlap.
int32_t TbPStrCopy(ConstStr255Param src, StringPtr dst);
int32_t TbPStrCopyCap(ConstStr255Param src, StringPtr dst, int32_t capacity);

// dst = a followed by b, cut at 255 characters (at `capacity` for the Cap
// form).  dst may be the same buffer as a or b.
void TbPStrConcat(ConstStr255Param a, ConstStr255Param b, StringPtr dst);
void TbPStrConcatCap(ConstStr255Param a, ConstStr255Param b, StringPtr dst, int32_t capacity);

// dst = s followed by n in decimal.
void TbPStrAppendNum(ConstStr255Param s, int32_t n, StringPtr dst);
void TbPStrAppendNumCap(ConstStr255Param s, int32_t n, StringPtr dst, int32_t capacity);

// Decimal text of n: a leading "-" for negatives, no leading zeros, "0" for 0.
void NumToString(int32_t n, StringPtr dst);
// Sign, then every character up to the end or the first "." contributes its
// low four bits as a digit (no character is rejected); the fraction is
// ignored.  Arithmetic wraps at 32 bits.
int32_t StringToNum(ConstStr255Param s);

// Fixed-point text of a float with `decimals` digits after the point
// (0..15); the fraction is rounded but never carries into the integer part.
void TbFloatToPStr(float value, StringPtr dst, int16_t decimals);
// Sign, digits "0".."9", then up to 8 fraction digits after a ".".
float TbPStrToFloat(ConstStr255Param s);

// 1 when both strings have the same length and bytes (case counts), else 0.
int16_t EqualString(ConstStr255Param a, ConstStr255Param b);
// -1, 0 or 1; characters compare as signed bytes, a proper prefix sorts first.
int16_t RelString(ConstStr255Param a, ConstStr255Param b);

// In-place conversions.  CtoPstr cuts a text longer than 255 characters at
// 255 and never reads more than 256 bytes of the buffer.
StringPtr CtoPstr(char* buffer);
char* PtoCstr(unsigned char* buffer);

// Removes the leading run of `ch` in place.
void TbPStrTrimLeading(StringPtr s, unsigned char ch);

// Copies a zero-terminated string with its terminator; returns the address
// just past the source's terminator.
const char* TbCStrCopy(const char* src, char* dst);
