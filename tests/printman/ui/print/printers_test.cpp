// Printer status, the resolution and quality choice of the set-up dialog
// and the information dialog.
#include "tests/printman/ui/uifix.h"

namespace {

using PrintersTest = PrnDialogTest;

// Each expected text is pieced together in a fixed order: the default-printer text, the state
// texts from the lowest bit up, then the job count, with Str(12921) between the parts. Status 0
// gives Str(12896), and its jobs are left out. One job has a string of its own, 12924, while four
// jobs give "4 jobs waiting".
TEST_F(PrintersTest, StatusTextOfIdleAndBusyPrinters) {
  struct Case {
    DWORD status, jobs;
    bool isDefault;
    std::string expected;
  } cases[] = {
      {0, 0, false, Str(12896)},
      {0, 3, false, Str(12896)},  // idle: no job count
      {0, 0, true, Str(12922) + Str(12921) + Str(12896)},
      {0x400, 1, false, Str(12907) + Str(12921) + Str(12924)},
      {0x1 | 0x400, 4, false, Str(12897) + Str(12921) + Str(12907) + Str(12921) + "4 jobs waiting"},
  };
  for (const Case& c : cases) {
    char text[80];
    PrinterStatusText(c.status, c.jobs, c.isDefault, text, sizeof text);
    EXPECT_EQ(text, c.expected) << c.status << " " << c.jobs;
  }
}

TEST_F(PrintersTest, StatusTextIsCutToItsBuffer) {
  char text[80];
  // All 24 low status bits, the default mark and a job count together ask for far more than a
  // plain status, so the text has to fit the size that is passed in. A length below sizeof text
  // leaves room for the terminator.
  PrinterStatusText(0xFFFFFF, 12, true, text, sizeof text);
  EXPECT_LT(std::strlen(text), sizeof text);
  // rfind with position 0 can match only at the start, so this is a starts-with test: the
  // default-printer text comes first even when the text is full.
  EXPECT_EQ(std::string(text).rfind(Str(12922), 0), 0u);
}

TEST_F(PrintersTest, StatusStaticsOfTheDialogFollowThePrinter) {
  GdiPrinter busy = Printer("Laser", "LPT1:");
  busy.status = 0x400;
  busy.jobs = 2;
  busy.comment = "Second floor";
  UsePrinters({busy});
  // The step runs while the print dialog is open and has to close it, or RunPrint would not
  // return. Two jobs under status 0x400 give the plural form of the count, joined to the state
  // text by Str(12921).
  Steps({[&](HWND d) {
    EXPECT_EQ(ItemText(d, 5034), Str(12907) + Str(12921) + "2 jobs waiting");
    EXPECT_EQ(ItemText(d, 5035), "RASTER");
    EXPECT_EQ(ItemText(d, 5036), "LPT1:");
    EXPECT_EQ(ItemText(d, 5037), "Second floor");
    Command(d, IDCANCEL);
  }});
  RunPrint();
}

TEST_F(PrintersTest, DriverWithoutResolutionsOffersFourQualities) {
  Steps({[&](HWND d) {
    HWND combo = GetDlgItem(d, 5001);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 4);
    // The job that the dialog edits is reached through its window data at offset 8, so the loop
    // can look at the device mode after every choice, before OK is pressed.
    PrintJob* copy = reinterpret_cast<PrintJob*>(GetWindowLongPtrA(d, 8));
    ASSERT_NE(copy, nullptr);
    for (int i = 0; i < 4; ++i) {
      char item[64];
      SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
      EXPECT_EQ(item, Str(12473 + i));
      // CB_SETCURSEL sends no notification to the parent, so CBN_CLOSEUP is sent by hand to make
      // the dialog take the choice over.
      SendMessageA(combo, CB_SETCURSEL, i, 0);
      Command(d, 5001, CBN_CLOSEUP);
      ASSERT_NE(copy->deviceMode, nullptr);
      // Row i stands for the negative Windows quality codes: row 0 gives 0 - 4 = -4, DMRES_HIGH,
      // and row 3 gives 3 - 4 = -1, DMRES_DRAFT.
      EXPECT_EQ(copy->deviceMode->dmPrintQuality, i - 4);
    }
    Command(d, IDOK);
  }});
  EXPECT_EQ(PrinterSetupDialog(request_, nullptr), IDOK);
  ASSERT_NE(job_->deviceMode, nullptr);
  // The loop ended on row 3, so OK has to bring -1 into the caller's job.
  EXPECT_EQ(job_->deviceMode->dmPrintQuality, -1);
}

TEST_F(PrintersTest, DriverResolutionsAreListedAndChosen) {
  GdiPrinter p = Printer("Laser", "LPT1:");
  // An equal pair is listed as a single number, "300 dpi", and an unequal one as "600 x 1200 dpi".
  // The second is chosen because its two values differ, so exchanging X and Y would show.
  p.resolutions = {{300, 300}, {600, 1200}};
  UsePrinters({p});
  Steps({[&](HWND d) {
    HWND combo = GetDlgItem(d, 5001);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    char item[64] = "";
    SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "300 dpi");
    SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "600 x 1200 dpi");
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    Command(d, 5001, CBN_CLOSEUP);
    Command(d, IDOK);
  }});
  EXPECT_EQ(PrinterSetupDialog(request_, nullptr), IDOK);
  EXPECT_EQ(job_->resolutionX, 600);
  EXPECT_EQ(job_->resolutionY, 1200);
}

TEST_F(PrintersTest, SetupCancelLeavesTheJob) {
  PrintDlgSetPrinterFromText("Laser, LPT1:", job_);
  // The device mode is read before the dialog runs, so there is a quality to compare with
  // afterwards. The choice made in the step must be dropped by Cancel although CBN_CLOSEUP has
  // already been handled.
  PrintJobReadDevice(job_, FALSE, FALSE);
  short before = job_->deviceMode ? job_->deviceMode->dmPrintQuality : 0;
  Steps({[&](HWND d) {
    SendDlgItemMessageA(d, 5001, CB_SETCURSEL, 0, 0);
    Command(d, 5001, CBN_CLOSEUP);
    Command(d, IDCANCEL);
  }});
  EXPECT_EQ(PrinterSetupDialog(request_, nullptr), IDCANCEL);
  ASSERT_NE(job_->deviceMode, nullptr);
  EXPECT_EQ(job_->deviceMode->dmPrintQuality, before);
}

TEST_F(PrintersTest, InformationDialogListsTheDevModeAndCapabilities) {
  PrintDlgSetPrinterFromText("Laser, LPT1:", job_);
  PrintJobReadDevice(job_, FALSE, FALSE);
  ASSERT_NE(job_->deviceMode, nullptr);
  Steps({[&](HWND d) {
    EXPECT_EQ(ItemText(d, 5101), "Laser,RASTER.drv,LPT1:");
    HWND modes = GetDlgItem(d, 5100);
    ASSERT_EQ(SendMessageA(modes, LB_GETCOUNT, 0, 0), 17);
    char line[128];
    SendMessageA(modes, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(line, Str(12521) + job_->deviceMode->dmDeviceName);
    // The first five rows are selected whatever the device mode holds. Row 5 is selected only if
    // dmFields has DM_ORIENTATION, so the selection shows which fields are valid.
    for (int i = 0; i < 5; ++i) EXPECT_GT(SendMessageA(modes, LB_GETSEL, i, 0), 0) << i;
    bool orientation = job_->deviceMode->dmFields & DM_ORIENTATION;
    EXPECT_EQ(SendMessageA(modes, LB_GETSEL, 5, 0) > 0, orientation);
    HWND caps = GetDlgItem(d, 5102);
    EXPECT_GE(SendMessageA(caps, LB_GETCOUNT, 0, 0), 4);
    SendMessageA(caps, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(line, Str(12552));
    Command(d, IDOK);
  }});
  EXPECT_EQ(PrinterInfoDialog(nullptr, job_), IDOK);
}

TEST_F(PrintersTest, UnknownPrinterShowsEmptyStatus) {
  HWND d = CreateWindowExA(0, "Rec", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // The static starts with "old", so an empty text afterwards proves that PrinterStatusShow wrote
  // to it for a printer it could not find. The plain parent window holds only this one control.
  HWND status = CreateWindowExA(0, "Static", "old", WS_CHILD, 0, 0, 10, 10, d, reinterpret_cast<HMENU>(5034),
                                nullptr, nullptr);
  PrintDlgSetPrinterFromText("Nobody, LPT9:", job_);
  PrinterStatusShow(job_, d);
  EXPECT_EQ(Text(status), "");
  DestroyWindow(d);
}

}  // namespace
