// The default window procedure, and the plain look of the non-client frame.
//
// Defaults kept: WM_NCCREATE stores the title; WM_NCCALCSIZE takes the frame,
// caption, menu bar and scroll bars off the window rectangle (nothing for a
// minimised window); WM_NCHITTEST names the part under the point;
// WM_NCPAINT draws the frame and the caption; WM_NCACTIVATE redraws the
// caption; WM_SETTEXT redraws it; WM_CLOSE destroys the window; WM_ERASEBKGND fills the client area
// with the class brush; WM_PAINT validates through BeginPaint / EndPaint;
// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH work on the stored text;
// WM_WINDOWPOSCHANGING applies the WM_GETMINMAXINFO limits to sizable
// windows; WM_WINDOWPOSCHANGED sends WM_MOVE and WM_SIZE; WM_ACTIVATE
// focuses the window; WM_MOUSEACTIVATE, WM_SETCURSOR, WM_MOUSEWHEEL and
// WM_CONTEXTMENU go to the parent first; WM_SETCURSOR sets the class
// cursor; WM_SYSCOMMAND closes, minimises, maximises and restores;
// Alt+F4 closes; WM_CANCELMODE releases the capture; WM_SETREDRAW sets or
// clears WS_VISIBLE; WM_CTLCOLOR... give the system colours.
#include <algorithm>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/user/wndobj.h"
#include "platform/user/wndfamily.h"

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

HBRUSH ClassBrush(const Wnd* w) {
  HBRUSH brush = w->cls->background;
  ULONG_PTR value = ULONG_PTR(brush);
  if (value > 0 && value <= COLOR_GRADIENTINACTIVECAPTION + 1) return GetSysColorBrush(int(value - 1));
  return brush;
}

int HitTest(Wnd* w, POINT pt) {
  RECT window = WndScreenRect(w);
  if (!PtInRect(&window, pt)) return HTNOWHERE;
  RECT client = WndClientScreenRect(w);
  if (PtInRect(&client, pt)) return HTCLIENT;
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  // The parts between the frame and the client area.
  RECT inner = WndCalcClient(w->style & ~DWORD(WS_CAPTION | WS_VSCROLL | WS_HSCROLL), 0, false, window);
  if (!PtInRect(&inner, pt)) {
    if (!(w->style & WS_THICKFRAME)) return HTBORDER;
    const int corner = GetSystemMetrics(SM_CXSIZE);
    bool left = pt.x < inner.left, right = pt.x >= inner.right;
    bool top = pt.y < inner.top, bottom = pt.y >= inner.bottom;
    bool nearLeft = pt.x < window.left + corner, nearRight = pt.x >= window.right - corner;
    bool nearTop = pt.y < window.top + corner, nearBottom = pt.y >= window.bottom - corner;
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    return HTBOTTOM;
  }
  int y = inner.top;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    int caption = (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    if (pt.y < y + caption) {
      int button = caption - 1;
      if ((w->style & WS_SYSMENU) && pt.x >= inner.right - button) return HTCLOSE;
      return HTCAPTION;
    }
    y += caption;
  }
  if (WndHasMenuBar(w)) {
    if (pt.y < y + GetSystemMetrics(SM_CYMENU)) return HTMENU;
  }
  if ((w->style & WS_VSCROLL) && pt.x >= client.right) return (w->style & WS_HSCROLL) && pt.y >= client.bottom ? HTSIZE : HTVSCROLL;
  if ((w->style & WS_HSCROLL) && pt.y >= client.bottom) return HTHSCROLL;
  return HTBORDER;
}

void Fill(HDC dc, int left, int top, int right, int bottom, int color) {
  RECT r{left, top, right, bottom};
  if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, GetSysColorBrush(color));
}

// The frame: a dark outline, the sizing or dialog frame in the border
// colour, the caption bar with its title, and the client edge.
void PaintFrame(Wnd* w) {
  HWND hwnd = w->handle;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT r{0, 0, Width(w->rect), Height(w->rect)};
  bool active = GetActiveWindow() == WndSurfaceOwner(w)->handle;
  RECT inner = WndCalcClient(w->style & ~DWORD(WS_CAPTION | WS_VSCROLL | WS_HSCROLL), 0, false, r);
  if (inner.left > r.left || inner.top > r.top) {
    HRGN frame = CreateRectRgnIndirect(&r);
    HRGN hole = CreateRectRgnIndirect(&inner);
    CombineRgn(frame, frame, hole, RGN_DIFF);
    FillRgn(dc, frame, GetSysColorBrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    DeleteObject(hole);
    DeleteObject(frame);
  }
  int y = inner.top;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    int caption = (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    Fill(dc, inner.left, y, inner.right, y + caption - 1, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    Fill(dc, inner.left, y + caption - 1, inner.right, y + caption, COLOR_WINDOWFRAME);
    if (!w->text.empty()) {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      RECT clip{inner.left + 2, y, inner.right - 2, y + caption - 1};
      ExtTextOutA(dc, inner.left + 4, y + 2, ETO_CLIPPED, &clip, w->text.c_str(), UINT(w->text.size()), nullptr);
    }
    y += caption;
  }
  if (WndHasMenuBar(w)) {
    Fill(dc, inner.left, y, inner.right, y + GetSystemMetrics(SM_CYMENU), COLOR_MENU);
    MenuBarPaint(w, dc, RECT{inner.left, y, inner.right, y + GetSystemMetrics(SM_CYMENU)});
    y += GetSystemMetrics(SM_CYMENU);
  }
  RECT client = w->client;
  OffsetRect(&client, -w->rect.left, -w->rect.top);
  if (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
    int edge = (w->exStyle & WS_EX_CLIENTEDGE) ? 2 : 1;
    RECT e{inner.left, y, inner.right, inner.bottom};
    Fill(dc, e.left, e.top, e.right, e.top + edge, COLOR_BTNSHADOW);
    Fill(dc, e.left, e.top, e.left + edge, e.bottom, COLOR_BTNSHADOW);
    Fill(dc, e.left, e.bottom - edge, e.right, e.bottom, COLOR_BTNHIGHLIGHT);
    Fill(dc, e.right - edge, e.top, e.right, e.bottom, COLOR_BTNHIGHLIGHT);
  }
  // Scroll bar areas until a scroll bar draws itself there.
  if (w->style & WS_VSCROLL) Fill(dc, client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom, COLOR_SCROLLBAR);
  if (w->style & WS_HSCROLL) Fill(dc, client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL), COLOR_SCROLLBAR);
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
    Fill(dc, client.right, client.bottom, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom + GetSystemMetrics(SM_CYHSCROLL), COLOR_BTNFACE);
  ReleaseDC(hwnd, dc);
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
    case WM_NCHITTEST:
      return HitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
      if (WndVisible(w)) PaintFrame(w);
      return 0;
    case WM_NCACTIVATE:
      if ((w->style & WS_CAPTION) == WS_CAPTION && WndVisible(w)) PaintFrame(w);
      return TRUE;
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
      if ((w->style & WS_CAPTION) == WS_CAPTION && WndVisible(w)) PaintFrame(w);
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
    case WM_CONTEXTMENU:
      return ToParent(w, message, wParam, lParam);
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      WndSend(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_NCLBUTTONDOWN:
      if (wParam == HTMENU) MenuBarTrackMouse(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_NCLBUTTONUP:
      if (wParam == HTCLOSE) PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX) && !WndIsChild(w))
        PostMessageA(hwnd, WM_SYSCOMMAND, (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          WndSend(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        case SC_KEYMENU:
          MenuBarTrackKey(hwnd, UINT(lParam));
          break;
        case SC_MOUSEMENU:
          MenuBarTrackMouse(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
          break;
      }
      return 0;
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
