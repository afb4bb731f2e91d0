// The default window procedure.  The frame and caption, hit testing, the
// system commands and keys, context menus and help are nonclient.cpp's.
//
// Defaults kept: WM_NCCREATE stores the title; WM_NCCALCSIZE takes the frame,
// caption, menu bar and scroll bars off the window rectangle (nothing for a
// minimised window); WM_SETTEXT redraws the caption; WM_CLOSE destroys the window; WM_ERASEBKGND fills the client area
// with the class brush; WM_PAINT validates through BeginPaint / EndPaint;
// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH work on the stored text;
// WM_WINDOWPOSCHANGING applies the WM_GETMINMAXINFO limits to sizable
// windows; WM_WINDOWPOSCHANGED sends WM_MOVE and WM_SIZE; WM_ACTIVATE
// focuses the window; WM_MOUSEACTIVATE, WM_SETCURSOR, WM_MOUSEWHEEL and
// WM_CONTEXTMENU go to the parent first; WM_SETCURSOR sets the class
// cursor, or the sizing arrows over a sizing frame; WM_CANCELMODE releases the capture; WM_SETREDRAW sets or
// clears WS_VISIBLE; WM_CTLCOLOR... give the system colours.
#include <algorithm>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/user/nonclient.h"
#include "platform/user/presenter.h"
#include "platform/user/wndobj.h"

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

HBRUSH ClassBrush(const Wnd* w) {
  HBRUSH brush = w->cls->background;
  ULONG_PTR value = ULONG_PTR(brush);
  if (value > 0 && value <= COLOR_GRADIENTINACTIVECAPTION + 1) return GetSysColorBrush(int(value - 1));
  return brush;
}

void CalcClient(Wnd* w, RECT* rect) {
  if (w->style & WS_MINIMIZE) {
    rect->right = rect->left;
    rect->bottom = rect->top;
    return;
  }
  *rect = WndCalcClient(w->style, w->exStyle, WndHasMenuBar(w), *rect);
}

void DefaultMinMax(Wnd* w, MINMAXINFO* mm) {
  mm->ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  mm->ptMaxPosition = {-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME)};
  mm->ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mm->ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

LRESULT ToParent(Wnd* w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!WndIsChild(w)) return 0;
  return WndSend(w->parent->handle, message, wParam, lParam);
}

}  // namespace

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Wnd* w = WndGet(hwnd);
  if (!w) return 0;
  // The frame, the caption, the system keys, moving and sizing, context
  // menus and help (nonclient.cpp).
  bool handled = false;
  LRESULT result = NonClientProc(w, message, wParam, lParam, &handled);
  if (handled) return result;
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE:
      if (!lParam) return 0;
      if (wParam)
        CalcClient(w, &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]);
      else
        CalcClient(w, reinterpret_cast<RECT*>(lParam));
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = ClassBrush(w);
      if (!brush || !wParam) return 0;
      RECT client{0, 0, Width(w->client), Height(w->client)};
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if ((w->style & WS_CAPTION) == WS_CAPTION && WndVisible(w)) NonClientPaint(w);
      // The window system's title of a top-level window follows its text.
      if (!(w->style & WS_CHILD)) UserGetPresenter()->WindowTextChanged(hwnd);
      return TRUE;
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      char* out = reinterpret_cast<char*>(lParam);
      size_t n = std::min(w->text.size(), size_t(wParam) - 1);
      std::memcpy(out, w->text.data(), n);
      out[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return LRESULT(w->text.size());
    case WM_GETMINMAXINFO:
      return 0;
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (wp && !(wp->flags & SWP_NOSIZE) && (w->style & WS_THICKFRAME) && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        MINMAXINFO mm{};
        DefaultMinMax(w, &mm);
        WndSend(hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mm));
        wp->cx = std::clamp(wp->cx, int(mm.ptMinTrackSize.x), std::max(int(mm.ptMinTrackSize.x), int(mm.ptMaxTrackSize.x)));
        wp->cy = std::clamp(wp->cy, int(mm.ptMinTrackSize.y), std::max(int(mm.ptMinTrackSize.y), int(mm.ptMaxTrackSize.y)));
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!wp) return 0;
      if (!(wp->flags & SWP_NOCLIENTMOVE)) {
        WndSend(hwnd, WM_MOVE, 0, MAKELPARAM(w->client.left, w->client.top));
        if (!(w = WndGet(hwnd))) return 0;
      }
      if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_FRAMECHANGED && !(wp->flags & SWP_NOSIZE))) {
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        WndSend(hwnd, WM_SIZE, kind, MAKELPARAM(Width(w->client), Height(w->client)));
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      if (LRESULT r = ToParent(w, message, wParam, lParam)) return r;
      return MA_ACTIVATE;
    case WM_SETCURSOR: {
      if (ToParent(w, message, wParam, lParam)) return TRUE;
      int hit = SHORT(LOWORD(lParam));
      switch (hit) {
        case HTCLIENT:
          if (w->cls->cursor) {
            SetCursor(w->cls->cursor);
            return TRUE;
          }
          return FALSE;
        case HTERROR:
          if (HIWORD(lParam) == WM_LBUTTONDOWN || HIWORD(lParam) == WM_RBUTTONDOWN) MessageBeep(0);
          return FALSE;
        case HTLEFT:
        case HTRIGHT:
          SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
          return TRUE;
        case HTTOP:
        case HTBOTTOM:
          SetCursor(LoadCursorA(nullptr, IDC_SIZENS));
          return TRUE;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
        case HTSIZE:
          SetCursor(LoadCursorA(nullptr, IDC_SIZENWSE));
          return TRUE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
          SetCursor(LoadCursorA(nullptr, IDC_SIZENESW));
          return TRUE;
        default:
          SetCursor(LoadCursorA(nullptr, IDC_ARROW));
          return TRUE;
      }
    }
    case WM_MOUSEWHEEL:
      return ToParent(w, message, wParam, lParam);
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      WndSend(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_SETREDRAW:
      if (wParam)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~DWORD(WS_VISIBLE);
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
      if (message == WM_CTLCOLORSCROLLBAR) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
        return LRESULT(GetSysColorBrush(COLOR_SCROLLBAR));
      }
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(field ? COLOR_WINDOW : COLOR_BTNFACE));
      return LRESULT(GetSysColorBrush(field ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      return TRUE;
    case WM_GETFONT:
    case WM_GETICON:
    case WM_QUERYDRAGICON:
      return 0;
  }
  return 0;
}
