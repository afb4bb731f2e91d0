// What the scene-view drawing keeps beside a view record: the shown region
// (the part of the offscreen picture that is already final while a shaded
// drawing runs), the drawable rectangle and the offscreen upkeep.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/pictures.h"
#include "mac/regions.h"
#include "platform/base/windef.h"

struct View3D;

enum : int32_t { kVwSideRecordCount = 32 };

// The view's side record, made on first use; null when the table is full
// or the region cannot be made.
Region VwShownRegion(View3D* view);
// Where the view's manipulation feedback picture is kept: the side record's
// slot (made on first use), null when the table is full.
Picture* VwFeedbackSlot(View3D* view);
// Drops the view's side record (the view is being disposed): its region is
// disposed and its feedback picture killed.  The renderer's EngDisposeView
// knows nothing of it; VwDisposeView (app/edit/vwwindows.h) calls this
// before disposing, and start-up points the renderer's disposeView hook of
// the scene model there.
void VwForgetView(View3D* view);
// Drops every side record (shut-down, tests).
void VwForgetAllViews();

// The view's drawable rectangle in its window: the port rectangle below
// the title strip (when strips are shown) and, while the redraw progress
// of this window is shown, 13 pixels short at the bottom.
void VwGetDrawRect(const View3D* view, RECT* out);
// 1 when the view is open (shown, with a port) and its window's port
// rectangle is wider and taller than 2 pixels.
int32_t VwNeedsRedraw(const View3D* view);
// Makes sure the first offscreen exists at the window's size and can be
// locked: a missing or unlockable one is made again and the whole view
// invalidated.  0, or the offscreen call's error.
OSErr VwEnsureOffscreen(View3D* view);
