// The grid picker: layout and the scroll bar, the pinned none cell while
// scrolling, hit testing on boundaries, clicks, hover and reorder messages,
// keys, paging, the mark's pixels, the disabled look, the magnifier, the
// placeholder class, and grids of degenerate sizes.
#include <gtest/gtest.h>

#include "platform/user/controls.h"
#include "tests/suite/controls/ddgrid/ddgfix.h"

namespace ddgtest {
namespace {

constexpr int kId = 40;
constexpr int kCell = 16;

class GridTest : public DdgTest {
 protected:
  void TearDown() override {
    grid_ = nullptr;  // deleted with its window
    DdgTest::TearDown();
  }
  // A picker at (10, 10) of the owner in a window of the size, set up with
  // the descriptor (the paint procedure unless told otherwise).
  WGridPicker* Make(int count, int rows, int columns, UINT flags, int width = 300, int height = 300,
                    int cell = kCell, bool paint = true) {
    grid_ = new WGridPicker;
    grid_->m_bAutoDelete = TRUE;
    RECT r{10, 10, 10 + width, 10 + height};
    EXPECT_TRUE(grid_->Create(r, CWnd::FromHandle(owner_), kId, WS_CHILD | WS_VISIBLE));
    GridPickerDesc d{};
    d.drawProc = paint ? PaintGridCell : nullptr;
    d.cellSize = cell;
    d.flags = flags;
    d.count = count;
    d.rows = rows;
    d.columns = columns;
    EXPECT_TRUE(grid_->Setup(&d));
    Pump();
    Take();
    return grid_;
  }
  // The value shown at a visible position (row, column), by hit test.
  int ValueAt(int row, int column) {
    int cell = grid_->HitTest(column * kCell + kCell / 2, row * kCell + kCell / 2);
    if (cell < 0) return -100;
    if (grid_->m_bHasNoneCell && cell == 0) return GRID_VALUE_NONE;
    return grid_->ValueOfCell(cell);
  }
  HWND Hwnd() const { return grid_->m_hWnd; }
  // The WM_COMMAND codes other than the hover notices.
  static std::vector<int> Clicks(const std::vector<Note>& notes) {
    std::vector<int> codes;
    for (int code : Codes(notes))
      if (code != GRIDN_HOVER) codes.push_back(code);
    return codes;
  }
  WGridPicker* grid_ = nullptr;
};

TEST_F(GridTest, TwelveCellsInEightWantedRowsShowThreeWithoutScrollBar) {
  Make(12, 8, 5, GRIDF_FLAT);
  EXPECT_EQ(grid_->m_nRows, 3);
  EXPECT_EQ(grid_->m_nColumns, 5);
  EXPECT_FALSE(grid_->ScrollBarShown());
  RECT client;
  GetClientRect(Hwnd(), &client);
  // Three rows of cells and the extra pixel; five columns and the borders.
  EXPECT_EQ(client.bottom, 3 * kCell + 1);
  EXPECT_EQ(client.right, 5 * kCell + 2 + 1);
}

TEST_F(GridTest, MoreCellsThanTheRowsShowGetAScrollBarWithItsRange) {
  struct Case {
    int count, rows, columns;
    UINT flags;
    int range;
  } cases[] = {
      {20, 2, 5, 0, 2},                // ceil(20 / 5) - 2
      {21, 2, 5, 0, 3},
      {20, 2, 5, GRIDF_NONECELL, 3},   // ceil((21 - 1 - 9) / 4)
      {9, 2, 5, GRIDF_NONECELL, 0},    // everything fits after the none cell
  };
  for (const Case& c : cases) {
    Make(c.count, c.rows, c.columns, c.flags);
    int low = -1, high = -1;
    GetScrollRange(grid_->ScrollBar(), SB_CTL, &low, &high);
    bool needed = c.rows * c.columns < c.count + (c.flags & GRIDF_NONECELL ? 1 : 0);
    EXPECT_EQ(grid_->ScrollBarShown() != FALSE, needed) << c.count;
    if (needed) {
      EXPECT_EQ(high, c.range) << c.count;
      EXPECT_EQ(low, 0);
    }
    DestroyWindow(Hwnd());
  }
}

TEST_F(GridTest, TheNoneCellStaysInTheCornerWhileTheRowsScroll) {
  Make(20, 2, 5, GRIDF_NONECELL | GRIDF_FLAT);
  int before[2][5] = {{GRID_VALUE_NONE, 0, 1, 2, 3}, {4, 5, 6, 7, 8}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 5; ++column) EXPECT_EQ(ValueAt(row, column), before[row][column]);
  SendMessageA(Hwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  Pump();
  int after[2][5] = {{GRID_VALUE_NONE, 4, 5, 6, 7}, {8, 9, 10, 11, 12}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 5; ++column) EXPECT_EQ(ValueAt(row, column), after[row][column]);
  // The pixels follow: value 4 is painted at the second position, the none
  // cell (white with its cross) stays at the first.
  EXPECT_EQ(Pixel(Hwnd(), kCell + 8, 8), ColourOf(4));
  EXPECT_EQ(Pixel(Hwnd(), 8, 4), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(Hwnd(), 2 * kCell + 8, kCell + 8), ColourOf(10));
}

TEST_F(GridTest, AClickOnAColumnBoundaryPicksTheLeftColumn) {
  Make(12, 3, 5, GRIDF_FLAT);
  struct Case {
    int x, y, value;
  } cases[] = {
      {1, 5, 0},   {16, 5, 0},  {17, 5, 1},  {32, 5, 1},  {33, 5, 2},
      {5, 16, 0},  {5, 17, 5},  {80, 20, 9}, {40, 40, 12 /* past the last cell: nothing */},
  };
  for (const Case& c : cases) {
    ClickAt(Hwnd(), c.x, c.y);
    std::vector<Note> notes = Take();
    std::vector<LPARAM> clicks = GridNotes(notes, GRIDM_CLICKED);
    if (c.value >= 12) {
      EXPECT_TRUE(clicks.empty()) << c.x << "," << c.y;
      EXPECT_TRUE(Clicks(notes).empty());
      continue;
    }
    ASSERT_EQ(clicks.size(), 1u) << c.x << "," << c.y;
    EXPECT_EQ(clicks[0], MAKELPARAM(c.value, 1)) << c.x << "," << c.y;
    EXPECT_EQ(Clicks(notes), std::vector<int>{GRIDN_CLICK});
    EXPECT_EQ(grid_->GetCurrentValue(), c.value);
  }
}

TEST_F(GridTest, TheNoneCellClickIsReportedAsMinusTwoWithoutAClick) {
  Make(8, 2, 5, GRIDF_NONECELL | GRIDF_FLAT);
  ClickAt(Hwnd(), 5, 5);
  std::vector<Note> notes = Take();
  std::vector<LPARAM> clicks = GridNotes(notes, GRIDM_CLICKED);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], MAKELPARAM(WORD(-2), 1));
  EXPECT_EQ(Clicks(notes), std::vector<int>{GRIDN_NONECLICK});
  EXPECT_TRUE(grid_->m_bNoneClicked);
}

TEST_F(GridTest, RightReleaseSendsTheValueWithTheLeftFlagClear) {
  Make(12, 3, 5, GRIDF_FLAT | GRIDF_RIGHTBUTTON);
  ClickAt(Hwnd(), 2 * kCell + 8, kCell + 8, VK_RBUTTON);
  std::vector<Note> notes = Take();
  std::vector<LPARAM> clicks = GridNotes(notes, GRIDM_CLICKED);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], MAKELPARAM(7, 0));
  EXPECT_EQ(Clicks(notes), std::vector<int>{GRIDN_RIGHTCLICK});
  EXPECT_EQ(grid_->GetCurrentValue(), 7);
}

TEST_F(GridTest, HoverIsSentOverValuesButNotOverTheNoneCell) {
  Make(8, 2, 5, GRIDF_NONECELL | GRIDF_FLAT);
  MoveTo(Hwnd(), 2 * kCell + 4, 4);  // value 1
  MoveTo(Hwnd(), 4, 4);              // the none cell
  MoveTo(Hwnd(), 4, kCell + 4);      // value 4
  std::vector<LPARAM> hovers = GridNotes(Take(), GRIDM_HOVER);
  EXPECT_EQ(hovers, (std::vector<LPARAM>{1, 4}));
}

TEST_F(GridTest, AReorderDragReportsSourceAndTarget) {
  Make(12, 3, 5, GRIDF_FLAT | GRIDF_REORDER);
  POINT from = Screen(Hwnd(), kCell + 8, 8);     // value 1
  POINT to = Screen(Hwnd(), 3 * kCell + 8, kCell + 8);  // value 8
  HeadlessMouseMove(from.x, from.y);
  HeadlessMouseDown(from.x, from.y);
  HeadlessMouseMove(from.x + 10, from.y + 5);
  HeadlessMouseMove(to.x, to.y);
  HeadlessMouseUp(to.x, to.y);
  Pump();
  std::vector<LPARAM> moves = GridNotes(Take(), GRIDM_MOVED);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], MAKELPARAM(1, 8));
  // A release on the pressed cell moves nothing.
  ClickAt(Hwnd(), 8, 8);
  EXPECT_TRUE(GridNotes(Take(), GRIDM_MOVED).empty());
}

TEST_F(GridTest, RightOnTheLastCellKeepsItAndDownRunsToIt) {
  Make(12, 3, 5, GRIDF_FLAT);
  SetFocus(Hwnd());
  grid_->ChooseValue(11);
  HeadlessKeyPress(VK_RIGHT);
  Pump();
  EXPECT_EQ(grid_->GetCurrentValue(), 11);
  grid_->ChooseValue(8);
  HeadlessKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(grid_->GetCurrentValue(), 11);  // held at the last cell
  HeadlessKeyPress(VK_LEFT);
  HeadlessKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(grid_->GetCurrentValue(), 5);
  grid_->ChooseValue(0);
  HeadlessKeyPress(VK_LEFT);
  HeadlessKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(grid_->GetCurrentValue(), 0);
}

TEST_F(GridTest, KeysScrollTheViewWhenTheMarkLeavesIt) {
  Make(20, 2, 5, GRIDF_FLAT);
  SetFocus(Hwnd());
  grid_->ChooseValue(7);
  HeadlessKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(grid_->GetCurrentValue(), 12);
  EXPECT_EQ(grid_->m_nScrollPos, 1);
  EXPECT_EQ(grid_->m_nFirst, 5);
  EXPECT_EQ(GetScrollPos(grid_->ScrollBar(), SB_CTL), 1);
  HeadlessKeyPress(VK_UP);
  HeadlessKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(grid_->GetCurrentValue(), 2);
  EXPECT_EQ(grid_->m_nFirst, 0);
  HeadlessKeyPress(VK_END);
  Pump();
  EXPECT_EQ(grid_->m_nScrollPos, 2);
  EXPECT_EQ(grid_->m_nFirst, 10);
  HeadlessKeyPress(VK_HOME);
  Pump();
  EXPECT_EQ(grid_->m_nFirst, 0);
}

TEST_F(GridTest, KeysWithTheNoneCellStepOneCellFewerPerRow) {
  Make(20, 2, 5, GRIDF_NONECELL | GRIDF_FLAT);
  SetFocus(Hwnd());
  grid_->ChooseValue(5);  // second row, second column
  HeadlessKeyPress(VK_DOWN);
  Pump();
  // Outside the view: one row down (four cells after the pinned none cell).
  EXPECT_EQ(grid_->GetCurrentValue(), 9);
  EXPECT_EQ(grid_->m_nFirst, 4);
  EXPECT_EQ(ValueAt(1, 1), 9);
}

TEST_F(GridTest, ChoosingAValuePagesTheGridToIt) {
  struct Case {
    int count;
    UINT flags;
    int value, first, scroll;
  } cases[] = {
      {40, 0, 3, 0, 0},    {40, 0, 23, 20, 4}, {40, 0, 38, 30, 6},
      {35, 0, 34, 25, 5},  // the last page would run past the end: pulled back a row
      {40, GRIDF_NONECELL, 20, 16, 4},
  };
  for (const Case& c : cases) {
    Make(c.count, 2, 5, c.flags | GRIDF_FLAT);
    grid_->ChooseValue(c.value);
    Pump();
    EXPECT_EQ(grid_->m_nFirst, c.first) << c.count << " " << c.value;
    EXPECT_EQ(grid_->m_nScrollPos, c.scroll) << c.count << " " << c.value;
    EXPECT_EQ(GetScrollPos(grid_->ScrollBar(), SB_CTL), c.scroll);
    EXPECT_EQ(grid_->GetCurrentValue(), c.value);
    EXPECT_GE(grid_->VisibleIndexOf(grid_->m_nCurrent), 0) << c.value << " is in view";
    DestroyWindow(Hwnd());
  }
}

TEST_F(GridTest, TheMarkFollowsTheClickedCell) {
  Make(12, 3, 5, GRIDF_FLAT);
  // The mark's outline runs one pixel above the cell's top edge, over its
  // left edge: x = left, y = top - 1 + 5.
  auto marked = [&](int column) { return Pixel(Hwnd(), column * kCell + 1, 5) == RGB(0, 0, 0); };
  ClickAt(Hwnd(), 2 * kCell + 8, 8);
  EXPECT_TRUE(marked(2));
  EXPECT_FALSE(marked(1));
  ClickAt(Hwnd(), kCell + 8, 8);
  EXPECT_TRUE(marked(1));
  EXPECT_FALSE(marked(2));
  // The cell's own content is back where the mark was.
  EXPECT_EQ(Pixel(Hwnd(), 2 * kCell + 8, 8), ColourOf(2));
}

TEST_F(GridTest, ButtonStyleInsetsTheContentAndFramesTheMark) {
  Make(12, 3, 5, GRIDF_BUTTONS);
  // Content two pixels inside the cell; the sunken bevel's shadow at the
  // cell's left edge.
  EXPECT_EQ(Pixel(Hwnd(), kCell + 8, 8), ColourOf(1));
  EXPECT_EQ(Pixel(Hwnd(), kCell + 1, 8), GetSysColor(COLOR_BTNSHADOW));
  ClickAt(Hwnd(), kCell + 8, 8);
  // The heavy frame's outer line (button text) on the grown rectangle.
  EXPECT_EQ(Pixel(Hwnd(), kCell, 8), GetSysColor(COLOR_BTNTEXT));
  ClickAt(Hwnd(), 3 * kCell + 8, 8);
  EXPECT_NE(Pixel(Hwnd(), kCell, 8), GetSysColor(COLOR_BTNTEXT));
  EXPECT_EQ(Pixel(Hwnd(), kCell + 1, 8), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(GridTest, ADisabledGridShowsNoContent) {
  Make(7, 2, 5, GRIDF_FLAT);
  EnableWindow(Hwnd(), FALSE);
  UpdateWindow(Hwnd());
  EXPECT_EQ(Pixel(Hwnd(), kCell + 8, 8), GetSysColor(COLOR_BTNFACE));
  // After the last cell the row is light grey.
  EXPECT_EQ(Pixel(Hwnd(), 3 * kCell + 8, kCell + 8), RGB(192, 192, 192));
  ClickAt(Hwnd(), 8, 8);
  EXPECT_TRUE(Take().empty());
}

TEST_F(GridTest, NumbersAreWrittenWhenTheFlagsAreExactlyOne) {
  Make(12, 3, 5, GRIDF_NUMBERS, 300, 300, 20, false);
  // Each cell is framed black with a white inside.
  EXPECT_EQ(Pixel(Hwnd(), 20 + 2, 3), RGB(255, 255, 255));
  int dark = 0;
  for (int x = 22; x < 39; ++x)
    for (int y = 3; y < 19; ++y)
      if (Pixel(Hwnd(), x, y) == RGB(0, 0, 0)) ++dark;
  EXPECT_GT(dark, 0) << "the digit is written";
}

TEST_F(GridTest, TheMagnifierShowsWhileTheButtonIsHeld) {
  Make(12, 3, 5, GRIDF_FLAT | GRIDF_MAGNIFY);
  EXPECT_TRUE(grid_->m_bMagnify);
  grid_->SetMagnify(TRUE, 200);
  HWND active = GetActiveWindow();
  POINT p = Screen(Hwnd(), kCell + 8, 8);
  HeadlessMouseMove(p.x, p.y);
  HeadlessMouseDown(p.x, p.y);
  Pump();
  ASSERT_TRUE(grid_->m_bMagnifierOpen);
  ASSERT_NE(grid_->m_pMagnifier, nullptr);
  HWND magnifier = grid_->m_pMagnifier->m_hWnd;
  RECT r;
  GetWindowRect(magnifier, &r);
  EXPECT_EQ(r.right - r.left, 3 * kCell);  // grown by one cell on each side
  EXPECT_EQ(GetActiveWindow(), active);
  POINT q = Screen(Hwnd(), 3 * kCell + 8, 8);
  HeadlessMouseMove(q.x, q.y);
  Pump();
  EXPECT_EQ(grid_->m_pMagnifier->m_nValue, 3);
  HeadlessMouseUp(q.x, q.y);
  Pump();
  EXPECT_FALSE(grid_->m_bMagnifierOpen);
  EXPECT_FALSE(IsWindow(magnifier));
}

TEST_F(GridTest, TheGridGoesAwayWhileItsMagnifierIsOpen) {
  Make(12, 3, 5, GRIDF_FLAT | GRIDF_MAGNIFY);
  POINT p = Screen(Hwnd(), kCell + 8, 8);
  HeadlessMouseMove(p.x, p.y);
  HeadlessMouseDown(p.x, p.y);
  Pump();
  ASSERT_NE(grid_->m_pMagnifier, nullptr);
  HWND magnifier = grid_->m_pMagnifier->m_hWnd;
  DestroyWindow(Hwnd());
  grid_ = nullptr;
  EXPECT_FALSE(IsWindow(magnifier));
  HeadlessMouseUp(p.x, p.y);
  Pump();
}

TEST_F(GridTest, DegenerateSizesKeepARowAndAColumn) {
  struct Case {
    int cell, width, height, count;
  } cases[] = {
      {0, 100, 100, 12},  // a cell size of 0 counts as 1
      {16, 5, 5, 12},     // a window smaller than a cell
      {16, 200, 200, 0},  // no cells
      {-4, 50, 50, 3},
  };
  for (const Case& c : cases) {
    Make(c.count, 0, 0, GRIDF_FLAT, c.width, c.height, c.cell);
    EXPECT_GE(grid_->m_nRows, 1);
    EXPECT_GE(grid_->m_nColumns, 1);
    EXPECT_GE(grid_->m_nCellWidth, 1);
    ClickAt(Hwnd(), 0, 0);
    HeadlessKeyPress(VK_DOWN);
    SendMessageA(Hwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
    SetWindowPos(Hwnd(), nullptr, 0, 0, 3, 2, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_GE(grid_->m_nRows, 1);
    EXPECT_GE(grid_->m_nColumns, 1);
    DestroyWindow(Hwnd());
  }
}

TEST_F(GridTest, AWindowNarrowerThanOneCellKeepsItsColumnCount) {
  Make(12, 3, 4, GRIDF_FLAT);
  ASSERT_EQ(grid_->m_nColumns, 4);
  RECT narrow{0, 0, 10, 100};
  grid_->Layout(&narrow);
  EXPECT_EQ(grid_->m_nColumns, 4);
  EXPECT_EQ(narrow.right, kCell + 2 * GetSystemMetrics(SM_CYBORDER));
}

TEST_F(GridTest, ResizingLaysTheGridOutAgain) {
  Make(30, 2, 5, GRIDF_FLAT);
  ASSERT_TRUE(grid_->ScrollBarShown());
  // The grid had a scroll bar: its width is not counted for the columns.
  int sb = GetSystemMetrics(SM_CXVSCROLL);
  SetWindowPos(Hwnd(), nullptr, 0, 0, 8 * kCell + 5 + sb, 10 * kCell, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  EXPECT_EQ(grid_->m_nColumns, 8);
  EXPECT_EQ(grid_->m_nRows, 4);  // the 30 cells need 4 rows of 8
  RECT client;
  GetClientRect(Hwnd(), &client);
  EXPECT_EQ(client.bottom, 4 * kCell + 1);
  EXPECT_FALSE(grid_->ScrollBarShown());
}

TEST_F(GridTest, SettingTheCountResetsTheMarkAndTheRows) {
  Make(20, 3, 5, GRIDF_FLAT | GRIDF_NONECELL);
  grid_->ChooseValue(12);
  grid_->SetCellCount(4);
  EXPECT_EQ(grid_->m_nTotal, 5);
  EXPECT_EQ(grid_->m_nCurrent, 1);  // the first cell after the none cell
  EXPECT_EQ(grid_->m_nRows, 1);
  EXPECT_EQ(grid_->m_nFirst, 0);
}

TEST_F(GridTest, ThePlaceholderClassHandsItsWindowsToTheDefaultProcedure) {
  EXPECT_EQ(GridPickerRegister(), 1);  // already there, with its own procedure
  HWND placeholder = CreateWindowExA(0, GRIDPICKER_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, 200, 200, owner_,
                                     reinterpret_cast<HMENU>(INT_PTR(41)), library_, nullptr);
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(placeholder, GWLP_WNDPROC)), &DefWindowProcA);
  WGridPicker* grid = new WGridPicker;
  grid->m_bAutoDelete = TRUE;
  ASSERT_TRUE(grid->SubclassWindow(placeholder));
  GridPickerDesc d{PaintGridCell, 0, kCell, GRIDF_FLAT, 6, 2, 3, 0, nullptr};
  ASSERT_TRUE(grid->Setup(&d));
  Pump();
  Take();
  ClickAt(placeholder, kCell + 8, kCell + 8);
  EXPECT_EQ(GridNotes(Take(), GRIDM_CLICKED), std::vector<LPARAM>{MAKELPARAM(4, 1)});
  EXPECT_EQ(Pixel(placeholder, 2 * kCell + 8, 8), ColourOf(2));
  // A class of that name with another procedure is reported.
  DestroyWindow(placeholder);
  GridPickerUnregister();
  WNDCLASSA other{};
  other.lpfnWndProc = DefWindowProcA;
  other.hInstance = library_;
  other.lpszClassName = GRIDPICKER_CLASS;
  ASSERT_NE(RegisterClassA(&other), 0);
  EXPECT_EQ(GridPickerRegister(), 0);
}

}  // namespace
}  // namespace ddgtest
