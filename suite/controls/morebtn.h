// More button: a push button whose face shows an arrow, optionally with a
// label, for buttons that expand or collapse part of a dialog.  The owning
// dialog sets the state (the arrow's direction and the options); the button
// only reports clicks to its parent as WM_COMMAND (id, BN_CLICKED, button).
#pragma once

#include "platform/base/windef.h"

#define MOREBTN_CLASS "SKT60_MoreBtn"

// State bits (the 32-bit window value at offset 0).
#define MOREBTN_DIR_MASK 0x07  // 1 up, 2 down, 3 left, 4 right; others no arrow
#define MOREBTN_UP 1
#define MOREBTN_DOWN 2
#define MOREBTN_LEFT 3
#define MOREBTN_RIGHT 4
#define MOREBTN_ON_PRESS 0x10  // the command at the press, not the release
#define MOREBTN_TEXT 0x20      // the window text with the arrow at its right
// The longest window text drawn.
#define MOREBTN_TEXT_MAX 79

// Registers the class under the resource library's instance (the argument
// is not used); the atom, 0 on failure.
BOOL MoreBtnRegister(HINSTANCE unused = nullptr);
// Unregisters the class under the given instance.
void MoreBtnUnregister(HINSTANCE instance);

// Stores the state and repaints the button at once.
void MoreBtnSetStateWnd(HWND button, DWORD state);
// The same for the dialog's control; nothing when there is none.
void MoreBtnSetState(HWND dialog, int id, DWORD state);
// The state; 0 when there is no such control.
DWORD MoreBtnGetState(HWND dialog, int id);
// Turns the arrow round (up and down swap, left and right; any other
// direction becomes up), keeps the other bits and repaints; the new state,
// 0 when there is no such control.
DWORD MoreBtnToggle(HWND dialog, int id);
