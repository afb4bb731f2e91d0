// More button: the state in the window's value, the press with its capture,
// the keyboard and the drawing through the button faces.
#include "suite/controls/morebtn.h"

#include "platform/gdi/rect.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/reslib.h"

namespace {

// Set while the button holding the capture is drawn pushed; one capture at
// a time, so one flag serves all buttons.
bool g_pressed = false;

// Declared ahead because Find tells a more button from other controls by comparing this
// procedure's address.
LRESULT CALLBACK MoreBtnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Null when the id is missing or the control runs on another window procedure, so the id-based
// functions leave foreign controls alone. A button whose procedure was replaced by subclassing is
// not found either.
HWND Find(HWND dialog, int id) {
  HWND w = GetDlgItem(dialog, id);
  if (!w || GetWindowLongPtrA(w, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(MoreBtnProc)) return nullptr;
  return w;
}

DWORD StateOf(HWND window) { return (DWORD)GetWindowLongA(window, 0); }

void Repaint(HWND window) {
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

// Sent, not posted: the parent's handler has finished when this returns, and it may have changed
// the state, focus or capture. Without a parent nothing is sent.
void Command(HWND window) {
  HWND parent = GetParent(window);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED), reinterpret_cast<LPARAM>(window));
}

// The coordinates are read as signed because under capture the pointer can lie left of or above
// the client area. The right and bottom edges count as outside: in a client 20 wide, x = 19 is
// inside and x = 20 is not.
bool Inside(HWND window, LPARAM lParam) {
  RECT client;
  GetClientRect(window, &client);
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return PtInRect(&client, p) != FALSE;
}

void Draw(HWND window, HDC dc) {
  DWORD state = StateOf(window);
  DWORD flags = 0x10;
  switch (state & MOREBTN_DIR_MASK) {
    case MOREBTN_UP: flags |= 0x800; break;
    case MOREBTN_DOWN: flags |= 0x200; break;
    case MOREBTN_LEFT: flags |= 0x400; break;
    case MOREBTN_RIGHT: flags |= 0x100; break;
  }
  // The flag alone is not enough, as it is shared: only the window that owns the capture may look
  // pushed.
  bool pushed = GetCapture() == window && g_pressed;
  bool disabled = !pushed && !IsWindowEnabled(window);
  if (pushed) flags |= 0x2;
  else if (disabled) flags |= 0x4;
  RECT client;
  GetClientRect(window, &client);
  if (state & MOREBTN_TEXT) {
    char text[MOREBTN_TEXT_MAX + 1] = "";
    GetWindowTextA(window, text, sizeof text);
    BtnDrawTextButton(dc, &client, flags, text);
  } else {
    BtnDrawArrowButton(dc, &client, flags);
  }
  if (GetFocus() == window && !pushed && !disabled) {
    // A 20 by 20 client gives a focus rectangle from 2,2 to 17,17.
    RECT focus{client.left + 2, client.top + 2, client.right - 3, client.bottom - 3};
    DrawFocusRect(dc, &focus);
  }
}

LRESULT CALLBACK MoreBtnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongA(window, 0, MOREBTN_UP);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_ENABLE:
      // Drawn greyed (or no longer) at once, not at the next repaint.
      InvalidateRect(window, nullptr, FALSE);
      break;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      Draw(window, dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      g_pressed = true;
      SetFocus(window);
      SetCapture(window);
      // A button with this flag notifies at the press. It is repainted first so that it looks
      // pushed while the handler runs; the later button-up finds no capture and sends no second
      // click.
      if (StateOf(window) & MOREBTN_ON_PRESS) {
        Repaint(window);
        Command(window);
        // The handler may have handed the capture to another window, which must keep it.
        if (GetCapture() == window) ReleaseCapture();
      }
      Repaint(window);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == window) {
        bool inside = Inside(window, lParam);
        // Repaints only when the pointer crosses the edge, not on each move.
        if (inside != g_pressed) {
          g_pressed = inside;
          Repaint(window);
        }
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (GetCapture() == window) {
        // Released before the repaint, so Draw already sees the button as up.
        ReleaseCapture();
        if (g_pressed) {
          g_pressed = false;
          Repaint(window);
        }
        // A cancelled press or a release outside sends nothing. The command comes last, after the
        // press state is cleared.
        if (message == WM_LBUTTONUP && Inside(window, lParam)) Command(window);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        Command(window);
        Repaint(window);
      }
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

BOOL MoreBtnRegister(HINSTANCE) {
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MoreBtnProc;
  // Room for the state DWORD at offset 0, which StateOf reads.
  wc.cbWndExtra = 4;
  wc.hInstance = RtResourceInstance();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = MOREBTN_CLASS;
  return RegisterClassA(&wc);
}

void MoreBtnUnregister(HINSTANCE instance) { UnregisterClassA(MOREBTN_CLASS, instance); }

// Replaces the whole state, text and press flags included, and repaints at once. The window's
// class is not checked here, so pass only a more button.
void MoreBtnSetStateWnd(HWND button, DWORD state) {
  if (!button) return;
  SetWindowLongA(button, 0, (LONG)state);
  Repaint(button);
}

void MoreBtnSetState(HWND dialog, int id, DWORD state) {
  if (HWND w = Find(dialog, id)) MoreBtnSetStateWnd(w, state);
}

// 0 also stands for "no such button".
DWORD MoreBtnGetState(HWND dialog, int id) {
  HWND w = Find(dialog, id);
  return w ? StateOf(w) : 0;
}

// Flips the direction to its opposite and returns the new state, or 0 when no button is found.
// Other bits stay: MOREBTN_LEFT with MOREBTN_TEXT becomes MOREBTN_RIGHT with MOREBTN_TEXT.
DWORD MoreBtnToggle(HWND dialog, int id) {
  HWND w = Find(dialog, id);
  if (!w) return 0;
  DWORD state = StateOf(w);
  DWORD dir;
  switch (state & MOREBTN_DIR_MASK) {
    case MOREBTN_UP: dir = MOREBTN_DOWN; break;
    case MOREBTN_DOWN: dir = MOREBTN_UP; break;
    case MOREBTN_LEFT: dir = MOREBTN_RIGHT; break;
    case MOREBTN_RIGHT: dir = MOREBTN_LEFT; break;
    default: dir = MOREBTN_UP; break;
  }
  state = (state & ~(DWORD)MOREBTN_DIR_MASK) | dir;
  MoreBtnSetStateWnd(w, state);
  return state;
}
