// Readings of the window manager's properties (another client's data): the
// work area of the current desktop from _NET_WORKAREA, and a window's state
// from WM_STATE.  Pure functions over the property's 32-bit items.
#pragma once

#include <cstddef>

#include "platform/base/windef.h"

// The work area of desktop `desktop` from _NET_WORKAREA's items (x, y,
// width and height for each desktop in turn; the first desktop's when
// `desktop` names none).  False when there is no whole entry or the one
// chosen does not lie on a screen of `screenWidth` x `screenHeight` with a
// positive size.
bool X11WorkAreaFromItems(const long* items, size_t count, long desktop, long screenWidth, long screenHeight,
                          RECT* area);

// The state (WithdrawnState 0, NormalState 1, IconicState 3) from WM_STATE's
// items; -1 when there is none or it is none of those.
long X11WmStateFromItems(const long* items, size_t count);
