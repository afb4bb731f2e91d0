// The mouse cursor: the system's standard shapes, the program's own cursor
// resources, and the animated busy cursor sets.
#pragma once

#include "mac/mactypes.h"

// Cursor numbers of TbSetCursorById; any other number is the cursor
// resource of that number in the resource library.
enum : int16_t {
  kCursorArrow = 1,
  kCursorWait = 2,
  kCursorMove = 3,  // four-way move
  kCursorCross = 4,
};

// Filled in by the window system at start-up.  Each makes a cursor the mouse
// cursor and answers false when it cannot be loaded; unset, nothing changes.
struct TbCursorHooks {
  bool (*setStandardCursor)(int16_t which);  // one of kCursorArrow..kCursorCross
  bool (*setResourceCursor)(int16_t id);     // a cursor resource of the library
};
extern TbCursorHooks g_tbCursorHooks;

// Loads the cursor of a number and makes it the mouse cursor; nothing
// changes when it cannot be loaded.
void TbSetCursorById(int16_t number);

// Ends a running busy cursor, then asks the resource layer for the 'CURS'
// resources set, set + 1, ... for every frame of the set (2010 and 2050 have
// 8 frames, 2020 one, another number keeps the count of the previous set).
// Only when every frame is found does the set become current.
void TbBeginBusyCursor(int16_t set);
// Releases the frames of the current set and clears it; nothing when none.
void TbEndBusyCursor();
// The current set, 0 when none.
int16_t TbGetBusyCursorId();
