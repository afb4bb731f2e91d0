// Resizing a window by hand: the mouse is captured and an inverted frame
// follows it on the screen until the left button goes up, then the window
// takes the frame's rectangle.  A callback may adjust each size, for
// example to keep the window's proportions.
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/user/userhooks.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/sizetrack.h"
#include "suite/runtime/uires.h"

namespace {

bool MovesLeft(int hit) { return hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT; }
bool MovesRight(int hit) { return hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT; }
bool MovesTop(int hit) { return hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT; }
bool MovesBottom(int hit) { return hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT; }

// The tracking frame: four bars along the rectangle's inside, inverted with
// the shared halftone pattern, so drawing the same frame again erases it.
// The bars do not overlap, so every pixel of the frame is inverted once.
void DrawFrame(HDC dc, const RECT& r) {
  const int barX = GetSystemMetrics(SM_CXFRAME) - 1;
  const int barY = GetSystemMetrics(SM_CYFRAME) - 1;
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  HBRUSH pattern = UiGetPatternBrush();
  if (!pattern) pattern = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  HGDIOBJ old = SelectObject(dc, pattern);
  PatBlt(dc, r.left, r.top, width, barY, PATINVERT);
  PatBlt(dc, r.left, r.bottom - barY, width, barY, PATINVERT);
  const int side = height - 2 * barY;
  if (side > 0) {
    PatBlt(dc, r.left, r.top + barY, barX, side, PATINVERT);
    PatBlt(dc, r.right - barX, r.top + barY, barX, side, PATINVERT);
  }
  SelectObject(dc, old);
}

}  // namespace

RECT RtSizingFrameStep(HWND window, int hit, const RECT& current, POINT mouse, SIZE nonClient,
                       const MINMAXINFO& limits, RtSizeCallback callback) {
  const LONG minW = limits.ptMinTrackSize.x, minH = limits.ptMinTrackSize.y;
  const LONG maxW = limits.ptMaxTrackSize.x, maxH = limits.ptMaxTrackSize.y;
  RECT r = current;
  // The vertical edge first, then the horizontal one.  The maximum limits
  // each dragged edge against the opposite one, so that no step makes the
  // frame wider or taller than the window's maximum tracking size.
  if (MovesLeft(hit)) {
    LONG x = mouse.x;
    if (x < r.right - maxW) x = r.right - maxW;
    if (x > r.right - minW) x = r.right - minW;
    r.left = x;
  } else if (MovesRight(hit)) {
    LONG x = mouse.x;
    if (x > r.left + maxW) x = r.left + maxW;
    if (x < r.left + minW) x = r.left + minW;
    r.right = x;
  }
  if (MovesTop(hit)) {
    LONG y = mouse.y;
    if (y < r.bottom - maxH) y = r.bottom - maxH;
    if (y > r.bottom - minH) y = r.bottom - minH;
    r.top = y;
  } else if (MovesBottom(hit)) {
    LONG y = mouse.y;
    if (y > r.top + maxH) y = r.top + maxH;
    if (y < r.top + minH) y = r.top + minH;
    r.bottom = y;
  }

  SIZE size{r.right - r.left, r.bottom - r.top};
  BOOL lead = FALSE;
  if (hit == HTLEFT || hit == HTRIGHT)
    lead = TRUE;
  else if (hit == HTTOP || hit == HTBOTTOM)
    lead = FALSE;
  else if (hit >= HTTOPLEFT && hit <= HTBOTTOMRIGHT)
    lead = size.cy < size.cx ? TRUE : FALSE;
  if (callback) callback(window, &size, nonClient, lead, &limits);

  // The edges that were not dragged stay where they are.
  if (MovesLeft(hit))
    r.left = r.right - size.cx;
  else
    r.right = r.left + size.cx;
  if (MovesTop(hit))
    r.top = r.bottom - size.cy;
  else
    r.bottom = r.top + size.cy;
  return r;
}

LRESULT RtTrackSizingFrame(HWND window, WPARAM, LPARAM, LPARAM mousePosition, RtSizeCallback callback) {
  if (!IsWindow(window)) return 0;
  const int hit = int(SendMessageA(window, WM_NCHITTEST, 0, mousePosition));
  SetCapture(window);

  RECT rect, client;
  GetWindowRect(window, &rect);
  GetClientRect(window, &client);
  const SIZE nonClient{(rect.right - rect.left) - client.right, (rect.bottom - rect.top) - client.bottom};

  MINMAXINFO limits;
  memset(&limits, 0, sizeof limits);
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  const int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
  limits.ptMaxSize = {screenW + 2 * frameX, screenH + 2 * frameY};
  limits.ptMaxPosition = {-frameX, -frameY};
  limits.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  limits.ptMaxTrackSize = {screenW + 2 * frameX, screenH + 2 * frameY};
  SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));

  HDC screen = GetDC(nullptr);
  DrawFrame(screen, rect);
  for (;;) {
    MSG msg;
    // A quit ends the drag and stays queued for the program's loop (every
    // filtered peek below would otherwise take it).
    if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) break;
    if (PeekMessageA(&msg, window, WM_CANCELMODE, WM_CANCELMODE, PM_REMOVE)) break;
    if (GetCapture() != window || !IsWindow(window)) break;  // the capture went elsewhere
    if (PeekMessageA(&msg, window, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      if (msg.message == WM_LBUTTONUP) break;
      if (msg.message != WM_MOUSEMOVE) continue;
      POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      ClientToScreen(window, &p);
      const RECT next = RtSizingFrameStep(window, hit, rect, p, nonClient, limits, callback);
      if (!EqualRect(&next, &rect)) {
        DrawFrame(screen, rect);
        rect = next;
        DrawFrame(screen, rect);
      }
      continue;
    }
    // Windows keep painting under the frame (it is drawn on the screen, not
    // in their surfaces); keys pressed while dragging are dropped.
    if (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
      DispatchMessageA(&msg);
      continue;
    }
    if (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) continue;
    UserModalIdle(nullptr, 0, 0);
    WaitMessage();
  }
  DrawFrame(screen, rect);
  ReleaseDC(nullptr, screen);
  if (GetCapture() == window) ReleaseCapture();
  if (IsWindow(window)) {
    POINT p{rect.left, rect.top};
    if ((GetWindowLongA(window, GWL_STYLE) & WS_CHILD) && GetParent(window)) ScreenToClient(GetParent(window), &p);
    SetWindowPos(window, nullptr, p.x, p.y, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 0;
}
