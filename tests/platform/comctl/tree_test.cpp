// The tree view: building and walking the tree, expanding with the parent's
// say, hit testing, selection, check boxes, label editing, begin-drag,
// deleting, sorting and scrolling.
#include "tests/platform/comctl/ccfixture.h"

namespace {

// SetUp creates no tree. A test calls Make, or Family for a ready-made one, before using the other
// helpers.
class TreeTest : public CcTest {
 protected:
  HWND tree = nullptr;
  void Make(DWORD style, int height = 200) {
    Parent(400, 300);
    tree = Control(WC_TREEVIEWA, style, 10, 10, 200, height);
    ASSERT_TRUE(tree);
  }
  // The param comes back as lParam in notifications and in the sort callback, which lets tests
  // tell items apart even after they are deleted.
  HTREEITEM Add(HTREEITEM parent, const char* text, HTREEITEM after = TVI_LAST, LPARAM param = 0) {
    TVINSERTSTRUCTA is{};
    is.hParent = parent;
    is.hInsertAfter = after;
    is.item.mask = TVIF_TEXT | TVIF_PARAM;
    is.item.pszText = const_cast<char*>(text);
    is.item.lParam = param;
    HTREEITEM h = TreeView_InsertItem(tree, &is);
    EXPECT_TRUE(h) << text;
    return h;
  }
  // A handle the control refuses gives "<bad>", so a test can show that an item is gone without
  // reading the buffer.
  std::string Text(HTREEITEM h) {
    char buf[64] = {};
    TVITEMA it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    return TreeView_GetItem(tree, &it) ? buf : "<bad>";
  }
  UINT State(HTREEITEM h, UINT mask = 0xFFFF) { return TreeView_GetItemState(tree, h, mask); }
  // The walk starts at the top row of the window, so rows scrolled off above it are left out.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (HTREEITEM h = TreeView_GetFirstVisible(tree); h; h = TreeView_GetNextVisible(tree, h)) out.push_back(Text(h));
    return out;
  }
  // TRUE asks for the rectangle of the text alone, not the whole row. The item must not lie under
  // a collapsed parent, or the call fails and the expectation with it.
  RECT Label(HTREEITEM h) {
    RECT r{};
    EXPECT_TRUE(TreeView_GetItemRect(tree, h, &r, TRUE));
    return r;
  }
  TVHITTESTINFO Hit(int x, int y) {
    TVHITTESTINFO info{POINT{x, y}, 0, nullptr};
    TreeView_HitTest(tree, &info);
    return info;
  }
  // A root with two children, the first of which has one child.
  HTREEITEM root = nullptr, a = nullptr, a1 = nullptr, b = nullptr;
  // The params are root 1, A 2, B 3 and A1 4, in order of position except for A1, which is added
  // last. Nothing is expanded yet, so only the root shows at first.
  void Family(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT) {
    Make(style);
    root = Add(TVI_ROOT, "Root", TVI_LAST, 1);
    a = Add(root, "A", TVI_LAST, 2);
    b = Add(root, "B", TVI_LAST, 3);
    a1 = Add(a, "A1", TVI_LAST, 4);
  }
};

TEST_F(TreeTest, InsertPlacesItemsAndGetNextItemWalksThem) {
  Make(0);
  HTREEITEM m = Add(TVI_ROOT, "m");
  HTREEITEM z = Add(TVI_ROOT, "z");
  HTREEITEM first = Add(TVI_ROOT, "first", TVI_FIRST);
  HTREEITEM after = Add(TVI_ROOT, "after m", m);
  // The list is first, m, after m, z at this point. "N" is compared from the front and passes
  // "first", "m" and even the unsorted "after m", then stops before "z".
  HTREEITEM sorted = Add(TVI_ROOT, "N", TVI_SORT);  // sorts without regard to case: after "m"
  std::vector<std::string> order;
  for (HTREEITEM h = TreeView_GetRoot(tree); h; h = TreeView_GetNextSibling(tree, h)) order.push_back(Text(h));
  // "first" was put first, then the sorted insert found its place before the first larger text.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "m", "after m", "N", "z"}));
  EXPECT_EQ(TreeView_GetPrevSibling(tree, z), sorted);
  EXPECT_EQ(TreeView_GetPrevSibling(tree, first), nullptr);
  EXPECT_EQ(TreeView_GetParent(tree, after), nullptr);
  HTREEITEM kid = Add(m, "kid");
  EXPECT_EQ(TreeView_GetChild(tree, m), kid);
  EXPECT_EQ(TreeView_GetParent(tree, kid), m);
  EXPECT_EQ(TreeView_GetCount(tree), 6u);
  // A deleted item's handle names nothing.
  EXPECT_TRUE(TreeView_DeleteItem(tree, m));
  EXPECT_EQ(Text(kid), "<bad>");
  // Deleting m takes its child along, so six items become four.
  EXPECT_EQ(TreeView_GetCount(tree), 4u);
  TVINSERTSTRUCTA is{};
  // The dead handle must also be refused as a parent, or the new item would hang under freed data.
  is.hParent = kid;
  is.hInsertAfter = TVI_LAST;
  EXPECT_EQ(TreeView_InsertItem(tree, &is), nullptr);
}

TEST_F(TreeTest, TvmExpandTellsTheParentUntilTheItemWasOnceExpanded) {
  Family();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Root"}));
  // This is the first expansion of root, so the parent is asked before and told after. It also
  // sets TVIS_EXPANDEDONCE, which silences the later calls.
  EXPECT_TRUE(TreeView_Expand(tree, root, TVE_EXPAND));
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
  EXPECT_EQ(Notes()[0].tree.action, UINT(TVE_EXPAND));
  EXPECT_EQ(Notes()[0].tree.itemNew.hItem, root);
  EXPECT_EQ(Notes()[0].tree.itemNew.lParam, 1);
  EXPECT_EQ(State(root, TVIS_EXPANDED | TVIS_EXPANDEDONCE), UINT(TVIS_EXPANDED | TVIS_EXPANDEDONCE));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Root", "A", "B"}));
  Notes().clear();
  EXPECT_TRUE(TreeView_Expand(tree, root, TVE_COLLAPSE));
  EXPECT_TRUE(TreeView_Expand(tree, root, TVE_TOGGLE));
  EXPECT_TRUE(Notes().empty());
  EXPECT_FALSE(TreeView_Expand(tree, b, TVE_EXPAND));  // nothing to show
  // A parent answering TRUE to the first expansion keeps the item closed.
  Answers()[TVN_ITEMEXPANDING] = TRUE;
  // A has not been expanded before, so the parent is still asked. The list below holds a single
  // code, which also shows that the failed expansion of B sent nothing.
  EXPECT_FALSE(TreeView_Expand(tree, a, TVE_EXPAND));
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING}));
  EXPECT_EQ(State(a, TVIS_EXPANDED), 0u);
}

TEST_F(TreeTest, HitTestNamesThePartsOfARow) {
  Family();
  TreeView_Expand(tree, root, TVE_EXPAND);
  TreeView_Expand(tree, a, TVE_EXPAND);
  // The test points are taken from the label's rectangle, so they hold whatever the font's width
  // and height are.
  RECT la = Label(a);
  int y = (la.top + la.bottom) / 2;
  struct Case {
    int x, y;
    HTREEITEM item;
    UINT flags;
  };
  // Level 1 with lines at the root: the button sits in the second indent column.
  for (const Case& c : {Case{la.left + 3, y, a, TVHT_ONITEMLABEL}, Case{la.right + 5, y, a, TVHT_ONITEMRIGHT},
                        Case{la.left - 19 + 9, y, a, TVHT_ONITEMBUTTON}, Case{3, y, a, TVHT_ONITEMINDENT},
                        Case{50, 190, nullptr, TVHT_NOWHERE}, Case{50, -5, nullptr, TVHT_ABOVE},
                        Case{50, 250, nullptr, TVHT_BELOW}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    TVHITTESTINFO info = Hit(c.x, c.y);
    EXPECT_EQ(info.hItem, c.item);
    // Flags are compared whole, so a point that reported two parts at once would fail.
    EXPECT_EQ(info.flags, c.flags);
  }
  RECT lb = Label(b), l1 = Label(a1);
  EXPECT_GT(l1.left, la.left);  // one level deeper
  EXPECT_EQ(lb.left, la.left);
  // Rows touch without a gap: the bottom of one is the top of the next.
  EXPECT_EQ(l1.top, la.bottom);  // A1 shows between A and B
  EXPECT_EQ(lb.top, l1.bottom);
  // Collapsed items have no rectangle.
  TreeView_Expand(tree, a, TVE_COLLAPSE);
  RECT r;
  EXPECT_FALSE(TreeView_GetItemRect(tree, a1, &r, TRUE));
}

TEST_F(TreeTest, ClickingTheButtonTogglesWithNotificationsAndMovesAHiddenCaretUp) {
  Family();
  TreeView_Expand(tree, root, TVE_EXPAND);
  TreeView_Expand(tree, a, TVE_EXPAND);
  // The caret is put inside A so that collapsing A has to move it. The notes are cleared
  // afterwards, since this selection sends its own.
  TreeView_SelectItem(tree, a1);
  Notes().clear();
  RECT la = Label(a);
  // The click falls on A's button. The same point serves again below, because collapsing A moves
  // only the rows under it.
  Click(tree, la.left - 10, (la.top + la.bottom) / 2);
  EXPECT_EQ(State(a, TVIS_EXPANDED), 0u);
  // By the user, the parent hears of it even after the first time; the
  // caret inside moves to the collapsed item.
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_SELCHANGING, TVN_SELCHANGED, TVN_ITEMEXPANDED}));
  EXPECT_EQ(TreeView_GetSelection(tree), a);
  Notes().clear();
  Click(tree, la.left - 10, (la.top + la.bottom) / 2);
  EXPECT_EQ(State(a, TVIS_EXPANDED), UINT(TVIS_EXPANDED));
  // The caret already sits on A, so opening it again changes no selection and sends only the
  // expansion pair.
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
}

TEST_F(TreeTest, SelectionByMouseAndKeysAsksTheParent) {
  Family();
  TreeView_Expand(tree, root, TVE_EXPAND);
  Notes().clear();
  RECT lb = Label(b);
  Click(tree, lb.left + 3, lb.top + 3);
  EXPECT_EQ(TreeView_GetSelection(tree), b);
  // This stops the test before the indexing below could run past the end of the notes.
  ASSERT_GE(Notes().size(), 3u);
  EXPECT_EQ(Notes()[0].code, UINT(TVN_SELCHANGING));
  EXPECT_EQ(Notes()[0].tree.action, UINT(TVC_BYMOUSE));
  EXPECT_EQ(Notes()[1].code, UINT(TVN_SELCHANGED));
  EXPECT_EQ(Notes()[1].tree.itemNew.hItem, b);
  // Nothing was selected before, so the old item is null.
  EXPECT_EQ(Notes()[1].tree.itemOld.hItem, nullptr);
  EXPECT_EQ(Notes()[2].code, UINT(NM_CLICK));
  EXPECT_EQ(State(b, TVIS_SELECTED), UINT(TVIS_SELECTED));
  // The click also gives the tree the focus, without which the key presses below would go
  // elsewhere.
  EXPECT_EQ(GetFocus(), tree);

  Notes().clear();
  // A is still closed, so the row above B is A and not A1.
  HeadlessKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(TreeView_GetSelection(tree), a);
  EXPECT_EQ(State(b, TVIS_SELECTED), 0u);
  // The key itself is reported first, then the selection change it causes.
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_KEYDOWN, TVN_SELCHANGING, TVN_SELCHANGED}));
  EXPECT_EQ(Notes()[1].tree.action, UINT(TVC_BYKEYBOARD));
  EXPECT_EQ(Notes()[2].tree.itemOld.hItem, b);
  // The two presses do different things: on a closed item the key opens it and leaves the caret,
  // on an open one it moves the caret to the first child.
  HeadlessKeyPress(VK_RIGHT);  // expands A
  HeadlessKeyPress(VK_RIGHT);  // then goes to its child
  Pump();
  EXPECT_EQ(TreeView_GetSelection(tree), a1);
  HeadlessKeyPress(VK_LEFT);  // to the parent
  Pump();
  EXPECT_EQ(TreeView_GetSelection(tree), a);

  Answers()[TVN_SELCHANGING] = TRUE;
  // The parent's refusal holds for a selection made by the program as well as for the click that
  // follows.
  EXPECT_FALSE(TreeView_SelectItem(tree, root));
  // A is open by now, so B has moved down a row and its top must be read again. Its left edge
  // depends only on its level, so the old value still holds.
  Click(tree, lb.left + 3, Label(b).top + 3);
  EXPECT_EQ(TreeView_GetSelection(tree), a);
}

TEST_F(TreeTest, CheckBoxesAreStateImagesThatClicksAndSpaceToggle) {
  Family(TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_LINESATROOT);
  TreeView_Expand(tree, root, TVE_EXPAND);
  // The state image index is kept in bits 12 to 15 of the state, so 1 is 0x1000 and 2 is 0x2000.
  // Index 1 is the unchecked box and 2 the checked one; new items start unchecked.
  EXPECT_EQ(State(a, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EXPECT_TRUE(TreeView_GetImageList(tree, TVSIL_STATE));
  RECT la = Label(a);
  int y = (la.top + la.bottom) / 2;
  // The state image lies left of the label (no normal image list).
  TVHITTESTINFO info = Hit(la.left - 5, y);
  EXPECT_EQ(info.hItem, a);
  EXPECT_EQ(info.flags, UINT(TVHT_ONITEMSTATEICON));
  Click(tree, la.left - 5, y);
  EXPECT_EQ(State(a, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  // Space acts on the caret item, so this also depends on the click having left the caret and the
  // focus on A.
  HeadlessKeyPress(VK_SPACE);
  Pump();
  EXPECT_EQ(State(a, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  // The caller may set any state picture.
  TVITEMA it{};
  it.mask = TVIF_STATE;
  it.hItem = b;
  it.state = INDEXTOSTATEIMAGEMASK(3);
  it.stateMask = TVIS_STATEIMAGEMASK;
  EXPECT_TRUE(TreeView_SetItem(tree, &it));
  // The state is zeroed before reading back, so the 3 can only come from the control.
  it.state = 0;
  it.stateMask = TVIS_STATEIMAGEMASK;
  TreeView_GetItem(tree, &it);
  EXPECT_EQ(it.state, INDEXTOSTATEIMAGEMASK(3));
}

TEST_F(TreeTest, LabelEditEndedWithEscSendsANullTextAndKeepsTheLabel) {
  Family(TVS_EDITLABELS | TVS_HASBUTTONS);
  TreeView_Expand(tree, root, TVE_EXPAND);
  Notes().clear();
  HWND edit = TreeView_EditLabel(tree, a);
  ASSERT_TRUE(edit);
  EXPECT_EQ(TreeView_GetEditControl(tree), edit);
  EXPECT_EQ(GetFocus(), edit);
  char text[32] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "A");
  ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_BEGINLABELEDIT}));
  EXPECT_EQ(Notes()[0].text, "A");
  Notes().clear();
  // The typed text makes the edit differ from the label, so the check of Text(a) below proves that
  // it was dropped.
  HeadlessTypeText("xyz");
  HeadlessKeyPress(VK_ESCAPE);
  Pump();
  ASSERT_EQ(Codes(), (std::vector<UINT>{TVN_ENDLABELEDIT}));
  // A cancelled edit reports a null text pointer, which the notes record as "<null>". That is
  // different from an edit ended with an empty text.
  EXPECT_EQ(Notes()[0].text, "<null>");
  EXPECT_EQ(Notes()[0].tree.itemNew.hItem, a);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(TreeView_GetEditControl(tree), nullptr);
  EXPECT_EQ(Text(a), "A");
  // The focus returns to the tree when the edit window is destroyed.
  EXPECT_EQ(GetFocus(), tree);
}

TEST_F(TreeTest, LabelEditEndedWithEnterTakesTheTextWhenTheParentAccepts) {
  for (LRESULT accept : {TRUE, FALSE}) {
    SCOPED_TRACE(accept);
    // The framework has already run SetUp, so each pass tears down first and then builds a fresh
    // window system. Handles from the pass before are dead until Family replaces them.
    TearDown();
    SetUp();
    Family(TVS_EDITLABELS);
    TreeView_Expand(tree, root, TVE_EXPAND);
    Answers()[TVN_ENDLABELEDIT] = accept;
    HWND edit = TreeView_EditLabel(tree, b);
    ASSERT_TRUE(edit);
    HeadlessTypeText("new");  // replaces the selected text
    HeadlessKeyPress(VK_RETURN);
    Pump();
    // Only the last code is checked, since the expansion and the start of the edit were noted
    // before it.
    ASSERT_EQ(Codes().back(), UINT(TVN_ENDLABELEDIT));
    EXPECT_EQ(Notes().back().text, "new");
    // The text is sent to the parent in both passes, but the label takes it only on TRUE.
    EXPECT_EQ(Text(b), accept ? "new" : "B");
    EXPECT_FALSE(IsWindow(edit));
  }
}

TEST_F(TreeTest, BeginLabelEditAnsweredTrueRefusesTheEdit) {
  Family(TVS_EDITLABELS);
  Answers()[TVN_BEGINLABELEDIT] = TRUE;
  EXPECT_EQ(TreeView_EditLabel(tree, root), nullptr);
  EXPECT_EQ(TreeView_GetEditControl(tree), nullptr);
}

TEST_F(TreeTest, ClickingTheSelectedLabelStartsAnEditAfterTheDoubleClickTime) {
  Family(TVS_EDITLABELS);
  // Only a click on a label that is already selected starts an edit, so the root is selected
  // first.
  TreeView_SelectItem(tree, root);
  RECT lr = Label(root);
  Click(tree, lr.left + 3, lr.top + 3);
  // No edit opens yet, because a second click could still make this a double click.
  EXPECT_EQ(TreeView_GetEditControl(tree), nullptr);
  KernelClockAdvance(GetDoubleClickTime());
  Pump();
  HWND edit = TreeView_GetEditControl(tree);
  ASSERT_TRUE(edit);
  // Clicking elsewhere in the tree ends it, keeping the text when accepted.
  Answers()[TVN_ENDLABELEDIT] = TRUE;
  SetWindowTextA(edit, "Renamed");
  // Only the root row shows, so this point is in the empty part of the tree below it.
  Click(tree, 100, 150);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(Text(root), "Renamed");
}

TEST_F(TreeTest, DraggingAnItemBeyondTheDragDistanceSendsBeginDrag) {
  Family();
  TreeView_Expand(tree, root, TVE_EXPAND);
  RECT lb = Label(b);
  POINT from = Screen(tree, lb.left + 3, lb.top + 3);
  HeadlessMouseDown(from.x, from.y);
  HeadlessMouseMove(from.x + 1, from.y + 1);  // within the drag distance
  // Pumping here lets the tree handle the small move by itself, before the large one arrives.
  Pump();
  EXPECT_EQ(Count(UINT(TVN_BEGINDRAG)), 0);
  HeadlessMouseMove(from.x + 12, from.y + 10);
  HeadlessMouseUp(from.x + 12, from.y + 10);
  Pump();
  std::vector<UINT> codes = Codes();
  auto it = std::find(codes.begin(), codes.end(), UINT(TVN_BEGINDRAG));
  ASSERT_NE(it, codes.end());
  // This relies on Codes() having one entry for each note, in the same order.
  const Note& n = Notes()[size_t(it - codes.begin())];
  EXPECT_EQ(n.tree.itemNew.hItem, b);
  EXPECT_EQ(n.tree.itemNew.lParam, 3);
  // The drag point is where the button went down, in client coordinates, and not where the pointer
  // was when the drag was recognised.
  EXPECT_EQ(n.tree.ptDrag.x, lb.left + 3);
  EXPECT_EQ(n.tree.ptDrag.y, lb.top + 3);
  EXPECT_EQ(Count(UINT(NM_CLICK)), 0);  // a drag is no click
}

TEST_F(TreeTest, DeletingTellsTheParentOfEveryItemChildrenFirst) {
  Family();
  TreeView_Expand(tree, root, TVE_EXPAND);
  TreeView_SelectItem(tree, a);
  Notes().clear();
  EXPECT_TRUE(TreeView_DeleteItem(tree, a));
  std::vector<LPARAM> gone;
  for (const Note& n : Notes())
    if (n.code == TVN_DELETEITEM) gone.push_back(n.tree.itemOld.lParam);
  // A1 has param 4 and A has 2, so the child is reported before its parent.
  EXPECT_EQ(gone, (std::vector<LPARAM>{4, 2}));
  EXPECT_EQ(TreeView_GetSelection(tree), b);  // the selection went to the next sibling
  EXPECT_EQ(TreeView_GetCount(tree), 2u);
  Notes().clear();
  EXPECT_TRUE(TreeView_DeleteAllItems(tree));
  EXPECT_EQ(TreeView_GetCount(tree), 0u);
  EXPECT_EQ(TreeView_GetSelection(tree), nullptr);
  // Root and B were the two items left, and clearing the whole tree reports them too.
  EXPECT_EQ(Count(UINT(TVN_DELETEITEM)), 2);
}

TEST_F(TreeTest, SortChildrenByTextAndByComparison) {
  Make(0);
  HTREEITEM p = Add(TVI_ROOT, "p");
  Add(p, "delta", TVI_LAST, 4);
  Add(p, "Bravo", TVI_LAST, 2);
  Add(p, "alpha", TVI_LAST, 1);
  Add(p, "charlie", TVI_LAST, 3);
  auto kids = [&] {
    std::vector<std::string> out;
    for (HTREEITEM h = TreeView_GetChild(tree, p); h; h = TreeView_GetNextSibling(tree, h)) out.push_back(Text(h));
    return out;
  };
  EXPECT_TRUE(TreeView_SortChildren(tree, p, FALSE));
  // Case is ignored; a plain byte comparison would put "Bravo" before "alpha".
  EXPECT_EQ(kids(), (std::vector<std::string>{"alpha", "Bravo", "charlie", "delta"}));
  // The callback must convert to a plain function pointer, so its lambda can capture nothing and
  // records into a static. A static outlives the test, hence the clear before use.
  static std::vector<std::pair<LPARAM, LPARAM>> calls;
  calls.clear();
  TVSORTCB cb{p,
              [](LPARAM x, LPARAM y, LPARAM sort) {
                // The callback gets the items' lParams, not their handles. For 4 and 2 it returns
                // -1, so 4 goes first, and the order 4, 3, 2, 1 reads delta, charlie, Bravo,
                // alpha.
                calls.push_back({x, y});
                EXPECT_EQ(sort, 77);
                return x > y ? -1 : (x < y ? 1 : 0);  // descending by lParam
              },
              77};
  EXPECT_TRUE(TreeView_SortChildrenCB(tree, &cb, FALSE));
  EXPECT_EQ(kids(), (std::vector<std::string>{"delta", "charlie", "Bravo", "alpha"}));
  ASSERT_FALSE(calls.empty());
  for (auto& c : calls) {
    EXPECT_GE(c.first, 1);
    EXPECT_LE(c.first, 4);
  }
}

TEST_F(TreeTest, EnsureVisibleExpandsAndScrolls) {
  // The small height keeps the window to fewer than ten rows, so twenty children cannot fit.
  Make(TVS_HASBUTTONS, 60);
  HTREEITEM p = Add(TVI_ROOT, "p");
  std::vector<HTREEITEM> kids;
  for (int i = 0; i < 20; ++i) kids.push_back(Add(p, ("k" + std::to_string(i)).c_str()));
  EXPECT_GT(TreeView_GetVisibleCount(tree), 0u);
  EXPECT_LT(TreeView_GetVisibleCount(tree), 10u);
  // The parent is still closed, so the call has to open it before it can scroll to the child.
  EXPECT_TRUE(TreeView_EnsureVisible(tree, kids[15]));
  EXPECT_EQ(State(p, TVIS_EXPANDED), UINT(TVIS_EXPANDED));
  RECT r = Label(kids[15]);
  RECT c;
  GetClientRect(tree, &c);
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, c.bottom);
  // Showing the sixteenth child in so short a window must push the parent off the top.
  EXPECT_NE(TreeView_GetFirstVisible(tree), p);
  SendMessageA(tree, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(TreeView_GetFirstVisible(tree), p);
  // One line down from the top puts the row after p first, which is its first child.
  SendMessageA(tree, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(TreeView_GetFirstVisible(tree), kids[0]);
}

TEST_F(TreeTest, TheSelectedLabelIsDrawnHighlightedWhileTheTreeHasTheFocus) {
  Family();
  TreeView_SelectItem(tree, root);
  SetFocus(tree);
  Paint(tree);
  RECT lr = Label(root);
  // The sample is 2 pixels inside the label's right edge, at half height, to meet the background
  // and not the text.
  EXPECT_EQ(PixelAt(tree, lr.right - 2, (lr.top + lr.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
  SetFocus(GetParent(tree));
  Paint(tree);
  // Family's default style lacks TVS_SHOWSELALWAYS, so the highlight goes away with the focus
  // although root stays selected.
  EXPECT_EQ(PixelAt(tree, lr.right - 2, (lr.top + lr.bottom) / 2), GetSysColor(COLOR_WINDOW));
}

}  // namespace
