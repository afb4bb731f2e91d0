// CListCtrl against the real list view: items with data, state images and
// long texts, finding, selecting and removing them, and the one column.
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/listctrl.h"
#include "tests/platform/comctl/ccfixture.h"

namespace {

class ListCtrlTest : public CcTest {
 protected:
  void SetUp() override {
    CcTest::SetUp();
    ASSERT_TRUE(parentWnd.Attach(Parent(400, 300)));
    // The list needs an attached parent, so parentWnd wraps its window first. The ASSERT stops the
    // test here if either step fails.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, RECT{10, 10, 310, 210}, &parentWnd, 1000));
  }
  // Undoes SetUp in reverse: the list's window goes while its parent is still wrapped, and the
  // base fixture comes last.
  void TearDown() override {
    list.DestroyWindow();
    parentWnd.Detach();
    AfxDeleteTempWindowMap();
    CcTest::TearDown();
  }
  CWnd parentWnd;
  CListCtrl list;
};

TEST_F(ListCtrlTest, ItemsKeepTheirTextDataAndStateImages) {
  EXPECT_EQ(list.InsertColumn(0, "Bars"), 0);
  // The mask names text, data and state but no image, so the image argument 0 is ignored. State
  // image 3 is stored as 3 << 12, or 0x3000.
  int a = list.InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_STATE, 0, "Standard", INDEXTOSTATEIMAGEMASK(3),
                          LVIS_STATEIMAGEMASK, 0, 0x1234);
  int b = list.InsertItem(1, "Drawing");
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetItemData(0), DWORD_PTR(0x1234));
  EXPECT_TRUE(list.SetItemData(1, 99));
  EXPECT_EQ(list.GetItemData(1), DWORD_PTR(99));
  EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(3));
  EXPECT_TRUE(list.SetItemState(0, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK));
  // The state image index sits in bits 12 to 15: 0x2000 shifted down by 12 gives 2.
  EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK) >> 12, 2u);
  // A text of any length comes back whole.
  const std::string longText(700, 'x');
  EXPECT_TRUE(list.SetItemText(1, 0, longText.c_str()));
  EXPECT_EQ(std::string(list.GetItemText(1, 0)), longText);
  EXPECT_STREQ(list.GetItemText(0, 0), "Standard");
}

TEST_F(ListCtrlTest, FindSelectAndDelete) {
  list.InsertColumn(0, "Bars", LVCFMT_LEFT, 100);
  // Using the current count as the index appends, giving rows 0, 1 and 2 in the order written.
  for (const char* t : {"One", "Two", "Three"}) list.InsertItem(list.GetItemCount(), t);
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = "Three";
  // LVFI_STRING without LVFI_PARTIAL matches the whole text.
  EXPECT_EQ(list.FindItem(&find), 2);
  find.psz = "Four";
  EXPECT_EQ(list.FindItem(&find), -1);
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Starting from -1 makes the search include item 0.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.GetSelectedCount(), 1);
  EXPECT_TRUE(list.DeleteItem(1));
  EXPECT_EQ(list.GetItemCount(), 2);
  // Removing row 1 moves "Three" from row 2 to row 1.
  EXPECT_STREQ(list.GetItemText(1, 0), "Three");
  EXPECT_EQ(list.GetColumnWidth(0), 100);
  // The width is computed from the measured text, so the check holds whatever font is in use.
  EXPECT_TRUE(list.SetColumnWidth(0, list.GetStringWidth("Three") + 25));
  EXPECT_EQ(list.GetColumnWidth(0), list.GetStringWidth("Three") + 25);
  EXPECT_GT(list.GetStringWidth("Three"), list.GetStringWidth("One"));
  EXPECT_TRUE(list.DeleteAllItems());
  EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace
