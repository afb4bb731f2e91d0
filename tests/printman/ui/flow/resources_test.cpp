// The print dialog runs the resource pass before it opens the options
// sheet, and turns the paper when a printer change leaves page and paper
// lying different ways.
#include "printman/loop/pmprint.h"
#include "printman/pmprintdev.h"
#include "psengine/pmrescollect.h"
#include "psengine/psdevice.h"
#include "tests/printman/ui/uifix.h"

namespace {

int gDrawn = 0;
std::vector<int> gPagesDrawn;

int CountingPage(void*, void*, int page, int, PrintRequest*) {
  ++gDrawn;
  gPagesDrawn.push_back(page);
  return 1;
}

class ResourcePassTest : public PrnDialogTest {
 protected:
  void SetUp() override {
    PrnDialogTest::SetUp();
    // The devices the pass draws the pages into (start-up registers them).
    PmRegisterPrintDevices();
    PsRegisterDevice();
    PsRegisterResourceDevices();
    gDrawn = 0;
    gPagesDrawn.clear();
    SetPages(3);
    request_->pageCallback = CountingPage;
    job_->pageCallback = CountingPage;
    request_->requestFlags = 0x20;
    ASSERT_EQ(PmPrepareJob(job_), 1);
    prepared_ = true;
    MakeEntries(3);
  }
  void TearDown() override {
    if (prepared_) {
      PmReleaseResources(job_);
      PmUnprepareJob(job_);
    }
    PrnDialogTest::TearDown();
  }
  bool prepared_ = false;
};

TEST_F(ResourcePassTest, OptionsCollectsEveryPageOnceBeforeTheSheetOpens) {
  int drawnWhenOpen = -1;
  std::vector<int> again;
  Steps({[&](HWND d) { Command(d, 5021); },
         [&](HWND sheet) {
           drawnWhenOpen = gDrawn;
           EXPECT_TRUE(PrnJobOf(sheet)->layoutOptions & PJ_LAY_RESOURCESDONE);
           Command(sheet, IDCANCEL);
         },
         // Collected already: the pass is not run again.
         [&](HWND d) { Command(d, 5021); },
         [&](HWND sheet) {
           EXPECT_EQ(gDrawn, 3);
           Command(sheet, IDCANCEL);
         },
         // A range change clears the bit: the new list is collected.
         [&](HWND d) {
           gPagesDrawn.clear();
           SetFocus(GetDlgItem(d, 5014));
           SendDlgItemMessageA(d, 5014, EM_SETSEL, 0, -1);
           Type("2-3");
         },
         [&](HWND d) {
           EXPECT_FALSE(job_->layoutOptions & PJ_LAY_RESOURCESDONE);
           Command(d, 5021);
         },
         [&](HWND sheet) {
           again = gPagesDrawn;
           Command(sheet, IDCANCEL);
         },
         [&](HWND d) { Command(d, IDCANCEL); }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
  EXPECT_EQ(drawnWhenOpen, 3);
  EXPECT_EQ(again, (std::vector<int>{2, 3}));
}

// A job that was never prepared has no engine to collect into: the sheet
// opens without the pass (and without a message).
TEST_F(PrnDialogTest, OptionsOfAnUnpreparedJobOpensTheSheetWithoutThePass) {
  request_->requestFlags = 0x20;
  bool opened = false;
  Steps({[&](HWND d) { Command(d, 5021); },
         [&](HWND sheet) {
           opened = PrnJobOf(sheet) != job_;
           Command(sheet, IDCANCEL);
         },
         [&](HWND d) { Command(d, IDCANCEL); }});
  EXPECT_EQ(RunPrint(), IDCANCEL);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

// A landscape page: choosing a printer whose paper stands upright turns the
// paper, at once with setting 12515 off, else when the user says yes.
TEST_F(PrnDialogTest, PrinterChangeTurnsThePaperToThePage) {
  GdiPrinter wide = Printer("Wide", "LPT2:");
  std::swap(wide.physicalWidth, wide.physicalHeight);
  std::swap(wide.horzRes, wide.vertRes);
  struct Case {
    const char* what;
    int setting;
    int answer;  // 0: no question expected
    bool turned;
  } cases[] = {{"without asking", 0, 0, true}, {"asked, yes", 1, IDYES, true}, {"asked, no", 1, IDNO, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsePrinters({wide, Printer("Laser", "LPT1:")});
    std::free(job_->deviceMode);
    job_->deviceMode = nullptr;
    job_->profileLine[0] = 0;
    job_->printerName = job_->portName = job_->driverName = nullptr;
    PmSetIniInt(12515, c.setting);
    HeadlessClearMessageBoxes();
    if (c.answer) HeadlessQueueMessageBoxAnswer(c.answer);
    job_->interactive = 1;
    job_->rows = job_->columns = 1;
    job_->layoutKind = 1;
    job_->pageRect = {-1397000, 1079500, 1397000, -1079500};  // 11 x 8.5 inches
    bool wideFirst = false, landscape = false;
    Steps({[&](HWND d) {
             wideFirst = job_->physicalWidth > job_->physicalHeight;
             ChooseItem(d, 5000, 1);
           },
           [&](HWND d) {
             landscape = job_->physicalWidth > job_->physicalHeight;
             Command(d, IDCANCEL);
           }});
    EXPECT_EQ(RunPrint(), IDCANCEL);
    EXPECT_TRUE(wideFirst) << "the wide printer's paper agrees with the page: nothing asked";
    EXPECT_STREQ(job_->printerName, "Laser");
    EXPECT_EQ(landscape, c.turned);
    ASSERT_NE(job_->deviceMode, nullptr);
    EXPECT_EQ(job_->deviceMode->dmOrientation, c.turned ? 2 : 1);
    size_t asked = 0;
    for (const auto& box : HeadlessMessageBoxes()) asked += box.text == Str(12291);
    EXPECT_EQ(asked, c.answer ? 1u : 0u);
  }
}

}  // namespace
