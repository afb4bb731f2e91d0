// The message box shown as a dialog, for a window system on a display.
#pragma once

#include "platform/user/winuser.h"

// Runs a modal message box over `owner`: the text (wrapped, no mnemonics),
// the buttons of its MB_ type (and Help with MB_HELP) with the MB_DEFBUTTONn
// default focused.  Returns the id of the button chosen.  Esc and the close
// box answer IDCANCEL where the box has Cancel, IDOK in a box with OK alone,
// and nothing otherwise; Help sends WM_HELP to the owner and keeps the box.
// Made to fill UserHooks.messageBox.
int UserShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
