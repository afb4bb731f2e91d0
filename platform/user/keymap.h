// The built-in keyboard layout (US): scan codes of virtual keys and the
// characters they type.
#pragma once

#include "platform/base/windef.h"

// The set-1 scan code of the key, 0 when it has none.
UINT KeyScanCode(UINT vk);
UINT KeyFromScanCode(UINT scan);
bool KeyIsExtended(UINT vk);
// The character a press of the key types with that shift state; -1 for
// none.  Ctrl with a letter gives its control code (Ctrl+A = 1).
int KeyToChar(UINT vk, bool shift, bool capsLock, bool ctrl, bool alt);
// The key and whether Shift / Ctrl are needed to type the character; false
// when no key types it.
bool CharToKey(unsigned char ch, UINT* vk, bool* shift, bool* ctrl);
