// The "ScrollBar" control: a bar filling its client area (SBS_VERT or
// SBS_HORZ), sending WM_VSCROLL / WM_HSCROLL to its parent with its handle
// in lParam.  Its values live with the window scroll bars' (SB_CTL); the
// SBM_ messages reach them as the scroll bar calls do.  Keys: the arrows
// send SB_LINE..., Page Up / Down SB_PAGE..., Home / End SB_TOP / SB_BOTTOM,
// each followed by SB_ENDSCROLL.
#include "platform/gdi/wingdi.h"
#include "platform/user/ctlprivate.h"

namespace {

void Paint(HWND hwnd, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
  if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSCROLLBAR);
  ScrollBarState* s = ScrollBarGet(hwnd, SB_CTL);
  if (!s) return;
  const bool vertical = (style & SBS_VERT) != 0;
  ScrollBarDraw(dc, r, vertical, *s, IsWindowEnabled(hwnd) != FALSE, brush);
  // The keyboard focus: a dotted frame inside the thumb (inside the track
  // when there is none), so that a user tabbing through a dialog sees
  // which bar the arrow keys move.
  if (GetFocus() != hwnd) return;
  RECT focus = ScrollBarThumbRect(r, vertical, *s);
  if (IsRectEmpty(&focus)) {
    focus = r;
    const int arrow = vertical ? r.right - r.left : r.bottom - r.top;
    if (vertical) InflateRect(&focus, 0, -arrow);
    else InflateRect(&focus, -arrow, 0);
  }
  InflateRect(&focus, -2, -2);
  if (!IsRectEmpty(&focus)) DrawFocusRect(dc, &focus);
}

void SendKeyScroll(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  UINT message = (GetWindowLongA(hwnd, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  if (!parent) return;
  SendMessageA(parent, message, MAKEWPARAM(WORD(code), 0), LPARAM(hwnd));
  SendMessageA(parent, message, MAKEWPARAM(SB_ENDSCROLL, 0), LPARAM(hwnd));
}

}  // namespace

LRESULT ScrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      ScrollBarGet(hwnd, SB_CTL);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      DWORD style = DWORD(GetWindowLongA(hwnd, GWL_STYLE));
      if (style & (SBS_SIZEBOX | SBS_SIZEGRIP)) return 0;
      if (style & WS_TABSTOP) SetFocus(hwnd);
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &pt);
      ScrollBarTrack(hwnd, SB_CTL, pt, GetParent(hwnd), (style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL, LPARAM(hwnd));
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_UP:
        case VK_LEFT:
          SendKeyScroll(hwnd, SB_LINEUP);
          break;
        case VK_DOWN:
        case VK_RIGHT:
          SendKeyScroll(hwnd, SB_LINEDOWN);
          break;
        case VK_PRIOR:
          SendKeyScroll(hwnd, SB_PAGEUP);
          break;
        case VK_NEXT:
          SendKeyScroll(hwnd, SB_PAGEDOWN);
          break;
        case VK_HOME:
          SendKeyScroll(hwnd, SB_TOP);
          break;
        case VK_END:
          SendKeyScroll(hwnd, SB_BOTTOM);
          break;
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_SETFONT:
      // Kept only to be given back: a scroll bar draws no text.
      SetWindowLongPtrA(hwnd, 0, LONG_PTR(wParam));
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrA(hwnd, 0);
    case SBM_SETPOS:
      return SetScrollPos(hwnd, SB_CTL, int(wParam), BOOL(lParam));
    case SBM_GETPOS:
      return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = GetScrollPos(hwnd, SB_CTL);
      SetScrollRange(hwnd, SB_CTL, int(wParam), int(lParam), message == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE: {
      int lo = 0, hi = 0;
      GetScrollRange(hwnd, SB_CTL, &lo, &hi);
      if (wParam) *reinterpret_cast<int*>(wParam) = lo;
      if (lParam) *reinterpret_cast<int*>(lParam) = hi;
      return 0;
    }
    case SBM_ENABLE_ARROWS:
      return EnableScrollBar(hwnd, SB_CTL, UINT(wParam));
    case SBM_SETSCROLLINFO:
      return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), BOOL(wParam));
    case SBM_GETSCROLLINFO:
      return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
