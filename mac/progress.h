// Progress of long operations in the scene frame's status bar: a message in
// the first pane and a progress bar placed right after it (reached through
// mac/shellhooks.h).  One progress at a time, on the user-interface thread.
//
// The bar runs from 0 to kProgressScale and shows value / total on that
// scale, whatever the size of the total.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"

enum : int32_t { kProgressScale = 10000 };

// The progress bar messages, the platform's numbers (WM_USER + 1 and + 2).
// PBM_SETRANGE carries the upper bound in the high 16 bits of lParam.
enum : uint32_t {
  kProgressSetRange = 0x0401,
  kProgressSetPos = 0x0402,
};

// Shows the message and the bar at 0, remembering the first pane's text.
// Nothing when the scene frame does not exist.
void TbProgressBegin(ConstStr255Param message, float total);
// When more than 5 ms have passed since the last step: dispatches the
// pending paint messages, stores the value and, when it does not exceed the
// total, moves the bar.  Otherwise nothing (the value is not stored).
// Nothing without an active progress.
void TbProgressStep(float value);
// Fills the bar, hides it, puts the remembered text back and ends the
// progress; nothing without an active progress.
void TbProgressEnd();

// The state, for the callers that look at it and for tests.
int32_t TbProgressActive();
float TbProgressValue();
float TbProgressTotal();
