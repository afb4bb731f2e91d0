// The rollup manager: lookups by id across the two columns, group arrays,
// showing rollups of docked groups, sizing, detaching, the frame's free area
// and moves, the rollup menu, made-up group names.
#include "suite/ui/rollupmgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/controls.h"
#include "platform/user/menu.h"
#include "platform/user/vkeys.h"
#include "suite/ui/grouppriv.h"
#include "tests/suite/runtime/textlib.h"
#include "tests/suite/ui/rollup/rollfixture.h"

namespace {

// Drives one manager through its calls and checks what they leave on the group and rollup objects,
// their windows and the commands sent out. A case typically calls MakeManager, fills the two
// columns with Group and Rollup, then calls ShowRollup, because a group or rollup has no window
// until it is shown. Pump and PumpRollups let queued messages run before states that may depend on
// them are read. The helpers share the fixture's mgr pointer, so a case that builds several
// managers deletes each one and clears the pointer before the next. Groups taken out and rollups
// detached belong to the test, which deletes them.
TEST_F(ManagerTest, AnIdHeldInBothColumnsIsTheLeftOne) {
  MakeManager();
  // The right group and its rollup are made first, so a search in order of creation would give the
  // wrong answer. Only looking through the left column before the right one passes.
  WGroup* right = Group(2, kGroupSideRight);
  WGroup* left = Group(1, kGroupSideLeft);
  WRollup* inRight = Rollup(right, 50);
  WRollup* inLeft = Rollup(left, 50);
  WGroup* holder = nullptr;
  EXPECT_EQ(mgr->FindRollup(50, &holder), inLeft);
  EXPECT_EQ(holder, left);
  EXPECT_NE(inRight, inLeft);
  // After the id come activation, the initialisation value, whether to place the group, and the
  // position to place it at. No placing is asked for here, so the zeros are not a position.
  EXPECT_EQ(mgr->ShowRollup(50, TRUE, 0, FALSE, 0, 0), inLeft);
  EXPECT_TRUE(left->m_bOpen);
  EXPECT_FALSE(right->m_bOpen);
  EXPECT_EQ(mgr->GetRollupWindow(50), inLeft->m_hWnd);
  EXPECT_EQ(mgr->GetRollupIdByWindow(inLeft->m_hWnd), 50);
  // The fixture gives a rollup the help id 2000 + id, here 2050, and the command id 1000 + id,
  // which later cases see as 1010, 1020 and 1030.
  EXPECT_EQ(mgr->GetRollupHelpIdByWindow(inLeft->m_hWnd), 2050);
  // The right column's rollup has not been shown and has no window, so a bare comparison of
  // handles could match null with it. The answer has to be -1 instead.
  EXPECT_EQ(mgr->GetRollupIdByWindow(nullptr), -1);
  EXPECT_EQ(mgr->FindGroup(2), right);
  EXPECT_EQ(mgr->FindGroup(3), nullptr);
}

TEST_F(ManagerTest, AnUnknownIdShowsNothing) {
  MakeManager();
  WGroup* g = Group(1, kGroupSideLeft);
  Rollup(g, 5);
  // Activation and a position are both asked for, so a call that acted on the wrong group would
  // leave a window or an open flag behind for the next two checks.
  EXPECT_EQ(mgr->ShowRollup(6, TRUE, 0, TRUE, 10, 10), nullptr);
  EXPECT_EQ(g->m_hWnd, nullptr);
  EXPECT_FALSE(g->m_bOpen);
  EXPECT_FALSE(mgr->DetachRollup(6));
  EXPECT_FALSE(mgr->ResizeRollup(6, 0, 0, 10, 10));
  EXPECT_FALSE(mgr->RefitRollup(6));
  // An id nobody holds counts as closed, so TRUE here does not tell a caller that the rollup
  // exists.
  EXPECT_TRUE(mgr->IsRollupClosed(6));
  EXPECT_FALSE(mgr->AttachRollup(nullptr, 1));
}

TEST_F(ManagerTest, AddGroupInsertsAtTheIndexAndAppendsOtherwise) {
  struct Case {
    INT_PTR index;
    std::vector<int> order;  // group ids afterwards
  };
  // With groups 1 and 2 held, the negative indexes and 5, which is past the end, append. Index 2
  // equals the count and so also lands last, while 0 and 1 put group 9 before the group now at
  // that place.
  const Case cases[] = {{-1, {1, 2, 9}}, {-7, {1, 2, 9}}, {5, {1, 2, 9}}, {2, {1, 2, 9}}, {0, {9, 1, 2}},
                        {1, {1, 9, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    MakeManager();
    Group(1, kGroupSideLeft);
    Group(2, kGroupSideLeft);
    // Built by hand because the fixture's Group has already put its group into the manager by the
    // time it returns, which leaves no index to choose.
    auto* g = new WGroup(WGroupRecord{mgr, &frame, 9, 0, TRUE, FALSE, 0, 1, kGroupSideLeft});
    mgr->AddGroup(g, c.index);
    std::vector<int> ids;
    for (WGroup* x : Left()) ids.push_back(x->m_nGroupId);
    EXPECT_EQ(ids, c.order);
    EXPECT_TRUE(Right().empty());
    EXPECT_EQ(mgr->IsManagedGroup(g), g);
    // The new group is not deleted here, since the manager holds it from AddGroup on. Clearing the
    // pointer keeps a dead manager from being left in the fixture for the next round.
    delete mgr;
    mgr = nullptr;
  }
}

TEST_F(ManagerTest, RemoveGroupAnswersTheFormerIndex) {
  MakeManager();
  WGroup* a = Group(1, kGroupSideRight);
  WGroup* b = Group(2, kGroupSideRight);
  EXPECT_EQ(mgr->RemoveGroup(b), 1);
  // The second request finds nothing and answers -1. The object itself is still alive, because
  // removing a group only takes it out of its column.
  EXPECT_EQ(mgr->RemoveGroup(b), -1);
  EXPECT_EQ(mgr->IsManagedGroup(b), nullptr);
  // A group whose side changed while it was held is still found.
  a->m_nSide = kGroupSideLeft;
  // The group sits at index 0 of the right column while its side now says left. A removal that
  // went by m_nSide would search the wrong column and answer -1.
  EXPECT_EQ(mgr->RemoveGroup(a), 0);
  EXPECT_TRUE(Right().empty());
  delete a;
  delete b;
}

TEST_F(ManagerTest, ShowingADockedGroupCollapsesTheSidesOtherAndMovesItLast) {
  MakeManager();
  WGroup* a = Group(1, kGroupSideLeft, TRUE);
  WGroup* b = Group(2, kGroupSideLeft, TRUE);
  WGroup* c = Group(3, kGroupSideRight, TRUE);
  Rollup(a, 10);
  Rollup(b, 20);
  Rollup(c, 30);
  ASSERT_NE(mgr->ShowRollup(10, TRUE, 0, FALSE, 0, 0), nullptr);
  EXPECT_FALSE(a->m_bCollapsed);
  // The column was {a, b}, and showing rollup 10 moves its group to the end. Showing 20 further
  // down moves b behind a again, so the expanded group is the last one of its column each time.
  EXPECT_EQ(Left(), (std::vector<WGroup*>{b, a}));
  ASSERT_NE(mgr->ShowRollup(30, TRUE, 0, FALSE, 0, 0), nullptr);
  EXPECT_FALSE(a->m_bCollapsed);  // the other column is left alone
  ASSERT_NE(mgr->ShowRollup(20, TRUE, 0, FALSE, 0, 0), nullptr);
  Pump();
  EXPECT_TRUE(a->m_bCollapsed);
  EXPECT_FALSE(b->m_bCollapsed);
  EXPECT_FALSE(c->m_bCollapsed);
  EXPECT_EQ(Left(), (std::vector<WGroup*>{a, b}));
  EXPECT_EQ(mgr->FindExpandedDockedGroup(kGroupSideLeft), b);
  EXPECT_EQ(mgr->FindExpandedDockedGroup(kGroupSideRight), c);
}

TEST_F(ManagerTest, PlacingAGroupUndocksItAndPutsItThere) {
  MakeManager();
  WGroup* g = Group(1, kGroupSideLeft, TRUE);
  Rollup(g, 10);
  ASSERT_NE(mgr->ShowRollup(10, TRUE, 0, TRUE, 321, 234), nullptr);
  // A docked group gets its position from its column, so it has to leave the dock before the given
  // corner can hold.
  EXPECT_FALSE(g->m_bDocked);
  RECT r = WindowRect(g->m_hWnd);
  EXPECT_EQ(r.left, 321);
  EXPECT_EQ(r.top, 234);
  EXPECT_FALSE(g->m_bDraggingRollup);  // the request is cleared again
}

TEST_F(ManagerTest, ResizingNeverMovesTheRollup) {
  MakeManager();
  WGroup* g = Group(1, kGroupSideLeft);
  WRollup* r = Rollup(g, 10);
  // Both calls need the rollup's window, which exists only after ShowRollup. They answer FALSE
  // before that, and the null rectangle in the second one is not written through.
  EXPECT_FALSE(mgr->ResizeRollup(10, 0, 0, 100, 100));  // no window yet
  EXPECT_FALSE(mgr->GetRollupRect(10, nullptr));
  ASSERT_NE(mgr->ShowRollup(10, TRUE, 0, FALSE, 0, 0), nullptr);
  RECT before = WindowRect(r->m_hWnd);
  // Marked values show what the saved rectangle is built from: its own corner plus the new size,
  // so right becomes 7 + 150 = 157 and bottom 8 + 90 = 98. The position 500, 400 in the call below
  // shows up nowhere.
  r->m_rcSaved = {7, 8, 9, 10};
  ASSERT_TRUE(mgr->ResizeRollup(10, 500, 400, 150, 90));
  RECT after = WindowRect(r->m_hWnd);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, 150);
  EXPECT_EQ(after.bottom - after.top, 90);
  EXPECT_EQ(r->m_rcSaved.left, 7);
  EXPECT_EQ(r->m_rcSaved.right, 157);
  EXPECT_EQ(r->m_rcSaved.bottom, 98);
  // The group was fitted around the new size.
  RECT gr = WindowRect(g->m_hWnd);
  // The group window is 12 wider than the rollup in it, so a width of 150 gives 162.
  EXPECT_EQ(gr.right - gr.left, 150 + 12);
  // The rectangle's corner is not a position either.
  ASSERT_TRUE(mgr->SetRollupRect(10, RECT{300, 300, 420, 380}));
  after = WindowRect(r->m_hWnd);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - after.left, 120);
  EXPECT_EQ(after.bottom - after.top, 80);
}

TEST_F(ManagerTest, DetachingTakesTheRollupOutAndGivesItsWindowToTheFrame) {
  MakeManager();
  WGroup* g = Group(1, kGroupSideLeft);
  WRollup* keep = Rollup(g, 10);
  WRollup* out = Rollup(g, 11);
  ASSERT_NE(mgr->ShowRollup(11, TRUE, 0, FALSE, 0, 0), nullptr);
  ASSERT_NE(out->m_hWnd, nullptr);
  HWND window = out->m_hWnd;
  ASSERT_TRUE(mgr->DetachRollup(11));
  EXPECT_EQ(mgr->FindRollup(11), nullptr);
  EXPECT_EQ(g->GetRollupCount(), 1);
  EXPECT_EQ(g->GetRollup(0), keep);
  // The detached rollup was the one being shown. The group must not go on pointing to it, because
  // the caller may delete it, so the remaining rollup becomes the current one.
  EXPECT_EQ(g->m_pCurrent, keep);
  EXPECT_EQ(out->m_pParentWnd, &frame);
  EXPECT_EQ(out->GetGroup(), nullptr);
  // Detaching keeps the same window alive and only changes its parent. Both records have to agree:
  // m_pParentWnd in the object and the parent the window system knows.
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetParent(window), frame.m_hWnd);
  // The rollup is the caller's now.
  delete out;
  // Deleting the rollup object also destroys its window, so the frame is not left with a child
  // that has no owner.
  EXPECT_FALSE(IsWindow(window));
  // A rollup without a window is taken out all the same.
  EXPECT_TRUE(mgr->DetachRollup(10));
  // A group that has lost its last rollup is not deleted with it; g can still be read here.
  EXPECT_EQ(g->GetRollupCount(), 0);
  EXPECT_EQ(keep->m_pParentWnd, &frame);
  delete keep;
}

TEST_F(ManagerTest, ItemsBusyAndPinnedByIdAndWindow) {
  MakeManager();
  WGroup* g = Group(1, kGroupSideLeft);
  WRollup* r = Rollup(g, 10);
  int value = 0;
  EXPECT_EQ(mgr->GetRollupItem(10, 2), nullptr);
  // Items are kept in the rollup object, so they can be set and read before there is a window.
  EXPECT_TRUE(mgr->SetRollupItem(10, 2, &value));
  EXPECT_EQ(mgr->GetRollupItem(10, 2), &value);
  EXPECT_FALSE(mgr->SetRollupItem(11, 0, &value));
  EXPECT_EQ(mgr->SetRollupBusy(10, TRUE), r);
  // Busy counts only in a group that does not stay open.
  EXPECT_TRUE(mgr->IsRollupGroupPinned(10));
  EXPECT_FALSE(mgr->GetRollupBusy(10));
  // Only the group's flag changes here, yet the busy answer turns from FALSE to TRUE. The rollup's
  // own flag has been set since SetRollupBusy; GetRollupBusy combines it with the group's.
  g->m_bStayOpen = FALSE;
  EXPECT_TRUE(mgr->GetRollupBusy(10));
  EXPECT_FALSE(mgr->IsRollupGroupPinned(10));
  // Shown with an initialisation value, the rollup holds it as item 1.
  ASSERT_NE(mgr->ShowRollup(10, TRUE, LPARAM(&value), FALSE, 0, 0), nullptr);
  EXPECT_EQ(mgr->GetRollupItemByWindow(r->m_hWnd, 1), &value);
  EXPECT_TRUE(mgr->GetRollupState(10));
  EXPECT_EQ(mgr->SendToRollup(10, WM_ROLLUP_BUSYOFF, 0, 0), 0);
  // The field is read directly, because GetRollupBusy also depends on whether the group stays open
  // and could hide what the message did.
  EXPECT_FALSE(r->m_bBusy);
  EXPECT_TRUE(mgr->AnyRollupOpen());
}

// A bar at the top of the frame's client area.
class Bar : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZEPARENT) {
      // During layout MFC sends WM_SIZEPARENT to child windows with the rectangle still free, and
      // each one cuts off its own share. Moving the top down by 30 claims a strip there; the base
      // class is not asked, so nothing else is taken.
      reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam)->rect.top += 30;
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(ManagerTest, TheDockRectangleIsTheFramesFreeArea) {
  Bar bar;
  ASSERT_TRUE(bar.Create("Static", "", WS_VISIBLE, RECT{0, 0, 10, 10}, &frame, AFX_IDW_CONTROLBAR_FIRST));
  MakeManager();
  // The bar has to exist before this call, because the free area is measured here and a bar made
  // later would be missing from it.
  mgr->ResetLayout();
  RECT dock, client;
  mgr->GetDockRect(&dock);
  frame.GetClientRect(&client);
  // The dock rectangle is in screen coordinates, so the client rectangle is converted before the
  // two are compared.
  frame.ClientToScreen(&client);
  EXPECT_EQ(dock.left, client.left);
  EXPECT_EQ(dock.top, client.top + 30);
  EXPECT_EQ(dock.right, client.right);
  EXPECT_EQ(dock.bottom, client.bottom);
  // The window is destroyed while the object is whole, so its last messages still reach this
  // class's WindowProc. In the destructor of the base class the override would no longer apply.
  bar.DestroyWindow();
}

TEST_F(ManagerTest, FloatingGroupsFollowTheFrameAndStayOnTheScreen) {
  MakeManager();
  WGroup* g = Group(1, kGroupSideLeft);
  Rollup(g, 10);
  ASSERT_NE(mgr->ShowRollup(10, TRUE, 0, TRUE, 300, 200), nullptr);
  mgr->SetDockRect(RECT{0, 0, 200, 200});
  RECT dock;
  mgr->GetDockRect(&dock);
  // GetDockRect answers in screen coordinates while OnFrameMovedTo takes the frame's client
  // coordinates. Without this conversion the first call below would look like a move.
  frame.ScreenToClient(&dock);
  // The same rectangle: nothing moves.
  mgr->OnFrameMovedTo(dock);
  EXPECT_EQ(WindowRect(g->m_hWnd).left, 300);
  RECT moved = dock;
  OffsetRect(&moved, 15, -25);
  // A floating group moves by the difference between the new rectangle and the one before it: 300
  // + 15 = 315 and 200 - 25 = 175.
  mgr->OnFrameMovedTo(moved);
  EXPECT_EQ(WindowRect(g->m_hWnd).left, 315);
  EXPECT_EQ(WindowRect(g->m_hWnd).top, 175);
  // The offsets add up in the same rectangle, so this call sees a move of -1000 both ways. That
  // would put the group at -685, -825, and it is held at 0, 0 instead.
  OffsetRect(&moved, -1000, -1000);
  mgr->OnFrameMovedTo(moved);
  EXPECT_EQ(WindowRect(g->m_hWnd).left, 0);
  EXPECT_EQ(WindowRect(g->m_hWnd).top, 0);
  OffsetRect(&moved, 5000, 5000);
  mgr->OnFrameMovedTo(moved);
  RECT r = WindowRect(g->m_hWnd);
  // A move of 5000 would carry the group off the far side. There the right and bottom edges are
  // what is held, so the whole window stays in view.
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXFULLSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYFULLSCREEN));
}

TEST_F(ManagerTest, FrameMovesAreMeasuredOnTheViewPane) {
  MakeManager();
  // The layout gives the view pane its place, so it has to run before the pane is measured.
  frame.RecalcLayout();
  mgr->OnFrameMoved();
  RECT dock, paneRect;
  mgr->GetDockRect(&dock);
  GetWindowRect(pane, &paneRect);
  EXPECT_TRUE(SameRect(dock, paneRect));
  // Without a view pane nothing happens.
  DestroyWindow(pane);
  // The frame really moves here, so a rectangle measured again would differ. The old one still
  // standing shows that OnFrameMoved stopped at the missing pane.
  frame.SetWindowPos(nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  mgr->OnFrameMoved();
  RECT after;
  mgr->GetDockRect(&after);
  EXPECT_TRUE(SameRect(after, dock));
}

TEST_F(ManagerTest, DockedGroupsStackAsCaptionStripsDownTheirColumn) {
  MakeManager();
  WGroup* a = Group(1, kGroupSideLeft, TRUE);
  WGroup* b = Group(2, kGroupSideLeft, TRUE);
  WGroup* c = Group(3, kGroupSideLeft, TRUE);
  WGroup* r = Group(4, kGroupSideRight, TRUE);
  Rollup(a, 10);
  Rollup(b, 20);
  Rollup(c, 30);
  Rollup(r, 40);
  // Shown without activation, a collapsed group opens as its strip.
  for (int id : {10, 20, 40}) ASSERT_NE(mgr->ShowRollup(id, FALSE, 0, FALSE, 0, 0), nullptr);
  ASSERT_NE(mgr->ShowRollup(30, TRUE, 0, FALSE, 0, 0), nullptr);
  Pump();
  EXPECT_EQ(Left(), (std::vector<WGroup*>{a, b, c}));
  RECT dock;
  mgr->GetDockRect(&dock);
  RECT client;
  frame.GetClientRect(&client);
  frame.ClientToScreen(&client);
  EXPECT_TRUE(SameRect(dock, client));  // the frame's free area
  const RECT strip = GroupCaptionRectFor(a->m_hWnd);
  const int w = strip.right - strip.left, h = strip.bottom - strip.top;
  RECT ra = WindowRect(a->m_hWnd), rb = WindowRect(b->m_hWnd), rc = WindowRect(c->m_hWnd);
  RECT rr = WindowRect(r->m_hWnd);
  EXPECT_EQ(ra.left, dock.left);
  EXPECT_EQ(ra.top, dock.top);
  EXPECT_EQ(ra.right - ra.left, w);
  EXPECT_EQ(ra.bottom - ra.top, h);
  EXPECT_EQ(rb.left, dock.left);
  // The step from one group to the next is strip.bottom, while a window's height is strip.bottom
  // less strip.top. With a strip from 2 to 18, the windows would be 16 high and start 18 apart,
  // the third at dock.top + 36.
  EXPECT_EQ(rb.top, dock.top + strip.bottom);
  EXPECT_EQ(rc.top, dock.top + 2 * strip.bottom);
  EXPECT_FALSE(c->m_bCollapsed);
  // The right column's strips end at the dock rectangle's right edge.
  EXPECT_EQ(rr.right, dock.right);
  EXPECT_EQ(rr.top, dock.top);
  EXPECT_EQ(rr.bottom - rr.top, h);
}

TEST_F(ManagerTest, CloseAllGroupsClosesEveryOpenGroup) {
  MakeManager();
  WGroup* a = Group(1, kGroupSideLeft);
  WGroup* b = Group(2, kGroupSideRight);
  WGroup* idle = Group(3, kGroupSideRight);
  Rollup(a, 10);
  Rollup(b, 20);
  Rollup(idle, 30);
  ASSERT_NE(mgr->ShowRollup(10, TRUE, 0, FALSE, 0, 0), nullptr);
  ASSERT_NE(mgr->ShowRollup(20, TRUE, 0, FALSE, 0, 0), nullptr);
  Pump();
  EXPECT_TRUE(mgr->AnyRollupOpen());
  mgr->CloseAllGroups(TRUE);
  // The flags and handles below are read only after the queued messages have run, so that they
  // show the finished close. The group that was never shown must come through it unchanged.
  Pump();
  for (WGroup* g : {a, b, idle}) {
    EXPECT_FALSE(g->m_bOpen);
    EXPECT_EQ(g->m_hWnd, nullptr);
  }
  EXPECT_FALSE(mgr->AnyRollupOpen());
  EXPECT_TRUE(mgr->IsRollupClosed(10));
  // Reopening shows the rollups whose windows are gone through the
  // application: the command target gets their command ids.
  struct Sink : CWnd {
    std::vector<UINT> commands;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } sink;
  ASSERT_TRUE(sink.Create("Static", "", 0, RECT{0, 0, 5, 5}, &frame, 77));
  mgr->SetCommandTarget(&sink);
  // A new target is handed on to groups that already exist, so it may be set after they were made.
  EXPECT_EQ(a->m_pCommandTarget, &sink);
  mgr->ReopenAllRollups(TRUE);
  // The left column comes first with its one group. The right one holds b and then idle, so going
  // from the end gives 1030 before 1020; idle is asked for although it was never open.
  EXPECT_EQ(sink.commands, (std::vector<UINT>{1010, 1030, 1020}));  // each column from its end
  sink.DestroyWindow();
}

TEST_F(ManagerTest, HelpIsAnsweredOnlyWhileTheRollupIsOpen) {
  MakeManager();
  WGroup* g = Group(1, kGroupSideLeft);
  WRollup* r = Rollup(g, 10);
  ASSERT_NE(mgr->ShowRollup(10, TRUE, 0, FALSE, 0, 0), nullptr);
  HWND edit = GetDlgItem(r->m_hWnd, 101);
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 101, edit, 0, {0, 0}};
  UserClearHelpRequests();
  r->SendMessage(WM_HELP, 0, LPARAM(&info));
  // The list was emptied just before, so the one entry comes from this message. This has to be an
  // ASSERT, because the next line takes element 0.
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  const UserHelpRequest& req = UserHelpRequests()[0];
  EXPECT_EQ(req.command, UINT(HELP_WM_HELP));
  EXPECT_EQ(req.hwnd, edit);
  // The table of the template's number.
  EXPECT_EQ(req.ids, (std::vector<DWORD>{101, 0x5480, 104, 0x5481}));
  UserClearHelpRequests();
  // Only the flag is cleared and the window stays, so the same message is now refused because of
  // m_bOpen and not for want of a window.
  r->m_bOpen = FALSE;
  r->SendMessage(WM_HELP, 0, LPARAM(&info));
  EXPECT_TRUE(UserHelpRequests().empty());
}

// ---------------------------------------------------------------------------
// Menu and names

std::vector<std::pair<UINT, std::string>> Items(HMENU menu) {
  std::vector<std::pair<UINT, std::string>> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // The buffer starts zeroed, so an item without text gives an empty string. Longer texts are
    // cut to 63 characters.
    char text[64] = {};
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    out.push_back({GetMenuItemID(menu, i), text});
  }
  return out;
}

TEST_F(ManagerTest, WithOneRollupGroupsOnlyTheMenuHoldsThePlaceholder) {
  MakeManager();
  Rollup(Group(1, kGroupSideLeft, FALSE, TRUE, "A"), 10);
  Rollup(Group(2, kGroupSideRight, FALSE, TRUE, "B"), 20);
  mgr->SetMenuIds(4000, 7);
  HMENU menu = CreatePopupMenu();
  // The second pass builds into a menu that is already filled, and must replace the placeholder
  // rather than add another one.
  for (int pass = 0; pass < 2; ++pass) {
    // FALSE says that there are no group entries, not that the menu was left alone: the
    // placeholder is in it all the same.
    EXPECT_FALSE(mgr->BuildRollupMenu(menu));
    EXPECT_EQ(Items(menu), (std::vector<std::pair<UINT, std::string>>{{4000, "(No rollup groups)"}}));
  }
  EXPECT_EQ(mgr->m_menuEntries.GetSize(), 0);
  DestroyMenu(menu);
}

TEST_F(ManagerTest, GroupsOfTwoOrMoreRollupsGetEntries) {
  MakeManager();
  WGroup* tools = Group(1, kGroupSideRight, FALSE, TRUE, "Tools");
  Rollup(tools, 10);
  Rollup(tools, 11);  // the current one
  Rollup(Group(2, kGroupSideLeft, FALSE, TRUE, "Single"), 20);
  WGroup* unnamed = Group(3, kGroupSideLeft);
  Rollup(unnamed, 30);
  Rollup(unnamed, 31);
  unnamed->m_pCurrent = nullptr;  // the first stands in
  mgr->SetMenuIds(4000, 0);
  HMENU menu = CreatePopupMenu();
  // This item does not come from the manager and has to survive both builds, since a rebuild may
  // take out only the manager's own entries.
  AppendMenuA(menu, MF_STRING, 99, "Other");
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(mgr->BuildRollupMenu(menu));
    // The left column first; an empty caption takes a made-up name.
    EXPECT_EQ(Items(menu),
              (std::vector<std::pair<UINT, std::string>>{{99, "Other"}, {4000, "Rollups 1"}, {4001, "Tools"}}));
  }
  EXPECT_STREQ(mgr->GetTitle(), "Rollups 1");
  // Ids count up from 4000 over the groups that get an entry. "Single" has one rollup and uses
  // none, so 4001 is "Tools" with its current rollup 11, while 4000 leads to 30 because that group
  // has no current one.
  EXPECT_EQ(mgr->FindMenuRollupId(4000), 30);
  EXPECT_EQ(mgr->FindMenuRollupCommand(4000), 1030);
  EXPECT_EQ(mgr->FindMenuRollupId(4001), 11);
  EXPECT_EQ(mgr->FindMenuRollupCommand(4001), 1011);
  // A menu id without an entry answers 0 here, unlike the -1 that GetRollupIdByWindow uses.
  EXPECT_EQ(mgr->FindMenuRollupId(4002), 0);
  EXPECT_STREQ(mgr->GetMenuGroupName(4001), "Tools");
  EXPECT_STREQ(mgr->GetMenuGroupName(4009), "");
  DestroyMenu(menu);
}

TEST_F(ManagerTest, MadeUpNamesSkipTakenNumbersUpTo200) {
  MakeManager();
  Group(1, kGroupSideLeft, FALSE, TRUE, "Rollups 2");
  Group(2, kGroupSideRight, FALSE, TRUE, "Rollups 1");
  Group(3, kGroupSideRight);  // an empty caption matches nothing
  CString name;
  // Captions in both columns count as taken: 1 is on the right and 2 on the left, which leaves 3.
  EXPECT_TRUE(mgr->MakeUniqueGroupName(name));
  EXPECT_STREQ(name, "Rollups 3");
  for (int n = 3; n <= 199; ++n) Group(100 + n, n % 2 ? kGroupSideLeft : kGroupSideRight, FALSE, TRUE,
                                       ("Rollups " + std::to_string(n)).c_str());
  EXPECT_TRUE(mgr->MakeUniqueGroupName(name));
  EXPECT_STREQ(name, "Rollups 200");
  Group(400, kGroupSideLeft, FALSE, TRUE, "Rollups 200");
  // The search has run out, yet the name has been overwritten with the number after the last one
  // allowed. A caller has to go by the return value, not by the text.
  EXPECT_FALSE(mgr->MakeUniqueGroupName(name));
  EXPECT_STREQ(name, "Rollups 201");
}

TEST_F(ManagerTest, CaptionsCountOnThirtyCharacters) {
  const std::string base(28, 'B');  // "<base> 1" is 30 characters
  // Text 21552 supplies the base of the made-up names. With 28 characters, a space and one digit
  // it reaches thirty exactly, so the second digit of a larger number falls outside the
  // comparison.
  TextLibrary texts({{21552, base}});
  MakeManager();
  Group(1, kGroupSideLeft, FALSE, TRUE, (base + " 2").c_str());
  CString name;
  EXPECT_TRUE(mgr->MakeUniqueGroupName(name));
  EXPECT_STREQ(name, (base + " 1").c_str());
  // "<base> 1" covers 10-19, 100-199 and so on: with every first digit
  // taken no number up to 200 is free, and the search still ends.
  for (int d = 1; d <= 9; ++d)
    if (d != 2) Group(10 + d, kGroupSideLeft, FALSE, TRUE, (base + " " + std::to_string(d)).c_str());
  // Group 1 already holds the 2, so all digits from 1 to 9 are in use. Number 137, for one, is
  // compared as "<base> 1" and counts as taken.
  EXPECT_FALSE(mgr->MakeUniqueGroupName(name));
  EXPECT_STREQ(name, (base + " 201").c_str());
}

TEST_F(ManagerTest, AddRollupsMakesGroupsAndRollupsFromRows) {
  MakeManager();
  const RollupDescriptor rows[] = {
      {-1, 0, TRUE, 5, TRUE, FALSE, 0x101, 6, 10, int(kSampleRollup), 1010, 2010, nullptr},
      {7, 0, FALSE, 5, FALSE, TRUE, 2, 6, 20, int(kSampleRollup), 1020, 2020, nullptr},
      {7, 0, FALSE, 5, FALSE, TRUE, 2, 6, 21, int(kSampleRollup), 1021, 2021, nullptr},
  };
  // Three rows make two groups: the rows with group id 7 share one, and the row with -1 gets its
  // own.
  ASSERT_TRUE(mgr->AddRollups(rows, 3, 4000, 9));
  EXPECT_EQ(mgr->m_firstMenuId, 4000);
  EXPECT_EQ(mgr->m_menuValue, 9);
  ASSERT_EQ(Left().size(), 1u);
  ASSERT_EQ(Right().size(), 1u);
  WGroup* made = Left()[0];
  EXPECT_EQ(made->m_nGroupId, -1);
  EXPECT_EQ(made->m_nOption1, 1);  // a group without id takes 1
  EXPECT_EQ(made->m_nOption2, 6);
  EXPECT_TRUE(made->m_bDocked);
  EXPECT_TRUE(made->m_bCollapsed);
  WGroup* seven = Right()[0];
  EXPECT_EQ(seven->m_nGroupId, 7);
  EXPECT_EQ(seven->m_nOption1, 5);
  EXPECT_EQ(seven->GetRollupCount(), 2);
  // Rollups join in the order of the rows and the latest becomes the current one, here rollup 21.
  EXPECT_EQ(seven->m_pCurrent, seven->GetRollup(1));
  WRollup* r = mgr->FindRollup(10);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetGroup(), made);
  EXPECT_TRUE(r->m_bSizable);
  EXPECT_FALSE(r->m_bKeepFocus);
  EXPECT_EQ(r->m_nCommandId, 1010);
  EXPECT_EQ(r->m_nIDHelp, 2010u);
}

// ---------------------------------------------------------------------------
// Rollups in their group

TEST_F(ManagerTest, APushButtonGivesTheFocusBackToTheFrameEditListAndComboDoNot) {
  MakeManager();
  WGroup* g = Group(1, kGroupSideLeft);
  auto* r = new WRollup(g, 10, int(kSampleRollup), 1010, 0, 0, FALSE, FALSE);  // keep-focus 0
  ASSERT_TRUE(mgr->AttachRollup(r, 1));
  ASSERT_NE(mgr->ShowRollup(10, TRUE, 0, FALSE, 0, 0), nullptr);
  PumpRollups();
  // The first activation hands the focus back at once.
  EXPECT_EQ(GetFocus(), frame.m_hWnd);

  HWND edit = GetDlgItem(r->m_hWnd, 101), button = GetDlgItem(r->m_hWnd, 104);
  SetFocus(edit);
  HeadlessTypeText("ab");
  PumpRollups();
  // Typing sends change notifications from the edit control. If those gave the focus away, the "b"
  // would already go to the frame.
  EXPECT_EQ(GetFocus(), edit);
  POINT c = Center(button);
  HeadlessClick(c.x, c.y);
  PumpRollups();
  EXPECT_EQ(GetFocus(), frame.m_hWnd);

  struct Case {
    int id;
    WORD code;
    bool toFrame;
  };
  const Case cases[] = {{104, BN_CLICKED, true}, {101, EN_CHANGE, false}, {102, LBN_SELCHANGE, false},
                        {103, CBN_SELCHANGE, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    HWND control = GetDlgItem(r->m_hWnd, k.id);
    // The focus goes back to the edit control before each case; otherwise a handover in one case
    // could pass for the result of the next.
    SetFocus(edit);
    SendMessageA(r->m_hWnd, WM_COMMAND, MAKEWPARAM(k.id, k.code), LPARAM(control));
    EXPECT_EQ(GetFocus(), k.toFrame ? frame.m_hWnd : edit);
  }
  // A rollup that keeps the focus keeps it after a button too.
  r->m_bKeepFocus = TRUE;
  SetFocus(edit);
  SendMessageA(r->m_hWnd, WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), LPARAM(button));
  EXPECT_EQ(GetFocus(), edit);
}

TEST_F(ManagerTest, EnterClosesTheGroupUnlessItStaysOpenAndEscNever) {
  for (BOOL stayOpen : {TRUE, FALSE}) {
    SCOPED_TRACE(stayOpen);
    MakeManager();
    WGroup* g = Group(1, kGroupSideLeft);
    WRollup* r = Rollup(g, 10);
    g->m_bStayOpen = stayOpen;
    ASSERT_NE(mgr->ShowRollup(10, TRUE, 0, FALSE, 0, 0), nullptr);
    PumpRollups();
    SetFocus(GetDlgItem(r->m_hWnd, 101));
    // Escape comes first, while everything is open, so the checks after it can show that it closes
    // nothing in either round.
    HeadlessKeyPress(VK_ESCAPE);
    PumpRollups();
    EXPECT_TRUE(g->m_bOpen);
    EXPECT_TRUE(r->m_bOpen);
    // The next line looks up a control in this window, so the case stops here if the window is
    // gone.
    ASSERT_TRUE(IsWindow(r->m_hWnd));
    SetFocus(GetDlgItem(r->m_hWnd, 101));
    HeadlessKeyPress(VK_RETURN);
    PumpRollups();
    // Closing ends the windows but not the objects: the group and the rollup stay with the manager
    // and can still be read until it is deleted below.
    EXPECT_EQ(g->m_bOpen, stayOpen);
    EXPECT_EQ(r->m_bOpen, stayOpen);
    EXPECT_EQ(g->m_hWnd != nullptr, bool(stayOpen));
    delete mgr;
    mgr = nullptr;
  }
}

}  // namespace
