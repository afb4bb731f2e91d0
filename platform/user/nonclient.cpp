// The non-client area: the frame, the caption with its icon box and
// buttons, hit testing, the modal loops that move and size a window, track
// a caption button or pick a window for context help, and the system keys
// (Alt and F10 for the menu bar, Alt+F4, F1 for help, Shift+F10 and the
// application key for context menus).
#include "platform/user/nonclient.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "platform/base/codepage.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/presenter.h"
#include "platform/user/resload.h"
#include "platform/user/uidraw.h"
#include "platform/user/userhooks.h"
#include "platform/user/wincalls.h"
#include "platform/user/winhook.h"
#include "platform/user/wndfamily.h"

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The caption look each window was last told (WM_NCACTIVATE, FlashWindow).
std::unordered_map<HWND, bool> g_ncActive;
// The caption button being pressed, drawn pushed while the pointer is on it.
struct Pressed {
  HWND hwnd = nullptr;
  int hit = 0;
  bool down = false;
} g_pressed;
// Alt went down with no other key since: its release opens the menu bar.
bool g_altAlone = false;

bool HasCaption(const Wnd* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }
bool IsTool(const Wnd* w) { return w->exStyle & WS_EX_TOOLWINDOW; }

int FrameWidth(const Wnd* w) {
  if (w->style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (w->style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

int CaptionHeight(const Wnd* w) {
  if (!HasCaption(w)) return 0;
  return GetSystemMetrics(IsTool(w) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// The parts of the frame in window coordinates (0, 0 the window's corner).
struct Layout {
  RECT window{};
  RECT inner{};    // inside the frame
  RECT bar{};      // the caption bar, without the line under it
  RECT icon{};     // the icon and system menu box (empty when none)
  RECT close{}, max{}, min{}, help{};  // caption buttons (empty when none)
  RECT menu{};     // the menu bar
  RECT rest{};     // below caption and menu bar, inside the frame
};

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

Layout LayoutOf(const Wnd* w) {
  Layout l;
  l.window = {0, 0, Width(w->rect), Height(w->rect)};
  int f = FrameWidth(w);
  l.inner = l.window;
  InflateRect(&l.inner, -f, -f);
  int y = l.inner.top;
  int caption = CaptionHeight(w);
  if (caption) {
    l.bar = {l.inner.left, y, l.inner.right, y + caption - 1};
    int bh = Height(l.bar);
    if ((w->style & WS_SYSMENU)) {
      // Buttons: SM_CXSIZE - 2 wide, 4 pixels shorter than the bar, 2 pixels
      // from its right end; maximise and minimise sit together left of the
      // close button, 2 pixels away; the help button takes their place.
      int bw = GetSystemMetrics(IsTool(w) ? SM_CXSMSIZE : SM_CXSIZE) - 2;
      int top = l.bar.top + 2, bottom = l.bar.bottom - 2;
      l.close = {l.bar.right - 2 - bw, top, l.bar.right - 2, bottom};
      if (!IsTool(w)) {
        if (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
          l.max = {l.close.left - 2 - bw, top, l.close.left - 2, bottom};
          l.min = {l.max.left - bw, top, l.max.left, bottom};
        } else if (w->exStyle & WS_EX_CONTEXTHELP) {
          l.help = {l.close.left - 2 - bw, top, l.close.left - 2, bottom};
        }
        if (!(w->exStyle & WS_EX_DLGMODALFRAME)) l.icon = {l.bar.left, l.bar.top, l.bar.left + bh, l.bar.bottom};
      }
    }
    y += caption;
  }
  if (WndHasMenuBar(w)) {
    l.menu = {l.inner.left, y, l.inner.right, std::min(l.inner.bottom, y + GetSystemMetrics(SM_CYMENU))};
    y += GetSystemMetrics(SM_CYMENU);
  }
  l.rest = {l.inner.left, std::min(y, l.inner.bottom), l.inner.right, l.inner.bottom};
  return l;
}

bool In(const RECT& r, POINT p) { return !Empty(r) && PtInRect(&r, p); }

// A caption button takes the bar's full height for the pointer.
bool InButton(const Layout& l, const RECT& b, POINT p) {
  if (Empty(b)) return false;
  RECT column{b.left, l.bar.top, b.right, l.bar.bottom};
  return PtInRect(&column, p);
}

int HitTest(Wnd* w, POINT screen) {
  RECT window = WndScreenRect(w);
  if (!PtInRect(&window, screen)) return HTNOWHERE;
  RECT client = WndClientScreenRect(w);
  if (PtInRect(&client, screen)) return HTCLIENT;
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  Layout l = LayoutOf(w);
  POINT p{screen.x - window.left, screen.y - window.top};
  if (!PtInRect(&l.inner, p)) {
    if (!(w->style & WS_THICKFRAME)) return HTBORDER;
    // The sizing frame: corners reach SM_CXSIZE along each side.
    const int corner = GetSystemMetrics(SM_CXSIZE);
    bool left = p.x < l.inner.left, right = p.x >= l.inner.right;
    bool top = p.y < l.inner.top, bottom = p.y >= l.inner.bottom;
    bool nearLeft = p.x < corner, nearRight = p.x >= l.window.right - corner;
    bool nearTop = p.y < corner, nearBottom = p.y >= l.window.bottom - corner;
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    return HTBOTTOM;
  }
  if (HasCaption(w) && p.y < l.bar.bottom + 1) {
    if (InButton(l, l.close, p)) return HTCLOSE;
    if (InButton(l, l.max, p)) return HTMAXBUTTON;
    if (InButton(l, l.min, p)) return HTMINBUTTON;
    if (InButton(l, l.help, p)) return HTHELP;
    if (In(l.icon, p)) return HTSYSMENU;
    return HTCAPTION;
  }
  if (In(l.menu, p)) return HTMENU;
  if ((w->style & WS_VSCROLL) && screen.x >= client.right && screen.y < client.bottom) return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && screen.y >= client.bottom && screen.x < client.right) return HTHSCROLL;
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL) && screen.x >= client.right && screen.y >= client.bottom)
    return HTSIZE;
  return HTBORDER;
}

bool LooksActive(Wnd* w) {
  auto it = g_ncActive.find(w->handle);
  if (it != g_ncActive.end()) return it->second;
  return GetActiveWindow() == WndSurfaceOwner(w)->handle;
}

void Fill(HDC dc, const RECT& r, int color) {
  if (!Empty(r)) FillRect(dc, &r, GetSysColorBrush(color));
}

// The icon box: the small icon of the window or its class on the caption
// colour, else (no icon with pixels) a plain raised box with a bar, the
// look of a system menu without an icon.
void PaintIconBox(Wnd* w, HDC dc, const RECT& box) {
  HICON icon = reinterpret_cast<HICON>(WndSend(w->handle, WM_GETICON, 0 /* ICON_SMALL */, 0));
  if (!(w = WndGet(w->handle))) return;
  if (!icon) icon = w->cls->smallIcon ? w->cls->smallIcon : w->cls->icon;
  if (icon && UserIconBitmaps(icon, nullptr, nullptr, nullptr, nullptr)) {
    int s = GetSystemMetrics(SM_CXSMICON);
    DrawIconEx(dc, box.left + (Width(box) - s) / 2, box.top + (Height(box) - s) / 2, icon, s, s, 0, nullptr,
               DI_NORMAL);
    return;
  }
  RECT face{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  if (Empty(face)) return;
  DrawEdge(dc, &face, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
  RECT dash{face.left + 3, face.top + Height(face) / 2 - 1, face.right - 3, face.top + Height(face) / 2 + 1};
  Fill(dc, dash, COLOR_BTNTEXT);
}

void PaintButton(Wnd* w, HDC dc, const RECT& r, UINT kind, int hit, bool enabled) {
  if (Empty(r)) return;
  UINT state = kind;
  if (!enabled) state |= DFCS_INACTIVE;
  if (g_pressed.hwnd == w->handle && g_pressed.hit == hit && g_pressed.down) state |= DFCS_PUSHED;
  RECT copy = r;
  DrawFrameControl(dc, &copy, DFC_CAPTION, state);
}

void PaintCaption(Wnd* w, HDC dc, const Layout& l) {
  bool active = LooksActive(w);
  Fill(dc, l.bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  Fill(dc, RECT{l.bar.left, l.bar.bottom, l.bar.right, l.bar.bottom + 1}, COLOR_WINDOWFRAME);
  if (!Empty(l.icon)) {
    HWND hwnd = w->handle;
    PaintIconBox(w, dc, l.icon);
    if (!(w = WndGet(hwnd))) return;
  }
  bool noClose = w->cls->style & CS_NOCLOSE;
  PaintButton(w, dc, l.close, DFCS_CAPTIONCLOSE, HTCLOSE, !noClose);
  bool zoomed = w->style & WS_MAXIMIZE, iconic = w->style & WS_MINIMIZE;
  PaintButton(w, dc, l.max, zoomed ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX, HTMAXBUTTON,
              (w->style & WS_MAXIMIZEBOX) != 0);
  PaintButton(w, dc, l.min, iconic ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN, HTMINBUTTON,
              (w->style & WS_MINIMIZEBOX) != 0);
  PaintButton(w, dc, l.help, DFCS_CAPTIONHELP, HTHELP, true);
  if (!w->text.empty()) {
    int left = Empty(l.icon) ? l.bar.left + 4 : l.icon.right + 2;
    int right = l.bar.right - 2;
    for (const RECT* b : {&l.close, &l.max, &l.min, &l.help})
      if (!Empty(*b)) right = std::min(right, int(b->left) - 2);
    RECT text{left, l.bar.top, right, l.bar.bottom};
    if (!Empty(text)) {
      int mode = SetBkMode(dc, TRANSPARENT);
      COLORREF old = SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
      DrawTextA(dc, w->text.c_str(), int(w->text.size()), &text,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
      SetTextColor(dc, old);
      SetBkMode(dc, mode);
    }
  }
}

// Repaints the caption alone (activation, text, pressed buttons).
void RepaintCaption(Wnd* w) {
  if (!HasCaption(w) || !WndVisible(w)) return;
  HDC dc = GetWindowDC(w->handle);
  if (!dc) return;
  PaintCaption(w, dc, LayoutOf(w));
  ReleaseDC(w->handle, dc);
}

// The limits of moving and sizing: the defaults, then WM_GETMINMAXINFO.
MINMAXINFO Limits(HWND hwnd) {
  MINMAXINFO mm{};
  mm.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  mm.ptMaxPosition = {-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME)};
  mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mm.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  WndSend(hwnd, WM_GETMINMAXINFO, 0, LPARAM(&mm));
  mm.ptMaxTrackSize.x = std::max(mm.ptMaxTrackSize.x, mm.ptMinTrackSize.x);
  mm.ptMaxTrackSize.y = std::max(mm.ptMaxTrackSize.y, mm.ptMinTrackSize.y);
  return mm;
}

// Places the window at a rectangle of screen coordinates.
void Place(HWND hwnd, const RECT& screen, bool move) {
  Wnd* w = WndGet(hwnd);
  if (!w) return;
  POINT p{screen.left, screen.top};
  if (WndIsChild(w)) ScreenToClient(w->parent->handle, &p);
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (move ? SWP_NOSIZE : 0);
  SetWindowPos(hwnd, nullptr, p.x, p.y, Width(screen), Height(screen), flags);
}

// The rectangle for the pointer having travelled (dx, dy) from the start:
// the dragged edges follow, held within the tracking limits.
RECT SizedRect(const RECT& start, int edge, int dx, int dy, const MINMAXINFO& mm) {
  RECT r = start;
  bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  if (left) r.left = std::clamp(int(start.left + dx), int(start.right - mm.ptMaxTrackSize.x), int(start.right - mm.ptMinTrackSize.x));
  if (right) r.right = std::clamp(int(start.right + dx), int(start.left + mm.ptMinTrackSize.x), int(start.left + mm.ptMaxTrackSize.x));
  if (top) r.top = std::clamp(int(start.top + dy), int(start.bottom - mm.ptMaxTrackSize.y), int(start.bottom - mm.ptMinTrackSize.y));
  if (bottom) r.bottom = std::clamp(int(start.bottom + dy), int(start.top + mm.ptMinTrackSize.y), int(start.top + mm.ptMaxTrackSize.y));
  return r;
}

bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}
bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

// Takes the next message of a modal loop; false when the loop must end
// (WM_QUIT, posted again for the outer loop).
bool NextMessage(MSG* msg) {
  UserModalIdle(nullptr, 0, 0);
  if (!GetMessageA(msg, nullptr, 0, 0)) {
    PostQuitMessage(int(msg->wParam));
    return false;
  }
  return true;
}

// SC_MOVE and SC_SIZE: the window follows the pointer (or the arrow keys,
// 8 pixels a press) until the button goes up or Enter; Esc puts the old
// rectangle back.  The window is moved as it goes (full-window dragging).
void SizeMoveLoop(HWND hwnd, WPARAM command, LPARAM lParam) {
  Wnd* w = WndGet(hwnd);
  if (!w) return;
  bool move = (command & 0xFFF0) == SC_MOVE;
  if (w->style & WS_MAXIMIZE) return;  // a maximised window neither moves nor sizes
  if (!move && (!(w->style & WS_THICKFRAME) || (w->style & WS_MINIMIZE))) return;
  int edge = move ? 0 : int(command & 0x0F);
  bool byMouse = (command & 0x0F) != 0;
  POINT start = byMouse ? POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} : InputCursor();
  POINT at = start;
  const RECT original = WndScreenRect(w);
  RECT current = original;
  MINMAXINFO mm = Limits(hwnd);
  if (!(w = WndGet(hwnd))) return;
  // A drag with the button still down is the window manager's to do where
  // the display has one that moves and sizes on request; the window system
  // follows the geometry it gives.
  if (byMouse && !WndIsChild(w) && (GetKeyState(VK_LBUTTON) & 0x8000) &&
      UserGetPresenter()->ManagerMoveSize(hwnd, edge, start, mm))
    return;
  SetCapture(hwnd);
  WndSend(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  auto follow = [&](POINT p) {
    at = p;
    RECT r;
    if (move) {
      r = original;
      OffsetRect(&r, p.x - start.x, p.y - start.y);
      WndSend(hwnd, WM_MOVING, 0, LPARAM(&r));
    } else {
      if (!edge) return;
      r = SizedRect(original, edge, p.x - start.x, p.y - start.y, mm);
      WndSend(hwnd, WM_SIZING, WPARAM(edge), LPARAM(&r));
    }
    if (!EqualRect(&r, &current)) {
      current = r;
      Place(hwnd, r, move);
    }
  };
  bool cancel = false;
  MSG msg;
  while (WndGet(hwnd) && GetCapture() == hwnd) {
    if (!NextMessage(&msg)) break;
    if (CallMsgFilterA(&msg, move ? MSGF_MOVE : MSGF_SIZE)) continue;
    if (GetCapture() != hwnd) {
      DispatchMessageA(&msg);
      break;
    }
    bool done = false;
    switch (msg.message) {
      case WM_MOUSEMOVE:
        if (byMouse) follow(msg.pt);
        break;
      case WM_LBUTTONUP:
        if (byMouse) follow(msg.pt);
        done = true;
        break;
      case WM_LBUTTONDOWN:
        if (!byMouse) done = true;  // a click ends the keyboard loop where it is
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        switch (msg.wParam) {
          case VK_ESCAPE:
            cancel = done = true;
            break;
          case VK_RETURN:
            done = true;
            break;
          case VK_LEFT:
          case VK_RIGHT:
          case VK_UP:
          case VK_DOWN: {
            int dx = msg.wParam == VK_LEFT ? -8 : msg.wParam == VK_RIGHT ? 8 : 0;
            int dy = msg.wParam == VK_UP ? -8 : msg.wParam == VK_DOWN ? 8 : 0;
            if (!move && !edge) {
              // The first arrow of keyboard sizing picks the edge it moves.
              edge = dx < 0 ? WMSZ_LEFT : dx > 0 ? WMSZ_RIGHT : dy < 0 ? WMSZ_TOP : WMSZ_BOTTOM;
            }
            follow(POINT{at.x + dx, at.y + dy});
            break;
          }
        }
        break;
      default:
        if (!IsMouseMessage(msg.message) && !IsKeyMessage(msg.message)) DispatchMessageA(&msg);
        break;
    }
    if (done) break;
  }
  if (cancel && WndGet(hwnd)) {
    current = original;
    Place(hwnd, original, false);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  if (WndGet(hwnd)) WndSend(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

UINT ButtonCommand(Wnd* w, int hit) {
  switch (hit) {
    case HTCLOSE:
      return SC_CLOSE;
    case HTMINBUTTON:
      return (w->style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE;
    case HTMAXBUTTON:
      return (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
    case HTHELP:
      return SC_CONTEXTHELP;
  }
  return 0;
}

bool ButtonEnabled(Wnd* w, int hit) {
  switch (hit) {
    case HTCLOSE:
      return !(w->cls->style & CS_NOCLOSE);
    case HTMINBUTTON:
      return w->style & WS_MINIMIZEBOX;
    case HTMAXBUTTON:
      return w->style & WS_MAXIMIZEBOX;
  }
  return true;
}

// A press on a caption button: it shows pushed while the pointer is on it;
// releasing it there gives its system command.
void TrackButton(HWND hwnd, int hit, POINT screen) {
  Wnd* w = WndGet(hwnd);
  if (!w || !ButtonEnabled(w, hit)) return;
  SetCapture(hwnd);
  g_pressed = {hwnd, hit, true};
  RepaintCaption(w);
  bool inside = true;
  POINT last = screen;
  MSG msg;
  while (WndGet(hwnd) && GetCapture() == hwnd) {
    if (!NextMessage(&msg)) {
      inside = false;
      break;
    }
    if (GetCapture() != hwnd) {
      DispatchMessageA(&msg);
      inside = false;
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      last = msg.pt;
      Wnd* now = WndGet(hwnd);
      bool on = now && HitTest(now, msg.pt) == hit;
      if (on != inside) {
        inside = on;
        g_pressed.down = on;
        RepaintCaption(now);
      }
      if (msg.message == WM_LBUTTONUP) break;
    } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      inside = false;
      break;
    } else if (!IsMouseMessage(msg.message) && !IsKeyMessage(msg.message)) {
      DispatchMessageA(&msg);
    }
  }
  g_pressed = {};
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!(w = WndGet(hwnd))) return;
  RepaintCaption(w);
  if (inside) WndSend(hwnd, WM_SYSCOMMAND, ButtonCommand(w, hit), MAKELPARAM(last.x, last.y));
}

void SendHelp(HWND to, HWND item, POINT at) {
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = GetDlgCtrlID(item);
  info.hItemHandle = item;
  info.dwContextId = GetWindowContextHelpId(item);
  info.MousePos = at;
  WndSend(to, WM_HELP, 0, LPARAM(&info));
}

// SC_CONTEXTHELP: the help cursor until a click; a click on the window or
// one of its children sends WM_HELP to the window clicked (which passes it
// to its parent by default); a click elsewhere or Esc ends the mode.
void ContextHelpLoop(HWND hwnd) {
  if (!WndGet(hwnd)) return;
  SetCapture(hwnd);
  HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_HELP));
  MSG msg;
  HWND target = nullptr;
  POINT at{};
  while (WndGet(hwnd) && GetCapture() == hwnd) {
    if (!NextMessage(&msg)) break;
    if (GetCapture() != hwnd) {
      DispatchMessageA(&msg);
      break;
    }
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN) {
      HWND under = WindowFromPoint(msg.pt);
      if (under == hwnd || IsChild(hwnd, under)) {
        target = under;
        at = msg.pt;
      }
      break;
    }
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) break;
    if (msg.message == WM_RBUTTONDOWN) break;
    if (!IsMouseMessage(msg.message) && !IsKeyMessage(msg.message)) DispatchMessageA(&msg);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  SetCursor(before);
  if (target && WndGet(target)) SendHelp(target, target, at);
}

HWND Root(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  return root ? root : hwnd;
}

LRESULT SysCommand(Wnd* w, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = w->handle;
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (wParam & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE:
      SizeMoveLoop(hwnd, wParam, lParam);
      break;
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
      if ((wParam & 0x0F) == HTSYSMENU)
        MenuTrackSystemMenu(hwnd, pt);
      else
        MenuBarTrackMouse(hwnd, pt);
      break;
    case SC_HSCROLL:
      ScrollBarsTrack(hwnd, HTHSCROLL, pt);
      break;
    case SC_VSCROLL:
      ScrollBarsTrack(hwnd, HTVSCROLL, pt);
      break;
    case SC_CONTEXTHELP:
      ContextHelpLoop(hwnd);
      break;
  }
  return 0;
}

LRESULT NcButtonDown(Wnd* w, WPARAM hit, LPARAM lParam) {
  HWND hwnd = w->handle;
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (int(hit)) {
    case HTCAPTION:
      // A press on an inactive window's caption activates it first.
      if (!WndIsChild(w) && GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
      if (WndGet(hwnd)) WndSend(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
      break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      WndSend(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + WMSZ_LEFT), lParam);
      break;
    case HTSIZE:
      if (w->style & WS_THICKFRAME) WndSend(hwnd, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, lParam);
      break;
    case HTSYSMENU:
      WndSend(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lParam);
      break;
    case HTMENU:
      WndSend(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lParam);
      break;
    case HTHSCROLL:
      WndSend(hwnd, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lParam);
      break;
    case HTVSCROLL:
      WndSend(hwnd, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lParam);
      break;
    case HTCLOSE:
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTHELP:
      TrackButton(hwnd, int(hit), pt);
      break;
  }
  return 0;
}

const LPARAM kKeyboardPoint = LPARAM(DWORD(0xFFFFFFFF));

}  // namespace

// ---------------------------------------------------------------------------

void NonClientReset() {
  g_ncActive.clear();
  g_pressed = {};
  g_altAlone = false;
}

void NonClientPaint(Wnd* w) {
  if (!WndVisible(w)) return;
  HWND hwnd = w->handle;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  Layout l = LayoutOf(w);
  bool active = LooksActive(w);
  if (!EqualRect(&l.inner, &l.window)) {
    // A dark outline, the frame in the border colour inside it.
    HRGN frame = CreateRectRgnIndirect(&l.window);
    HRGN hole = CreateRectRgnIndirect(&l.inner);
    CombineRgn(frame, frame, hole, RGN_DIFF);
    FillRgn(dc, frame, GetSysColorBrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
    FrameRect(dc, &l.window, GetSysColorBrush(COLOR_WINDOWFRAME));
    DeleteObject(hole);
    DeleteObject(frame);
  }
  if (HasCaption(w)) {
    PaintCaption(w, dc, l);
    if (!(w = WndGet(hwnd))) {
      ReleaseDC(hwnd, dc);
      return;
    }
  }
  if (!Empty(l.menu)) {
    Fill(dc, l.menu, COLOR_MENU);
    MenuBarPaint(w, dc, l.menu);
    if (!(w = WndGet(hwnd))) {
      ReleaseDC(hwnd, dc);
      return;
    }
  }
  RECT client = w->client;
  OffsetRect(&client, -w->rect.left, -w->rect.top);
  if (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
    RECT e = l.rest;
    if (w->exStyle & WS_EX_CLIENTEDGE)
      DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
    else
      DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
  }
  // The scroll bar areas, for the scroll bars to draw themselves over.
  int sx = GetSystemMetrics(SM_CXVSCROLL), sy = GetSystemMetrics(SM_CYHSCROLL);
  if (w->style & WS_VSCROLL) Fill(dc, RECT{client.right, client.top, client.right + sx, client.bottom}, COLOR_SCROLLBAR);
  if (w->style & WS_HSCROLL) Fill(dc, RECT{client.left, client.bottom, client.right, client.bottom + sy}, COLOR_SCROLLBAR);
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
    Fill(dc, RECT{client.right, client.bottom, client.right + sx, client.bottom + sy}, COLOR_BTNFACE);
  if (w->style & (WS_VSCROLL | WS_HSCROLL)) ScrollBarsPaint(w, dc);
  ReleaseDC(hwnd, dc);
}

BOOL FlashWindow(HWND hwnd, BOOL invert) {
  Wnd* w = WndCheck(hwnd);
  if (!w) return FALSE;
  bool was = LooksActive(w);
  bool now = invert ? !was : GetActiveWindow() == WndSurfaceOwner(w)->handle;
  g_ncActive[hwnd] = now;
  RepaintCaption(w);
  return was;
}

LRESULT NonClientProc(Wnd* w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  HWND hwnd = w->handle;
  switch (message) {
    case WM_NCHITTEST:
      return HitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
      NonClientPaint(w);
      return 0;
    case WM_NCACTIVATE:
      g_ncActive[hwnd] = wParam != 0;
      RepaintCaption(w);
      return TRUE;
    case WM_NCDESTROY:
      g_ncActive.erase(hwnd);
      if (g_pressed.hwnd == hwnd) g_pressed = {};
      return 0;
    case WM_NCLBUTTONDOWN:
      return NcButtonDown(w, wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && !WndIsChild(w) && (w->style & (WS_MAXIMIZE | WS_MINIMIZE)))
        WndSend(hwnd, WM_SYSCOMMAND, SC_RESTORE, lParam);
      else if (wParam == HTCAPTION && !WndIsChild(w) && (w->style & WS_MAXIMIZEBOX))
        WndSend(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, lParam);
      else if (wParam == HTSYSMENU)
        WndSend(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      else if (wParam != HTCAPTION)
        return NcButtonDown(w, wParam, lParam);  // a second press of a button, bar or frame
      return 0;
    case WM_NCRBUTTONUP:
      WndSend(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), lParam);
      return 0;
    case WM_SYSCOMMAND:
      return SysCommand(w, wParam, lParam);
    case WM_CONTEXTMENU:
      if (WndIsChild(w)) return WndSend(w->parent->handle, message, wParam, lParam);
      // A top-level window shows its system menu for a click on the caption.
      if (lParam != kKeyboardPoint) {
        int hit = HitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if ((hit == HTCAPTION || hit == HTSYSMENU) && (w->style & WS_SYSMENU))
          MenuTrackSystemMenu(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      }
      return 0;
    case WM_HELP:
      // Help goes up: a child's to its parent, a top-level window's to its owner.
      if (WndIsChild(w)) return WndSend(w->parent->handle, message, wParam, lParam);
      if (w->owner) return WndSend(w->owner->handle, message, wParam, lParam);
      return 0;
    case WM_KEYDOWN:
      g_altAlone = false;
      return 0;
    case WM_KEYF1:
      SendHelp(hwnd, hwnd, InputCursor());
      return 0;
    case WM_CHARREFUSED: {
      char text[200];
      std::snprintf(text, sizeof text,
                    "U+%04X cannot be typed: the program's code page %s has no place for it, so it is not taken.",
                    unsigned(wParam), CodePageDescription(CodePageCurrent()).c_str());
      HWND top = hwnd;
      while (HWND up = GetParent(top)) top = up;
      MessageBoxA(top, text, "Typing", MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    case WM_KEYUP:
      if (wParam == VK_APPS) WndSend(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), kKeyboardPoint);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_MENU) {
        if (!(lParam & (LPARAM(1) << 30))) g_altAlone = true;
        return 0;
      }
      g_altAlone = false;
      if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) {
        // Alt+F4 closes the top-level window, unless its class has no Close.
        Wnd* root = WndGet(Root(hwnd));
        if (root && !(root->cls->style & CS_NOCLOSE)) PostMessageA(root->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) {
        WndSend(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), kKeyboardPoint);
      }
      return 0;
    case WM_SYSKEYUP: {
      bool alone = g_altAlone;
      g_altAlone = false;
      // Alt pressed and released alone, or F10, opens the menu bar.
      if ((wParam == VK_MENU && alone) || (wParam == VK_F10 && !(GetKeyState(VK_SHIFT) & 0x8000)))
        WndSend(Root(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return 0;
    }
    case WM_SYSCHAR:
      g_altAlone = false;
      // Alt with a character: the menu title with that mnemonic, or for
      // Alt+Space the system menu.
      if (wParam != VK_RETURN && wParam != VK_ESCAPE && wParam != VK_TAB)
        WndSend(Root(hwnd), WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
      return 0;
  }
  *handled = false;
  return 0;
}
