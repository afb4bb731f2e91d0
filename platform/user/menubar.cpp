// Menu bar: the calls the default non-client handling makes.
#include "platform/user/menuobj.h"
#include "platform/user/wndfamily.h"

namespace {

// The system menu below the caption's left end, or at `screen` for a window
// without a caption.
void TrackSystem(Wnd* w, POINT screen, bool keyboard) {
  HWND hwnd = w->handle;
  HMENU system = GetSystemMenu(hwnd, FALSE);
  if (!system) return;
  MenuTrackRequest request;
  request.start = kTrackSystem;
  request.owner = hwnd;
  request.menu = system;
  request.pt = screen;
  request.keyboard = keyboard;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    RECT r = WndScreenRect(w);
    RECT inner = WndCalcClient(w->style & ~DWORD(WS_CAPTION | WS_VSCROLL | WS_HSCROLL), 0, false, r);
    int caption = (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    request.pt = POINT{inner.left, inner.top + caption};
  }
  MenuTrack(request);
}

}  // namespace

// Draws the titles of the window's menu bar, the tracked one highlighted.
void MenuBarPaint(Wnd* w, HDC dc, const RECT& bar) {
  Menu* menu = WndHasMenuBar(w) ? MenuGet(w->menu) : nullptr;
  if (menu) MenuDrawBar(menu, w->handle, dc, bar, MenuBarSelection(w->handle));
}

// WM_INITMENU, then the pressed title's popup (WM_INITMENUPOPUP) below it;
// the loop follows the mouse along the bar.
void MenuBarTrackMouse(HWND hwnd, POINT screen) {
  if (MenuTracking() || !GetMenu(hwnd)) return;
  MenuTrackRequest request;
  request.start = kTrackBarMouse;
  request.owner = hwnd;
  request.menu = GetMenu(hwnd);
  request.pt = screen;
  MenuTrack(request);
}

// Alt or F10 alone highlights the first title; Alt+letter opens the title
// with that mnemonic; Alt+Space opens the system menu.
void MenuBarTrackKey(HWND hwnd, UINT key) {
  if (MenuTracking()) return;
  Wnd* w = WndGet(hwnd);
  if (!w) return;
  // Keys go to the top-level window that holds the menus.
  while (WndIsChild(w)) w = w->parent;
  hwnd = w->handle;
  if (key == ' ') {
    if (w->style & WS_SYSMENU) TrackSystem(w, WndScreenOrigin(w), true);
    return;
  }
  if (!WndHasMenuBar(w) || !MenuGet(w->menu)) {
    if (key) MessageBeep(0);
    return;
  }
  MenuTrackRequest request;
  request.start = kTrackBarKey;
  request.owner = hwnd;
  request.menu = w->menu;
  request.key = key;
  request.keyboard = true;
  MenuTrack(request);
}

// The system menu below the caption's left end (or at the point).
void MenuTrackSystemMenu(HWND hwnd, POINT screen) {
  if (Wnd* w = WndGet(hwnd); w && !MenuTracking()) TrackSystem(w, screen, false);
}
