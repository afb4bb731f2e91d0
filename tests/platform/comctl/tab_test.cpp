// The tab control: selection by mouse and keys with the parent's say,
// silent selection by message, items, rows and rectangles.
#include "tests/platform/comctl/ccfixture.h"

namespace {

// Checks which tab is selected, where the tabs lie, and which notifications reach the parent when
// the selection moves by mouse, key or message. MakeTabs builds the parent and the control, and
// Centre turns a tab's index into a point to click or hit-test. Before a change by the user, the
// parent's answer to TCN_SELCHANGING decides whether it goes ahead. The owner-draw test makes its
// own parent window instead, since it has to catch WM_DRAWITEM, and the painting test reads pixels
// directly.
class TabTest : public CcTest {
 protected:
  // Tab i gets lParam 100 + i, which identifies it after inserts and deletes have shifted the
  // indexes. The first tab becomes selected without a notification.
  HWND MakeTabs(DWORD style, std::initializer_list<const char*> names, int width = 300) {
    Parent(400, 300);
    HWND t = Control(WC_TABCONTROLA, style, 10, 10, width, 150);
    int i = 0;
    for (const char* name : names) {
      TCITEMA item{};
      item.mask = TCIF_TEXT | TCIF_PARAM;
      item.pszText = const_cast<char*>(name);
      item.lParam = 100 + i;
      EXPECT_EQ(TabCtrl_InsertItem(t, i, &item), i);
      ++i;
    }
    return t;
  }
  // In the client coordinates of the tab control, as Click and the hit test take them.
  POINT Centre(HWND t, int i) {
    RECT r{};
    EXPECT_TRUE(TabCtrl_GetItemRect(t, i, &r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

TEST_F(TabTest, AClickAsksTheParentAndAnAnswerOfOneKeepsTheOldTab) {
  struct Case {
    LRESULT answer;
    int selected;
    std::vector<UINT> codes;
  };
  // A refusal leaves out only TCN_SELCHANGE; NM_CLICK comes last in both cases.
  for (const Case& c : {Case{1, 0, {TCN_SELCHANGING, NM_CLICK}},
                        Case{0, 1, {TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}}}) {
    SCOPED_TRACE(c.answer);
    // The framework runs these once per test, so each case calls them itself to start with a new
    // window and no notes or answers left from the case before.
    TearDown();
    SetUp();
    HWND t = MakeTabs(0, {"One", "Two", "Three"});
    EXPECT_EQ(TabCtrl_GetCurSel(t), 0);  // the first tab inserted is selected
    Answers()[TCN_SELCHANGING] = c.answer;
    POINT p = Centre(t, 1);
    Click(t, p.x, p.y);
    EXPECT_EQ(TabCtrl_GetCurSel(t), c.selected);
    EXPECT_EQ(Codes(), c.codes);
    // The click takes the focus even when the parent refuses the new tab.
    EXPECT_EQ(GetFocus(), t);
  }
}

TEST_F(TabTest, SelectionByMessageSendsNothing) {
  HWND t = MakeTabs(0, {"One", "Two", "Three"});
  // The result is the tab selected before, here 0. An index out of range gives -1 and leaves the
  // selection alone.
  EXPECT_EQ(TabCtrl_SetCurSel(t, 2), 0);
  EXPECT_EQ(TabCtrl_SetCurSel(t, 7), -1);
  EXPECT_EQ(TabCtrl_GetCurSel(t), 2);
  EXPECT_TRUE(Notes().empty());
}

TEST_F(TabTest, KeysMoveTheSelectionWithNotifications) {
  HWND t = MakeTabs(0, {"One", "Two", "Three"});
  SetFocus(t);
  // Drops whatever taking the focus may have sent, so that only the key's notifications are
  // compared.
  Notes().clear();
  HeadlessKeyPress(VK_RIGHT);
  Pump();
  EXPECT_EQ(TabCtrl_GetCurSel(t), 1);
  EXPECT_EQ(Codes(), (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));
  // Ctrl+Tab goes on and wraps; Ctrl+Shift+Tab goes back.
  HeadlessKeyDown(VK_CONTROL);
  // From tab 1 the first press goes to 2 and the second wraps to 0.
  HeadlessKeyPress(VK_TAB);
  HeadlessKeyPress(VK_TAB);
  Pump();
  EXPECT_EQ(TabCtrl_GetCurSel(t), 0);
  HeadlessKeyDown(VK_SHIFT);
  // Back from tab 0 wraps the other way, to the last tab, 2.
  HeadlessKeyPress(VK_TAB);
  HeadlessKeyUp(VK_SHIFT);
  HeadlessKeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(TabCtrl_GetCurSel(t), 2);
  // A refusing parent keeps the tab against keys too.
  Answers()[TCN_SELCHANGING] = 1;
  // Without the refusal, Left would go to tab 1.
  HeadlessKeyPress(VK_LEFT);
  Pump();
  EXPECT_EQ(TabCtrl_GetCurSel(t), 2);
}

TEST_F(TabTest, ItemsKeepTheirFieldsAndTheSelectionFollowsInsertsAndDeletes) {
  HWND t = MakeTabs(0, {"One", "Two", "Three"});
  TabCtrl_SetCurSel(t, 1);
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>("Zero");
  // An insert before the selected tab raises its index from 1 to 2, so that the same tab stays
  // selected.
  EXPECT_EQ(TabCtrl_InsertItem(t, 0, &item), 0);
  EXPECT_EQ(TabCtrl_GetCurSel(t), 2);  // still "Two"
  EXPECT_EQ(TabCtrl_GetItemCount(t), 4);
  char buf[16] = {};
  TCITEMA get{};
  get.mask = TCIF_TEXT | TCIF_PARAM;
  // For reading, the caller provides the buffer and its size.
  get.pszText = buf;
  get.cchTextMax = sizeof buf;
  ASSERT_TRUE(TabCtrl_GetItem(t, 2, &get));
  EXPECT_STREQ(buf, "Two");
  // "Two" was made at index 1 and keeps its 101, though it now stands at 2.
  EXPECT_EQ(get.lParam, 101);
  // A delete before the selected tab lowers its index again, from 2 to 1.
  EXPECT_TRUE(TabCtrl_DeleteItem(t, 0));
  EXPECT_EQ(TabCtrl_GetCurSel(t), 1);
  // Deleting the selected tab itself selects no neighbour in its place.
  EXPECT_TRUE(TabCtrl_DeleteItem(t, 1));
  EXPECT_EQ(TabCtrl_GetCurSel(t), -1);  // the selected tab went
  EXPECT_FALSE(TabCtrl_DeleteItem(t, 5));
  EXPECT_EQ(TabCtrl_GetItemCount(t), 2);
}

TEST_F(TabTest, HitTestAndRectanglesAgree) {
  HWND t = MakeTabs(0, {"One", "Two", "Three"});
  for (int i = 0; i < 3; ++i) {
    TCHITTESTINFO info{Centre(t, i), 0};
    EXPECT_EQ(TabCtrl_HitTest(t, &info), i);
    EXPECT_EQ(info.flags, UINT(TCHT_ONITEMLABEL));
  }
  // Well below the single row of tabs, inside the display area.
  TCHITTESTINFO miss{POINT{150, 120}, 0};
  EXPECT_EQ(TabCtrl_HitTest(t, &miss), -1);
  EXPECT_EQ(miss.flags, UINT(TCHT_NOWHERE));
  RECT a, b;
  TabCtrl_GetItemRect(t, 0, &a);
  TabCtrl_GetItemRect(t, 1, &b);
  // The tabs may touch or leave a gap, but must not overlap.
  EXPECT_LE(a.right, b.left);
  EXPECT_EQ(a.top, b.top);
}

TEST_F(TabTest, FixedSizeAndAdjustRect) {
  // One short and one long name show that the width doesn't follow the text.
  HWND t = MakeTabs(TCS_FIXEDWIDTH, {"One", "A much longer name"});
  TabCtrl_SetItemSize(t, 80, 24);
  RECT a, b;
  TabCtrl_GetItemRect(t, 0, &a);
  TabCtrl_GetItemRect(t, 1, &b);
  EXPECT_EQ(a.right - a.left, 80);
  EXPECT_EQ(b.right - b.left, 80);
  EXPECT_EQ(a.bottom - a.top, 24);
  // The display area lies below the tabs, and the larger rectangle undoes it.
  RECT w{0, 0, 300, 150};
  RECT d = w;
  TabCtrl_AdjustRect(t, FALSE, &d);
  // The border widths are the control's own, so only the direction of each edge is checked.
  EXPECT_GE(d.top, a.bottom);
  EXPECT_GT(d.left, 0);
  EXPECT_LT(d.right, 300);
  // Takes the shrunken rectangle as input, and must give back the starting one exactly.
  TabCtrl_AdjustRect(t, TRUE, &d);
  EXPECT_EQ(d.left, w.left);
  EXPECT_EQ(d.top, w.top);
  EXPECT_EQ(d.right, w.right);
  EXPECT_EQ(d.bottom, w.bottom);
}

TEST_F(TabTest, MultiLineTabsWrapAndTheSelectedRowComesNextToTheDisplay) {
  HWND t = MakeTabs(TCS_MULTILINE | TCS_FIXEDWIDTH, {"1", "2", "3", "4", "5"}, 200);
  // In a width of 200, two tabs of 90 fit and a third would need 270, so five tabs make the rows
  // 0-1, 2-3 and 4.
  TabCtrl_SetItemSize(t, 90, 20);
  EXPECT_EQ(TabCtrl_GetRowCount(t), 3);
  RECT first, last;
  TabCtrl_GetItemRect(t, 0, &first);
  TabCtrl_GetItemRect(t, 4, &last);
  EXPECT_GT(first.top, last.top);  // tab 0 is selected: its row is the lowest
  TabCtrl_SetCurSel(t, 4);
  // Selecting reorders the rows, so both rectangles have to be read again.
  TabCtrl_GetItemRect(t, 0, &first);
  TabCtrl_GetItemRect(t, 4, &last);
  EXPECT_GT(last.top, first.top);
  // Buttons keep their rows in order.
  SetWindowLongA(t, GWL_STYLE, GetWindowLongA(t, GWL_STYLE) | TCS_BUTTONS);
  TabCtrl_GetItemRect(t, 0, &first);
  TabCtrl_GetItemRect(t, 4, &last);
  // Tab 4 is still selected, yet its row stays below that of tab 0 simply because it comes later.
  EXPECT_LT(first.top, last.top);
}

TEST_F(TabTest, OwnerDrawnTabsAskTheParentToDraw) {
  // Static because the window procedure captures nothing; cleared because it outlives the test.
  static std::vector<DRAWITEMSTRUCT> draws;
  draws.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_DRAWITEM) {
      // Copies the structure, as the pointer is good only while the message is handled.
      draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
      return TRUE;
    }
    return DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "DrawParent";
  RegisterClassA(&wc);
  HWND parent = CreateWindowExA(0, "DrawParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
  // For a child window the menu parameter carries the control's ID, which comes back as CtlID.
  HWND t = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | TCS_OWNERDRAWFIXED, 0, 0, 300, 100,
                           parent, reinterpret_cast<HMENU>(5), nullptr, nullptr);
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = const_cast<char*>("A");
  item.lParam = 42;
  TabCtrl_InsertItem(t, 0, &item);
  // Only the lParam changes between the two inserts, so itemData tells the tabs apart.
  item.lParam = 43;
  TabCtrl_InsertItem(t, 1, &item);
  UpdateWindow(parent);
  // One request per tab, and none left over from the inserts.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].CtlType, UINT(ODT_TAB));
  EXPECT_EQ(draws[0].CtlID, 5u);
  // Masked, since other state bits may be set as well.
  EXPECT_EQ(draws[0].itemState & ODS_SELECTED, UINT(ODS_SELECTED));
  EXPECT_EQ(draws[1].itemID, 1u);
  EXPECT_EQ(draws[1].itemData, 43u);
  EXPECT_EQ(draws[1].itemState & ODS_SELECTED, 0u);
}

}  // namespace

namespace {

using TabPaintTest = CcTest;

TEST_F(TabPaintTest, TheSelectedTabStandsAboveTheOthers) {
  Parent(400, 300);
  HWND t = Control(WC_TABCONTROLA, 0, 10, 10, 300, 150);
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>("One");
  TabCtrl_InsertItem(t, 0, &item);
  TabCtrl_InsertItem(t, 1, &item);
  Paint(t);
  RECT sel, other;
  TabCtrl_GetItemRect(t, 0, &sel);
  TabCtrl_GetItemRect(t, 1, &other);
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  // The selected tab is drawn two pixels beyond its own item rectangle, while the other's top line
  // lies on the rectangle's edge.
  EXPECT_EQ(PixelAt(t, sel.left + 8, sel.top - 2), light);  // the raised top line
  EXPECT_NE(PixelAt(t, other.left + 8, other.top - 2), light);
  EXPECT_EQ(PixelAt(t, other.left + 8, other.top), light);
  TabCtrl_SetCurSel(t, 1);
  Paint(t);
  // The rectangles are not read again, so after the change other names the selected tab and sel
  // the unselected one.
  EXPECT_EQ(PixelAt(t, other.left + 8, other.top - 2), light);
  EXPECT_NE(PixelAt(t, sel.left + 8, sel.top - 2), light);
}

}  // namespace
