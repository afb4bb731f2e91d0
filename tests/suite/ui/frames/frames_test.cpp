// The library's frames with real toolbars: docking turns the items,
// floating makes one library floating frame per bar, preview and the first
// showing keep the bars' visibility, and the frame calls of the toolbar
// library reach only the library's frames.
#include <gtest/gtest.h>

#include "platform/user/menu.h"
#include "suite/ui/floatframe.h"
#include "suite/ui/frames.h"
#include "tests/suite/ui/toolbar/toolfixture.h"

namespace {

// Tests that only need a toolbar host use the frame from ToolbarTest. Those that need a fresh
// first showing, a plain frame or an in-place frame make their own and destroy its window before
// they end.
class FramesTest : public ToolbarTest {
 protected:
  WHalvoSDIFrameWnd* Sdi() { return static_cast<WHalvoSDIFrameWnd*>(frame); }
  // A floating bar sits in a dock bar of its own whose parent is the floating frame, so the frame
  // is reached through m_pDockBar. For a docked bar that parent would be the main frame, hence
  // null.
  static HWND FloatingFrameOf(WHalvoToolBar* bar) {
    return bar->IsFloating() ? ::GetParent(bar->m_pDockBar->m_hWnd) : nullptr;
  }
};

TEST_F(FramesTest, DockingOnASideTurnsTheItemsAndRemembersTheSide) {
  WHalvoToolBar* bar = MakeBar(3, {kVariantA, kButton0});
  ToolbarDockBar(frame, bar, AFX_IDW_DOCKBAR_TOP, nullptr);
  EXPECT_EQ(bar->m_nDockSide, TB_SIDE_TOP);
  EXPECT_EQ(bar->m_items[0]->GetCommandId(), kVariantA);
  struct Case {
    UINT dockBar;
    int side;
    UINT firstItem;  // the variant on the sides, the horizontal id else
  } cases[] = {{AFX_IDW_DOCKBAR_LEFT, TB_SIDE_LEFT, kVariantB},
               {AFX_IDW_DOCKBAR_RIGHT, TB_SIDE_RIGHT, kVariantB},
               {AFX_IDW_DOCKBAR_BOTTOM, TB_SIDE_BOTTOM, kVariantA},
               {AFX_IDW_DOCKBAR_TOP, TB_SIDE_TOP, kVariantA}};
  // Each pass expects the side of the pass before it: left sees top, right sees left, bottom sees
  // right and top sees bottom. Reordering the cases is fine as long as the bar starts docked at
  // the top.
  int previous = TB_SIDE_TOP;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    ToolbarDockBar(frame, bar, c.dockBar, nullptr);
    EXPECT_EQ(bar->m_pDockBar, frame->GetControlBar(c.dockBar));
    EXPECT_EQ(bar->m_nDockSide, c.side);
    EXPECT_EQ(bar->m_nPrevDockSide, previous);
    EXPECT_EQ(bar->m_items[0]->GetCommandId(), c.firstItem);
    // The second item has no variant, so its id must survive each turn.
    EXPECT_EQ(bar->m_items[1]->GetCommandId(), kButton0);
    previous = c.side;
  }
}

TEST_F(FramesTest, FloatingMakesOneLibraryFrameThatLaterOnlyMoves) {
  WHalvoToolBar* bar = MakeBar(3, {kVariantA, kButton0});
  ToolbarDockBar(frame, bar, AFX_IDW_DOCKBAR_LEFT, nullptr);
  frame->ShowControlBar(bar, TRUE, FALSE);
  // The vertical variant has to be in place first, or finding kVariantA after floating would prove
  // nothing.
  ASSERT_EQ(bar->m_items[0]->GetCommandId(), kVariantB);
  ToolbarFloatBar(frame, bar, 250, 180, CBRS_ALIGN_TOP);
  ASSERT_TRUE(bar->IsFloating());
  HWND floating = FloatingFrameOf(bar);
  // FromHandlePermanent makes no temporary wrapper, so a non-null result means a real C++ object
  // is attached to the window and its runtime class can be tested.
  CWnd* object = CWnd::FromHandlePermanent(floating);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(WHalvoMiniFrameWnd)));
  EXPECT_EQ(bar->m_nDockSide, TB_SIDE_FLOAT);
  EXPECT_EQ(bar->m_nPrevDockSide, TB_SIDE_LEFT);
  EXPECT_EQ(bar->m_items[0]->GetCommandId(), kVariantA);  // horizontal again
  EXPECT_TRUE(IsWindowVisible(floating));
  RECT r;
  GetWindowRect(floating, &r);
  EXPECT_EQ(r.left, 250);
  EXPECT_EQ(r.top, 180);
  // The library's frame is sized along its edges only: no Size command.
  HMENU sys = GetSystemMenu(floating, FALSE);
  // GetMenuState answers -1 for a command the menu does not hold. A frame without a system menu
  // has nothing to check.
  if (sys) EXPECT_EQ(GetMenuState(sys, SC_SIZE, MF_BYCOMMAND), UINT(-1));

  // Either alignment of the bar style finds the frame.
  ToolbarFloatBar(frame, bar, 300, 220, CBRS_ALIGN_LEFT);
  // The same handle shows that the second call moved the existing frame and did not make another.
  EXPECT_EQ(FloatingFrameOf(bar), floating);
  GetWindowRect(floating, &r);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 220);

  // Docking again empties and ends the floating frame.
  ToolbarDockBar(frame, bar, AFX_IDW_DOCKBAR_TOP, nullptr);
  EXPECT_FALSE(bar->IsFloating());
  // Waiting messages run before the handle is tested, so an end that comes through the queue
  // counts too.
  Pump();
  EXPECT_FALSE(IsWindow(floating));
}

TEST_F(FramesTest, EnableDockingNamesTheLibrarysFloatingFrameForPlatformBars) {
  WHalvoSDIFrameWnd sdi;
  RECT r{0, 0, 300, 200};
  ASSERT_TRUE(sdi.Create(nullptr, "SDI", WS_POPUP | WS_VISIBLE, r));
  sdi.EnableDocking(CBRS_ALIGN_ANY);
  // CFrameWnd creates the frame for a floated bar from this class, which is how a plain CToolBar
  // gets a WFloatFrame while the library's own bars get a WHalvoMiniFrameWnd.
  EXPECT_EQ(sdi.m_pFloatingFrameClass, RUNTIME_CLASS(WFloatFrame));
  CToolBar plain;
  ASSERT_TRUE(plain.Create(&sdi));
  const UINT ids[] = {kButton0};
  plain.SetButtons(ids, 1);
  plain.EnableDocking(CBRS_ALIGN_ANY);
  sdi.FloatControlBar(&plain, CPoint(40, 40));
  HWND floating = ::GetParent(plain.m_pDockBar->m_hWnd);
  CWnd* object = CWnd::FromHandlePermanent(floating);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(WFloatFrame)));
  // With MFS_MOVEFRAME, dragging an edge would move the frame.
  EXPECT_FALSE(GetWindowLongA(floating, GWL_STYLE) & MFS_MOVEFRAME);
  sdi.DestroyWindow();
}

// The three bars cover docked and shown, docked and hidden, and floating and shown. The hidden one
// catches a return from preview that simply shows everything.
TEST_F(FramesTest, PreviewLeavesEveryBarAsVisibleAsBefore) {
  WHalvoToolBar* shown = MakeBar(3, {kButton0});
  WHalvoToolBar* hidden = MakeBar(4, {kButton0 + 1});
  WHalvoToolBar* floating = MakeBar(5, {kButton0 + 2});
  ToolbarDockBar(frame, shown, AFX_IDW_DOCKBAR_TOP, nullptr);
  ToolbarDockBar(frame, hidden, AFX_IDW_DOCKBAR_TOP, nullptr);
  ToolbarFloatBar(frame, floating, 300, 300, CBRS_ALIGN_TOP);
  frame->ShowControlBar(shown, TRUE, FALSE);
  frame->ShowControlBar(hidden, FALSE, FALSE);
  frame->ShowControlBar(floating, TRUE, FALSE);
  HWND floatFrame = FloatingFrameOf(floating);
  ASSERT_TRUE(IsWindowVisible(floatFrame));

  frame->OnSetPreviewMode(TRUE, nullptr);
  EXPECT_FALSE(shown->IsVisible());
  EXPECT_FALSE(floating->IsVisible());
  // Hiding the bar is not enough when it floats: its frame is a separate window and would stay on
  // the screen empty.
  EXPECT_FALSE(IsWindowVisible(floatFrame));
  frame->OnSetPreviewMode(FALSE, nullptr);
  EXPECT_TRUE(shown->IsVisible());
  EXPECT_FALSE(hidden->IsVisible());
  EXPECT_TRUE(floating->IsVisible());
  EXPECT_TRUE(IsWindowVisible(floatFrame));
  // The visibility kept for the preview is what the bars had.
  EXPECT_TRUE(shown->m_bRememberedVisible);
  EXPECT_FALSE(hidden->m_bRememberedVisible);
}

TEST_F(FramesTest, TheFirstShowingAppliesTheRememberedVisibilityOnce) {
  WHalvoSDIFrameWnd sdi;
  RECT r{0, 0, 500, 400};
  // Created without WS_VISIBLE, so that the ShowWindow call below really is the first showing.
  ASSERT_TRUE(sdi.Create(nullptr, "SDI", WS_POPUP, r));
  sdi.EnableDocking(CBRS_ALIGN_ANY);
  // The bar list is made before the bars, and ToolbarDestroyBars ends them at the bottom of the
  // test while the frame window still exists.
  ToolbarMakeBarList(&sdi, nullptr);
  auto* docked = new WHalvoToolBar;
  auto* floating = new WHalvoToolBar;
  ASSERT_TRUE(docked->Create(&sdi, 1, TB_BAR_STYLE | WS_VISIBLE, TB_BAR_CONTROL_ID));
  ASSERT_TRUE(floating->Create(&sdi, 2, TB_BAR_STYLE | WS_VISIBLE, TB_BAR_CONTROL_ID));
  const UINT one[] = {kButton0};
  docked->SetItems(one, 1);
  floating->SetItems(one, 1);
  docked->EnableDocking(CBRS_ALIGN_ANY);
  floating->EnableDocking(CBRS_ALIGN_ANY);
  ToolbarDockBar(&sdi, docked, AFX_IDW_DOCKBAR_TOP, nullptr);
  ToolbarFloatBar(&sdi, floating, 200, 200, CBRS_ALIGN_TOP);
  // As bars.cfg may say: the docked bar shown, the floating one hidden.
  docked->m_bRememberedVisible = TRUE;
  // Both bars were created with WS_VISIBLE, so the floating one can only end up hidden through
  // this value.
  floating->m_bRememberedVisible = FALSE;
  EXPECT_TRUE(sdi.m_bFirstShow);
  sdi.ShowWindow(SW_SHOW);
  EXPECT_FALSE(sdi.m_bFirstShow);
  EXPECT_TRUE(docked->IsVisible());
  EXPECT_FALSE(floating->IsVisible());
  EXPECT_FALSE(IsWindowVisible(FloatingFrameOf(floating)));
  // Later showings leave the bars alone.
  sdi.ShowControlBar(floating, TRUE, FALSE);
  // The floating bar is now visible although FALSE was set for it above. If hiding and showing the
  // frame applied that value again, the bar would disappear.
  sdi.ShowWindow(SW_HIDE);
  sdi.ShowWindow(SW_SHOW);
  EXPECT_TRUE(floating->IsVisible());
  ToolbarDestroyBars(&sdi);
  sdi.DestroyWindow();
}

TEST_F(FramesTest, OnlyTheLibrarysFramesTakeTheToolbarCalls) {
  CFrameWnd plainFrame;
  RECT r{0, 0, 300, 200};
  ASSERT_TRUE(plainFrame.Create(nullptr, "Plain", WS_POPUP | WS_VISIBLE, r));
  plainFrame.EnableDocking(CBRS_ALIGN_ANY);
  WHalvoToolBar* bar = MakeBar(3, {kButton0});
  // Whatever dock bar MakeBar left the bar with is the reference. Neither call on the plain frame
  // may change it.
  CDockBar* before = bar->m_pDockBar;
  ToolbarFloatBar(&plainFrame, bar, 10, 10, CBRS_ALIGN_TOP);
  ToolbarDockBar(&plainFrame, bar, AFX_IDW_DOCKBAR_LEFT, nullptr);
  EXPECT_EQ(bar->m_pDockBar, before);
  plainFrame.DestroyWindow();
}

TEST_F(FramesTest, TheInPlaceFrameStandsForTheContainersFrame) {
  WHalvoOleIPFrameWnd inPlace;
  RECT r{0, 0, 200, 100};
  ASSERT_TRUE(inPlace.Create(nullptr, "In place", WS_POPUP | WS_VISIBLE, r));
  // The container's frame, first wrapped by a plain object.
  HWND container = frame->Detach();
  auto* plain = new COleCntrFrameWnd(&inPlace);
  // A window handle can belong to one permanent object only, so the fixture's frame had to let go
  // of it before this Attach.
  ASSERT_TRUE(plain->Attach(container));
  COleCntrFrameWnd* wrapper = plain;
  // The call replaces the pointer it is given, so it gets a variable of its own. The checks below
  // want a different class on the same window handle.
  inPlace.WrapContainerFrame(wrapper);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_TRUE(wrapper->IsKindOf(RUNTIME_CLASS(WHalvoOleCntrFrameWnd)));
  EXPECT_EQ(wrapper->m_hWnd, container);
  EXPECT_EQ(inPlace.m_pMainFrame, wrapper);
  EXPECT_EQ(CWnd::FromHandlePermanent(container), wrapper);

  app->m_pMainWnd = &inPlace;
  // The application's main window is the in-place frame, yet the toolbars belong in the
  // container's window, so the wrapper must be the answer.
  EXPECT_EQ(ToolbarGetMainFrame(), wrapper);
  // The wrapper takes the toolbar calls; its bars' visibility is applied
  // the first time the in-place frame gets the focus.
  ToolbarMakeBarList(wrapper, nullptr);
  auto* bar = new WHalvoToolBar;
  ASSERT_TRUE(bar->Create(wrapper, 1, TB_BAR_STYLE | WS_VISIBLE, TB_BAR_CONTROL_ID));
  bar->EnableDocking(CBRS_ALIGN_ANY);
  ToolbarDockBar(wrapper, bar, AFX_IDW_DOCKBAR_LEFT, nullptr);
  EXPECT_EQ(bar->m_nDockSide, TB_SIDE_LEFT);
  bar->m_bRememberedVisible = FALSE;
  EXPECT_TRUE(inPlace.m_bFirstFocus);
  // The focus goes to the container first, so that the next call is a real change of focus and the
  // in-place frame is told of it.
  SetFocus(container);
  SetFocus(inPlace.m_hWnd);
  ASSERT_EQ(GetFocus(), inPlace.m_hWnd);
  EXPECT_FALSE(inPlace.m_bFirstFocus);
  EXPECT_FALSE(bar->IsVisible());

  ToolbarDestroyBars(wrapper);
  // Give the window back to the fixture's frame object.
  wrapper->Detach();
  frame->Attach(container);
  // Set back before the in-place window is destroyed, so that the application's main window is
  // never a dead one.
  app->m_pMainWnd = frame;
  inPlace.DestroyWindow();
}

}  // namespace
