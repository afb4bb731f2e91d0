// Scrolling a window: its client pixels move in the backing surface, the
// part uncovered becomes invalid, and children may move along.
#include <algorithm>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/wincalls.h"
#include "platform/user/wndobj.h"

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return ERROR;
  RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  RECT area = client, limit = client;
  if (scroll) IntersectRect(&area, scroll, &client);
  if (clip) IntersectRect(&limit, clip, &client);
  HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
  if (WndVisible(w) && (dx || dy)) {
    DWORD dcFlags = DCX_CACHE;
    if (w->style & WS_CLIPCHILDREN) dcFlags |= DCX_CLIPCHILDREN;
    if (w->style & WS_CLIPSIBLINGS) dcFlags |= DCX_CLIPSIBLINGS;
    if (HDC dc = GetDCEx(hwnd, nullptr, dcFlags)) {
      ScrollDC(dc, dx, dy, &area, &limit, uncovered, nullptr);
      ReleaseDC(hwnd, dc);
    }
    // What was invalid inside the scrolled rectangle moves with the pixels.
    HRGN invalid = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(hwnd, invalid, FALSE) > NULLREGION) {
      HRGN box = CreateRectRgnIndirect(&area);
      CombineRgn(invalid, invalid, box, RGN_AND);
      OffsetRgn(invalid, dx, dy);
      SetRectRgn(box, limit.left, limit.top, limit.right, limit.bottom);
      CombineRgn(invalid, invalid, box, RGN_AND);
      InvalidateRgn(hwnd, invalid, FALSE);
      DeleteObject(box);
    }
    DeleteObject(invalid);
  }
  if (flags & SW_SCROLLCHILDREN) {
    // Children over the scrolled rectangle (all of them without one) move
    // by the same amount; their pixels moved with the parent's unless the
    // parent clips its children, so only then are they redrawn.
    std::vector<HWND> children;
    for (Wnd* c : w->children) {
      RECT r = c->rect, meet;
      if (!scroll || IntersectRect(&meet, &r, &area)) children.push_back(c->handle);
    }
    UINT swp = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | ((w->style & WS_CLIPCHILDREN) ? 0 : SWP_NOREDRAW);
    for (HWND c : children)
      if (Wnd* cw = WndGet(c)) SetWindowPos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0, swp);
  }
  if ((flags & SW_INVALIDATE) && WndGet(hwnd)) InvalidateRgn(hwnd, uncovered, (flags & SW_ERASE) ? TRUE : FALSE);
  RECT box;
  int kind = GetRgnBox(uncovered, &box);
  if (update) CombineRgn(update, uncovered, nullptr, RGN_COPY);
  if (updateRect) *updateRect = kind == NULLREGION ? RECT{0, 0, 0, 0} : box;
  DeleteObject(uncovered);
  return kind;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}
