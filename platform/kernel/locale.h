// The user's locale: the number separators the suite's number fields and
// texts write and read.
//
// Linux has one locale source for numbers, LC_NUMERIC of the environment
// (LC_ALL, then LC_NUMERIC, then LANG), read without changing the program's
// own C locale.  The locale identifier is not looked at: every identifier
// answers for the user's locale.
#pragma once

#include "platform/base/windef.h"

typedef DWORD LCID;
typedef DWORD LCTYPE;

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800

#define LOCALE_SLIST 0x0000000C
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_ILZERO 0x00000012
#define LOCALE_SNEGATIVESIGN 0x00000051

#ifndef ERROR_INVALID_FLAGS
#define ERROR_INVALID_FLAGS 1004L
#endif

// One value of the locale as text.  SDECIMAL and STHOUSAND come from
// LC_NUMERIC (the C and POSIX locales answer "." and ","; a separator the
// Western code page cannot hold falls back to those too; a no-break or thin
// space becomes the code page's no-break space 0xA0); SLIST is ";" when the
// decimal separator is ",", else ","; SNEGATIVESIGN is "-" and ILZERO "1".
// Returns the length with the zero; with size 0 only that length (data may be
// null).  A buffer too small gives 0 with ERROR_INSUFFICIENT_BUFFER (nothing
// written), any other type 0 with ERROR_INVALID_FLAGS, a null buffer with a
// size ERROR_INVALID_PARAMETER.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);

// Fixed values in place of the environment's, so that tests do not depend on
// the machine's locale.  Null entries keep the environment's value;
// noLeadingZero makes ILZERO "0".  A null override (or all entries unset)
// returns to the environment.
struct KernelLocaleOverride {
  LPCSTR decimal;
  LPCSTR thousands;
  BOOL noLeadingZero;
};
void KernelSetLocaleOverride(const KernelLocaleOverride* values);  // copied
