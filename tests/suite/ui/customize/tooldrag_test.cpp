// Dragging tools: nudges put in and take out separators, moves and copies
// between bars, reset-locked bars, drops off every bar, the cursors, the
// ends of the drag loop, removing tools and making a new bar.
#include <gtest/gtest.h>

#include "tests/suite/ui/customize/custfixture.h"

namespace {

// Gives the tests a docked bar with three tools and a floating one with two. Input is queued first
// and the drag started afterwards, because the drag runs its own loop until it is dropped or
// cancelled.
class ToolDragTest : public CustomiseTest {
 protected:
  void SetUp() override {
    CustomiseTest::SetUp();
    // A failed assertion in the base SetUp returns from that function only, so it is checked here
    // before the frame is used.
    if (HasFatalFailure()) return;
    a = Docked(1, {32001, 32002, 32003}, "A");
    b = Floating(2, {32010, 32011}, 300, 300, "B");
    LayRow(a);
    LayRow(b);
  }
  // Drags item index of a from its centre to the point (scripted before
  // the drag starts), with Ctrl pressed in the drag when asked.
  int Drag(WHalvoToolBar* bar, int index, POINT to, bool ctrl = false) {
    // Both bars are laid out again, because an earlier drag may have changed their items and the
    // centres have to match the present ones.
    LayRow(a);
    LayRow(b);
    POINT from = ItemCentre(bar, bar->m_items[size_t(index)]);
    // Ctrl goes down before the move and up after the button, so it is held at the moment of the
    // drop.
    if (ctrl) HeadlessKeyDown(VK_CONTROL);
    HeadlessMouseMove(to.x, to.y);
    HeadlessMouseUp(to.x, to.y);
    if (ctrl) HeadlessKeyUp(VK_CONTROL);
    int result = bar->StartToolDrag(from);
    // Handles what the drag left in the queue, such as the release of Ctrl.
    Pump();
    return result;
  }
  // Gives the screen point dx pixels to the side of the tool's centre, the distance a nudge is
  // measured by.
  POINT Nudged(WHalvoToolBar* bar, int index, int dx) {
    LayRow(bar);
    POINT p = ItemCentre(bar, bar->m_items[size_t(index)]);
    p.x += dx;
    return p;
  }
  // Between b's two tools.
  POINT BetweenB() {
    RECT r;
    b->m_items[0]->GetRect(&r);
    // One pixel past the right edge of the first tool, so the drop falls before the second. Item
    // rectangles are relative to the bar, hence the conversion to the screen.
    POINT p{r.right + 1, (r.top + r.bottom) / 2};
    ClientToScreen(b->m_hWnd, &p);
    return p;
  }
  WHalvoToolBar* a = nullptr;
  WHalvoToolBar* b = nullptr;
};

// Nine pixels is the shortest move that counts. To the left, a separator before the tool is taken
// out; if there is none, a separator goes in after the tool.
TEST_F(ToolDragTest, ANudgeOfNineRightPutsASeparatorBeforeTheToolAndNineLeftTakesItOut) {
  EXPECT_EQ(Drag(a, 1, Nudged(a, 1, 9)), 1);
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 0, 32002, 32003}));
  // The separator now has index 1, so the same tool is found at index 2.
  EXPECT_EQ(Drag(a, 2, Nudged(a, 2, -9)), 1);
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 32002, 32003}));
  // Eight pixels either way are still within the tolerance and must leave the bar as it was.
  for (int dx : {8, -8, 0}) {
    SCOPED_TRACE(dx);
    Drag(a, 1, Nudged(a, 1, dx));
    EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 32002, 32003}));
  }
  // Nine left with a tool after it: a separator goes in after the tool.
  Drag(a, 1, Nudged(a, 1, -9));
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 32002, 0, 32003}));
}

// On a bar one cell wide the nudges count vertically.
TEST_F(ToolDragTest, OnAOneCellWideBarANudgeDownPutsASeparatorBeforeTheTool) {
  // Does not use Drag, because Drag lays the bars out as rows and this test needs a column.
  auto nudge = [&](int index, int dx, int dy) {
    LayColumn(a);
    // Makes sure that the layout really is one cell wide; otherwise the sideways rule would apply.
    ASSERT_TRUE(ToolbarIsOneCellWide(a));
    POINT from = ItemCentre(a, a->m_items[size_t(index)]);
    HeadlessMouseMove(from.x + dx, from.y + dy);
    HeadlessMouseUp(from.x + dx, from.y + dy);
    a->StartToolDrag(from);
    Pump();
  };
  // Sideways does not count on such a bar.
  nudge(1, 10, 0);
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 32002, 32003}));
  nudge(1, 0, 9);
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 0, 32002, 32003}));
  // Upwards takes out the separator before the tool, as a nudge to the left does in a row.
  nudge(2, 0, -9);
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 32002, 32003}));
}

// The target gets the tool either way; the two cases differ in whether the source keeps it.
TEST_F(ToolDragTest, MovingToAnotherBarMovesCtrlCopies) {
  struct Case {
    const char* name;
    bool ctrl;
    std::vector<UINT> source;
  };
  const Case cases[] = {
      {"move", false, {32001, 32003}},
      {"Ctrl held in the drag: copy", true, {32001, 32002, 32003}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both bars are filled again, so the second case does not start from the result of the first.
    a->DeleteItems();
    b->DeleteItems();
    for (UINT id : {32001, 32002, 32003}) a->InsertItem(int(a->m_items.size()), id, nullptr);
    for (UINT id : {32010, 32011}) b->InsertItem(int(b->m_items.size()), id, nullptr);
    EXPECT_EQ(Drag(a, 1, BetweenB(), c.ctrl), 1);
    EXPECT_EQ(Ids(a), c.source);
    EXPECT_EQ(Ids(b), (std::vector<UINT>{32010, 32002, 32011}));
    // After the drop the drag must have given back what it held: its flag, its device context and
    // the mouse capture.
    EXPECT_FALSE(a->m_bToolDragging);
    EXPECT_EQ(a->m_hDragDC, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// The lock has a different effect on each side: a locked source keeps its tools and hands out
// copies, while a locked target refuses the drop.
TEST_F(ToolDragTest, AResetLockedSourceAlwaysCopiesAndAResetLockedTargetTakesNothing) {
  a->m_bResetLocked = TB_DEF_RESETLOCKED;
  Drag(a, 1, BetweenB());
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 32002, 32003}));
  EXPECT_EQ(Ids(b), (std::vector<UINT>{32010, 32002, 32011}));
  // Nudges do not change a reset-locked bar either.
  Drag(a, 1, Nudged(a, 1, 12));
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 32002, 32003}));

  a->m_bResetLocked = 0;
  b->m_bResetLocked = TB_DEF_RESETLOCKED;
  // The drop aims at a tool of the locked bar, so the point certainly lies over that bar.
  POINT onB = ItemCentre(b, b->m_items[0]);
  Drag(a, 0, onB);
  // Nothing goes in, but a move still takes the tool from its source.
  EXPECT_EQ(Ids(b), (std::vector<UINT>{32010, 32002, 32011}));
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32002, 32003}));
}

TEST_F(ToolDragTest, ADropOffEveryBarDeletesTheToolUnlessCopying) {
  POINT away{600, 520};
  // Checks first that no bar lies near the point. The rectangle around it is 24 by 22, and a bar
  // inside it would take the drop.
  ASSERT_EQ(ToolbarBarNearRect(away, RECT{590, 510, 614, 532}), nullptr);
  // The copy comes first because it leaves the bar unchanged; the move after it removes the tool.
  Drag(a, 0, away, true);
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 32002, 32003}));
  Drag(a, 0, away);
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32002, 32003}));
}

TEST_F(ToolDragTest, ABarUnderAnyPointOfTheToolsWidthAtTheCursorsHeightTakesTheDrop) {
  RECT br;
  GetWindowRect(b->m_hWnd, &br);
  // Ten pixels left of the bar, at the height of its middle. A rectangle reaching 12 to the right
  // ends 2 pixels inside the bar, while one reaching 9 ends a pixel short of it.
  POINT left{br.left - 10, (br.top + br.bottom) / 2};
  // The point itself hits no bar, so the hit below can only come from the rectangle.
  ASSERT_EQ(ToolbarBarAtPoint(left), nullptr);
  // The tool's rectangle reaches over the bar: found by stepping right.
  EXPECT_EQ(ToolbarBarNearRect(left, RECT{left.x - 12, left.y - 11, left.x + 12, left.y + 11}), b);
  EXPECT_EQ(ToolbarBarNearRect(left, RECT{left.x - 12, left.y - 11, left.x + 9, left.y + 11}), nullptr);
}

// Sets the drag flags by hand and calls the cursor method directly, without running the drag loop.
TEST_F(ToolDragTest, TheCursorShowsMoveCopyOrNoDrop) {
  POINT onA = ItemCentre(a, a->m_items[0]);
  POINT onB = ItemCentre(b, b->m_items[0]);
  struct Case {
    const char* name;
    DWORD sourceLocked, targetLocked;
    BOOL copy;
    POINT at;
    UINT cursor;
  };
  // A locked target wins over the copy flag and shows no drop. The last case is over the locked
  // source itself, where the copy cursor stays.
  const Case cases[] = {
      {"move", 0, 0, FALSE, onB, IDC_TB_MOVE},
      {"copy flag", 0, 0, TRUE, onB, IDC_TB_COPY},
      {"reset-locked source", TB_DEF_RESETLOCKED, 0, FALSE, onB, IDC_TB_COPY},
      {"over a reset-locked bar", 0, TB_DEF_RESETLOCKED, TRUE, onB, IDC_TB_NODROP},
      {"over its own reset-locked bar", TB_DEF_RESETLOCKED, 0, FALSE, onA, IDC_TB_COPY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a->m_bResetLocked = c.sourceLocked;
    b->m_bResetLocked = c.targetLocked;
    a->m_bToolDragging = TRUE;
    a->m_bToolCopy = c.copy;
    a->SetToolDragCursor(c.at);
    EXPECT_EQ(GetCursor(), ToolbarGetCursor(c.cursor));
  }
  // Outside a drag the call returns null and leaves the present cursor alone.
  a->m_bToolDragging = FALSE;
  HCURSOR before = GetCursor();
  EXPECT_EQ(a->SetToolDragCursor(onB), nullptr);
  EXPECT_EQ(GetCursor(), before);
}

TEST_F(ToolDragTest, EscTheRightButtonALostCaptureOrAQuitCancelTheDrag) {
  // Way 0 is Esc, 1 the right button, 2 a lost capture and 3 a quit message.
  for (int way = 0; way < 4; ++way) {
    SCOPED_TRACE(way);
    POINT from = ItemCentre(a, a->m_items[0]);
    HeadlessMouseMove(from.x + 50, from.y + 200);
    if (way == 0) HeadlessKeyDown(VK_ESCAPE);
    else if (way == 1) HeadlessMouseDown(from.x + 50, from.y + 200, VK_RBUTTON);
    else if (way == 2) PostMessageA(frame->m_hWnd, WM_NULL, 0, 0);
    else PostQuitMessage(3);
    // The release is queued after the cancelling input, so a loop that missed the cancel would
    // carry out the drop and change the bar.
    HeadlessMouseUp(from.x + 50, from.y + 200);
    if (way == 2) {
      // The frame takes the capture away from inside the loop.
      struct Taker {
        static BOOL Idle(void* frame) {
          SetCapture(static_cast<HWND>(frame));
          // FALSE says that the hook did no work, so the loop goes on to wait and has to notice
          // the lost capture itself.
          return FALSE;
        }
      };
      // Empties the queued input, so that the loop runs idle and calls the hook instead of ending
      // at the release.
      HeadlessClearInput();
      HeadlessSetIdleHook(&Taker::Idle, frame->m_hWnd);
    }
    EXPECT_EQ(a->StartToolDrag(from), 0);
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    // In way 2 the frame still holds the capture it took; it is given back before the check that
    // nobody holds it.
    if (GetCapture() == frame->m_hWnd) ReleaseCapture();
    EXPECT_FALSE(a->m_bToolDragging);
    EXPECT_EQ(a->m_hDragDC, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 32002, 32003}));
    MSG msg;
    // A quit message must survive the cancelled drag, so that an outer loop can see it. Removing
    // it here keeps it from ending the loops of later rounds.
    BOOL quit = PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    EXPECT_EQ(quit, way == 3);
    Pump();
  }
}

// The drag has to give way to a capture that is already held: it returns 0, leaves the capture
// with the frame and creates no device context.
TEST_F(ToolDragTest, TheDragDoesNotStartWhileAnotherWindowHoldsTheCapture) {
  SetCapture(frame->m_hWnd);
  HeadlessMouseUp(600, 520);
  EXPECT_EQ(a->StartToolDrag(ItemCentre(a, a->m_items[0])), 0);
  EXPECT_EQ(GetCapture(), frame->m_hWnd);
  EXPECT_EQ(a->m_hDragDC, nullptr);
  ReleaseCapture();
  // The queued release was not used up by a drag and would otherwise reach later code.
  HeadlessClearInput();
  EXPECT_EQ(Ids(a), (std::vector<UINT>{32001, 32002, 32003}));
}

// The left-button handler starts a tool drag with Alt held or while the
// customize dialog is open, and never while the layout is locked.
TEST_F(ToolDragTest, APressOnAToolDragsItWithAltOrTheDialogFlagUnlessTheLayoutIsLocked) {
  struct Case {
    const char* name;
    bool alt, dialog, lock;
    std::vector<UINT> after;
  };
  const Case cases[] = {
      {"Alt held", true, false, false, {32002, 32003}},
      {"dialog open", false, true, false, {32002, 32003}},
      {"plain press", false, false, false, {32001, 32002, 32003}},
      {"locked layout, Alt held", true, false, true, {32001, 32002, 32003}},
  };
  ToolbarSwitches& sw = ToolbarGetSwitches();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts the toolbar system again with the layout locked. This is the last case, so no other
    // one runs under the lock.
    if (c.lock) {
      ToolbarExit();
      const auto& tools = FixtureTools();
      ToolbarInit(tools.data(), int(tools.size()), 260, 130, 0, 0, "Kinra", nullptr, 0, nullptr, TRUE);
    }
    a->DeleteItems();
    for (UINT id : {32001, 32002, 32003}) a->InsertItem(int(a->m_items.size()), id, nullptr);
    LayRow(a);
    if (c.alt) {
      // The key has to be processed before the press, because the handler looks at its state.
      HeadlessKeyDown(VK_MENU);
      Pump();
    }
    sw.customiseDialogOpen = c.dialog;
    POINT from = ItemCentre(a, a->m_items[0]);
    // The button message takes client coordinates, while the scripted mouse works in screen
    // coordinates.
    POINT client = from;
    ScreenToClient(a->m_hWnd, &client);
    // The release lies off every bar, where a dragged tool is deleted. A missing 32001 therefore
    // shows that a drag took place.
    HeadlessMouseMove(600, 520);
    HeadlessMouseUp(600, 520);
    SendMessageA(a->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    // The switches are shared by the whole toolbar system, so the flag is cleared before anything
    // else runs.
    sw.customiseDialogOpen = FALSE;
    if (c.alt) HeadlessKeyUp(VK_MENU);
    Pump();
    // A press that starts no drag leaves the scripted input unused and may leave the mouse
    // captured; both are cleared for the next case.
    HeadlessClearInput();
    if (GetCapture()) ReleaseCapture();
    a->ReleaseItemCapture();
    EXPECT_EQ(Ids(a), c.after);
  }
}

// A separator is kept only between two tools. In the first case the removal would leave two side
// by side, so one of them goes as well.
TEST_F(ToolDragTest, RemovingAToolTakesTheSeparatorsThatWouldLeadEndOrDoubleUp) {
  struct Case {
    const char* name;
    std::vector<UINT> before;
    int remove;
    std::vector<UINT> after;
  };
  const Case cases[] = {
      {"between two separators", {32001, 0, 32002, 0, 32003}, 2, {32001, 0, 32003}},
      {"first tool", {32002, 0, 32001}, 0, {32001}},
      {"last tool", {32001, 0, 32002}, 2, {32001}},
      {"inside a group", {32001, 32002, 0, 32003}, 1, {32001, 0, 32003}},
      {"the only tool", {32001}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a->DeleteItems();
    for (UINT id : c.before) a->InsertItem(int(a->m_items.size()), id, nullptr);
    // Calls the removal directly, without a drag, so the table covers the separator rules alone.
    ToolbarRemoveTool(a, a->m_items[size_t(c.remove)]);
    EXPECT_EQ(Ids(a), c.after);
  }
}

TEST_F(ToolDragTest, InsertionGoesBeforeTheFirstItemRightOfThePointOrOnALowerRow) {
  a->DeleteItems();
  for (UINT id : {32001, 32002, 32003, 32004}) a->InsertItem(int(a->m_items.size()), id, nullptr);
  // Two rows of two cells.
  a->m_items[0]->SetPosition(8, 6);
  a->m_items[1]->SetPosition(32, 6);
  a->m_items[2]->SetPosition(8, 32);
  a->m_items[3]->SetPosition(32, 32);
  struct Case {
    POINT p;
    int item;  // -1: the end
  };
  // The cells are 24 wide, so the first column has its middle at 20 and the second at 44. An x of
  // 21 is past the first tool, and 45 is past the last one, which means the end. At 50, 10 the
  // upper row is used up and the first tool of the lower row is taken.
  const Case cases[] = {
      {{9, 10}, 0}, {{21, 10}, 1}, {{50, 10}, 2}, {{9, 40}, 2}, {{43, 40}, 3}, {{45, 40}, -1}, {{5, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    // A null item stands for the end of the bar.
    WBareToolItem* want = c.item < 0 ? nullptr : a->m_items[size_t(c.item)];
    EXPECT_EQ(ToolbarInsertionItemAt(a, c.p), want);
  }
  EXPECT_TRUE(ToolbarOnDifferentRows(a->m_items[1], a->m_items[2]));
  EXPECT_FALSE(ToolbarOnDifferentRows(a->m_items[0], a->m_items[1]));
}

// Makes one visible bar with a first tool and one hidden bar without tools.
TEST_F(ToolDragTest, ANewBarFloatsWithTheNextFreeIdAndTheTitle) {
  EXPECT_TRUE(ToolbarCreateBar(frame, "Mine", 1, 150, 160, TRUE, a->m_items[0]));
  WHalvoToolBar* bar = ToolbarFindBar("Mine", frame);
  ASSERT_NE(bar, nullptr);
  // Ids 1 and 2 belong to the fixture's bars, so the new one gets 3 and the one after it 4.
  EXPECT_EQ(bar->m_nBarId, 3u);
  EXPECT_EQ(bar->m_nSizeClass, 1);
  EXPECT_TRUE(bar->IsFloatingBar());
  EXPECT_TRUE(bar->IsVisible());
  EXPECT_EQ(bar->m_nPrevDockSide, TB_SIDE_TOP);
  // The bar has not been docked yet, so its docked rectangle is empty, although its previous side
  // is already set to the top.
  EXPECT_TRUE(IsRectEmpty(&bar->m_rcDocked));
  EXPECT_EQ(Ids(bar), (std::vector<UINT>{32001}));
  EXPECT_FALSE(bar->m_bPredefined);
  RECT r;
  GetWindowRect(bar->FloatingFrameWindow(), &r);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 160);
  // With a null tool the bar starts empty, and with FALSE it is created but stays hidden.
  EXPECT_TRUE(ToolbarCreateBar(frame, "Hidden", 0, 150, 160, FALSE, nullptr));
  WHalvoToolBar* hidden = ToolbarFindBar("Hidden", frame);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(hidden->m_nBarId, 4u);
  EXPECT_FALSE(hidden->IsVisible());
  EXPECT_TRUE(hidden->m_items.empty());
}

}  // namespace
