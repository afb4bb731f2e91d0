// CListBox against the real list box: items and selection through its
// calls, and owner-draw requests passed back to the object by a parent
// that reflects them.
#include <string>
#include <vector>

#include "platform/mfc/listbox.h"
#include "tests/platform/comctl/ccfixture.h"

namespace {

// Stands in for painting by logging each item id, and answers a height of 21 so that a measured 14
// changing to 21 proves the override ran.
class OwnerList : public CListBox {
 public:
  std::vector<UINT> drawn;
  void DrawItem(LPDRAWITEMSTRUCT d) override { drawn.push_back(d->itemID); }
  void MeasureItem(LPMEASUREITEMSTRUCT m) override { m->itemHeight = 21; }
};

class ListBoxWrap : public CcTest {
 protected:
  HWND parent = nullptr;
  CWnd parentWnd;
  void SetUp() override {
    CcTest::SetUp();
    parent = Parent(300, 200);
    ASSERT_TRUE(parentWnd.Attach(parent));
  }
  // parentWnd wraps a window made through the base fixture, so it lets go of the handle before
  // CcTest::TearDown runs.
  void TearDown() override {
    parentWnd.Detach();
    AfxDeleteTempWindowMap();
    CcTest::TearDown();
  }
};

TEST_F(ListBoxWrap, ItemsAndSelection) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL, RECT{0, 0, 150, 120}, &parentWnd, 50));
  EXPECT_EQ(CWnd::FromHandlePermanent(list.m_hWnd), &list);
  // Without LBS_SORT, AddString appends. "b" lands at 0, "a" inserted at 0 pushes it to 1, and "c"
  // goes to 2.
  EXPECT_EQ(list.AddString("b"), 0);
  EXPECT_EQ(list.InsertString(0, "a"), 0);
  EXPECT_EQ(list.AddString("c"), 2);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.SetItemData(1, 77), 0);
  EXPECT_EQ(list.GetItemData(1), DWORD_PTR(77));
  EXPECT_EQ(list.SetSel(0, TRUE), 0);
  EXPECT_EQ(list.SetSel(2, TRUE), 0);
  EXPECT_EQ(list.GetSelCount(), 2);
  int sel[4] = {};
  EXPECT_EQ(list.GetSelItems(4, sel), 2);
  // The selected indices come back in ascending order, so sel holds 0 and 2.
  EXPECT_EQ(sel[1], 2);
  EXPECT_GT(list.GetSel(2), 0);
  EXPECT_EQ(list.SetCaretIndex(1), 0);
  EXPECT_EQ(list.GetCaretIndex(), 1);
  // The answer is the number of items left: 3 less 1 is 2.
  EXPECT_EQ(list.DeleteString(0), 2);
  list.ResetContent();
  EXPECT_EQ(list.GetCount(), 0);
  // The handle is copied first because the object gives it up when its window is destroyed.
  HWND h = list.m_hWnd;
  list.DestroyWindow();
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(ListBoxWrap, ReflectedOwnerDrawRequestsReachTheObject) {
  OwnerList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, RECT{0, 0, 150, 120}, &parentWnd, 51));
  // An owner-draw list without LBS_HASSTRINGS keeps the pointer itself as item data, so null still
  // makes an item.
  list.AddString(nullptr);
  MEASUREITEMSTRUCT m{ODT_LISTBOX, 51, 0, 150, 14, 0};
  LRESULT r = 0;
  EXPECT_TRUE(list.OnChildNotify(WM_MEASUREITEM, 51, LPARAM(&m), &r));
  EXPECT_EQ(m.itemHeight, 21u);
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_LISTBOX;
  d.itemID = 0;
  d.hwndItem = list.m_hWnd;
  EXPECT_TRUE(list.OnChildNotify(WM_DRAWITEM, 51, LPARAM(&d), &r));
  EXPECT_EQ(list.drawn, std::vector<UINT>{0});
  // A message with no owner-draw meaning is reported as unhandled, which leaves it to the parent.
  EXPECT_FALSE(list.OnChildNotify(WM_NOTIFY, 51, 0, &r));
}

}  // namespace
