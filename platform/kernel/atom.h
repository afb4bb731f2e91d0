// The global atom table: texts of up to 255 characters named by 16-bit
// numbers from 0xC000, compared without regard to case, counted per add.
// A text "#n" with n below 0xC000 is the integer atom n itself.
#pragma once

#include "platform/base/windef.h"

typedef WORD ATOM;

// Adds the text (or counts one more reference); 0 for an empty, too long
// or null text, or a full table.
ATOM GlobalAddAtomA(LPCSTR text);
// The atom of the text, or 0.
ATOM GlobalFindAtomA(LPCSTR text);
// Copies the atom's text (cut to size - 1); its length, 0 for an unknown atom.
UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size);
// Counts one reference less and removes the text at 0; returns 0 on success,
// the atom when it is unknown.
ATOM GlobalDeleteAtom(ATOM atom);
#define GlobalAddAtom GlobalAddAtomA
#define GlobalFindAtom GlobalFindAtomA
#define GlobalGetAtomName GlobalGetAtomNameA
