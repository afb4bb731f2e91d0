// X keyboard events in the window system's terms: virtual keys from keysyms
// (the display's own layout decides letters and digits), and the character
// a press types, in the program's code page.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

// The virtual key of a key: from the keysym it gives without modifiers
// (`plain`), or for the keypad from the one it gives now (`actual`, which
// follows Num Lock); failing both, from its place on the keyboard (the X
// key code less 8 is the scan code).  0 when none fits.
UINT X11VirtualKey(unsigned long plain, unsigned long actual, unsigned keycode);
// The Unicode character of a keysym; 0 for none.
uint32_t X11KeysymUnicode(unsigned long keysym);
// The `typed` value of a key press (see UserInputEvent): the keysym's
// character in the code page, USER_TYPED_NONE for a keysym that types none
// or one the code page lacks, and 0 (the built-in layout decides) for the
// function, editing and keypad keys and with Ctrl alone, whose characters
// (control codes) do not depend on the layout.
UINT X11TypedValue(unsigned long keysym, bool ctrl, bool alt);
