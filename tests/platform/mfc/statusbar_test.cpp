// The status bar: its part along the bottom of the frame's layout, the
// panes' places (the stretch pane takes what the others leave), their
// painting on the backing surface, the prompts' text, the idle update of
// indicators and the children put in the bar.
#include "platform/mfc/statusbar.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/builtlib.h"

namespace {

constexpr UINT kIdCaps = 0x560C;
constexpr UINT kIdNumber = 0x560D;
constexpr UINT kIdPrompt = 0x560E;

// The indicators' texts, and a prompt with its tip after the line break.
std::vector<resfile::Item> Texts() {
  return {{6, kIdCaps, 0, testsupport::ResBytes(std::string("CAP"))},
          {6, kIdNumber, 0, testsupport::ResBytes(std::string("NUMBER\nignored"))},
          {6, kIdPrompt, 0, testsupport::ResBytes(std::string("Opens a file\nOpen"))}};
}

// A frame whose update handler disables the CAP indicator and names the
// NUMBER one.
class IndicatorFrame : public CFrameWnd {
 protected:
  void OnUpdateCaps(CCmdUI* ui) { ui->Enable(FALSE); }
  void OnUpdateNumber(CCmdUI* ui) { ui->SetText("42"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(IndicatorFrame, CFrameWnd)
  ON_UPDATE_COMMAND_UI(kIdCaps, OnUpdateCaps)
  ON_UPDATE_COMMAND_UI(kIdNumber, OnUpdateNumber)
END_MESSAGE_MAP()

class StatusBarTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    lib_ = std::make_unique<testsupport::BuiltLibrary>(Texts(), "status.dll");
    AfxSetResourceHandle(lib_->module());
  }
  void TearDown() override {
    if (frame.m_hWnd) frame.DestroyWindow();
    AfxDeleteTempWindowMap();
    AfxSetResourceHandle(nullptr);
    lib_.reset();
    UserTest::TearDown();
  }
  // A 400 x 300 client frame with a pane child and the status bar with
  // the three indicators.
  void MakeFrame() {
    RECT r{10, 10, 410, 310};
    ASSERT_TRUE(frame.Create(nullptr, "Status", WS_POPUP | WS_VISIBLE, r));
    pane = Child(frame.m_hWnd, int(AFX_IDW_PANE_FIRST), 0, 0, 10, 10);
    ASSERT_TRUE(bar.Create(&frame));
    const UINT ids[] = {ID_SEPARATOR, kIdCaps, kIdNumber};
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    frame.RecalcLayout();
  }
  RECT RectIn(HWND hwnd, HWND in) {
    RECT r;
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  int TextWidth(const char* text) {
    HDC dc = GetDC(bar.m_hWnd);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE ext{0, 0};
    GetTextExtentPoint32A(dc, text, int(strlen(text)), &ext);
    SelectObject(dc, old);
    ReleaseDC(bar.m_hWnd, dc);
    return ext.cx;
  }
  // Whether some pixel of the rectangle differs from the colour.
  bool AnyOtherThan(HWND hwnd, const RECT& r, COLORREF colour) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (PixelAt(hwnd, x, y) != colour) return true;
    return false;
  }

  std::unique_ptr<testsupport::BuiltLibrary> lib_;
  IndicatorFrame frame;
  CStatusBar bar;
  HWND pane = nullptr;
};

TEST_F(StatusBarTest, TakesTheBottomOfTheFrameAndLeavesThePaneAboveIt) {
  MakeFrame();
  RECT client, b = RectIn(bar.m_hWnd, frame.m_hWnd), p = RectIn(pane, frame.m_hWnd);
  frame.GetClientRect(&client);
  const CSize want = bar.CalcFixedLayout(FALSE, TRUE);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.right, client.right);
  EXPECT_EQ(b.bottom, client.bottom);
  EXPECT_EQ(b.bottom - b.top, want.cy);
  // The font's height, 4 for the panes' edges and padding, 2 of border
  // above, 1 for the top border line (CBRS_BOTTOM draws one).
  TEXTMETRICA tm{};
  HDC dc = GetDC(bar.m_hWnd);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsA(dc, &tm);
  ReleaseDC(bar.m_hWnd, dc);
  EXPECT_EQ(want.cy, tm.tmHeight + 4 + 2 + 1);
  EXPECT_EQ(p.top, 0);
  EXPECT_EQ(p.bottom, b.top);
  EXPECT_EQ(p.right, client.right);
  // A hidden bar takes nothing.
  frame.ShowControlBar(&bar, FALSE, FALSE);
  p = RectIn(pane, frame.m_hWnd);
  EXPECT_EQ(p.bottom, client.bottom);
}

TEST_F(StatusBarTest, TheStretchPaneTakesWhatTheOthersLeave) {
  MakeFrame();
  RECT client;
  bar.GetClientRect(&client);
  RECT r0, r1, r2;
  bar.GetItemRect(0, &r0);
  bar.GetItemRect(1, &r1);
  bar.GetItemRect(2, &r2);
  const int capW = TextWidth("CAP"), numW = TextWidth("NUMBER");
  ASSERT_GT(capW, 0);
  EXPECT_EQ(r1.right - r1.left, capW);
  EXPECT_EQ(r2.right - r2.left, numW);  // the text before the line break
  // Left to right: 2 pixels in, each pane inside a 1-pixel edge, 2 apart,
  // the last edge 2 pixels from the right.
  EXPECT_EQ(r0.left, CStatusBar::kLeftGap + 1);
  EXPECT_EQ(r1.left, r0.right + 1 + CStatusBar::kPaneGap + 1);
  EXPECT_EQ(r2.left, r1.right + 1 + CStatusBar::kPaneGap + 1);
  EXPECT_EQ(r2.right + 1 + CStatusBar::kLeftGap, client.right);
  EXPECT_EQ(bar.GetPaneStyle(0), UINT(SBPS_NOBORDERS | SBPS_STRETCH));
  // Sized again, only the stretch pane changes.
  frame.SetWindowPos(nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER);
  RECT s0, s2;
  bar.GetItemRect(0, &s0);
  bar.GetItemRect(2, &s2);
  EXPECT_EQ((r0.right - r0.left) - (s0.right - s0.left), 100);
  EXPECT_EQ(s2.right - s2.left, numW);
  // SetPaneInfo moves the stretch to another pane with its own width.
  bar.SetPaneInfo(0, ID_SEPARATOR, SBPS_NOBORDERS, 50);
  bar.SetPaneInfo(1, kIdCaps, SBPS_STRETCH, capW);
  bar.GetItemRect(0, &s0);
  RECT s1;
  bar.GetItemRect(1, &s1);
  bar.GetItemRect(2, &s2);
  EXPECT_EQ(s0.right - s0.left, 50);
  EXPECT_EQ(s2.right + 1 + CStatusBar::kLeftGap, 300);
  EXPECT_EQ(s1.right + 1 + CStatusBar::kPaneGap + 1, s2.left);
  // Indexes outside the panes answer nothing and change nothing.
  RECT none{1, 1, 1, 1};
  bar.GetItemRect(3, &none);
  EXPECT_EQ(none.right - none.left, 0);
  EXPECT_FALSE(bar.SetPaneText(-1, "x"));
  EXPECT_EQ(bar.CommandToIndex(kIdNumber), 2);
  EXPECT_EQ(bar.CommandToIndex(0x9999), -1);
}

TEST_F(StatusBarTest, PaintsTheFaceThePaneEdgesAndTheText) {
  MakeFrame();
  Pump();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  ASSERT_NE(face, shadow);
  ASSERT_NE(face, light);
  HWND h = bar.m_hWnd;
  RECT r1, r0;
  bar.GetItemRect(1, &r1);
  bar.GetItemRect(0, &r0);
  // The top border line, then the face.
  EXPECT_EQ(PixelAt(h, 5, 0), shadow);
  EXPECT_EQ(PixelAt(h, 5, 1), face);
  // Pane 1: sunken edge (shadow above and left, light below and right).
  EXPECT_EQ(PixelAt(h, r1.left + 2, r1.top - 1), shadow);
  EXPECT_EQ(PixelAt(h, r1.left - 1, r1.top + 2), shadow);
  EXPECT_EQ(PixelAt(h, r1.left + 2, r1.bottom), light);
  EXPECT_EQ(PixelAt(h, r1.right, r1.top + 2), light);
  // The gap between panes is face.
  EXPECT_EQ(PixelAt(h, r1.left - 2, r1.top + 2), face);
  // Pane 0 (no borders) shows no edge.
  EXPECT_EQ(PixelAt(h, r0.left + 2, r0.top - 1), face);
  // The text is drawn in pane 1; an emptied pane is face only.
  EXPECT_TRUE(AnyOtherThan(h, r1, face));
  bar.SetPaneText(1, "");
  Pump();
  EXPECT_FALSE(AnyOtherThan(h, r1, face));
  // A popped-out pane has the edge the other way round.
  bar.SetPaneStyle(2, SBPS_POPOUT);
  Pump();
  RECT r2;
  bar.GetItemRect(2, &r2);
  EXPECT_EQ(PixelAt(h, r2.left + 2, r2.top - 1), light);
  EXPECT_EQ(PixelAt(h, r2.left + 2, r2.bottom), shadow);
}

TEST_F(StatusBarTest, PromptsReachPaneZero) {
  MakeFrame();
  EXPECT_TRUE(SetWindowTextA(bar.m_hWnd, "Hello"));
  EXPECT_STREQ(bar.GetPaneText(0), "Hello");
  char text[32] = {};
  EXPECT_EQ(GetWindowTextA(bar.m_hWnd, text, sizeof text), 5);
  EXPECT_STREQ(text, "Hello");
  // A buffer too small gets the start of the text.
  char small[3] = {};
  EXPECT_EQ(GetWindowTextA(bar.m_hWnd, small, sizeof small), 2);
  EXPECT_STREQ(small, "He");
  // The frame's message string: the prompt up to its line break, a text,
  // and the idle text.
  frame.SetMessageText(kIdPrompt);
  EXPECT_STREQ(bar.GetPaneText(0), "Opens a file");
  frame.SetMessageText("Working");
  EXPECT_STREQ(bar.GetPaneText(0), "Working");
  frame.SetMessageText(AFX_IDS_IDLEMESSAGE);
  EXPECT_STREQ(bar.GetPaneText(0), "Ready");
  // The painted pane shows it: not face only.
  Pump();
  RECT r0;
  bar.GetItemRect(0, &r0);
  EXPECT_TRUE(AnyOtherThan(bar.m_hWnd, r0, GetSysColor(COLOR_BTNFACE)));
}

TEST_F(StatusBarTest, TheIdleUpdateDisablesAndNamesIndicators) {
  MakeFrame();
  frame.SendIdleUpdate(TRUE);
  EXPECT_TRUE(bar.GetPaneStyle(1) & SBPS_DISABLED);
  EXPECT_STREQ(bar.GetPaneText(2), "42");
  // Pane 0 has no command: untouched; no pane is disabled for want of a handler.
  EXPECT_FALSE(bar.GetPaneStyle(0) & SBPS_DISABLED);
  EXPECT_FALSE(bar.GetPaneStyle(2) & SBPS_DISABLED);
  // The disabled text is painted in the grey text colour.
  Pump();
  RECT r1;
  bar.GetItemRect(1, &r1);
  bool grey = false;
  for (int y = r1.top; y < r1.bottom && !grey; ++y)
    for (int x = r1.left; x < r1.right && !grey; ++x) grey = PixelAt(bar.m_hWnd, x, y) == GetSysColor(COLOR_GRAYTEXT);
  EXPECT_TRUE(grey);
}

TEST_F(StatusBarTest, ChildrenOfTheBarStayWhereTheyArePut) {
  MakeFrame();
  HWND progress = Child(bar.m_hWnd, 15, 100, 0, 100, 20, WS_CHILD | WS_BORDER);
  ShowWindow(progress, SW_SHOWNA);
  frame.SetWindowPos(nullptr, 0, 0, 500, 250, SWP_NOMOVE | SWP_NOZORDER);
  frame.RecalcLayout();
  RECT r = RectIn(progress, bar.m_hWnd);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 200);
  EXPECT_EQ(r.bottom, 20);
  // The bar paints around it, not over it.
  Pump();
  const COLORREF white = RGB(255, 255, 255);  // the recording class's brush
  EXPECT_EQ(PixelAt(progress, 50, 10), white);
}

TEST_F(StatusBarTest, BadIndicatorArraysLeaveNoPanes) {
  MakeFrame();
  EXPECT_FALSE(bar.SetIndicators(nullptr, 2));
  EXPECT_EQ(bar.GetCount(), 0);
  const UINT ids[] = {kIdCaps};
  EXPECT_FALSE(bar.SetIndicators(ids, -1));
  EXPECT_EQ(bar.GetCount(), 0);
  // Without panes the prompts go nowhere and nothing breaks.
  EXPECT_FALSE(SetWindowTextA(bar.m_hWnd, "x"));
  EXPECT_EQ(GetWindowTextLengthA(bar.m_hWnd), 0);
  // A missing string gives an empty, zero-width pane.
  const UINT missing[] = {kIdCaps, 0x5FFF};
  ASSERT_TRUE(bar.SetIndicators(missing, 2));
  RECT r;
  bar.GetItemRect(1, &r);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_STREQ(bar.GetPaneText(1), "");
}

}  // namespace
