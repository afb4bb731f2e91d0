// Toolbar item placement: cells, rows, groups that move whole or split,
// vertical layouts and the width fits of edge resizing; the floating
// frame's corner folding, caption drag, caption double click and edge
// resize loop.
#include "suite/ui/floatframe.h"
#include "suite/ui/toolbar.h"
#include "tests/suite/ui/toolbar/toolfixture.h"

namespace {

constexpr UINT S = 0;  // a separator in a tool list

using PlacementTest = ToolbarTest;

// Item top-left corners.
using Pts = std::vector<std::pair<int, int>>;
Pts Positions(WHalvoToolBar* bar) {
  Pts out;
  for (WBareToolItem* item : bar->m_items) {
    RECT r;
    item->GetRect(&r);
    out.push_back({int(r.left), int(r.top)});
  }
  return out;
}

std::vector<UINT> Buttons(int n) {
  std::vector<UINT> ids;
  for (int i = 0; i < n; ++i) ids.push_back(kButton0 + UINT(i));
  return ids;
}

RECT Place(WHalvoToolBar* bar, int width, int type = TB_SIDE_FLOAT, BOOL move = TRUE) {
  RECT r{0, 0, width, 1};
  bar->PlaceItems(&r, move, type);
  return r;
}

TEST_F(PlacementTest, CellsOfTheSizeClassesAndTheEmptyBar) {
  struct Case {
    int sizeClass;
    SIZE cell;
  } cases[] = {{0, {24, 22}}, {1, {32, 30}}, {2, {40, 38}}};
  WHalvoToolBar* bar = MakeBar(1, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeClass);
    bar->m_nSizeClass = c.sizeClass;
    SIZE got{-1, -1};
    bar->GetButtonCellSize(&got);
    EXPECT_EQ(got.cx, c.cell.cx);
    EXPECT_EQ(got.cy, c.cell.cy);
    RECT r{10, 20, 11, 21};
    bar->PlaceItems(&r, TRUE, TB_SIDE_TOP);
    EXPECT_EQ(r.right - r.left, c.cell.cx + 12);
    EXPECT_EQ(r.bottom - r.top, c.cell.cy + 8);
  }
  bar->m_nSizeClass = 3;
  SIZE untouched{-1, -1};
  bar->GetButtonCellSize(&untouched);
  EXPECT_EQ(untouched.cx, -1);
  // Class 0: 36 x 30, and CalcLayoutSize adds 4 on each side.
  bar->m_nSizeClass = 0;
  CSize size = bar->CalcLayoutSize(TB_SIDE_TOP);
  EXPECT_EQ(size.cx, 44);
  EXPECT_EQ(size.cy, 38);
}

TEST_F(PlacementTest, ThreeButtonsStandInOneRowWithTheirMargins) {
  WHalvoToolBar* bar = MakeBar(1, Buttons(3));
  RECT r{0, 0, TB_NO_WRAP, 1};
  bar->PlaceItems(&r, TRUE, TB_SIDE_TOP);
  EXPECT_EQ(r.right, 84);
  EXPECT_EQ(r.bottom, 30);
  EXPECT_EQ(Positions(bar), (Pts{{6, 4}, {30, 4}, {54, 4}}));
  CSize size = bar->CalcLayoutSize(TB_SIDE_BOTTOM);
  EXPECT_EQ(size.cx, 92);
  EXPECT_EQ(size.cy, 38);
  // The rows follow the rectangle's own left and top.
  RECT moved{100, 50, 100 + TB_NO_WRAP / 2, 51};
  bar->PlaceItems(&moved, TRUE, TB_SIDE_TOP);
  EXPECT_EQ(moved.right - moved.left, 84);
  EXPECT_EQ(Positions(bar), (Pts{{106, 54}, {130, 54}, {154, 54}}));
}

TEST_F(PlacementTest, SeparatorsAreCentredInTheirCells) {
  WHalvoToolBar* bar = MakeBar(1, {kButton0, S, kButton0 + 1});
  // Horizontal: the separator's cell is its own 7 pixels by the cell's 22;
  // 22 / 2 - 21 / 2 puts it one pixel down.
  RECT r = Place(bar, TB_NO_WRAP, TB_SIDE_TOP);
  EXPECT_EQ(Positions(bar), (Pts{{6, 4}, {30, 5}, {37, 4}}));
  EXPECT_EQ(r.right, 67);
  // Vertical: every button starts a row; the separator stays in the row of
  // the button before it, at 12 - 3 = 9 into a 24-pixel cell; a group
  // boundary adds 4 below the row.
  r = Place(bar, 1, TB_SIDE_LEFT);
  EXPECT_EQ(Positions(bar), (Pts{{6, 4}, {39, 4}, {6, 30}}));
  EXPECT_EQ(r.right, 36);
  EXPECT_EQ(r.bottom, 56);
  CSize vert = bar->CalcLayoutSize(TB_SIDE_RIGHT);
  EXPECT_EQ(vert.cx, 44);
  EXPECT_EQ(vert.cy, 64);
  // With the items-centred switch off each item stands at its cell's
  // top-left and its cell is its own rectangle.
  ToolbarGetSwitches().itemsCentred = FALSE;
  Place(bar, TB_NO_WRAP, TB_SIDE_TOP);
  ToolbarGetSwitches().itemsCentred = TRUE;
  EXPECT_EQ(Positions(bar), (Pts{{6, 4}, {30, 4}, {37, 4}}));
}

TEST_F(PlacementTest, AGroupThatDoesNotFitMovesWholeToTheNextRow) {
  // Two groups of three; at a wrap of 120 the second group's first button
  // would still fit behind the separator, its second would not.
  WHalvoToolBar* bar = MakeBar(1, {kButton0, kButton0 + 1, kButton0 + 2, S, kButton0 + 3, kButton0 + 4, kButton0 + 5});
  RECT r = Place(bar, 120);
  EXPECT_EQ(Positions(bar), (Pts{{6, 4}, {30, 4}, {54, 4}, {78, 5}, {6, 30},
                                                      {30, 30}, {54, 30}}));
  // The button examined behind the cut still counts in the first row's
  // width (6 + 3 x 24 + 7 + 24 + 6); the rows: 4 + 22 + 4 and 22 + 4.
  EXPECT_EQ(r.right, 115);
  EXPECT_EQ(r.bottom, 56);
  // Wide enough for both: one row.
  r = Place(bar, 6 + 6 * 24 + 7 + 6);
  EXPECT_EQ(r.bottom, 30);
  EXPECT_EQ(Positions(bar)[4].second, 4);
}

TEST_F(PlacementTest, AGroupWiderThanTheWrapSplitsAndTheNextGroupStartsARow) {
  WHalvoToolBar* bar =
      MakeBar(1, {kButton0, kButton0 + 1, kButton0 + 2, kButton0 + 3, kButton0 + 4, S, kButton0 + 5, kButton0 + 6});
  RECT r = Place(bar, 90);
  // Three buttons fit (room 84); the remainder of the group forms a row
  // that ends at its separator (4 pixels below it), then the next group.
  EXPECT_EQ(Positions(bar), (Pts{{6, 4}, {30, 4}, {54, 4}, {6, 26}, {30, 26},
                                                      {54, 27}, {6, 52}, {30, 52}}));
  EXPECT_EQ(r.right, 84);
  EXPECT_EQ(r.bottom, 78);
}

TEST_F(PlacementTest, ARowNarrowerThanOneItemStillTakesItAndTheRectangleWidens) {
  WHalvoToolBar* bar = MakeBar(1, Buttons(3));
  RECT r = Place(bar, 1, TB_SIDE_FLOAT);
  EXPECT_EQ(r.right, 36);
  EXPECT_EQ(r.bottom, 4 + 3 * 22 + 4);
  EXPECT_EQ(Positions(bar), (Pts{{6, 4}, {6, 26}, {6, 48}}));
  // Without the move flag nothing moves.
  Pts before = Positions(bar);
  Place(bar, TB_NO_WRAP, TB_SIDE_TOP, FALSE);
  EXPECT_EQ(Positions(bar)[2].second, before[2].second);
}

TEST_F(PlacementTest, KeepHeightFitsTheNarrowestWidthInStepsOfEightNeverTaller) {
  WHalvoToolBar* bar = MakeBar(1, Buttons(6));
  struct Case {
    int width;
    int wantWidth, wantHeight;
  } cases[] = {
      {100, 84, 52},   // 3 a row: 88 is the first step that holds 3
      {160, 156, 30},  // one row
      {120, 84, 52},   // 4 a row gives 2 rows too, 3 a row already does
      {36, 36, 140},   // one a row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    RECT given{40, 60, 40 + c.width, 61};
    RECT at = given;
    bar->PlaceItems(&at, FALSE, TB_SIDE_FLOAT);
    RECT r = given;
    bar->FitWidthKeepHeight(&r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right - r.left, c.wantWidth);
    EXPECT_EQ(r.bottom - r.top, c.wantHeight);
    EXPECT_LE(r.bottom - r.top, at.bottom - at.top);
    EXPECT_LE(r.right - r.left, c.width);
  }
}

TEST_F(PlacementTest, ToHeightNarrowsUntilTheRowsFitButNeverBeyondOneRow) {
  WHalvoToolBar* bar = MakeBar(1, Buttons(6));
  struct Case {
    int height;
    int wantWidth, wantHeight;
  } cases[] = {
      {52, 84, 52},   // two rows of three
      {74, 60, 74},   // three rows of two
      {10, 156, 30},  // lower than one row: stops at the one-row width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    RECT r{0, 0, 500, c.height};
    bar->FitWidthToHeight(&r);
    EXPECT_EQ(r.right - r.left, c.wantWidth);
    EXPECT_EQ(r.bottom - r.top, c.wantHeight);
  }
}

// A bar of six buttons floating in one row in its library frame.
class FloatFrameTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    bar = MakeBar(1, Buttons(6));
    frame->ShowControlBar(bar, TRUE, FALSE);
    ToolbarDockBar(frame, bar, TB_DOCK_TOP, nullptr);
    frame->RecalcLayout();
    ToolbarFloatBar(frame, bar, 200, 150, CBRS_ALIGN_TOP);
    ASSERT_TRUE(bar->IsFloatingBar());
    CWnd* w = CWnd::FromHandlePermanent(bar->FloatingFrameWindow());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->IsKindOf(RUNTIME_CLASS(WHalvoMiniFrameWnd)));
    mini = static_cast<WHalvoMiniFrameWnd*>(w);
  }
  RECT Window() const {
    RECT r;
    GetWindowRect(mini->m_hWnd, &r);
    return r;
  }
  RECT Client() const {
    RECT r;
    GetClientRect(mini->m_hWnd, &r);
    POINT o{0, 0};
    ClientToScreen(mini->m_hWnd, &o);
    OffsetRect(&r, o.x, o.y);
    return r;
  }
  LRESULT Hit(int x, int y) { return SendMessageA(mini->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)); }
  WHalvoToolBar* bar = nullptr;
  WHalvoMiniFrameWnd* mini = nullptr;
};

TEST_F(FloatFrameTest, CornersFoldIntoTheNearerEdge) {
  RECT w = Window();
  struct Case {
    int x, y;
    LRESULT want;
  } cases[] = {
      {w.left + 1, w.top + 2, HTLEFT},         {w.left + 2, w.top + 1, HTTOP},
      {w.right - 2, w.top + 3, HTRIGHT},       {w.right - 4, w.top + 1, HTTOP},
      {w.left + 1, w.bottom - 3, HTLEFT},      {w.left + 3, w.bottom - 2, HTBOTTOM},
      {w.right - 2, w.bottom - 4, HTRIGHT},    {w.right - 4, w.bottom - 1, HTBOTTOM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x - w.left << "," << c.y - w.top);
    EXPECT_EQ(Hit(c.x, c.y), c.want);
  }
  // Away from the corners the platform's answer stands.
  EXPECT_EQ(Hit((w.left + w.right) / 2, w.bottom - 1), HTBOTTOM);
}

TEST_F(FloatFrameTest, ARightEdgeDragNarrowsTheBarWithoutGrowingTaller) {
  RECT w = Window(), c = Client();
  ASSERT_EQ(c.right - c.left, 164);  // 6 x 24 + 12, + 8
  POINT press{c.right + 1, (c.top + c.bottom) / 2};
  HeadlessMouseMove(c.left + 101, press.y);
  HeadlessMouseMove(c.left + 100 + 1, press.y + 5);
  HeadlessMouseUp(c.left + 100 + 1, press.y + 5);
  SendMessageA(mini->m_hWnd, WM_NCLBUTTONDOWN, HTRIGHT, MAKELPARAM(press.x, press.y));
  // Width 100 holds three a row; 88 is the narrowest step that does.
  EXPECT_EQ(bar->m_nWrapWidth, 84);
  RECT now = Window(), nc = Client();
  EXPECT_EQ(nc.right - nc.left, 92);
  EXPECT_EQ(nc.bottom - nc.top, 60);
  EXPECT_EQ(now.left, w.left);
  EXPECT_EQ(now.top, w.top);
  EXPECT_EQ(mini->m_hTrackDC, nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(IsWindowVisible(mini->m_hWnd));
}

TEST_F(FloatFrameTest, ALeftEdgeDragKeepsTheRightEdgeAndTopEdgeDragTheBottom) {
  struct Case {
    UINT edge;
  } cases[] = {{HTLEFT}, {HTTOP}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.edge);
    bar->SetFloatWidth(TB_NO_WRAP);
    mini->RecalcLayout(TRUE);
    RECT w = Window(), c = Client();
    POINT press, to;
    if (k.edge == HTLEFT) {
      press = POINT{c.left - 1, (c.top + c.bottom) / 2};
      to = POINT{c.right - 100 - 1, press.y};  // client width 100
    } else {
      press = POINT{(c.left + c.right) / 2, c.top - 1};
      to = POINT{press.x, c.bottom - 52 - 1};  // client height 52: two rows
    }
    HeadlessMouseMove(to.x, to.y);
    HeadlessMouseUp(to.x, to.y);
    SendMessageA(mini->m_hWnd, WM_NCLBUTTONDOWN, k.edge, MAKELPARAM(press.x, press.y));
    EXPECT_EQ(bar->m_nWrapWidth, 84);
    RECT now = Window();
    if (k.edge == HTLEFT) EXPECT_EQ(now.right, w.right);
    if (k.edge == HTTOP) {
      EXPECT_EQ(now.bottom, w.bottom);
      EXPECT_EQ(now.bottom - now.top, w.bottom - w.top + 22);  // a second row
    }
    EXPECT_EQ(mini->m_hTrackDC, nullptr);
  }
}

TEST_F(FloatFrameTest, EscTheRightButtonALostCaptureOrAQuitLeaveTheFrameAsItWas) {
  for (int how = 0; how < 4; ++how) {
    SCOPED_TRACE(how);
    RECT w = Window(), c = Client();
    POINT press{c.right + 1, (c.top + c.bottom) / 2};
    HeadlessMouseMove(c.left + 60, press.y);
    if (how == 0) HeadlessKeyPress(VK_ESCAPE);
    if (how == 1) HeadlessMouseDown(c.left + 60, press.y, VK_RBUTTON);
    if (how == 2)
      HeadlessSetIdleHook(
          [](void* ctx) -> BOOL {
            SetCapture(static_cast<HWND>(ctx));
            HeadlessSetIdleHook(nullptr, nullptr);
            return TRUE;
          },
          frame->m_hWnd);
    if (how == 3) PostQuitMessage(7);
    EXPECT_FALSE(mini->TrackEdge(HTRIGHT, press));
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    ReleaseCapture();
    RECT now = Window();
    EXPECT_EQ(now.right - now.left, w.right - w.left);
    EXPECT_EQ(bar->m_nWrapWidth, TB_NO_WRAP);
    EXPECT_EQ(mini->m_hTrackDC, nullptr);
    EXPECT_FALSE(mini->m_bTrackLocked);
    MSG quit;
    BOOL quitWaits = PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_EQ(quitWaits, how == 3);  // a quit met is posted again
    if (quitWaits) EXPECT_EQ(quit.wParam, 7u);
  }
  // Another window holding the capture: no loop at all.
  SetCapture(frame->m_hWnd);
  EXPECT_FALSE(mini->TrackEdge(HTRIGHT, POINT{0, 0}));
  EXPECT_EQ(mini->m_hTrackDC, nullptr);
  ReleaseCapture();
}

TEST_F(FloatFrameTest, TheCaptionDragsTheBarToADockAndADoubleClickDocksItBack) {
  RECT w = Window();
  POINT caption{w.left + 10, w.top + 8};
  ASSERT_EQ(Hit(caption.x, caption.y), HTCAPTION);
  // Dropped on the top dock bar's edge: the bar's own drag docks it.
  CWnd* top = ToolbarDockBarOf(frame, TB_SIDE_TOP);
  RECT t;
  GetWindowRect(top->m_hWnd, &t);
  HeadlessMouseMove(400, 400);
  HeadlessMouseMove(t.left + 300, t.top);
  HeadlessMouseUp(t.left + 300, t.top);
  SendMessageA(mini->m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(caption.x, caption.y));
  Pump();
  EXPECT_FALSE(bar->IsFloatingBar());
  EXPECT_EQ(bar->m_nDockSide, TB_SIDE_TOP);
  // Floated again, a double click on the caption docks it where it was.
  RECT docked = bar->DockedRectInDockBar();
  bar->RestorePos();
  Pump();
  ASSERT_TRUE(bar->IsFloatingBar());
  HWND f = bar->FloatingFrameWindow();
  GetWindowRect(f, &w);
  SendMessageA(f, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(w.left + 10, w.top + 8));
  Pump();
  EXPECT_FALSE(bar->IsFloatingBar());
  RECT back = bar->DockedRectInDockBar();
  EXPECT_EQ(back.left, docked.left);
  EXPECT_EQ(back.top, docked.top);
}

}  // namespace
