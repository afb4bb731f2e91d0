// String helpers of the kernel: the lstr family and wsprintf.
#pragma once

#include <cstdarg>

#include "platform/base/windef.h"

// Length of a string; 0 for null.
int lstrlenA(LPCSTR text);
// Copies with the zero; returns the target.
LPSTR lstrcpyA(LPSTR target, LPCSTR source);
// Copies at most count - 1 characters and always ends with a zero (count > 0).
LPSTR lstrcpynA(LPSTR target, LPCSTR source, int count);
// Appends with the zero; returns the target.
LPSTR lstrcatA(LPSTR target, LPCSTR source);
// -1, 0 or 1 by byte value (a null string sorts first); the i form folds the
// ASCII letters' case.  The platform's language-aware order is not kept.
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);

// Formats into buffer, at most 1024 characters with the zero, and returns the
// characters written without it.  Conversions: %c %d %i %u %x %X %p %s %% with the
// flags '-' '0' '#' ' ' '+', a width, a precision (digits for numbers, length
// for strings) and the size letters 'h' and 'l' (both 32-bit here, as long is
// on the platform); floating point is not formatted (as on the platform).
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);

// The program's code page (platform/base/codepage.h): its number, whether a
// byte leads a two-byte character of it, and the next and previous
// character of a text, a two-byte character stepped over whole.  CharNextA
// stays on the terminator; CharPrevA stays on start and never lands on a
// trail byte.
UINT GetACP();
BOOL IsDBCSLeadByte(BYTE byte);
LPSTR CharNextA(LPCSTR text);
LPSTR CharPrevA(LPCSTR start, LPCSTR text);
