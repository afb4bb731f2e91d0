// The selection marks: the edges of the selected objects drawn over the
// current view's window in the inverting pen mode, blinking.  The marks are
// recorded once as a picture and replayed over the window; each replay
// inverts what the previous one drew, so they never touch the view's
// offscreen picture.  Every repaint of a view window hides them first.
#pragma once

#include <cstdint>

#include "mac/pictures.h"

struct GrafPort;

// The tick of the last blink after a hide or a disposal: the next idle call
// shows the marks at once.
enum : uint32_t { kVwMarksHiddenTick = 999 };

// Registers VwMarksListener with the hub for events 4, 7, 14, 15, 16 and 20,
// in this order; the first failing registration's status, or 0.
int32_t VwRegisterListeners();
// The hub listener.  While a view is being drawn it sets the stop bit (16)
// and answers 0, so the listeners after it still hear the event.  Event 14
// rebuilds the marks only when the object at the start of the data is
// selected; events 4, 7, 15, 16 and 20 always rebuild them.
int32_t VwMarksListener(int16_t event, void* data);
// Rebuilds the marks for the current selection in the current view (head
// of the view list); disposes of them with nothing selected.  While a view
// is drawn it only sets the stop bit.
void VwUpdateSelectionMarks();
// Records the picture for the window (hidden; the next blink shows it).
void VwRecordSelectionMarks(GrafPort* window);
// Draws the picture once and flips the shown flag; the new flag.  Nothing
// (the flag unchanged) while a scene is read, without a window or picture.
int32_t VwToggleSelectionMarks();
// The idle task: with a picture, toggles it when more than GetDblTime()
// milliseconds have passed since the last blink.
void VwBlinkSelectionMarks();
// Erases shown marks; the last-blink tick becomes 999.
void VwHideSelectionMarks();
// Erases and frees the picture; the tick becomes 999.
void VwDisposeSelectionMarks();

// The module state, for the views and tests.
Picture VwMarksPicture();
GrafPort* VwMarksWindow();
int32_t VwMarksShown();
uint32_t VwMarksLastBlink();

// The show-links switch: whether the feedback of a drag and the marks also
// draw a line from each child to its parent.  Off at start.
int32_t VwGetShowLinks();
void VwSetShowLinks(int32_t on);
// Flips it (the Edit command's toggle) and rebuilds the marks.
void VwToggleShowLinks();

// Draws the marks of one object (its display or box mesh, and the links of
// its children) on the current port in the inverting pen mode, pen mode 13
// after.  Used by the recording and by tests.
void VwDrawObjectMarks(struct SceneObject* object);

// Connects the view layer's rebuild hook, the idle blink and the scene
// menu's show-links toggle.
void EditInstallMarksHooks();
