// Spin arrows: an up and a down arrow stacked in one small child window
// beside a numeric field, with a thin bar between them that can be dragged.
// Every step is a WM_VSCROLL to the owner (SB_LINEUP for the up arrow,
// SB_LINEDOWN for the down arrow, the spin window as lParam; SB_ENDSCROLL
// when a press ends).  A drag step carries the number of extra steps (steps
// crossed minus one) in the high word of wParam.
//
// The behaviour is installed on any simple dialog control by replacing its
// window procedure.  The tracking state of installed arrows is module-wide
// (only one window holds the capture); the operations below take the state
// and the owner so that another control can keep a state of its own and run
// them inside its window.
#pragma once

#include "platform/base/windef.h"

struct SpinArrowState {
  BOOL tracking;       // a press is tracked, the capture held
  BOOL dragging;       // the press began on the middle bar
  int pressedArrow;    // 0 the up arrow, 1 the down arrow
  BOOL pointerInside;  // over the pressed arrow at the last tick
  RECT tracked;        // the pressed arrow or the bar, client coordinates
  POINT last;          // the pointer of the last drag step
  int repeatPeriod;    // 0, then 500, then 100 ms
  RECT area;           // the part of the window the arrows take, client
                       // coordinates; empty: the whole client area
};

// The timer of the auto-repeat.
#define SPIN_TIMER_ID 1
// Cursor of the resource library shown over the bar and while dragging; the
// system's up-down sizing cursor when the library has none.
#define SPIN_DRAG_CURSOR 0x5010

// Arrow-button flags of the drawing (BtnDrawArrowButton).
#define SPIN_DRAW_UP 0x810
#define SPIN_DRAW_DOWN 0x210
#define SPIN_DRAW_PRESSED 0x002
#define SPIN_DRAW_DISABLED 0x004

// The three parts of a client rectangle: the bar shares its first row with
// the up arrow and its last with the down arrow (12 x 22 gives rows 0-9,
// 9-12 and 12-21).  Right and bottom are exclusive.
void SpinArrowLayout(const RECT* client, RECT* up, RECT* bar, RECT* down);

// Replaces the control's window procedure (the old one is not called
// again).  With adjust set, the control moves up 1 pixel and grows 2 pixels
// taller in its parent, without activation or a change of Z order.
void SpinArrowInstall(HWND control, BOOL adjust);
LRESULT SpinArrowWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The operations of the procedure, with the point in client coordinates.
// endEachDrag: a drag step is followed by SB_ENDSCROLL (installed arrows).
void SpinArrowPress(SpinArrowState* state, HWND window, HWND owner, POINT point);
void SpinArrowMove(SpinArrowState* state, HWND window, HWND owner, POINT point, BOOL endEachDrag);
void SpinArrowTimer(SpinArrowState* state, HWND window, HWND owner);
void SpinArrowRelease(SpinArrowState* state, HWND window, HWND owner);
// Draws the parts that meet the update rectangle (null: all), enabled or
// disabled as the window is.
void SpinArrowPaint(HWND window, HDC dc, const RECT* update);
// The same for arrows that take only the area (client coordinates) of a
// larger control; null or empty: the whole client area.
void SpinArrowPaintArea(HWND window, HDC dc, const RECT* update, const RECT* area);
