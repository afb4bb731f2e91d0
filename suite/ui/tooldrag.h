// Rearranging tools by drag and drop: the lookups a drop needs (the bar
// under a point, the insertion point on a bar), the item edits (copying,
// removing, separators by nudges) and making a new empty bar.  The drag
// itself is WHalvoToolBar's StartToolDrag ... StopToolDrag (tooldrag.cpp).
#pragma once

#include "suite/ui/toolbar.h"

// The window under a screen point, or its nearest ancestor among child
// windows, that is a library bar (control id 0xE800); null when none.
WHalvoToolBar* ToolbarBarAtPoint(POINT screen);
// ToolbarBarAtPoint at the point; else at the point's height stepping out
// by 8 pixels left and right, alternately, within the rectangle's left and
// right edges, until both are reached; the first bar found.
WHalvoToolBar* ToolbarBarNearRect(POINT screen, const RECT& rect);
// The item before which a drop at a client point goes; null for the end.
WBareToolItem* ToolbarInsertionItemAt(WHalvoToolBar* bar, POINT client);
// The items just before and after an item of the bar (null at either end).
void ToolbarItemNeighbours(WHalvoToolBar* bar, WBareToolItem* item, WBareToolItem** before, WBareToolItem** after);
// The item before the insertion point and the one after it (for the end of
// the bar, the last item and null).
void ToolbarInsertionNeighbours(WHalvoToolBar* bar, POINT client, WBareToolItem** before, WBareToolItem** after);
// a's bottom lies above b's top.
BOOL ToolbarOnDifferentRows(WBareToolItem* a, WBareToolItem* b);
// The inner rectangle (client less 8 left and right, 6 top and bottom) is
// at most one button cell wide: the bar counts as vertical for nudges.
BOOL ToolbarIsOneCellWide(WHalvoToolBar* bar);
// The client rectangle less 8 left and right and 6 top and bottom.
RECT ToolbarInnerRect(WHalvoToolBar* bar);
// A copy of the source item (its data through a memory file) inserted at
// the index; null when it cannot be made, read or initialised.
WBareToolItem* ToolbarCopyItem(WHalvoToolBar* bar, int index, WBareToolItem* source);
// Removes and deletes the item, one of two separators around it, and the
// separators that would then lead or end the bar.
void ToolbarRemoveTool(WHalvoToolBar* bar, WBareToolItem* item);
// The bar's RecalcLayout, then its parent frame's layout; with the
// customise-dialog flag, one idle pass so that item states follow.
void ToolbarRelayoutBar(WHalvoToolBar* bar);
// Inserts a copy of the item where a drop at the client point goes, with
// the separators the place and the item ask for.  The new item or null.
WBareToolItem* ToolbarInsertToolAt(WHalvoToolBar* target, POINT client, WBareToolItem* item);
// A nudge of the item forward (right or down) or backward: removes the
// separator on that side, else puts one on the other side.
void ToolbarToggleSeparator(WHalvoToolBar* bar, BOOL forward, WBareToolItem* item);
// A new floating user bar of the frame at (x, y) with the next free bar
// id, the title and size class, empty or holding a copy of first; 0 when
// its window cannot be made.
BOOL ToolbarCreateBar(CFrameWnd* frame, LPCSTR title, int sizeClass, int x, int y, BOOL visible,
                      WBareToolItem* first);
