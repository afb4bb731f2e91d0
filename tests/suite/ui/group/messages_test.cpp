// The group's answers to the window system: frame sizes, size limits,
// sizing a lone sizable rollup, deactivation, system commands, the caption
// text, label editing, the context menu run, docking and the group's end.
#include <utility>
#include <vector>

#include "platform/user/menu.h"
#include "platform/user/vkeys.h"
#include "suite/ui/grouppriv.h"
#include "tests/suite/ui/group/groupfixture.h"

namespace {

// Gives the outer height of the window, caption strip and frame included, so a group reduced to
// its strip measures 24.
int Height(const CWnd* wnd) {
  RECT r;
  ::GetWindowRect(wnd->m_hWnd, &r);
  return r.bottom - r.top;
}

// The group's own frame is 2 on each side, with a 20 high caption band on top. That makes 2 + 2 =
// 4 in width and 2 + 20 + 2 = 24 in height, and puts the client origin at (2, 22). The thick-frame
// style must not change these numbers.
TEST_F(GroupTest, FrameAndCaptionStripAroundTheClientArea) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  for (bool thick : {false, true}) {
    SCOPED_TRACE(thick);
    DWORD style = group->GetStyle();
    // Only the thick-frame bit changes; the other style bits are kept as the group set them.
    SetWindowLongA(group->m_hWnd, GWL_STYLE, LONG(thick ? style | WS_THICKFRAME : style & ~DWORD(WS_THICKFRAME)));
    // A style change alone does not recompute the client area. SWP_FRAMECHANGED makes the system
    // ask the group for it again, and without it the second pass would measure the old frame.
    SetWindowPos(group->m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT wr = WindowRect(group), client;
    GetClientRect(group->m_hWnd, &client);
    EXPECT_EQ((wr.right - wr.left) - client.right, 4);
    EXPECT_EQ((wr.bottom - wr.top) - client.bottom, 24);
    POINT origin{0, 0};
    ClientToScreen(group->m_hWnd, &origin);
    EXPECT_EQ(origin.x - wr.left, 2);
    EXPECT_EQ(origin.y - wr.top, 22);
    // CalcWindowRect has to undo the client area calculation: fed the client rectangle, it must
    // give back the window's outer size. Only sizes are compared, because the client rectangle
    // starts at (0, 0).
    RECT back = client;
    group->CalcWindowRect(&back);
    EXPECT_EQ(back.right - back.left, wr.right - wr.left);
    EXPECT_EQ(back.bottom - back.top, wr.bottom - wr.top);
  }
}

TEST_F(GroupTest, SizeLimits) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  MINMAXINFO info{};
  group->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The narrowest group still has room for the three caption buttons: with a button width of 12
  // this is 36 + 12 + 4 = 52. The lowest height is the caption strip alone.
  EXPECT_EQ(info.ptMinTrackSize.x, 3 * GroupSharedData().buttonWidth + 12 + 4);
  EXPECT_EQ(info.ptMinTrackSize.y, 24);
}

TEST_F(GroupTest, SizingAloneSizableRollupSizesTheRollup) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10, kPlainTemplate, TRUE);
  Open(group, rollup);
  RECT before = WindowRect(rollup), gr = WindowRect(group);
  // The two growths differ, so a mix-up of width and height would show in the checks below.
  group->SetWindowPos(nullptr, 0, 0, (gr.right - gr.left) + 30, (gr.bottom - gr.top) + 17,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT after = WindowRect(rollup);
  EXPECT_EQ(after.right - after.left, (before.right - before.left) + 30);
  EXPECT_EQ(after.bottom - after.top, (before.bottom - before.top) + 17);
  // The rollup grows to the right and downwards only; its top left corner stays where the fit put
  // it.
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  // A second rollup: sizing leaves them alone.
  WRollup* other = AddRollup(group, 11);
  // AddRollup made the new rollup current. The first is put back, so that the number of rollups is
  // what stops the sizing, not a change of the current one.
  group->m_pCurrent = rollup;
  (void)other;
  before = WindowRect(rollup);
  group->SetWindowPos(nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  after = WindowRect(rollup);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
}

// Fitting the group around a sizable rollup sizes the group, not the
// rollup again: the rollup stays inside, and a second fit changes nothing.
TEST_F(GroupTest, FittingAroundASizableRollupKeepsItsSize) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10, kPlainTemplate, TRUE);
  Open(group, rollup);
  const RECT first = WindowRect(rollup), outer = WindowRect(group);
  EXPECT_LE(outer.left, first.left);
  EXPECT_LE(outer.top, first.top);
  EXPECT_GE(outer.right, first.right);
  EXPECT_GE(outer.bottom, first.bottom);
  // If the group's own resize were passed on to the rollup here, the rollup would grow with each
  // fit and the group would grow after it.
  group->FitToRollup(rollup);
  const RECT again = WindowRect(rollup), outerAgain = WindowRect(group);
  EXPECT_TRUE(::EqualRect(&again, &first));
  EXPECT_TRUE(::EqualRect(&outerAgain, &outer));
}

TEST_F(GroupTest, DeactivationClosesAGroupThatDoesNotStayOpen) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  // The handle is kept in a local, so the checks ask about this very window whatever the group
  // does with its member on closing.
  HWND window = group->m_hWnd;
  group->m_bStayOpen = TRUE;
  group->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
  // Messages posted by the deactivation are run before the check, so a close that only comes later
  // through the queue would be noticed.
  Pump();
  EXPECT_TRUE(IsWindow(window));
  // A busy rollup keeps it open too.
  group->m_bStayOpen = FALSE;
  rollup->m_bBusy = TRUE;
  group->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
  Pump();
  EXPECT_TRUE(IsWindow(window));
  rollup->m_bBusy = FALSE;
  group->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
  Pump();
  EXPECT_FALSE(IsWindow(window));
  // Closing ends the window but not the object: the group can still be read here and belongs to
  // the manager as before.
  EXPECT_FALSE(group->m_bOpen);
}

TEST_F(GroupTest, AltF4LeavesACollapsedGroup) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  group->Collapse(TRUE);
  HWND window = group->m_hWnd;
  // Key messages go to the focus window, so the collapsed group takes the focus itself.
  SetActiveWindow(window);
  SetFocus(window);
  // F4 pressed while Alt is down arrives as a system key, which default handling turns into a
  // close command. Alt is released afterwards so that it does not stay down for the second round.
  HeadlessKeyDown(VK_MENU);
  HeadlessKeyPress(VK_F4);
  HeadlessKeyUp(VK_MENU);
  Pump();
  EXPECT_TRUE(IsWindow(window));
  // Expanded, Alt+F4 closes it (the default).
  group->Expand();
  manager->ShowRollup(10, TRUE, 0, FALSE, 0, 0);
  // A group that is still collapsed would ignore the keys again, so the test stops here instead of
  // failing on the close below.
  ASSERT_FALSE(group->m_bCollapsed);
  SetActiveWindow(window);
  HeadlessKeyDown(VK_MENU);
  HeadlessKeyPress(VK_F4);
  HeadlessKeyUp(VK_MENU);
  Pump();
  EXPECT_FALSE(IsWindow(window));
}

// The group never gets a window here; the text is worked out from the fields and the list of
// rollups alone.
TEST_F(GroupTest, CaptionTextNamesTheGroupWhenTheTreeDoesNot) {
  WGroup* group = AddGroup(1);
  group->m_strCaption = "Tools";
  WRollup* a = AddRollup(group, 10);
  a->m_strTitle = "Light";
  // With a single rollup the title stands alone, even though the group has a caption of its own.
  EXPECT_EQ(group->GetCaptionText(), CString("Light"));
  // AddRollup also makes the new rollup current, so from here on the title part is "Camera" and no
  // longer "Light".
  WRollup* b = AddRollup(group, 11);
  b->m_strTitle = "Camera";
  group->m_bCollapsed = FALSE;
  EXPECT_EQ(group->GetCaptionText(), CString("Camera")) << "the tree lists the rollups";
  group->m_bShowTree = FALSE;
  EXPECT_EQ(group->GetCaptionText(), CString("Tools - Camera"));
  group->m_bShowTree = TRUE;
  // A collapsed group shows no tree even with the tree switched on, so the group's name comes back
  // into the text.
  group->m_bCollapsed = TRUE;
  EXPECT_EQ(group->GetCaptionText(), CString("Tools - Camera"));
}

TEST_F(GroupTest, OnlyTheRootLabelIsEditedIntoTheCaption) {
  WGroup* group = AddGroup(1);
  AddRollup(group, 10);
  WRollup* b = AddRollup(group, 11);
  Open(group, b);
  // The notifications are built by hand and sent straight to the group, so no real edit box is
  // opened.
  NMTVDISPINFOA info{};
  info.hdr.hwndFrom = group->m_tree.m_hWnd;
  info.hdr.idFrom = kGroupTreeId;
  info.hdr.code = TVN_BEGINLABELEDIT;
  info.item.hItem = group->m_tree.FindRollupItem(b);
  // For TVN_BEGINLABELEDIT a nonzero answer cancels the edit and zero lets it go on.
  EXPECT_NE(group->SendMessage(WM_NOTIFY, kGroupTreeId, reinterpret_cast<LPARAM>(&info)), 0) << "refused";
  info.item.hItem = group->m_tree.m_hRoot;
  EXPECT_EQ(group->SendMessage(WM_NOTIFY, kGroupTreeId, reinterpret_cast<LPARAM>(&info)), 0);
  char text[] = "Renamed";
  info.hdr.code = TVN_ENDLABELEDIT;
  info.item.pszText = text;
  group->SendMessage(WM_NOTIFY, kGroupTreeId, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(group->m_strCaption, CString("Renamed"));
  // The tree control never sees the answer to this hand-made notification, so the new item text
  // must have been set by the group itself.
  EXPECT_EQ(group->m_tree.GetItemText(group->m_tree.m_hRoot), CString("Renamed"));
  // A cancelled edit changes nothing.
  info.item.pszText = nullptr;
  group->SendMessage(WM_NOTIFY, kGroupTreeId, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(group->m_strCaption, CString("Renamed"));
}

TEST_F(GroupTest, ContextMenuChoiceReachesTheGroup) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  RECT r = WindowRect(group);
  // One rollup, expanded: the popup starts with Roll Up.
  HeadlessKeyPress(VK_DOWN);
  // Both keys are queued before the menu is opened, because the menu runs its own message loop
  // inside the SendMessage below. Down selects the first item and Return chooses it.
  HeadlessKeyPress(VK_RETURN);
  group->SendMessage(WM_CONTEXTMENU, WPARAM(group->m_hWnd), MAKELPARAM(r.left + 20, r.top + 10));
  Pump();
  EXPECT_TRUE(group->m_bCollapsed);
  EXPECT_FALSE(rollup->m_bOpen);
}

TEST_F(GroupTest, DockMovesTheGroupToItsColumn) {
  // The dock area starts away from (0, 0), so a group placed at the origin by mistake would fail
  // the checks.
  RECT dock{10, 20, 800, 600};
  manager->SetDockRect(dock);
  for (int side : {kGroupSideLeft, kGroupSideRight}) {
    SCOPED_TRACE(side);
    // The side value serves as the group id and, times ten, as the rollup id, so the two passes do
    // not share ids. The first group stays in the manager during the second pass, but in the other
    // column.
    WGroup* group = AddGroup(side, side);
    WRollup* rollup = AddRollup(group, 10 * side);
    Open(group, rollup);
    // The group is first moved off its column, so its place afterwards can only come from the dock
    // command.
    group->SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    group->SendMessage(WM_COMMAND, ID_GROUP_DOCK, 0);
    EXPECT_TRUE(group->m_bDocked);
    RECT r = WindowRect(group);
    RECT d;
    manager->GetDockRect(&d);
    if (side == kGroupSideLeft)
      EXPECT_EQ(r.left, d.left);
    else
      EXPECT_EQ(r.right, d.right);
    EXPECT_EQ(r.top, d.top) << "the column's only group sits at its top";
  }
}

TEST_F(GroupTest, CollapsedRightGroupKeepsItsRightEdge) {
  WGroup* group = AddGroup(1, kGroupSideRight, TRUE);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  // Both edges are moved to a known place away from the dock area's border, so the kept right edge
  // is the window's own.
  group->SetWindowPos(nullptr, 500, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT before = WindowRect(group);
  group->Collapse(TRUE);
  RECT after = WindowRect(group);
  RECT caption = WGroup::GetCaptionRect();
  EXPECT_EQ(after.right, before.right);
  // The width shrinks to that of the caption rectangle, and since the right edge stays, the left
  // edge is the one that moves.
  EXPECT_EQ(after.right - after.left, caption.right - caption.left);
  EXPECT_EQ(Height(group), 24);
}

TEST_F(GroupTest, DragCursorsFollowThePoint) {
  WGroup* source = AddGroup(1);
  AddRollup(source, 10);
  WRollup* moving = AddRollup(source, 11);
  Open(source, moving);
  WGroup* target = AddGroup(2);
  WRollup* there = AddRollup(target, 20);
  Open(target, there);
  // The target is moved away from the source, so a point over it is not also over the source.
  target->SetWindowPos(nullptr, 500, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Takes a screen point, as the target's rectangle is in screen coordinates, and converts it to
  // the source's client coordinates, which WM_MOUSEMOVE carries. The message goes to the source
  // wherever the point lies, as it would with the mouse captured.
  auto moveTo = [&](POINT screen) {
    ScreenToClient(source->m_hWnd, &screen);
    source->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(screen.x, screen.y));
  };
  // A Ctrl-drag of a group of two: 21509 elsewhere, 21510 over a group.
  source->m_bDraggingGroup = TRUE;
  moveTo(POINT{800, 650});
  EXPECT_EQ(GetCursor(), GroupLoadCursor(kGroupCurDragMany));
  RECT tr = WindowRect(target);
  moveTo(POINT{tr.left + 20, tr.top + 10});
  EXPECT_EQ(GetCursor(), GroupLoadCursor(kGroupCurOverMany));
  source->m_bDraggingGroup = FALSE;
  // A rollup drag: 21506 elsewhere, 21508 over a group.
  source->m_bDraggingRollup = TRUE;
  moveTo(POINT{800, 650});
  EXPECT_EQ(GetCursor(), GroupLoadCursor(kGroupCurDragOne));
  moveTo(POINT{tr.left + 20, tr.top + 10});
  EXPECT_EQ(GetCursor(), GroupLoadCursor(kGroupCurOverOne));
  source->m_bDraggingRollup = FALSE;
}

TEST_F(GroupTest, DestroyingAGroupDeletesItsRollupsButKeptOnesWhenAsked) {
  WGroup* group = AddGroup(1);
  WRollup* plain = AddRollup(group, 10);
  WRollup* kept = AddRollup(group, 11, kKeptTemplate);
  Open(group, kept);
  // The marker was not set by the test: it comes with opening a rollup of the kept template.
  ASSERT_EQ(kept->m_nKeepMarker, kKeptRollup);
  EXPECT_FALSE(kept->m_bDestroyOnClose) << "an open kept rollup hides on close";
  (void)plain;
  // The group leaves the manager before it is deleted by hand, since TearDown deletes the manager
  // later.
  manager->RemoveGroup(group);
  group->m_bDestroyKept = FALSE;
  HWND window = group->m_hWnd;
  delete group;  // deletes the plain rollup, leaves the kept one
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(kept->m_hWnd, nullptr) << "its window went with the group";
  // With m_bDestroyKept off the group gave up this rollup, so the test must delete it.
  delete kept;
}

TEST_F(GroupTest, FrameGoneBeforeTheManager) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  // The group's window goes with the frame, while the group object lives on with a null handle
  // until the manager is deleted.
  frame.DestroyWindow();
  EXPECT_EQ(group->m_hWnd, nullptr);
  delete manager;
  // TearDown deletes the manager too; the null pointer makes that second delete do nothing.
  manager = nullptr;
}

TEST_F(GroupTest, CopyMovesKeptRollupsAndCopiesTheOthers) {
  WGroup* source = AddGroup(5, kGroupSideRight, TRUE);
  source->m_strCaption = "Source";
  source->m_nOption1 = 7;
  WRollup* plain = AddRollup(source, 10);
  WRollup* kept = AddRollup(source, 11, kKeptTemplate);
  // The marker is set by hand because the rollup is never opened in this test.
  kept->m_nKeepMarker = kKeptRollup;
  WGroup copy;
  copy.CopyFrom(*source);
  EXPECT_EQ(copy.m_nGroupId, 5);
  EXPECT_EQ(copy.m_strCaption, CString("Source"));
  EXPECT_EQ(copy.m_nOption1, 7);
  EXPECT_EQ(copy.m_nSide, kGroupSideRight);
  EXPECT_TRUE(copy.m_bDocked);
  ASSERT_EQ(copy.GetRollupCount(), 2);
  // The plain rollup becomes a new object with the same id, while the kept one is the same object,
  // moved over with its parent now pointing at the copy. Their order is preserved.
  EXPECT_NE(copy.GetRollup(0), plain);
  EXPECT_EQ(copy.GetRollup(0)->m_nRollupId, 10);
  EXPECT_EQ(copy.GetRollup(1), kept);
  EXPECT_EQ(kept->m_pParentWnd, &copy);
  ASSERT_EQ(source->GetRollupCount(), 1) << "the kept rollup left the source";
  EXPECT_EQ(source->GetRollup(0), plain);
}

// The rollup's callback is a plain function without a context argument, so what it records has to
// live outside the test.
std::vector<std::pair<UINT, LPARAM>> gHelpAsked;

LONG HelpRecorder(HWND, UINT message, WPARAM, LPARAM lParam) {
  // Other messages sent to the callback are not recorded, so the counts below cover help requests
  // alone.
  if (message == kGroupHelpMessage) gHelpAsked.push_back({message, lParam});
  return kRollupDefault;
}

TEST_F(GroupTest, HelpCommandAsksTheCurrentRollup) {
  gHelpAsked.clear();
  WGroup* group = AddGroup(1);
  // Built by hand because AddRollup passes 0 where the help id 777 goes.
  WRollup* rollup = new WRollup(group, 10, kPlainTemplate, 40010, 777, 0, FALSE, TRUE);
  group->m_rollups.Add(rollup);
  group->m_pCurrent = rollup;
  rollup->m_pfnCallback = HelpRecorder;
  Open(group, rollup);
  ASSERT_EQ(rollup->m_nIDHelp, 777u);
  group->SendMessage(WM_COMMAND, ID_GROUP_HELP, 0);
  ASSERT_EQ(gHelpAsked.size(), 1u);
  // The help id travels in the callback's lParam.
  EXPECT_EQ(gHelpAsked[0].second, 777);
  // WM_HELP on the group answers 0 and asks nothing.
  HELPINFO info{};
  info.cbSize = sizeof(info);
  EXPECT_EQ(group->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(gHelpAsked.size(), 1u);
}

}  // namespace
