// The error box: the one report of internal failures (allocation and lock
// failures, bad arguments, broken invariants) of every suite library and the
// custom controls.
#pragma once

#include "platform/base/windef.h"

// Error numbers the callers report.
#define RT_ERR_ALLOC 1000     // an allocation failed
#define RT_ERR_LOCK 1001      // a handle could not be locked
#define RT_ERR_REALLOC 1002   // a reallocation failed
#define RT_ERR_RANGE 5001     // a size or position that does not fit its data
#define RT_ERR_ARGUMENT 5002  // a missing or out-of-range argument
#define RT_ERR_MISSING 5003   // an element that should exist is missing or empty

// Loads the box's four texts (report line format 0x5170, the bodies 0x5171
// and 0x5172, the stand-in message 0x5173) from the resource library and
// counts one load.  The UI library start calls it; the texts stay loaded.
void RtLoadErrorStrings();
// Non-zero once the texts were loaded.
BOOL RtErrorStringsLoaded();

// Shows the report: a system-modal box with the hand icon and an OK button,
// after the error beep.  Its caption is the report line (the message, or text
// 0x5173 for null, then the error number, the module name cut at its first
// '.' and upper-cased, and the line), cut to 79 characters; its body is text
// 0x5171 with the flag set and 0x5172 with it clear.  Returns the box's
// answer; the caller goes on and returns its own failure value.  Before the
// texts are loaded the box shows empty texts.  An errorBox entry of the
// runtime's hook table, when set, takes the report instead.
int RtErrorBox(int error, LPCSTR module, int line, LPCSTR message, BOOL flag);
