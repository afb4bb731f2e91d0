// Command update: routing a CCmdUI through a target's update handlers, the
// enabling by the presence of a command handler, the update of dialog
// controls, and a CToolBar's idle update and clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/cmdui.h"
#include "platform/mfc/ctlbar.h"
#include "platform/mfc/frame.h"
#include "platform/user/dialog.h"
#include "platform/user/wincalls.h"
#include "tests/platform/comctl/ccfixture.h"

namespace {

// Commands: 100 has a command handler; 101 an update handler that disables
// and checks; 102 an update handler that passes on (and a command handler);
// 103 nothing; 104 an update handler that sets a text.
class Target : public CFrameWnd {
 public:
  int commands100 = 0;
  int updates102 = 0;

 protected:
  void OnCmd100() { ++commands100; }
  void OnCmd102() {}
  void OnUpdate101(CCmdUI* ui) {
    ui->Enable(FALSE);
    ui->SetCheck(1);
  }
  void OnUpdate102(CCmdUI* ui) {
    ++updates102;
    ui->ContinueRouting();
  }
  void OnUpdate104(CCmdUI* ui) { ui->SetText("Renamed"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Target, CFrameWnd)
  ON_COMMAND(100, OnCmd100)
  ON_COMMAND(102, OnCmd102)
  ON_UPDATE_COMMAND_UI(101, OnUpdate101)
  ON_UPDATE_COMMAND_UI(102, OnUpdate102)
  ON_UPDATE_COMMAND_UI(104, OnUpdate104)
END_MESSAGE_MAP()

// Records what the update did.
class RecordingCmdUI : public CCmdUI {
 public:
  int enabled = -1;
  int checked = -1;
  std::string text = "<none>";
  void Enable(BOOL on) override {
    enabled = on ? 1 : 0;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int n) override { checked = n; }
  void SetText(LPCSTR t) override { text = t; }
};

class CmdUITest : public CcTest {
 protected:
  void SetUp() override {
    CcTest::SetUp();
    RECT r{20, 20, 420, 320};
    ASSERT_TRUE(target.Create(nullptr, "Target", WS_POPUP | WS_VISIBLE, r));
  }
  void TearDown() override {
    if (target.m_hWnd) target.DestroyWindow();
    AfxDeleteTempWindowMap();
    CcTest::TearDown();
  }
  Target target;
};

TEST_F(CmdUITest, DoUpdateRunsTheUpdateHandlerElseEnablesByTheCommandHandler) {
  struct Case {
    UINT id;
    BOOL disableIfNoHandler;
    BOOL handled;
    int enabled;
    int checked;
  } cases[] = {
      {100, TRUE, FALSE, 1, -1},   // a command handler: enabled
      {103, TRUE, FALSE, 0, -1},   // nothing: disabled
      {103, FALSE, FALSE, -1, -1}, // nothing, and not asked to disable
      {101, TRUE, TRUE, 0, 1},     // the update handler decides
      {102, TRUE, FALSE, 1, -1},   // passed on: its command handler enables it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    RecordingCmdUI ui;
    ui.m_nID = c.id;
    EXPECT_EQ(ui.DoUpdate(&target, c.disableIfNoHandler), c.handled);
    EXPECT_EQ(ui.enabled, c.enabled);
    EXPECT_EQ(ui.checked, c.checked);
  }
  EXPECT_EQ(target.updates102, 1);
  // Asking whether a handler exists never runs it.
  EXPECT_EQ(target.commands100, 0);
  AFX_CMDHANDLERINFO info{nullptr};
  EXPECT_TRUE(target.OnCmdMsg(100, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &target);
  EXPECT_EQ(target.commands100, 0);
}

TEST_F(CmdUITest, TheFrameRoutesToItsViewPaneFirst) {
  // The view is a Target too: its handler answers before the frame's.
  Target view;
  RECT none{0, 0, 10, 10};
  ASSERT_TRUE(view.CWnd::Create(CFrameWnd::kFrameClassName, "", WS_CHILD | WS_VISIBLE, none, &target,
                                AFX_IDW_PANE_FIRST));
  target.SendMessage(WM_COMMAND, 100, 0);
  EXPECT_EQ(view.commands100, 1);
  EXPECT_EQ(target.commands100, 0);
  view.DestroyWindow();
}

TEST_F(CmdUITest, UpdateDialogControlsSparesButtonsThatKeepTheirOwnState) {
  HWND parent = target.m_hWnd;
  auto make = [&](const char* cls, DWORD style, int id, int y) {
    return CreateWindowExA(0, cls, "text", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, y, 100, 20, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
  };
  HWND withHandler = make("Button", BS_PUSHBUTTON, 100, 10);
  HWND checked = make("Button", BS_CHECKBOX, 101, 40);
  HWND noHandler = make("Button", BS_PUSHBUTTON, 103, 70);
  HWND autoCheck = make("Button", BS_AUTOCHECKBOX, 105, 100);
  HWND autoRadio = make("Button", BS_AUTORADIOBUTTON, 106, 130);
  HWND label = make("Static", 0, 107, 160);
  HWND renamed = make("Static", 0, 104, 190);
  SetFocus(noHandler);
  target.UpdateDialogControls(&target, TRUE);
  EXPECT_TRUE(IsWindowEnabled(withHandler));
  EXPECT_FALSE(IsWindowEnabled(checked));
  EXPECT_EQ(SendMessageA(checked, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(noHandler));
  EXPECT_NE(GetFocus(), noHandler);  // the focus left the control it disabled
  EXPECT_TRUE(IsWindowEnabled(autoCheck));
  EXPECT_TRUE(IsWindowEnabled(autoRadio));
  EXPECT_TRUE(IsWindowEnabled(label));
  char text[32] = {};
  GetWindowTextA(renamed, text, sizeof text);
  EXPECT_STREQ(text, "Renamed");
  // Without the flag only handlers change anything.
  EnableWindow(noHandler, TRUE);
  target.UpdateDialogControls(&target, FALSE);
  EXPECT_TRUE(IsWindowEnabled(noHandler));
}

TEST_F(CmdUITest, AToolBarsButtonsFollowTheHandlersAndTheirClicksReachTheFrame) {
  target.EnableDocking(CBRS_ALIGN_ANY);
  CToolBar bar;
  ASSERT_TRUE(bar.Create(&target, WS_CHILD | WS_VISIBLE | CBRS_TOP));
  const UINT ids[] = {100, ID_SEPARATOR, 101, 103};
  ASSERT_TRUE(bar.SetButtons(ids, 4));
  EXPECT_EQ(bar.GetCount(), 4);
  EXPECT_EQ(bar.CommandToIndex(101), 2);
  EXPECT_EQ(bar.GetButtonStyle(1), UINT(TBSTYLE_SEP));
  bar.EnableDocking(CBRS_ALIGN_ANY);
  target.DockControlBar(&bar);
  target.RecalcLayout();
  target.SendIdleUpdate(TRUE);
  EXPECT_TRUE(bar.GetButtonState(0) & TBSTATE_ENABLED);
  EXPECT_FALSE(bar.GetButtonState(2) & TBSTATE_ENABLED);
  EXPECT_TRUE(bar.GetButtonState(2) & TBSTATE_CHECKED);
  EXPECT_FALSE(bar.GetButtonState(3) & TBSTATE_ENABLED);
  // One row of the buttons plus the borders.
  RECT b0, b3;
  bar.GetItemRect(0, &b0);
  bar.GetItemRect(3, &b3);
  const CSize size = bar.CalcFixedLayout(FALSE, TRUE);
  EXPECT_EQ(size.cx, b3.right - b0.left + 2);
  EXPECT_EQ(size.cy, (b0.bottom - b0.top) + 2);
  // The hit test names the button's command.
  POINT centre{(b0.left + b0.right) / 2 + 1, (b0.top + b0.bottom) / 2 + 1};
  EXPECT_EQ(bar.OnToolHitTest(CPoint(centre), nullptr), 100);
  // A click on the first button is the frame's command.
  ClientToScreen(bar.m_hWnd, &centre);
  HeadlessClick(centre.x, centre.y);
  Pump();
  EXPECT_EQ(target.commands100, 1);
}

}  // namespace
