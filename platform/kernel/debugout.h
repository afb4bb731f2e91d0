// Text for the debugger: the platform's debug-output channel.
#pragma once

#include "platform/base/windef.h"

// Hands the text to the debug-output hook when one is set, else writes it to
// standard error (there is no debugger channel on Linux).  Null writes
// nothing.
void OutputDebugStringA(LPCSTR text);

// Receives every text of OutputDebugStringA instead of standard error (tests
// read what was written through it); null goes back to standard error.
void KernelSetDebugOutputHook(void (*hook)(LPCSTR text));
