// A window's state record kept through a 32-bit window long.  The classes
// of this library have the extra bytes their records were given (8: long 0
// and long 4), which in a 64-bit build cannot hold an address: the long
// holds a key of a process-wide table instead.  User-interface thread only.
#pragma once

#include "platform/base/windef.h"

// Stores the record (null: none) under the window's long at the index.
void ClrUiStoreWindowState(HWND window, int index, void* state);
// The record stored there, or null.
void* ClrUiWindowState(HWND window, int index);
