// The print dialog: pages, range text, copies and collation, printer
// choice and settings, no printer, and the options sheet on a clone.
#include "tests/printman/ui/uifix.h"

namespace {

using PrintDlgTest = PrnDialogTest;

TEST_F(PrintDlgTest, OnePageDocumentOpensWithAllPagesAndNoRange) {
  SetPages(1);
  // Proves that the step really ran: RunPrint also gives IDCANCEL when no dialog opens, as it does
  // without a printer.
  bool seen = false;
  Steps({[&](HWND d) {
    seen = true;
    EXPECT_TRUE(Checked(d, 5010));
    EXPECT_FALSE(Enabled(d, 5013));
    EXPECT_FALSE(Enabled(d, 5014));
    EXPECT_FALSE(Enabled(d, 5038));
    Command(d, IDCANCEL);
  }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
  EXPECT_TRUE(seen);
  // The page selection is a bit field inside jobOptions, so it is masked and shifted down by two
  // before the comparison; it must still be 0 after the cancel.
  EXPECT_EQ((job_->jobOptions & PJ_JOB_PAGESEL) >> 2, 0u);
}

TEST_F(PrintDlgTest, TypingARangeSelectsTheRangeButtonAndATildeResetsTheParity) {
  Steps({[&](HWND d) {
           EXPECT_TRUE(Checked(d, 5010));
           // A parity other than the first is chosen beforehand, so that the reset caused by the
           // tilde can be seen in both the combo and the job.
           ChooseItem(d, 5038, 2);  // even pages
           EXPECT_EQ(job_->pageRangeParity, 2);
           SetFocus(GetDlgItem(d, 5014));
           // Selecting from 0 to -1 marks the whole text, so the typed characters replace what the
           // field held.
           SendDlgItemMessageA(d, 5014, EM_SETSEL, 0, -1);
           Type("3-5");
         },
         [&](HWND d) {
           EXPECT_TRUE(Checked(d, 5013));
           EXPECT_FALSE(Checked(d, 5010));
           EXPECT_TRUE(Enabled(d, 5038));
           // Nothing is selected again here, so the tilde is added to the range typed in the step
           // before. The parity combo, enabled for a plain range, is then reset and disabled.
           Type("~");
         },
         [&](HWND d) {
           EXPECT_EQ(SendDlgItemMessageA(d, 5038, CB_GETCURSEL, 0, 0), 0);
           EXPECT_EQ(ItemText(d, 5038), Str(12302));
           EXPECT_EQ(job_->pageRangeParity, 0);
           EXPECT_FALSE(Enabled(d, 5038));
           Command(d, IDCANCEL);
         }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
}

TEST_F(PrintDlgTest, SelectAllTakesTheDocumentsNewPageCount) {
  SetPages(3);
  // Without a dialog the call must report failure.
  EXPECT_FALSE(PrintDlgSelectAll(nullptr));
  Steps({[&](HWND d) {
           SetFocus(GetDlgItem(d, 5014));
           SendDlgItemMessageA(d, 5014, EM_SETSEL, 0, -1);
           Type("2");
         },
         [&](HWND d) {
           EXPECT_TRUE(Checked(d, 5013));
           // The document grew to seven pages while the dialog was open.
           request_->pageCount = 7;
           EXPECT_TRUE(PrintDlgSelectAll(d));
           EXPECT_TRUE(Checked(d, 5010));
           EXPECT_FALSE(Checked(d, 5013));
           EXPECT_EQ(job_->firstPage, 1);
           EXPECT_EQ(job_->lastPage, 7);
           Command(d, IDCANCEL);
         }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
}

TEST_F(PrintDlgTest, AlternatingRangeGivesEveryOtherPageOnOk) {
  Steps({[&](HWND d) {
           SetFocus(GetDlgItem(d, 5014));
           SendDlgItemMessageA(d, 5014, EM_SETSEL, 0, -1);
           Type("2~");
         },
         [&](HWND d) { Command(d, IDOK); }});
  ASSERT_EQ(RunPrint(), IDOK);
  ASSERT_EQ(job_->pageListCount, 5);
  ASSERT_NE(job_->pageList, nullptr);
  // The open-ended range starts at its own number and goes on in steps of two: i = 0 gives page 2
  // and i = 4 gives page 10.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(job_->pageList[i], 2 + 2 * i);
  EXPECT_STREQ(job_->pageRangeText, "2~");
}

TEST_F(PrintDlgTest, BadRangeKeepsTheDialogOpenWithTheFocusInTheRange) {
  // Set from inside the last step, since RunPrint's IDCANCEL alone would not tell whether the
  // dialog had survived the OK.
  bool stillOpen = false;
  Steps({[&](HWND d) {
           SetFocus(GetDlgItem(d, 5014));
           SendDlgItemMessageA(d, 5014, EM_SETSEL, 0, -1);
           Type("1x");
         },
         [&](HWND d) {
           // Earlier boxes are dropped so that Box(0) is the one raised by this OK.
           HeadlessClearMessageBoxes();
           Command(d, IDOK);
         },
         [&](HWND d) {
           stillOpen = IsWindow(d) && IsWindowVisible(d);
           ASSERT_FALSE(HeadlessMessageBoxes().empty());
           char expected[256];
           // The message is a format string which takes the part of the text that could not be
           // read: for "1x" that is "x".
           std::snprintf(expected, sizeof expected, Str(12477).c_str(), "x");
           EXPECT_EQ(Box(0), expected);
           EXPECT_EQ(GetFocus(), GetDlgItem(d, 5014));
           Command(d, IDCANCEL);
         }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
}

TEST_F(PrintDlgTest, CopiesBelowOneBecomeOneAndCollateNeedsCopiesAndPages) {
  Steps({[&](HWND d) {
           EXPECT_FALSE(Enabled(d, 5032));  // one copy
           NbxSetValue(d, 5031, 3, UNIT_INTEGER);
           Command(d, 5031, NBXN_COMMIT);
           EXPECT_EQ(job_->copies, 3);
           EXPECT_TRUE(Enabled(d, 5032));
           // A typed 0 is clamped by the numbox or taken as 1 by the dialog.
           NbxSetStyle(d, 5031, NBXS_NOCLAMP);
           NbxSetValue(d, 5031, 0, UNIT_INTEGER);
           Command(d, 5031, NBXN_COMMIT);
           EXPECT_EQ(job_->copies, 1);
           EXPECT_EQ(NbxGetValue(d, 5031, UNIT_INTEGER), 1.0);
           EXPECT_FALSE(Enabled(d, 5032));
           // Two copies are set again so that the box is enabled; when it is found disabled in the
           // next step, the single page is the reason, not the copies.
           NbxSetValue(d, 5031, 2, UNIT_INTEGER);
           Command(d, 5031, NBXN_COMMIT);
           EXPECT_TRUE(Enabled(d, 5032));
           // One page: no collation whatever the copies.
           SetFocus(GetDlgItem(d, 5014));
           SendDlgItemMessageA(d, 5014, EM_SETSEL, 0, -1);
           Type("4");
         },
         [&](HWND d) {
           // The lost focus is reported by hand, which makes the dialog read the typed range: "4"
           // becomes a list of one page.
           SendMessageA(d, WM_COMMAND, MAKEWPARAM(5014, EN_KILLFOCUS), 0);
           EXPECT_EQ(job_->pageListCount, 1);
           EXPECT_FALSE(Enabled(d, 5032));
           Command(d, IDCANCEL);
         }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
}

TEST_F(PrintDlgTest, NoPrinterShowsTheMessageAndCancels) {
  // With an empty printer list no step is needed: RunPrint returns by itself after the message.
  UsePrinters({});
  EXPECT_EQ(RunPrint(), IDCANCEL);
  ASSERT_FALSE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(Box(0), Str(12295));
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Report");
}

TEST_F(PrintDlgTest, PrinterComboListsEveryPortAndTheChoiceReachesTheJob) {
  // A printer with several ports holds them in one comma-separated string and gets one combo item
  // for each, so Laser with one port and Duo with two make three items.
  GdiPrinter two = Printer("Duo", "LPT1:,LPT2:");
  UsePrinters({Printer("Laser", "LPT1:"), two});
  Steps({[&](HWND d) {
    HWND combo = GetDlgItem(d, 5000);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    char item[128];
    SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "Duo, LPT1:");
    SendMessageA(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "Duo, LPT2:");
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL sends no notification to the parent, so the test sends the one that makes the
    // dialog take over the choice.
    Command(d, 5000, CBN_CLOSEUP);
    EXPECT_STREQ(job_->printerName, "Duo");
    EXPECT_STREQ(job_->portName, "LPT2:");
    EXPECT_EQ(ItemText(d, 5036), "LPT2:");
    Command(d, IDOK);
  }});
  EXPECT_EQ(RunPrint(), IDOK);
  EXPECT_STREQ(job_->printerName, "Duo");
}

// Plays the user in the printer's settings: it changes one value, marks the field as present in
// dmFields and answers OK. QualityPrompt does the same for a field that doesn't affect the page.
LONG PaperPrompt(HWND, const GdiPrinter&, DEVMODEA* mode) {
  mode->dmPaperSize = 9;
  mode->dmFields |= DM_PAPERSIZE;
  return IDOK;
}
LONG QualityPrompt(HWND, const GdiPrinter&, DEVMODEA* mode) {
  mode->dmPrintQuality = -2;
  mode->dmFields |= DM_PRINTQUALITY;
  return IDOK;
}

TEST_F(PrintDlgTest, PaperChangeInThePrinterSettingsClearsPlacementsQualityKeepsThem) {
  struct Case {
    GdiPropertiesPrompt prompt;
    bool cleared;
  } cases[] = {{PaperPrompt, true}, {QualityPrompt, false}};
  for (const Case& c : cases) {
    // New entries for each case, so that the second doesn't start with placements cleared by the
    // first.
    MakeEntries(2);
    job_->pageEntries[0].placement = {1, 2, 300, 400};
    job_->pageEntries[1].placement = {5, 6, 700, 800};
    GdiSetPropertiesPrompt(c.prompt);
    Steps({[&](HWND d) {
      Command(d, 5020);
      // The print dialog is cancelled, yet the paper case still expects cleared placements: they
      // are dropped in the job as soon as the settings change, not on OK.
      Command(d, IDCANCEL);
    }});
    RunPrint();
    // Cleared means an all-zero rectangle, so left and right are expected to be 0; otherwise they
    // keep the 5 and 700 set above.
    PsRect expected = c.cleared ? PsRect{} : PsRect{5, 6, 700, 800};
    EXPECT_EQ(job_->pageEntries[1].placement.right, expected.right) << c.cleared;
    EXPECT_EQ(job_->pageEntries[1].placement.left, expected.left) << c.cleared;
  }
}

TEST_F(PrintDlgTest, OptionsWorkOnACloneTheJobChangesOnlyOnTheSheetsOk) {
  request_->requestFlags = 0x20;
  job_->pageRangeText = static_cast<char*>(std::calloc(1, 64));
  std::strcpy(job_->pageRangeText, "1-3");
  uint32_t layoutBefore = 0;
  int32_t* listBefore = nullptr;
  char* rangeBefore = nullptr;
  DEVMODEA* modeBefore = nullptr;
  Steps({[&](HWND d) {
           layoutBefore = job_->layoutOptions;
           // The addresses are kept, not the contents, so that the step after the cancel can tell
           // the job's own blocks from equal copies.
           rangeBefore = job_->pageRangeText;
           modeBefore = job_->deviceMode;
           Command(d, 5021);
         },
         [&](HWND sheet) {
           // The sheet works on a clone that the request records.
           PrintJob* clone = PrnJobOf(sheet);
           ASSERT_NE(clone, nullptr);
           EXPECT_NE(clone, job_);
           EXPECT_EQ(request_->sheetJob, clone);
           EXPECT_NE(clone->pageRangeText, job_->pageRangeText);
           Command(sheet, 5062);  // crop marks on, on the clone
           EXPECT_TRUE(clone->layoutOptions & 0x8000);
           EXPECT_FALSE(job_->layoutOptions & 0x8000);
           Command(sheet, IDCANCEL);
         },
         [&](HWND d) {
           EXPECT_EQ(request_->sheetJob, nullptr);
           EXPECT_EQ(job_->layoutOptions, layoutBefore);
           // Cancel leaves the job's own blocks where they were.
           EXPECT_EQ(job_->pageRangeText, rangeBefore);
           EXPECT_EQ(job_->deviceMode, modeBefore);
           EXPECT_STREQ(job_->pageRangeText, "1-3");
           listBefore = job_->pageList;
           Command(d, 5021);
         },
         [&](HWND sheet) {
           // The cancelled sheet left the job's crop marks off and this sheet starts from the job
           // again, so one click turns them on; OK then carries them into the job.
           Command(sheet, 5062);
           Command(sheet, IDOK);
         },
         [&](HWND d) {
           EXPECT_TRUE(job_->layoutOptions & 0x8000);
           // The copy brought blocks of its own.
           EXPECT_NE(job_->pageList, nullptr);
           EXPECT_NE(job_->deviceMode, nullptr);
           EXPECT_STREQ(job_->pageRangeText, "1-3");
           EXPECT_EQ(job_->copies, 1);
           Command(d, IDCANCEL);
         }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
  (void)listBefore;
}

TEST_F(PrintDlgTest, CollationPictureFollowsTheCollateBox) {
  request_->requestFlags = 0;
  Steps({[&](HWND d) {
    HWND picture = GetDlgItem(d, 5039);
    // Two copies are needed first, since the collate box is disabled for one.
    NbxSetValue(d, 5031, 2, UNIT_INTEGER);
    Command(d, 5031, NBXN_COMMIT);
    UpdateWindow(d);
    // Repaints at once, so that the pixels read below belong to the current state and not to an
    // earlier paint.
    RedrawWindow(picture, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Uncollated: the first copy's top-left corner is a sheet's edge; the
    // blue around it shows the button face.
    EXPECT_EQ(PixelAt(picture, 3, 2), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(picture, 0, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelAt(picture, 35, 4), RGB(0, 0, 0));  // second stack: copies of page 2
    Click(d, 5032);
    EXPECT_TRUE(job_->jobOptions & PJ_JOB_COLLATE);
    RedrawWindow(picture, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The same point as before the click: a black sheet edge while uncollated, bare button face
    // once the stacks have moved.
    EXPECT_EQ(PixelAt(picture, 35, 4), GetSysColor(COLOR_BTNFACE));  // collated: two stacks further apart
    Command(d, IDCANCEL);
  }});
  RunPrint();
}

TEST_F(PrintDlgTest, DevModePageDiffersLooksAtPageFieldsOnly) {
  DEVMODEA a = {}, b = {};
  a.dmFields = b.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY;
  EXPECT_FALSE(DevModePageDiffers(&a, &b));
  // Quality is marked present in both structures and differs, but it doesn't describe the page, so
  // the two still count as equal.
  b.dmPrintQuality = -3;
  EXPECT_FALSE(DevModePageDiffers(&a, &b));
  b.dmOrientation = 2;
  EXPECT_TRUE(DevModePageDiffers(&a, &b));
  // Orientation is made equal again, which leaves scale (50 against 0) as the only page
  // difference; its bit is missing from dmFields, so it is ignored.
  b.dmOrientation = 0;
  b.dmScale = 50;  // not marked present
  EXPECT_FALSE(DevModePageDiffers(&a, &b));
  // A missing structure on one side counts as different.
  EXPECT_TRUE(DevModePageDiffers(nullptr, &b));
}

TEST_F(PrintDlgTest, PrinterItemLongerThanTheProfileLineIsRefused) {
  std::string longName(90, 'p');
  // The name's 90 characters and the port part's 7 make an item of 97, which is refused; the short
  // item after it is accepted.
  EXPECT_FALSE(PrintDlgSetPrinterFromText((longName + ", LPT1:").c_str(), job_));
  EXPECT_TRUE(PrintDlgSetPrinterFromText("Laser, LPT1:", job_));
  EXPECT_STREQ(job_->printerName, "Laser");
  EXPECT_STREQ(job_->portName, "LPT1:");
  // The item's text holds only a printer and a port, so no driver name is left in the job after
  // the choice.
  EXPECT_EQ(job_->driverName, nullptr);
  // A combo never lists such a printer.
  UsePrinters({Printer(longName, "LPT1:"), Printer("Laser", "LPT1:")});
  HWND combo = CreateWindowExA(0, "ComboBox", "", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(PrinterComboFill(combo, "Laser", "LPT1:"));
  EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 1);
  DestroyWindow(combo);
}

}  // namespace
