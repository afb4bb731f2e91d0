// The non-client area's default handling (nonclient.cpp), for the default
// window procedure.  Private to platform/user.
#pragma once

#include "platform/user/wndobj.h"

// Handles the messages of the frame, the caption and its buttons, the
// system keys, moving and sizing, context menus and help; `handled` tells
// whether the message was one of them.
LRESULT NonClientProc(Wnd* w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
// Draws the whole frame (frame, caption, menu bar, scroll bars, edges).
void NonClientPaint(Wnd* w);
