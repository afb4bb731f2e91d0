// Texts of the resource library by number, and the checked formatting of
// format texts that come from it.
#pragma once

#include "platform/base/windef.h"

// Loads text `id` of the resource library into a ring of recent texts and
// returns its address there.  A text survives at least the next nine loads;
// callers use it at once or copy it.  A number the library does not hold
// (or no resource library at all) gives an empty text.  Nothing is
// allocated.  A loadString entry of the runtime's hook table, when set,
// answers instead.
LPCSTR RtLoadString(UINT id);
// Starts the ring over at its first byte (tests use it to know where the
// next text goes).
void RtResetTextRing();

// Copies text `id` of the resource library into a buffer of `size` bytes
// (cut to size - 1 characters) and returns its length; 0 and an empty
// buffer when the text is missing or no resource library is set.
int RtLoadResourceText(UINT id, LPSTR buffer, int size);

// Formats into a buffer of `size` bytes, cutting the result to fit, with a
// format text of the resource library.  `kinds` names the arguments that
// follow, in order: 's' a string, 'd' an int.  The format may use fewer
// conversions than arguments, but each one must be %s for an 's' and one of
// %d %i %u %x %X %c for a 'd' (flags, width and precision allowed, size
// letters h and l ignored), or %%.  A format that asks for anything else
// would read arguments that are not there, so it is refused: the built-in
// fallback format (which must itself fit `kinds`) is used instead.
// Returns the length written.
int RtFormatChecked(LPSTR buffer, int size, LPCSTR format, LPCSTR fallback, LPCSTR kinds, ...);
