// Tool tips and status prompts on the manual clock: the first tip after
// 600 ms, the next tool's after 50 ms, renewal every 200 ms, texts cut to
// 79 characters, and a press that ends the tip and restores the idle text.
#include "platform/mfc/ctlbar.h"
#include "suite/ui/toolbar.h"
#include "tests/suite/ui/toolbar/recorder.h"
#include "tests/suite/ui/toolbar/toolfixture.h"

namespace {

class TipTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    recorder = MakeRecorder();
    ToolbarMakeBarList(frame, recorder);
    bar = MakeBar(1, {32001, 32002});
    frame->ShowControlBar(bar, TRUE, FALSE);
    ToolbarDockBar(frame, bar, TB_DOCK_TOP, nullptr);
    frame->RecalcLayout();
    SetActiveWindow(frame->m_hWnd);
    bar->m_items[0]->SetPosition(4, 4);
    bar->m_items[1]->SetPosition(30, 4);
    bar->m_items[0]->m_nCurrentId = 0x5590;
    bar->m_items[1]->m_nCurrentId = 0x5591;
    Pump();
  }
  void TearDown() override {
    ToolbarRemoveTip(bar, FALSE, TRUE);
    AFX_CTLBAR_TIPSTATE* state = AfxGetControlBarTipState();
    state->nLastHit = -1;
    state->pLastBar = nullptr;
    state->ptLast = POINT{0, 0};
    ToolbarDestroyBars(frame);
    DestroyWindow(recorder);
    ToolbarTest::TearDown();
  }
  // The screen point of a client point of the bar, with the cursor put
  // there and the move handed to the tip filter.
  POINT MoveTo(int x, int y) {
    POINT p{x, y};
    ClientToScreen(bar->m_hWnd, &p);
    HeadlessMouseMove(p.x, p.y);
    Pump();
    FilterTipMessage(bar, WM_MOUSEMOVE, p);
    return p;
  }
  void Wait(DWORD ms) {
    KernelClockAdvance(ms);
    Pump();
  }
  static std::string TipText() {
    CWnd* tip = AfxGetControlBarTipState()->pTipWnd;
    return tip ? static_cast<CControlBarTip*>(tip)->GetTipText() : std::string("<none>");
  }

  HWND recorder = nullptr;
  WHalvoToolBar* bar = nullptr;
};

TEST_F(TipTest, TheHitTestNamesWhatStandsUnderThePoint) {
  POINT on{10, 10}, off{300, 10}, outside{10, 500};
  ClientToScreen(bar->m_hWnd, &on);
  ClientToScreen(bar->m_hWnd, &off);
  INT_PTR hit = 0;
  EXPECT_EQ(ToolbarTipHitTest(bar, on, &hit), 0);
  EXPECT_EQ(hit, INT_PTR(0x5590));
  RECT w;
  GetWindowRect(bar->m_hWnd, &w);
  POINT empty{w.right - 2, w.top + 2};
  EXPECT_EQ(ToolbarTipHitTest(bar, empty, &hit), -1);
  EXPECT_EQ(ToolbarTipHitTest(bar, outside, &hit), -2);
  SetCapture(frame->m_hWnd);
  EXPECT_EQ(ToolbarTipHitTest(bar, on, &hit), -3);
  ReleaseCapture();
  SetFocus(bar->m_hWnd);
  EXPECT_EQ(ToolbarTipHitTest(bar, on, &hit), -6);
  SetFocus(frame->m_hWnd);
  EnableWindow(frame->m_hWnd, FALSE);
  EXPECT_EQ(ToolbarTipHitTest(bar, on, &hit), -5);
  EnableWindow(frame->m_hWnd, TRUE);
  (void)off;
}

TEST_F(TipTest, FirstTipAfter600NextAfter50AndRenewedEvery200) {
  MoveTo(10, 10);
  Wait(599);
  EXPECT_EQ(TipText(), "<none>");
  Wait(1);
  EXPECT_EQ(TipText(), "Tip A");
  ASSERT_FALSE(RecordedPrompts().empty());
  EXPECT_EQ(RecordedPrompts().back(), "Prompt A");
  // The next tool: 50 ms.
  MoveTo(36, 10);
  EXPECT_EQ(TipText(), "<none>");
  Wait(49);
  EXPECT_EQ(TipText(), "<none>");
  Wait(1);
  std::string tip = TipText();
  EXPECT_EQ(tip.size(), 79u);
  EXPECT_EQ(tip, std::string("A tip text that runs on and on past the seventy-nine characters a tip can show at all")
                     .substr(0, 79));
  // Resting keeps the tip: the timer renews it every 200 ms.
  for (int i = 0; i < 3; ++i) {
    Wait(200);
    EXPECT_EQ(TipText(), tip);
  }
  EXPECT_TRUE(AfxGetControlBarTipState()->bTipsShowing);
}

TEST_F(TipTest, APressEndsTheTipAndRestoresTheIdleText) {
  POINT p = MoveTo(10, 10);
  Wait(600);
  ASSERT_EQ(TipText(), "Tip A");
  RecordedPrompts().clear();
  FilterTipMessage(bar, WM_LBUTTONDOWN, p);
  EXPECT_EQ(TipText(), "<none>");
  ASSERT_EQ(RecordedPrompts().size(), 1u);
  EXPECT_EQ(RecordedPrompts()[0], "#" + std::to_string(AFX_IDS_IDLEMESSAGE));
  // The pressed tool's tip does not come back while the cursor rests on
  // it; the fast mode goes on, so the next tool's tip comes after 50 ms.
  Wait(400);
  EXPECT_EQ(TipText(), "<none>");
  MoveTo(36, 10);
  Wait(49);
  EXPECT_EQ(TipText(), "<none>");
  Wait(1);
  EXPECT_NE(TipText(), "<none>");
}

// The tip stands over the tool it names; a press there goes through it to
// the bar (the tip is never the window under the pointer), so a click on a
// button whose tip shows presses the button.  The tip takes no pointer
// input at all (WS_EX_TRANSPARENT: on a display its window lets the pointer
// through), so the pointer arriving over the next button beneath it reaches
// the bar too.
TEST_F(TipTest, APressWhereTheTipStandsReachesTheBar) {
  POINT p = MoveTo(10, 10);
  Wait(600);
  ASSERT_EQ(TipText(), "Tip A");
  HWND tip = AfxGetControlBarTipState()->pTipWnd->m_hWnd;
  RECT r{};
  GetWindowRect(tip, &r);
  ASSERT_TRUE(PtInRect(&r, p)) << "the tip covers the point of its tool";
  EXPECT_EQ(WindowFromPoint(p), bar->m_hWnd);
  EXPECT_EQ(SendMessageA(tip, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), LRESULT(HTTRANSPARENT));
  EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
}

TEST_F(TipTest, LeavingTheToolsRemovesTheTip) {
  MoveTo(10, 10);
  Wait(600);
  ASSERT_EQ(TipText(), "Tip A");
  RECT w;
  GetWindowRect(bar->m_hWnd, &w);
  POINT empty{w.right - 2, w.top + 2};
  HeadlessMouseMove(empty.x, empty.y);
  Pump();
  FilterTipMessage(bar, WM_MOUSEMOVE, empty);
  EXPECT_EQ(TipText(), "<none>");
  EXPECT_EQ(AfxGetControlBarTipState()->nLastHit, -1);
}

}  // namespace
