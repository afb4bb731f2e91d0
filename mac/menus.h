// The menu calls that still act on this platform: the names of the standard
// view menu, and the Undo and Redo state kept by the scene frame
// (mac/shellhooks.h).  The other classic menu calls do nothing
// (mac/inert.h).
#pragma once

#include <cstdint>

#include "mac/mactypes.h"

// Menus are named by their number here (TbObjectMenuId gives 10).  Menu 10,
// the standard view menu: text 10100 + item; any other menu: "Bogus".
void GetMenuItemText(int16_t menu, int16_t item, StringPtr out);

// Act only on the commands Undo (57643) and Redo (57644), and only while
// the scene frame exists: enabling clears the frame's disabled flag,
// disabling sets it, setting the text stores it zero-terminated.  Any other
// item is ignored.  The menu is not read.
void EnableItem(Handle menu, int32_t item);
void DisableItem(Handle menu, int32_t item);
void SetMenuItemText(Handle menu, int32_t item, ConstStr255Param text);
