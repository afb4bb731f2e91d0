// Spin arrows: layout, drawing, the press with its auto-repeat, the drag of
// the middle bar and the release.
#include "suite/controls/spin.h"

#include "platform/gdi/rect.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"

namespace {

// The installed arrows' state: one window holds the capture at a time.
SpinArrowState g_state = {};
// Both handles are loaded by LoadCursors on a pointer move and are not destroyed here: they are
// shared cursors.
HCURSOR g_dragCursor = nullptr;
HCURSOR g_arrowCursor = nullptr;

// Run on each pointer move. The drag cursor falls back to the system's up-down sizing cursor when
// the library is absent or lacks the cursor, so SpinArrowMove has a cursor to set in either case.
void LoadCursors() {
  // The library's cursor is a shared object of the library: asked for again
  // each time (the same handle while the library stays), so that a library
  // loaded anew does not leave a freed handle here.
  HINSTANCE resources = RtResourceInstance();
  g_dragCursor = resources ? LoadCursorA(resources, MAKEINTRESOURCEA(SPIN_DRAG_CURSOR)) : nullptr;
  if (!g_dragCursor) g_dragCursor = LoadCursorA(nullptr, IDC_SIZENS);
  // A system cursor stays valid for the life of the process, so loading it once is enough.
  if (!g_arrowCursor) g_arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
}

// The parts within the area, or within the client area when it is empty.
void Layout(HWND window, const RECT* area, RECT* up, RECT* bar, RECT* down) {
  RECT client;
  // An all-zero area, as in the zeroed state of installed arrows, counts as empty and selects the
  // whole client area.
  if (area && !IsRectEmpty(area)) client = *area;
  else GetClientRect(window, &client);
  SpinArrowLayout(&client, up, bar, down);
}

// SendMessageA returns only after the owner has handled the step, so the owner can change or end
// the press before the caller goes on. Without an owner nothing is sent.
void Notify(HWND owner, HWND window, WORD code, WORD extra) {
  if (owner) SendMessageA(owner, WM_VSCROLL, MAKEWPARAM(code, extra), (LPARAM)window);
}

// Draws at once through a DC of its own, outside WM_PAINT, so that the arrow follows the pointer
// during a press.
void DrawArrow(HWND window, const RECT* area, int arrow, bool pressed) {
  RECT up, bar, down;
  Layout(window, area, &up, &bar, &down);
  HDC dc = GetDC(window);
  DWORD flags = arrow == 0 ? SPIN_DRAW_UP : SPIN_DRAW_DOWN;
  if (pressed) flags |= SPIN_DRAW_PRESSED;
  BtnDrawArrowButton(dc, arrow == 0 ? &up : &down, flags);
  ReleaseDC(window, dc);
}

// The bar as it is drawn when enabled: the frame colour, the shadow inside.
void DrawBar(HDC dc, const RECT* bar) {
  FillRect(dc, bar, UiGetFrameBrush());
  RECT inside = *bar;
  InflateRect(&inside, -1, -1);
  // A bar 2 pixels wide or high has no inside once a pixel is taken from each side; then only the
  // frame colour remains.
  if (inside.right > inside.left && inside.bottom > inside.top) FillRect(dc, &inside, UiGetShadowBrush());
}

// The pointer position of the last message taken from the queue, not the present one. The halves
// are read as signed, since screen coordinates are negative left of or above the primary monitor.
POINT MessagePoint(HWND window) {
  DWORD at = GetMessagePos();
  POINT p{(short)LOWORD(at), (short)HIWORD(at)};
  ScreenToClient(window, &p);
  return p;
}

}  // namespace

// For 12 x 22 the working bottom is 21 and the middle 10, so the up arrow ends at 9 and the down
// arrow starts at 11. The odd height moves that start to 12. The bar then spans 9 to 12, and the
// last additions make the three bottoms exclusive.
void SpinArrowLayout(const RECT* client, RECT* up, RECT* bar, RECT* down) {
  RECT c = *client;
  c.bottom -= 1;
  *up = *bar = *down = c;
  int middle = (c.bottom + c.top) / 2;
  up->bottom = middle - 1;
  down->top = middle + 1;
  // Arrows taller than they are wide each give a row to the bar. At 8 x 22 the up arrow becomes
  // rows 0-8, the bar 8-13 and the down arrow 13-21.
  if (c.right - c.left < up->bottom - up->top) {
    up->bottom -= 1;
    down->top += 1;
  }
  // With an odd height the halving leaves the lower part one row taller; the bar takes that row,
  // so both arrows keep the same height.
  if ((c.bottom - c.top) % 2 != 0) down->top += 1;
  bar->top = up->bottom;
  bar->bottom = down->top;
  up->bottom += 1;
  bar->bottom += 1;
  down->bottom += 1;
}

void SpinArrowInstall(HWND control, BOOL adjust) {
  if (!control) return;
  SetWindowLongPtrA(control, GWLP_WNDPROC, (LONG_PTR)SpinArrowWndProc);
  if (!adjust) return;
  RECT r;
  GetWindowRect(control, &r);
  HWND parent = GetParent(control);
  // GetWindowRect answers in screen coordinates while SetWindowPos wants those of the parent's
  // client area. The two points are the corners of the rectangle.
  MapWindowPoints(nullptr, parent, (LPPOINT)&r, 2);
  SetWindowPos(control, nullptr, r.left, r.top - 1, r.right - r.left, r.bottom - r.top + 2,
               SWP_NOACTIVATE | SWP_NOZORDER);
}

void SpinArrowPaint(HWND window, HDC dc, const RECT* update) { SpinArrowPaintArea(window, dc, update, nullptr); }

// The rectangle in meet is only scratch; the answers of IntersectRect decide which parts are
// drawn.
void SpinArrowPaintArea(HWND window, HDC dc, const RECT* update, const RECT* area) {
  RECT up, bar, down, all;
  Layout(window, area, &up, &bar, &down);
  GetClientRect(window, &all);
  if (!update) update = &all;
  RECT meet;
  bool drawUp = IntersectRect(&meet, &up, update) != FALSE;
  bool drawBar = IntersectRect(&meet, &bar, update) != FALSE;
  bool drawDown = IntersectRect(&meet, &down, update) != FALSE;
  if (IsWindowEnabled(window)) {
    if (drawUp) BtnDrawArrowButton(dc, &up, SPIN_DRAW_UP);
    if (drawDown) BtnDrawArrowButton(dc, &down, SPIN_DRAW_DOWN);
    // The bar shares a row with each arrow, so it is drawn after them or their edges would cover
    // its frame.
    if (drawBar) DrawBar(dc, &bar);
    return;
  }
  if (drawBar) FillRect(dc, &bar, UiGetShadowBrush());
  if (drawUp) BtnDrawArrowButton(dc, &up, SPIN_DRAW_UP | SPIN_DRAW_DISABLED);
  if (drawDown) BtnDrawArrowButton(dc, &down, SPIN_DRAW_DOWN | SPIN_DRAW_DISABLED);
  if (drawBar) {
    FillRect(dc, &bar, UiGetFrameBrush());
    RECT inside = bar;
    // Only the sides are inset, so a disabled bar shows frame colour at its left and right and
    // none along its top and bottom.
    InflateRect(&inside, -1, 0);
    if (inside.right > inside.left) FillRect(dc, &inside, UiGetShadowBrush());
  }
}

// The bar is tested first, so the rows it shares with the arrows start a drag: in a 12 x 22 window
// a press at row 9 drags. A point outside the three parts leaves the state as it was.
void SpinArrowPress(SpinArrowState* state, HWND window, HWND owner, POINT point) {
  RECT up, bar, down;
  Layout(window, &state->area, &up, &bar, &down);
  if (PtInRect(&bar, point)) {
    state->dragging = TRUE;
    HDC dc = GetDC(window);
    BtnDrawArrowButton(dc, &up, SPIN_DRAW_UP | SPIN_DRAW_PRESSED);
    BtnDrawArrowButton(dc, &down, SPIN_DRAW_DOWN | SPIN_DRAW_PRESSED);
    DrawBar(dc, &bar);
    ReleaseDC(window, dc);
    state->last = point;
    // SpinArrowMove takes the length of a drag step from the height of this rectangle.
    state->tracked = bar;
  } else if (PtInRect(&up, point) || PtInRect(&down, point)) {
    state->dragging = FALSE;
    state->pressedArrow = PtInRect(&up, point) ? 0 : 1;
    // Starting as outside makes the first tick see a change and draw the arrow pressed.
    state->pointerInside = FALSE;
    state->tracked = state->pressedArrow == 0 ? up : down;
  } else {
    return;
  }
  state->tracking = TRUE;
  SetCapture(window);
  if (!state->dragging) {
    state->repeatPeriod = 0;
    // Sent directly, the tick gives the first step at once instead of after a timer period. It
    // goes through the window's own procedure, which must pass SPIN_TIMER_ID on to SpinArrowTimer.
    SendMessageA(window, WM_TIMER, SPIN_TIMER_ID, 0);
  }
}

// The steps come at once, after 500 ms and then every 100 ms. While the pointer is off the arrow
// it is drawn raised and no step is sent, but a timer already set runs on, so stepping resumes
// when the pointer returns.
void SpinArrowTimer(SpinArrowState* state, HWND window, HWND owner) {
  if (!state->tracking || state->dragging) return;
  POINT p = MessagePoint(window);
  BOOL inside = PtInRect(&state->tracked, p);
  if (inside != state->pointerInside) {
    state->pointerInside = inside;
    DrawArrow(window, &state->area, state->pressedArrow, inside != FALSE);
  }
  if (!inside) return;
  Notify(owner, window, state->pressedArrow == 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  // The owner may have ended the press while it handled the step.
  if (!state->tracking) return;
  if (state->repeatPeriod == 0) state->repeatPeriod = 500;
  else if (state->repeatPeriod == 500) state->repeatPeriod = 100;
  else return;  // the 100 ms timer runs on
  // Setting a timer with the same id replaces the old one, so the change from 500 to 100 ms leaves
  // a single timer.
  SetTimer(window, SPIN_TIMER_ID, (UINT)state->repeatPeriod, nullptr);
}

void SpinArrowMove(SpinArrowState* state, HWND window, HWND owner, POINT point, BOOL endEachDrag) {
  LoadCursors();
  if (!state->tracking) {
    RECT up, bar, down;
    Layout(window, &state->area, &up, &bar, &down);
    SetCursor(PtInRect(&bar, point) ? g_dragCursor : g_arrowCursor);
    return;
  }
  if (!state->dragging) return;
  SetCursor(g_dragCursor);
  // Half the bar's height is one step: the 4 rows of a 12 x 22 window give 2 pixels. A move from y
  // 10 to y 15 goes from cell 5 to cell 7, which is 2 steps, sent as one SB_LINEDOWN with 1 extra.
  int step = (state->tracked.bottom - state->tracked.top) / 2;
  if (step < 1) step = 1;
  int from = state->last.y / step;
  int to = point.y / step;
  if (from == to) return;
  state->last = point;
  int crossed = to > from ? to - from : from - to;
  Notify(owner, window, to > from ? SB_LINEDOWN : SB_LINEUP, (WORD)(crossed - 1));
  if (endEachDrag) Notify(owner, window, SB_ENDSCROLL, 0);
}

void SpinArrowRelease(SpinArrowState* state, HWND window, HWND owner) {
  if (!state->tracking) return;
  // Cleared before the capture goes and the owner is told, so that a second release arriving
  // meanwhile returns at once.
  state->tracking = FALSE;
  ReleaseCapture();
  KillTimer(window, SPIN_TIMER_ID);
  Notify(owner, window, SB_ENDSCROLL, 0);
  if (state->dragging) {
    state->dragging = FALSE;
    ReleaseCapture();
    Notify(owner, window, SB_ENDSCROLL, 0);
  }
  // Redraws the arrows raised after a press or drag drew them pressed.
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

LRESULT SpinArrowWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Signed coordinates matter here: with the capture held, the pointer can be left of or above the
  // window.
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_ENABLE:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      if (IsWindowVisible(window)) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        SpinArrowPaint(window, dc, &paint.rcPaint);
        EndPaint(window, &paint);
      }
      break;
    case WM_LBUTTONDOWN:
    // On a window class that reports double clicks, the second press of a fast pair arrives as
    // this message and must step too.
    case WM_LBUTTONDBLCLK:
      SpinArrowPress(&g_state, window, GetParent(window), point);
      break;
    case WM_MOUSEMOVE:
      SpinArrowMove(&g_state, window, GetParent(window), point, TRUE);
      break;
    case WM_TIMER:
      if (wParam == SPIN_TIMER_ID) SpinArrowTimer(&g_state, window, GetParent(window));
      break;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      SpinArrowRelease(&g_state, window, GetParent(window));
      break;
    case WM_SETCURSOR:
      // SpinArrowMove chooses the cursor; the default handling would put the class cursor back.
      return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
