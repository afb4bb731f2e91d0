// The palette grid window: its scroll range and the button-face cells past
// the palette, clicks on empty cells, and an entry dragged onto an empty
// cell moving to the palette's end.
#include <gtest/gtest.h>

#include "color/ui/palwind.h"
#include "platform/user/controls.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

class PalGridTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    PaletteContext* c = Ui();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(PalNewBlock(&c->custom, 100));
    for (int i = 0; i < 100; ++i) {
      ColourRecord colour = RgbRec(i, 255 - i, 100);
      ASSERT_GE(PalAppendEntry(c, &colour, ""), 0);
    }
    ASSERT_EQ(PalGetCount(c, PAL_TYPE_CUSTOM), 100);
    c->owner = owner_;
    RECT r = {10, 10, 10 + 10 * 16 + GetSystemMetrics(SM_CXVSCROLL) + 1, 10 + 5 * 16 + 2};
    grid_ = PalGridCreate(c, owner_, &r, PAL_TYPE_CUSTOM, 0, 5, 10, TRUE);
    ASSERT_NE(grid_, nullptr);
    UpdateWindow(grid_);
    Pump();
    Notes().clear();
  }
  void TearDown() override {
    PalGridDestroy(grid_);
    if (context_) context_->owner = nullptr;
    UiTest::TearDown();
  }
  void Click(int x, int y, int upX, int upY) {
    SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(upX, upY));
  }
  HWND grid_ = nullptr;
};

TEST_F(PalGridTest, HundredEntriesInTenColumnsAndFiveRowsScrollToSeven) {
  int low = -1, high = -1;
  GetScrollRange(grid_, SB_VERT, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 7);
  SendMessageA(grid_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
  UpdateWindow(grid_);
  EXPECT_EQ(PalGridTopRow(grid_), 7);
  // Rows 10 and 11 are the view's rows 3 and 4: button face; row 9 holds
  // entries.
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(Pixel(grid_, 8, 3 * 16 + 8), face);
  EXPECT_EQ(Pixel(grid_, 100, 4 * 16 + 8), face);
  COLORREF entry = Pixel(grid_, 8, 2 * 16 + 8);  // entry 90
  EXPECT_EQ(entry, RGB(90, 165, 100));
}

TEST_F(PalGridTest, AClickPastTheLastEntryNotifiesNothingAndStartsNoDrag) {
  SendMessageA(grid_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 3 * 16 + 8));
  EXPECT_NE(GetCapture(), grid_);
  SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(8, 3 * 16 + 8));
  EXPECT_TRUE(Take(kPalGridNotify).empty());
  EXPECT_EQ(PalGridSelection(grid_), 100);
  // A click on an entry notifies with its index and the window.
  Click(8 + 16, 8, 8 + 16, 8);
  std::vector<Note> notes = Take(kPalGridNotify);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].wParam, WPARAM(71));
  EXPECT_EQ(notes[0].lParam, reinterpret_cast<LPARAM>(grid_));
}

TEST_F(PalGridTest, DroppingAnEntryOnAnEmptyCellMovesItToTheEnd) {
  PaletteContext* c = Ui();
  ColourRecord moved{};
  PalGetEntry(c, PAL_TYPE_CUSTOM, 3, &moved, nullptr, 0);
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3 * 16 + 8, 8));
  EXPECT_EQ(GetCapture(), grid_);
  SendMessageA(grid_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 7), 0);
  SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(5 * 16 + 8, 4 * 16 + 8));
  EXPECT_NE(GetCapture(), grid_);
  ColourRecord last{};
  PalGetEntry(c, PAL_TYPE_CUSTOM, 99, &last, nullptr, 0);
  EXPECT_TRUE(SameBytes(last, moved));
  EXPECT_EQ(PalGridSelection(grid_), 99);
  Pump();
  EXPECT_FALSE(Take(0x4803).empty()) << "the owner hears of the change";
  // Message 1025 finds a colour and scrolls to it.
  ColourRecord first{};
  PalGetEntry(c, PAL_TYPE_CUSTOM, 0, &first, nullptr, 0);
  PalGridSelectColour(grid_, &first);
  EXPECT_EQ(PalGridSelection(grid_), 0);
  EXPECT_EQ(PalGridTopRow(grid_), 0);
}

}  // namespace
}  // namespace clruitest
