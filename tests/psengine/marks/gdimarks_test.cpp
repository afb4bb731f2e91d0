// The GDI form of the printer's marks on a 72-dpi memory context standing
// in for the printer's letter page: crop marks, registration marks, colour
// meters, the calibration bars and the page number's text.
#include <cstdlib>
#include <cstring>

#include "color/palctx.h"
#include "fontman/fontman.h"
#include "gdiutils/gdudc.h"
#include "platform/resource/libloader.h"
#include "psengine/psmarks.h"
#include "suite/runtime/reslib.h"
#include "tests/gdiutils/dc/dcfixture.h"
#include "tests/psengine/psfix.h"
#include "tests/support/testsupport.h"

namespace {

class GdiMarksTest : public PsTest {
 protected:
  void SetUp() override {
    PsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(GduStartup(), 1);
    // The preview's mark bitmaps come from the resource library.
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
    dc_ = new gdutest::MemoryDC(612, 792);
    // Page units (1/254000 inch, y up) centred on the page, 72 pixels an
    // inch.
    SurfSetMapMode(dc_->surface, MM_ANISOTROPIC);
    SurfSetWindowExt(dc_->surface, 254000, 254000, nullptr);
    SurfSetViewportExt(dc_->surface, 72, -72, nullptr);
    SurfSetViewportOrg(dc_->surface, 306, 396, nullptr);
    colours_ = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
    UdxGdiParamsInit(&params_, dc_->surface, colours_);
    job_ = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
    PrintJobInit(job_);
    Letter(job_);
    PrintJobCreateEngine(job_);
    job_->deviceParameters = &params_;
    job_->resolutionX = job_->resolutionY = 72;
    job_->rows = job_->columns = 1;
    job_->layoutItem = static_cast<LayoutItem*>(std::calloc(1, sizeof(LayoutItem)));
    job_->layoutItem->cell = PsRect{-825500, 1143000, 825500, -1143000};  // 72..540 x 72..720 points
  }
  void TearDown() override {
    if (job_) job_->deviceParameters = nullptr;
    delete dc_;
    if (colours_) PalCloseContext(colours_);
    while (FmIsRunning()) FmShutdown();
    GduShutdown();
    RtSetResourceInstance(nullptr);
    if (library_) FreeLibrary(library_);
    PsTest::TearDown();
  }
  // The pixel at page point (x, y) in points from the lower-left corner.
  COLORREF At(int x, int y) const { return dc_->At(x, 791 - y); }
  bool Dark(int x, int y) const {
    COLORREF c = At(x, y);
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
  }
  int DarkIn(int left, int bottom, int right, int top) const {
    int n = 0;
    for (int y = bottom; y <= top; ++y)
      for (int x = left; x <= right; ++x) n += Dark(x, y);
    return n;
  }

  gdutest::MemoryDC* dc_ = nullptr;
  PaletteContext* colours_ = nullptr;
  UdxGdiParams params_{};
  HMODULE library_ = nullptr;
};

TEST_F(GdiMarksTest, CropMarksStandOffTheCellCornersAndRunAway) {
  PmDrawCropMarks(job_);
  // The lower-left mark below the cell: from (72, 61.2) down a third of an
  // inch (24 points); the one left of it from (61.2, 72) to the left.
  EXPECT_GT(DarkIn(71, 40, 73, 60), 15);
  EXPECT_EQ(DarkIn(71, 63, 73, 70), 0);
  EXPECT_GT(DarkIn(40, 71, 60, 73), 15);
  // The upper-right pair.
  EXPECT_GT(DarkIn(539, 733, 541, 752), 15);
  EXPECT_GT(DarkIn(553, 719, 572, 721), 15);
  // Nothing inside the cell.
  EXPECT_EQ(DarkIn(80, 80, 530, 710), 0);
  // A 2 x 2 sheet with outer-edge marks: the top-left cell has none below.
  dc_->Clear(RGB(255, 255, 255));
  job_->rows = job_->columns = 2;
  job_->outerEdgeMarks = 1;
  PmDrawCropMarks(job_);
  EXPECT_EQ(DarkIn(60, 30, 560, 70), 0);
  EXPECT_GT(DarkIn(71, 724, 73, 731), 4);  // the top's marks, 1/9 inch
}

TEST_F(GdiMarksTest, RegistrationMarksAreCirclesWithCrosses) {
  PmDrawRegistrationMarks(job_);
  // The outer lower-left mark at (57.6, 57.6): the cross through its
  // centre, the circle (radius 5 points) around it.
  EXPECT_TRUE(Dark(57, 57) || Dark(58, 58) || Dark(57, 58));
  EXPECT_GT(DarkIn(50, 56, 65, 59), 8);
  EXPECT_GT(DarkIn(56, 50, 59, 65), 8);
  // The inner marks are drawn too, in the opposite raster operation: on
  // white they show as the mark's negative (the white brush turned black).
  EXPECT_GT(DarkIn(54, 83, 61, 90), 20);
}

TEST_F(GdiMarksTest, ColourMetersInTheirPlatesColoursAndCalibrationBars) {
  job_->layoutOptions |= PJ_MARK_METERCOLOUR;
  PmDrawColourMeter(job_, 0, 0);
  // Meter 0 left of (57.6, 100.8): squares of 20 points upwards; the top
  // one full cyan, the bottom one white.
  COLORREF top = At(47, 100 + 6 * 20 + 10);
  EXPECT_LT(GetRValue(top), 20);
  EXPECT_GT(GetGValue(top), 235);
  EXPECT_EQ(At(47, 110), RGB(255, 255, 255));
  // Without the colour switch the meter is grey.
  job_->layoutOptions &= ~PJ_MARK_METERCOLOUR;
  PmDrawColourMeter(job_, 3, 1);
  COLORREF grey = At(564, 100 + 6 * 20 + 10);
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_LT(GetRValue(grey), 20);
  // The preview's bar: cyan first, black last, below the cell.
  job_->previewMode = 5;  // all plates
  PmDrawPreviewCalibrationBar(job_);
  EXPECT_EQ(At(540 - 154 + 10, 72 - 24), RGB(0, 255, 255));
  EXPECT_EQ(At(540 - 154 + 6 * 20 + 10, 72 - 24), RGB(0, 0, 0));
  // Only the magenta plate shown: every square ORed with magenta.
  job_->previewMode = 1;
  PmDrawPreviewCalibrationBar(job_);
  EXPECT_EQ(At(540 - 154 + 10, 72 - 24), RGB(255, 255, 255));
  EXPECT_EQ(At(540 - 154 + 6 * 20 + 10, 72 - 24), RGB(255, 0, 255));
}

TEST_F(GdiMarksTest, ThePageNumberIsTextBelowTheCell) {
  ASSERT_TRUE(FmStartup());
  job_->pageListCount = 1;
  job_->pageList = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  job_->pageList[0] = 88;
  PmDrawPageNumber(job_);
  // "88" from (306, 64.8) in 9-point text.
  EXPECT_GT(DarkIn(306, 62, 320, 72), 10);
  EXPECT_EQ(DarkIn(280, 62, 304, 72), 0);
  // In the preview a grey bar stands in for it.
  dc_->Clear(RGB(255, 255, 255));
  job_->engine->engineFlags |= 0x2;
  PmDrawPageNumber(job_);
  // The bar is the grey pattern: grey and white pixels in turn.
  int grey = 0, white = 0;
  for (int x = 306; x < 312; ++x)
    for (int y = 62; y <= 65; ++y) {
      grey += At(x, y) == RGB(128, 128, 128);
      white += At(x, y) == RGB(255, 255, 255);
    }
  EXPECT_GE(grey, 4);
  EXPECT_GE(white, 4);
}

TEST_F(GdiMarksTest, TheCompositePreviewShowsEveryMeterAndTheWholeBar) {
  // The preview of all plates (mode 5; no single plate, index 100) whose
  // sheet is drawn as plate 0.
  job_->engine->engineFlags |= 0x2;
  job_->layoutOptions |= PJ_MARK_METER | PJ_MARK_CALIBRATION;
  job_->previewMode = 5;
  job_->previewPlate = 100;
  PmDrawSheetMarks(job_, 0, 0);
  // The top square (100 percent, grey without the colour switch) of each
  // meter: left of (57.6, 100.8), (57.6, 551.2), (574.4, 551.2), (574.4, 100.8).
  for (POINT p : {POINT{47, 230}, POINT{47, 681}, POINT{564, 681}, POINT{564, 230}})
    EXPECT_TRUE(Dark(p.x, p.y)) << p.x << "," << p.y;
  // The calibration bar unmasked: cyan first.
  EXPECT_EQ(At(540 - 154 + 10, 72 - 24), RGB(0, 255, 255));
}

TEST_F(GdiMarksTest, ThePreviewDrawsTheRegistrationSymbols) {
  job_->engine->engineFlags |= 0x2;
  PmDrawRegistrationMarks(job_);
  // The outer lower-left mark at (57.6, 57.6): the dark symbol, its centre
  // black and its corners white.
  EXPECT_TRUE(Dark(57, 57) || Dark(58, 58) || Dark(57, 58));
  EXPECT_FALSE(Dark(52, 52));
  EXPECT_FALSE(Dark(63, 63));
  // The inner one at (57.6, 86.4) in the opposite raster operation: the
  // inverted symbol, black to its corners.
  EXPECT_TRUE(Dark(52, 81));
  EXPECT_TRUE(Dark(63, 92));
}

}  // namespace
