// The modal mouse loop of the toolbar drags and the floating frames' edge
// resizes: the window that tracks holds the capture, the loop feeds it the
// pointer's moves and ends on the release or on a cancel.
#pragma once

#include "platform/base/windef.h"

// What a modal capture loop asks of the window that tracks the mouse.
class ToolbarCaptureSteps {
 public:
  virtual ~ToolbarCaptureSteps() = default;
  // The pointer moved to a screen point.
  virtual void Move(POINT screen) = 0;
  // Ctrl went down or up (pt: where the pointer was).
  virtual void ControlKey(BOOL down, POINT pt) {}
  // The tracking is cancelled: the window takes its frame away and lets
  // the capture go.
  virtual void Cancel() = 0;
};
// The loop of every toolbar drag and floating-frame resize.  The caller
// holds the capture.  It ends with 1 when the left button goes up (the
// screen point in *release; the caller ends the tracking), or with 0 after
// Cancel on Esc, the right button, a lost capture (the message that found
// it lost is dispatched after Cancel) or WM_QUIT (posted again).  Client
// and non-client mouse messages both count (input read before the capture
// was taken may still come as non-client messages, with screen points);
// other keys and characters are swallowed, everything else is dispatched.
int ToolbarRunCaptureLoop(HWND tracker, ToolbarCaptureSteps& steps, POINT* release);

// Takes the capture for a drag and keeps the pointer inside the work area
// (the clip before it in *savedClip, for the drag's end to put back).
// FALSE, with nothing taken, while another window holds the capture.
BOOL ToolbarTakeCapture(HWND tracker, RECT* savedClip);
// Lets the capture go when the tracker still holds it and puts back the
// clip from before the drag (none when it was empty).
void ToolbarReleaseCapture(HWND tracker, const RECT& savedClip);

// The drawing context of the desktop for a drag's frame, with the desktop's
// updates locked when the lock can be had (*locked says whether).
HDC ToolbarTakeDesktopDC(BOOL* locked);
// Gives the desktop's drawing context and lock back; both are reset.
void ToolbarReleaseDesktopDC(HDC* dc, BOOL* locked);
