// The print dialog's printer settings (5020) through the platform's own
// settings dialog, as start-up connects it: what the user chooses there
// reaches the job's DEVMODE and its device reading.
#include "platform/winspool/wspprops.h"
#include "tests/printman/ui/uifix.h"

namespace {

// Takes the print dialog's settings button through the platform's settings dialog and back, and
// checks what arrives in the job. SetUp offers one printer with two resolutions and connects that
// dialog. Each case runs three steps: open the settings, choose and close them, then read the
// paper's shape.
class SettingsDialogFlow : public PrnDialogTest {
 protected:
  void SetUp() override {
    PrnDialogTest::SetUp();
    GdiPrinter laser = Printer("Laser", "LPT1:");
    laser.resolutions = {{300, 300}, {600, 600}};
    UsePrinters({laser});
    WspConnectPropertiesDialog();
  }
};

TEST_F(SettingsDialogFlow, ChoicesReachTheJobAndAPaperTurnClearsThePlacements) {
  struct Case {
    const char* what;
    bool landscape;
    int resolution;  // index
    bool ok;
  } cases[] = {{"landscape at 600", true, 1, true}, {"300 upright", false, 0, true}, {"cancelled", true, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeEntries(2);
    // A placement that is not empty, so that clearing it can be told from keeping it.
    job_->pageEntries[1].placement = {5, 6, 700, 800};
    // Drops what the case before left, so that each one starts from the printer's own upright
    // settings.
    std::free(job_->deviceMode);
    job_->deviceMode = nullptr;
    job_->resolutionX = job_->resolutionY = 0;
    int wide = -1;
    Steps({[&](HWND d) { Command(d, 5020); },
           [&](HWND settings) {
             CheckRadioButton(settings, WSP_PROPS_PORTRAIT, WSP_PROPS_LANDSCAPE,
                              c.landscape ? WSP_PROPS_LANDSCAPE : WSP_PROPS_PORTRAIT);
             SendDlgItemMessageA(settings, WSP_PROPS_RESOLUTION, CB_SETCURSEL, static_cast<WPARAM>(c.resolution), 0);
             SendMessageA(settings, WM_COMMAND, c.ok ? IDOK : IDCANCEL, 0);
           },
           [&](HWND d) {
             wide = job_->physicalWidth > job_->physicalHeight;
             Command(d, IDCANCEL);
           }});
    RunPrint();
    bool turned = c.ok && c.landscape;
    EXPECT_EQ(wide, turned ? 1 : 0);
    ASSERT_NE(job_->deviceMode, nullptr);
    EXPECT_EQ(job_->deviceMode->dmOrientation, turned ? 2 : 1);
    // The cancelled case also picks index 1, yet 300 is expected: its choice of 600 must not reach
    // the job.
    EXPECT_EQ(job_->resolutionX, c.ok ? (c.resolution ? 600 : 300) : 300);
    EXPECT_EQ(job_->pageEntries[1].placement.right, turned ? 0 : 700) << "only a changed page clears them";
  }
}

}  // namespace
