// The static splitter: the grid and its pane ids, the layout from ideal
// sizes (the last row and column take what the bars leave), the bars'
// pixels and cursors, and dragging a bar with the mouse.
#include "platform/mfc/splitter.h"

#include <gtest/gtest.h>

#include "platform/gdi/wingdi.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "tests/platform/user/fixture.h"

// A pane that paints itself in a colour of its own id.
class ColourPane : public CView {
  DECLARE_DYNCREATE(ColourPane)

 public:
  static COLORREF ColourOfId(int id) {
    const int n = id - int(AFX_IDW_PANE_FIRST);
    return RGB(20 + 40 * (n / 16), 20 + 40 * (n % 16), 200);
  }
  void OnDraw(HDC dc) override {
    RECT r;
    GetClientRect(&r);
    HBRUSH brush = CreateSolidBrush(ColourOfId(GetDlgCtrlID()));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
};
IMPLEMENT_DYNCREATE(ColourPane, CView)

// A pane whose window refuses to be made.
class RefusingPane : public CView {
  DECLARE_DYNCREATE(RefusingPane)

 protected:
  afx_msg int OnCreate(LPCREATESTRUCTA) { return -1; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RefusingPane, CView)
BEGIN_MESSAGE_MAP(RefusingPane, CView)
  ON_WM_CREATE()
END_MESSAGE_MAP()

// Made by name, but not a window.
class NotAWindow : public CObject {
  DECLARE_DYNCREATE(NotAWindow)
};
IMPLEMENT_DYNCREATE(NotAWindow, CObject)

namespace {

constexpr int kFrameX = 40, kFrameY = 30;

class SplitterTest : public UserTest {
 protected:
  void TearDown() override {
    if (frame.m_hWnd) frame.DestroyWindow();
    AfxDeleteTempWindowMap();
    UserTest::TearDown();
  }
  // A borderless frame whose client area is width x height at (40, 30) on
  // the screen, holding the splitter as its view pane.
  void MakeSplitter(int rows, int cols, int width = 400, int height = 300) {
    RECT r{kFrameX, kFrameY, kFrameX + width, kFrameY + height};
    ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, r));
    ASSERT_TRUE(split.CreateStatic(&frame, rows, cols));
  }
  void Fill(SIZE size) {
    for (int r = 0; r < split.GetRowCount(); ++r)
      for (int c = 0; c < split.GetColumnCount(); ++c)
        ASSERT_TRUE(split.CreateView(r, c, RUNTIME_CLASS(ColourPane), size, nullptr));
    frame.RecalcLayout();
    Pump();
  }
  RECT PaneRect(int row, int col) {
    RECT r{};
    CWnd* pane = split.GetPane(row, col);
    if (!pane) return r;
    GetWindowRect(pane->m_hWnd, &r);
    MapWindowPoints(nullptr, split.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Presses at a client point of the splitter, moves by (dx, dy), releases.
  void Drag(int x, int y, int dx, int dy, bool release = true) {
    HeadlessMouseMove(kFrameX + x, kFrameY + y);
    HeadlessMouseDown(kFrameX + x, kFrameY + y);
    HeadlessMouseMove(kFrameX + x + dx / 2, kFrameY + y + dy / 2);
    HeadlessMouseMove(kFrameX + x + dx, kFrameY + y + dy);
    if (release) HeadlessMouseUp(kFrameX + x + dx, kFrameY + y + dy);
    Pump();
  }
  int ColumnWidth(int col) {
    int cur = 0, min = 0;
    split.GetColumnInfo(col, cur, min);
    return cur;
  }
  int RowHeight(int row) {
    int cur = 0, min = 0;
    split.GetRowInfo(row, cur, min);
    return cur;
  }

  CFrameWnd frame;
  CSplitterWnd split;
};

TEST_F(SplitterTest, GridCountsAreOneToSixteen) {
  struct Case {
    int rows, cols;
    bool made;
  } cases[] = {{1, 1, true}, {16, 16, true}, {0, 1, false}, {1, 0, false}, {17, 1, false}, {2, 17, false}};
  RECT r{0, 0, 200, 100};
  ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, r));
  for (const Case& c : cases) {
    CSplitterWnd s;
    EXPECT_EQ(s.CreateStatic(&frame, c.rows, c.cols) != FALSE, c.made) << c.rows << " x " << c.cols;
    if (c.made) {
      EXPECT_EQ(s.GetRowCount(), c.rows);
      EXPECT_EQ(s.GetColumnCount(), c.cols);
      EXPECT_EQ(s.GetDlgCtrlID(), int(AFX_IDW_PANE_FIRST));
      EXPECT_FALSE(s.CreateStatic(&frame, 1, 1));  // it has its window already
      s.DestroyWindow();
    }
  }
}

TEST_F(SplitterTest, PanesTakeTheIdOfTheirRowAndColumn) {
  MakeSplitter(2, 3);
  EXPECT_EQ(split.IdFromRowCol(0, 0), 0xE900);
  EXPECT_EQ(split.IdFromRowCol(1, 2), 0xE900 + 16 + 2);
  Fill(SIZE{50, 40});
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      CWnd* pane = split.GetPane(r, c);
      ASSERT_NE(pane, nullptr);
      EXPECT_TRUE(pane->IsKindOf(RUNTIME_CLASS(ColourPane)));
      EXPECT_EQ(pane->GetDlgCtrlID(), split.IdFromRowCol(r, c));
      EXPECT_EQ(GetParent(pane->m_hWnd), split.m_hWnd);
      int row = -1, col = -1;
      EXPECT_TRUE(split.IsChildPane(pane, &row, &col));
      EXPECT_EQ(row, r);
      EXPECT_EQ(col, c);
    }
  }
  EXPECT_EQ(split.GetPane(2, 0), nullptr);
  EXPECT_FALSE(split.IsChildPane(&frame, nullptr, nullptr));
}

TEST_F(SplitterTest, CreateViewRefusesWithoutLeavingAnything) {
  MakeSplitter(1, 2);
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(ColourPane), SIZE{120, 80}, nullptr));
  EXPECT_EQ(split.GetColumnIdeal(0), 120);
  EXPECT_EQ(split.GetRowIdeal(0), 80);
  CWnd* first = split.GetPane(0, 0);
  // A place taken, outside the grid, a class that is no window, a window
  // that refuses, no class: all refused, the first pane untouched (the
  // sanitizer build sees the objects that were made and not deleted).
  EXPECT_FALSE(split.CreateView(0, 0, RUNTIME_CLASS(ColourPane), SIZE{10, 10}, nullptr));
  EXPECT_FALSE(split.CreateView(1, 0, RUNTIME_CLASS(ColourPane), SIZE{10, 10}, nullptr));
  EXPECT_FALSE(split.CreateView(0, 2, RUNTIME_CLASS(ColourPane), SIZE{10, 10}, nullptr));
  EXPECT_FALSE(split.CreateView(0, 1, RUNTIME_CLASS(NotAWindow), SIZE{10, 10}, nullptr));
  EXPECT_FALSE(split.CreateView(0, 1, RUNTIME_CLASS(RefusingPane), SIZE{10, 10}, nullptr));
  EXPECT_FALSE(split.CreateView(0, 1, nullptr, SIZE{10, 10}, nullptr));
  EXPECT_EQ(split.GetPane(0, 1), nullptr);
  EXPECT_EQ(split.GetPane(0, 0), first);
  EXPECT_EQ(split.GetColumnIdeal(0), 120);
}

TEST_F(SplitterTest, AHugeInitialSizeIsLaidOutInsideTheSplitter) {
  MakeSplitter(1, 2, 400, 100);
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(ColourPane), SIZE{0x7FFFFFFF, 0x7FFFFFFF}, nullptr));
  ASSERT_TRUE(split.CreateView(0, 1, RUNTIME_CLASS(ColourPane), SIZE{-50, -50}, nullptr));
  EXPECT_EQ(split.GetColumnIdeal(1), 0);
  frame.RecalcLayout();
  EXPECT_EQ(ColumnWidth(0), 400);
  EXPECT_EQ(ColumnWidth(1), 0);
  RECT r = PaneRect(0, 0);
  EXPECT_EQ(r.right - r.left, 400);
  EXPECT_EQ(r.bottom - r.top, 100);
}

TEST_F(SplitterTest, LastColumnTakesWhatTheOthersAndTheBarsLeave) {
  // Three columns in 400 pixels, 6 pixels between panes (a bar of 4 with
  // 1 kept on either side).
  struct Case {
    int ideal0, min0, ideal1, min1;
    int cur0, cur1, cur2;
  } cases[] = {
      {100, 0, 100, 0, 100, 100, 188},  // 400 - 100 - 6 - 100 - 6
      {300, 0, 300, 0, 300, 94, 0},     // the second is cut to what is left
      {0, 20, 50, 0, 20, 50, 318},      // below its minimum: raised to it
      {500, 0, 10, 0, 400, 0, 0},       // the first takes all
  };
  MakeSplitter(1, 3, 400, 100);
  Fill(SIZE{10, 10});
  for (const Case& c : cases) {
    split.SetColumnInfo(0, c.ideal0, c.min0);
    split.SetColumnInfo(1, c.ideal1, c.min1);
    split.RecalcLayout();
    EXPECT_EQ(ColumnWidth(0), c.cur0) << c.ideal0 << "/" << c.ideal1;
    EXPECT_EQ(ColumnWidth(1), c.cur1) << c.ideal0 << "/" << c.ideal1;
    EXPECT_EQ(ColumnWidth(2), c.cur2) << c.ideal0 << "/" << c.ideal1;
    // The panes sit where the sizes say.
    RECT r2 = PaneRect(0, 2);
    EXPECT_EQ(r2.right - r2.left, c.cur2);
    if (c.cur1 > 0) {
      RECT r1 = PaneRect(0, 1);
      EXPECT_EQ(r1.left, c.cur0 + 6);
      EXPECT_EQ(r1.right - r1.left, c.cur1);
    }
  }
}

TEST_F(SplitterTest, BarsArePaintedInTheFaceColourAndPanesInTheirOwn) {
  MakeSplitter(2, 2, 300, 200);
  Fill(SIZE{100, 80});
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  // Columns 100 | 6 | 194, rows 80 | 6 | 114.
  EXPECT_EQ(PixelAt(split.m_hWnd, 50, 40), ColourPane::ColourOfId(split.IdFromRowCol(0, 0)));
  EXPECT_EQ(PixelAt(split.m_hWnd, 200, 40), ColourPane::ColourOfId(split.IdFromRowCol(0, 1)));
  EXPECT_EQ(PixelAt(split.m_hWnd, 50, 150), ColourPane::ColourOfId(split.IdFromRowCol(1, 0)));
  EXPECT_EQ(PixelAt(split.m_hWnd, 299, 199), ColourPane::ColourOfId(split.IdFromRowCol(1, 1)));
  for (int x : {100, 103, 105}) EXPECT_EQ(PixelAt(split.m_hWnd, x, 40), face) << x;
  for (int y : {80, 85}) EXPECT_EQ(PixelAt(split.m_hWnd, 50, y), face) << y;
  EXPECT_EQ(PixelAt(split.m_hWnd, 99, 40), ColourPane::ColourOfId(split.IdFromRowCol(0, 0)));
  EXPECT_EQ(PixelAt(split.m_hWnd, 106, 40), ColourPane::ColourOfId(split.IdFromRowCol(0, 1)));
}

TEST_F(SplitterTest, HitTestAndCursorsOfTheBars) {
  MakeSplitter(2, 2, 300, 200);
  Fill(SIZE{100, 80});
  struct Case {
    int x, y;
    int hit;
    LPCSTR cursor;
  } cases[] = {
      {50, 40, CSplitterWnd::kHitNone, nullptr},
      {102, 40, CSplitterWnd::kHitVBar + 0, IDC_SIZEWE},
      {50, 83, CSplitterWnd::kHitHBar + 0, IDC_SIZENS},
      {102, 83, CSplitterWnd::kHitCross, IDC_SIZEALL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split.HitTest(POINT{c.x, c.y}), c.hit) << c.x << "," << c.y;
    SetCursor(nullptr);
    HeadlessMouseMove(kFrameX + c.x, kFrameY + c.y);
    Pump();
    if (c.cursor)
      EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, c.cursor)) << c.x << "," << c.y;
    else
      EXPECT_NE(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
  }
}

TEST_F(SplitterTest, DraggingABarResizesThePanesBesideIt) {
  MakeSplitter(1, 3, 400, 100);
  Fill(SIZE{100, 100});
  ASSERT_EQ(ColumnWidth(0), 100);
  ASSERT_EQ(ColumnWidth(1), 100);
  // The bar right of column 1 starts at 206; 30 pixels to the left.
  Drag(208, 50, -30, 0);
  EXPECT_FALSE(split.IsTracking());
  EXPECT_EQ(ColumnWidth(0), 100);
  EXPECT_EQ(split.GetColumnIdeal(1), 70);
  EXPECT_EQ(ColumnWidth(1), 70);
  EXPECT_EQ(ColumnWidth(2), 400 - 100 - 6 - 70 - 6);
  RECT r2 = PaneRect(0, 2);
  EXPECT_EQ(r2.left, 100 + 6 + 70 + 6);
  EXPECT_EQ(GetCapture(), nullptr);
  // The panes were repainted where they now are, the bar too.
  EXPECT_EQ(PixelAt(split.m_hWnd, 190, 50), ColourPane::ColourOfId(split.IdFromRowCol(0, 2)));
  EXPECT_EQ(PixelAt(split.m_hWnd, 178, 50), GetSysColor(COLOR_3DFACE));
}

TEST_F(SplitterTest, DraggingPastTheColumnStartStopsThere) {
  MakeSplitter(1, 2, 400, 100);
  Fill(SIZE{100, 100});
  split.SetColumnInfo(0, 100, 15);
  split.RecalcLayout();
  Drag(102, 50, -300, 0);
  EXPECT_EQ(split.GetColumnIdeal(0), 15);  // 0 raised to the minimum
  EXPECT_EQ(ColumnWidth(0), 15);
  // And to the right it stops where the bar still fits.
  Drag(17, 50, 1000, 0);
  EXPECT_EQ(ColumnWidth(0), 400 - 6);
  EXPECT_EQ(ColumnWidth(1), 0);
}

TEST_F(SplitterTest, DraggingTheCrossingMovesBothBars) {
  MakeSplitter(2, 2, 300, 200);
  Fill(SIZE{100, 80});
  Drag(102, 83, 20, -10);
  EXPECT_EQ(ColumnWidth(0), 120);
  EXPECT_EQ(RowHeight(0), 70);
}

TEST_F(SplitterTest, TheTrackerIsInvertedWhileDraggingAndEscLeavesEverything) {
  MakeSplitter(1, 2, 400, 100);
  Fill(SIZE{100, 100});
  const COLORREF right = ColourPane::ColourOfId(split.IdFromRowCol(0, 1));
  const COLORREF inverted = RGB(255 - GetRValue(right), 255 - GetGValue(right), 255 - GetBValue(right));
  HWND focusBefore = GetFocus();
  Drag(102, 50, 50, 0, /*release=*/false);
  ASSERT_TRUE(split.IsTracking());
  EXPECT_EQ(GetCapture(), split.m_hWnd);
  // The tracker lies over the right pane now (x 150..155), inverted.
  EXPECT_EQ(PixelAt(split.m_hWnd, 152, 50), inverted);
  EXPECT_EQ(PixelAt(split.m_hWnd, 160, 50), right);
  HeadlessKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(split.IsTracking());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), focusBefore);
  EXPECT_EQ(ColumnWidth(0), 100);
  EXPECT_EQ(PixelAt(split.m_hWnd, 152, 50), right);  // the tracker is gone
  // Releasing afterwards changes nothing either.
  HeadlessMouseUp(kFrameX + 152, kFrameY + 50);
  Pump();
  EXPECT_EQ(ColumnWidth(0), 100);
}

TEST_F(SplitterTest, LosingTheMouseEndsTheDragUnchanged) {
  MakeSplitter(1, 2, 400, 100);
  Fill(SIZE{100, 100});
  Drag(102, 50, 50, 0, /*release=*/false);
  ASSERT_TRUE(split.IsTracking());
  SetCapture(frame.m_hWnd);
  EXPECT_FALSE(split.IsTracking());
  ReleaseCapture();
  EXPECT_EQ(ColumnWidth(0), 100);
  EXPECT_EQ(PixelAt(split.m_hWnd, 152, 50), ColourPane::ColourOfId(split.IdFromRowCol(0, 1)));
}

TEST_F(SplitterTest, TheSplitterFollowsItsFramesSize) {
  MakeSplitter(1, 2, 400, 100);
  Fill(SIZE{100, 100});
  frame.SetWindowPos(nullptr, 0, 0, 500, 120, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(ColumnWidth(0), 100);
  EXPECT_EQ(ColumnWidth(1), 500 - 106);
  EXPECT_EQ(RowHeight(0), 120);
}

}  // namespace
