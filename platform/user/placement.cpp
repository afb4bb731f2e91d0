// Window placement: the show state and the normal rectangle together.
#include "platform/user/winuser.h"
#include "platform/user/wndobj.h"

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !placement) return FALSE;
  const bool minimized = w->style & WS_MINIMIZE, maximized = w->style & WS_MAXIMIZE;
  placement->flags = 0;
  placement->showCmd = minimized ? SW_SHOWMINIMIZED : maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  placement->rcNormalPosition = minimized || maximized ? w->restore : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !placement) return FALSE;
  // A top-level window goes back into the work area of this screen: it
  // may have been closed on a larger one.
  RECT r = placement->rcNormalPosition;
  if (!(w->style & WS_CHILD)) r = UserFitToWorkArea(r, (w->style & WS_THICKFRAME) ? TRUE : FALSE);
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    w->restore = r;
  } else {
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(hwnd, int(placement->showCmd));
  return TRUE;
}
