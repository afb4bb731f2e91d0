// Print styles in the started program: a style's placement reaches every
// page entry of the job when it loads, and a setting changed in one of the
// options sheet's dialogs shows the sheet's style as changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "appfixture.h"
#include "platform/kernel/profile.h"
#include "printman/pmini.h"
#include "printman/pmpages.h"
#include "printman/pmstyle.h"
#include "printman/printjob.h"
#include "printman/ui/printui.h"
#include "printman/ui/pspref.h"
#include "printman/ui/styleseam.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "tests/platform/user/dlgscript.h"

namespace apptest {
namespace {

// The fixture starts the program and fills a print job by hand with three page entries. One test
// writes style sections to the print manager's ini file, loads them into the job and reads back
// every entry's placement and flags. The pages differ in height, so a placement worked out once
// and copied to all of them would be caught. The other test saves and loads a style, then changes
// a setting through a scripted dialog and looks at the job and the style combo box.
constexpr int kPages = 3;

class PrintStylesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start(app_));
    job_ = PrintJobCreate();
    ASSERT_NE(job_, nullptr);
    ASSERT_TRUE(PrintJobCreateEngine(job_));
    std::snprintf(job_->title, sizeof job_->title, "Report");
    job_->physicalWidth = 2000000;
    job_->physicalHeight = 3000000;
    job_->pageRect = {-1000000, 1500000, 1000000, -1500000};
    job_->layoutKind = 1;
    job_->rows = job_->columns = 1;
    for (int i = 0; i < kPages; ++i) {
      pages_[i] = i + 1;
      entries_[i] = PageEntry{};
      entries_[i].pageNumber = i + 1;
      // Top lies above bottom here, as in pageRect, so the heights are 400000, 800000 and 1200000
      // while the width stays 600000. The starting placements are all 300000 by 100000.
      entries_[i].bounds = {0, 400000 * (i + 1), 600000, 0};
      entries_[i].placement = {1000, 2000, 1000 + 300000, 2000 + 100000};
    }
    job_->pageEntries = entries_;
    job_->pageList = pages_;
    job_->pageListCount = kPages;
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    // The entries and the page list are arrays inside the fixture, so the job must let go of them
    // before it is destroyed; they are not its memory to release.
    job_->pageEntries = nullptr;
    job_->pageList = nullptr;
    job_->pageListCount = 0;
    PrintJobDestroy(job_);
    Stop(app_);
    AppTest::TearDown();
  }
  // A style is a section named "PrintStyle " plus its name. Its keys have to be written before
  // PrintStyleLoad is called for it.
  void PutKey(const char* style, const char* key, const char* value) {
    WritePrivateProfileStringA((std::string("PrintStyle ") + style).c_str(), key, value, PmGetIniPath());
  }
  CVexaApp app_;
  PrintJob* job_ = nullptr;
  int pages_[kPages] = {};
  PageEntry entries_[kPages] = {};
};

TEST_F(PrintStylesTest, ALoadedStylesPlacementReachesEveryPage) {
  // Centred at half width and a quarter height: each page on the sheet's
  // middle at its own size.
  PutKey("Centred", "Centre", "1");
  PutKey("Centred", "Fit", "0");
  PutKey("Centred", "KeepProportions", "0");
  PutKey("Centred", "ScaleX", "50");
  PutKey("Centred", "ScaleY", "25");
  ASSERT_TRUE(PrintStyleLoad(job_, "Centred"));
  for (int i = 0; i < kPages; ++i) {
    const PsRect& r = entries_[i].placement;
    // Half of 600000 and a quarter of the page's own height. Page 1 thus becomes 300000 by 100000
    // on a sheet of 2000000 by 3000000, with left 850000, right 1150000, top 1450000 and bottom
    // 1550000.
    const int w = 300000, h = 100000 * (i + 1);
    EXPECT_EQ(r.left, (job_->physicalWidth - w) / 2) << i;
    EXPECT_EQ(r.right, (job_->physicalWidth + w) / 2) << i;
    EXPECT_EQ(r.top, (job_->physicalHeight - h) / 2) << i;
    EXPECT_EQ(r.bottom, (job_->physicalHeight + h) / 2) << i;
    EXPECT_NE(entries_[i].placementFlags & 0x1u, 0u) << i;
  }

  // Neither centred nor fitted, twice the width: each page keeps its corner
  // and its height.
  PutKey("Wide", "Centre", "0");
  PutKey("Wide", "Fit", "0");
  PutKey("Wide", "ScaleX", "200");
  // The centred style has overwritten the placements, so the starting corner and size are put back
  // before the next load.
  for (PageEntry& e : entries_) e.placement = {1000, 2000, 1000 + 300000, 2000 + 100000};
  ASSERT_TRUE(PrintStyleLoad(job_, "Wide"));
  for (int i = 0; i < kPages; ++i) {
    const PsRect& r = entries_[i].placement;
    EXPECT_EQ(r.left, 1000) << i;
    EXPECT_EQ(r.top, 2000) << i;
    // Twice the page's width of 600000, measured from the kept left edge, gives 1201000. No ScaleY
    // key is written for this style, and the height stays at the placement's 100000 instead of
    // following the page's bounds.
    EXPECT_EQ(r.right, 1000 + 1200000) << i;
    EXPECT_EQ(r.bottom, 2000 + 100000) << i;
    EXPECT_EQ(entries_[i].placementFlags & 0x3u, 0u) << i;
  }

  // Fitted: each page as the printable area takes it.
  PutKey("Fitted", "Fit", "1");
  PutKey("Fitted", "KeepProportions", "1");
  ASSERT_TRUE(PrintStyleLoad(job_, "Fitted"));
  for (int i = 0; i < kPages; ++i) {
    // The expected rectangle comes from the program's own fitting function, called for each page's
    // bounds, so no fitted numbers are written down here.
    PsRect expect = entries_[i].placement;
    PmFitToPrintable(job_, &entries_[i].bounds, &expect, true);
    EXPECT_EQ(std::memcmp(&entries_[i].placement, &expect, sizeof expect), 0) << i;
    EXPECT_NE(entries_[i].placementFlags & 0x2u, 0u) << i;
    EXPECT_NE(entries_[i].placementFlags & 0x4u, 0u) << i;
  }
}

TEST_F(PrintStylesTest, AChangedPostScriptSettingShowsTheSheetsStyleAsChanged) {
  // Only bit 39 is left in the mask, so flatness is the one setting marked for the saved style,
  // and it is the setting the dialog changes below.
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  BitSetSet(job_->style.mask, 39, true);  // the flatness
  ASSERT_TRUE(PrintStyleSave(job_, "Draft"));
  ASSERT_TRUE(PrintStyleLoad(job_, "Draft"));
  HWND sheet = CreateWindowExA(0, "STATIC", "Print options", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument carries the control id, here 5050.
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 100, 100, sheet,
                               reinterpret_cast<HMENU>(5050), nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  PrnStyleInitControls(sheet, job_);
  char text[64] = "";
  GetWindowTextA(combo, text, sizeof text);
  ASSERT_STREQ(text, "Draft");
  // A known value that differs from what the dialog will enter. The field holds hundredths, so
  // 1.25 typed in the dialog comes back as 125.
  job_->flatness = 100;
  DialogScript script;
  // The script has to be running before PsPrefRun, which returns only once the dialog is closed;
  // it enters the value and then presses OK.
  script.Start({[](HWND d) {
    NbxSetValue(d, 1004, 1.25, UNIT_NUMBER);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
  }});
  ASSERT_EQ(PsPrefRun(sheet, job_), IDOK);
  EXPECT_EQ(job_->flatness, 125);
  EXPECT_EQ(job_->styleChanged, 1);
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_STREQ(text, "") << "the sheet no longer names the style it showed";
  DestroyWindow(sheet);
}

}  // namespace
}  // namespace apptest
