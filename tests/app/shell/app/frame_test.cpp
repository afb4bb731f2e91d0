// The scene frame on a real start: its placement from [Placement] and back,
// the toolbars shown whatever bars.cfg says, the status bar and its
// progress control, the 450 ms timer, the menu's command states, a close
// that the user cancels, and the screenshot of the whole program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/shell/framecmd.h"
#include "app/shell/scenedoc.h"
#include "appfixture.h"
#include "mac/appstate.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/statusbar.h"
#include "platform/user/menu.h"
#include "scene/document.h"
#include "scene/prefs.h"
#include "platform/user/headless.h"
#include "suite/ui/customize.h"
#include "suite/ui/toolbar.h"
#include "tests/support/helppage.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

class FrameTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::remove((ConfigFolder() + "/kinra3d/bars.cfg").c_str());
  }
  void Place(const char* key, const char* value) {
    WritePrivateProfileStringA("Placement", key, value, ConfigFile("kinra3d.ini").c_str());
  }
  std::string Placed(const char* key) { return ProfileValue(ConfigFile("kinra3d.ini"), "Placement", key); }
  HWND FrameWindow() { return AppMainFrame ? AppMainFrame->GetSafeHwnd() : nullptr; }
};

TEST_F(FrameTest, WithoutPlacementTheFrameOpensMaximisedAt640By480) {
  CVexaApp app;
  app.m_nCmdShow = SW_SHOWNORMAL;
  ASSERT_TRUE(Start(app));
  WINDOWPLACEMENT wp{};
  ASSERT_TRUE(GetWindowPlacement(FrameWindow(), &wp));
  EXPECT_EQ(wp.rcNormalPosition.left, 0);
  EXPECT_EQ(wp.rcNormalPosition.top, 0);
  EXPECT_EQ(wp.rcNormalPosition.right, 640);
  EXPECT_EQ(wp.rcNormalPosition.bottom, 480);
  EXPECT_TRUE(::IsZoomed(FrameWindow()));
  EXPECT_EQ(app.m_nCmdShow, SW_SHOWMAXIMIZED);
  Stop(app);
}

// The views are made at the size the frame is created with (640 by 480
// without a placement), then the frame opens maximised: the panes share
// the bigger frame as the chosen layout says, not the old sizes with all
// of the difference in the last row and column.
TEST_F(FrameTest, TheViewsShareTheMaximisedFrameAsTheirLayoutSays) {
  struct Case {
    const char* name;
    int32_t layout;
    // Positions whose panes are as wide as each other, and as high.
    std::vector<int> sameWidth, sameHeight;
  };
  const Case cases[] = {
      {"large view left", 0, {1, 2, 3, 4}, {2, 3, 4}},
      {"grid", 1, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"large view top", 2, {2, 3, 4}, {1, 2, 3, 4}},
  };
  // Pane sizes differ by the splitter bars and the inner splitter's
  // border at most (the last pane of a row or column takes them).
  constexpr int kSlack = 12;
  for (const Case& c : cases) {
    OSErr status = 0;
    PrefsInit(&status);
    PrefsSetLayout(c.layout);
    PrefsSetLayoutVariant(c.layout);
    PrefsWriteFile();
    PrefsDispose();
    CVexaApp app;
    app.m_nCmdShow = SW_SHOWNORMAL;
    ASSERT_TRUE(Start(app)) << c.name;
    Pump();
    ASSERT_TRUE(::IsZoomed(FrameWindow())) << c.name;
    RECT frame{};
    ::GetClientRect(FrameWindow(), &frame);
    int width[5] = {}, height[5] = {};
    for (int position = 1; position <= 4; ++position) {
      RECT r{};
      ASSERT_TRUE(::GetWindowRect(AppMainFrame->PaneWindow(position), &r)) << c.name << " " << position;
      width[position] = r.right - r.left;
      height[position] = r.bottom - r.top;
    }
    // Big enough to tell: the panes together span most of a frame wider
    // than the 640 it was made at.
    EXPECT_GT(frame.right, 640) << c.name;
    for (int p : c.sameWidth)
      EXPECT_NEAR(width[p], width[c.sameWidth[0]], kSlack) << c.name << ": width of " << p;
    for (int p : c.sameHeight)
      EXPECT_NEAR(height[p], height[c.sameHeight[0]], kSlack) << c.name << ": height of " << p;
    Stop(app);
  }
}

struct PlacementCase {
  const char* left;
  const char* top;
  const char* right;
  const char* bottom;
  const char* command;
  int cmdShowBefore;
  RECT created;  // x, y, x + cx, y + cy of the creation record
  int cmdShowAfter;
};

TEST_F(FrameTest, PlacementComesFromTheProfile) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  const PlacementCase cases[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, 1, {0, 0, 640, 480}, 3},  // no [Placement]
      {"100", "50", "100", "400", "1", 3, {100, 50, 104, 400}, 1},           // right = left: width 4
      {"10", "20", "300", "21", "2", 1, {10, 20, 300, 24}, 2},               // height 4
      {"300", "20", "10", "400", "1", 1, {300, 20, 304, 400}, 1},            // right before left: 4
      {"5", "6", "205", "106", "0", 1, {5, 6, 205, 106}, 1},                 // Command 0 keeps the show command
      {"5", "6", "205", "106", "3", 0, {5, 6, 205, 106}, 0},                 // so does a show command 0
  };
  for (const PlacementCase& c : cases) {
    WritePrivateProfileStringA("Placement", nullptr, nullptr, ConfigFile("kinra3d.ini").c_str());
    if (c.left) {
      Place("left", c.left);
      Place("top", c.top);
      Place("right", c.right);
      Place("bottom", c.bottom);
      Place("Command", c.command);
    }
    app.m_nCmdShow = c.cmdShowBefore;
    CREATESTRUCTA cs{};
    ASSERT_TRUE(AppMainFrame->PreCreateWindow(cs));
    EXPECT_EQ(cs.x, c.created.left) << c.left;
    EXPECT_EQ(cs.y, c.created.top) << c.left;
    EXPECT_EQ(cs.x + cs.cx, c.created.right) << c.left;
    EXPECT_EQ(cs.y + cs.cy, c.created.bottom) << c.left;
    EXPECT_EQ(app.m_nCmdShow, c.cmdShowAfter) << c.left;
  }
  WritePrivateProfileStringA("Placement", nullptr, nullptr, ConfigFile("kinra3d.ini").c_str());
  Stop(app);
}

TEST_F(FrameTest, ClosingAMaximisedFrameStoresItsNormalRectangle) {
  Place("left", "30");
  Place("top", "40");
  Place("right", "530");
  Place("bottom", "440");
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  ASSERT_TRUE(::IsZoomed(FrameWindow()));
  Stop(app);
  EXPECT_EQ(Placed("left"), "30");
  EXPECT_EQ(Placed("top"), "40");
  EXPECT_EQ(Placed("right"), "530");
  EXPECT_EQ(Placed("bottom"), "440");
  EXPECT_EQ(Placed("Command"), "3");
  EXPECT_EQ(Placed("flags"), "0");
  EXPECT_EQ(Placed("ptminx"), "-1");
}

TEST_F(FrameTest, ToolsAndStandardBarsShowWhateverBarsCfgSays) {
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    ASSERT_TRUE(AppMainFrame->ToolbarsMade());
    for (UINT id : {7u, 11u}) {
      EXPECT_TRUE(ToolbarIsBarVisibleById(id, AppMainFrame)) << id;
      ToolbarShowBarById(id, FALSE, AppMainFrame);
    }
    // The workshop's tool bar is not shown here: nothing of this frame
    // runs its tools.  Shown, it is hidden again at the next start.
    EXPECT_FALSE(ToolbarIsBarVisibleById(6, AppMainFrame));
    ToolbarShowBarById(6, TRUE, AppMainFrame);
    ToolbarShowBarById(9, TRUE, AppMainFrame);
    Stop(app);  // the close writes bars.cfg: 7 and 11 hidden, 6 and 9 shown
  }
  ASSERT_NE(GetFileAttributesA((ConfigFolder() + "/kinra3d/bars.cfg").c_str()), 0xFFFFFFFFu);
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  EXPECT_TRUE(ToolbarIsBarVisibleById(7, AppMainFrame));
  EXPECT_TRUE(ToolbarIsBarVisibleById(11, AppMainFrame));
  // The file was read: another bar keeps its stored state.
  EXPECT_TRUE(ToolbarIsBarVisibleById(9, AppMainFrame));
  EXPECT_FALSE(ToolbarIsBarVisibleById(6, AppMainFrame));
  Stop(app);
}

// View > Toolbars... as a user runs it: its manual page lists the
// controls it shows; every bar the dialog lists is checked and OK pressed.  The workshop's tool bar (bar 6) is carried by
// the frame for the stored layout only: the dialog neither lists nor shows
// it, nor does a bar's own menu offer it; the frame's other bars are all
// listed and shown.
struct CheckEveryListedBar {
  std::vector<std::string> titles;
  std::vector<UINT> ids;
  bool done = false;
  static BOOL Idle(void* context) {
    auto* self = static_cast<CheckEveryListedBar*>(context);
    ToolbarCustomizeDialog* dlg = ToolbarCustomizeDialog::Running();
    if (!dlg || !dlg->m_hWnd || self->done) return FALSE;
    self->done = true;
    // Its page in the manual lists what the dialog shows.
    testsupport::ExpectHelpPageMatches(dlg->m_hWnd, 21703);
    for (int i = 0; i < dlg->m_list.GetItemCount(); ++i) {
      self->titles.emplace_back(static_cast<LPCSTR>(dlg->m_list.GetItemText(i, 0)));
      if (WHalvoToolBar* bar = dlg->ItemBar(i)) self->ids.push_back(bar->m_nBarId);
      if (!dlg->IsItemChecked(i)) dlg->ToggleItemCheck(i);
    }
    ::PostMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
  }
};

TEST_F(FrameTest, TheToolbarsDialogListsAndShowsOnlyTheFramesOwnBars) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  WHalvoToolBar* workshop = ToolbarFindBarById(6, AppMainFrame);
  ASSERT_NE(workshop, nullptr) << "the frame carries the workshop's bar for bars.cfg";
  const std::string workshopTitle = static_cast<LPCSTR>(ToolbarWindowText(workshop->m_hWnd));
  CheckEveryListedBar user;
  HeadlessSetIdleHook(&CheckEveryListedBar::Idle, &user);
  SendMessageA(FrameWindow(), WM_COMMAND, MAKEWPARAM(32911, 0), 0);
  Pump();
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_TRUE(user.done) << "the Toolbars dialog did not open";
  std::vector<UINT> listed = user.ids;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<UINT>{1, 2, 5, 7, 8, 9, 10, 11}));
  EXPECT_EQ(std::count(user.titles.begin(), user.titles.end(), workshopTitle), 0) << workshopTitle;
  for (UINT id : listed) EXPECT_TRUE(ToolbarIsBarVisibleById(id, AppMainFrame)) << id;
  EXPECT_FALSE(ToolbarIsBarVisibleById(6, AppMainFrame));
  // The right-click menu of a bar: the same bars, bar 6 (command 6 + 2) not.
  WHalvoToolBar* tools = ToolbarFindBarById(7, AppMainFrame);
  ASSERT_NE(tools, nullptr);
  HMENU menu = tools->BuildBarMenu();
  ASSERT_NE(menu, nullptr);
  std::set<UINT> offered;
  CollectMenu(menu, &offered);
  DestroyMenu(menu);
  EXPECT_EQ(offered.count(6 + 2), 0u);
  EXPECT_EQ(offered.count(7 + 2), 1u);
  EXPECT_EQ(offered.count(11 + 2), 1u);
  Stop(app);
}

TEST_F(FrameTest, StatusBarHoldsOneStretchingPaneAndTheHiddenProgressControl) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  CStatusBar* bar = AppMainFrame->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(::IsWindow(bar->GetSafeHwnd()));
  EXPECT_EQ(::GetDlgCtrlID(bar->GetSafeHwnd()), 0xE801);
  EXPECT_EQ(::GetParent(bar->GetSafeHwnd()), FrameWindow());
  ASSERT_EQ(bar->GetCount(), 1);
  UINT id = 1, style = 0;
  int cx = 0;
  bar->GetPaneInfo(0, id, style, cx);
  EXPECT_EQ(id, 0u);
  EXPECT_TRUE(style & SBPS_STRETCH);
  RECT client{}, pane{};
  ::GetClientRect(bar->GetSafeHwnd(), &client);
  bar->GetItemRect(0, &pane);
  EXPECT_GT(pane.right - pane.left, (client.right - client.left) / 2);
  // Along the bottom of the frame's client area.
  RECT frameClient{}, barRect{};
  ::GetClientRect(FrameWindow(), &frameClient);
  ::GetWindowRect(bar->GetSafeHwnd(), &barRect);
  POINT bottom{0, frameClient.bottom};
  ::ClientToScreen(FrameWindow(), &bottom);
  EXPECT_EQ(barRect.bottom, bottom.y);

  HWND progress = AppMainFrame->GetProgressWindow();
  ASSERT_TRUE(::IsWindow(progress));
  EXPECT_EQ(::GetParent(progress), bar->GetSafeHwnd());
  EXPECT_EQ(::GetDlgCtrlID(progress), 15);
  EXPECT_FALSE(::IsWindowVisible(progress));
  // Made at 100, 0 (100 x 20) in the bar; the start-up's new scene showed
  // its progress there, which placed it beside the bar's text: it stays
  // inside the bar, above nothing else.
  RECT pr{}, br{};
  ::GetWindowRect(progress, &pr);
  ::GetWindowRect(bar->GetSafeHwnd(), &br);
  EXPECT_GE(pr.left, br.left);
  EXPECT_LE(pr.right, br.right);
  EXPECT_GE(pr.top, br.top);
  EXPECT_LE(pr.bottom, br.bottom);
  EXPECT_GT(pr.right - pr.left, 0);
  Stop(app);
}

TEST_F(FrameTest, TimerZeroFiresEvery450Milliseconds) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  MSG msg;
  KernelClockAdvance(449);
  EXPECT_FALSE(PeekMessageA(&msg, FrameWindow(), WM_TIMER, WM_TIMER, PM_REMOVE));
  KernelClockAdvance(1);
  ASSERT_TRUE(PeekMessageA(&msg, FrameWindow(), WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  KernelClockAdvance(450);
  EXPECT_TRUE(PeekMessageA(&msg, FrameWindow(), WM_TIMER, WM_TIMER, PM_REMOVE));
  Stop(app);
}

// The state an update leaves.
class StateUI : public CCmdUI {
 public:
  void Enable(BOOL on) override {
    enabled = on;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int check) override { checked = check; }
  BOOL enabled = -1;
  int checked = -1;
};

struct CommandCase {
  UINT id;
  BOOL enabled;
  int checked;  // -1: not touched
};

void ExpectStates(CFrameWnd* frame, const std::vector<CommandCase>& cases, const char* when) {
  for (const CommandCase& c : cases) {
    StateUI ui;
    ui.m_nID = c.id;
    ui.DoUpdate(frame, frame->m_bAutoMenuEnable);
    EXPECT_EQ(ui.enabled, c.enabled) << when << " " << c.id;
    EXPECT_EQ(ui.checked, c.checked) << when << " " << c.id;
  }
}

TEST_F(FrameTest, MenuCommandsTheFrameDoesNotAnswerAreGreyed) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  HMENU menu = ::GetMenu(FrameWindow());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(::GetMenuItemCount(menu), 9);
  // The start-up's scene answers as a new one; closed, the frame has none.
  ExpectStates(AppMainFrame, {{57602, TRUE, -1}, {kCmdObjectNewText, TRUE, -1}, {57603, FALSE, -1}}, "start");
  AppMainFrame->CloseCurrentScene();
  ASSERT_TRUE(TbTestModeFlags(MODE_NO_DOCUMENT));
  // A fresh preferences record shows the grid (layout 1); no document.
  ExpectStates(AppMainFrame,
               {{57600, TRUE, -1}, {57601, TRUE, -1}, {57664, TRUE, -1}, {57665, TRUE, -1},
                {32877, TRUE, 0}, {32879, TRUE, 1}, {32880, TRUE, 0}, {32881, TRUE, 0}, {32882, TRUE, -1},
                {57603, FALSE, -1}, {57602, FALSE, -1}, {kCmdObjectNewText, FALSE, -1},
                {57643, FALSE, -1}, {57644, FALSE, -1}, {57635, FALSE, -1}, {57637, FALSE, -1},
                // Copy needs a scene (with nothing selected it copies the
                // scene's picture); so do play and stop, which play it.
                {57634, FALSE, -1}, {32791, FALSE, -1}, {32795, FALSE, -1}},
               "no document");
  app.OnFileNew();
  ASSERT_FALSE(TbTestModeFlags(MODE_NO_DOCUMENT));
  ExpectStates(AppMainFrame, {{57602, TRUE, -1}, {kCmdObjectNewText, TRUE, -1}, {57603, FALSE, -1}}, "new");
  DocMarkModified();
  ExpectStates(AppMainFrame, {{57603, TRUE, -1}}, "modified");
  // The layout command moves the check mark.
  ::SendMessageA(FrameWindow(), WM_COMMAND, 32877, 0);
  ExpectStates(AppMainFrame, {{32877, TRUE, 1}, {32879, TRUE, 0}}, "layout 0");
  DocClearModified();
  Stop(app);
}

TEST_F(FrameTest, ACancelledCloseKeepsTheFrameAndTheScene) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  SceneDoc scene = DocGetCurrent();
  ASSERT_NE(scene, nullptr);
  DocMarkModified();
  HWND frame = FrameWindow();

  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  ::SendMessageA(frame, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);  // asked once
  EXPECT_TRUE(::IsWindow(frame));
  EXPECT_EQ(AppMainFrame->GetSafeHwnd(), frame);
  EXPECT_EQ(DocGetCurrent(), scene);
  EXPECT_FALSE(AppMainFrame->QuitDone());
  EXPECT_EQ(AppMainFrame->GetViewPane(1)->GetDocument(), static_cast<CDocument*>(AppMainFrame->SceneDocument()));

  // The exit command asks again; "No" lets everything go.
  HeadlessClearMessageBoxes();
  HeadlessQueueMessageBoxAnswer(IDNO);
  ::SendMessageA(frame, WM_COMMAND, kCmdAppExit, 0);
  Pump();
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_FALSE(::IsWindow(frame));
  EXPECT_EQ(AppMainFrame, nullptr);
  EXPECT_EQ(DocGetCurrent(), nullptr);
  app.ExitInstance();
}

TEST_F(FrameTest, TheScreenshotIsTheFramesPixelsAndThenTheProgramEnds) {
  testsupport::ScratchDir dir;
  const std::string png = dir.file("screen.png");
  CVexaApp app;
  app.SetScreenshotPath(png.c_str());
  ASSERT_TRUE(Start(app));
  RECT r{};
  ::GetWindowRect(FrameWindow(), &r);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.ScreenshotStatus(), 1);
  EXPECT_EQ(AppMainFrame, nullptr);
  const std::string bytes = testsupport::ReadFileBytes(png);
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  EXPECT_EQ(be32(16), uint32_t(r.right - r.left));
  EXPECT_EQ(be32(20), uint32_t(r.bottom - r.top));
}

// The Render menu reaches every render command the frame answers, the
// render and movie settings among them (once missing from the menu, so no
// user could open that dialog); with a document they are all enabled.
TEST_F(FrameTest, TheRenderMenuHoldsTheRenderCommandsAndTheSettings) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  HMENU bar = ::GetMenu(FrameWindow());
  ASSERT_NE(bar, nullptr);
  HMENU render = nullptr;
  for (int i = 0; i < ::GetMenuItemCount(bar) && !render; ++i) {
    char text[64] = "";
    ::GetMenuStringA(bar, UINT(i), text, sizeof text, MF_BYPOSITION);
    if (std::string(text) == "&Render") render = ::GetSubMenu(bar, i);
  }
  ASSERT_NE(render, nullptr);
  app.OnFileNew();
  for (UINT id : {32791u, 32795u, 32792u, 32793u, 32998u, 32987u, 32774u}) {
    EXPECT_NE(::GetMenuState(render, id, MF_BYCOMMAND), UINT(-1)) << id;
    EXPECT_TRUE(FrameCmdHandles(id)) << id;
  }
  ExpectStates(AppMainFrame, {{32998, TRUE, -1}}, "new");
  Stop(app);
}

// The rows a user arranged come back at the next start: the Views bar put
// on the first row beside the Edit bar stays there.  bars.cfg is read while
// the frame still has its 640 by 480 normal size, before it is shown
// maximised; a row that is wider than that must not be wrapped then.
TEST_F(FrameTest, DockedBarsKeepTheirRowsOverARestart) {
  struct Place {
    UINT id;
    UINT dock;
    RECT rect;
  };
  auto places = [] {
    std::vector<Place> out;
    ToolbarBarList* list = ToolbarGetBarList(AppMainFrame);
    if (!list) return out;
    for (WHalvoToolBar* bar : list->bars) {
      if (!bar->m_hWnd || !::IsWindowVisible(bar->m_hWnd) || bar->IsFloatingBar()) continue;
      out.push_back(Place{bar->m_nBarId, ToolbarDockBarIdOfSide(bar->m_nDockSide), bar->DockedRectInDockBar()});
    }
    std::sort(out.begin(), out.end(), [](const Place& a, const Place& b) { return a.id < b.id; });
    return out;
  };
  std::vector<Place> arranged;
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    Pump();
    ASSERT_TRUE(::IsZoomed(FrameWindow()));
    WHalvoToolBar* edit = ToolbarFindBarById(kBarStandard, AppMainFrame);
    WHalvoToolBar* views = ToolbarFindBarById(1, AppMainFrame);
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(views, nullptr);
    ToolbarShowBarById(1, TRUE, AppMainFrame);
    Pump();
    // Dropped on the first row, just right of the Edit bar.
    RECT e, v;
    ::GetWindowRect(edit->m_hWnd, &e);
    ::GetWindowRect(views->m_hWnd, &v);
    RECT to{e.right, e.top, e.right + (v.right - v.left), e.top + (v.bottom - v.top)};
    ToolbarDockBar(AppMainFrame, views, TB_DOCK_TOP, &to);
    AppMainFrame->RecalcLayout();
    ToolbarRelayoutDocks(AppMainFrame);
    Pump();
    ::GetWindowRect(views->m_hWnd, &v);
    ::GetWindowRect(edit->m_hWnd, &e);
    ASSERT_EQ(v.top, e.top) << "the Views bar sits on the Edit bar's row";
    // Wider than the frame's 640-pixel normal size, so that a wrap at that
    // size would show.
    ASSERT_GT(v.right, 640);
    arranged = places();
    Stop(app);  // the close writes bars.cfg
  }
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  std::vector<Place> again = places();
  ASSERT_EQ(again.size(), arranged.size());
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].id, arranged[i].id);
    EXPECT_EQ(again[i].dock, arranged[i].dock) << again[i].id;
    EXPECT_EQ(again[i].rect.left, arranged[i].rect.left) << again[i].id;
    EXPECT_EQ(again[i].rect.top, arranged[i].rect.top) << again[i].id;
    EXPECT_EQ(again[i].rect.right, arranged[i].rect.right) << again[i].id;
    EXPECT_EQ(again[i].rect.bottom, arranged[i].rect.bottom) << again[i].id;
  }
  Stop(app);
  // The later tests of this program start on the bars' definitions.
  std::remove((ConfigFolder() + "/kinra3d/bars.cfg").c_str());
}

}  // namespace
}  // namespace apptest
