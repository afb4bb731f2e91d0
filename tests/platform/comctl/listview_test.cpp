// The list view: report and list layouts, sorting through the caller's
// comparison, selection with its notifications, keys, callbacks, finding,
// check boxes, label editing and begin-drag.
#include "tests/platform/comctl/ccfixture.h"

namespace {

// Drives a list view with messages and simulated mouse and key input, then checks the state it
// reports, the notifications it sends and a few drawn pixels. A test calls Make first, then
// Columns for the report layout, then Add. Click positions come mostly from the control itself
// through Rect, so they don't depend on the font's height. Notifications gather in Notes until it
// is cleared, so a test clears it just before the action it checks. Answers sets what the parent
// returns for a notification code, and OnNotify lets a handler react.
class ListViewTest : public CcTest {
 protected:
  HWND list = nullptr;
  // Must return void, because ASSERT_TRUE leaves the function with a plain return.
  void Make(DWORD style, int width = 300, int height = 200) {
    Parent(400, 300);
    list = Control(WC_LISTVIEWA, style, 10, 10, width, height);
    ASSERT_TRUE(list);
  }
  // The default position lies far past the end, and the control then appends the item. The result
  // is the index the item really got, so it can differ from the one passed in.
  int Add(const char* text, LPARAM param, int at = 1 << 20, const char* second = nullptr) {
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = at;
    it.pszText = const_cast<char*>(text);
    it.lParam = param;
    int i = ListView_InsertItem(list, &it);
    // Inserting fills only the item itself, so the second column's text needs a message of its
    // own, sent to the returned index. It needs Columns to have run.
    if (second) {
      LVITEMA sub{};
      sub.iSubItem = 1;
      sub.pszText = const_cast<char*>(second);
      SendMessageA(list, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&sub));
    }
    return i;
  }
  // Both columns are 100 wide, so the second spans x 100 to 200 and a 300-wide list keeps free
  // room to the right. Tests click at fixed x positions that rely on this.
  void Columns() {
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 100;
    col.pszText = const_cast<char*>("Name");
    EXPECT_EQ(ListView_InsertColumn(list, 0, &col), 0);
    col.pszText = const_cast<char*>("Size");
    col.mask |= LVCF_FMT;
    col.fmt = LVCFMT_RIGHT;
    EXPECT_EQ(ListView_InsertColumn(list, 1, &col), 1);
  }
  // Texts longer than 63 characters come back cut to fit the buffer. For a callback text this call
  // makes the control ask the parent.
  std::string Text(int i, int sub = 0) {
    char buf[64] = {};
    ListView_GetItemText(list, i, sub, buf, sizeof buf);
    return buf;
  }
  // The macro passes the code in the rectangle's left field, which the control then overwrites
  // with the result.
  RECT Rect(int i, int code = LVIR_LABEL) {
    RECT r{};
    EXPECT_TRUE(ListView_GetItemRect(list, i, &r, code));
    return r;
  }
  // Aims just inside the label's left edge, so the click lands on the label rather than on the
  // icon or check box before it.
  void ClickItem(int i) {
    RECT r = Rect(i);
    Click(list, r.left + 4, (r.top + r.bottom) / 2);
  }
  // The search starts after the index given, so -1 begins at item 0 and each hit continues from
  // itself. The result is in ascending order, and empty when nothing is selected.
  std::vector<int> Selected() {
    std::vector<int> out;
    for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(list, i, LVNI_SELECTED))
      out.push_back(i);
    return out;
  }
  // (item, old state, new state) of every LVN_ITEMCHANGED.
  std::vector<std::tuple<int, UINT, UINT>> Changes() {
    std::vector<std::tuple<int, UINT, UINT>> out;
    for (const Note& n : Notes())
      if (n.code == LVN_ITEMCHANGED) out.push_back({n.list.iItem, n.list.uOldState, n.list.uNewState});
    return out;
  }
};

TEST_F(ListViewTest, SortItemsCallsTheComparisonWithTheItemsLParams) {
  Make(LVS_REPORT);
  Columns();
  // Each lParam differs from the item's index, so a comparison handed indexes instead would be
  // noticed.
  Add("cherry", 30, 0, "3");
  Add("apple", 10, 1, "1");
  Add("banana", 20, 2, "2");
  ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Static, because a lambda with captures can't become the plain function pointer the sort takes.
  // They outlive the test, hence the clear.
  static std::vector<std::pair<LPARAM, LPARAM>> calls;
  static LPARAM sortData;
  calls.clear();
  EXPECT_TRUE(ListView_SortItems(
      list,
      [](LPARAM a, LPARAM b, LPARAM data) -> int {
        calls.push_back({a, b});
        sortData = data;
        return a < b ? -1 : (a > b ? 1 : 0);
      },
      1234));
  ASSERT_FALSE(calls.empty());
  // How many pairs are compared, and in which order, is left to the sort, so only the values are
  // checked.
  for (auto& c : calls) {
    EXPECT_TRUE(c.first == 10 || c.first == 20 || c.first == 30) << c.first;
    EXPECT_TRUE(c.second == 10 || c.second == 20 || c.second == 30) << c.second;
    EXPECT_NE(c.first, c.second);
  }
  EXPECT_EQ(sortData, 1234);
  EXPECT_EQ(Text(0), "apple");
  EXPECT_EQ(Text(1), "banana");
  EXPECT_EQ(Text(2), "cherry");
  EXPECT_EQ(Text(2, 1), "3");  // sub-items move with their item
  // The state moves with the item too.
  EXPECT_EQ(ListView_GetItemState(list, 2, LVIS_SELECTED), UINT(LVIS_SELECTED));
  // Selected at index 0, "cherry" has the largest lParam, 30, and so ends at index 2.
  EXPECT_EQ(Selected(), std::vector<int>{2});
}

TEST_F(ListViewTest, ClickingSelectsWithItemChangedNotifications) {
  Make(LVS_REPORT);
  Columns();
  for (int i = 0; i < 4; ++i) Add(("item" + std::to_string(i)).c_str(), 100 + i);
  Notes().clear();
  ClickItem(1);
  EXPECT_EQ(Selected(), std::vector<int>{1});
  // Selection and focus arrive together as one change from 0, not as two changes.
  EXPECT_EQ(Changes(), (std::vector<std::tuple<int, UINT, UINT>>{{1, 0, LVIS_SELECTED | LVIS_FOCUSED}}));
  std::vector<UINT> codes = Codes();
  EXPECT_EQ(codes.front(), UINT(LVN_ITEMCHANGING));
  EXPECT_EQ(codes.back(), UINT(NM_CLICK));
  EXPECT_EQ(Notes().back().item, 1);
  for (const Note& n : Notes()) {
    if (n.code == LVN_ITEMCHANGED) {
      // Item 1 was added with 100 + 1.
      EXPECT_EQ(n.list.lParam, 101);
    }
  }
  EXPECT_EQ(GetFocus(), list);

  Notes().clear();
  ClickItem(3);
  EXPECT_EQ(Selected(), std::vector<int>{3});
  auto changes = Changes();
  // The old item loses its selection while it still has the focus, so its change ends at
  // LVIS_FOCUSED alone. The search allows for other changes around it, such as the later loss of
  // the focus.
  EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_tuple(1, UINT(LVIS_SELECTED | LVIS_FOCUSED), UINT(LVIS_FOCUSED))),
            changes.end());
  EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_tuple(3, 0u, UINT(LVIS_SELECTED | LVIS_FOCUSED))),
            changes.end());
  EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 3);

  // Ctrl adds an item; Shift takes the range from the anchor.
  HeadlessKeyDown(VK_CONTROL);
  // Handles the key before the click, so that the control sees the modifier held down.
  Pump();
  ClickItem(0);
  HeadlessKeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Selected(), (std::vector<int>{0, 3}));
  HeadlessKeyDown(VK_SHIFT);
  Pump();
  ClickItem(2);
  HeadlessKeyUp(VK_SHIFT);
  Pump();
  // The Ctrl click moved the anchor to 0, so Shift with item 2 gives 0 to 2 and drops item 3,
  // which was selected before.
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ListView_GetSelectedCount(list), 3u);

  // A click beside the items clears the selection.
  Click(list, 250, 180);
  // The point at x 250 is past the two columns, which end at 200.
  EXPECT_TRUE(Selected().empty());
}

TEST_F(ListViewTest, SingleSelectionAndARefusingParent) {
  Make(LVS_REPORT | LVS_SINGLESEL);
  Columns();
  for (int i = 0; i < 3; ++i) Add("x", i);
  ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
  // Under LVS_SINGLESEL, selecting by message must also take the selection away from item 0.
  ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(Selected(), std::vector<int>{2});
  // Ctrl would add to the selection in a multiple-selection list; here it still replaces it.
  HeadlessKeyDown(VK_CONTROL);
  Pump();
  ClickItem(1);
  HeadlessKeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Selected(), std::vector<int>{1});
  // TRUE refuses the change before it is made, so no LVN_ITEMCHANGED follows and item 1 stays
  // selected.
  Answers()[LVN_ITEMCHANGING] = TRUE;
  Notes().clear();
  ClickItem(0);
  EXPECT_EQ(Selected(), std::vector<int>{1});
  EXPECT_TRUE(Changes().empty());
}

TEST_F(ListViewTest, KeysMoveAndExtendTheSelection) {
  Make(LVS_REPORT);
  Columns();
  for (int i = 0; i < 5; ++i) Add("x", i);
  // Gives the list the keyboard focus and makes item 1 the starting point for the keys.
  ClickItem(1);
  Notes().clear();
  HeadlessKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(Selected(), std::vector<int>{2});
  // The parent hears of the key before the selection changes.
  EXPECT_EQ(Codes().front(), UINT(LVN_KEYDOWN));
  HeadlessKeyDown(VK_SHIFT);
  HeadlessKeyPress(VK_DOWN);
  HeadlessKeyPress(VK_DOWN);
  HeadlessKeyUp(VK_SHIFT);
  Pump();
  // The plain Down moved the anchor to 2 along with the selection, so two Shift+Down presses reach
  // 4 and item 1 stays out.
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
  HeadlessKeyPress(VK_HOME);
  Pump();
  EXPECT_EQ(Selected(), std::vector<int>{0});
}

TEST_F(ListViewTest, ListLayoutFillsColumnsTopToBottom) {
  Make(LVS_LIST, 300, 100);
  for (int i = 0; i < 60; ++i) Add(("n" + std::to_string(i)).c_str(), i);
  // The row height depends on the font, so the column length is measured by counting the items
  // that share the first one's left edge.
  int perColumn = 0;
  RECT first = Rect(0, LVIR_BOUNDS);
  for (int i = 0; i < 60; ++i)
    if (Rect(i, LVIR_BOUNDS).left == first.left) ++perColumn;
  // More than one per column makes item 1 lie below item 0. With at most 19, the 60 items need at
  // least four columns, which leaves something to scroll.
  ASSERT_GT(perColumn, 1);
  ASSERT_LT(perColumn, 20);
  RECT below = Rect(1, LVIR_BOUNDS), next = Rect(perColumn, LVIR_BOUNDS);
  EXPECT_EQ(below.left, first.left);
  EXPECT_EQ(below.top, first.bottom);
  EXPECT_EQ(next.top, first.top);
  EXPECT_EQ(next.left, first.right);
  // Far enough from the left edge to count as the label; the control fills in the flags and the
  // item.
  LVHITTESTINFO info{POINT{next.left + 20, next.top + 3}, 0, -1, 0};
  EXPECT_EQ(ListView_HitTest(list, &info), perColumn);
  EXPECT_EQ(info.flags, UINT(LVHT_ONITEMLABEL));
  // One step right keeps the row and moves one column on, from item 0 to item perColumn.
  EXPECT_EQ(ListView_GetNextItem(list, 0, LVNI_TORIGHT), perColumn);
  // Scrolling by a column moves the first item shown on by a column.
  EXPECT_EQ(ListView_GetTopIndex(list), 0);
  SendMessageA(list, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(ListView_GetTopIndex(list), perColumn);
  EXPECT_TRUE(ListView_EnsureVisible(list, 0, FALSE));
  EXPECT_EQ(ListView_GetTopIndex(list), 0);
}

TEST_F(ListViewTest, CallbackTextsAreAskedForWithGetDispInfo) {
  Make(LVS_REPORT);
  Columns();
  // Static so that the handler, which captures nothing, can reach it; reset because it outlives
  // the test.
  static int asked;
  asked = 0;
  OnNotify() = [](NMHDR* h) {
    if (h->code != LVN_GETDISPINFO) return;
    auto* d = reinterpret_cast<NMLVDISPINFOA*>(h);
    ++asked;
    std::string s = "row" + std::to_string(d->item.iItem) + "." + std::to_string(d->item.iSubItem);
    // The control supplies the buffer and its size, and the text is written into that buffer
    // rather than a new pointer set.
    CcCopyTest(s, d->item.pszText, d->item.cchTextMax);
  };
  // This is a marker value, not a string, so Add must hand it on without reading it.
  Add(LPSTR_TEXTCALLBACKA, 5);
  EXPECT_EQ(Text(0), "row0.0");
  LVITEMA sub{};
  sub.iSubItem = 1;
  sub.pszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(list, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&sub));
  EXPECT_EQ(Text(0, 1), "row0.1");
  // One request for each Text call at least; painting may ask for more, so the exact count is left
  // open.
  EXPECT_GE(asked, 2);
}

TEST_F(ListViewTest, FindItemByParamAndText) {
  Make(LVS_REPORT);
  Columns();
  Add("Alpha", 1);
  Add("beta", 2);
  Add("Betamax", 3);
  struct Case {
    UINT flags;
    const char* text;
    LPARAM param;
    int start;
    int want;
  };
  // The search begins after start, and -1 begins at the first item. "BETA" ignores case but needs
  // the whole text, so it finds 1; "bet" as a prefix from 1 skips "beta" and finds 2. "alpha" from
  // 0 finds nothing until LVFI_WRAP brings the search round to item 0 itself.
  for (const Case& c : {Case{LVFI_PARAM, nullptr, 3, -1, 2}, Case{LVFI_PARAM, nullptr, 9, -1, -1},
                        Case{LVFI_STRING, "BETA", 0, -1, 1}, Case{LVFI_PARTIAL, "bet", 0, 1, 2},
                        Case{LVFI_STRING, "alpha", 0, 0, -1}, Case{LVFI_STRING | LVFI_WRAP, "alpha", 0, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.flags << " " << (c.text ? c.text : "") << " from " << c.start);
    LVFINDINFOA f{};
    f.flags = c.flags;
    f.psz = c.text;
    f.lParam = c.param;
    EXPECT_EQ(ListView_FindItem(list, c.start, &f), c.want);
  }
}

TEST_F(ListViewTest, ColumnClicksDoubleClicksAndDeletes) {
  Make(LVS_REPORT);
  Columns();
  Add("a", 1);
  Add("b", 2);
  Notes().clear();
  Click(list, 150, 5);  // on the second column's header
  // Comparing the whole list also shows that a header click sends no NM_CLICK of the list.
  ASSERT_EQ(Codes(), std::vector<UINT>{LVN_COLUMNCLICK});
  EXPECT_EQ(Notes()[0].list.iSubItem, 1);
  EXPECT_EQ(Notes()[0].list.iItem, -1);
  Notes().clear();
  RECT r = Rect(1);
  POINT p = Screen(list, r.left + 4, r.top + 3);
  // Both clicks hit the same spot with nothing in between, so they pair up as a double click.
  HeadlessClick(p.x, p.y);
  HeadlessClick(p.x, p.y);
  Pump();
  std::vector<UINT> codes = Codes();
  auto dbl = std::find(codes.begin(), codes.end(), UINT(NM_DBLCLK));
  ASSERT_NE(dbl, codes.end());
  // Codes lists the codes in the order of Notes, so an index found in one serves for the other.
  EXPECT_EQ(Notes()[size_t(dbl - codes.begin())].item, 1);

  Notes().clear();
  EXPECT_TRUE(ListView_DeleteItem(list, 0));
  EXPECT_EQ(Codes(), std::vector<UINT>{LVN_DELETEITEM});
  // The notification still carries the lParam of the item being removed, which lets an owner
  // release data tied to it.
  EXPECT_EQ(Notes()[0].list.lParam, 1);
  EXPECT_EQ(Text(0), "b");
  // Leaves two items, so that notifications per item would show up in the list of codes.
  Add("c", 3);
  Notes().clear();
  Answers()[LVN_DELETEALLITEMS] = TRUE;  // no notification per item then
  EXPECT_TRUE(ListView_DeleteAllItems(list));
  EXPECT_EQ(Codes(), std::vector<UINT>{LVN_DELETEALLITEMS});
  EXPECT_EQ(ListView_GetItemCount(list), 0);
}

TEST_F(ListViewTest, CheckBoxesToggleOnTheStateImageAndWithSpace) {
  Make(LVS_REPORT);
  Columns();
  (void)ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES);
  Add("a", 1);
  Add("b", 2);
  // The macro subtracts one from the state image, so 0 means image 1, an unchecked box; with no
  // image at all it would not be 0.
  EXPECT_EQ(ListView_GetCheckState(list, 0), 0u);
  RECT icon = Rect(0, LVIR_ICON);
  // The hit test first proves that the point is on the check box, and the click then reuses it.
  LVHITTESTINFO info{POINT{icon.left + 5, (icon.top + icon.bottom) / 2}, 0, -1, 0};
  EXPECT_EQ(ListView_HitTest(list, &info), 0);
  EXPECT_EQ(info.flags, UINT(LVHT_ONITEMSTATEICON));
  Click(list, info.pt.x, info.pt.y);
  EXPECT_EQ(ListView_GetCheckState(list, 0), 1u);
  // Space acts on the focused item, here item 0 after the click.
  HeadlessKeyPress(VK_SPACE);
  Pump();
  EXPECT_EQ(ListView_GetCheckState(list, 0), 0u);
  ListView_SetCheckState(list, 1, TRUE);
  // State images count from one: 1 is unchecked, 2 is checked.
  EXPECT_EQ(ListView_GetItemState(list, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
}

TEST_F(ListViewTest, LabelEditEndsWithANullTextOnEscAndMayBeReopenedByTheParent) {
  Make(LVS_REPORT | LVS_EDITLABELS);
  Columns();
  Add("first", 1);
  HWND edit = ListView_EditLabel(list, 0);
  ASSERT_TRUE(edit);
  EXPECT_EQ(ListView_GetEditControl(list), edit);
  HeadlessTypeText("zz");
  HeadlessKeyPress(VK_ESCAPE);
  Pump();
  ASSERT_EQ(Codes().back(), UINT(LVN_ENDLABELEDIT));
  // Esc gives a null text, which a parent can tell from an empty one that was confirmed.
  EXPECT_EQ(Notes().back().text, "<null>");
  EXPECT_EQ(Text(0), "first");
  EXPECT_FALSE(IsWindow(edit));

  // A handler that refuses an empty text and opens the edit again.
  static HWND theList;
  // The handler captures nothing, so it reaches the list through this static.
  theList = list;
  // The null test leaves a cancelled edit closed. The new edit opens while the old one is still
  // ending, so the control must not drop the new handle when it finishes with the old.
  OnNotify() = [](NMHDR* h) {
    if (h->code != LVN_ENDLABELEDIT) return;
    auto* d = reinterpret_cast<NMLVDISPINFOA*>(h);
    if (d->item.pszText && !*d->item.pszText) (void)ListView_EditLabel(theList, d->item.iItem);
  };
  // TRUE accepts the text, without which "second" would not be stored.
  Answers()[LVN_ENDLABELEDIT] = TRUE;
  edit = ListView_EditLabel(list, 0);
  ASSERT_TRUE(edit);
  // The edit opens with its whole text selected, so one Delete empties it and Return confirms the
  // empty text.
  HeadlessKeyPress(VK_DELETE);
  HeadlessKeyPress(VK_RETURN);
  Pump();
  // Asked for afresh, because edit holds the handle of the window that has ended.
  HWND again = ListView_GetEditControl(list);
  ASSERT_TRUE(again);
  EXPECT_TRUE(IsWindow(again));
  EXPECT_EQ(GetFocus(), again);
  HeadlessTypeText("second");
  HeadlessKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Text(0), "second");
  EXPECT_EQ(ListView_GetEditControl(list), nullptr);
}

TEST_F(ListViewTest, DraggingAnItemSendsBeginDrag) {
  Make(LVS_REPORT);
  Columns();
  Add("a", 1);
  Add("b", 2);
  RECT r = Rect(1);
  POINT from = Screen(list, r.left + 4, r.top + 3);
  HeadlessMouseDown(from.x, from.y);
  // Ten pixels is more than the usual drag threshold, so the press turns into a drag and the
  // release must not count as a click.
  HeadlessMouseMove(from.x + 10, from.y + 10);
  HeadlessMouseUp(from.x + 10, from.y + 10);
  Pump();
  std::vector<UINT> codes = Codes();
  auto it = std::find(codes.begin(), codes.end(), UINT(LVN_BEGINDRAG));
  ASSERT_NE(it, codes.end());
  EXPECT_EQ(Notes()[size_t(it - codes.begin())].list.iItem, 1);
  EXPECT_EQ(Count(NM_CLICK), 0);
}

TEST_F(ListViewTest, TheSelectedRowIsDrawnHighlighted) {
  Make(LVS_REPORT | LVS_SHOWSELALWAYS);
  Columns();
  Add("a", 1);
  Add("b", 2);
  ClickItem(0);
  Paint(list);
  RECT sel = Rect(0), other = Rect(1);
  // Near the right edge, away from the one-letter text, the pixel shows the background.
  EXPECT_EQ(PixelAt(list, sel.right - 3, (sel.top + sel.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(PixelAt(list, other.right - 3, (other.top + other.bottom) / 2), GetSysColor(COLOR_WINDOW));
  // Without the focus the selection shows in the face colour.
  SetFocus(GetParent(list));
  Paint(list);
  // LVS_SHOWSELALWAYS is what keeps the selection visible here at all.
  EXPECT_EQ(PixelAt(list, sel.right - 3, (sel.top + sel.bottom) / 2), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
