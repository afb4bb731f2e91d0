// Window positions: moving, sizing, z-order, showing and hiding, minimised
// and maximised states, and the coordinate conversions.
#include <algorithm>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/presenter.h"
#include "platform/user/wndobj.h"

namespace {

// Moves, sizes, orders, shows and hides existing windows, and converts points between their
// coordinate systems. The changes meet in SetWindowPos, which lets the procedure amend the
// request, works out and stores the new rectangles, informs the presenter, repaints and reports
// the outcome. ShowWindow splits a command into a state, a show flag and an activation flag;
// WinposMinMax turns the state into a target rectangle and passes it on. The messages sent on the
// way may destroy the window, so its handle is looked up again before the Wnd is used.
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Repaints what a change of position, size, order or visibility leaves to
// draw.  Top-level windows have surfaces of their own, so only their own
// pixels need drawing; a child's old place is exposed in its parent.
void Repaint(Wnd* w, const RECT& oldRect, const RECT& oldClient, bool moved, bool sized, bool reordered,
             bool shown, bool hidden, bool frameChanged) {
  // Comes before the visibility test, which a window just hidden would fail, leaving its old place
  // in the parent undrawn.
  if (hidden) {
    if (WndIsChild(w)) PaintExposeInParent(w->parent, oldRect);
    return;
  }
  if (!WndVisible(w)) return;
  if (shown) {
    PaintInvalidateAll(w, true, true, true);
    return;
  }
  if (WndIsChild(w)) {
    if (moved || sized || reordered || frameChanged) {
      // A child shares its parent's surface, so both the place it left and its new one need
      // drawing.
      PaintExposeInParent(w->parent, oldRect);
      PaintInvalidateAll(w, true, true, true);
    }
    return;
  }
  // A top-level window keeps its pixels; what is new must be drawn.
  bool clientShifted = (w->client.left - w->rect.left) != (oldClient.left - oldRect.left) ||
                       (w->client.top - w->rect.top) != (oldClient.top - oldRect.top);
  if (sized || frameChanged) {
    UINT classStyle = w->cls->style;
    // Old pixels are of no use when the client area moved within the frame, or when the class asks
    // for a full redraw on a change of width or height.
    bool redrawAll = clientShifted || ((classStyle & CS_HREDRAW) && Width(oldClient) != Width(w->client)) ||
                     ((classStyle & CS_VREDRAW) && Height(oldClient) != Height(w->client));
    if (redrawAll) {
      PaintInvalidateAll(w, true, true, true);
    } else {
      w->ncPaint = true;
      RECT all{0, 0, Width(w->client), Height(w->client)};
      RECT kept{0, 0, Width(oldClient), Height(oldClient)};
      HRGN fresh = CreateRectRgnIndirect(&all);
      HRGN old = CreateRectRgnIndirect(&kept);
      // Leaves only the newly uncovered part: growing from 300 to 400 wide at the same height
      // gives the strip from x = 300 to 400, and shrinking gives an empty region.
      CombineRgn(fresh, fresh, old, RGN_DIFF);
      RedrawWindow(w->handle, nullptr, fresh, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      DeleteObject(old);
      DeleteObject(fresh);
    }
  }
}

RECT MaximizedRect(Wnd* w) {
  RECT area;
  // Under a window manager a maximised window fills the work area, frame
  // and all, so that the manager's panels stay uncovered.
  if (!WndIsChild(w) && UserGetPresenter()->WorkArea(&area)) return area;
  if (WndIsChild(w))
    area = {0, 0, Width(w->parent->client), Height(w->parent->client)};
  else
    area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // The frame lies outside the area; the caption stays inside it.
  RECT withFrame = WndCalcClient(w->style & ~DWORD(WS_CAPTION | WS_VSCROLL | WS_HSCROLL), w->exStyle, false, area);
  // Caption and scroll bars were masked out, so this is the border alone, as negative offsets.
  // InflateRect subtracts nothing here unless the area is to shrink, so the sign decides which way
  // the edges go.
  int dx = withFrame.left - area.left, dy = withFrame.top - area.top;
  InflateRect(&area, dx, dy);
  return area;
}

// The lower left corner of the parent's client area or the screen: with a height of 768 and a
// minimised height of 30 the top is at 738.
RECT MinimizedRect(Wnd* w) {
  int height = WndIsChild(w) ? Height(w->parent->client) : GetSystemMetrics(SM_CYSCREEN);
  int cx = GetSystemMetrics(SM_CXMINIMIZED), cy = GetSystemMetrics(SM_CYMINIMIZED);
  return {0, height - cy, cx, height};
}

}  // namespace

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  if (w == WndDesktop()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Showing a visible window or hiding a hidden one is dropped here, so that the rest sees only
  // real changes.
  if (w->style & WS_VISIBLE)
    flags &= ~UINT(SWP_SHOWWINDOW);
  else
    flags &= ~UINT(SWP_HIDEWINDOW);
  // A window cannot be placed after itself, so its order is left alone.
  if (insertAfter == hwnd) flags |= SWP_NOZORDER;
  WINDOWPOS wp{hwnd, insertAfter, x, y, std::max(width, 0), std::max(height, 0), flags};
  // The ignored arguments are replaced by the current values, so that the handler of
  // WM_WINDOWPOSCHANGING sees real numbers.
  if (flags & SWP_NOMOVE) {
    wp.x = w->rect.left;
    wp.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = Width(w->rect);
    wp.cy = Height(w->rect);
  }
  if (!(flags & SWP_NOSENDCHANGING)) {
    WndSend(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
    if (!(w = WndGet(hwnd))) return FALSE;
    // The handler may write to the whole structure; its changes to place, size, order and flags
    // are used, but not one to the handle.
    wp.hwnd = hwnd;
  }
  flags = wp.flags;
  RECT oldRect = w->rect, oldClient = w->client;
  RECT newRect = oldRect;
  if (!(flags & SWP_NOMOVE)) OffsetRect(&newRect, wp.x - oldRect.left, wp.y - oldRect.top);
  if (!(flags & SWP_NOSIZE)) {
    // Limited again, because the handler may have put in a negative size.
    newRect.right = newRect.left + std::max(wp.cx, 0);
    newRect.bottom = newRect.top + std::max(wp.cy, 0);
  }
  // Compared with the old rectangle rather than read from the flags: a request for the place and
  // size the window already has counts as no change.
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  bool sized = Width(newRect) != Width(oldRect) || Height(newRect) != Height(oldRect);
  if (!moved) flags |= SWP_NOMOVE;
  if (!sized) flags |= SWP_NOSIZE;
  bool frameChanged = flags & SWP_FRAMECHANGED;

  RECT newClient = oldClient;
  if (sized || frameChanged) {
    // The procedure gets the new window, old window and old client rectangles, and answers with
    // the new client rectangle in the first.
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = newRect;
    params.rgrc[1] = oldRect;
    params.rgrc[2] = oldClient;
    params.lppos = &wp;
    WndSend(hwnd, WM_NCCALCSIZE, TRUE, LPARAM(&params));
    if (!(w = WndGet(hwnd))) return FALSE;
    newClient = params.rgrc[0];
  } else if (moved) {
    // A pure move keeps the frame, so the client area shifts along without asking the procedure.
    OffsetRect(&newClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
  }
  // Stored only now, so during the messages above the window still has its old geometry.
  w->rect = newRect;
  w->client = newClient;
  if (Width(newClient) == Width(oldClient) && Height(newClient) == Height(oldClient)) flags |= SWP_NOCLIENTSIZE;
  if (newClient.left == oldClient.left && newClient.top == oldClient.top) flags |= SWP_NOCLIENTMOVE;
  if (WndIsTopLevel(w) && sized) {
    // The surface takes its new size before the presenter hears of it.
    WndSizeSurface(w);
    UserGetPresenter()->WindowResized(hwnd);
  } else if (WndIsTopLevel(w) && moved) {
    UserGetPresenter()->WindowMoved(hwnd);
  }
  // The order is touched only without SWP_NOZORDER, and counts as changed only if the window's
  // index did.
  bool reordered = !(flags & SWP_NOZORDER) && WndSetZOrder(w, wp.hwndInsertAfter);
  if (reordered && WndIsTopLevel(w)) UserGetPresenter()->WindowsRestacked();
  bool shown = flags & SWP_SHOWWINDOW;
  bool hidden = flags & SWP_HIDEWINDOW;
  // Set before Repaint, which checks the style to decide whether there is anything to draw.
  if (shown) w->style |= WS_VISIBLE;
  if (hidden) w->style &= ~DWORD(WS_VISIBLE);
  if (!(flags & SWP_NOREDRAW)) Repaint(w, oldRect, oldClient, moved, sized, reordered, shown, hidden, frameChanged);
  if (moved || sized || reordered || shown || hidden || frameChanged) PaintWindowMoved(WndSurfaceOwner(w));
  if (WndIsTopLevel(w)) {
    if (shown) UserGetPresenter()->WindowShown(hwnd);
    if (hidden) UserGetPresenter()->WindowHidden(hwnd);
  }
  // Gives WM_WINDOWPOSCHANGED the final flags, including those added for what turned out not to
  // change.
  wp.flags = flags;
  if (hidden) {
    FocusWindowHidden(w);
  } else if (WndIsTopLevel(w) && (w->style & WS_VISIBLE) && !(flags & SWP_NOACTIVATE) &&
             GetActiveWindow() != hwnd) {
    FocusActivate(hwnd, false);
  }
  // A change of focus may have destroyed the window; the move itself was done, hence TRUE.
  if (!WndGet(hwnd)) return TRUE;
  WndSend(hwnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Without SWP_NOACTIVATE, a visible top-level window also becomes the active one.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Any command other than SW_MINIMIZE and SW_MAXIMIZE restores. A window already in the wanted
// state only gets the extra flags applied, if there are any.
void WinposMinMax(HWND hwnd, int command, UINT extraFlags) {
  Wnd* w = WndGet(hwnd);
  if (!w) return;
  bool minimized = w->style & WS_MINIMIZE, maximized = w->style & WS_MAXIMIZE;
  RECT target;
  if (command == SW_MINIMIZE) {
    if (minimized) {
      if (extraFlags) SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, extraFlags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
      return;
    }
    // Saved only when leaving the normal state: a window maximised and then minimised still
    // restores to its normal rectangle, not the maximised one.
    if (!maximized) w->restore = w->rect;
    w->style = (w->style | WS_MINIMIZE) & ~DWORD(WS_MAXIMIZE);
    target = MinimizedRect(w);
  } else if (command == SW_MAXIMIZE) {
    if (maximized) {
      if (extraFlags) SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, extraFlags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
      return;
    }
    if (!minimized) w->restore = w->rect;
    w->style = (w->style | WS_MAXIMIZE) & ~DWORD(WS_MINIMIZE);
    target = MaximizedRect(w);
  } else {
    if (!minimized && !maximized) {
      if (extraFlags) SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, extraFlags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
      return;
    }
    w->style &= ~DWORD(WS_MINIMIZE | WS_MAXIMIZE);
    target = w->restore;
    // Restored into the work area (the screen or the panels may have
    // changed while it was maximised or minimised).
    if (WndIsTopLevel(w)) target = UserFitToWorkArea(target, (w->style & WS_THICKFRAME) ? TRUE : FALSE);
  }
  if (WndIsTopLevel(w)) {
    UserGetPresenter()->WindowStateChanged(hwnd);
    if (!(w = WndGet(hwnd))) return;
  }
  // SWP_FRAMECHANGED has the client area worked out again even if the size stays the same, since
  // the style bits have changed.
  SetWindowPos(hwnd, nullptr, target.left, target.top, Width(target), Height(target),
               extraFlags | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// Returns whether the window was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int command) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  bool wasVisible = w->style & WS_VISIBLE;
  bool child = WndIsChild(w);
  if (command == SW_HIDE) {
    if (!wasVisible) return FALSE;
    WndSend(hwnd, WM_SHOWWINDOW, FALSE, 0);
    if (!WndGet(hwnd)) return TRUE;
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }
  int state = SW_RESTORE;  // SW_MINIMIZE, SW_MAXIMIZE or SW_RESTORE; 0 keeps the state
  bool activate = true;
  switch (command) {
    case SW_SHOWMINIMIZED:
      state = SW_MINIMIZE;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      state = SW_MINIMIZE;
      activate = false;
      break;
    case SW_SHOWMAXIMIZED:
      state = SW_MAXIMIZE;
      break;
    case SW_SHOWNOACTIVATE:
      // The state stays SW_RESTORE, so this also restores a minimised or maximised window, unlike
      // SW_SHOWNA.
      activate = false;
      break;
    case SW_SHOW:
      state = 0;
      break;
    case SW_SHOWNA:
      state = 0;
      activate = false;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  if (!wasVisible) {
    // Sent only when the visibility is about to change, and before SetWindowPos sets the style
    // bit.
    WndSend(hwnd, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = WndGet(hwnd))) return FALSE;
  }
  // A child is shown without activation, whatever the command.
  UINT flags = (wasVisible ? 0 : SWP_SHOWWINDOW) | ((activate && !child) ? 0 : SWP_NOACTIVATE);
  if (state) {
    WinposMinMax(hwnd, state, flags);
  } else if (flags & SWP_SHOWWINDOW || (activate && !child)) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  }
  // Of the commands that minimise without activating, only SW_MINIMIZE also takes the active state
  // from the window.
  if (command == SW_MINIMIZE && GetActiveWindow() == hwnd) FocusWindowHidden(WndGet(hwnd));
  return wasVisible;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !rect) return FALSE;
  *rect = WndScreenRect(w);
  return TRUE;
}

// The origin is 0, 0 by definition. A client area that came out negative, as in a window smaller
// than its frame, is reported as empty.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !rect) return FALSE;
  *rect = {0, 0, std::max(0, Width(w->client)), std::max(0, Height(w->client))};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !point) return FALSE;
  POINT o = WndClientScreenOrigin(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  Wnd* w = WndCheck(hwnd);
  if (!w || !point) return FALSE;
  POINT o = WndClientScreenOrigin(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// A null handle stands for the screen. Both handles are checked before any point changes, so a
// failure leaves the points as they were.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Wnd* w = WndCheck(from);
    if (!w) return 0;
    a = WndClientScreenOrigin(w);
  }
  if (to) {
    Wnd* w = WndCheck(to);
    if (!w) return 0;
    b = WndClientScreenOrigin(w);
  }
  // With origins (118, 150) and (100, 130), the points shift by (18, 20).
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // Two windows with the same origin also give 0, so the cleared error code tells that result from
  // a failure.
  SetLastError(0);
  return MAKELONG(dx, dy);
}

// Looks at direct children only, from the top of the z-order. A point outside the client area
// gives null; one that hits no child gives the parent itself.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  Wnd* p = WndCheck(parent);
  if (!p) return nullptr;
  RECT client{0, 0, Width(p->client), Height(p->client)};
  if (!PtInRect(&client, point)) return nullptr;
  for (Wnd* c : p->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    // The child's rect and the point are both in the parent's client coordinates, so no conversion
    // is needed.
    if (PtInRect(&c->rect, point)) return c->handle;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }
