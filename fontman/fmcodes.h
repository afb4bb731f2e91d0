// Character-code strings: arrays of 16-bit codes ended by a zero code.  A
// double-byte character of the system's code page is one code with its lead
// byte in the high byte and its trail byte in the low byte, so single-byte
// and double-byte text travel alike through the font manager.
#pragma once

#include "platform/base/windef.h"

// Converts a byte string to codes (with the final zero); the buffer, or
// null when either pointer is null.  A lead byte at the very end of the
// string counts as a single byte.
WORD* FmStringToCodes(LPCSTR text, WORD* codes);
// The same for at most `budget` bytes of the string (a double-byte
// character counts two and is not split); always stores the final zero.
WORD* FmStringToCodesN(LPCSTR text, WORD* codes, int budget);
// Converts codes to bytes: a code of 256 or more whose high byte is a lead
// byte gives two bytes, any other code its low byte.  `count` 0 converts up
// to the zero code; otherwise at most `count` codes (a zero code ends early).
// Stores the final zero byte; the buffer, or null for a null pointer.
LPSTR FmCodesToString(const WORD* codes, LPSTR bytes, int count);
// Codes before the zero code; 0 for null.
int FmCodesLength(const WORD* codes);
// Characters of a byte string (double-byte characters counted once).
int FmCharCount(LPCSTR text);
// Bytes the codes need as a byte string without its terminator; -1 for null.
int FmCodesByteLength(const WORD* codes);
// Difference of the first differing codes (left minus right); 0 when equal.
int FmCodesCompare(const WORD* left, const WORD* right);
// Last / first occurrence of a code; FmCodesFind of 0 gives the terminator.
WORD* FmCodesFindLast(const WORD* codes, WORD code);
WORD* FmCodesFind(const WORD* codes, WORD code);
// Copies with the zero code; the destination, or null for a null pointer.
WORD* FmCodesCopy(WORD* dest, const WORD* src);
// Copies at most n codes and stores a zero at dest[n] (dest holds n + 1).
WORD* FmCodesCopyN(WORD* dest, const WORD* src, int n);
// Appends src to dest; the destination.
WORD* FmCodesAppend(WORD* dest, const WORD* src);
// Appends a backslash unless the codes already end with one.
WORD* FmCodesEnsureBackslash(WORD* codes);
// Whether GetTextExtentPointA succeeds for the codes as a byte string.
BOOL FmCodesTextExtentOk(HDC dc, const WORD* codes, int count);

// Case of a character of the Western code page (codes above 255 unchanged).
WORD FmCharUpper(WORD code);
WORD FmCharLower(WORD code);
// A lower-case ASCII letter: below 0x80, a letter, unchanged by lowering.
BOOL FmIsLowerAscii(WORD code);
