// What menus look like: the pixels of a popup's backing surface and of the
// menu bar, and owner-drawn items measured and drawn by their owner.
#include "platform/gdi/wingdi.h"
#include "tests/platform/user/menus/menufixture.h"

namespace {

using MenuDrawing = MenuTest;

RECT ItemRectInPopup(int depth, int index) {
  HWND popup = MenuPopupWindow(depth);
  HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(popup, 0));
  RECT r{}, window{};
  GetMenuItemRect(nullptr, menu, UINT(index), &r);
  GetWindowRect(popup, &window);
  OffsetRect(&r, -window.left, -window.top);
  return r;
}

TEST_F(MenuDrawing, APopupShowsItsItemsInThePlainLook) {
  HWND w = Frame();
  Pump();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 9, "x");
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 1, "Alpha\tCtrl+A");
  AppendMenuA(m, MF_STRING | MF_GRAYED, 2, "Beta");
  AppendMenuA(m, MF_STRING | MF_CHECKED, 3, "Gamma");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_POPUP, UINT_PTR(sub), "Delta");
  const COLORREF menu = GetSysColor(COLOR_MENU), text = GetSysColor(COLOR_MENUTEXT);
  const COLORREF hilite = GetSysColor(COLOR_HIGHLIGHT), hiliteText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  HWND popup = nullptr;
  Then([&] {
    popup = MenuPopupWindow(0);
    ASSERT_NE(popup, nullptr);
    RECT window;
    GetWindowRect(popup, &window);
    EXPECT_EQ(window.left, 50);
    EXPECT_EQ(window.top, 60);
    // The outline, then the menu colour.
    EXPECT_EQ(PixelAt(popup, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(PixelAt(popup, 1, 1), menu);
    RECT alpha = ItemRectInPopup(0, 0);
    RECT beta = ItemRectInPopup(0, 1);
    RECT gamma = ItemRectInPopup(0, 2);
    RECT sep = ItemRectInPopup(0, 3);
    RECT delta = ItemRectInPopup(0, 4);
    // Nothing selected yet: no highlight anywhere.
    RECT all{0, 0, window.right - window.left, window.bottom - window.top};
    EXPECT_EQ(CountColour(popup, all, hilite), 0);
    // The label after the check-mark column, the accelerator text near the
    // right end: text pixels in both halves of the first item.
    int mid = (alpha.left + alpha.right) / 2;
    EXPECT_GT(CountColour(popup, RECT{alpha.left, alpha.top, mid, alpha.bottom}, text), 10);
    EXPECT_GT(CountColour(popup, RECT{mid, alpha.top, alpha.right, alpha.bottom}, text), 10);
    // The check-mark column is empty for unchecked items, drawn for Gamma.
    int box = GetSystemMetrics(SM_CXMENUCHECK) + 2;
    EXPECT_EQ(CountColour(popup, RECT{alpha.left, alpha.top, alpha.left + box, alpha.bottom}, text), 0);
    EXPECT_GT(CountColour(popup, RECT{gamma.left, gamma.top, gamma.left + box, gamma.bottom}, text), 8);
    // Greyed text, and no black text in a greyed item.
    EXPECT_GT(CountColour(popup, beta, GetSysColor(COLOR_GRAYTEXT)), 10);
    EXPECT_EQ(CountColour(popup, beta, text), 0);
    // The separator's shadow line.
    EXPECT_GT(CountColour(popup, sep, GetSysColor(COLOR_BTNSHADOW)), (sep.right - sep.left) / 2);
    // The submenu arrow at the right end of Delta.
    EXPECT_GT(CountColour(popup, RECT{delta.right - 14, delta.top, delta.right, delta.bottom}, text), 6);
    HeadlessKeyPress(VK_DOWN);
  });
  Then([&] {
    // The selected item is filled with the highlight colour, its text in
    // the highlight text colour.
    RECT alpha = ItemRectInPopup(0, 0);
    int area = (alpha.right - alpha.left) * (alpha.bottom - alpha.top);
    EXPECT_GT(CountColour(popup, alpha, hilite), area / 2);
    EXPECT_GT(CountColour(popup, alpha, hiliteText), 10);
    EXPECT_EQ(CountColour(popup, ItemRectInPopup(0, 2), hilite), 0);
    HeadlessKeyPress(VK_DOWN);
  });
  Then([&] {
    // Moving on gives the old item back its colours.
    RECT alpha = ItemRectInPopup(0, 0);
    EXPECT_EQ(CountColour(popup, alpha, hilite), 0);
    EXPECT_GT(CountColour(popup, ItemRectInPopup(0, 1), hilite), 0);
    HeadlessKeyPress(VK_ESCAPE);
  });
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 50, 60, 0, w, nullptr), 0);
  EXPECT_TRUE(steps.empty());
}

TEST_F(MenuDrawing, TheMenuBarShowsItsTitlesAndTheOpenOneHighlighted) {
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  Pump();
  RECT file, edit, window;
  GetMenuItemRect(w, bar, 0, &file);
  GetMenuItemRect(w, bar, 1, &edit);
  GetWindowRect(w, &window);
  OffsetRect(&file, -window.left, -window.top);
  OffsetRect(&edit, -window.left, -window.top);
  const COLORREF text = GetSysColor(COLOR_MENUTEXT), hilite = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_GT(CountColour(w, file, text), 10);
  EXPECT_GT(CountColour(w, edit, text), 10);
  EXPECT_EQ(CountColour(w, file, hilite), 0);
  // Right of the titles: the empty bar.
  RECT rest{edit.right + 2, edit.top, edit.right + 40, edit.bottom};
  EXPECT_EQ(CountColour(w, rest, GetSysColor(COLOR_MENU)), 38 * (edit.bottom - edit.top));
  int area = (file.right - file.left) * (file.bottom - file.top);
  int during = -1;
  Then([&] {
    during = CountColour(w, file, hilite);
    HeadlessKeyPress(VK_ESCAPE);
    HeadlessKeyPress(VK_ESCAPE);
  });
  SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  EXPECT_GT(during, area / 2);
  EXPECT_EQ(CountColour(w, file, hilite), 0);  // back to normal after the menu
  // A greyed title is drawn grey after DrawMenuBar.
  EnableMenuItem(bar, 1, MF_BYPOSITION | MF_GRAYED);
  DrawMenuBar(w);
  EXPECT_EQ(CountColour(w, edit, text), 0);
  EXPECT_GT(CountColour(w, edit, GetSysColor(COLOR_GRAYTEXT)), 10);
  // HiliteMenuItem highlights a title.
  HiliteMenuItem(w, bar, 0, MF_BYPOSITION | MF_HILITE);
  EXPECT_GT(CountColour(w, file, hilite), area / 2);
}

TEST_F(MenuDrawing, ARightJustifiedTitleGoesToTheRightEnd) {
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 1, "&Left");
  AppendMenuA(bar, MF_STRING | MF_RIGHTJUSTIFY, 2, "&Help");
  HWND w = Frame(bar);
  Pump();
  RECT left, help;
  GetMenuItemRect(w, bar, 0, &left);
  GetMenuItemRect(w, bar, 1, &help);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(help.right, origin.x + client.right);
  EXPECT_GT(help.left, left.right + 100);
  // A title without a popup is a command of its own.
  POINT p{(help.left + help.right) / 2, (help.top + help.bottom) / 2};
  HeadlessClick(p.x, p.y);
  Pump();
  EXPECT_EQ(Commands(), (std::vector<std::pair<UINT, UINT>>{{2, 0}}));
}

TEST_F(MenuDrawing, OwnerDrawnItemsAreMeasuredThenDrawnByTheOwner) {
  HWND w = Frame();
  Pump();
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_OWNERDRAW, 41, reinterpret_cast<LPCSTR>(uintptr_t(0x1234)));
  AppendMenuA(m, MF_OWNERDRAW | MF_GRAYED | MF_CHECKED, 42, reinterpret_cast<LPCSTR>(uintptr_t(0x5678)));
  measure = SIZE{70, 22};
  HWND popup = nullptr;
  RECT first{}, second{};
  Then([&] {
    popup = MenuPopupWindow(0);
    first = ItemRectInPopup(0, 0);
    second = ItemRectInPopup(0, 1);
    // The owner's red fills the items.
    EXPECT_EQ(CountColour(popup, first, RGB(255, 0, 0)), 70 * 22);
    HeadlessKeyPress(VK_DOWN);
  });
  Then([&] {
    // Selected: drawn again with ODS_SELECTED (the owner fills green).
    EXPECT_EQ(CountColour(popup, first, RGB(0, 255, 0)), 70 * 22);
    HeadlessKeyPress(VK_ESCAPE);
  });
  Log().clear();
  TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, w, nullptr);
  EXPECT_EQ(first.right - first.left, 70);
  EXPECT_EQ(first.bottom - first.top, 22);
  EXPECT_EQ(second.top, first.bottom);
  // Every WM_MEASUREITEM comes before the first WM_DRAWITEM.
  std::vector<UINT> order;
  for (const Seen& s : Log())
    if (s.message == WM_MEASUREITEM || s.message == WM_DRAWITEM) order.push_back(s.message);
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0], UINT(WM_MEASUREITEM));
  EXPECT_EQ(order[1], UINT(WM_MEASUREITEM));
  EXPECT_EQ(order[2], UINT(WM_DRAWITEM));
  // What the records said (copied by the procedure: they live on the stack).
  std::vector<DRAWITEMSTRUCT> draws;
  onMessage = nullptr;
  HMENU seenMenu = nullptr;
  onMessage = [&](UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_DRAWITEM) draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    if (message == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      EXPECT_EQ(mis->CtlType, UINT(ODT_MENU));
      EXPECT_TRUE(mis->itemData == 0x1234 || mis->itemData == 0x5678);
    }
  };
  Then([] { HeadlessKeyPress(VK_DOWN); });
  Then([] { HeadlessKeyPress(VK_ESCAPE); });
  TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, w, nullptr);
  onMessage = nullptr;
  ASSERT_GE(draws.size(), 3u);
  EXPECT_EQ(draws[0].CtlType, UINT(ODT_MENU));
  EXPECT_EQ(draws[0].itemID, 41u);
  EXPECT_EQ(draws[0].itemData, ULONG_PTR(0x1234));
  EXPECT_EQ(draws[0].itemAction, UINT(ODA_DRAWENTIRE));
  EXPECT_EQ(draws[0].itemState, 0u);
  seenMenu = reinterpret_cast<HMENU>(draws[0].hwndItem);
  EXPECT_EQ(seenMenu, m);
  EXPECT_EQ(draws[1].itemID, 42u);
  EXPECT_EQ(draws[1].itemState, UINT(ODS_GRAYED | ODS_CHECKED));
  EXPECT_EQ(draws[2].itemID, 41u);
  EXPECT_EQ(draws[2].itemAction, UINT(ODA_SELECT));
  EXPECT_EQ(draws[2].itemState, UINT(ODS_SELECTED));
}

TEST_F(MenuDrawing, BreaksStartColumnsAndBitmapsAreDrawn) {
  HWND w = Frame();
  Pump();
  // A 13 x 13 monochrome check bitmap with all bits 0 (drawn in the text
  // colour), and a 24 x 10 colour bitmap item filled blue.
  std::vector<BYTE> zeros(2 * 13, 0);
  HBITMAP check = CreateBitmap(13, 13, 1, 1, zeros.data());
  HDC screen = GetDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(screen, 24, 10);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, picture);
  RECT all{0, 0, 24, 10};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(mem, &all, blue);
  DeleteObject(blue);
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);

  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING | MF_CHECKED, 1, "One");
  AppendMenuA(m, MF_STRING, 2, "Two");
  AppendMenuA(m, MF_STRING | MF_MENUBARBREAK, 3, "Three");
  AppendMenuA(m, MF_BITMAP, 4, reinterpret_cast<LPCSTR>(picture));
  SetMenuItemBitmaps(m, 1, MF_BYCOMMAND, nullptr, check);
  RECT one{}, two{}, three{}, pic{};
  int checkPixels = -1, bluePixels = -1;
  Then([&] {
    HWND popup = MenuPopupWindow(0);
    one = ItemRectInPopup(0, 0);
    two = ItemRectInPopup(0, 1);
    three = ItemRectInPopup(0, 2);
    pic = ItemRectInPopup(0, 3);
    int box = GetSystemMetrics(SM_CXMENUCHECK) + 2;
    checkPixels = CountColour(popup, RECT{one.left, one.top, one.left + box, one.bottom}, GetSysColor(COLOR_MENUTEXT));
    bluePixels = CountColour(popup, pic, RGB(0, 0, 255));
    HeadlessKeyPress(VK_ESCAPE);
  });
  TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, w, nullptr);
  EXPECT_EQ(two.left, one.left);
  EXPECT_EQ(two.top, one.bottom);
  EXPECT_GT(three.left, one.right);  // a new column, level with the first item
  EXPECT_EQ(three.top, one.top);
  EXPECT_EQ(pic.left, three.left);
  EXPECT_EQ(checkPixels, 13 * 13);  // the whole bitmap, in the text colour
  EXPECT_EQ(bluePixels, 24 * 10);
  DeleteObject(check);
  DeleteObject(picture);
}

}  // namespace
