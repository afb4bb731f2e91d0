// The angle dial "SKT60_Circle": a round picture with a pointer turned by
// the mouse or the arrow keys, optionally with a small edit field in which
// the angle is typed in whole degrees.  Angles count counter-clockwise from
// 3 o'clock and snap to a step (45 degrees at first).
//
// The parent hears of changes twice: WM_NOTIFY (wParam the control id,
// lParam an NMHDR whose code carries the new angle 0..359) while the angle
// turns by mouse or keyboard, and WM_COMMAND (the id with code 0, the dial
// as lParam) at every key release, every button release over the dial and
// after every change or commit of the edit text.
#pragma once

#include "platform/base/windef.h"

#define CIRCLE_CLASS "SKT60_Circle"

// Styles (low word of the window style).
#define CIRS_EDITRIGHT 0x0100  // an edit field at the right side
#define CIRS_EDITLEFT 0x0200   // an edit field at the left (without 0x100)
#define CIRS_ALTICON 0x1000    // the pointer's end drawn with the second icon

// Resources of the resource library.
#define CIRCLE_BITMAP_FULL 0x5080  // the dial picture, range 0..360 and others
#define CIRCLE_BITMAP_HALF 0x5081  // maximum 180
#define CIRCLE_BITMAP_QUARTER 0x5082  // maximum 90
#define CIRCLE_ICON 20496
#define CIRCLE_ICON_ALT 20497
#define CIRCLE_CURSOR 32512
// The edit field's commit timer (1 s after the last key).
#define CIRCLE_EDIT_TIMER 2000

// Registers the class under the instance given; 1 on success, else 0.
BOOL CircleRegister(HINSTANCE instance);
void CircleUnregister(HINSTANCE instance);

// Step 0 becomes 1 (a negative step too), the maximum is clamped to 0..360,
// the value to 0..maximum; a value off the step grid is replaced by the step
// (or the maximum when that is smaller).  Shown without notification.
void CircleSetup(HWND dialog, int id, int unused, int maximum, int step, int value);
// Shows the current value again (text and picture) without notification.
void CircleRefresh(HWND dialog, int id, int unused);
// The current angle; 0 for a missing dial.
int CircleGetValue(HWND dialog, int id);

// The integer trigonometry: cosine and sine of whole degrees scaled by
// 10000 (the table rounds to the nearest, except 8 and 16 degrees, one
// below).
int CircleCos(int angle);
int CircleSin(int angle);
// The angle 0..359 of the offset (dx right, dy up) from the centre, before
// snapping.  Exact for any int offset (the squares are taken in 64 bits).
int CircleAngleFromOffset(int dx, int dy);
// Snaps an angle to the grid minimum, minimum + step, ... (the higher of
// two equally near grid values); with wrap, an angle outside the range of a
// dial whose maximum is not 360 first goes to the nearer end through 360.
// 360 becomes 0.
int CircleSnapAngle(int angle, int minimum, int maximum, int step, BOOL wrap);
