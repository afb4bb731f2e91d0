// Tables of dialog values kept as RT_RCDATA resources: an 18-byte head whose
// signed 16-bit words at offsets 8 and 10 are the first and last control
// number, then one 18-byte record per control from the first to the last.
#pragma once

#include "platform/base/windef.h"

// Copies table resource `id` of the instance, (last - first) x 18 + 36
// bytes, into a new zeroed movable shareable block, returned locked in
// *handle and *table.  0 (and both cleared) when the resource is missing,
// shorter than its head, names a last control before its first, or is
// shorter than the size its words state, or memory runs out.
BOOL WalLoadTableResource(HINSTANCE instance, UINT id, HGLOBAL* handle, void** table);
// Unlocks and frees a block of WalLoadTableResource; null does nothing.
void WalFreeTable(HGLOBAL handle);
