// The wait cursor around long operations, with nesting: only the outermost
// level saves and restores the cursor that was shown before.
#pragma once

#include "platform/base/windef.h"

// Loads the system wait cursor, resets the nesting level to 0 (so a library
// start never leaves a stale level) and counts one user.
void RtWaitCursorInit();
// Counts one user less (never below 0).
void RtWaitCursorExit();
// Non-zero while the user count is above 0.
BOOL RtWaitCursorIsInitialised();
// Enters one level (a level at or below 0 counts as 0) and shows the wait
// cursor; returns the cursor it replaced, which the outermost level keeps.
HCURSOR RtWaitCursorBegin();
// Leaves one level; leaving the outermost restores the kept cursor.  At a
// level at or below 0 the level becomes 0 and nothing else happens.
void RtWaitCursorEnd();
// Called by long loops between steps; the cursor is not animated, so it has
// no effect.
void RtWaitCursorStep();
// The current nesting level.
int RtWaitCursorLevel();
