// Frame docking: dock bars and their rows, floating frames, delayed
// showing, print preview, the idle update of bars, status prompts and the
// reflection of a bar's notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/ctlbar.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/miniframe.h"
#include "platform/user/wincalls.h"
#include "tests/platform/user/fixture.h"

namespace {

// A bar of a fixed length and thickness that records its idle updates.
class TestBar : public CControlBar {
 public:
  TestBar(int length, int thickness) : m_length(length), m_thickness(thickness) {}
  int m_length, m_thickness;
  std::vector<std::pair<CFrameWnd*, BOOL>> updates;

  BOOL Make(CFrameWnd* frame, BOOL visible = TRUE) {
    RECT none{0, 0, 0, 0};
    EnableDocking(CBRS_ALIGN_ANY);
    return CWnd::Create(AFX_WNDCONTROLBAR, "bar", WS_CHILD | (visible ? WS_VISIBLE : 0), none, frame,
                        AFX_IDW_TOOLBAR);
  }
  CSize CalcFixedLayout(BOOL, BOOL bHorz) override {
    return bHorz ? CSize(m_length, m_thickness) : CSize(m_thickness, m_length);
  }
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL flag) override { updates.push_back({pTarget, flag}); }
};

RECT RectIn(HWND hwnd, HWND in) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

::testing::AssertionResult SameRect(const RECT& got, const RECT& want) {
  if (got.left == want.left && got.top == want.top && got.right == want.right && got.bottom == want.bottom)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got {" << got.left << ", " << got.top << ", " << got.right << ", "
                                       << got.bottom << "} want {" << want.left << ", " << want.top << ", "
                                       << want.right << ", " << want.bottom << "}";
}

class DockingTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    RECT r{40, 30, 440, 330};
    ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, r));
    RECT none{0, 0, 0, 0};
    ASSERT_TRUE(pane.Create("Rec", "", WS_CHILD | WS_VISIBLE, none, &frame, AFX_IDW_PANE_FIRST));
    frame.EnableDocking(CBRS_ALIGN_ANY);
  }
  void TearDown() override {
    if (frame.m_hWnd) frame.DestroyWindow();
    AfxDeleteTempWindowMap();
    UserTest::TearDown();
  }
  CDockBar* Dock(UINT id) { return static_cast<CDockBar*>(frame.GetControlBar(id)); }
  // Docks at a rectangle given in the dock bar's client coordinates.
  void DockAt(CControlBar* bar, UINT id, int left, int top) {
    CDockBar* dock = Dock(id);
    RECT r{left, top, left + 10, top + 10};
    MapWindowPoints(dock->m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    frame.DockControlBar(bar, id, &r);
  }
  static HWND FloatingFrameOf(CControlBar* bar) {
    return bar->m_pDockBar ? GetParent(bar->m_pDockBar->m_hWnd) : nullptr;
  }
  CFrameWnd frame;
  CWnd pane;
};

TEST_F(DockingTest, EnableDockingMakesOneDockBarPerSideInTheBarList) {
  const UINT ids[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT};
  const DWORD aligns[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};
  for (int i = 0; i < 4; ++i) {
    CControlBar* bar = frame.GetControlBar(ids[i]);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsDockBar());
    EXPECT_EQ(bar->m_dwStyle & CBRS_ALIGN_ANY, aligns[i]);
    EXPECT_EQ(GetParent(bar->m_hWnd), frame.m_hWnd);
  }
  // A second call makes no second set.
  frame.EnableDocking(CBRS_ALIGN_ANY);
  EXPECT_EQ(frame.m_listControlBars.size(), 4u);
}

TEST_F(DockingTest, ADockedBarTakesItsRowAndThePaneGetsTheRest) {
  TestBar bar(120, 30);
  ASSERT_TRUE(bar.Make(&frame));
  frame.DockControlBar(&bar);
  frame.RecalcLayout();
  CDockBar* top = Dock(AFX_IDW_DOCKBAR_TOP);
  EXPECT_EQ(bar.m_pDockBar, top);
  EXPECT_EQ(GetParent(bar.m_hWnd), top->m_hWnd);
  EXPECT_EQ(bar.m_dwStyle & CBRS_ALIGN_ANY, DWORD(CBRS_ALIGN_TOP));
  // The first row and bar start 2 pixels out: the dock bar is 28 high.
  EXPECT_TRUE(SameRect(RectIn(bar.m_hWnd, top->m_hWnd), {-2, -2, 118, 28}));
  EXPECT_TRUE(SameRect(RectIn(top->m_hWnd, frame.m_hWnd), {0, 0, 400, 28}));
  EXPECT_TRUE(SameRect(RectIn(pane.m_hWnd, frame.m_hWnd), {0, 28, 400, 300}));
  // On the left side the bar turns: the dock bar is as wide as the bar is thick.
  frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
  frame.RecalcLayout();
  CDockBar* left = Dock(AFX_IDW_DOCKBAR_LEFT);
  EXPECT_EQ(bar.m_dwStyle & CBRS_ALIGN_ANY, DWORD(CBRS_ALIGN_LEFT));
  EXPECT_TRUE(SameRect(RectIn(bar.m_hWnd, left->m_hWnd), {-2, -2, 28, 118}));
  EXPECT_TRUE(SameRect(RectIn(left->m_hWnd, frame.m_hWnd), {0, 0, 28, 300}));
  EXPECT_EQ(top->GetDockedCount(), 0);
  EXPECT_TRUE(SameRect(RectIn(pane.m_hWnd, frame.m_hWnd), {28, 0, 400, 300}));
}

TEST_F(DockingTest, TheRectangleChoosesTheRowAndThePlaceInIt) {
  TestBar a(100, 30), b(80, 30), c(60, 30);
  ASSERT_TRUE(a.Make(&frame) && b.Make(&frame) && c.Make(&frame));
  CDockBar* top = Dock(AFX_IDW_DOCKBAR_TOP);
  // Docked right to left in one row: the row keeps the order of the left edges.
  DockAt(&b, AFX_IDW_DOCKBAR_TOP, 200, -2);
  DockAt(&a, AFX_IDW_DOCKBAR_TOP, -2, -2);
  auto rows = top->GetRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<CControlBar*>{&a, &b}));
  EXPECT_EQ(RectIn(b.m_hWnd, top->m_hWnd).left, 200);
  // A top at the row's top + thickness - 2 starts a new row there.
  DockAt(&c, AFX_IDW_DOCKBAR_TOP, -2, -2 + 30 - 2);
  rows = top->GetRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (std::vector<CControlBar*>{&c}));
  EXPECT_TRUE(SameRect(RectIn(c.m_hWnd, top->m_hWnd), {-2, 26, 58, 56}));
  frame.RecalcLayout();
  EXPECT_EQ(RectIn(top->m_hWnd, frame.m_hWnd).bottom, 56);
  // A bar put over another in its row is pushed along behind it.
  DockAt(&c, AFX_IDW_DOCKBAR_TOP, 50, -2);
  rows = top->GetRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<CControlBar*>{&a, &c, &b}));
  EXPECT_EQ(RectIn(c.m_hWnd, top->m_hWnd).left, 96);  // a ends at 98, overlapping 2
  EXPECT_EQ(RectIn(b.m_hWnd, top->m_hWnd).left, 200);
  // Without a rectangle a bar gets a row of its own at the end.
  frame.DockControlBar(&a, AFX_IDW_DOCKBAR_TOP);
  rows = top->GetRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (std::vector<CControlBar*>{&a}));
}

TEST_F(DockingTest, FloatingMakesOneFrameThatMovesAndGoesWhenTheBarDocksAgain) {
  TestBar bar(90, 26);
  ASSERT_TRUE(bar.Make(&frame));
  frame.DockControlBar(&bar);
  frame.FloatControlBar(&bar, CPoint(300, 200));
  ASSERT_TRUE(bar.IsFloating());
  EXPECT_TRUE(bar.m_dwStyle & CBRS_FLOATING);
  HWND floating = FloatingFrameOf(&bar);
  CWnd* object = CWnd::FromHandlePermanent(floating);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
  EXPECT_EQ(GetWindow(floating, GW_OWNER), frame.m_hWnd);
  EXPECT_TRUE(IsWindowVisible(floating));
  RECT wr, cr;
  GetWindowRect(floating, &wr);
  GetClientRect(floating, &cr);
  EXPECT_EQ(wr.left, 300);
  EXPECT_EQ(wr.top, 200);
  EXPECT_EQ(cr.right, 90);
  EXPECT_EQ(cr.bottom, 26);
  EXPECT_EQ(bar.GetDockingFrame(), object);
  EXPECT_EQ(Dock(AFX_IDW_DOCKBAR_TOP)->GetDockedCount(), 0);

  // Alone in its frame: floating again only moves that frame.
  frame.FloatControlBar(&bar, CPoint(320, 210), CBRS_ALIGN_TOP);
  EXPECT_EQ(FloatingFrameOf(&bar), floating);
  GetWindowRect(floating, &wr);
  EXPECT_EQ(wr.left, 320);
  EXPECT_EQ(wr.top, 210);

  frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_BOTTOM);
  EXPECT_EQ(bar.m_pDockBar, Dock(AFX_IDW_DOCKBAR_BOTTOM));
  EXPECT_FALSE(bar.IsFloating());
  EXPECT_FALSE(IsWindow(floating));
  // The floating dock bar left the frame's list with its frame.
  EXPECT_EQ(frame.m_listControlBars.size(), 5u);
}

TEST_F(DockingTest, AFloatingFrameShowsExactlyWhileItsBarDoes) {
  TestBar bar(90, 26);
  ASSERT_TRUE(bar.Make(&frame));
  frame.FloatControlBar(&bar, CPoint(300, 200));
  HWND floating = FloatingFrameOf(&bar);
  frame.ShowControlBar(&bar, FALSE, FALSE);
  EXPECT_FALSE(IsWindowVisible(floating));
  EXPECT_FALSE(bar.IsVisible());
  frame.ShowControlBar(&bar, TRUE, FALSE);
  EXPECT_TRUE(IsWindowVisible(floating));
  // Closing the floating frame hides the bar, not destroys it.
  SendMessageA(floating, WM_CLOSE, 0, 0);
  ASSERT_TRUE(IsWindow(floating));
  EXPECT_FALSE(IsWindowVisible(floating));
  EXPECT_FALSE(bar.IsVisible());
}

// A floating frame that docks its bar back from inside its own handler,
// as a double click on a caption does.
class DockBackFrame : public CMiniDockFrameWnd {
  DECLARE_DYNCREATE(DockBackFrame)

 public:
  static CControlBar* s_bar;

 protected:
  afx_msg void OnNcLButtonDblClk(UINT, CPoint) {
    s_bar->m_pDockSite->DockControlBar(s_bar, AFX_IDW_DOCKBAR_TOP);
    // The frame object is still usable here: its window goes later.
    EXPECT_FALSE(IsWindowVisible());
    m_wndDockBar.GetDockedCount();
  }
  DECLARE_MESSAGE_MAP()
};
CControlBar* DockBackFrame::s_bar = nullptr;
IMPLEMENT_DYNCREATE(DockBackFrame, CMiniDockFrameWnd)
BEGIN_MESSAGE_MAP(DockBackFrame, CMiniDockFrameWnd)
  ON_WM_NCLBUTTONDBLCLK()
END_MESSAGE_MAP()

TEST_F(DockingTest, AFrameEmptiedInsideItsOwnHandlerGoesAfterTheHandler) {
  TestBar bar(90, 26);
  ASSERT_TRUE(bar.Make(&frame));
  frame.m_pFloatingFrameClass = RUNTIME_CLASS(DockBackFrame);
  frame.FloatControlBar(&bar, CPoint(300, 200));
  HWND floating = FloatingFrameOf(&bar);
  ASSERT_TRUE(CWnd::FromHandlePermanent(floating)->IsKindOf(RUNTIME_CLASS(DockBackFrame)));
  DockBackFrame::s_bar = &bar;
  SendMessageA(floating, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(310, 205));
  EXPECT_EQ(bar.m_pDockBar, Dock(AFX_IDW_DOCKBAR_TOP));
  EXPECT_TRUE(IsWindow(floating));
  Pump();
  EXPECT_FALSE(IsWindow(floating));
}

TEST_F(DockingTest, AFloatingFrameClassThatIsNoDockFrameIsAMemoryFailure) {
  TestBar bar(90, 26);
  ASSERT_TRUE(bar.Make(&frame));
  frame.m_pFloatingFrameClass = RUNTIME_CLASS(CMiniFrameWnd);
  bool thrown = false;
  try {
    frame.FloatControlBar(&bar, CPoint(300, 200));
  } catch (CMemoryException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  EXPECT_FALSE(bar.IsFloating());
}

TEST_F(DockingTest, DelayedShowingWaitsForTheNextLayout) {
  TestBar bar(120, 30);
  ASSERT_TRUE(bar.Make(&frame));
  frame.DockControlBar(&bar);
  frame.RecalcLayout();
  frame.ShowControlBar(&bar, FALSE, TRUE);
  EXPECT_FALSE(bar.IsVisible());                    // as it will be
  EXPECT_TRUE(bar.GetStyle() & WS_VISIBLE);         // not yet done
  EXPECT_TRUE(frame.IsLayoutPending());
  frame.SendIdleUpdate();
  EXPECT_FALSE(bar.GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(frame.IsLayoutPending());
  EXPECT_EQ(RectIn(Dock(AFX_IDW_DOCKBAR_TOP)->m_hWnd, frame.m_hWnd).bottom, 0);
  EXPECT_TRUE(SameRect(RectIn(pane.m_hWnd, frame.m_hWnd), {0, 0, 400, 300}));
  // A show and a hide before the layout cancel out.
  frame.ShowControlBar(&bar, TRUE, TRUE);
  frame.ShowControlBar(&bar, FALSE, TRUE);
  frame.RecalcLayout();
  EXPECT_FALSE(bar.GetStyle() & WS_VISIBLE);
}

TEST_F(DockingTest, PrintPreviewHidesEveryBarAndGivesBackWhatWasVisible) {
  TestBar docked(120, 30), hidden(80, 30), floating(60, 20);
  ASSERT_TRUE(docked.Make(&frame) && hidden.Make(&frame, FALSE) && floating.Make(&frame));
  frame.DockControlBar(&docked);
  frame.DockControlBar(&hidden);
  frame.FloatControlBar(&floating, CPoint(300, 200));
  frame.RecalcLayout();
  HWND floatFrame = FloatingFrameOf(&floating);

  frame.OnSetPreviewMode(TRUE, nullptr);
  EXPECT_TRUE(frame.IsInPreviewMode());
  for (TestBar* b : {&docked, &hidden, &floating}) EXPECT_FALSE(b->GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(IsWindowVisible(floatFrame));
  EXPECT_TRUE(SameRect(RectIn(pane.m_hWnd, frame.m_hWnd), {0, 0, 400, 300}));

  frame.OnSetPreviewMode(FALSE, nullptr);
  EXPECT_TRUE(docked.GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(hidden.GetStyle() & WS_VISIBLE);
  EXPECT_TRUE(floating.GetStyle() & WS_VISIBLE);
  EXPECT_TRUE(IsWindowVisible(floatFrame));
  EXPECT_TRUE(SameRect(RectIn(pane.m_hWnd, frame.m_hWnd), {0, 28, 400, 300}));
  // Each bar is marked once only: a second round gives the same answer.
  frame.OnSetPreviewMode(TRUE, nullptr);
  frame.OnSetPreviewMode(FALSE, nullptr);
  EXPECT_TRUE(docked.GetStyle() & WS_VISIBLE);
  EXPECT_FALSE(hidden.GetStyle() & WS_VISIBLE);
}

TEST_F(DockingTest, TheIdleUpdateReachesEveryVisibleBarFloatingOnesToo) {
  TestBar docked(120, 30), hidden(80, 30), floating(60, 20);
  ASSERT_TRUE(docked.Make(&frame) && hidden.Make(&frame, FALSE) && floating.Make(&frame));
  frame.DockControlBar(&docked);
  frame.DockControlBar(&hidden);
  frame.FloatControlBar(&floating, CPoint(300, 200));
  frame.SendIdleUpdate(TRUE);
  frame.SendIdleUpdate(FALSE);
  using Calls = std::vector<std::pair<CFrameWnd*, BOOL>>;
  EXPECT_EQ(docked.updates, (Calls{{&frame, TRUE}, {&frame, FALSE}}));
  EXPECT_EQ(floating.updates, (Calls{{&frame, TRUE}, {&frame, FALSE}}));
  EXPECT_TRUE(hidden.updates.empty());
}

TEST_F(DockingTest, DestroyingTheFrameTakesItsFloatingFramesAlong) {
  TestBar a(60, 20), b(70, 20);
  ASSERT_TRUE(a.Make(&frame) && b.Make(&frame));
  frame.FloatControlBar(&a, CPoint(300, 200));
  frame.FloatControlBar(&b, CPoint(100, 200));
  HWND fa = FloatingFrameOf(&a), fb = FloatingFrameOf(&b);
  ASSERT_NE(fa, fb);
  frame.DestroyWindow();
  EXPECT_FALSE(IsWindow(fa));
  EXPECT_FALSE(IsWindow(fb));
  EXPECT_EQ(a.m_hWnd, nullptr);
  EXPECT_EQ(a.m_pDockBar, nullptr);
  EXPECT_EQ(a.m_pDockSite, nullptr);
}

TEST_F(DockingTest, StatusPromptsReachTheStatusBarAndAreKept) {
  CWnd status;
  RECT none{0, 0, 100, 20};
  ASSERT_TRUE(status.Create("Rec", "", WS_CHILD | WS_VISIBLE, none, &frame, AFX_IDW_STATUS_BAR));
  frame.SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>("Moves the selection"));
  char text[64] = {};
  status.GetWindowText(text, sizeof text);
  EXPECT_STREQ(text, "Moves the selection");
  EXPECT_STREQ(frame.GetLastMessageText(), "Moves the selection");
  EXPECT_EQ(frame.GetLastMessageID(), 0u);
  // The idle text by its id (built in when the resources have none).
  frame.SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
  EXPECT_STREQ(frame.GetLastMessageText(), "Ready");
  EXPECT_EQ(frame.GetLastMessageID(), AFX_IDS_IDLEMESSAGE);
}

// A bar that fills in the tip texts of its notifications.
class TipBar : public TestBar {
 public:
  TipBar() : TestBar(50, 20) {}
  BOOL OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) override {
    auto* tt = reinterpret_cast<TOOLTIPTEXTA*>(lParam);
    if (message != WM_NOTIFY || tt->hdr.code != TTN_NEEDTEXTA) return FALSE;
    strcpy(tt->szText, "Tip of the bar");
    *pResult = 7;
    return TRUE;
  }
};

TEST_F(DockingTest, TheOwnerPassesABarsNotificationBackToTheBar) {
  TipBar bar;
  ASSERT_TRUE(bar.Make(&frame));
  TOOLTIPTEXTA tt{};
  tt.hdr.hwndFrom = bar.m_hWnd;
  tt.hdr.idFrom = 12;
  tt.hdr.code = TTN_NEEDTEXTA;
  EXPECT_EQ(frame.SendMessage(WM_NOTIFY, 12, reinterpret_cast<LPARAM>(&tt)), 7);
  EXPECT_STREQ(tt.szText, "Tip of the bar");
  // A bar's own commands go to its owner (the dock site).
  EXPECT_EQ(bar.GetBarOwner(), &frame);
}

TEST_F(DockingTest, TheTipLockIsReentrantAndTheTipWindowFitsItsText) {
  EXPECT_FALSE(AfxControlBarTipsLocked());
  {
    CControlBarTipLock outer;
    CControlBarTipLock inner;
    EXPECT_TRUE(AfxControlBarTipsLocked());
  }
  EXPECT_FALSE(AfxControlBarTipsLocked());
  CControlBarTip* tip = CControlBarTip::CreateTip(&frame);
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->GetStyle() & WS_BORDER);
  tip->SetTipText("Short");
  RECT small;
  tip->GetWindowRect(&small);
  tip->SetTipText("A much longer tip text");
  RECT large;
  tip->GetWindowRect(&large);
  EXPECT_GT(large.right - large.left, small.right - small.left);
  EXPECT_EQ(large.bottom - large.top, small.bottom - small.top);
  tip->SetWindowPos(nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  tip->UpdateWindow();
  const COLORREF info = GetSysColor(COLOR_INFOBK);
  EXPECT_EQ(PixelAt(tip->m_hWnd, 1, 1), info);
  CControlBarTip::DestroyTip(tip);
}

}  // namespace

namespace {

// A bar that asks its frame for a layout whenever it is moved, as bars do
// that rearrange the docks after a move.
class EagerBar : public TestBar {
 public:
  EagerBar() : TestBar(100, 30) {}
  int moves = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_WINDOWPOSCHANGED && m_pDockSite) {
      ++moves;
      m_pDockSite->RecalcLayout();
    }
    return TestBar::WindowProc(message, wParam, lParam);
  }
};

TEST_F(DockingTest, ALayoutAskedForDuringTheLayoutIsDoneAtTheNextIdleUpdate) {
  EagerBar bar;
  ASSERT_TRUE(bar.Make(&frame));
  frame.DockControlBar(&bar);
  frame.RecalcLayout();
  ASSERT_FALSE(frame.IsLayoutPending());
  // The bar grows: the layout moves it, and it asks for a layout again
  // from inside the running one.
  bar.m_thickness = 40;
  const int before = bar.moves;
  frame.RecalcLayout();
  EXPECT_GT(bar.moves, before);
  EXPECT_TRUE(frame.IsLayoutPending());
  frame.SendIdleUpdate();
  EXPECT_FALSE(frame.IsLayoutPending());
  EXPECT_EQ(RectIn(Dock(AFX_IDW_DOCKBAR_TOP)->m_hWnd, frame.m_hWnd).bottom, 38);
}

}  // namespace

namespace {

TEST_F(DockingTest, AQueryLayoutMeasuresTheDockedBarsButMovesNone) {
  TestBar bar(120, 30);
  ASSERT_TRUE(bar.Make(&frame));
  frame.DockControlBar(&bar);
  frame.RecalcLayout();
  const RECT placed = RectIn(bar.m_hWnd, frame.m_hWnd);
  bar.m_thickness = 50;
  RECT free{};
  frame.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST, CWnd::reposQuery,
                       &free);
  EXPECT_EQ(free.top, 48);  // the bar as it would be
  EXPECT_TRUE(SameRect(RectIn(bar.m_hWnd, frame.m_hWnd), placed));
  frame.RecalcLayout();
  EXPECT_EQ(RectIn(bar.m_hWnd, frame.m_hWnd).bottom, 48);
}

}  // namespace
