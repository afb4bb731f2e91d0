// The selection marks: the pixels of the selected objects' edges, grown by
// a pixel all round, inverted over the current view's window in the
// inverting pen mode, blinking.  Each pixel is inverted by the colour that
// turns it black or white, whichever lies further from it, so the marks
// stand off from any object colour and background.  The on phase is
// recorded as a picture for the window's pixels of the moment; drawing it
// again (the off phase) gives each pixel back, so the marks never touch
// the view's offscreen picture.  Every repaint of a view window hides them
// first.
#pragma once

#include <cstdint>
#include <vector>

#include "mac/pictures.h"

struct GrafPort;
struct RECT;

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
// One row's run of pixels, from `left` to before `right`.
struct VwPixelRun {
  int16_t v, left, right;
};
// The pixels `draw(context)` touches, drawing white in the copy pen into an
// offscreen of the frame's size (as the views draw their edges into
// theirs), grown by `grow` pixels all round, as runs along the rows,
// appended to *out; none when the offscreen cannot be made.  Replayed in
// the inverting pen as one line a run, each pixel is inverted once however
// many edges cross it: edges seen edge-on lie on one another (a box or a
// camera seen from the top), and two inverting lines over the same pixels
// cancel.
void VwDrawnRuns(const RECT& frame, int32_t grow, void (*draw)(void*), void* context,
                 std::vector<VwPixelRun>* out);
// Records, on the current port, a picture of the runs drawn white in the
// inverting pen (pen mode 7, 13 after).
Picture VwRecordInvertedRuns(const RECT& frame, const std::vector<VwPixelRun>& runs);

// Records the picture for the window (hidden; the next blink shows it).
void VwRecordSelectionMarks(GrafPort* window);
// Draws the picture once and flips the shown flag; the new flag.  Showing
// records the picture again for the window's pixels of the moment first.
// Nothing (the flag unchanged) while a scene is read, without a window or
// picture.
int32_t VwToggleSelectionMarks();
// The idle task: with a picture, toggles it when more than GetDblTime()
// milliseconds have passed since the last blink.
void VwBlinkSelectionMarks();
// Erases shown marks; the last-blink tick becomes 999.
void VwHideSelectionMarks();
// Erases shown marks before the window is drawn again: drawn over, they
// could no longer be taken back by drawing their picture once more (which
// would then put them back, out of step with the blink, and leave them on
// the window after the selection is gone).  Nothing for another window.
void VwHideMarksOver(GrafPort* window);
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

// Draws the edges the marks of one object cover (its display or box mesh,
// and the links of its children) on the current port in its pen.  Used by
// the recording and by tests.
void VwDrawObjectMarks(struct SceneObject* object);

// Connects the view layer's rebuild hook, the idle blink and the scene
// menu's show-links toggle.
void EditInstallMarksHooks();
