// The dock layout: bars back in their saved rows and order after bars.cfg,
// floating bars at their points, bars that run off a side wrapped to a new
// row (never one already at the side's start), a relayout inside one, and
// the anchored bars.
#include "suite/ui/docklayout.h"

#include "platform/mfc/ctlbar.h"
#include "suite/ui/barscfg.h"
#include "suite/ui/floatframe.h"
#include "tests/suite/ui/toolbar/toolfixture.h"

namespace {

const std::vector<UINT> kThree = {32001, 32002, 32003};

class DockLayoutTest : public ToolbarTest {
 protected:
  void TearDown() override {
    ToolbarClearAnchorBar(frame);
    ToolbarTest::TearDown();
  }
  // A shown bar docked on a side at a client point of its dock bar.
  WHalvoToolBar* Docked(UINT id, int side, int x, int y) {
    WHalvoToolBar* bar = MakeBar(id, kThree);
    frame->ShowControlBar(bar, TRUE, FALSE);
    DockAt(bar, side, x, y);
    return bar;
  }
  void DockAt(WHalvoToolBar* bar, int side, int x, int y) {
    CWnd* dock = ToolbarDockBarOf(frame, side);
    frame->RecalcLayout();
    POINT p{x, y};
    ClientToScreen(dock->m_hWnd, &p);
    RECT r{p.x, p.y, p.x + 10, p.y + 10};
    ToolbarDockBar(frame, bar, ToolbarDockBarIdOfSide(side), &r);
    frame->RecalcLayout();
  }
  // The rows of a side's dock bar, as bar ids.
  std::vector<std::vector<UINT>> Rows(int side) {
    auto* dock = static_cast<CDockBar*>(ToolbarDockBarOf(frame, side));
    std::vector<std::vector<UINT>> out;
    for (const auto& row : dock->GetRows()) {
      out.emplace_back();
      for (CControlBar* b : row) out.back().push_back(static_cast<WHalvoToolBar*>(b)->GetBarId());
    }
    return out;
  }
  void Resize(int cx, int cy) { SetWindowPos(frame->m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER); }
};

using RowIds = std::vector<std::vector<UINT>>;

TEST_F(DockLayoutTest, LoadedBarsComeBackInTheirRowsAndOrderWhateverTheirCreationOrder) {
  // Created: the second row's bar first, then the right one of the first
  // row, then its left one, and one that floats.
  struct Loaded {
    UINT id;
    UINT dockBarId;
    RECT rect;
  } loaded[] = {
      {3, TB_DOCK_TOP, {0, 34, 92, 72}},
      {2, TB_DOCK_TOP, {200, -2, 292, 36}},
      {1, TB_DOCK_TOP, {0, -2, 92, 36}},
      {4, TB_DOCK_FLOAT, {40, 34, 132, 72}},
  };
  ToolbarMakeBarList(frame, nullptr);
  for (const Loaded& l : loaded) {
    WHalvoToolBar* bar = MakeBar(l.id, kThree);
    frame->ShowControlBar(bar, TRUE, FALSE);
    bar->m_nLoadedDockBarId = l.dockBarId;
    bar->m_rcLoadedDocked = l.rect;
    bar->m_nLoadedPrevSide = TB_SIDE_BOTTOM;
    bar->m_ptLoadedFloat = POINT{300, 250};
  }
  ToolbarApplyLoadedLayout(frame);
  EXPECT_EQ(Rows(TB_SIDE_TOP), (RowIds{{1, 2}, {3}}));
  WHalvoToolBar* right = ToolbarFindBarById(2, frame);
  EXPECT_EQ(right->DockedRectInDockBar().left, 200);
  WHalvoToolBar* floating = ToolbarFindBarById(4, frame);
  ASSERT_TRUE(floating->IsFloatingBar());
  RECT f;
  GetWindowRect(floating->FloatingFrameWindow(), &f);
  EXPECT_EQ(f.left, 300);
  EXPECT_EQ(f.top, 250);
  // Its return to the dock uses the loaded rectangle and side.
  EXPECT_EQ(floating->m_rcDocked.left, 40);
  EXPECT_EQ(floating->m_rcDocked.top, 34);
  EXPECT_EQ(floating->m_nPrevDockSide, TB_SIDE_BOTTOM);
}

TEST_F(DockLayoutTest, ABarSavedFloatingComesBackThereAndItsCaptionDocksItWhereItWas) {
  ToolbarMakeBarList(frame, nullptr);
  Docked(1, TB_SIDE_TOP, 0, 0);
  WHalvoToolBar* bar = Docked(2, TB_SIDE_TOP, 200, 0);
  bar->m_ptFloat = POINT{300, 250};
  bar->RestorePos();  // floats it at its floating point
  ASSERT_TRUE(bar->IsFloatingBar());
  ASSERT_TRUE(BarsCfgWrite(frame));
  ToolbarDestroyBars(frame);
  Pump();
  ASSERT_TRUE(BarsCfgRead(frame, nullptr));
  ToolbarSaveRestoreVisibility(0, frame);
  bar = ToolbarFindBarById(2, frame);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsFloatingBar());
  HWND f = bar->FloatingFrameWindow();
  RECT w;
  GetWindowRect(f, &w);
  EXPECT_EQ(w.left, 300);
  EXPECT_EQ(w.top, 250);
  SendMessageA(f, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(w.left + 10, w.top + 8));
  Pump();
  ASSERT_FALSE(bar->IsFloatingBar());
  EXPECT_EQ(bar->m_nDockSide, TB_SIDE_TOP);
  EXPECT_EQ(bar->DockedRectInDockBar().left, 200);
  EXPECT_EQ(Rows(TB_SIDE_TOP), (RowIds{{1, 2}}));
}

TEST_F(DockLayoutTest, ABarWithLessThanTwentyPixelsInsideTheSideMovesToANewRow) {
  struct Case {
    int side;
    int frameWidth, frameHeight;
    bool wraps;
  } cases[] = {
      {TB_SIDE_TOP, 330, 600, false},  // 300 + 20 still inside 330
      {TB_SIDE_TOP, 310, 600, true},
      {TB_SIDE_LEFT, 800, 330, false},
      {TB_SIDE_LEFT, 800, 310, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.side << " " << c.frameWidth << "x" << c.frameHeight);
    Resize(800, 600);
    ToolbarDestroyBars(frame);
    ToolbarMakeBarList(frame, nullptr);
    const bool top = c.side == TB_SIDE_TOP;
    WHalvoToolBar* a = Docked(1, c.side, 0, 0);
    WHalvoToolBar* b = Docked(2, c.side, top ? 300 : 0, top ? 0 : 300);
    ASSERT_EQ(Rows(c.side), (RowIds{{1, 2}}));
    // The frame's new size lays the docks out again.
    Resize(c.frameWidth, c.frameHeight);
    if (!c.wraps) {
      EXPECT_EQ(Rows(c.side), (RowIds{{1, 2}}));
      continue;
    }
    EXPECT_EQ(Rows(c.side), (RowIds{{1}, {2}}));
    RECT r = b->DockedRectInDockBar();
    RECT ra = a->DockedRectInDockBar();
    // At the start of the side, overlapping the row above by 2 pixels.
    const int thickness = top ? ra.bottom - ra.top : ra.right - ra.left;
    EXPECT_EQ(top ? r.left : r.top, -2);
    EXPECT_EQ(top ? r.top : r.left, (top ? ra.top : ra.left) + thickness - 2);
  }
}

// A bar that counts how often the dock layout moves it.
class CountingBar : public WHalvoToolBar {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_WINDOWPOSCHANGED && ToolbarRelayoutRunning() &&
        !(reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_NOMOVE))
      ++moves;
    return WHalvoToolBar::WindowProc(message, wParam, lParam);
  }
  int moves = 0;
};

TEST_F(DockLayoutTest, ASideNarrowerThanABarNeverWrapsABarAtItsStart) {
  ToolbarMakeBarList(frame, nullptr);
  CountingBar* bars[2];
  for (int i = 0; i < 2; ++i) {
    bars[i] = new CountingBar;
    ASSERT_TRUE(bars[i]->Create(frame, UINT(i + 1), TB_BAR_STYLE, TB_BAR_CONTROL_ID));
    bars[i]->EnableDocking(CBRS_ALIGN_ANY);
    bars[i]->SetItems(kThree.data(), int(kThree.size()));
    frame->ShowControlBar(bars[i], TRUE, FALSE);
    DockAt(bars[i], TB_SIDE_TOP, i * 30, 0);
  }
  // 10 pixels: every bar passes left + 20, the one at the start too.  Only
  // the second moves, once, to the start of a new row; the first stays.
  Resize(10, 600);
  EXPECT_EQ(Rows(TB_SIDE_TOP), (RowIds{{1}, {2}}));
  EXPECT_EQ(bars[0]->moves, 0);
  EXPECT_EQ(bars[1]->moves, 1);
  ToolbarRelayoutDocks(frame);
  EXPECT_EQ(Rows(TB_SIDE_TOP), (RowIds{{1}, {2}}));
  EXPECT_EQ(bars[0]->moves + bars[1]->moves, 1);
}

TEST_F(DockLayoutTest, RefittingAHiddenOrEmptySideChangesNothing) {
  ToolbarMakeBarList(frame, nullptr);
  WHalvoToolBar* a = Docked(1, TB_SIDE_TOP, 0, 0);
  Docked(2, TB_SIDE_TOP, 300, 0);
  // Hidden, the bars leave the side without a size: nothing is wrapped.
  frame->ShowControlBar(a, FALSE, FALSE);
  frame->ShowControlBar(ToolbarFindBarById(2, frame), FALSE, FALSE);
  Resize(200, 600);
  EXPECT_EQ(Rows(TB_SIDE_TOP), (RowIds{{1, 2}}));
}

// A bar that lays the docks out again from inside the layout that moves it.
class ReenteringBar : public WHalvoToolBar {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_WINDOWPOSCHANGED && ToolbarRelayoutRunning() && watch && !seen) {
      seen = true;
      before = watch->DockedRectInDockBar();
      ToolbarRelayoutDocks(m_pOwnerFrame);
      after = watch->DockedRectInDockBar();
    }
    return WHalvoToolBar::WindowProc(message, wParam, lParam);
  }
  WHalvoToolBar* watch = nullptr;
  bool seen = false;
  RECT before{}, after{};
};

TEST_F(DockLayoutTest, ARelayoutInsideOneReturnsAtOnce) {
  ToolbarMakeBarList(frame, nullptr);
  Docked(1, TB_SIDE_TOP, 0, 0);
  WHalvoToolBar* b = Docked(2, TB_SIDE_TOP, 250, 0);
  auto* c = new ReenteringBar;
  ASSERT_TRUE(c->Create(frame, 3, TB_BAR_STYLE, TB_BAR_CONTROL_ID));
  c->EnableDocking(CBRS_ALIGN_ANY);
  c->SetItems(kThree.data(), int(kThree.size()));
  frame->ShowControlBar(c, TRUE, FALSE);
  DockAt(c, TB_SIDE_TOP, 400, 0);
  ASSERT_EQ(Rows(TB_SIDE_TOP), (RowIds{{1, 2, 3}}));
  c->watch = b;
  // Both 2 and 3 run off; 3, the last, is wrapped first, and the layout it
  // asks for while it moves must leave 2 to the running one.
  Resize(260, 600);
  ASSERT_TRUE(c->seen);
  EXPECT_EQ(c->after.left, c->before.left);
  EXPECT_EQ(c->after.top, c->before.top);
  EXPECT_FALSE(ToolbarRelayoutRunning());
  // The running layout still wrapped both into the new row (2 asks for its
  // start, where 3 already stands, and is pushed along behind it).
  EXPECT_EQ(Rows(TB_SIDE_TOP), (RowIds{{1}, {3, 2}}));
}

TEST_F(DockLayoutTest, TheAnchoredBarIsFoundOnItsSideAndOtherBarsKeepClearOfIt) {
  struct Case {
    int side;
    int dx, dy;  // a rectangle overlapping the anchor by this offset
  } cases[] = {{TB_SIDE_TOP, 10, 5}, {TB_SIDE_BOTTOM, 10, -5}, {TB_SIDE_LEFT, 5, 10}, {TB_SIDE_RIGHT, -5, 10}};
  ToolbarMakeBarList(frame, nullptr);
  WHalvoToolBar* anchor = Docked(1, TB_SIDE_TOP, 0, 0);
  WHalvoToolBar* other = MakeBar(2, kThree);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    DockAt(anchor, c.side, 0, 0);
    ToolbarSetAnchorBar(anchor);
    const UINT id = ToolbarDockBarIdOfSide(c.side);
    EXPECT_EQ(ToolbarAnchorBarAt(frame, id), anchor);
    EXPECT_EQ(ToolbarAnchorBarOnSide(frame, c.side), anchor);
    EXPECT_EQ(ToolbarAnchorBarAt(frame, c.side == TB_SIDE_TOP ? TB_DOCK_BOTTOM : TB_DOCK_TOP), nullptr);
    RECT a;
    GetWindowRect(anchor->m_hWnd, &a);
    RECT r = a;
    OffsetRect(&r, c.dx, c.dy);
    const RECT given = r;
    other->AvoidAnchorBar(&r, id);
    EXPECT_EQ(r.right - r.left, given.right - given.left);
    EXPECT_EQ(r.bottom - r.top, given.bottom - given.top);
    if (c.side == TB_SIDE_TOP) EXPECT_EQ(r.top, a.bottom);
    if (c.side == TB_SIDE_BOTTOM) EXPECT_EQ(r.bottom, a.top);
    if (c.side == TB_SIDE_LEFT) EXPECT_EQ(r.left, a.right);
    if (c.side == TB_SIDE_RIGHT) EXPECT_EQ(r.right, a.left);
    // A rectangle clear of it, or on another dock bar, stays.
    RECT clear{a.right + 50, a.bottom + 50, a.right + 60, a.bottom + 60};
    RECT kept = clear;
    other->AvoidAnchorBar(&kept, id);
    EXPECT_TRUE(EqualRect(&kept, &clear));
  }
  // A hidden anchored bar counts as none.
  frame->ShowControlBar(anchor, FALSE, FALSE);
  EXPECT_EQ(ToolbarAnchorBarOnSide(frame, TB_SIDE_RIGHT), nullptr);
}

}  // namespace
