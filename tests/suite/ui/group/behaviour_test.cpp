// What the group does: animation, collapsing and expanding in a column,
// the move loop's snap back, tear-off, drags and merges, the context menu,
// closing and the stored form.
#include <set>

#include "platform/mfc/memfile.h"
#include "platform/user/menu.h"
#include "platform/user/vkeys.h"
#include "suite/ui/grouppriv.h"
#include "tests/suite/ui/group/groupfixture.h"

namespace {

// The whole window's height in pixels, caption included. A collapsed group measures 24 by this.
int Height(const CWnd* wnd) {
  RECT r;
  ::GetWindowRect(wnd->m_hWnd, &r);
  return r.bottom - r.top;
}

// A screen point 10 pixels below the window's top, which also hits the 24 pixel strip of a
// collapsed group. The default of 30 from the left keeps clear of the caption buttons, which are
// counted from the right edge.
POINT CaptionPoint(const CWnd* wnd, int fromLeft = 30) {
  RECT r;
  ::GetWindowRect(wnd->m_hWnd, &r);
  return POINT{r.left + fromLeft, r.top + 10};
}

TEST_F(GroupTest, AnimatedHeightEndsAtTheTarget) {
  WGroup* group = AddGroup(1);
  ASSERT_TRUE(group->EnsureWindow());
  group->ShowWindow(SW_SHOWNA);
  RECT start = WindowRect(group);
  // Heights from 198 down to 185, each reached from 200, cover the small differences where
  // rounding in the steps could miss the target by a pixel.
  for (int change = -2; change >= -15; --change) {
    SCOPED_TRACE(change);
    // The window goes back to 150 by 200 before each pass. SWP_NOMOVE makes the two zeros
    // meaningless, so the corner stays where start recorded it.
    group->SetWindowPos(nullptr, 0, 0, 150, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    DWORD before = GetTickCount();
    group->AnimateHeight(200 + change);
    EXPECT_EQ(Height(group), 200 + change);
    // The unsigned difference stays right even if the tick count wraps between the two readings.
    EXPECT_LT(GetTickCount() - before, 100u) << "a few steps at most";
    RECT r = WindowRect(group);
    EXPECT_EQ(r.left, start.left);
    EXPECT_EQ(r.top, start.top);
    EXPECT_EQ(r.right - r.left, 150);
  }
  // Each target starts from the height before it: 185 to 24, 24 to 400, 400 to 201, 201 to 199 and
  // 199 to 60. That gives shrinking and growing, long ways and one of two pixels.
  for (int target : {24, 400, 201, 199, 60}) {
    SCOPED_TRACE(target);
    group->AnimateHeight(target);
    EXPECT_EQ(Height(group), target);
  }
  // One pixel above the target: no steps, the target at once.
  group->AnimateHeight(150);
  DWORD ticks = GetTickCount();
  group->AnimateHeight(149);
  // The tick count must not move at all, so even one short pause between steps would show.
  EXPECT_EQ(GetTickCount(), ticks);
  EXPECT_EQ(Height(group), 149);
  // Hidden: no steps, the height at once.
  group->ShowWindow(SW_HIDE);
  DWORD before = GetTickCount();
  group->AnimateHeight(300);
  EXPECT_EQ(GetTickCount(), before);
  EXPECT_EQ(Height(group), 300);
}

// One drag of a docked group's caption: how far the mouse goes before the release, and whether
// that is far enough to take the group out of its column.
struct MoveCase {
  int dx, dy;
  bool undocks;
};

TEST_F(GroupTest, DockedGroupSnapsBackFromASmallDrag) {
  // The group holds on up to and including 10 pixels across and 20 down or up. One pixel more on a
  // single axis, such as 11,0 or 0,21, undocks it, and -11,5 shows that the other axis need not
  // pass its limit.
  const MoveCase cases[] = {{10, 20, false}, {-10, 20, false}, {0, -20, false}, {11, 0, true}, {0, 21, true},
                            {-11, 5, true}};
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    WGroup* group = AddGroup(1, kGroupSideLeft, TRUE);
    WRollup* rollup = AddRollup(group, 10);
    Open(group, rollup);
    group->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    RECT before = WindowRect(group);
    POINT p = CaptionPoint(group);
    // The whole drag is given as input before Pump runs, so the move loop that the press starts
    // finds the move and the release waiting and can end.
    HeadlessMouseMove(p.x, p.y);
    HeadlessMouseDown(p.x, p.y);
    HeadlessMouseMove(p.x + c.dx, p.y + c.dy);
    HeadlessMouseUp(p.x + c.dx, p.y + c.dy);
    Pump();
    RECT after = WindowRect(group);
    EXPECT_EQ(group->m_bDocked, c.undocks ? FALSE : TRUE);
    if (c.undocks) {
      // An undocked group lands at the full distance of the drag, not the part beyond the limit: a
      // drag of 11 moves it by 11.
      EXPECT_EQ(after.left, before.left + c.dx);
      EXPECT_EQ(after.top, before.top + c.dy);
    } else {
      EXPECT_EQ(after.left, before.left);
      EXPECT_EQ(after.top, before.top);
    }
    // RemoveGroup only takes the group out of the manager, so the test deletes it. The next pass
    // then starts with an empty column and may use the same ids.
    manager->RemoveGroup(group);
    delete group;
  }
}

TEST_F(GroupTest, OneRollupHasNoTreeListOrTearOff) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  // With a single rollup there is nothing to choose between, so the tree stays hidden even though
  // the group is open.
  EXPECT_FALSE(IsWindowVisible(group->m_tree.m_hWnd));
  HMENU popup = nullptr;
  HMENU menu = group->BuildContextMenu(&popup);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetSubMenu(popup, 0), nullptr) << "no rollup list";
  std::set<UINT> ids;
  // A separator adds 0 to the set and a submenu adds UINT(-1), neither of which is looked for.
  for (int i = 0; i < GetMenuItemCount(popup); ++i) ids.insert(GetMenuItemID(popup, i));
  EXPECT_FALSE(ids.count(ID_GROUP_TEAROFF));
  EXPECT_FALSE(ids.count(ID_GROUP_SHOWTREE));
  EXPECT_FALSE(ids.count(ID_GROUP_HIDETREE));
  EXPECT_EQ(GetMenuItemID(popup, 0), ID_GROUP_COLLAPSE) << "the list's separator went with it";
  // Destroying the outer menu also destroys the popup inside it, so popup must not be used or
  // destroyed after this.
  DestroyMenu(menu);
  // The command itself leaves a lone rollup where it is.
  group->SendMessage(WM_COMMAND, ID_GROUP_TEAROFF, 0);
  // A tear-off would have put a second group in the column and left this one without rollups.
  EXPECT_EQ(manager->m_leftGroups.GetSize(), 1);
  EXPECT_EQ(group->GetRollupCount(), 1);
}

// One state of a group and what its context menu must then hold. Only the ids in present and
// absent are checked, so an id in neither set may go either way; list tells whether the popup
// begins with the rollup submenu.
struct MenuCase {
  int rollups;
  BOOL collapsed, docked, stayOpen, showTree;
  std::set<UINT> present, absent;
  bool list;
};

TEST_F(GroupTest, ContextMenuFollowsTheGroupsState) {
  // The rows change the answer one condition at a time. Docking drops the dock command, collapsing
  // swaps collapse for expand and drops tear-off even with two rollups, and a lone rollup loses
  // the list as well.
  const MenuCase cases[] = {
      {2, FALSE, FALSE, TRUE, TRUE, {ID_GROUP_COLLAPSE, ID_GROUP_TEAROFF, ID_GROUP_DOCK, ID_GROUP_STAYOPEN_OFF},
       {ID_GROUP_EXPAND, ID_GROUP_STAYOPEN_ON}, true},
      {2, FALSE, TRUE, FALSE, FALSE, {ID_GROUP_STAYOPEN_ON}, {ID_GROUP_DOCK, ID_GROUP_STAYOPEN_OFF}, true},
      {2, TRUE, FALSE, TRUE, TRUE, {ID_GROUP_EXPAND}, {ID_GROUP_COLLAPSE, ID_GROUP_TEAROFF}, true},
      {1, TRUE, FALSE, TRUE, TRUE, {ID_GROUP_EXPAND, ID_GROUP_CLOSE}, {ID_GROUP_COLLAPSE, ID_GROUP_TEAROFF}, false},
  };
  int n = 0;
  for (const MenuCase& c : cases) {
    // The trace shows 0 to 3, while the ids below use n after the increment: group 101 with
    // rollups 10 and 11, then 102 with 20 and 21. Groups of earlier passes stay in the manager, so
    // the ids must not repeat.
    SCOPED_TRACE(n++);
    WGroup* group = AddGroup(100 + n);
    ASSERT_TRUE(group->EnsureWindow());
    WRollup* first = AddRollup(group, 10 * n);
    WRollup* second = c.rollups > 1 ? AddRollup(group, 10 * n + 1) : nullptr;
    first->m_strTitle = "First";
    if (second) second->m_strTitle = "Second rollup with a title longer than thirty";
    // The state is written straight into the fields, so the menu is tested against the flags
    // alone, without collapsing or docking any window.
    group->m_bCollapsed = c.collapsed;
    group->m_bDocked = c.docked;
    group->m_bStayOpen = c.stayOpen;
    group->m_bShowTree = c.showTree;
    HMENU popup = nullptr;
    HMENU menu = group->BuildContextMenu(&popup);
    ASSERT_NE(menu, nullptr);
    std::set<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) ids.insert(GetMenuItemID(popup, i));
    for (UINT id : c.present) EXPECT_TRUE(ids.count(id)) << id;
    for (UINT id : c.absent) EXPECT_FALSE(ids.count(id)) << id;
    HMENU list = GetSubMenu(popup, 0);
    EXPECT_EQ(list != nullptr, c.list);
    if (list) {
      // The tree switch that applies (expanded only), then one item per
      // rollup, the current one checked, titles cut to 30 characters.
      std::vector<UINT> listIds;
      for (int i = 0; i < GetMenuItemCount(list); ++i) listIds.push_back(GetMenuItemID(list, i));
      std::vector<UINT> expect;
      // The 0 stands for the separator, as GetMenuItemID reports it. A group that shows its tree
      // offers to hide it and the other way round; a collapsed group has neither item, so its list
      // starts with the rollups.
      if (!c.collapsed) expect = {c.showTree ? ID_GROUP_HIDETREE : ID_GROUP_SHOWTREE, 0};
      expect.push_back(UINT(first->m_nCommandId));
      expect.push_back(UINT(second->m_nCommandId));
      EXPECT_EQ(listIds, expect);
      // Counting from the end works with and without the tree switch in front. The rollup added
      // last is the current one, so the check mark belongs on the last item.
      int last = GetMenuItemCount(list) - 1;
      EXPECT_TRUE(GetMenuState(list, UINT(last), MF_BYPOSITION) & MF_CHECKED);
      EXPECT_FALSE(GetMenuState(list, UINT(last - 1), MF_BYPOSITION) & MF_CHECKED);
      char text[64];
      GetMenuStringA(list, UINT(last), text, sizeof(text), MF_BYPOSITION);
      // The title has 45 characters and the buffer holds 64, so a length of 30 can only come from
      // the menu text itself.
      EXPECT_EQ(strlen(text), 30u);
    }
    DestroyMenu(menu);
  }
}

TEST_F(GroupTest, TearOffOpensBesideTheGroup) {
  // The first pass tears off from a floating group on the left side, the second from a docked
  // group on the right side.
  for (bool dockedRight : {false, true}) {
    SCOPED_TRACE(dockedRight);
    WGroup* group = AddGroup(1, dockedRight ? kGroupSideRight : kGroupSideLeft, dockedRight);
    AddRollup(group, 10);
    WRollup* second = AddRollup(group, 11);
    Open(group, second);
    group->SetWindowPos(nullptr, 400, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT before = WindowRect(group);
    group->SendMessage(WM_COMMAND, ID_GROUP_TEAROFF, 0);
    // The new group joins the end of the source's own side, so it is found at index 1 there.
    CObArray& side = dockedRight ? manager->m_rightGroups : manager->m_leftGroups;
    ASSERT_EQ(side.GetSize(), 2);
    WGroup* torn = static_cast<WGroup*>(side.GetAt(1));
    // A group made by tearing off has no id of its own and carries -1. It also starts undocked,
    // even when its source is docked.
    EXPECT_EQ(torn->m_nGroupId, -1);
    EXPECT_FALSE(torn->m_bDocked);
    ASSERT_EQ(torn->GetRollupCount(), 1);
    EXPECT_EQ(torn->GetRollup(0), second);
    EXPECT_EQ(group->GetRollupCount(), 1);
    RECT r = WindowRect(torn);
    // The new window is set off by 20 pixels down and away from the source's side. A source at
    // 400,150 gives 420,170 on the left and 380,170 on the right.
    EXPECT_EQ(r.left, before.left + (dockedRight ? -20 : 20));
    EXPECT_EQ(r.top, before.top + 20);
    // The rollup was open, so its window has to move over to the new group along with the object
    // and stay visible.
    EXPECT_EQ(GetParent(second->m_hWnd), torn->m_hWnd);
    EXPECT_TRUE(IsWindowVisible(second->m_hWnd));
    // Clears both sides, so that group 1 and its rollups can be made again in the second pass.
    manager->DestroyAllGroups();
  }
}

// Starts a drag of the rollup's tree item as the tree reports it.
void BeginTreeDrag(WGroup* group, WRollup* rollup) {
  NMTREEVIEWA info{};
  info.hdr.hwndFrom = group->m_tree.m_hWnd;
  info.hdr.idFrom = kGroupTreeId;
  info.hdr.code = TVN_BEGINDRAG;
  info.itemNew.hItem = group->m_tree.FindRollupItem(rollup);
  // A real tree control fills in the item's data when it reports a drag. The message is built by
  // hand here, so the data is copied from the item.
  info.itemNew.lParam = LPARAM(group->m_tree.GetItemData(info.itemNew.hItem));
  // Sent and not posted, so the drag is already under way when the function returns.
  group->SendMessage(WM_NOTIFY, kGroupTreeId, reinterpret_cast<LPARAM>(&info));
}

// Ends a drag at a screen point. The message carries client coordinates packed into two 16-bit
// words, hence the conversion. It goes to the source group wherever the point lies, because that
// group holds the capture during a drag.
void ReleaseAt(WGroup* group, POINT screen) {
  ScreenToClient(group->m_hWnd, &screen);
  group->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(screen.x, screen.y));
}

TEST_F(GroupTest, DroppedRollupMakesAGroupOnEmptySpace) {
  WGroup* group = AddGroup(1);
  WRollup* first = AddRollup(group, 10);
  WRollup* second = AddRollup(group, 11);  // the same template: the same title
  // Only the first rollup is opened, so the second has no window yet when it is dropped.
  Open(group, first);
  ASSERT_EQ(first->m_strTitle, second->m_strTitle);
  BeginTreeDrag(group, second);
  // The capture is what lets the group see a release outside its own window, and it has to be gone
  // once the drag ends.
  EXPECT_EQ(GetCapture(), group->m_hWnd);
  EXPECT_EQ(group->m_pDragRollup, second);
  ReleaseAt(group, POINT{700, 500});
  EXPECT_NE(GetCapture(), group->m_hWnd);
  ASSERT_EQ(manager->m_leftGroups.GetSize(), 2);
  WGroup* made = static_cast<WGroup*>(manager->m_leftGroups.GetAt(1));
  ASSERT_EQ(made->GetRollupCount(), 1);
  EXPECT_EQ(made->GetRollup(0), second) << "the dragged rollup, not the first of its title";
  ASSERT_EQ(group->GetRollupCount(), 1);
  EXPECT_EQ(group->GetRollup(0), first);
  // The source's tree lost the dragged item only.
  EXPECT_NE(group->m_tree.FindRollupItem(first), nullptr);
  EXPECT_EQ(group->m_tree.FindRollupItem(second), nullptr);
  RECT r = WindowRect(made);
  EXPECT_EQ(r.left, 700);
  EXPECT_EQ(r.top, 500);
  // The windowless rollup is asked of the application.
  EXPECT_FALSE(frame.commands.empty());
  // The new group cannot create the rollup's window itself, so it sends the rollup's command id to
  // the frame, which records it here.
  EXPECT_EQ(frame.commands.back(), UINT(second->m_nCommandId));
}

TEST_F(GroupTest, DroppedRollupJoinsTheGroupUnderThePoint) {
  WGroup* source = AddGroup(1);
  AddRollup(source, 10);
  WRollup* moving = AddRollup(source, 11);
  // The rollup to be moved is open and has a window this time, so the drop has to give that window
  // a new parent.
  Open(source, moving);
  WGroup* target = AddGroup(2);
  WRollup* there = AddRollup(target, 20);
  Open(target, there);
  // The target is moved away from the source, so that the release point lies over one group only.
  target->SetWindowPos(nullptr, 500, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  BeginTreeDrag(source, moving);
  POINT over = CaptionPoint(target);
  // A move during the drag must not end it or choose a target. Only the point of the release
  // counts.
  source->SendMessage(WM_MOUSEMOVE, 0, 0);
  ReleaseAt(source, over);
  ASSERT_EQ(target->GetRollupCount(), 2);
  EXPECT_EQ(target->m_pCurrent, moving);
  EXPECT_EQ(GetParent(moving->m_hWnd), target->m_hWnd);
  EXPECT_TRUE(IsWindowVisible(moving->m_hWnd));
  EXPECT_FALSE(there->m_bOpen) << "the target's rollup closed for the new one";
  EXPECT_EQ(source->GetRollupCount(), 1);
  // The source keeps its other rollup and so stays in the column; a drop on a group makes no new
  // one.
  EXPECT_EQ(manager->m_leftGroups.GetSize(), 2);
  // Released over its own group, a drag changes nothing.
  WGroup* third = AddGroup(3);
  WRollup* a = AddRollup(third, 30);
  WRollup* b = AddRollup(third, 31);
  Open(third, b);
  // The dragged rollup is not the current one, so a drop that wrongly removed and added it again
  // could show in the tree.
  BeginTreeDrag(third, a);
  ReleaseAt(third, CaptionPoint(third));
  EXPECT_EQ(third->GetRollupCount(), 2);
  EXPECT_NE(third->m_tree.FindRollupItem(a), nullptr);
  EXPECT_EQ(manager->m_leftGroups.GetSize(), 3);
}

// With Ctrl held, dragging the caption carries the whole group. Released over another group, its
// rollups move there in their order and the emptied group goes away, both object and window.
TEST_F(GroupTest, CtrlDragMergesAndDeletesTheDraggedGroup) {
  WGroup* dragged = AddGroup(1);
  WRollup* a = AddRollup(dragged, 10);
  WRollup* b = AddRollup(dragged, 11);
  Open(dragged, b);
  WGroup* target = AddGroup(2);
  WRollup* c = AddRollup(target, 20);
  Open(target, c);
  target->SetWindowPos(nullptr, 500, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  dragged->SetWindowPos(nullptr, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  // The handle is kept because the merge deletes the dragged group, whose pointer must not be used
  // after the drag.
  HWND draggedWindow = dragged->m_hWnd;
  POINT from = CaptionPoint(dragged), to = CaptionPoint(target);
  // Ctrl goes down before the press and comes up after the release, so it is held for the entire
  // drag.
  HeadlessKeyDown(VK_CONTROL);
  HeadlessMouseMove(from.x, from.y);
  HeadlessMouseDown(from.x, from.y);
  HeadlessMouseMove(to.x, to.y);
  HeadlessMouseUp(to.x, to.y);
  HeadlessKeyUp(VK_CONTROL);
  Pump();
  EXPECT_FALSE(IsWindow(draggedWindow));
  ASSERT_EQ(manager->m_leftGroups.GetSize(), 1);
  EXPECT_EQ(manager->m_leftGroups.GetAt(0), target);
  // The target's own rollup keeps index 0 and the moved ones follow in their old order, which
  // gives c, a, b.
  ASSERT_EQ(target->GetRollupCount(), 3);
  EXPECT_EQ(target->GetRollup(1), a);
  EXPECT_EQ(target->GetRollup(2), b);
  EXPECT_EQ(target->m_pCurrent, b) << "the dragged group's current rollup";
  EXPECT_TRUE(b->m_bOpen);
  EXPECT_EQ(GetParent(b->m_hWnd), target->m_hWnd);
  // A group shows one open rollup at a time, so the target's has to close when b arrives as the
  // current one.
  EXPECT_FALSE(c->m_bOpen);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(GroupTest, CtrlDragReleasedOnNothingChangesNothing) {
  WGroup* dragged = AddGroup(1);
  WRollup* a = AddRollup(dragged, 10);
  Open(dragged, a);
  dragged->SetWindowPos(nullptr, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  RECT before = WindowRect(dragged);
  POINT from = CaptionPoint(dragged);
  // The first point, 5,2 away, is still on the group's own caption; the second, 400 pixels away on
  // both axes, is over no group. Neither may merge, tear off or move anything.
  for (POINT to : {POINT{from.x + 5, from.y + 2}, POINT{from.x + 400, from.y + 400}}) {
    HeadlessKeyDown(VK_CONTROL);
    HeadlessMouseMove(from.x, from.y);
    HeadlessMouseDown(from.x, from.y);
    HeadlessMouseMove(to.x, to.y);
    HeadlessMouseUp(to.x, to.y);
    HeadlessKeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(manager->m_leftGroups.GetSize(), 1);
    EXPECT_EQ(dragged->GetRollupCount(), 1);
    RECT after = WindowRect(dragged);
    EXPECT_EQ(after.left, before.left) << "a Ctrl-drag does not move the window";
    // A drag flag left set would make the group treat later mouse messages as part of the old
    // drag.
    EXPECT_FALSE(dragged->m_bDraggingGroup);
  }
}

// A column keeps at most one docked group expanded. Expanding another one first collapses the
// group that FindExpandedDockedGroup returns, then places the newly expanded group last, below the
// collapsed strips.
TEST_F(GroupTest, ExpandingADockedGroupCollapsesTheOtherAndMovesToTheEnd) {
  WGroup* upper = AddGroup(1, kGroupSideLeft, TRUE);
  WRollup* u = AddRollup(upper, 10);
  WGroup* lower = AddGroup(2, kGroupSideLeft, TRUE);
  WRollup* l = AddRollup(lower, 20);
  // Only the lower group is opened, so the upper one is still collapsed and has no window until
  // EnsureWindow below.
  Open(lower, l);
  ASSERT_FALSE(lower->m_bCollapsed);
  EXPECT_EQ(manager->FindExpandedDockedGroup(kGroupSideLeft), lower);
  upper->EnsureWindow();
  u->Create(UINT(u->m_nTemplateId), upper, 0);  // a window, so that expanding activates it
  upper->ShowWindow(SW_SHOWNA);
  EXPECT_TRUE(upper->Expand());
  EXPECT_TRUE(lower->m_bCollapsed);
  EXPECT_FALSE(upper->m_bCollapsed);
  // The column began as upper, lower and ends as lower, upper, so the expanded group is found at
  // index 1.
  EXPECT_EQ(manager->m_leftGroups.GetAt(1), upper) << "moved to the end of its column";
  EXPECT_EQ(Height(lower), 24);
  RECT ur = WindowRect(upper), lr = WindowRect(lower);
  EXPECT_EQ(ur.top, lr.bottom) << "below the collapsed strip";
}

// A rollup callback that objects to closing. The objection is written as 1 through lParam, and the
// return value 0 only says that the message was handled. For other messages kRollupDefault leaves
// the handling to the rollup.
LONG RefusingCallback(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_ROLLUP_MAYCLOSE) {
    *reinterpret_cast<LONG*>(lParam) = 1;
    return 0;
  }
  return kRollupDefault;
}

TEST_F(GroupTest, RollupThatRefusesStopsCollapseAndClose) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  rollup->m_pfnCallback = RefusingCallback;
  Open(group, rollup);
  int height = Height(group);
  group->SendMessage(WM_COMMAND, ID_GROUP_COLLAPSE, 0);
  EXPECT_FALSE(group->m_bCollapsed);
  EXPECT_EQ(Height(group), height);
  EXPECT_TRUE(rollup->m_bOpen);
  // Closing asks the same question as collapsing, and a refusal must leave the group open and not
  // half closed.
  EXPECT_FALSE(group->CloseGroup());
  EXPECT_TRUE(group->m_bOpen);
  // With the callback gone the same command succeeds, which shows that the refusal alone had
  // stopped it.
  rollup->m_pfnCallback = nullptr;
  group->SendMessage(WM_COMMAND, ID_GROUP_COLLAPSE, 0);
  EXPECT_TRUE(group->m_bCollapsed);
  EXPECT_FALSE(rollup->m_bOpen);
  EXPECT_EQ(Height(group), 24);
}

TEST_F(GroupTest, CloseSavesThePlaceAndDestroysTheWindow) {
  // The frame is moved off the origin, so that a place stored relative to it differs from the
  // screen position.
  frame.SetWindowPos(nullptr, 30, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  group->SetWindowPos(nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT before = WindowRect(group);
  // The handle is copied now, as m_hWnd is null once the window has gone.
  HWND window = group->m_hWnd;
  EXPECT_TRUE(group->CloseGroup());
  EXPECT_FALSE(group->m_bOpen);
  EXPECT_TRUE(group->m_bCollapsed);
  EXPECT_FALSE(rollup->m_bOpen);
  // The place is kept relative to the frame: 200 less 30 gives 170, and 150 less 20 gives 130.
  // Opening adds the frame's position again, so the group comes back to 200,150.
  EXPECT_EQ(group->m_rcRestore.left, 200 - 30);
  EXPECT_EQ(group->m_rcRestore.top, 150 - 20);
  Pump();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(group->m_hWnd, nullptr);
  // Opened again at the same place.
  Open(group, rollup);
  RECT again = WindowRect(group);
  EXPECT_EQ(again.left, before.left);
  EXPECT_EQ(again.top, before.top);
}

// The press only captures the mouse and draws the button pushed. The command runs on the release,
// and only if the pointer is then still over the same button.
TEST_F(GroupTest, CaptionButtonsActOnRelease) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10);
  Open(group, rollup);
  group->SetWindowPos(nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  int w = GroupSharedData().buttonWidth;
  RECT r = WindowRect(group);
  // The buttons are counted from the right edge: close within one width, roll up within two, and
  // stay open beyond them with 2 pixels more between.
  POINT stay{r.right - 3 * w - 2, r.top + 10}, roll{r.right - 2 * w, r.top + 10};
  // Stay open toggles; the press alone shows it pushed.
  ASSERT_EQ(group->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(stay.x, stay.y)), kHitStayOpen);
  HeadlessMouseMove(stay.x, stay.y);
  HeadlessMouseDown(stay.x, stay.y);
  Pump();
  EXPECT_TRUE(group->m_pressed[kBtnStayOpen] && group->m_shown[kBtnStayOpen]);
  EXPECT_EQ(GetCapture(), group->m_hWnd);
  HeadlessMouseUp(stay.x, stay.y);
  Pump();
  // One complete click turns the switch off, so the group was set to stay open before it.
  EXPECT_FALSE(group->m_bStayOpen);
  EXPECT_FALSE(group->m_pressed[kBtnStayOpen]);
  EXPECT_EQ(GetCapture(), nullptr);
  // A press on roll up released elsewhere does nothing.
  HeadlessMouseMove(roll.x, roll.y);
  HeadlessMouseDown(roll.x, roll.y);
  HeadlessMouseMove(roll.x - 40, roll.y + 60);
  Pump();
  // The pointer has left the button while the mouse is still down, so it is no longer drawn
  // pushed. The release there finds no button and runs no command.
  EXPECT_FALSE(group->m_shown[kBtnRollUp]);
  HeadlessMouseUp(roll.x - 40, roll.y + 60);
  Pump();
  EXPECT_FALSE(group->m_bCollapsed);
  // Released on it, it rolls the group up; then the same place rolls down.
  HeadlessClick(roll.x, roll.y);
  Pump();
  EXPECT_TRUE(group->m_bCollapsed);
  EXPECT_EQ(Height(group), 24);
  // Rolling down asks the application for the closed rollup, which shows
  // it through the manager.
  frame.commands.clear();
  // Collapsing leaves the top and right edges in place, so the same screen point still hits the
  // button and now rolls the group down.
  HeadlessClick(roll.x, roll.y);
  Pump();
  // The list was cleared just before, so exactly one command proves that rolling down asks once.
  ASSERT_EQ(frame.commands.size(), 1u);
  EXPECT_EQ(frame.commands[0], UINT(rollup->m_nCommandId));
  // The test plays the application's part here: it answers the command by showing rollup 10
  // through the manager, and that expands the group.
  EXPECT_EQ(manager->ShowRollup(10, TRUE, 0, FALSE, 0, 0), rollup);
  EXPECT_FALSE(group->m_bCollapsed);
  EXPECT_TRUE(rollup->m_bOpen);
  // The close button closes the group.
  HWND window = group->m_hWnd;
  // The rectangle dates from before the rolling up and down, but only its right and top are used,
  // and those have not changed.
  HeadlessClick(r.right - w, r.top + 10);
  Pump();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(group->m_bOpen);
}

TEST_F(GroupTest, StoredFormKeepsNegativePlacesAndGroupIdMinusOne) {
  CMemFile file;
  {
    // The group lives on the stack and is not entered in the manager. The inner block ends it
    // before the file is read, so the loaded group cannot lean on the stored one.
    WGroup group(WGroupRecord{manager, &frame, -1, 0, TRUE, TRUE, 0xFFFF, -1, kGroupSideRight});
    group.m_strCaption = "Tools";
    group.m_rcRestore = RECT{-300, -40, -10, 200};
    WRollup* a = AddRollup(&group, 7);
    WRollup* b = AddRollup(&group, 8);
    // The first rollup is made current, so that a loader which simply picks the last one added
    // would fail.
    group.m_pCurrent = a;
    (void)b;
    CArchive ar(&file, CArchive::store);
    group.Serialize(ar);
    // Close flushes the archive's buffer into the file, so it has to come before the file is read
    // back.
    ar.Close();
  }
  file.SeekToBegin();
  WGroup read;
  CArchive ar(&file, CArchive::load);
  read.Serialize(ar);
  EXPECT_EQ(read.m_strCaption, CString("Tools"));
  // The file holds 16-bit words, so -1 is stored as 0xFFFF. The group id and the rectangle need
  // their sign back on loading: without it, -300 would return as 65236.
  EXPECT_EQ(read.m_nGroupId, -1);
  EXPECT_EQ(read.m_rcRestore.left, -300);
  EXPECT_EQ(read.m_rcRestore.top, -40);
  EXPECT_EQ(read.m_rcRestore.right, -10);
  EXPECT_EQ(read.m_rcRestore.bottom, 200);
  EXPECT_EQ(read.m_nOption1, 0xFFFF) << "other words stay zero-extended";
  // Stored from -1, this comes back as 65535 because the option words are not sign-extended.
  EXPECT_EQ(read.m_nOption2, 0xFFFF);
  EXPECT_EQ(read.m_nSide, kGroupSideRight);
  EXPECT_TRUE(read.m_bDocked);
  EXPECT_TRUE(read.m_bCollapsed);
  ASSERT_EQ(read.GetRollupCount(), 2);
  ASSERT_NE(read.m_pCurrent, nullptr);
  // The current rollup is stored as its id, 7, and found again among the loaded rollups, so the
  // pointer belongs to the new group.
  EXPECT_EQ(read.m_pCurrent->m_nRollupId, 7);
  // Parent pointers are not in the file, and each loaded rollup has to be tied to the group that
  // read it.
  EXPECT_EQ(read.GetRollup(1)->m_pParentWnd, &read);
}

TEST_F(GroupTest, StoredFormLayout) {
  CMemFile file;
  {
    // The ids 5 and 9 and the options 3 and 4 all differ, so two fields stored in the wrong order
    // cannot pass unnoticed.
    WGroup group(WGroupRecord{manager, &frame, 5, 9, FALSE, TRUE, 3, 4, kGroupSideLeft});
    group.m_strCaption = "G";
    group.m_rcRestore = RECT{-1, 2, 3, 4};
    CArchive ar(&file, CArchive::store);
    group.Serialize(ar);
    ar.Close();
  }
  DWORD length = file.GetLength();
  std::vector<BYTE> bytes(length);
  file.SeekToBegin();
  file.Read(bytes.data(), length);
  // Caption (length byte, text), 11 words, 4 words of the rectangle, the
  // current id, then the array's count.
  const std::vector<BYTE> head = {1, 'G', 9, 0, 5, 0, 0, 0, 4, 0, 0, 0, 3, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0,
                                  0xFF, 0xFF, 2, 0, 3, 0, 4, 0, 0, 0};
  // The compared head is 34 bytes: 2 for the caption, 22 for eleven words, 8 for the rectangle and
  // 2 for the current id, which is 0 in a group without rollups. Low bytes come first, so -1 is
  // 0xFF, 0xFF. The file goes on after that, hence the comparison with GE.
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + long(head.size())), head);
}

TEST_F(GroupTest, TreeSelectionSwitchesTheRollup) {
  WGroup* group = AddGroup(1);
  WRollup* first = AddRollup(group, 10);
  WRollup* second = AddRollup(group, 11);
  Open(group, second);
  ASSERT_TRUE(second->m_bOpen);
  // Opening the second rollup may have sent commands of its own, so the list is emptied before the
  // selection is changed.
  frame.commands.clear();
  // Selecting an item makes its rollup current and closes the one that was open. The first rollup
  // has no window yet, so the group asks for it by its command id.
  group->m_tree.SelectItem(group->m_tree.FindRollupItem(first));
  EXPECT_EQ(group->m_pCurrent, first);
  EXPECT_FALSE(second->m_bOpen);
  ASSERT_EQ(frame.commands.size(), 1u) << "the application makes the windowless rollup";
  EXPECT_EQ(frame.commands[0], UINT(first->m_nCommandId));
  // Selecting the root puts the selection back on the current rollup.
  group->m_tree.SelectItem(group->m_tree.m_hRoot);
  // The root stands for no rollup, so it cannot stay selected without the tree and m_pCurrent
  // disagreeing.
  EXPECT_EQ(group->m_tree.GetSelectedItem(), group->m_tree.FindRollupItem(first));
}

TEST_F(GroupTest, RemovingARollupFindsItsItemByValue) {
  WGroup* group = AddGroup(1);
  WRollup* first = AddRollup(group, 10);
  WRollup* second = AddRollup(group, 11);
  WRollup* third = AddRollup(group, 12);
  Open(group, third);
  ASSERT_EQ(first->m_strTitle, second->m_strTitle);
  // The middle one of three is removed, and the first has the same title, so a search by title
  // would take out the wrong item.
  group->RemoveRollup(second);
  EXPECT_NE(group->m_tree.FindRollupItem(first), nullptr);
  EXPECT_EQ(group->m_tree.FindRollupItem(second), nullptr);
  EXPECT_NE(group->m_tree.FindRollupItem(third), nullptr);
  // The removed rollup was not the current one, so the current one stays.
  EXPECT_EQ(group->m_pCurrent, third);
  // Removal hands the rollup back to the caller, and the group will not delete it any more.
  delete second;
}

TEST_F(GroupTest, SizeCommandIgnoredWhileCollapsed) {
  WGroup* group = AddGroup(1);
  WRollup* rollup = AddRollup(group, 10, kPlainTemplate, TRUE);
  Open(group, rollup);
  // The sizing command is refused because of this state: a collapsed group has to keep the height
  // of its strip.
  group->Collapse(TRUE);
  RECT before = WindowRect(group);
  HeadlessKeyPress(VK_DOWN);  // would size the window if the loop ran
  group->SendMessage(WM_SYSCOMMAND, SC_SIZE, 0);
  RECT after = WindowRect(group);
  EXPECT_EQ(after.bottom, before.bottom);
  // The key was never taken by a sizing loop, so it is removed here before it can reach a later
  // test.
  HeadlessClearInput();
}

}  // namespace
