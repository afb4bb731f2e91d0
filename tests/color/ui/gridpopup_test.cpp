// The colour grid popup and the pickers over it: results of clicks, the
// none cell, the extra button, cancel and deactivation, the first visible
// cell, defaults for empty grids, the place on the screen; and what
// ClrUiPopupPicker passes and makes of the results.
#include <gtest/gtest.h>

#include "color/palfile.h"
#include "platform/user/dialog.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

class GridPopupTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(Ui(), nullptr);
  }
  // Queues steps for the popup's loop; each finds the popup as the active
  // window.
  void Script(std::vector<std::function<void()>> steps) {
    steps_.steps = std::move(steps);
    steps_.next = 0;
    HeadlessSetIdleHook(Steps::Idle, &steps_);
  }
  static HWND Popup() { return GetActiveWindow(); }
  static HWND Grid() { return GetDlgItem(Popup(), kGridPopupGrid); }
  // A click on the grid area at client (x, y).
  static void Click(int x, int y) {
    SendMessageA(Grid(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(Grid(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  static void Command(int id) { SendMessageA(Popup(), WM_COMMAND, WPARAM(id), 0); }
  static void NoCell(void*, HDC dc, const RECT* r, int entry, void*) {
    HBRUSH b = CreateSolidBrush(RGB(entry * 10 & 255, 100, 50));
    FillRect(dc, r, b);
    DeleteObject(b);
  }
  // Runs a popup of 80 x 80 pixels, 4 x 4 cells of 20 over the owner.
  int Run(int count, int current, DWORD flags, BOOL extra = FALSE, int columns = 4, int rows = 4) {
    RECT anchor = {10, 10, 50, 30};
    return GridPopupRun(owner_, nullptr, &anchor, 80, 80, columns, rows, NoCell, nullptr, count, current, FALSE, extra,
                        nullptr, flags, FALSE);
  }
  Steps steps_;
  RECT seen_{};
};

TEST_F(GridPopupTest, TheFirstVisibleCellPutsTheCurrentOneInTheLastRow) {
  struct Case {
    int current, columns, rows, first;
  } cases[] = {{0, 5, 10, 0}, {12, 5, 2, 5}, {49, 5, 10, 0}, {50, 5, 10, 5}, {73, 8, 3, 56}, {-1, 5, 2, 0}};
  for (const Case& k : cases)
    EXPECT_EQ(GridPopupFirstVisible(k.current, k.columns, k.rows), k.first) << k.current << " " << k.columns;
}

TEST_F(GridPopupTest, AClickOnACellEndsWithItsEntry) {
  Script({[] { Click(25, 45); }});  // row 2, column 1
  EXPECT_EQ(Run(16, 0, 0), 9);
}

TEST_F(GridPopupTest, WithTheNoneCellTheFirstCellIsMinusTwoAndTheSecondZero) {
  Script({[] { Click(5, 5); }});
  EXPECT_EQ(Run(10, 0, 0x80000000u), -2);
  Script({[] { Click(25, 5); }});
  EXPECT_EQ(Run(10, 0, 0x80000000u), 0);
}

TEST_F(GridPopupTest, AClickPastTheLastEntryEndsNothing) {
  bool open = false;
  Script({[] { Click(65, 65); }, [&] { open = IsWindow(Popup()) && Grid() != nullptr; }, [] { Command(IDCANCEL); }});
  EXPECT_EQ(Run(5, 0, 0), -1);
  EXPECT_TRUE(open);
}

TEST_F(GridPopupTest, TheExtraButtonCancelAndDeactivationGiveTheirResults) {
  Script({[] { Command(kGridPopupExtra); }});
  EXPECT_EQ(Run(16, 2, 0, TRUE), -6);
  Script({[] { Command(IDCANCEL); }});
  EXPECT_EQ(Run(16, 2, 0), -1);
  Script({[] { SendMessageA(Popup(), WM_ACTIVATE, WA_INACTIVE, 0); }});
  EXPECT_EQ(Run(16, 2, 0), -1);
  // OK takes the current cell, shifted by the none cell.
  Script({[] { Command(IDOK); }});
  EXPECT_EQ(Run(16, 3, 0x80000000u), 3);
  // The extra button's row is there only when asked for.
  bool shown = true;
  Script({[&] { shown = IsWindowVisible(GetDlgItem(Popup(), kGridPopupExtra)); }, [] { Command(IDCANCEL); }});
  Run(16, 0, 0, FALSE);
  EXPECT_FALSE(shown);
}

TEST_F(GridPopupTest, ColumnsOrRowsOfZeroBecomeFour) {
  Script({[] { Click(25, 25); }});  // 80 / 4 = 20 pixels a cell
  EXPECT_EQ(Run(16, 0, 0, FALSE, 0, 0), 5);
  Script({[] { Click(25, 25); }});
  EXPECT_EQ(Run(16, 0, 0, FALSE, -3, 4), 5);
}

TEST_F(GridPopupTest, ThePopupOpensBelowItsAnchorOrAboveNearTheScreensBottom) {
  int screenH = GetSystemMetrics(SM_CYSCREEN);
  for (int y : {0, screenH - 60}) {
    SetWindowPos(owner_, nullptr, 0, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT popup{};
    Script({[&] { GetWindowRect(Popup(), &popup); }, [] { Command(IDCANCEL); }});
    Run(16, 0, 0);
    POINT top = {0, 10}, bottom = {0, 30};
    ClientToScreen(owner_, &top);
    ClientToScreen(owner_, &bottom);
    if (y == 0) {
      EXPECT_EQ(popup.top, bottom.y);
      POINT centre = {30, 0};
      ClientToScreen(owner_, &centre);
      EXPECT_EQ(popup.left, centre.x);
    } else {
      EXPECT_EQ(popup.bottom, top.y) << "above the anchor";
      EXPECT_LE(popup.bottom, screenH - 1);
    }
  }
}

TEST_F(GridPopupTest, ThePickerShrinksTheControlAndTakesTheChosenEntry) {
  PaletteContext* c = Ui();
  HWND button = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE, 100, 40, 40, 20, owner_,
                                reinterpret_cast<HMENU>(INT_PTR(104)), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  int type = PalGetCurrentType(c);
  ASSERT_GT(PalGetCount(c, type), 6);
  ColourRecord entry{};
  PalGetEntry(c, type, 6, &entry, nullptr, 0);

  // 3D look on: the rectangle shrinks by 3; the grid is 70 wide in 5
  // columns and 120 high in 10 rows (14 by 12 pixels a cell).
  ASSERT_TRUE(CfgGet3DLook());
  RECT popup{};
  Script({[&] { GetWindowRect(Popup(), &popup); }, [] { Click(14 + 2, 12 + 2); }});
  ColourRecord colour = RgbRec(1, 2, 3);
  EXPECT_EQ(ClrUiPopupPicker(c, owner_, 104, nullptr, &colour, nullptr, 0), 1);
  EXPECT_TRUE(SameBytes(colour, entry));
  POINT bottom = {0, 60 - 3};
  ClientToScreen(owner_, &bottom);
  EXPECT_EQ(popup.top, bottom.y);
  int border = GetSystemMetrics(SM_CXBORDER), scroll = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(popup.right - popup.left, 70 + scroll + 2 * border);

  // The none cell gives no colour, model 0 and palette kind 5.
  Script({[] { Click(2, 2); }});
  EXPECT_EQ(ClrUiPopupPicker(c, owner_, 104, nullptr, &colour, nullptr, 0x80000000u), 1);
  EXPECT_EQ(colour.model, 0);
  EXPECT_EQ(colour.paletteType, 5);
  EXPECT_EQ(colour.reserved, 0u);
  // Cancel: 0, the colour kept.
  colour = RgbRec(4, 5, 6);
  Script({[] { Command(IDCANCEL); }});
  EXPECT_EQ(ClrUiPopupPicker(c, owner_, 104, nullptr, &colour, nullptr, 0), 0);
  EXPECT_TRUE(SameBytes(colour, RgbRec(4, 5, 6)));
  // The extra button reaches the colour dialog (cancel until it exists).
  Script({[] { Command(kGridPopupExtra); }});
  EXPECT_EQ(ClrUiPopupPicker(c, owner_, 104, nullptr, &colour, nullptr, 0), 0);

  // A CMYK-percent colour over the type-1 palette file: 88 wide, 8 columns.
  snprintf(c->custom.fileName, sizeof c->custom.fileName, "%s%s", c->customDir, RtLoadString(PalFileNameText(1)));
  ASSERT_TRUE(PalIsDefaultPaletteFile(c));
  colour = Rec(CLR_MODEL_CMYK, 0, 0, 0, 100);
  Script({[&] { GetWindowRect(Popup(), &popup); }, [] { Click(11 + 2, 2); }});
  EXPECT_EQ(ClrUiPopupPicker(c, owner_, 104, nullptr, &colour, nullptr, 0), 1);
  EXPECT_EQ(popup.right - popup.left, 88 + scroll + 2 * border);
  ColourRecord second{};
  PalGetEntry(c, type, 1, &second, nullptr, 0);
  EXPECT_TRUE(SameBytes(colour, second)) << "11 pixels a cell: the second column";
}

}  // namespace
}  // namespace clruitest
