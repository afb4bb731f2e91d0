// The menu tracking loop: popup menus, the menu bar and the system menu,
// driven by mouse and keyboard in a modal loop over the same queue.
//
// The loop takes every message itself: mouse and key messages drive the
// menu (the mouse is captured by the owner for the whole loop, so every
// mouse message arrives, wherever the pointer is, and its screen point is
// the message's `pt`); other messages (paint, timers, posted ones) are
// dispatched as usual.  Each message taken first goes to the WH_MSGFILTER
// hooks with MSGF_MENU.  When the queue is empty the owner gets
// WM_ENTERIDLE (MSGF_MENU, the deepest popup window).
#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/menuobj.h"
#include "platform/user/userhooks.h"
#include "platform/user/winhook.h"

namespace {

struct Level {
  HMENU menu = nullptr;
  HWND window = nullptr;  // the popup window
  int selected = -1;
};

struct Track {
  bool active = false;
  HWND owner = nullptr;
  HWND bar = nullptr;  // the window whose menu bar is tracked, else null
  int barSelected = -1;
  std::vector<Level> levels;
  UINT flags = 0;
  bool notify = true;
  bool system = false;  // the first popup is the system menu
  bool done = false;
  UINT chosen = 0;
  bool chosenSystem = false;
  POINT chosenAt{};
  bool chosenByMouse = false;
  RECT exclude{};
  bool hasExclude = false;
  bool captured = false;  // the loop holds the mouse capture
  // The bar's popup was opened by a press on its title: Esc then leaves the
  // bar at once, rather than going back to its titles as after Alt or F10.
  bool barByMouse = false;
};

Track g_track;

LRESULT Notify(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!g_track.notify || !WndGet(g_track.owner)) return 0;
  return WndSend(g_track.owner, message, wParam, lParam);
}

Menu* LevelMenu(size_t depth) { return depth < g_track.levels.size() ? MenuGet(g_track.levels[depth].menu) : nullptr; }

Menu* BarMenu() {
  Wnd* w = WndGet(g_track.bar);
  return w && WndHasMenuBar(w) ? MenuGet(w->menu) : nullptr;
}

bool IsSystemLevel(size_t depth) { return g_track.system && depth == 0; }

bool Selectable(const MenuItem& item) { return !(item.type & MFT_SEPARATOR); }
bool Enabled(const MenuItem& item) { return !(item.state & (MF_GRAYED | MF_DISABLED)); }

void SendMenuSelect(Menu* menu, int index, bool mouse, bool system) {
  if (!menu || index < 0 || size_t(index) >= menu->items.size()) return;
  const MenuItem& item = menu->items[size_t(index)];
  UINT flags = (item.type & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) | (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
  flags |= MF_HILITE;
  if (item.sub) flags |= MF_POPUP;
  if (mouse) flags |= MF_MOUSESELECT;
  if (system) flags |= MF_SYSMENU;
  UINT what = item.sub ? UINT(index) : item.id;
  Notify(WM_MENUSELECT, MAKEWPARAM(what, flags), LPARAM(menu->handle));
}

// ---------------------------------------------------------------------------
// Drawing what changed

void RedrawBar() {
  Wnd* w = WndGet(g_track.bar);
  Menu* menu = BarMenu();
  if (!w || !menu || !WndVisible(w)) return;
  HDC dc = GetWindowDC(g_track.bar);
  if (!dc) return;
  MenuDrawBar(menu, g_track.bar, dc, MenuBarRect(w), g_track.barSelected);
  ReleaseDC(g_track.bar, dc);
}

void RedrawItems(size_t depth, int a, int b) {
  Level& level = g_track.levels[depth];
  Menu* menu = MenuGet(level.menu);
  if (!menu || !WndGet(level.window)) return;
  HDC dc = GetDC(level.window);
  if (!dc) return;
  for (int index : {a, b})
    if (index >= 0) MenuDrawPopupItem(menu, g_track.owner, dc, index, index == level.selected, ODA_SELECT);
  ReleaseDC(level.window, dc);
}

// ---------------------------------------------------------------------------
// Opening and closing popups

void CloseFrom(size_t depth) {
  while (g_track.levels.size() > depth) {
    Level level = g_track.levels.back();
    g_track.levels.pop_back();
    if (WndGet(level.window)) DestroyWindow(level.window);
    if (Menu* menu = MenuGet(level.menu)) {
      if (menu->window == level.window) menu->window = nullptr;
      Notify(WM_UNINITMENUPOPUP, WPARAM(level.menu), MAKELPARAM(0, IsSystemLevel(g_track.levels.size()) ? MF_SYSMENU : 0));
    }
  }
}

RECT ScreenRect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// Keeps a w x h rectangle at (x, y) on the screen: off the right or bottom
// edge, it goes to the other side of the anchor when it fits there, else
// against the edge.
void FitOnScreen(int* x, int* y, int w, int h, int anchorLeft, int anchorTop) {
  RECT s = ScreenRect();
  if (*x + w > s.right) *x = anchorLeft - w >= s.left ? anchorLeft - w : int(s.right) - w;
  if (*y + h > s.bottom) *y = anchorTop - h >= s.top ? anchorTop - h : int(s.bottom) - h;
  *x = std::max(*x, int(s.left));
  *y = std::max(*y, int(s.top));
}

// Where a popup goes for its size: its top-left corner, and in `anchor`
// the point it is placed against (for FitOnScreen).
using Place = std::function<POINT(SIZE size, POINT* anchor)>;

// Opens `sub` as the next level: WM_INITMENUPOPUP, then the layout (owner-
// drawn items measured), then the window at the place.
bool OpenPopup(HMENU sub, int indexInParent, bool system, const Place& place) {
  Notify(WM_INITMENUPOPUP, WPARAM(sub), MAKELPARAM(indexInParent, system ? 1 : 0));
  Menu* menu = MenuGet(sub);
  if (!menu || !g_track.active || g_track.done || !WndGet(g_track.owner)) return false;
  MenuLayoutPopup(menu, g_track.owner);
  POINT anchor{};
  POINT at = place(menu->size, &anchor);
  int x = at.x, y = at.y;
  FitOnScreen(&x, &y, menu->size.cx, menu->size.cy, anchor.x, anchor.y);
  if (g_track.hasExclude && g_track.levels.empty() && !g_track.bar) {
    RECT r{x, y, x + menu->size.cx, y + menu->size.cy}, overlap;
    const RECT& e = g_track.exclude;
    RECT s = ScreenRect();
    if (IntersectRect(&overlap, &r, &e)) {
      if (g_track.flags & TPM_VERTICAL)
        y = e.bottom + menu->size.cy <= s.bottom ? int(e.bottom) : int(e.top) - menu->size.cy;
      else
        x = e.right + menu->size.cx <= s.right ? int(e.right) : int(e.left) - menu->size.cx;
      x = std::clamp(x, int(s.left), std::max(int(s.left), int(s.right) - menu->size.cx));
      y = std::clamp(y, int(s.top), std::max(int(s.top), int(s.bottom) - menu->size.cy));
    }
  }
  HWND window = MenuCreatePopupWindow(menu, g_track.owner, x, y);
  if (!window) return false;
  menu->window = window;
  g_track.levels.push_back(Level{sub, window, -1});
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(window);
  return true;
}

void Select(size_t depth, int index, bool mouse) {
  if (depth >= g_track.levels.size()) return;
  Level& level = g_track.levels[depth];
  if (level.selected == index) return;
  int old = level.selected;
  level.selected = index;
  RedrawItems(depth, old, index);
  if (index >= 0) SendMenuSelect(LevelMenu(depth), index, mouse, IsSystemLevel(depth));
}

int Step(Menu* menu, int from, int direction) {
  int n = int(menu->items.size());
  if (n == 0) return -1;
  int i = from;
  for (int tries = 0; tries < n; ++tries) {
    i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
    if (Selectable(menu->items[size_t(i)])) return i;
  }
  return -1;
}

void SelectFirst(size_t depth) {
  if (Menu* menu = LevelMenu(depth)) Select(depth, Step(menu, -1, 1), false);
}

// Opens the submenu of the selected item of `depth`, beside it.
void OpenSubmenu(size_t depth, bool selectFirst) {
  Menu* menu = LevelMenu(depth);
  if (!menu) return;
  int index = g_track.levels[depth].selected;
  if (index < 0 || size_t(index) >= menu->items.size()) return;
  const MenuItem item = menu->items[size_t(index)];  // a copy: handlers may change the menu
  if (!item.sub || !Enabled(item) || !MenuGet(item.sub)) return;
  CloseFrom(depth + 1);
  if (depth >= g_track.levels.size() || !WndGet(g_track.levels[depth].window)) return;
  RECT parent = WndScreenRect(WndGet(g_track.levels[depth].window));
  POINT origin = WndClientScreenOrigin(WndGet(g_track.levels[depth].window));
  int y = origin.y + item.rect.top - 2;
  int itemHeight = item.rect.bottom - item.rect.top;
  // Beside the parent on the right; on its left when there is no room.
  Place place = [&](SIZE size, POINT* anchor) {
    int x = parent.right - 2;
    if (x + size.cx > ScreenRect().right) x = parent.left + 2 - size.cx;
    *anchor = POINT{x, y + itemHeight};
    return POINT{x, y};
  };
  if (OpenPopup(item.sub, index, false, place) && selectFirst)
    SelectFirst(depth + 1);
}

void SelectBar(int index, bool mouse) {
  if (g_track.barSelected == index) return;
  g_track.barSelected = index;
  RedrawBar();
  if (index >= 0) SendMenuSelect(BarMenu(), index, mouse, false);
}

// Shows the popup of a bar title (closing any other).
void OpenBarTitle(int index, bool selectFirst, bool mouse) {
  Menu* bar = BarMenu();
  if (!bar || index < 0 || size_t(index) >= bar->items.size()) return;
  CloseFrom(0);
  SelectBar(index, mouse);
  // The handlers of the messages sent may have changed the bar.
  bar = BarMenu();
  if (!bar || size_t(index) >= bar->items.size() || g_track.done) return;
  const MenuItem item = bar->items[size_t(index)];
  if (!item.sub || !Enabled(item) || !MenuGet(item.sub)) return;
  POINT origin = WndScreenOrigin(WndGet(g_track.bar));
  RECT title = item.rect;
  OffsetRect(&title, origin.x, origin.y);
  HMENU sub = item.sub;
  Place place = [&](SIZE, POINT* anchor) {
    *anchor = POINT{title.left, title.top};
    return POINT{title.left, title.bottom};
  };
  if (OpenPopup(sub, index, false, place) && selectFirst) SelectFirst(0);
}

int BarStep(int from, int direction) {
  Menu* bar = BarMenu();
  if (!bar) return -1;
  return Step(bar, from, direction);
}

void Cancel() { g_track.done = true; }

void Choose(Menu* menu, int index, bool system, bool mouse, POINT at) {
  const MenuItem& item = menu->items[size_t(index)];
  if (item.sub || !Selectable(item) || !Enabled(item)) return;
  g_track.chosen = item.id;
  g_track.chosenSystem = system;
  g_track.chosenByMouse = mouse;
  g_track.chosenAt = at;
  g_track.done = true;
}

// Acts on an item as Enter does: opens its submenu, or chooses it.
void Execute(size_t depth, int index) {
  Menu* menu = LevelMenu(depth);
  if (!menu || index < 0 || size_t(index) >= menu->items.size()) return;
  Select(depth, index, false);
  menu = LevelMenu(depth);  // WM_MENUSELECT may have changed it
  if (!menu || size_t(index) >= menu->items.size()) return;
  if (menu->items[size_t(index)].sub)
    OpenSubmenu(depth, true);
  else
    Choose(menu, index, IsSystemLevel(depth), false, POINT{0, 0});
}

void ExecuteBar(int index) {
  Menu* bar = BarMenu();
  if (!bar || index < 0 || size_t(index) >= bar->items.size()) return;
  if (bar->items[size_t(index)].sub) {
    OpenBarTitle(index, true, false);
  } else {
    CloseFrom(0);
    SelectBar(index, false);
    bar = BarMenu();
    if (bar && size_t(index) < bar->items.size()) Choose(bar, index, false, false, POINT{0, 0});
  }
}

// ---------------------------------------------------------------------------
// Input

bool IsButtonDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
         m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN ||
         m == WM_NCMBUTTONDOWN || m == WM_NCLBUTTONDBLCLK || m == WM_NCRBUTTONDBLCLK || m == WM_NCMBUTTONDBLCLK;
}
bool IsButtonUp(UINT m) {
  return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP || m == WM_NCLBUTTONUP || m == WM_NCRBUTTONUP ||
         m == WM_NCMBUTTONUP;
}
bool IsRight(UINT m) {
  return m == WM_RBUTTONDOWN || m == WM_RBUTTONUP || m == WM_RBUTTONDBLCLK || m == WM_NCRBUTTONDOWN ||
         m == WM_NCRBUTTONUP || m == WM_NCRBUTTONDBLCLK;
}

// What lies under a screen point: a popup level and its item, a bar title,
// or nothing.
struct Hit {
  int depth = -1;  // popup level, or -1
  int item = -1;
  bool onBar = false;
};

Hit HitAt(POINT pt) {
  Hit hit;
  for (int d = int(g_track.levels.size()) - 1; d >= 0; --d) {
    Wnd* w = WndGet(g_track.levels[size_t(d)].window);
    if (!w) continue;
    RECT r = WndScreenRect(w);
    if (!PtInRect(&r, pt)) continue;
    hit.depth = d;
    POINT origin = WndClientScreenOrigin(w);
    if (Menu* menu = LevelMenu(size_t(d))) hit.item = MenuPopupItemAt(menu, POINT{pt.x - origin.x, pt.y - origin.y});
    return hit;
  }
  Wnd* w = WndGet(g_track.bar);
  Menu* bar = BarMenu();
  if (w && bar) {
    RECT r = MenuBarRect(w);
    POINT origin = WndScreenOrigin(w);
    POINT p{pt.x - origin.x, pt.y - origin.y};
    if (PtInRect(&r, p)) {
      hit.onBar = true;
      MenuLayoutBar(bar, g_track.bar, r);
      for (size_t i = 0; i < bar->items.size(); ++i)
        if (PtInRect(&bar->items[i].rect, p) && Selectable(bar->items[i])) hit.item = int(i);
    }
  }
  return hit;
}

void OnMouse(const MSG& msg) {
  UINT m = msg.message;
  POINT pt = msg.pt;
  Hit hit = HitAt(pt);
  bool down = IsButtonDown(m), up = IsButtonUp(m);
  bool allowed = !IsRight(m) || (g_track.flags & TPM_RIGHTBUTTON) || g_track.bar;
  if (!down && !up) {
    // Moving: the item under the pointer is selected and its submenu opened.
    if (hit.depth >= 0) {
      size_t d = size_t(hit.depth);
      Level& level = g_track.levels[d];
      if (hit.item >= 0 && hit.item == level.selected && d + 1 < g_track.levels.size()) {
        CloseFrom(d + 2);
        return;
      }
      if (hit.item < 0 && d + 1 < g_track.levels.size()) return;  // keep the open submenu's item
      CloseFrom(d + 1);
      Select(d, hit.item, true);
      if (hit.item >= 0) OpenSubmenu(d, false);
    } else if (hit.onBar) {
      if (hit.item >= 0 && hit.item != g_track.barSelected) OpenBarTitle(hit.item, false, true);
    } else if (!g_track.levels.empty()) {
      size_t d = g_track.levels.size() - 1;
      Select(d, -1, true);
    }
    return;
  }
  if (down) {
    if (hit.depth >= 0) {
      if (!allowed) return;
      size_t d = size_t(hit.depth);
      if (hit.item < 0) return;
      if (g_track.levels[d].selected == hit.item && d + 1 < g_track.levels.size()) return;
      CloseFrom(d + 1);
      Select(d, hit.item, true);
      OpenSubmenu(d, false);
    } else if (hit.onBar) {
      if (hit.item < 0) return;
      if (hit.item == g_track.barSelected && !g_track.levels.empty()) {
        Cancel();  // a second press on the open title closes the menu
        return;
      }
      g_track.barByMouse = true;
      OpenBarTitle(hit.item, false, true);
    } else {
      Cancel();  // a press outside every menu
    }
    return;
  }
  // A release chooses the command item under the pointer.
  if (!allowed) return;
  if (hit.depth >= 0 && hit.item >= 0) {
    Menu* menu = LevelMenu(size_t(hit.depth));
    if (menu && g_track.levels[size_t(hit.depth)].selected == hit.item)
      Choose(menu, hit.item, IsSystemLevel(size_t(hit.depth)), true, pt);
  } else if (hit.onBar && hit.item >= 0 && hit.item == g_track.barSelected) {
    Menu* bar = BarMenu();
    if (bar && !bar->items[size_t(hit.item)].sub) Choose(bar, hit.item, false, true, pt);
  }
}

// WM_MENUCHAR for a character that is no item's mnemonic.
void MenuChar(UINT ch, HMENU menu, bool popup, bool system, int depth) {
  LRESULT r = 0;
  if (g_track.notify)
    r = Notify(WM_MENUCHAR, MAKEWPARAM(ch, (popup ? MF_POPUP : 0) | (system ? MF_SYSMENU : 0)), LPARAM(menu));
  switch (HIWORD(r)) {
    case MNC_CLOSE:
      Cancel();
      break;
    case MNC_EXECUTE:
      if (depth >= 0) Execute(size_t(depth), LOWORD(r));
      else ExecuteBar(LOWORD(r));
      break;
    case MNC_SELECT: {
      Menu* now = depth >= 0 ? LevelMenu(size_t(depth)) : BarMenu();
      int to = now && LOWORD(r) < now->items.size() ? int(LOWORD(r)) : -1;
      if (depth >= 0) Select(size_t(depth), to, false);
      else SelectBar(to, false);
      break;
    }
    default:
      MessageBeep(0);
  }
}

void OnChar(UINT ch) {
  char key = char(std::tolower(int(ch & 0xFF)));
  int depth = int(g_track.levels.size()) - 1;
  Menu* menu = depth >= 0 ? LevelMenu(size_t(depth)) : BarMenu();
  if (!menu) return;
  int current = depth >= 0 ? g_track.levels[size_t(depth)].selected : g_track.barSelected;
  std::vector<int> matches;
  for (size_t i = 0; i < menu->items.size(); ++i)
    if (Selectable(menu->items[i]) && key && MenuMnemonic(menu->items[i].text) == key) matches.push_back(int(i));
  if (matches.empty()) {
    MenuChar(ch, menu->handle, depth >= 0, depth >= 0 && IsSystemLevel(size_t(depth)), depth);
    return;
  }
  if (matches.size() > 1) {
    // Several items share the letter: it moves between them.
    auto next = std::upper_bound(matches.begin(), matches.end(), current);
    int to = next == matches.end() ? matches.front() : *next;
    if (depth >= 0) Select(size_t(depth), to, false);
    else SelectBar(to, false);
    return;
  }
  if (depth >= 0) Execute(size_t(depth), matches.front());
  else ExecuteBar(matches.front());
}

void OnKey(const MSG& msg) {
  UINT vk = UINT(msg.wParam);
  int depth = int(g_track.levels.size()) - 1;
  bool barMode = g_track.bar != nullptr;
  switch (vk) {
    case VK_MENU:
    case VK_F10:
      Cancel();
      return;
    case VK_F1:
      // No help for a menu's items: the key is not passed on.
      return;
    case VK_ESCAPE:
      // A submenu closes back to its parent; the bar's popup closes back to
      // the titles when the keyboard opened it, else the menu ends, so the
      // next key (a shortcut) reaches the window again.
      if (depth >= 1 || (barMode && depth == 0 && !g_track.barByMouse)) CloseFrom(size_t(depth));
      else Cancel();
      return;
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
      if (depth < 0) {
        if (barMode && g_track.barSelected >= 0) ExecuteBar(g_track.barSelected);
        return;
      }
      if (Menu* menu = LevelMenu(size_t(depth))) {
        int from = g_track.levels[size_t(depth)].selected;
        int to = vk == VK_DOWN ? Step(menu, from, 1)
                 : vk == VK_UP ? Step(menu, from, -1)
                 : vk == VK_HOME ? Step(menu, -1, 1)
                                 : Step(menu, -1, -1);
        Select(size_t(depth), to, false);
      }
      return;
    case VK_LEFT:
      if (depth >= 1) {
        CloseFrom(size_t(depth));
      } else if (barMode) {
        int to = BarStep(g_track.barSelected, -1);
        if (depth == 0) OpenBarTitle(to, true, false);
        else SelectBar(to, false);
      }
      return;
    case VK_RIGHT: {
      if (depth >= 0) {
        Menu* menu = LevelMenu(size_t(depth));
        int sel = g_track.levels[size_t(depth)].selected;
        if (menu && sel >= 0 && menu->items[size_t(sel)].sub && Enabled(menu->items[size_t(sel)])) {
          OpenSubmenu(size_t(depth), true);
          return;
        }
      }
      if (barMode) {
        int to = BarStep(g_track.barSelected, 1);
        if (depth >= 0) OpenBarTitle(to, true, false);
        else SelectBar(to, false);
      }
      return;
    }
    case VK_RETURN:
      if (depth < 0) {
        if (barMode) ExecuteBar(g_track.barSelected);
        return;
      }
      Execute(size_t(depth), g_track.levels[size_t(depth)].selected);
      return;
  }
  TranslateMessage(&msg);
}

// Sets the system menu's items for the window's state, as the platform
// does before showing it.
void PrepareSystemMenu(HWND hwnd, HMENU menu) {
  Wnd* w = WndGet(hwnd);
  if (!w) return;
  bool minimized = w->style & WS_MINIMIZE, maximized = w->style & WS_MAXIMIZE;
  auto set = [&](UINT id, bool enabled) { EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)); };
  set(SC_RESTORE, minimized || maximized);
  set(SC_MOVE, !maximized);
  set(SC_SIZE, !minimized && !maximized && (w->style & WS_THICKFRAME));
  set(SC_MINIMIZE, !minimized && (w->style & WS_MINIMIZEBOX));
  set(SC_MAXIMIZE, !maximized && (w->style & WS_MAXIMIZEBOX));
  set(SC_CLOSE, !(w->cls->style & CS_NOCLOSE));
}

// The loop itself, after the first popup or title is shown.
void RunLoop() {
  bool idle = false;
  while (!g_track.done) {
    if (!WndGet(g_track.owner)) break;
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!idle) {
        idle = true;
        HWND deepest = g_track.levels.empty() ? nullptr : g_track.levels.back().window;
        UserModalIdle(g_track.notify && WndGet(g_track.owner) ? g_track.owner : nullptr, MSGF_MENU, LPARAM(deepest));
        continue;
      }
      if (!GetMessageA(&msg, nullptr, 0, 0)) {
        PostQuitMessage(int(msg.wParam));  // for the loop outside
        break;
      }
    }
    idle = false;
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (CallMsgFilterA(&msg, MSGF_MENU)) continue;
    UINT m = msg.message;
    if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)) {
      if (m != WM_MOUSEWHEEL) OnMouse(msg);
    } else if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
      OnKey(msg);
    } else if (m == WM_CHAR || m == WM_SYSCHAR) {
      OnChar(UINT(msg.wParam));
    } else if (m == WM_KEYUP || m == WM_SYSKEYUP) {
      // Releases (of Alt after Alt+letter, say) change nothing.
    } else {
      DispatchMessageA(&msg);
    }
    // Someone else took the mouse: the menu ends, as on WM_CANCELMODE.
    if (g_track.captured && GetCapture() != g_track.owner && !g_track.done) Cancel();
  }
}

}  // namespace

bool MenuTracking() { return g_track.active; }

int MenuPopupSelection(HWND popup) {
  if (!g_track.active) return -1;
  for (const Level& level : g_track.levels)
    if (level.window == popup) return level.selected;
  return -1;
}

int MenuBarSelection(HWND hwnd) { return g_track.active && g_track.bar == hwnd ? g_track.barSelected : -1; }

HWND MenuPopupWindow(int depth) {
  if (!g_track.active || depth < 0 || size_t(depth) >= g_track.levels.size()) return nullptr;
  return g_track.levels[size_t(depth)].window;
}

long MenuTrack(const MenuTrackRequest& request) {
  if (g_track.active) {
    SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
    return -1;
  }
  if (!WndCheck(request.owner)) return -1;
  Menu* first = MenuCheck(request.menu);
  if (!first) return -1;
  g_track = Track{};
  g_track.active = true;
  g_track.owner = request.owner;
  g_track.flags = request.flags;
  g_track.notify = !(request.flags & TPM_NONOTIFY);
  bool popupStart = request.start == kTrackPopup || request.start == kTrackSystem;
  if (!popupStart) g_track.bar = request.owner;
  g_track.system = request.start == kTrackSystem || first->system;
  if (request.exclude) {
    g_track.exclude = *request.exclude;
    g_track.hasExclude = true;
  }
  HWND owner = request.owner;
  if (request.start == kTrackSystem) PrepareSystemMenu(owner, request.menu);

  // Take the mouse for the whole loop.
  if (Wnd* ow = WndGet(owner); ow && !(ow->style & WS_DISABLED)) {
    SetCapture(owner);
    g_track.captured = GetCapture() == owner;
  }
  Notify(WM_ENTERMENULOOP, popupStart ? TRUE : FALSE, 0);
  Notify(WM_INITMENU, WPARAM(request.menu), 0);

  bool run = true;
  if (popupStart) {
    UINT flags = request.flags;
    POINT pt = request.pt;
    Place place = [&](SIZE size, POINT* anchor) {
      int x = pt.x, y = pt.y;
      if (flags & TPM_CENTERALIGN)
        x -= size.cx / 2;
      else if (flags & TPM_RIGHTALIGN)
        x -= size.cx;
      if (flags & TPM_VCENTERALIGN)
        y -= size.cy / 2;
      else if (flags & TPM_BOTTOMALIGN)
        y -= size.cy;
      // A popup past an edge goes to the other side of the point.
      *anchor = POINT{(flags & (TPM_CENTERALIGN | TPM_RIGHTALIGN)) ? x : pt.x,
                      (flags & (TPM_VCENTERALIGN | TPM_BOTTOMALIGN)) ? y : pt.y};
      return POINT{x, y};
    };
    run = OpenPopup(request.menu, 0, g_track.system, place);
    if (run && request.keyboard) SelectFirst(0);
  } else if (request.start == kTrackBarMouse) {
    g_track.barByMouse = true;
    Hit hit = HitAt(request.pt);
    if (hit.onBar && hit.item >= 0)
      OpenBarTitle(hit.item, false, true);
    else
      run = false;
  } else {
    Menu* bar = BarMenu();
    if (!bar) {
      run = false;
    } else if (request.key == 0) {
      SelectBar(Step(bar, -1, 1), false);
    } else {
      OnChar(request.key);
      // A letter that opened nothing ends the menu at once.
      if (g_track.levels.empty() && !g_track.done) run = false;
    }
  }
  if (run && !g_track.done) RunLoop();

  // Close everything and tell the owner.
  CloseFrom(0);
  if (g_track.bar) {
    g_track.barSelected = -1;
    RedrawBar();
  }
  Notify(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  if (GetCapture() == owner) ReleaseCapture();
  Notify(WM_EXITMENULOOP, popupStart ? TRUE : FALSE, 0);
  UINT chosen = g_track.chosen;
  bool system = g_track.chosenSystem;
  POINT at = g_track.chosenAt;
  bool byMouse = g_track.chosenByMouse;
  g_track = Track{};
  if (chosen && !(request.start == kTrackPopup && (request.flags & TPM_RETURNCMD)) && WndGet(owner)) {
    if (system)
      PostMessageA(owner, WM_SYSCOMMAND, chosen, byMouse ? MAKELPARAM(at.x, at.y) : 0);
    else
      PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  }
  return long(chosen);
}

void MenuWindowGone(Wnd* w) {
  if (g_track.active && (w->handle == g_track.owner || w->handle == g_track.bar)) g_track.done = true;
  MenuForgetWindow(w);
}

void MenuReset() {
  g_track = Track{};
  MenuDestroyAll();
  AccelReset();
}

// ---------------------------------------------------------------------------
// The calls

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params) {
  MenuTrackRequest request;
  request.start = kTrackPopup;
  request.owner = hwnd;
  request.menu = menu;
  request.flags = flags;
  request.pt = POINT{x, y};
  if (params && params->cbSize >= sizeof(TPMPARAMS)) request.exclude = &params->rcExclude;
  long result = MenuTrack(request);
  if (result < 0) return FALSE;
  return (flags & TPM_RETURNCMD) ? BOOL(result) : TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd, const RECT* rect) {
  return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

BOOL EndMenu() {
  if (!g_track.active) return FALSE;
  g_track.done = true;
  // Wakes a loop waiting for input.
  if (WndGet(g_track.owner)) PostMessageA(g_track.owner, WM_NULL, 0, 0);
  return TRUE;
}
