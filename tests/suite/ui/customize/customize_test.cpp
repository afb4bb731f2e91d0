// The customize dialog, run modally by ToolbarRunCustomize and driven by a
// script of steps that the modal loop runs while it waits.
#include <gtest/gtest.h>

#include <functional>

#include "suite/ui/customize.h"
#include "tests/suite/ui/customize/custfixture.h"

namespace {

using Step = std::function<void(ToolbarCustomizeDialog*)>;

// Drives a modal dialog from inside its own loop. Run stores the steps and installs Idle as the
// hook, the loop calls Idle while it waits, and each call takes one step from the script.
class CustomizeTest : public CustomiseTest {
 protected:
  // The hook holds a pointer to this object, so it is removed before the base class takes the
  // fixture down.
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    CustomiseTest::TearDown();
  }
  // Runs the dialog with the steps, then OK (or Cancel; 0: the steps end it).
  void Run(std::vector<Step> steps, UINT end = IDOK) {
    script = std::move(steps);
    // The ending command is posted as one more step after the given ones. Posting lets the step
    // return before the dialog handles the command and closes.
    if (end) script.push_back([end](ToolbarCustomizeDialog* d) { d->PostMessage(WM_COMMAND, end); });
    next = 0;
    HeadlessSetIdleHook(&CustomizeTest::Idle, this);
    ToolbarRunCustomize();
    HeadlessSetIdleHook(nullptr, nullptr);
    // Counts the steps taken. A dialog that did not open, or that closed too early, shows up here
    // instead of passing with its checks skipped.
    EXPECT_EQ(next, script.size());
  }
  static BOOL Idle(void* context) {
    auto* self = static_cast<CustomizeTest*>(context);
    ToolbarCustomizeDialog* dlg = ToolbarCustomizeDialog::Running();
    // FALSE reports that there was nothing to do, either because no dialog window exists yet or
    // because the steps are used up.
    if (!dlg || !dlg->m_hWnd || self->next >= self->script.size()) return FALSE;
    // The index moves on before the step runs, so a step that enters another waiting loop, such as
    // a message box, is not started a second time.
    self->script[self->next++](dlg);
    return TRUE;
  }
  // The list's end of a label edit with the text (null: cancelled).
  static void EndEdit(ToolbarCustomizeDialog* d, int item, const char* text) {
    NMLVDISPINFOA info{};
    info.hdr.hwndFrom = d->m_list.m_hWnd;
    info.hdr.idFrom = IDC_TB_BARLIST;
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.iItem = item;
    info.item.pszText = const_cast<char*>(text);
    // Starts at 1, so the check for 0 below proves that the handler set the result itself.
    LRESULT r = 1;
    d->OnEndLabelEdit(&info.hdr, &r);
    EXPECT_EQ(r, 0);  // the list never takes the text itself
  }
  // Sets selection and focus together, as a click on the row would, and so triggers the list's own
  // change notification.
  static void Select(ToolbarCustomizeDialog* d, int item) {
    d->m_list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  static CString Text(ToolbarCustomizeDialog* d, int item) { return d->m_list.GetItemText(item, 0); }
  // A control counts as shown only when it is both visible and enabled; a missing control counts
  // as not shown.
  static BOOL Shown(ToolbarCustomizeDialog* d, UINT id) {
    HWND w = GetDlgItem(d->m_hWnd, int(id));
    return w && IsWindowVisible(w) && IsWindowEnabled(w);
  }

  // Shared by Run and Idle. A test that opens the dialog by another way has to set both itself.
  std::vector<Step> script;
  size_t next = 0;
};

// New rows exist in the list at once, but their bars are made at OK. The checks are therefore
// split: rows inside the step, bars after Run.
TEST_F(CustomizeTest, NewTwiceGivesTwoNumberedTitlesAndTwoCascadedFloatingBars) {
  Docked(1, {32001}, "Tools");
  Run({
      [](ToolbarCustomizeDialog* d) {
        EXPECT_TRUE(Shown(d, IDC_TB_NEWBAR));
        d->OnNew();
        d->OnNew();
        ASSERT_EQ(d->m_list.GetItemCount(), 3);
        CString prefix = RtLoadString(IDS_TB_NEW_BAR);
        EXPECT_EQ(Text(d, 1), prefix + "1");
        EXPECT_EQ(Text(d, 2), prefix + "2");
        EXPECT_TRUE(d->IsItemChecked(1));
        // The row has no bar behind it while the dialog is still open.
        EXPECT_EQ(d->ItemBar(2), nullptr);
      },
  });
  CString prefix = RtLoadString(IDS_TB_NEW_BAR);
  WHalvoToolBar* one = ToolbarFindBar(prefix + "1", frame);
  WHalvoToolBar* two = ToolbarFindBar(prefix + "2", frame);
  ASSERT_TRUE(one && two);
  EXPECT_TRUE(one->IsFloatingBar() && two->IsFloatingBar());
  EXPECT_TRUE(one->IsVisible() && two->IsVisible());
  RECT r1, r2;
  GetWindowRect(one->FloatingFrameWindow(), &r1);
  GetWindowRect(two->FloatingFrameWindow(), &r2);
  // The cascade moves by the height of a small caption in both directions, so the first bar stands
  // at 100 + step and the second at 100 + 2 * step.
  const int step = GetSystemMetrics(SM_CYSMCAPTION);
  EXPECT_EQ(r1.left, 100 + step);
  EXPECT_EQ(r1.top, 100 + step);
  EXPECT_EQ(r2.left - r1.left, step);
  EXPECT_EQ(r2.top - r1.top, step);
  // Bar 1 is taken by "Tools", so the new bars get the next free ids, 2 and 3.
  EXPECT_EQ(one->m_nBarId, 2u);
  EXPECT_EQ(two->m_nBarId, 3u);
}

// Covers both ends of a label edit: the check of the new name when it finishes, and the refusal to
// start on a predefined bar.
TEST_F(CustomizeTest, RenamingIsRefusedForATakenOrEmptyNameAndForPredefinedBars) {
  WHalvoToolBar* mine = Docked(1, {32001}, "Mine");
  mine->m_bPredefined = 0;
  WHalvoToolBar* standard = Docked(2, {32002}, "Standard");
  standard->m_bPredefined = 1;
  Run({
      [](ToolbarCustomizeDialog* d) {
        HeadlessClearMessageBoxes();
        // Its own title counts as taken.
        EndEdit(d, 0, "  Mine ");
        EndEdit(d, 0, "Standard");
        EndEdit(d, 0, "   ");
        EndEdit(d, 0, nullptr);
        const auto& boxes = HeadlessMessageBoxes();
        // Four edits give three boxes, because a cancelled edit, with a null text, is dropped
        // silently. The first box quotes "Mine" without its blanks, so names are trimmed before
        // they are compared.
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(CString(boxes[0].text.c_str()),
                  RtLoadString(IDS_TB_NAME_USED1) + CString("Mine") + RtLoadString(IDS_TB_NAME_USED2));
        EXPECT_EQ(CString(boxes[2].text.c_str()), RtLoadString(IDS_TB_NAME_EMPTY));
        EXPECT_EQ(Text(d, 0), CString("Mine"));
        EndEdit(d, 0, " Renamed ");
        EXPECT_EQ(Text(d, 0), CString("Renamed"));

        // For this notification a result of 1 forbids the edit and 0 allows it. Row 1 is the
        // predefined bar and row 0 the user's own.
        NMLVDISPINFOA info{};
        info.hdr.code = LVN_BEGINLABELEDIT;
        LRESULT r = 0;
        info.item.iItem = 1;
        d->OnBeginLabelEdit(&info.hdr, &r);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(CString(HeadlessMessageBoxes().back().text.c_str()), RtLoadString(IDS_TB_NO_RENAME));
        info.item.iItem = 0;
        d->OnBeginLabelEdit(&info.hdr, &r);
        EXPECT_EQ(r, 0);
      },
  });
  // The window titles are read after OK, which carries the accepted name from the row to the bar.
  EXPECT_EQ(ToolbarWindowText(mine->m_hWnd), CString("Renamed"));
  EXPECT_EQ(ToolbarWindowText(standard->m_hWnd), CString("Standard"));
}

// With sizes 0 and 2 there is no common size to show. Pressing OK with no size checked must not
// force one on the bars.
TEST_F(CustomizeTest, DifferentSizesCheckNoSizeAndOkKeepsEachBarsSize) {
  WHalvoToolBar* small = Docked(1, {32001}, "Small");
  WHalvoToolBar* large = Docked(2, {32002}, "Large");
  large->SetLayoutValue(2);
  Run({[](ToolbarCustomizeDialog* d) {
    for (CButton& b : d->m_size) EXPECT_EQ(b.GetCheck(), BST_UNCHECKED);
  }});
  EXPECT_EQ(small->m_nSizeClass, 0);
  EXPECT_EQ(large->m_nSizeClass, 2);
  // One size for every bar once chosen.
  Run({[](ToolbarCustomizeDialog* d) {
    d->m_size[0].SetCheck(BST_UNCHECKED);
    // Setting a check from code does not clear the other buttons of a group, as a click does, so
    // the first one is cleared by hand.
    d->m_size[1].SetCheck(BST_CHECKED);
  }});
  EXPECT_EQ(small->m_nSizeClass, 1);
  EXPECT_EQ(large->m_nSizeClass, 1);
  // Now that both bars have size 1, a newly opened dialog has to show it as checked.
  Run({[](ToolbarCustomizeDialog* d) { EXPECT_EQ(d->m_size[1].GetCheck(), BST_CHECKED); }});
}

TEST_F(CustomizeTest, CheckBoxesShowAndHideBarsAtOkOnlyAndCancelChangesNothing) {
  WHalvoToolBar* shown = Docked(1, {32001}, "Shown");
  WHalvoToolBar* hidden = Docked(2, {32002}, "Hidden");
  frame->ShowControlBar(hidden, FALSE, FALSE);
  // The same steps serve both runs. Their first two checks also show that the cancelled run left
  // the bars as they were.
  auto toggle = [](ToolbarCustomizeDialog* d) {
    EXPECT_TRUE(d->IsItemChecked(0));
    EXPECT_FALSE(d->IsItemChecked(1));
    d->ToggleItemCheck(0);
    // The Space key on the selected item.
    Select(d, 1);
    // Builds the notification the list would send for the key, because the handler is called
    // directly here.
    NMLVKEYDOWN key{};
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = VK_SPACE;
    LRESULT r = 0;
    d->OnListKeyDown(&key.hdr, &r);
    EXPECT_TRUE(d->IsItemChecked(1));
  };
  // With Cancel the toggled checks are dropped; the second run repeats them with OK and both bars
  // change.
  Run({toggle}, IDCANCEL);
  EXPECT_TRUE(shown->IsVisible());
  EXPECT_FALSE(hidden->IsVisible());
  Run({toggle});
  EXPECT_FALSE(shown->IsVisible());
  EXPECT_TRUE(hidden->IsVisible());
}

// The two uses of one button differ in timing: a reset acts at once and survives Cancel, while a
// deletion waits for OK.
TEST_F(CustomizeTest, DeleteRemovesUserBarsAtOkAndResetRestoresAPredefinedBarAtOnce) {
  DefineFixtureBars();
  WHalvoToolBar* standard = Docked(1, {32001}, "Standard");
  standard->m_bPredefined = 1;
  WHalvoToolBar* mine = Docked(2, {32002}, "Mine");
  mine->m_bPredefined = 0;
  Run(
      {
          [standard](ToolbarCustomizeDialog* d) {
            Select(d, 0);
            EXPECT_EQ(ToolbarWindowText(d->m_delete.m_hWnd), RtLoadString(IDS_TB_RESET));
            EXPECT_TRUE(d->m_delete.IsWindowEnabled());
            // The reset asks first, so the answer has to be queued before the call.
            HeadlessQueueMessageBoxAnswer(IDOK);
            d->OnDeleteOrReset();
            // Bar 1's definition: 32037 .. 32039.
            EXPECT_EQ(Ids(standard), Range(32037, 3));
            Select(d, 1);
            EXPECT_EQ(ToolbarWindowText(d->m_delete.m_hWnd), RtLoadString(IDS_TB_DELETE));
            // The deletion takes the row away, but the bar lives on until OK, as the check after
            // the cancelled run shows.
            d->OnDeleteOrReset();
            ASSERT_EQ(d->m_list.GetItemCount(), 1);
            // The last one went: the new last one is selected.
            EXPECT_EQ(d->m_list.GetNextItem(-1, LVNI_SELECTED), 0);
          },
      },
      IDCANCEL);
  // Cancel: the reset stays, the deletion never happened.
  EXPECT_EQ(Ids(standard), Range(32037, 3));
  EXPECT_EQ(ToolbarFindBarById(2, frame), mine);
  Run({[](ToolbarCustomizeDialog* d) {
    Select(d, 1);
    d->OnDeleteOrReset();
    d->OnNew();
    // This row was just added and has no bar yet, so deleting it must simply drop it, and OK must
    // not create a bar for it.
    Select(d, 1);
    d->OnDeleteOrReset();
    EXPECT_EQ(d->m_list.GetItemCount(), 1);
  }});
  EXPECT_EQ(ToolbarFindBarById(2, frame), nullptr);
  EXPECT_EQ(ToolbarFindBarById(1, frame), standard);
  // One bar left means that the deleted bar is gone and the row added and deleted again left
  // nothing behind.
  EXPECT_EQ(ToolbarGetBarList(frame)->bars.size(), 1u);
}

// The button keeps its Reset caption, because the bar is predefined, but the lock disables it.
TEST_F(CustomizeTest, AResetLockedBarCannotBeReset) {
  WHalvoToolBar* locked = Docked(1, {32001}, "Locked");
  locked->m_bPredefined = 1;
  locked->m_bResetLocked = TB_DEF_RESETLOCKED;
  Run({[](ToolbarCustomizeDialog* d) {
    Select(d, 0);
    EXPECT_EQ(ToolbarWindowText(d->m_delete.m_hWnd), RtLoadString(IDS_TB_RESET));
    EXPECT_FALSE(d->m_delete.IsWindowEnabled());
  }});
}

// The step ends the dialog itself, so Run gets 0 and adds no closing command.
TEST_F(CustomizeTest, TheFrameCommandEndsTheDialogAndIsForwardedToTheMainFrame) {
  Docked(1, {32001}, "Tools");
  Run({[](ToolbarCustomizeDialog* d) {
    EXPECT_TRUE(Shown(d, IDC_TB_FRAMECMD));
    d->PostMessage(WM_COMMAND, IDC_TB_FRAMECMD);
  }}, 0);
  MSG msg;
  // The forwarded command is posted, so it still waits in the frame's queue when the dialog has
  // returned.
  ASSERT_TRUE(PeekMessageA(&msg, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  // The low word 0xD066 is 53350, the command that CommandFrame handles, and the high word is 1,
  // as Windows sets it for accelerators.
  EXPECT_EQ(msg.wParam, WPARAM(0x1D066));
}

// With more than fifteen bars the bar menu's last entry, like its first,
// opens the dialog.
TEST_F(CustomizeTest, TheBarMenusFirstAndLastEntriesOpenTheDialog) {
  WHalvoToolBar* bar = nullptr;
  for (UINT id = 1; id <= 16; ++id) bar = Docked(id, {32001}, "Bar");
  HMENU menu = bar->BuildBarMenu();
  ASSERT_NE(menu, nullptr);
  int n = GetMenuItemCount(menu);
  // Only fifteen of the sixteen bars have a place in the menu, which makes 18 entries in all.
  ASSERT_EQ(n, 1 + 1 + 15 + 1);
  UINT first = GetMenuItemID(menu, 0), last = GetMenuItemID(menu, n - 1);
  DestroyMenu(menu);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, 2u);
  for (UINT command : {first, last}) {
    SCOPED_TRACE(command);
    // Starts at -1, so a dialog that did not open cannot be mistaken for one with an empty list.
    int listed = -1;
    // The script is set up without Run, because Run would open the dialog itself, and here the
    // menu command has to do it.
    script = {[&listed](ToolbarCustomizeDialog* d) {
      listed = d->m_list.GetItemCount();
      d->PostMessage(WM_COMMAND, IDCANCEL);
    }};
    next = 0;
    HeadlessSetIdleHook(&CustomizeTest::Idle, this);
    bar->ApplyBarMenuCommand(command);
    HeadlessSetIdleHook(nullptr, nullptr);
    // Every bar is listed, not only the fifteen of the menu.
    EXPECT_EQ(listed, 16);
  }
}

// The flag has to be set before the base SetUp, which passes it on to ToolbarInit.
class LockedCustomizeTest : public CustomizeTest {
 protected:
  void SetUp() override {
    locked = TRUE;
    CustomizeTest::SetUp();
  }
};

TEST_F(LockedCustomizeTest, ALockedLayoutHidesAndDisablesNewDeleteAndTheFrameCommand) {
  Docked(1, {32001}, "Tools");
  Run({[](ToolbarCustomizeDialog* d) {
    // The controls still exist in a locked layout, so both their visibility and their enabled
    // state are checked.
    for (UINT id : {IDC_TB_NEWBAR, IDC_TB_DELETE, IDC_TB_FRAMECMD}) {
      SCOPED_TRACE(id);
      HWND w = GetDlgItem(d->m_hWnd, int(id));
      ASSERT_NE(w, nullptr);
      EXPECT_FALSE(IsWindowVisible(w));
      EXPECT_FALSE(IsWindowEnabled(w));
    }
    // The list and the sizes still work.
    EXPECT_EQ(d->m_list.GetItemCount(), 1);
    // With the layout locked, the open dialog does not raise the flag that would let a plain press
    // drag a tool.
    EXPECT_FALSE(ToolbarGetSwitches().customiseDialogOpen);
  }});
}

}  // namespace
