// Flyouts: their columns and place on the screen, one at a time, the empty
// definition, tearing off, the current-tool button's timing and the click
// tracking that chooses a tool.
#include <gtest/gtest.h>

#include "platform/kernel/clock.h"
#include "suite/ui/flyout.h"
#include "tests/suite/ui/flyout/barhelp.h"
#include "tests/suite/ui/toolbar/toolfixture.h"

namespace {

std::vector<UINT> Range(UINT first, UINT n) {
  std::vector<UINT> v;
  for (UINT i = 0; i < n; ++i) v.push_back(first + i);
  return v;
}

class FlyoutTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    ToolbarMakeBarList(frame, frame->m_hWnd);
  }
  void TearDown() override {
    CloseFlyout();
    ToolbarTest::TearDown();
  }
  // A visible bar docked at the top (or on the left).
  WHalvoToolBar* Docked(UINT id, const std::vector<UINT>& tools, UINT dock = TB_DOCK_TOP) {
    WHalvoToolBar* bar = MakeBar(id, tools);
    frame->ShowControlBar(bar, TRUE, FALSE);
    ToolbarDockBar(frame, bar, dock, nullptr);
    frame->RecalcLayout();
    return bar;
  }
  WHalvoToolBar* Open(WHalvoToolBar* from, BOOL horizontal, int x, int y, const std::vector<UINT>& ids,
                      WBareToolItem* opener = nullptr, UINT definition = 1) {
    return OpenFlyout(from, opener, x, y, definition, horizontal, 0, "Flyout", ids.data(), int(ids.size()));
  }
  // A flyout of one enabled tool (32037) opened by `button` of `bar`, below
  // the bar; the tool's centre on the screen and in the flyout.
  WHalvoToolBar* OpenOneTool(WHalvoToolBar* bar, WToolButton* button, POINT* screen, POINT* client) {
    RECT br;
    GetWindowRect(bar->m_hWnd, &br);
    WHalvoToolBar* fly = Open(bar, TRUE, br.left + 200, br.bottom + 40, Range(32037, 1), button, 1);
    if (!fly) return nullptr;
    LayRow(fly);
    EnableAll(fly);
    *screen = *client = ItemCentre(fly, fly->m_items[0]);
    ScreenToClient(fly->m_hWnd, client);
    return fly;
  }
  BOOL CommandPosted(UINT wParam) {
    MSG msg;
    while (PeekMessageA(&msg, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      if (msg.wParam == wParam) return TRUE;
    return FALSE;
  }
};

TEST(FlyoutColumnsTest, ColumnsFollowTheOpeningBarsOrientation) {
  struct Case {
    int tools;
    BOOL horizontal;
    int columns;
  };
  const Case cases[] = {
      {9, TRUE, 2}, {9, FALSE, 5}, {8, TRUE, 1}, {8, FALSE, 8}, {16, FALSE, 8},
      {17, FALSE, 6}, {1, TRUE, 1}, {1, FALSE, 1}, {0, TRUE, 0}, {0, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tools << (c.horizontal ? " horizontal" : " vertical"));
    EXPECT_EQ(FlyoutColumns(c.tools, c.horizontal), c.columns);
  }
}

TEST_F(FlyoutTest, NineToolsWrapAtTwoColumnsFromAHorizontalBarAndFiveFromAVerticalOne) {
  WHalvoToolBar* bar = Docked(1, {32001});
  WHalvoToolBar* fly = Open(bar, TRUE, 100, 100, Range(32010, 9));
  ASSERT_NE(fly, nullptr);
  EXPECT_EQ(fly->m_nWrapWidth, 60);
  EXPECT_EQ(fly->m_items.size(), 9u);
  EXPECT_TRUE(fly->m_bFlyoutStyle);
  EXPECT_TRUE(fly->IsFloatingBar());
  EXPECT_EQ(ToolbarOpenFlyout(), fly);
  // Not one of the frame's bars.
  EXPECT_EQ(ToolbarFindBarById(UINT(-1), frame), nullptr);
  fly = Open(bar, FALSE, 100, 100, Range(32010, 9));
  ASSERT_NE(fly, nullptr);
  EXPECT_EQ(fly->m_nWrapWidth, 132);
  HWND f = fly->FloatingFrameWindow();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(IsWindowVisible(f));
  EXPECT_TRUE(GetWindowLongA(f, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(FlyoutTest, AnEmptyDefinitionOpensNoFlyoutFromEitherBar) {
  WHalvoToolBar* bar = Docked(1, {32001});
  for (BOOL horizontal : {TRUE, FALSE}) {
    EXPECT_EQ(Open(bar, horizontal, 100, 100, {}), nullptr);
    EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
  }
}

TEST_F(FlyoutTest, AFlyoutNearTheScreenEdgeOpensOnTheOtherSideOfTheButton) {
  WHalvoToolBar* bar = Docked(1, {32001});
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    const char* name;
    BOOL horizontal;
    int x, y;
  };
  const Case cases[] = {
      {"vertical bar, right edge: to the left", FALSE, sw - 10, 100},
      {"vertical bar, bottom edge: up to the edge", FALSE, 100, sh - 10},
      {"horizontal bar, right edge: back to the edge", TRUE, sw - 10, 100},
      {"horizontal bar, bottom edge: above the button", TRUE, 100, sh - 10},
      {"room enough: where asked", TRUE, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WHalvoToolBar* fly = Open(bar, c.horizontal, c.x, c.y, Range(32010, 3));
    ASSERT_NE(fly, nullptr);
    CSize size = fly->CalcLayoutSize(TB_SIDE_FLOAT);
    int x = c.x, y = c.y;
    if (c.horizontal) {
      if (x + size.cx > sw) x = sw - size.cx;
      if (y + size.cy > sh) y -= 24 + size.cy;
    } else {
      if (x + size.cx > sw) x -= 24 + size.cx;
      if (y + size.cy > sh) y = sh - size.cy;
    }
    RECT r;
    GetWindowRect(fly->FloatingFrameWindow(), &r);
    EXPECT_EQ(r.left, x);
    EXPECT_EQ(r.top, y);
    if (!c.horizontal && c.x == sw - 10) {
      EXPECT_LT(r.right, c.x);
    }
  }
}

TEST_F(FlyoutTest, OpeningASecondFlyoutClosesTheFirstAndReleasesItsButton) {
  WHalvoToolBar* bar = Docked(1, {32101, 32102});
  auto* first = dynamic_cast<WToolButton*>(bar->m_items[0]);
  auto* second = dynamic_cast<WToolButton*>(bar->m_items[1]);
  ASSERT_TRUE(first && second);
  first->SetPressBits(TOOL_PRESS_DOWN);
  WHalvoToolBar* one = Open(bar, TRUE, 100, 100, Range(32010, 3), first);
  ASSERT_NE(one, nullptr);
  HWND oneFrame = one->FloatingFrameWindow();
  EXPECT_EQ(ToolbarFlyoutOpener(), first);
  second->SetPressBits(TOOL_PRESS_DOWN);
  WHalvoToolBar* two = Open(bar, TRUE, 100, 100, Range(32020, 3), second);
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(IsWindow(oneFrame));
  EXPECT_FALSE(first->IsPressed());
  EXPECT_TRUE(second->IsPressed());
  EXPECT_EQ(ToolbarOpenFlyout(), two);
  EXPECT_EQ(ToolbarFlyoutOpener(), second);
  CloseFlyout();
  EXPECT_FALSE(second->IsPressed());
  EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
  EXPECT_EQ(ToolbarFlyoutOpener(), nullptr);
}

TEST_F(FlyoutTest, LosingTheFocusOrAKeyPressClosesTheFlyout) {
  WHalvoToolBar* bar = Docked(1, {32001});
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way ? "key press" : "focus elsewhere");
    WHalvoToolBar* fly = Open(bar, TRUE, 100, 100, Range(32010, 3));
    ASSERT_NE(fly, nullptr);
    SetFocus(fly->m_hWnd);
    ASSERT_EQ(GetFocus(), fly->m_hWnd);
    if (way) SendMessageA(fly->m_hWnd, WM_KEYDOWN, 'A', 0);
    else SetFocus(frame->m_hWnd);
    EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
    EXPECT_EQ(GetFocus(), frame->m_hWnd);
  }
}

TEST_F(FlyoutTest, AFlyoutIsAllClientAndHasNoBarMenu) {
  WHalvoToolBar* bar = Docked(1, {32001});
  WHalvoToolBar* fly = Open(bar, TRUE, 100, 100, Range(32010, 3));
  ASSERT_NE(fly, nullptr);
  RECT r;
  GetWindowRect(fly->m_hWnd, &r);
  EXPECT_EQ(SendMessageA(fly->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(r.left, r.top)), HTCLIENT);
  EXPECT_EQ(SendMessageA(fly->m_hWnd, WM_CONTEXTMENU, WPARAM(fly->m_hWnd), MAKELPARAM(r.left + 2, r.top + 2)), 0);
  EXPECT_EQ(ToolbarOpenFlyout(), fly);
}

// Tearing a flyout off onto the top side shows the frame's bar of its
// definition docked there; without such a bar nothing happens.
TEST_F(FlyoutTest, TearingOffOntoASideDocksTheFramesBarOfThatDefinition) {
  WHalvoToolBar* opener = Docked(3, {32001});
  WHalvoToolBar* target = MakeBar(1, Range(32037, 3), "Select");
  ToolbarFloatBar(frame, target, 300, 300, CBRS_ALIGN_TOP);
  frame->ShowControlBar(target, FALSE, FALSE);
  ASSERT_FALSE(target->IsVisible());
  WHalvoToolBar* fly = Open(opener, TRUE, 300, 200, Range(32037, 3), nullptr, 1);
  ASSERT_NE(fly, nullptr);
  SetFocus(fly->m_hWnd);
  RECT fr;
  GetWindowRect(fly->m_hWnd, &fr);
  POINT from{fr.left + 2, fr.top + 2};
  CWnd* top = ToolbarDockBarOf(frame, TB_SIDE_TOP);
  ASSERT_NE(top, nullptr);
  RECT tr;
  GetWindowRect(top->m_hWnd, &tr);
  ASSERT_FALSE(IsRectEmpty(&tr));
  POINT to{(tr.left + tr.right) / 2, (tr.top + tr.bottom) / 2};
  HeadlessMouseMove(400, 350);
  HeadlessMouseMove(to.x, to.y);
  HeadlessMouseUp(to.x, to.y);
  fly->BeginDrag(from.x, from.y);
  Pump();
  // The frame took the focus, so the flyout closed.
  EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
  EXPECT_EQ(target->m_nDockSide, TB_SIDE_TOP);
  EXPECT_EQ(GetParent(target->m_hWnd), top->m_hWnd);
  EXPECT_TRUE(target->IsVisible());
}

TEST_F(FlyoutTest, TearingOffAFlyoutWithoutABarOfItsDefinitionDoesNothing) {
  WHalvoToolBar* opener = Docked(3, {32001}, TB_DOCK_LEFT);
  WHalvoToolBar* fly = Open(opener, FALSE, 300, 200, Range(32037, 3), nullptr, 42);
  ASSERT_NE(fly, nullptr);
  RECT fr;
  GetWindowRect(fly->m_hWnd, &fr);
  HeadlessMouseMove(400, 350);
  HeadlessMouseUp(400, 350);
  fly->BeginDrag(fr.left + 2, fr.top + 2);
  EXPECT_EQ(ToolbarOpenFlyout(), fly);
  EXPECT_EQ(opener->m_nDockSide, TB_SIDE_LEFT);
}

// The current-tool flyout button: held 250 ms its flyout opens; pressed in
// its lower-right third at once; a quick click runs the current tool.
TEST_F(FlyoutTest, CurrentToolButtonOpensAfter250MsHeldAtOnceInItsCornerAndAQuickClickRunsTheTool) {
  DefineFixtureBars();
  WHalvoToolBar* bar = Docked(20, {32101});
  LayRow(bar);
  EnableAll(bar);
  auto* button = dynamic_cast<WToolCurrentFlyoutButton*>(bar->m_items[0]);
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(button->m_nCurrentTool, 32037u);
  RECT r;
  button->GetRect(&r);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  POINT corner{r.right - 2, r.bottom - 2};

  SendMessageA(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
  KernelClockAdvance(249);
  Pump();
  EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
  KernelClockAdvance(1);
  Pump();
  WHalvoToolBar* fly = ToolbarOpenFlyout();
  ASSERT_NE(fly, nullptr);
  EXPECT_EQ(ToolbarFlyoutOpener(), button);
  EXPECT_EQ(Ids(fly), Range(32037, 3));
  CloseFlyout();
  ReleaseCapture();
  bar->ReleaseItemCapture();

  SendMessageA(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(corner.x, corner.y));
  EXPECT_NE(ToolbarOpenFlyout(), nullptr);
  CloseFlyout();
  ReleaseCapture();
  bar->ReleaseItemCapture();
  CommandPosted(0);

  EnableAll(bar);
  SendMessageA(bar->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
  KernelClockAdvance(100);
  SendMessageA(bar->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
  EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
  EXPECT_TRUE(CommandPosted(32037 + 0x10000));
}

// A press on a flyout tool and its release over the same tool chooses it
// (the command goes out and the flyout closes); a release off the flyout
// and off its button closes it without a command.
TEST_F(FlyoutTest, TrackingChoosesTheToolUnderTheReleaseAndAReleaseOffEverythingCloses) {
  DefineFixtureBars();
  WHalvoToolBar* bar = Docked(20, {32101});
  LayRow(bar);
  WToolButton* button = dynamic_cast<WToolButton*>(bar->m_items[0]);
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way ? "released off everything" : "released on the tool");
    POINT on, client;
    WHalvoToolBar* fly = OpenOneTool(bar, button, &on, &client);
    ASSERT_NE(fly, nullptr);
    POINT off{600, 500};
    POINT end = way ? off : on;
    HeadlessMouseMove(end.x, end.y);
    HeadlessMouseUp(end.x, end.y);
    EXPECT_EQ(fly->FlyoutTrackBegin(MK_LBUTTON, client), 1);
    EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
    EXPECT_EQ(CommandPosted(32037 + 0x10000), way == 0);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// Dragging over the flyout's tools follows the cursor: the tool under the
// release is the one chosen, and the one passed over is left released.
TEST_F(FlyoutTest, TrackingFollowsTheCursorAcrossTheTools) {
  WHalvoToolBar* bar = Docked(20, {32001});
  WHalvoToolBar* fly = Open(bar, TRUE, 200, 300, Range(32037, 2));
  ASSERT_NE(fly, nullptr);
  LayRow(fly);
  EnableAll(fly);
  POINT first = ItemCentre(fly, fly->m_items[0]);
  POINT second = ItemCentre(fly, fly->m_items[1]);
  POINT client = first;
  ScreenToClient(fly->m_hWnd, &client);
  HeadlessMouseMove(second.x, second.y);
  HeadlessMouseUp(second.x, second.y);
  EXPECT_EQ(fly->FlyoutTrackBegin(MK_LBUTTON, client), 1);
  EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
  std::vector<WPARAM> commands;
  MSG msg;
  while (PeekMessageA(&msg, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(msg.wParam);
  EXPECT_EQ(commands, std::vector<WPARAM>{32038 + 0x10000});
}

TEST_F(FlyoutTest, TrackingEndsOnEscTheRightButtonAndRepostsAQuit) {
  WHalvoToolBar* bar = Docked(20, {32001});
  WHalvoToolBar* fly = Open(bar, TRUE, 300, 300, Range(32037, 2));
  ASSERT_NE(fly, nullptr);
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    if (way == 0) PostMessageA(fly->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    else if (way == 1) PostMessageA(fly->m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    else PostQuitMessage(7);
    EXPECT_EQ(fly->FlyoutTrackBegin(MK_LBUTTON, POINT{1, 1}), 0);
    EXPECT_FALSE(fly->m_bFlyoutTracking);
    EXPECT_EQ(GetCapture(), nullptr);
    MSG msg;
    BOOL quit = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_EQ(quit, way == 2);
    if (quit) {
      EXPECT_EQ(msg.wParam, 7u);
    }
    Pump();
  }
  EXPECT_EQ(ToolbarOpenFlyout(), fly);
}

// A key typed while the press is tracked is the program's, not the loop's:
// it ends the tracking with nothing chosen (the release behind it waits
// behind it), closes the flyout as a key does, and stays in the queue,
// untranslated, for the program's loop, with the focus on the owner frame.
// The release of a key held from before the press holds nothing back.
TEST_F(FlyoutTest, AKeyTypedWhileTrackingEndsItAndIsLeftForTheProgram) {
  DefineFixtureBars();
  WHalvoToolBar* bar = Docked(20, {32101});
  LayRow(bar);
  WToolButton* button = dynamic_cast<WToolButton*>(bar->m_items[0]);
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way ? "a release of a key held from before" : "a key typed");
    POINT on, client;
    WHalvoToolBar* fly = OpenOneTool(bar, button, &on, &client);
    ASSERT_NE(fly, nullptr);
    MSG msg;
    if (way == 1) {
      HeadlessKeyDown('Q');
      ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
      HeadlessKeyUp('Q');
    } else {
      HeadlessKeyPress('Z');
    }
    HeadlessMouseUp(on.x, on.y);
    EXPECT_EQ(fly->FlyoutTrackBegin(MK_LBUTTON, client), way == 1 ? 1 : 0);
    // The flyout is gone either way (chosen from, or closed by the key, whose
    // messages go to the owner frame, which has the focus).
    EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
    if (way == 0) {
      EXPECT_EQ(GetFocus(), frame->m_hWnd);
    }
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(CommandPosted(32037 + 0x10000), way == 1);
    // The key is still waiting, in its order, and no character was made of it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(way == 1 ? WM_KEYUP : WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, WPARAM(way == 1 ? 'Q' : 'Z'));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE));
    HeadlessClearInput();
    Pump();
    CloseFlyout();
  }
}

TEST_F(FlyoutTest, TrackingDoesNotStartWhileAnotherWindowHoldsTheCapture) {
  WHalvoToolBar* bar = Docked(20, {32001});
  WHalvoToolBar* fly = Open(bar, TRUE, 300, 300, Range(32037, 2));
  ASSERT_NE(fly, nullptr);
  SetCapture(bar->m_hWnd);
  EXPECT_EQ(fly->FlyoutTrackLoop(), 0);
  EXPECT_EQ(GetCapture(), bar->m_hWnd);
  ReleaseCapture();
}

}  // namespace
