// One step of the hand-tracked sizing frame (RtTrackSizingFrame): the frame
// rectangle for a mouse position, given the hit code the drag started on.
#pragma once

#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"

// Moves the edges the hit code drags (HTLEFT .. HTBOTTOMRIGHT; others move
// nothing) to the mouse position, each kept between the minimum and the
// maximum tracking size measured from the opposite edge; gives the callback
// the size with the lead flag (1 for the left and right edges, 0 for the
// top and bottom edges, for a corner 1 when the height is below the width);
// then rebuilds the rectangle from the size the callback left, keeping the
// edges that were not dragged.
RECT RtSizingFrameStep(HWND window, int hit, const RECT& current, POINT mouse, SIZE nonClient,
                       const MINMAXINFO& limits, RtSizeCallback callback);
