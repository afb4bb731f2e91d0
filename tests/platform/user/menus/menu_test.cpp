// Menu objects: making and editing items, lookups by command through
// submenus and by position, the state queries, item information, default
// items, the system menu and menu bars of windows.
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "tests/platform/user/menus/menufixture.h"

namespace {

using MenuObjects = MenuTest;

// The length comes from the return value, so a failed lookup, which returns 0, gives an empty
// string, the same as an item without text. Labels longer than 63 characters come back cut, since
// the buffer also holds the terminator.
std::string Text(HMENU menu, UINT item, UINT flags) {
  char buf[64];
  int n = GetMenuStringA(menu, item, buf, sizeof buf, flags);
  return std::string(buf, size_t(n));
}

TEST_F(MenuObjects, ItemsKeepOrderIdsAndTexts) {
  HMENU m = CreatePopupMenu();
  ASSERT_TRUE(IsMenu(m));
  EXPECT_TRUE(AppendMenuA(m, MF_STRING, 10, "&One"));
  EXPECT_TRUE(AppendMenuA(m, MF_STRING, 30, "Three"));
  EXPECT_TRUE(InsertMenuA(m, 30, MF_BYCOMMAND | MF_STRING, 20, "Two"));  // before id 30
  EXPECT_TRUE(InsertMenuA(m, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  EXPECT_TRUE(InsertMenuA(m, 99, MF_BYPOSITION | MF_STRING, 40, "Four"));  // past the end: appended
  ASSERT_EQ(GetMenuItemCount(m), 5);
  // The separator went in at position 0 and reports id 0; 20 landed before 30, and position 99 put
  // 40 at the end.
  const UINT ids[] = {0, 10, 20, 30, 40};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetMenuItemID(m, i), ids[i]) << i;
  EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION), UINT(MF_SEPARATOR));
  EXPECT_EQ(Text(m, 10, MF_BYCOMMAND), "&One");
  EXPECT_EQ(Text(m, 2, MF_BYPOSITION), "Two");
  // With no buffer the call returns the full length: "&One" is 4, the ampersand counted and the
  // terminator not.
  EXPECT_EQ(GetMenuStringA(m, 10, nullptr, 0, MF_BYCOMMAND), 4);
  char small[3];
  // Three bytes hold two characters and the terminator, so the count returned is 2, not the full
  // 4.
  EXPECT_EQ(GetMenuStringA(m, 10, small, sizeof small, MF_BYCOMMAND), 2);
  EXPECT_STREQ(small, "&O");
  // Positions run from 0 to 4 here, so 5 is the first one past the end.
  EXPECT_EQ(GetMenuItemID(m, 5), UINT(-1));
  EXPECT_EQ(GetMenuItemCount(nullptr), -1);
}

TEST_F(MenuObjects, ByCommandSearchesSubmenus) {
  HMENU bar = StandardBar();
  HMENU edit = GetSubMenu(bar, 1);
  HMENU more = GetSubMenu(edit, 1);
  ASSERT_TRUE(IsMenu(more));
  // State changes by command reach the item two levels down.
  EXPECT_EQ(EnableMenuItem(bar, 301, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(GetMenuState(more, 0, MF_BYPOSITION), UINT(MF_GRAYED));
  // The return value is the state before the change: this call reports the grey set by the one
  // above, and CheckMenuItem below reports the item as still unchecked.
  EXPECT_EQ(EnableMenuItem(bar, 301, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(CheckMenuItem(bar, 301, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(bar, 301, MF_BYCOMMAND), UINT(MF_CHECKED));
  EXPECT_EQ(Text(bar, 301, MF_BYCOMMAND), "&Deep");
  // Missing items.
  EXPECT_EQ(EnableMenuItem(bar, 999, MF_BYCOMMAND | MF_GRAYED), -1);
  // The bar has positions 0 and 1 only. CheckMenuItem returns a DWORD, hence the cast of -1.
  EXPECT_EQ(CheckMenuItem(bar, 9, MF_BYPOSITION), DWORD(-1));
  EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), UINT(-1));
  // A submenu item: MF_POPUP with its item count in the high byte.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), UINT(MF_POPUP | (4 << 8)));
  // An item that opens a submenu gives -1 in place of a command id, the same answer as for a
  // position that does not exist.
  EXPECT_EQ(GetMenuItemID(bar, 0), UINT(-1));
  EXPECT_EQ(GetSubMenu(bar, 2), nullptr);
}

TEST_F(MenuObjects, RemovingKeepsTheSubmenuDeletingDestroysIt) {
  HMENU bar = StandardBar();
  HMENU file = GetSubMenu(bar, 0);
  HMENU edit = GetSubMenu(bar, 1);
  HMENU more = GetSubMenu(edit, 1);
  // Removing "&File" moves "&Edit" from position 1 to 0, which is why the delete below also names
  // position 0.
  EXPECT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(file));
  EXPECT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(edit));
  EXPECT_FALSE(IsMenu(more));  // destroyed with its parent
  EXPECT_EQ(GetMenuItemCount(bar), 0);
  // The bar is empty by now, so even position 0 names nothing.
  EXPECT_FALSE(DeleteMenu(bar, 0, MF_BYPOSITION));
  // Deleting by command inside a submenu.
  EXPECT_TRUE(DeleteMenu(file, 102, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(file), 3);
  // Once removed from the bar, this popup has no parent that would destroy it, so it needs a
  // DestroyMenu of its own. The second call must fail on the dead handle and set the error.
  EXPECT_TRUE(DestroyMenu(file));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(DestroyMenu(file));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
}

TEST_F(MenuObjects, AHandleOfADestroyedMenuNamesNoNewerMenu) {
  HMENU a = CreateMenu();
  DestroyMenu(a);
  HMENU b = CreateMenu();  // may take the same slot
  // Even if the slot is used again the two values must differ, or the old handle would reach the
  // new menu.
  EXPECT_NE(a, b);
  EXPECT_FALSE(IsMenu(a));
  EXPECT_FALSE(AppendMenuA(a, MF_STRING, 1, "x"));
  // The append through the dead handle must not have landed in the newer menu.
  EXPECT_EQ(GetMenuItemCount(b), 0);
  EXPECT_FALSE(IsMenu(reinterpret_cast<HMENU>(uintptr_t(12345))));
}

TEST_F(MenuObjects, ModifyReplacesTheItemAndDestroysALostSubmenu) {
  HMENU bar = StandardBar();
  HMENU file = GetSubMenu(bar, 0);
  // The new flags have no MF_POPUP, so the item stops being a submenu. Nothing else holds the old
  // popup, and the call destroys it.
  EXPECT_TRUE(ModifyMenuA(bar, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, 55, "Plain"));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_EQ(GetMenuItemID(bar, 0), 55u);
  // Exactly MF_GRAYED: neither MF_POPUP nor an item count in the high byte is left from the old
  // item.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), UINT(MF_GRAYED));
  EXPECT_EQ(Text(bar, 55, MF_BYCOMMAND), "Plain");
  EXPECT_FALSE(ModifyMenuA(bar, 9, MF_BYPOSITION, 1, "x"));
}

TEST_F(MenuObjects, AMenuCanNotBeItsOwnSubmenu) {
  HMENU m = CreatePopupMenu();
  // With MF_POPUP the id argument carries the submenu handle. Both the menu itself and a number
  // that is no menu are refused, and neither may leave a half-made item behind.
  EXPECT_FALSE(AppendMenuA(m, MF_POPUP, UINT_PTR(m), "Loop"));
  EXPECT_FALSE(AppendMenuA(m, MF_POPUP, UINT_PTR(12345), "Bad"));
  EXPECT_EQ(GetMenuItemCount(m), 0);
  // A cycle made through a submenu does not make searches run for ever.
  HMENU sub = CreatePopupMenu();
  AppendMenuA(m, MF_POPUP, UINT_PTR(sub), "Sub");
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_SUBMENU | MIIM_STRING;
  info.hSubMenu = m;
  info.dwTypeData = const_cast<LPSTR>("Back");
  // This closes the ring m > sub > m, which the insertion accepts because the submenu is not the
  // very menu being edited.
  EXPECT_TRUE(InsertMenuItemA(sub, 0, TRUE, &info));
  // Id 4242 is in neither menu, so the search has to go through the whole ring before it can
  // answer -1.
  EXPECT_EQ(GetMenuState(m, 4242, MF_BYCOMMAND), UINT(-1));
}

TEST_F(MenuObjects, RadioChecksOneOfARange) {
  HMENU m = CreatePopupMenu();
  // All four start checked, so a cleared mark shows that the call touched the item. Id 4 lies
  // outside the first range and must keep its mark.
  for (UINT id = 1; id <= 4; ++id) AppendMenuA(m, MF_STRING | MF_CHECKED, id, "x");
  EXPECT_TRUE(CheckMenuRadioItem(m, 1, 3, 2, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(m, 1, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED));
  EXPECT_EQ(GetMenuState(m, 2, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(m, 3, MF_BYPOSITION) & MF_CHECKED, UINT(MF_CHECKED));  // outside the range
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  GetMenuItemInfoA(m, 1, TRUE, &info);
  EXPECT_EQ(info.fType & MFT_RADIOCHECK, UINT(MFT_RADIOCHECK));
  // Positions 0 to 3 now take in all four items. Position 1, chosen by the call before, loses its
  // mark to position 0.
  EXPECT_TRUE(CheckMenuRadioItem(m, 0, 3, 0, MF_BYPOSITION));
  EXPECT_EQ(GetMenuState(m, 1, MF_BYPOSITION) & MF_CHECKED, 0u);
  // The range ends at id 9, which no item has.
  EXPECT_FALSE(CheckMenuRadioItem(m, 1, 9, 2, MF_BYCOMMAND));
}

TEST_F(MenuObjects, ItemInformationReadsAndWritesWhatTheMaskNames) {
  HMENU m = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(m, MF_STRING | MF_CHECKED, 7, "Seven\tF7");
  AppendMenuA(m, MF_POPUP, UINT_PTR(sub), "Sub");
  // For an owner-drawn item the last argument is a value for the owner, not text; it is read back
  // below as dwItemData.
  AppendMenuA(m, MF_OWNERDRAW, 8, reinterpret_cast<LPCSTR>(uintptr_t(0xABCD)));
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_FTYPE | MIIM_SUBMENU;
  info.dwTypeData = nullptr;
  ASSERT_TRUE(GetMenuItemInfoA(m, 7, FALSE, &info));
  // "Seven\tF7" is 5 + 1 + 2 = 8 characters, the tab counted and the terminator not.
  EXPECT_EQ(info.cch, 8u);  // the length without a buffer
  char buf[5];
  info.dwTypeData = buf;
  info.cch = sizeof buf;
  // Five bytes take "Seve" and the terminator. The call overwrites cch, which held the buffer
  // size, with the 4 characters copied, so cch must be set again before another read of the text.
  ASSERT_TRUE(GetMenuItemInfoA(m, 0, TRUE, &info));
  EXPECT_STREQ(buf, "Seve");
  EXPECT_EQ(info.cch, 4u);
  EXPECT_EQ(info.wID, 7u);
  EXPECT_EQ(info.fState, UINT(MFS_CHECKED));
  EXPECT_EQ(info.fType, UINT(MFT_STRING));
  EXPECT_EQ(info.hSubMenu, nullptr);
  info.fMask = MIIM_SUBMENU;
  ASSERT_TRUE(GetMenuItemInfoA(m, 1, TRUE, &info));
  EXPECT_EQ(info.hSubMenu, sub);
  info.fMask = MIIM_DATA | MIIM_FTYPE;
  ASSERT_TRUE(GetMenuItemInfoA(m, 8, FALSE, &info));
  EXPECT_EQ(info.dwItemData, ULONG_PTR(0xABCD));
  EXPECT_EQ(info.fType, UINT(MFT_OWNERDRAW));

  // Setting: only the fields of the mask change.
  MENUITEMINFOA set{};
  set.cbSize = sizeof set;
  set.fMask = MIIM_STRING | MIIM_STATE;
  set.dwTypeData = const_cast<LPSTR>("Renamed");
  // The state is replaced as a whole, not merged: the check mark from the append is gone when the
  // state is read below.
  set.fState = MFS_GRAYED | MFS_DEFAULT;
  ASSERT_TRUE(SetMenuItemInfoA(m, 7, FALSE, &set));
  EXPECT_EQ(Text(m, 7, MF_BYCOMMAND), "Renamed");
  // MIIM_ID is not in the mask, so the id stays 7 although wID in the structure is 0.
  EXPECT_EQ(GetMenuItemID(m, 0), 7u);
  EXPECT_EQ(GetMenuState(m, 7, MF_BYCOMMAND), UINT(MFS_GRAYED | MFS_DEFAULT));

  // A wrong structure size and a missing item fail.
  set.cbSize = 12;
  EXPECT_FALSE(SetMenuItemInfoA(m, 7, FALSE, &set));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  info.cbSize = sizeof info;
  EXPECT_FALSE(GetMenuItemInfoA(m, 77, FALSE, &info));
}

TEST_F(MenuObjects, InsertMenuItemMakesTheItemTheStructureDescribes) {
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 1, "Last");
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  // MIIM_TYPE covers both fType and dwTypeData, so the text is taken without MIIM_STRING.
  info.fMask = MIIM_ID | MIIM_TYPE | MIIM_DATA;
  info.fType = MFT_STRING;
  info.wID = 5;
  info.dwTypeData = const_cast<LPSTR>("First");
  info.dwItemData = 99;
  // FALSE makes the second argument a command id; with TRUE it would be a position.
  ASSERT_TRUE(InsertMenuItemA(m, 1, FALSE, &info));  // before the item with id 1
  EXPECT_EQ(GetMenuItemID(m, 0), 5u);
  EXPECT_EQ(Text(m, 0, MF_BYPOSITION), "First");
  MENUITEMINFOA back{};
  back.cbSize = sizeof back;
  back.fMask = MIIM_DATA;
  GetMenuItemInfoA(m, 5, FALSE, &back);
  EXPECT_EQ(back.dwItemData, 99u);
}

TEST_F(MenuObjects, DefaultItem) {
  HMENU m = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 21, "a");
  AppendMenuA(sub, MF_STRING, 22, "b");
  AppendMenuA(m, MF_STRING, 11, "x");
  AppendMenuA(m, MF_POPUP, UINT_PTR(sub), "sub");
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), UINT(-1));
  ASSERT_TRUE(SetMenuDefaultItem(m, 11, FALSE));
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), 11u);
  // TRUE asks for the position of the default item instead of its id.
  EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), 0u);
  EnableMenuItem(m, 11, MF_BYCOMMAND | MF_GRAYED);
  // A greyed default counts as none unless GMDI_USEDISABLED is given.
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, 0), UINT(-1));
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, GMDI_USEDISABLED), 11u);
  // Only one default per menu; into a popup with GMDI_GOINTOPOPUPS.
  ASSERT_TRUE(SetMenuDefaultItem(m, 1, TRUE));
  ASSERT_TRUE(SetMenuDefaultItem(sub, 22, FALSE));
  // Making position 1 the default took the mark from id 11 at position 0.
  EXPECT_EQ(GetMenuState(m, 0, MF_BYPOSITION) & MFS_DEFAULT, 0u);
  EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), 1u);
  // The default of m opens sub, so the search goes on inside it and ends at that menu's own
  // default, 22.
  EXPECT_EQ(GetMenuDefaultItem(m, FALSE, GMDI_GOINTOPOPUPS), 22u);
  // An item of -1 clears the default rather than naming one.
  EXPECT_TRUE(SetMenuDefaultItem(m, UINT(-1), TRUE));
  EXPECT_EQ(GetMenuDefaultItem(m, TRUE, 0), UINT(-1));
}

TEST_F(MenuObjects, CheckMarkDimensionsAndBitmaps) {
  LONG d = GetMenuCheckMarkDimensions();
  EXPECT_EQ(LOWORD(d), GetSystemMetrics(SM_CXMENUCHECK));
  EXPECT_EQ(HIWORD(d), GetSystemMetrics(SM_CYMENUCHECK));
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 1, "x");
  HBITMAP on = CreateBitmap(13, 13, 1, 1, nullptr);
  HBITMAP off = CreateBitmap(13, 13, 1, 1, nullptr);
  // The bitmap for the unchecked state comes first, then the one for the checked state; swapping
  // them would still compile.
  ASSERT_TRUE(SetMenuItemBitmaps(m, 1, MF_BYCOMMAND, off, on));
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_CHECKMARKS;
  GetMenuItemInfoA(m, 0, TRUE, &info);
  EXPECT_EQ(info.hbmpChecked, on);
  EXPECT_EQ(info.hbmpUnchecked, off);
  EXPECT_FALSE(SetMenuItemBitmaps(m, 5, MF_BYPOSITION, off, on));
  // The menu does not own its check-mark bitmaps, so the test deletes them.
  DeleteObject(on);
  DeleteObject(off);
}

TEST_F(MenuObjects, TheSystemMenuIsAPerWindowCopy) {
  HWND a = Frame();
  HWND b = Frame();
  HMENU sa = GetSystemMenu(a, FALSE);
  ASSERT_TRUE(IsMenu(sa));
  EXPECT_EQ(GetSystemMenu(a, FALSE), sa);
  EXPECT_NE(GetSystemMenu(b, FALSE), sa);
  // The 0 at index 5 is the separator before Close.
  const UINT ids[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE};
  ASSERT_EQ(GetMenuItemCount(sa), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetMenuItemID(sa, i), ids[i]) << i;
  EXPECT_EQ(GetMenuState(sa, 5, MF_BYPOSITION), UINT(MF_SEPARATOR));
  EXPECT_EQ(Text(sa, SC_CLOSE, MF_BYCOMMAND), "&Close\tAlt+F4");
  // Changes stay in the copy; reverting gives a fresh one next time.
  AppendMenuA(sa, MF_STRING, 0x100, "Extra");
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(a, FALSE)), 8);
  // Reverting returns null and destroys the copy, so the old handle is dead and must be fetched
  // again. The 8 items drop back to 7.
  EXPECT_EQ(GetSystemMenu(a, TRUE), nullptr);
  EXPECT_FALSE(IsMenu(sa));
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(a, FALSE)), 7);
  // It goes with its window.
  HMENU sb = GetSystemMenu(b, FALSE);
  DestroyWindow(b);
  EXPECT_FALSE(IsMenu(sb));
}

TEST_F(MenuObjects, SetMenuGivesTheFrameAMenuBar) {
  HWND w = Frame();
  RECT before;
  GetClientRect(w, &before);
  HMENU bar = StandardBar();
  ASSERT_TRUE(SetMenu(w, bar));
  EXPECT_EQ(GetMenu(w), bar);
  RECT with;
  GetClientRect(w, &with);
  // The bar takes one row of SM_CYMENU from the client area, as its two short titles fit in a
  // single row.
  EXPECT_EQ(with.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
  EXPECT_TRUE(SetMenu(w, nullptr));
  RECT after;
  GetClientRect(w, &after);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_TRUE(IsMenu(bar));  // taking a menu away does not destroy it
  // Children have no menu bar; bad menus are refused.
  HWND c = Child(w, 5, 0, 0, 10, 10);
  EXPECT_FALSE(SetMenu(c, bar));
  EXPECT_FALSE(SetMenu(w, reinterpret_cast<HMENU>(uintptr_t(77))));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
  // The menu bar goes with its window.
  SetMenu(w, bar);
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(bar));
}

TEST_F(MenuObjects, BarTitlesHaveRectanglesAndAreFoundByPoint) {
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  RECT file, edit, window;
  ASSERT_TRUE(GetMenuItemRect(w, bar, 0, &file));
  ASSERT_TRUE(GetMenuItemRect(w, bar, 1, &edit));
  GetWindowRect(w, &window);
  RECT client;
  GetClientRect(w, &client);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(file.bottom, origin.y);  // the bar lies right above the client area
  EXPECT_EQ(file.bottom - file.top, GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(edit.left, file.right);
  EXPECT_GT(file.left, window.left);
  // Item rectangles and the points tested are both in screen coordinates, so no conversion is
  // needed.
  EXPECT_EQ(MenuItemFromPoint(w, bar, POINT{edit.left + 2, edit.top + 2}), 1);
  EXPECT_EQ(MenuItemFromPoint(w, bar, POINT{file.left + 1, file.bottom - 1}), 0);
  // This point is still at the height of the bar but beyond its last title.
  EXPECT_EQ(MenuItemFromPoint(w, bar, POINT{edit.right + 50, edit.top + 2}), -1);
  EXPECT_FALSE(GetMenuItemRect(w, bar, 2, &file));
  // A popup that is not shown has no rectangles.
  EXPECT_FALSE(GetMenuItemRect(nullptr, GetSubMenu(bar, 0), 0, &file));
}

}  // namespace
