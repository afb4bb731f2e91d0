/*
 * Runs menus without a user: the owner window logs its messages and drives the open menu from
 * inside its own procedure. A window procedure has no object, so SetUp publishes the fixture
 * through a static pointer, where the procedure finds the test's steps, hook and answers. Opening
 * a menu blocks in a modal loop, so steps must be queued beforehand; each idle message then takes
 * one off the front. The other helpers locate popup items on screen, collect commands from the log
 * and count pixels.
 */
#include "tests/platform/user/menus/menufixture.h"

#include "platform/gdi/wingdi.h"

MenuTest* MenuTest::current = nullptr;

std::vector<Seen> Of(UINT message) {
  std::vector<Seen> out;
  for (const Seen& s : Log())
    if (s.message == message) out.push_back(s);
  return out;
}

void MenuTest::SetUp() {
  UserTest::SetUp();
  current = this;
  WNDCLASSA wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "MenuOwner";
  ASSERT_NE(RegisterClassA(&wc), 0);
}

void MenuTest::TearDown() {
  // Cleared first, so that messages arriving while the base class tears down get default handling
  // and run no hook of the finished test.
  current = nullptr;
  UserTest::TearDown();
}

LRESULT MenuTest::OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back({hwnd, message, wParam, lParam});
  MenuTest* t = current;
  if (!t) return DefWindowProcA(hwnd, message, wParam, lParam);
  // The hook runs before the answers below are written, so it sees a WM_MEASUREITEM record without
  // the test's sizes.
  if (t->onMessage) t->onMessage(message, wParam, lParam);
  switch (message) {
    case WM_ENTERIDLE:
      if (wParam == 2 /* MSGF_MENU */) {
        if (t->steps.empty()) {
          EndMenu();
        } else {
          // Taken off the queue before it runs, so a step that brings on another idle message does
          // not start itself again.
          auto step = std::move(t->steps.front());
          t->steps.pop_front();
          step();
          // The loop waits for something to arrive before it goes idle
          // again: a step that queued nothing still gets to the next.
          PostMessageA(hwnd, WM_NULL, 0, 0);
        }
      }
      return 0;
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      mis->itemWidth = UINT(t->measure.cx);
      mis->itemHeight = UINT(t->measure.cy);
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      HBRUSH brush = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(0, 255, 0) : t->drawColour);
      FillRect(dis->hDC, &dis->rcItem, brush);
      DeleteObject(brush);
      return TRUE;
    }
    case WM_MENUCHAR:
      return t->menuChar;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MenuTest::Frame(HMENU bar) {
  return CreateWindowExA(0, "MenuOwner", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, bar,
                         nullptr, nullptr);
}

HMENU MenuTest::StandardBar() {
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 101, "&Open\tCtrl+O");
  AppendMenuA(file, MF_STRING | MF_GRAYED, 102, "&Save");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING, 103, "E&xit");
  HMENU more = CreatePopupMenu();
  AppendMenuA(more, MF_STRING, 301, "&Deep");
  HMENU edit = CreatePopupMenu();
  AppendMenuA(edit, MF_STRING, 201, "&Undo");
  AppendMenuA(edit, MF_POPUP, UINT_PTR(more), "&More");
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, UINT_PTR(file), "&File");
  AppendMenuA(bar, MF_POPUP, UINT_PTR(edit), "&Edit");
  return bar;
}

POINT MenuTest::ItemCentre(int depth, int index) {
  HWND popup = MenuPopupWindow(depth);
  // The popup window keeps its menu handle at offset 0 of its extra bytes. The popup must be
  // showing, or there is no rectangle to take the centre of.
  HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(popup, 0));
  RECT r{};
  GetMenuItemRect(nullptr, menu, UINT(index), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void MenuTest::ClickItem(int depth, int index) {
  POINT p = ItemCentre(depth, index);
  HeadlessClick(p.x, p.y);
}

std::vector<std::pair<UINT, UINT>> MenuTest::Commands(UINT message) {
  // Commands may still be posted, not yet logged, so the queue is emptied first.
  Pump();
  std::vector<std::pair<UINT, UINT>> out;
  for (const Seen& s : Log())
    if (s.message == message) out.push_back({LOWORD(s.wParam), HIWORD(s.wParam)});
  return out;
}

int MenuTest::CountColour(HWND hwnd, const RECT& r, COLORREF colour) {
  int n = 0;
  // Right and bottom are excluded: a 70 x 22 rectangle has at most 1540 matches, an empty one 0.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (PixelAt(hwnd, x, y) == colour) ++n;
  return n;
}
