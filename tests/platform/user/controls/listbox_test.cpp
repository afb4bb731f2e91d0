/*
 * Drives the "ListBox" window class with messages and synthetic mouse and key input, then checks
 * its answers, its pixels and the notifications it sends. A test makes a list under the fixture's
 * `parent`, fills it, acts on it, and pumps messages before reading pixels or results that depend
 * on input. Notifications reach the shared log through the parent's window procedure, so tests
 * clear the log just before the action they count. The owner-draw tests put OwnerProc in that
 * procedure's place; it keeps what it is asked in `g_owner` and passes the rest on to
 * RecordingProc.
 */
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tests/platform/user/controls/controls_fixture.h"

namespace {

class ListBoxTest : public ControlTest {
 protected:
  HWND List(DWORD style, int height = 100) {
    // LBS_NOINTEGRALHEIGHT keeps the window at the height asked for, so tests can work out which
    // rows are in view. A test of the rounding itself has to call Make directly.
    return Make("ListBox", WS_BORDER | LBS_NOINTEGRALHEIGHT | style, 10, 10, 150, height);
  }
  std::vector<std::string> Items(HWND lb) {
    std::vector<std::string> out;
    LRESULT n = SendMessageA(lb, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // LB_GETTEXT is told no buffer size, so an item's text must fit in 127 characters and the
      // terminator.
      char buffer[128] = {};
      SendMessageA(lb, LB_GETTEXT, WPARAM(i), LPARAM(buffer));
      out.push_back(buffer);
    }
    return out;
  }
  void Add(HWND lb, std::vector<const char*> texts) {
    for (const char* t : texts) SendMessageA(lb, LB_ADDSTRING, 0, LPARAM(t));
  }
  // The client point in the middle of an item.
  POINT ItemCentre(HWND lb, int i) {
    RECT r;
    // The rectangle reflects the current scroll position, so the point is only clickable while the
    // item is in view.
    SendMessageA(lb, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ClickItem(HWND lb, int i, std::vector<UINT> modifiers = {}) {
    // The modifiers stay down across the whole click, so the list sees them held at the press.
    for (UINT m : modifiers) HeadlessKeyDown(m);
    POINT p = ItemCentre(lb, i);
    Click(lb, p.x, p.y);
    for (UINT m : modifiers) HeadlessKeyUp(m);
    Pump();
  }
  std::vector<int> SelItems(HWND lb) {
    int buffer[32];
    LRESULT n = SendMessageA(lb, LB_GETSELITEMS, 32, LPARAM(buffer));
    // LB_GETSELITEMS answers LB_ERR (-1) on a single-selection list; the clamp turns that into an
    // empty vector instead of a negative length. At most 32 selected items are returned.
    return std::vector<int>(buffer, buffer + std::max<LRESULT>(n, 0));
  }
};

TEST_F(ListBoxTest, SortedAddReturnsPlaces) {
  HWND lb = List(LBS_SORT);
  EXPECT_EQ(SendMessageA(lb, LB_ADDSTRING, 0, LPARAM("b")), 0);
  // The answer is the place the item took, not the count: "a" goes in front of "b" and so gets 0
  // again.
  EXPECT_EQ(SendMessageA(lb, LB_ADDSTRING, 0, LPARAM("a")), 0);
  EXPECT_EQ(SendMessageA(lb, LB_ADDSTRING, 0, LPARAM("c")), 2);
  EXPECT_EQ(Items(lb), (std::vector<std::string>{"a", "b", "c"}));
  // Case does not matter; an equal item goes after its equals.
  EXPECT_EQ(SendMessageA(lb, LB_ADDSTRING, 0, LPARAM("B")), 2);
  // LB_INSERTSTRING ignores the sorting.
  EXPECT_EQ(SendMessageA(lb, LB_INSERTSTRING, 0, LPARAM("z")), 0);
  // Index 9 lies past the five items, so nothing is inserted, as the next check shows.
  EXPECT_EQ(SendMessageA(lb, LB_INSERTSTRING, 9, LPARAM("y")), LB_ERR);
  EXPECT_EQ(Items(lb), (std::vector<std::string>{"z", "a", "b", "B", "c"}));
  // Deleting answers with the number of items left. The last valid index is then 3, which is "c"
  // with length 1.
  EXPECT_EQ(SendMessageA(lb, LB_DELETESTRING, 0, 0), 4);
  EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, 3, 0), 1);
  EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, 4, 0), LB_ERR);
}

TEST_F(ListBoxTest, FindingAndData) {
  HWND lb = List(0);
  Add(lb, {"apple", "Banana", "apricot", "banana split"});
  // The search begins at the item after `start` and wraps round to `start` itself; -1 begins at
  // the top. From 2, "ap" tries item 3, wraps and finds "apple" at 0. From 1, the exact "banana"
  // goes all the way round and comes back to 1.
  struct Case {
    UINT message;
    int start;
    const char* text;
    LRESULT expect;
  } cases[] = {
      {LB_FINDSTRING, -1, "ap", 0},        {LB_FINDSTRING, 0, "ap", 2},
      {LB_FINDSTRING, 2, "ap", 0},         {LB_FINDSTRING, -1, "BAN", 1},
      {LB_FINDSTRING, -1, "cherry", LB_ERR}, {LB_FINDSTRINGEXACT, -1, "banana", 1},
      {LB_FINDSTRINGEXACT, 1, "banana", 1}, {LB_FINDSTRINGEXACT, -1, "banan", LB_ERR},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessageA(lb, c.message, WPARAM(c.start), LPARAM(c.text)), c.expect) << c.text << " " << c.start;
  // The prefix "banana s" passes over "Banana" at 1 and matches item 3, which also becomes the
  // selection.
  EXPECT_EQ(SendMessageA(lb, LB_SELECTSTRING, WPARAM(-1), LPARAM("banana s")), 3);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
  SendMessageA(lb, LB_SETITEMDATA, 2, 0x1234);
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 2, 0), 0x1234);
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, 7, 0), LB_ERR);
  // An index out of range is refused but still clears the selection that was on item 3.
  EXPECT_EQ(SendMessageA(lb, LB_SETCURSEL, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  // Single-selection lists refuse the multiple-selection messages.
  EXPECT_EQ(SendMessageA(lb, LB_GETSELCOUNT, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(lb, LB_SETSEL, TRUE, 0), LB_ERR);
}

TEST_F(ListBoxTest, MouseAndKeyboardSelection) {
  // Without LBS_NOTIFY the parent would get no LBN_SELCHANGE or LBN_DBLCLK.
  HWND lb = List(LBS_NOTIFY);
  Add(lb, {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"});
  Log().clear();
  ClickItem(lb, 2);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetFocus(), lb);
  EXPECT_EQ(Notes(lb), (std::vector<int>{LBN_SETFOCUS, LBN_SELCHANGE}));
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 4);
  Key(VK_END);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 10);
  // The list scrolled to show the last item.
  EXPECT_GT(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 0);
  Key(VK_HOME);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 0);
  // A character goes to the next item starting with it.
  Type("t");
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
  // The search goes on from the current item, so the same letter moves from "two" to "three"
  // instead of staying put.
  Type("t");
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
  // A double click notifies.
  Log().clear();
  POINT p = At(lb, ItemCentre(lb, 1).x, ItemCentre(lb, 1).y);
  // Both clicks fall on one point with no pump between them, so the second counts as a double
  // click.
  HeadlessClick(p.x, p.y);
  HeadlessClick(p.x, p.y);
  Pump();
  std::vector<int> notes = Notes(lb);
  EXPECT_NE(std::find(notes.begin(), notes.end(), LBN_DBLCLK), notes.end());
}

TEST_F(ListBoxTest, MultipleAndExtendedSelection) {
  HWND multi = List(LBS_MULTIPLESEL);
  Add(multi, {"a", "b", "c", "d", "e"});
  // In this style a plain click toggles one item and leaves the others alone: 1 on, 3 on, 1 off
  // leaves just 3.
  ClickItem(multi, 1);
  ClickItem(multi, 3);
  ClickItem(multi, 1);
  EXPECT_EQ(SelItems(multi), std::vector<int>{3});
  EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 1);
  // An index of -1 applies the change to all the items.
  SendMessageA(multi, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 5);
  DestroyWindow(multi);

  HWND ext = List(LBS_EXTENDEDSEL);
  Add(ext, {"a", "b", "c", "d", "e", "f"});
  ClickItem(ext, 1);
  // Shift selects from the anchor, set by the plain click on 1, through to 3. Control then adds 5
  // without dropping that range.
  ClickItem(ext, 3, {VK_SHIFT});
  EXPECT_EQ(SelItems(ext), (std::vector<int>{1, 2, 3}));
  ClickItem(ext, 5, {VK_CONTROL});
  EXPECT_EQ(SelItems(ext), (std::vector<int>{1, 2, 3, 5}));
  // A plain click drops the other selections and moves the anchor to 0, from which the two
  // Shift+Down presses extend to 1 and 2.
  ClickItem(ext, 0);
  EXPECT_EQ(SelItems(ext), std::vector<int>{0});
  Key(VK_DOWN, {VK_SHIFT});
  Key(VK_DOWN, {VK_SHIFT});
  EXPECT_EQ(SelItems(ext), (std::vector<int>{0, 1, 2}));
}

// Owner-drawn lists: the owner's messages.
struct OwnerLog {
  std::vector<UINT> measured;  // itemID of each WM_MEASUREITEM
  std::vector<UINT> drawn;     // itemID of each WM_DRAWITEM
  // Item data rather than itemID, in the order the WM_DELETEITEM messages came.
  std::vector<ULONG_PTR> deleted;
  int compares = 0;
  std::vector<std::pair<WPARAM, int>> vkeys;  // WM_VKEYTOITEM key and caret
} g_owner;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      g_owner.measured.push_back(m->itemID);
      // An item's height is 10 plus the last digit of its data, so data of 20 gives 10 and data of
      // 7 would give 17.
      m->itemHeight = m->itemID == UINT(-1) ? 18 : 10 + (m->itemID == UINT(-1) ? 0 : UINT(m->itemData % 10));
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      g_owner.drawn.push_back(d->itemID);
      // Selected rows red, others green.
      HBRUSH b = CreateSolidBrush((d->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 255, 0));
      FillRect(d->hDC, &d->rcItem, b);
      DeleteObject(b);
      return TRUE;
    }
    case WM_DELETEITEM:
      g_owner.deleted.push_back(reinterpret_cast<DELETEITEMSTRUCT*>(lParam)->itemData);
      return TRUE;
    case WM_COMPAREITEM: {
      auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
      ++g_owner.compares;
      // Data sorts by value.
      return c->itemData1 < c->itemData2 ? -1 : c->itemData1 > c->itemData2 ? 1 : 0;
    }
    case WM_VKEYTOITEM:
      g_owner.vkeys.push_back({LOWORD(wParam), HIWORD(wParam)});
      // -2 tells the list that the key has been dealt with; -1 asks for its default action.
      return LOWORD(wParam) == VK_DOWN ? -2 : -1;
  }
  // Passing the rest on keeps the log filled, so Notes still works while this procedure is
  // installed.
  return RecordingProc(hwnd, message, wParam, lParam);
}

class OwnerDrawTest : public ListBoxTest {
 protected:
  void SetUp() override {
    ListBoxTest::SetUp();
    // The log is global and outlives a test, so each test starts with a fresh one.
    g_owner = OwnerLog();
    // This has to come before a list is made, because a fixed-height list sends WM_MEASUREITEM
    // while it is being created.
    SetWindowLongPtrA(parent, GWLP_WNDPROC, LONG_PTR(OwnerProc));
  }
};

TEST_F(OwnerDrawTest, SortedWithoutStringsAsksTheOwner) {
  // Without LBS_HASSTRINGS the LPARAM of LB_ADDSTRING is the item's data, not a pointer to text,
  // and sorting has to go through WM_COMPAREITEM.
  HWND lb = List(LBS_OWNERDRAWFIXED | LBS_SORT);
  // With a fixed height the owner is asked once, for item 0, before there are any items.
  EXPECT_EQ(g_owner.measured, std::vector<UINT>{0});
  EXPECT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0), 10);
  for (LPARAM v : {30, 10, 20}) SendMessageA(lb, LB_ADDSTRING, 0, v);
  EXPECT_GT(g_owner.compares, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendMessageA(lb, LB_GETITEMDATA, WPARAM(i), 0), 10 * (i + 1));
  EXPECT_EQ(SendMessageA(lb, LB_FINDSTRING, WPARAM(-1), 20), 1);
  SendMessageA(lb, LB_SETCURSEL, 1, 0);
  // Cleared after the selection change, so that only the painting done by the pump is counted: one
  // draw for each row.
  g_owner.drawn.clear();
  Pump();
  EXPECT_EQ(g_owner.drawn, (std::vector<UINT>{0, 1, 2}));
  // Rows are 10 pixels high, so y = 15 falls in the selected row 1 and y = 5 in row 0.
  EXPECT_EQ(ClientPixel(lb, 5, 15), RGB(255, 0, 0));
  EXPECT_EQ(ClientPixel(lb, 5, 5), RGB(0, 255, 0));
  // Every item goes with WM_DELETEITEM.
  SendMessageA(lb, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(g_owner.deleted, std::vector<ULONG_PTR>{10});
  // Destroying the list reports the remaining items in order, adding 20 and 30 to the 10 already
  // deleted.
  DestroyWindow(lb);
  EXPECT_EQ(g_owner.deleted, (std::vector<ULONG_PTR>{10, 20, 30}));
}

TEST_F(OwnerDrawTest, VariableHeightsAndKeyboardInput) {
  HWND lb = List(LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_WANTKEYBOARDINPUT);
  for (int i = 0; i < 4; ++i) {
    SendMessageA(lb, LB_ADDSTRING, 0, LPARAM("x"));
    SendMessageA(lb, LB_SETITEMDATA, WPARAM(i), 0);
  }
  // Each item was measured as it came.
  EXPECT_EQ(g_owner.measured, (std::vector<UINT>{0, 1, 2, 3}));
  // Only row 1 changes, so row 2 must now start at the height of row 0 plus 25.
  SendMessageA(lb, LB_SETITEMHEIGHT, 1, 25);
  RECT r;
  SendMessageA(lb, LB_GETITEMRECT, 2, LPARAM(&r));
  EXPECT_EQ(r.top, SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0) + 25);
  // A high word of 0 means the point is inside the client area; the low word holds the item.
  EXPECT_EQ(HIWORD(SendMessageA(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, r.top + 1))), 0);
  EXPECT_EQ(LOWORD(SendMessageA(lb, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, r.top + 1))), 2);
  SetFocus(lb);
  SendMessageA(lb, LB_SETCURSEL, 0, 0);
  // The owner answers -2 for Down (handled) and -1 for Up... (default).
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 0);
  Key(VK_END);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 3);
  ASSERT_EQ(g_owner.vkeys.size(), 2u);
  EXPECT_EQ(g_owner.vkeys[0], std::make_pair(WPARAM(VK_DOWN), 0));
}

// A press on an item the list shows only in part scrolls it into view.
// The second press of a double click at the same point, and a pointer that
// has not moved, still mean that item (not the one the scroll brought
// under the pointer); a press after the pointer moved takes the item under
// it.  Items of 50 pixels in a list of 120: the third shows its top 20.
TEST_F(OwnerDrawTest, ADoubleClickOnAPartlyShownItemChoosesThatItem) {
  // The lambda captures nothing, so it converts to a plain function pointer that can serve as a
  // window procedure. It overrides just the height and leaves the rest to OwnerProc.
  LRESULT (*proc)(HWND, UINT, WPARAM, LPARAM) = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_MEASUREITEM) {
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 50;
      return TRUE;
    }
    return OwnerProc(hwnd, message, wParam, lParam);
  };
  SetWindowLongPtrA(parent, GWLP_WNDPROC, LONG_PTR(proc));
  struct Case {
    int y;          // client point of both presses, before any scroll
    int chosen;     // the item chosen and double-clicked
    bool scrolled;  // whether the first press scrolled
  };
  // With rows of 50, y = 110 is in item 2 (100 to 149), which the list cuts off, while 60 and 10
  // are in items 1 and 0, which show in full.
  for (const Case c : {Case{110, 2, true}, Case{60, 1, false}, Case{10, 0, false}}) {
    SCOPED_TRACE(c.y);
    HWND lb = List(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VSCROLL, 120);
    Add(lb, {"zero", "one", "two", "three", "four", "five"});
    ASSERT_EQ(SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0), 50);
    Log().clear();
    // The screen point is worked out once and used for both presses. After a scroll by one row, y
    // = 110 would lie over item 3, yet item 2 must stay chosen.
    POINT p = At(lb, 40, c.y);
    HeadlessClick(p.x, p.y);
    Pump();
    EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0) > 0, c.scrolled);
    HeadlessClick(p.x, p.y);
    Pump();
    EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), c.chosen);
    std::vector<int> notes = Notes(lb);
    EXPECT_NE(std::find(notes.begin(), notes.end(), LBN_DBLCLK), notes.end());
    DestroyWindow(lb);
    Pump();
  }
}

TEST_F(ListBoxTest, TabStopsScrollingAndPixels) {
  HWND lb = List(LBS_USETABSTOPS | WS_VSCROLL | WS_HSCROLL, 80);
  for (int i = 0; i < 20; ++i) SendMessageA(lb, LB_ADDSTRING, 0, LPARAM("a\tb"));
  int stops[] = {100};
  EXPECT_TRUE(SendMessageA(lb, LB_SETTABSTOPS, 1, LPARAM(stops)));
  // Scroll ranges include both ends, so an extent of 400 gives a maximum of 399, just as 20 items
  // give 19.
  SendMessageA(lb, LB_SETHORIZONTALEXTENT, 400, 0);
  SCROLLINFO si{sizeof si, SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(lb, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 19);
  EXPECT_GT(si.nPage, 0u);
  ASSERT_TRUE(GetScrollInfo(lb, SB_HORZ, &si));
  EXPECT_EQ(si.nMax, 399);
  SendMessageA(lb, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), LRESULT(si.nPage ? GetScrollPos(lb, SB_VERT) : 0));
  EXPECT_GT(SendMessageA(lb, LB_GETTOPINDEX, 0, 0), 0);
  // The selected row is the highlight colour across the list.
  SendMessageA(lb, LB_SETTOPINDEX, 0, 0);
  SendMessageA(lb, LB_SETCURSEL, 1, 0);
  Pump();
  RECT r;
  SendMessageA(lb, LB_GETITEMRECT, 1, LPARAM(&r));
  // A point near the right edge is clear of the text, so it shows that the highlight fills the
  // full width. The next check, just below the row, shows that it stops there.
  EXPECT_EQ(ClientPixel(lb, r.right - 2, r.top + 1), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(ClientPixel(lb, r.right - 2, r.bottom + 1), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListBoxTest, NoSelectionListsOnlyMoveTheFocusItem) {
  HWND lb = List(LBS_NOSEL | LBS_NOTIFY);
  Add(lb, {"a", "b", "c"});
  Log().clear();
  ClickItem(lb, 1);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), LB_ERR);
  // The click put the caret on 1 and Down moved it to 2, although nothing is selected.
  EXPECT_EQ(SendMessageA(lb, LB_GETCARETINDEX, 0, 0), 2);
  std::vector<int> notes = Notes(lb);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), LBN_SELCHANGE), 0);
}

TEST_F(ListBoxTest, IntegralHeightShrinksTheWindow) {
  // Made without the List helper, whose LBS_NOINTEGRALHEIGHT would turn off the rounding tested
  // here.
  HWND lb = Make("ListBox", WS_BORDER, 10, 10, 100, 105);
  LRESULT h = SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0);
  RECT c;
  GetClientRect(lb, &c);
  EXPECT_EQ(c.bottom % h, 0);
  // The height of 105 less a one-pixel border at top and bottom leaves 103 at most; rows of 13,
  // for instance, would bring it down to 91.
  EXPECT_LE(c.bottom, 103);
}

}  // namespace

namespace {

TEST_F(ListBoxTest, DirListsFilesAndFolders) {
  // mkdtemp writes the real name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char folder[] = "/tmp/lbdirXXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string base = folder;
  for (const char* name : {"b.txt", "a.txt", "c.dat"}) {
    FILE* f = std::fopen((base + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  mkdir((base + "/sub").c_str(), 0700);
  HWND lb = List(LBS_SORT);
  EXPECT_GE(SendMessageA(lb, LB_DIR, DDL_READWRITE, LPARAM((base + "/*.txt").c_str())), 0);
  EXPECT_EQ(Items(lb), (std::vector<std::string>{"a.txt", "b.txt"}));
  // LB_DIR adds to what the list already holds, so the first result is emptied out.
  SendMessageA(lb, LB_RESETCONTENT, 0, 0);
  // DDL_EXCLUSIVE leaves out the ordinary files, which DDL_DIRECTORY alone would list beside the
  // folders.
  SendMessageA(lb, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, LPARAM((base + "/*").c_str()));
  EXPECT_EQ(Items(lb), (std::vector<std::string>{"[..]", "[sub]"}));
  EXPECT_EQ(SendMessageA(lb, LB_DIR, 0, LPARAM("/no/such/folder/*")), LB_ERR);
  // rmdir only removes empty folders, so the files and `sub` go before the folder that holds them.
  for (const char* name : {"b.txt", "a.txt", "c.dat"}) unlink((base + "/" + name).c_str());
  rmdir((base + "/sub").c_str());
  rmdir(folder);
}

}  // namespace
