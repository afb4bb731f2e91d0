#include "tests/platform/user/controls/controls_fixture.h"

#include <algorithm>
#include <string>

namespace {

class ComboBoxTest : public ControlTest {
 protected:
  HWND Combo(DWORD style, int height = 120) { return Make("ComboBox", style | WS_TABSTOP, 10, 10, 150, height); }
  void Add(HWND cb, std::vector<const char*> texts) {
    for (const char* t : texts) SendMessageA(cb, CB_ADDSTRING, 0, LPARAM(t));
  }
  HWND ListOf(HWND cb) {
    // The drop-down list is the shown top-level window of class ComboLBox.
    for (HWND w : HeadlessShownWindows()) {
      char name[32] = {};
      GetClassNameA(w, name, sizeof name);
      if (std::string(name) == "ComboLBox") return w;
    }
    return nullptr;
  }
};

TEST_F(ComboBoxTest, DropDownListChoosesWithTheMouse) {
  HWND cb = Combo(CBS_DROPDOWNLIST);
  Add(cb, {"red", "green", "blue"});
  SendMessageA(cb, CB_SETCURSEL, 0, 0);
  RECT w;
  GetWindowRect(cb, &w);
  EXPECT_LT(w.bottom - w.top, 40);  // only the field's height is kept
  Log().clear();
  Click(cb, 10, 5);
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = ListOf(cb);
  ASSERT_NE(list, nullptr);
  RECT lr;
  GetWindowRect(list, &lr);
  EXPECT_EQ(lr.top, w.bottom);
  EXPECT_EQ(GetFocus(), cb);
  // A click on the third row chooses it.
  RECT item;
  SendMessageA(list, LB_GETITEMRECT, 2, LPARAM(&item));
  Click(list, 5, (item.top + item.bottom) / 2);
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Text(cb), "blue");
  EXPECT_EQ(Notes(cb), (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));

  // A click outside closes it and keeps the selection.
  Log().clear();
  SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
  POINT out = At(parent, 250, 200);
  HeadlessClick(out.x, out.y);
  Pump();
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Notes(cb), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

// A drop-down combo box sized again (as a dialog's code moves a template's
// box and gives it room for its list) keeps its field's height: the new
// height is that of field and list together, and the list drops right
// below the field.  A move alone leaves the list's height.
TEST_F(ComboBoxTest, ANewHeightIsTheDroppedListsNotTheBoxs) {
  HWND cb = Combo(CBS_DROPDOWNLIST, 24);
  Add(cb, {"one", "two", "three", "four"});
  RECT field;
  GetWindowRect(cb, &field);
  const int fieldHeight = int(field.bottom - field.top);
  SetWindowPos(cb, nullptr, 20, 30, 150, fieldHeight + 60, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(cb, nullptr, 25, 35, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT w, dropped;
  GetWindowRect(cb, &w);
  EXPECT_EQ(w.bottom - w.top, fieldHeight);
  SendMessageA(cb, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&dropped));
  EXPECT_EQ(dropped.top, w.top);
  EXPECT_EQ(dropped.bottom - dropped.top, fieldHeight + 60);
  SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
  HWND list = ListOf(cb);
  ASSERT_NE(list, nullptr);
  RECT lr;
  GetWindowRect(list, &lr);
  EXPECT_EQ(lr.top, w.bottom);
  EXPECT_EQ(lr.bottom, dropped.bottom);
  SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
}

// The dropped list is as high as its entries (a file dialog's two file
// types once dropped a list of mostly empty rows), at most the height the
// box was made with; with no room for that below the box nor above it, it
// takes the roomier side, cut to the screen.
TEST_F(ComboBoxTest, TheDroppedListIsAsHighAsItsEntriesWithinTheScreen) {
  const int screen = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    int entries, made, parentTop;
    const char* where;  // "below" or "above"
    int height;         // -1: the entries' height, -2: one row's, 0: the made height, else that of the room
  } const cases[] = {
      {2, 120, 100, "below", -1},
      {0, 120, 100, "below", -1},  // an empty list keeps one row
      {40, 120, 100, "below", 0},
      {40, 26, 100, "below", -2},  // made too low for one row: one row
      {200, 4000, 100, "below", screen},       // the room below is the larger
      {200, 4000, screen - 150, "above", screen},  // the room above is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, made " << c.made << ", at " << c.parentTop);
    SetWindowPos(parent, nullptr, 100, c.parentTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND cb = Combo(CBS_DROPDOWNLIST | WS_VSCROLL, c.made);
    for (int i = 0; i < c.entries; ++i) SendMessageA(cb, CB_ADDSTRING, 0, LPARAM("type"));
    RECT w{}, made{};
    GetWindowRect(cb, &w);
    SendMessageA(cb, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&made));
    SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = ListOf(cb);
    ASSERT_NE(list, nullptr);
    RECT lr{};
    GetWindowRect(list, &lr);
    const int item = int(SendMessageA(cb, CB_GETITEMHEIGHT, 0, 0));
    int expected = int(made.bottom - w.bottom);
    if (c.height == -1) expected = std::max(c.entries, 1) * item + 2;
    if (c.height == -2) expected = item + 2;
    if (c.height > 0) expected = std::string(c.where) == "below" ? int(c.height - w.bottom) : int(w.top);
    EXPECT_EQ(lr.bottom - lr.top, expected);
    if (std::string(c.where) == "below")
      EXPECT_EQ(lr.top, w.bottom);
    else
      EXPECT_EQ(lr.bottom, w.top);
    SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(cb);
  }
}

// Dialog templates give combo boxes WS_VSCROLL for their lists: the box
// itself shows no scroll bar beside its field (its client area is the
// whole box within its border), and its list still scrolls.
TEST_F(ComboBoxTest, AScrollBarStyleGoesToTheListNotTheBox) {
  for (DWORD kind : {DWORD(CBS_DROPDOWNLIST), DWORD(CBS_DROPDOWN)}) {
    SCOPED_TRACE(kind);
    HWND cb = Combo(kind | WS_VSCROLL, 60);
    EXPECT_FALSE(GetWindowLongPtrA(cb, GWL_STYLE) & WS_VSCROLL);
    RECT window{}, client{};
    GetWindowRect(cb, &window);
    GetClientRect(cb, &client);
    EXPECT_EQ(client.right, window.right - window.left);
    for (int i = 0; i < 20; ++i) SendMessageA(cb, CB_ADDSTRING, 0, LPARAM("row"));
    SendMessageA(cb, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = ListOf(cb);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(GetWindowLongPtrA(list, GWL_STYLE) & WS_VSCROLL);
    SendMessageA(cb, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(cb);
  }
}

TEST_F(ComboBoxTest, Keyboard) {
  HWND cb = Combo(CBS_DROPDOWNLIST);
  Add(cb, {"one", "two", "three"});
  SetFocus(cb);
  Log().clear();
  // Arrows on a closed combo box change the selection at once.
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Notes(cb), (std::vector<int>{CBN_SELCHANGE, CBN_SELCHANGE}));
  // F4 opens; Down moves in the list, Esc cancels back to "two".
  Key(VK_F4);
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  Key(VK_DOWN);
  Key(VK_ESCAPE);
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
  // Alt+Down opens, Enter chooses.
  Key(VK_DOWN, {VK_MENU});
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 2);
  // With the extended interface Down opens the list.
  SendMessageA(cb, CB_SETEXTENDEDUI, TRUE, 0);
  Key(VK_DOWN);
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  // Losing the focus closes it.
  SetFocus(parent);
  EXPECT_FALSE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboBoxTest, DropDownWithEdit) {
  HWND cb = Combo(CBS_DROPDOWN | CBS_SORT);
  Add(cb, {"pear", "apple", "fig"});
  char text[32];
  SendMessageA(cb, CB_GETLBTEXT, 0, LPARAM(text));
  EXPECT_STREQ(text, "apple");
  SetFocus(cb);
  HWND edit = GetFocus();
  EXPECT_TRUE(IsChild(cb, edit));
  Log().clear();
  Type("ki");
  EXPECT_EQ(Text(cb), "ki");
  std::vector<int> notes = Notes(cb);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), CBN_EDITCHANGE), 2);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), CBN_EDITUPDATE), 2);
  // Choosing from the list sets the edit's text, without CBN_EDITCHANGE.
  Log().clear();
  SendMessageA(cb, CB_SELECTSTRING, WPARAM(-1), LPARAM("f"));
  EXPECT_EQ(Text(cb), "fig");
  SendMessageA(cb, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
  DWORD lo = 0, hi = 0;
  SendMessageA(cb, CB_GETEDITSEL, WPARAM(&lo), LPARAM(&hi));
  EXPECT_EQ(lo, 1u);
  EXPECT_EQ(hi, 3u);
  Key(VK_F4);
  EXPECT_TRUE(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0));
  Key(VK_UP);
  Key(VK_RETURN);
  EXPECT_EQ(Text(cb), "apple");
  notes = Notes(cb);
  EXPECT_EQ(std::count(notes.begin(), notes.end(), CBN_EDITCHANGE), 0);
  // The limit reaches the edit.
  SendMessageA(cb, CB_LIMITTEXT, 3, 0);
  SetWindowTextA(cb, "");
  Type("abcdef");
  EXPECT_EQ(Text(cb), "abc");
}

TEST_F(ComboBoxTest, SimpleComboShowsItsList) {
  HWND cb = Combo(CBS_SIMPLE, 120);
  Add(cb, {"a", "b", "c"});
  RECT w;
  GetWindowRect(cb, &w);
  EXPECT_EQ(w.bottom - w.top, 120);
  HWND list = nullptr;
  for (HWND c = GetWindow(cb, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[32] = {};
    GetClassNameA(c, name, sizeof name);
    if (std::string(name) == "ComboLBox") list = c;
  }
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  Log().clear();
  RECT item;
  SendMessageA(list, LB_GETITEMRECT, 1, LPARAM(&item));
  POINT p = At(list, 5, (item.top + item.bottom) / 2);
  HeadlessClick(p.x, p.y);
  HeadlessClick(p.x, p.y);
  Pump();
  EXPECT_EQ(Text(cb), "b");
  std::vector<int> notes = Notes(cb);
  EXPECT_NE(std::find(notes.begin(), notes.end(), CBN_SELCHANGE), notes.end());
  EXPECT_NE(std::find(notes.begin(), notes.end(), CBN_DBLCLK), notes.end());
  EXPECT_TRUE(IsChild(cb, GetFocus()));
}

// The mouse wheel scrolls the lists a user points at: a simple combo box's
// list while the focus is in its field, a list box beside the focused
// field, and a dropped list (the wheel over its field as well).
TEST_F(ComboBoxTest, TheWheelScrollsTheListsUnderThePointer) {
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("face " + std::to_string(i));
  auto fill = [&](HWND w, UINT add) {
    for (const std::string& n : names) SendMessageA(w, add, 0, LPARAM(n.c_str()));
  };
  HWND simple = Combo(CBS_SIMPLE, 120);
  fill(simple, CB_ADDSTRING);
  HWND simpleList = nullptr, simpleField = nullptr;
  for (HWND c = GetWindow(simple, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[32] = {};
    GetClassNameA(c, name, sizeof name);
    if (std::string(name) == "ComboLBox") simpleList = c;
    if (std::string(name) == "Edit") simpleField = c;
  }
  ASSERT_NE(simpleList, nullptr);
  ASSERT_NE(simpleField, nullptr);
  HWND list = Make("ListBox", WS_VSCROLL | WS_BORDER | LBS_NOTIFY, 200, 10, 120, 100);
  fill(list, LB_ADDSTRING);
  HWND field = Make("Edit", WS_BORDER, 200, 130, 120, 20);

  SetFocus(simpleField);
  POINT p = At(simpleList, 10, 10);
  HeadlessMouseWheel(p.x, p.y, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(SendMessageA(simpleList, LB_GETTOPINDEX, 0, 0), 3);

  SetFocus(field);
  p = At(list, 10, 10);
  HeadlessMouseWheel(p.x, p.y, -2 * WHEEL_DELTA);
  Pump();
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 6);
  EXPECT_EQ(GetFocus(), field);

  HWND dropped = Make("ComboBox", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 350, 10, 120, 100);
  fill(dropped, CB_ADDSTRING);
  SetFocus(dropped);
  SendMessageA(dropped, CB_SHOWDROPDOWN, TRUE, 0);
  HWND drop = ListOf(dropped);
  ASSERT_NE(drop, nullptr);
  p = At(drop, 10, 10);
  HeadlessMouseWheel(p.x, p.y, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(SendMessageA(drop, LB_GETTOPINDEX, 0, 0), 3);
  p = At(dropped, 10, 5);
  HeadlessMouseWheel(p.x, p.y, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(SendMessageA(drop, LB_GETTOPINDEX, 0, 0), 6);
  EXPECT_TRUE(SendMessageA(dropped, CB_GETDROPPEDSTATE, 0, 0));
}

// Owner-drawn: measuring before any drawing, then one WM_DRAWITEM per row.
std::vector<std::pair<UINT, UINT>> g_ownerMessages;  // message, itemID

LRESULT CALLBACK ComboOwner(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    g_ownerMessages.push_back({message, m->itemID});
    m->itemHeight = 14;
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    EXPECT_EQ(d->CtlType, UINT(ODT_COMBOBOX));
    g_ownerMessages.push_back({message, (d->itemState & ODS_COMBOBOXEDIT) ? UINT(-2) : d->itemID});
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 200));
    FillRect(d->hDC, &d->rcItem, b);
    DeleteObject(b);
    return TRUE;
  }
  return RecordingProc(hwnd, message, wParam, lParam);
}

TEST_F(ComboBoxTest, OwnerDrawnMeasuresThenDrawsEachVisibleRow) {
  SetWindowLongPtrA(parent, GWLP_WNDPROC, LONG_PTR(ComboOwner));
  g_ownerMessages.clear();
  // Three rows of 14 fit in the list under a field of 20.
  HWND cb = Combo(CBS_SIMPLE | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 20 + 3 * 14 + 2);
  for (const char* t : {"r0", "r1", "r2", "r3", "r4"}) SendMessageA(cb, CB_ADDSTRING, 0, LPARAM(t));
  Pump();
  ASSERT_FALSE(g_ownerMessages.empty());
  // Every WM_MEASUREITEM comes before the first WM_DRAWITEM.
  size_t firstDraw = 0;
  while (firstDraw < g_ownerMessages.size() && g_ownerMessages[firstDraw].first == WM_MEASUREITEM) ++firstDraw;
  ASSERT_GT(firstDraw, 0u);
  for (size_t i = firstDraw; i < g_ownerMessages.size(); ++i) EXPECT_EQ(g_ownerMessages[i].first, UINT(WM_DRAWITEM));
  std::vector<UINT> measured, rows;
  for (size_t i = 0; i < firstDraw; ++i) measured.push_back(g_ownerMessages[i].second);
  for (size_t i = firstDraw; i < g_ownerMessages.size(); ++i)
    if (g_ownerMessages[i].second != UINT(-2)) rows.push_back(g_ownerMessages[i].second);
  EXPECT_EQ(measured, (std::vector<UINT>{UINT(-1), 0}));
  EXPECT_EQ(rows, (std::vector<UINT>{0, 1, 2}));
  EXPECT_EQ(SendMessageA(cb, CB_GETITEMHEIGHT, 0, 0), 14);
  EXPECT_EQ(SendMessageA(cb, CB_GETITEMHEIGHT, WPARAM(-1), 0), 14);

  // A drop-down list asks the same and draws its field and rows.
  g_ownerMessages.clear();
  HWND dd = Make("ComboBox", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 150, 150, 20 + 2 * 14 + 2,
                 "", 9);
  for (const char* t : {"a", "b", "c"}) SendMessageA(dd, CB_ADDSTRING, 0, LPARAM(t));
  SendMessageA(dd, CB_SETCURSEL, 0, 0);
  Pump();
  EXPECT_EQ(g_ownerMessages.front(), std::make_pair(UINT(WM_MEASUREITEM), UINT(-1)));
  EXPECT_EQ(g_ownerMessages.back(), std::make_pair(UINT(WM_DRAWITEM), UINT(-2)));
  EXPECT_EQ(ClientPixel(dd, 6, 6), RGB(0, 0, 200));
}

TEST_F(ComboBoxTest, ItemMessagesReachTheList) {
  HWND cb = Combo(CBS_DROPDOWNLIST);
  Add(cb, {"x", "y"});
  EXPECT_EQ(SendMessageA(cb, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(cb, CB_INSERTSTRING, 0, LPARAM("w")), 0);
  EXPECT_EQ(SendMessageA(cb, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Y")), 2);
  EXPECT_EQ(SendMessageA(cb, CB_GETLBTEXTLEN, 1, 0), 1);
  SendMessageA(cb, CB_SETITEMDATA, 1, 77);
  EXPECT_EQ(SendMessageA(cb, CB_GETITEMDATA, 1, 0), 77);
  EXPECT_EQ(SendMessageA(cb, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(cb, CB_SETCURSEL, 1, 0), 1);
  EXPECT_EQ(Text(cb), "x");
  EXPECT_EQ(SendMessageA(cb, CB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessageA(cb, CB_LIMITTEXT, 3, 0), CB_ERR);
  RECT r, w;
  SendMessageA(cb, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&r));
  GetWindowRect(cb, &w);
  EXPECT_EQ(r.top, w.top);
  EXPECT_EQ(r.bottom - r.top, 120);
  SendMessageA(cb, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(cb, CB_GETCOUNT, 0, 0), 0);
}

}  // namespace
