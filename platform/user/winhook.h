// Window hooks: message filters that modal loops (dialogs, menus) call.
#pragma once

#include "platform/user/winuser.h"

// Message filter codes passed by the modal loops.
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6

// Passes a message a modal loop took to the WH_MSGFILTER hooks; TRUE when a
// hook handled it (the loop then does not process it).
BOOL CallMsgFilterA(LPMSG msg, int code);
