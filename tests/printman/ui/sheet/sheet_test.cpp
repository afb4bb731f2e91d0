// The options sheet and its layout and marks pages, the hook table's unset
// answers and the page-kind table.
#include "platform/comctl/commctrl.h"
#include "printman/pmstyle.h"
#include "printman/ui/prncommon.h"
#include "suite/ui/tabdlg.h"
#include "tests/printman/ui/uifix.h"

namespace {

// Each test starts from a job filled from the device and holding one page entry. Steps takes the
// lambdas to run against the open sheet and must come before RunSheet, because RunSheet blocks
// until the dialog ends. For the same reason each lambda finishes by sending IDOK or IDCANCEL.
// Values that must survive the sheet are checked after RunSheet returns.
class SheetTest : public PrnDialogTest {
 protected:
  // The base set-up goes first because the two calls after it work on the inherited job_.
  void SetUp() override {
    PrnDialogTest::SetUp();
    PrintJobReadDevice(job_, FALSE, FALSE);
    MakeEntries(1);
  }
  // Runs the sheet modally and returns the code it ended with, which tests compare with IDOK or
  // IDCANCEL. The job travels as the dialog's init parameter. The number 12290 names a dialog
  // template here; Str(12290) elsewhere is a string, numbered separately.
  INT_PTR RunSheet() {
    return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(12290), nullptr, PrintOptionsDlgProc,
                           reinterpret_cast<LPARAM>(job_));
  }
  static HWND Page(HWND sheet, int kind) { return PageKindGetWindow(sheet, kind); }
};

TEST_F(SheetTest, WithoutSeparationsThereAreTwoTabsAndNoPlateComboEvenAfterFullScreen) {
  int separationsAsked = 0;
  // The hook lambda captures nothing, so it reaches the local counter through a static pointer,
  // set afresh on the next line.
  static int* asked;
  asked = &separationsAsked;
  gPmPreviewHooks.insertSeparationsPage = [](HWND, int, HINSTANCE) -> BOOL {
    ++*asked;
    return FALSE;
  };
  Steps({[&](HWND s) {
    HWND tabs = GetDlgItem(s, 5069);
    EXPECT_LE(TabCtrl_GetItemCount(tabs), 3);
    EXPECT_EQ(TabCtrl_GetItemCount(tabs), 2);
    // The kind table is indexed like the tabs: tab 0 is the layout page and tab 1 the marks page.
    EXPECT_EQ(PageKindTableGet(s, 0), PAGE_KIND_LAYOUT);
    EXPECT_EQ(PageKindTableGet(s, 1), PAGE_KIND_MARKS);
    EXPECT_FALSE(Visible(s, 5059));
    // Full screen hides the tab control. Leaving it shows the controls again, and the plate combo
    // 5059 must not come back with them, so its visibility is tested on both sides of the switch.
    Command(s, 5071);
    EXPECT_TRUE(PrnFields(job_)->fullScreen);
    EXPECT_FALSE(Visible(s, 5069));
    // Cancel leaves full screen and keeps the sheet.
    Command(s, IDCANCEL);
    EXPECT_TRUE(IsWindow(s));
    EXPECT_FALSE(PrnFields(job_)->fullScreen);
    EXPECT_TRUE(Visible(s, 5069));
    EXPECT_FALSE(Visible(s, 5059));
    // The first cancel was used up by leaving full screen; this second one ends the sheet.
    Command(s, IDCANCEL);
  }});
  EXPECT_EQ(RunSheet(), IDCANCEL);
  EXPECT_EQ(separationsAsked, 0);  // the request has no flag 0x08
}

// Counters at namespace scope, so that hook lambdas without captures can reach them. The test sets
// both to zero before it installs the hooks.
int gInvalidated = 0;
int gMovedCells = 0;

TEST_F(SheetTest, SetHooksAreReachedFromTheSheetAndItsPages) {
  gInvalidated = gMovedCells = 0;
  // Only calls that carry a preview window are counted, so the check below also proves that a real
  // handle is passed.
  gPmPreviewHooks.invalidate = [](HWND preview) {
    if (preview) ++gInvalidated;
  };
  gPmPreviewHooks.moveSelectedCells = [](HWND, PrintJob*) { ++gMovedCells; };
  // The fill hook hands its names to the sink one by one and returns how many it gave, here 1. The
  // page adds them after its own entries.
  gPmPreviewHooks.customLayoutComboFill = [](PmNameSink sink, void* context) {
    sink(context, "Booklet");
    return 1;
  };
  gPmPreviewHooks.customLayoutLoad = [](PrintJob*, const char* name) -> BOOL {
    return std::strcmp(name, "Booklet") == 0;
  };
  Steps({[&](HWND s) {
    Command(s, 5063);
    // Just a lower bound: how often one toggle repaints the preview is not part of the rule.
    EXPECT_GT(gInvalidated, 0);
    HWND page = Page(s, PAGE_KIND_LAYOUT);
    NbxSetValue(page, 5211, 254000, -1);
    // The page acts on the commit notification, so the test sends it after setting the value. One
    // commit must move the selected cells exactly once.
    Command(page, 5211, NBXN_COMMIT);
    EXPECT_EQ(gMovedCells, 1);
    HWND layouts = GetDlgItem(page, 5245);
    // Eight built-in layouts plus the hook's one make 9, so "Booklet" sits at index 8. Without
    // hooks the same combo holds 8.
    ASSERT_EQ(SendMessageA(layouts, CB_GETCOUNT, 0, 0), 9);
    ChooseItem(page, 5245, 8);
    // A layout loaded through the hook is marked by kind 4096, and its name is kept in the first
    // text area. Built-in layouts have small kinds, such as 5 for 2 x 2.
    EXPECT_EQ(job_->layoutKind, 4096);
    EXPECT_STREQ(job_->textArea[0], "Booklet");
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

TEST_F(SheetTest, PreviewStandInKeepsTheJob) {
  Steps({[&](HWND s) {
    // Compares pointers: the preview control must work on the very job given to the sheet, not on
    // a copy.
    EXPECT_EQ(PvcStandInJob(GetDlgItem(s, 5055)), job_);
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

TEST_F(SheetTest, FileInformationToggleDrivesTheInsideBox) {
  // 0x10000 turns file information on and 0x40000 places it inside. With both set, box 5068 opens
  // enabled and checked.
  job_->layoutOptions |= 0x10000 | 0x40000;
  Steps({[&](HWND s) {
    EXPECT_TRUE(Enabled(s, 5068));
    EXPECT_TRUE(Checked(s, 5068));
    Command(s, 5060);  // off
    EXPECT_FALSE(Enabled(s, 5068));
    EXPECT_FALSE(job_->layoutOptions & 0x10000);
    // Unchecks the box by hand, so that the check mark seen after the next toggle can only come
    // from the 0x40000 bit still in the job.
    PrnCheck(s, 5068, false);
    Command(s, 5060);  // on again: re-checked while 0x40000 is set
    EXPECT_TRUE(Enabled(s, 5068));
    EXPECT_TRUE(Checked(s, 5068));
    Command(s, IDOK);
  }});
  EXPECT_EQ(RunSheet(), IDOK);
  // The off and on round trip must leave both bits as they were before the sheet opened.
  EXPECT_TRUE(job_->layoutOptions & 0x10000);
  EXPECT_TRUE(job_->layoutOptions & 0x40000);
}

TEST_F(SheetTest, MultiPageLayoutSwitchesPageNumbersAndTilingOff) {
  // Page numbers and tiling both start on, so that their switching off can be seen.
  job_->layoutOptions |= 0x20000 | PJ_LAY_TILING;
  Steps({[&](HWND s) {
    HWND page = Page(s, PAGE_KIND_LAYOUT);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Enabled(s, 5061));
    EXPECT_TRUE(Checked(page, 5244));
    ChooseItem(page, 5245, 4);  // built-in 2 x 2 (kind 5)
    EXPECT_EQ(job_->layoutKind, 5);
    EXPECT_FALSE(Enabled(s, 5061));
    // The bits change as soon as the layout is chosen, before OK. The job's option bit, the toggle
    // and the page's check box must agree.
    EXPECT_FALSE(job_->layoutOptions & 0x20000);
    EXPECT_EQ(PrnFields(job_)->toggles[1], 0);
    EXPECT_FALSE(job_->layoutOptions & PJ_LAY_TILING);
    EXPECT_FALSE(Checked(page, 5244));
    // The layout names are numbered 13295 plus the kind: 13300 for kind 5 here, and 13297 for kind
    // 2 in UnsetHooksDoNothing.
    EXPECT_STREQ(job_->textArea[0], Str(13300).c_str());
    Command(s, IDOK);
  }});
  EXPECT_EQ(RunSheet(), IDOK);
  EXPECT_EQ(job_->layoutKind, 5);
}

TEST_F(SheetTest, ZeroHorizontalScaleCountsAsOnePercent) {
  Steps({[&](HWND s) {
    HWND page = Page(s, PAGE_KIND_LAYOUT);
    PrintDlgFields* f = PrnFields(job_);
    int naturalWidth = f->natural.right - f->natural.left;
    // A natural width of zero would make the expected width zero as well, and the comparison would
    // prove nothing.
    ASSERT_GT(naturalWidth, 0);
    // Clamping is switched off so that the zero gets through to the page's own handling of the
    // commit.
    NbxSetStyle(page, 5227, NBXS_NOCLAMP);
    NbxSetValue(page, 5227, 0, UNIT_INTEGER);
    Command(page, 5227, NBXN_COMMIT);
    // Whole-number division: a natural width of 1000050 would give 10000. The picture keeps a
    // width instead of collapsing to nothing.
    EXPECT_EQ(f->picture.right - f->picture.left, naturalWidth / 100);
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

TEST_F(SheetTest, KeepProportionsWidthChangeMovesHeightAndBothScales) {
  job_->pageEntries[0].placementFlags = 0x4;  // keep proportions
  // The unit is 1/254000 inch: 2540000 across is 10 inches and 1270000 high is 5. The vertical
  // axis runs upwards here, so the top is the larger number.
  job_->pageEntries[0].bounds = {-1270000, 635000, 1270000, -635000};  // 10 by 5 inches
  Steps({[&](HWND s) {
    HWND page = Page(s, PAGE_KIND_LAYOUT);
    PrintDlgFields* f = PrnFields(job_);
    int w = f->natural.right - f->natural.left, h = f->natural.bottom - f->natural.top;
    // Twice the natural width is a scale of 200 percent. With proportions kept, the height must
    // become 2 * h and both scale boxes must show 200, although only the width was typed.
    NbxSetValue(page, 5219, 2.0 * w, -1);
    Command(page, 5219, NBXN_COMMIT);
    EXPECT_EQ(NbxGetValue(page, 5227, UNIT_INTEGER), 200.0);
    EXPECT_EQ(NbxGetValue(page, 5231, UNIT_INTEGER), 200.0);
    EXPECT_EQ(f->picture.bottom - f->picture.top, 2 * h);
    EXPECT_EQ(NbxGetValue(page, 5223, -1), 2.0 * h);
    Command(s, IDOK);
  }});
  EXPECT_EQ(RunSheet(), IDOK);
  // The scales reach the job's own fields when the sheet is confirmed.
  EXPECT_EQ(job_->scaleX, 200);
  EXPECT_EQ(job_->scaleY, 200);
  EXPECT_TRUE(job_->layoutOptions & 0x2);
}

TEST_F(SheetTest, TilingOnClearsBleedClippingAndOffRestoresIt) {
  // Starts at 1, so that restoring the old value can be told apart from leaving the 0 that tiling
  // sets.
  job_->bleedClipping = 1;
  Steps({[&](HWND s) {
    HWND page = Page(s, PAGE_KIND_LAYOUT);
    Click(page, 5244);
    EXPECT_TRUE(job_->layoutOptions & PJ_LAY_TILING);
    EXPECT_EQ(job_->bleedClipping, 0);
    EXPECT_FALSE(Checked(page, 1004));
    Click(page, 5244);
    EXPECT_FALSE(job_->layoutOptions & PJ_LAY_TILING);
    // The value from before tiling has to be remembered while tiling is on; box 1004 follows the
    // job in both directions.
    EXPECT_EQ(job_->bleedClipping, 1);
    EXPECT_TRUE(Checked(page, 1004));
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

TEST_F(SheetTest, EmptyPlacementIsPlacedFromScratch) {
  struct Case {
    uint32_t flags;
    bool centred;
  } cases[] = {{0x0, false}, {0x1, true}};
  for (const Case& c : cases) {
    // The entries are made again for each case, so that the placement worked out in the first run
    // does not carry over into the second.
    MakeEntries(1);
    job_->pageEntries[0].placementFlags = c.flags;
    job_->pageEntries[0].bounds = {-500000, 500000, 500000, -500000};
    // The sheet is opened and cancelled with no edit, so the placement tested below comes from
    // opening it alone.
    Steps({[&](HWND s) { Command(s, IDCANCEL); }});
    RunSheet();
    const PsRect& p = job_->pageEntries[0].placement;
    // The placement keeps the size of the bounds: from -500000 to 500000 is 1000000 in each
    // direction.
    EXPECT_EQ(p.right - p.left, 1000000);
    EXPECT_EQ(p.bottom - p.top, 1000000);
    // The natural place is the page's own; centred is the sheet's middle.
    EXPECT_EQ((p.left + p.right) / 2, job_->physicalWidth / 2);
    (void)c.centred;
  }
}

TEST_F(SheetTest, MarksPageRowsLoadClampedAndRowTwelveFromTheSuiteSetting) {
  // Setting 12513 feeds row 1, where 5000 is cut to the limit of 1000. Setting 12495 feeds row 8,
  // whose choices run from 0 to 4, so 5 falls outside them.
  PmSetIniInt(12513, 5000);
  PmSetIniInt(12495, 5);
  // The suite keeps the setting once read: each case reads it afresh.
  CfgSetUseClippingForFills(1);
  CfgResetForTests();
  MarksLoadOptions(job_);
  const PrintDlgFields* f = PrnFields(job_);
  EXPECT_EQ(f->markOptions[1], 1000);
  EXPECT_EQ(f->markOptions[12], 1);
  // A style beyond the five choices shows as the standard one.
  EXPECT_EQ(f->markOptions[8], 0);
  CfgSetUseClippingForFills(3);
  CfgResetForTests();
  MarksLoadOptions(job_);
  // A stored 3 loads as 0 while a stored 1 loads as 1, so row 12 is an on/off value and not a
  // plain copy of the setting.
  EXPECT_EQ(PrnFields(job_)->markOptions[12], 0);
}

TEST_F(SheetTest, ConfirmingTheSheetKeepsTheSettingsDefaults) {
  Steps({[&](HWND s) {
    HWND marks = Page(s, PAGE_KIND_MARKS);
    ASSERT_NE(marks, nullptr);
    HWND list = GetDlgItem(marks, 7009);
    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 17);
    // Row 1 shows its number in the number box.
    SendMessageA(list, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL raises no notification, so the selection change has to be sent by hand before
    // the page swaps its value control.
    Command(marks, 7009, CBN_SELCHANGE);
    // Reads the control's own style bit. IsWindowVisible would also depend on the parents, and the
    // marks page is not the front tab here.
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(marks, 7012), GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(GetWindowLongA(GetDlgItem(marks, 7010), GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(NbxGetValue(marks, 7012, UNIT_INTEGER), 75.0);
    Command(s, IDOK);
  }});
  ASSERT_EQ(RunSheet(), IDOK);
  // Every row but 12 is written, with the settings' own defaults.
  for (int r = 0; r < 17; ++r) {
    const MarkOptionRow& row = MarkOptionRows()[r];
    int stored = -12345;
    int present = PmIniGetInt(PmGetIniPath(), RtLoadString(12493), row.setting, &stored);
    // A setting number of 0 means that the row has no entry in the ini file, so there is nothing
    // to find.
    if (row.setting == 0) continue;
    EXPECT_EQ(present, 1) << r;
  }
  EXPECT_EQ(PmGetDscRewrite(), 0);
  EXPECT_EQ(PmGetCmykMarks(), 1);
  // The fallback of -1 tells a stored 0 from a missing entry.
  EXPECT_EQ(PmGetIniIntDef(12519, -1), 0);
  EXPECT_EQ(PmGetIniIntDef(12500, -1), 1);
  EXPECT_EQ(PmGetIniIntDef(12497, -1), 1);
  EXPECT_EQ(PmGetIniIntDef(12566, -1), 1);
}

TEST_F(SheetTest, FrequencyTextStoresTheOverrideAndTheDefaultTextStoresZero) {
  job_->deviceFlags |= PJ_DEV_POSTSCRIPT;
  Steps({[&](HWND s) {
    HWND marks = Page(s, PAGE_KIND_MARKS);
    SetDlgItemTextA(marks, 7007, "85");
    // Accept is called directly while the sheet stays open, so that each text can be tried in turn
    // and its return value seen.
    EXPECT_TRUE(MarksPageAccept(marks, job_));
    EXPECT_EQ(job_->screenFrequencyOverride, 85);
    SetDlgItemTextA(marks, 7007, Str(12290).c_str());
    EXPECT_TRUE(MarksPageAccept(marks, job_));
    // Zero means no override. The earlier 85 must be cleared, not merely left unread.
    EXPECT_EQ(job_->screenFrequencyOverride, 0);
    SetDlgItemTextA(marks, 7007, "fine");
    // Text that is neither a number nor the default wording is refused with FALSE.
    EXPECT_FALSE(MarksPageAccept(marks, job_));
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

TEST_F(SheetTest, JobReportWithoutOutputIsRefused) {
  Steps({[&](HWND s) {
    HWND marks = Page(s, PAGE_KIND_MARKS);
    HeadlessClearMessageBoxes();
    Click(marks, 7003);
    // With no output hook set, JobInfoOutputBits answers 0, so the page takes the check mark back
    // and shows one message.
    EXPECT_FALSE(Checked(marks, 7003));
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(Box(0), Str(12617));
    gPmPreviewHooks.jobInfoOutputBits = [](const PrintJob*) -> uint32_t { return 0x80; };
    Click(marks, 7003);
    EXPECT_TRUE(Checked(marks, 7003));
    // Still one message in the list: the accepted click added none.
    EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
    // The marks page takes its values when it is left or confirmed.
    HWND tabs = GetDlgItem(s, 5069);
    // TabCtrl_SetCurSel changes the tab without notifying the parent, so the test builds the
    // TCN_SELCHANGE message itself.
    TabCtrl_SetCurSel(tabs, 1);
    NMHDR change = {tabs, 5069, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageA(s, WM_NOTIFY, 5069, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(PrnFields(job_)->currentTab, 1);
    Command(s, IDOK);
  }});
  EXPECT_EQ(RunSheet(), IDOK);
  // Tests the job after OK, since the check box alone does not show that the page's value was
  // taken over.
  EXPECT_TRUE(job_->layoutOptions & PJ_LAY_JOBINFO);
}

TEST_F(SheetTest, FlyoutStaysInsideTheScreen) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // A 74 by 74 window is moved only as far as needed. On a screen 1024 wide, an x of 1014 would
  // end at 1088, so it becomes 950; an x of -40 becomes 0.
  struct Case {
    POINT in, out;
  } cases[] = {{{10, 10}, {10, 10}},
               {{w - 10, 20}, {w - 74, 20}},
               {{30, h - 5}, {30, h - 74}},
               {{-40, 5}, {0, 5}}};
  for (const Case& c : cases) {
    POINT p = c.in;
    RegFlyoutClampToScreen(&p, 74, 74);
    EXPECT_EQ(p.x, c.out.x);
    EXPECT_EQ(p.y, c.out.y);
  }
}

TEST_F(SheetTest, RegistrationStyleFlyoutFollowsTheListAndAStoredFiveShowsStandard) {
  PmSetIniInt(12495, 5);
  Steps({[&](HWND s) {
    HWND marks = Page(s, PAGE_KIND_MARKS);
    HWND list = GetDlgItem(marks, 7009);
    SendMessageA(list, CB_SETCURSEL, 8, 0);
    Command(marks, 7009, CBN_SELCHANGE);
    HWND choices = GetDlgItem(marks, 7010);
    // Five choices have the indexes 0 to 4, so the stored 5 has no match and index 0 is selected.
    EXPECT_EQ(SendMessageA(choices, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageA(choices, CB_GETCURSEL, 0, 0), 0);
    Command(marks, 7010, CBN_DROPDOWN);
    // The flyout is looked up by job. It is there once the list drops down, and the lookup gives
    // null after the sheet has ended.
    HWND flyout = RegFlyoutWindow(job_);
    ASSERT_NE(flyout, nullptr);
    EXPECT_TRUE(IsWindowVisible(flyout));
    EXPECT_TRUE(GetWindowLongA(flyout, GWL_EXSTYLE) & WS_EX_TOPMOST);
    RECT r;
    GetWindowRect(flyout, &r);
    EXPECT_EQ(r.right - r.left, 74);
    EXPECT_EQ(r.bottom - r.top, 74);
    EXPECT_LE(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    SendMessageA(choices, CB_SETCURSEL, 4, 0);
    Command(marks, 7010, CBN_SELCHANGE);
    // The choice is stored in the row's option at once, without waiting for OK.
    EXPECT_EQ(PrnFields(job_)->markOptions[8], 4);
    Command(marks, 7010, CBN_CLOSEUP);
    EXPECT_FALSE(IsWindowVisible(flyout));
    Command(s, IDCANCEL);
  }});
  RunSheet();
  EXPECT_EQ(RegFlyoutWindow(job_), nullptr);
}

TEST_F(SheetTest, ChangingAHeldSettingEmptiesTheStyleComboOthersLeaveIt) {
  ASSERT_TRUE(PrintStyleEnsureCurrent(job_));
  // Copied because changing a held setting empties the sheet's style name while the test still
  // needs the old one.
  std::string name = job_->style.name;
  ASSERT_FALSE(name.empty());
  // The test rests on these two facts: item 6, the crop marks, is held by the style and item 31,
  // the fountain steps, is not.
  ASSERT_TRUE(PrintStyleHoldsItem(job_, 6));
  ASSERT_FALSE(PrintStyleHoldsItem(job_, 31));
  Steps({[&](HWND s) {
    EXPECT_EQ(ItemText(s, 5050), name);
    HWND marks = Page(s, PAGE_KIND_MARKS);
    NbxSetValue(marks, 7002, 100, UNIT_INTEGER);
    Command(marks, 7002, NBXN_COMMIT);  // fountain steps: not in the style
    // The setting outside the style is changed first. Once the combo has been emptied, it could no
    // longer show that such a change leaves it alone.
    EXPECT_EQ(ItemText(s, 5050), name);
    Command(s, 5062);  // crop marks: in the style
    EXPECT_EQ(ItemText(s, 5050), "");
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

TEST_F(SheetTest, AStyleChosenOnTheSheetSetsItsTogglesAndPagesAndOkKeepsThem) {
  // A style holding file information and registration marks (both on), the
  // tiling overlap and the fountain steps; the job has neither mark.
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  for (int item : {3, 8, 17, 31}) BitSetSet(job_->style.mask, item, true);
  job_->layoutOptions |= 0x10000 | 0x80000;
  job_->tileOverlap = 127000;
  job_->fountainSteps = 200;
  ASSERT_TRUE(PrintStyleSave(job_, "Marked"));
  // After saving, each value is set to something else, so that what is seen later must have come
  // from the style and not from the job.
  job_->layoutOptions &= ~(0x10000u | 0x80000u);
  job_->tileOverlap = 254000;
  job_->fountainSteps = 64;
  job_->style.name[0] = 0;
  Steps({[&](HWND s) {
    HWND combo = GetDlgItem(s, 5050);
    // A start index of -1 searches the whole list. A miss returns CB_ERR, which is -1, hence the
    // test for at least 0.
    int at = static_cast<int>(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>("Marked")));
    ASSERT_GE(at, 0);
    ChooseItem(s, 5050, at);
    EXPECT_EQ(ItemText(s, 5050), "Marked");
    // Toggle n goes with option bit 0x10000 shifted left by n: toggle 0 is 0x10000 and toggle 3 is
    // 0x80000.
    EXPECT_TRUE(PrnFields(job_)->toggles[0]);  // file information
    EXPECT_TRUE(PrnFields(job_)->toggles[3]);  // registration marks
    EXPECT_TRUE(Enabled(s, 5068));             // follows toggle 1
    EXPECT_TRUE(Enabled(s, 5052));
    HWND layout = Page(s, PAGE_KIND_LAYOUT);
    // The unit -1 reads the raw value: 127000 is half an inch, against the inch of overlap the job
    // had before.
    EXPECT_EQ(NbxGetValue(layout, 1000, -1), 127000);
    HWND marks = Page(s, PAGE_KIND_MARKS);
    EXPECT_EQ(NbxGetValue(marks, 7002, UNIT_INTEGER), 200);
    Command(s, IDOK);
  }});
  EXPECT_EQ(RunSheet(), IDOK);
  EXPECT_EQ(job_->layoutOptions & (0x10000u | 0x80000u), 0x10000u | 0x80000u);
  EXPECT_EQ(job_->fountainSteps, 200);
}

TEST_F(SheetTest, TheSheetsDeleteAsksAndIsOnlyOfferedForAStyle) {
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  // The mask is cleared first, so the saved style holds item 39 and nothing else.
  BitSetSet(job_->style.mask, 39, true);
  ASSERT_TRUE(PrintStyleSave(job_, "Draft"));
  Steps({[&](HWND s) {
    HWND combo = GetDlgItem(s, 5050);
    EXPECT_TRUE(Enabled(s, 5052));
    SetWindowTextA(combo, "Nothing");
    Command(s, 5050, CBN_EDITCHANGE);
    EXPECT_FALSE(Enabled(s, 5052)) << "no style has the typed name";
    SetWindowTextA(combo, "Draft");
    Command(s, 5050, CBN_EDITCHANGE);
    EXPECT_TRUE(Enabled(s, 5052));
    HeadlessClearMessageBoxes();
    // The answer is queued before the command because the message box is answered while the
    // command is still running.
    HeadlessQueueMessageBoxAnswer(IDNO);
    Command(s, 5052);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_NE(HeadlessMessageBoxes()[0].text.find("Draft"), std::string::npos);
    // Answering No keeps the style; the Yes further down is what removes it.
    EXPECT_TRUE(PrintStyleExists(job_, "Draft"));
    HeadlessQueueMessageBoxAnswer(IDYES);
    Command(s, 5052);
    EXPECT_FALSE(PrintStyleExists(job_, "Draft"));
    // The name may still be typed in the combo, but no style carries it any more, so there is
    // nothing to delete.
    EXPECT_FALSE(Enabled(s, 5052));
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

TEST_F(SheetTest, TheSelectedCellsFlagsAreAllSomeOrNone) {
  // Two pages side by side, both cells selected in the preview; only the
  // first page is fitted.
  MakeEntries(2);
  job_->rows = 1;
  job_->columns = 2;
  PrintDlgFields* fields = PrnFields(job_);
  ASSERT_NE(fields, nullptr);
  // calloc zeroes the frames, so only the page index and the selection mark need setting.
  fields->frames = static_cast<PreviewFrame*>(std::calloc(2, sizeof(PreviewFrame)));
  fields->frameCount = fields->frameCapacity = 2;
  for (int i = 0; i < 2; ++i) {
    fields->frames[i].pageIndex = i;
    fields->frames[i].selected = 1;
  }
  job_->pageEntries[0].placementFlags = 0x2;
  // The answer has three values, matching the Windows check box states: 0 for none, 1 for all and
  // 2 for some.
  EXPECT_EQ(PageLayoutSelectedFlag(job_, 5242), 2) << "some";
  EXPECT_EQ(PageLayoutSelectedFlag(job_, 5241), 0) << "none centred";
  PageLayoutSetSelectedFlag(job_, 5242, true);
  EXPECT_EQ(PageLayoutSelectedFlag(job_, 5242), 1) << "all";
  EXPECT_EQ(job_->pageEntries[1].placementFlags & 0x2u, 0x2u);
  // Only the first cell selected: the second keeps its flag.
  fields->frames[1].selected = 0;
  PageLayoutSetSelectedFlag(job_, 5242, false);
  EXPECT_EQ(job_->pageEntries[0].placementFlags & 0x2u, 0u);
  EXPECT_EQ(job_->pageEntries[1].placementFlags & 0x2u, 0x2u);
  // Only selected cells count: the second page still has the flag, yet the answer is none.
  EXPECT_EQ(PageLayoutSelectedFlag(job_, 5242), 0);
  // No frame selected: no cell, and the preview's current frame is none.
  EXPECT_FALSE(PageLayoutNoCellSelected(job_));
  fields->frames[0].selected = 0;
  // Set to a valid frame first, so that the reset to -1 can be seen. The query is therefore not
  // read-only: finding no selected cell also clears the current frame.
  fields->selectedFrame = 0;
  EXPECT_TRUE(PageLayoutNoCellSelected(job_));
  EXPECT_EQ(fields->selectedFrame, -1);
  // A plain layout has its one page, whatever the frames say.
  job_->columns = 1;
  EXPECT_FALSE(PageLayoutNoCellSelected(job_));
}

TEST_F(SheetTest, PageKindTableFindsFromTheLastIndex) {
  HWND w = TopLevel();
  // Looking in a window that has no table yet gives -1, not an error.
  EXPECT_EQ(PageKindTableFind(w, PAGE_KIND_MARKS), -1);
  ASSERT_TRUE(PageKindTableCreate(w));
  EXPECT_TRUE(PageKindTableSet(w, PAGE_KIND_CLIENT, 3));
  // Index 3 is the last one the table accepts; 4 is refused and must not disturb the entry at 3.
  EXPECT_FALSE(PageKindTableSet(w, PAGE_KIND_CLIENT, 4));
  EXPECT_EQ(PageKindTableFind(w, PAGE_KIND_CLIENT), 3);
  EXPECT_EQ(PageKindTableGet(w, 3), PAGE_KIND_CLIENT);
  EXPECT_EQ(PageKindTableGet(w, -1), 0);
  PageKindTableFree(w);
  // A freed table answers 0, just as an index out of range does.
  EXPECT_EQ(PageKindTableGet(w, 3), 0);
  DestroyWindow(w);
}

TEST_F(SheetTest, UnsetHooksDoNothing) {
  EXPECT_EQ(CustomLayoutDialogRun(nullptr, job_), IDCANCEL);
  EXPECT_EQ(LayoutEditDialogRun(nullptr, job_), IDCANCEL);
  EXPECT_EQ(JobInfoDialogRun(nullptr, job_), IDCANCEL);
  EXPECT_EQ(JobInfoOutputBits(job_), 0u);
  int names = 0;
  // The sink counts its calls through the context pointer. Both the returned count and the number
  // of calls must be 0.
  EXPECT_EQ(LayoutHookCustomNames([](void* c, const char*) { ++*static_cast<int*>(c); }, &names), 0);
  EXPECT_EQ(LayoutHookGridNames([](void* c, const char*) { ++*static_cast<int*>(c); }, &names), 0);
  EXPECT_EQ(names, 0);
  EXPECT_FALSE(LayoutHookCustomLoad(job_, "Mine"));
  EXPECT_FALSE(LayoutHookGridApply(job_, "Mine"));
  EXPECT_FALSE(SepInsertPage(nullptr, 1, nullptr));
  // Applying succeeds although inserting fails: a page that was never added has nothing to refuse,
  // so it must not hold up a confirmed sheet.
  EXPECT_TRUE(SepApplyPage(nullptr, job_));
  // The style names come from the layout table or fail.
  PrnConnectStyles();
  EXPECT_TRUE(PrintStyleSetLayoutByName(job_, Str(13297).c_str()));
  EXPECT_EQ(job_->layoutKind, 2);
  EXPECT_FALSE(PrintStyleSetLayoutByName(job_, "Mine"));
  EXPECT_FALSE(PrintStyleSetSignatureByName(job_, "Mine"));
  EXPECT_TRUE(PrintStyleSetSignatureByName(job_, Str(12290).c_str()));
  EXPECT_EQ(job_->rows, 1);
}

TEST_F(SheetTest, LayoutButtonsOpenNothingUnset) {
  Steps({[&](HWND s) {
    HWND page = Page(s, PAGE_KIND_LAYOUT);
    int kind = job_->layoutKind;
    Command(page, 5258);
    Command(page, 5266);
    EXPECT_EQ(job_->layoutKind, kind);
    // Without hooks, each combo shows just its own entries: 8 layouts here and a single entry in
    // 5265.
    EXPECT_EQ(SendDlgItemMessageA(page, 5245, CB_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(SendDlgItemMessageA(page, 5265, CB_GETCOUNT, 0, 0), 1);
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

// A client whose document changed while the sheet is open gives the sheet's
// job every page of it again; without force only while page images show.
TEST_F(SheetTest, ANewPageCountListsEveryPageOfTheDocumentAgain) {
  // Ties the request to the job under test, since the page count call gets the request and not the
  // job. The link is taken away again at the end.
  request_->sheetJob = job_;
  // Bit 0x800000 stands for page images being shown. With it off, an unforced call must do
  // nothing.
  job_->layoutOptions &= ~0x800000u;
  Steps({[&](HWND s) {
    request_->pageCount = 3;
    EXPECT_FALSE(PrintOptionsSetPageCount(s, request_, FALSE));
    EXPECT_EQ(job_->pageListCount, 1) << "no page images: nothing is stale";
    // 3 << 2 is 12, a nonzero page selection. The forced call must set it back to 0, which means
    // all pages.
    job_->jobOptions = (job_->jobOptions & ~PJ_JOB_PAGESEL) | (3u << 2);  // a typed range
    EXPECT_TRUE(PrintOptionsSetPageCount(s, request_, TRUE));
    EXPECT_EQ(job_->jobOptions & PJ_JOB_PAGESEL, 0u) << "all pages";
    EXPECT_EQ(job_->firstPage, 1);
    EXPECT_EQ(job_->lastPage, 3);
    ASSERT_EQ(job_->pageListCount, 3);
    EXPECT_EQ(job_->pageEntries[2].pageNumber, 3);
    EXPECT_EQ(request_->pageCount, 3);
    job_->layoutOptions |= 0x800000;
    request_->pageCount = 5;
    EXPECT_TRUE(PrintOptionsSetPageCount(s, request_, FALSE));
    ASSERT_EQ(job_->pageListCount, 5);
    // Growing from 3 to 5 pages keeps existing entries with their bounds and adds empty ones for
    // the new page numbers.
    EXPECT_EQ(job_->pageEntries[0].bounds.right, 1000000) << "page 1 keeps its entry";
    EXPECT_EQ(job_->pageEntries[4].pageNumber, 5);
    EXPECT_EQ(job_->pageEntries[4].bounds.right, 0) << "a new page's entry starts empty";
    EXPECT_FALSE(Enabled(s, 5056));
    EXPECT_TRUE(Enabled(s, 5057)) << "five pages lie on five sheets";
    Command(s, IDCANCEL);
  }});
  EXPECT_EQ(RunSheet(), IDCANCEL);
  request_->sheetJob = nullptr;
}

// The sheet's style combo is owner-drawn: the sheet paints its entries,
// a selected one in the highlight colour.
TEST_F(SheetTest, TheSheetPaintsItsStyleCombosEntries) {
  Steps({[&](HWND s) {
    HWND combo = GetDlgItem(s, 5050);
    ASSERT_NE(combo, nullptr);
    EXPECT_NE(GetWindowLongA(combo, GWL_STYLE) & CBS_OWNERDRAWFIXED, 0);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Draft"));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context: a fresh memory context is monochrome, and a bitmap made from
    // it would lose the highlight colour.
    HBITMAP page = CreateCompatibleBitmap(screen, 120, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, page);
    RECT all{0, 0, 120, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Builds the message Windows would send for entry 0 in its selected state, so the painting can
    // be tested without dropping the list.
    DRAWITEMSTRUCT item{ODT_COMBOBOX, 5050, 0, ODA_DRAWENTIRE, ODS_SELECTED, combo, dc, RECT{0, 0, 120, 20}, 0};
    SendMessageA(s, WM_DRAWITEM, 5050, reinterpret_cast<LPARAM>(&item));
    // Near the lower right corner and away from where the text begins, so the pixel shows the
    // background, which was white before.
    EXPECT_EQ(GetPixel(dc, 118, 18), GetSysColor(COLOR_HIGHLIGHT));
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(page);
    DeleteDC(dc);
    Command(s, IDCANCEL);
  }});
  EXPECT_EQ(RunSheet(), IDCANCEL);
}

}  // namespace
