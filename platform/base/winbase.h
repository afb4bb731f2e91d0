// Small helpers of the base layer: the thread's last-error word and MulDiv.
#pragma once

#include "platform/base/windef.h"

// The calling thread's last-error word, as the kernel calls leave it.
DWORD GetLastError();
void SetLastError(DWORD code);

// (a * b) / c computed in 64 bits and rounded half away from zero; -1 when c
// is 0 or the result does not fit in 32 bits.
INT MulDiv(INT a, INT b, INT c);
