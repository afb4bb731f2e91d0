// The preview's job ready to print into a PostScript file (the engine's
// procedure set and library in the configuration's folders; the test binary
// has them beside it) and Ghostscript's render of that file.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "psengine/psframe.h"
#include "psengine/psproclib.h"
#include "tests/printman/pmfix.h"
#include "tests/printman/ui/preview/pvfix.h"
#include "tests/psengine/ppmread.h"

#include "printman/ui/printui.h"

inline bool HaveGs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

class PrintFromPreviewTest : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    if (HasFatalFailure()) return;
    if (!HaveGs()) GTEST_SKIP() << "gs is not installed";
    char folder[260];
    CfgGetDataDir(folder, sizeof folder);
    // The engine's files lie beside the test binary, in its working folder.
    const std::string prolog = testsupport::ReadFileBytes("halvops.pro"), library = testsupport::ReadFileBytes("halvops.lib");
    ASSERT_FALSE(prolog.empty() || library.empty()) << "halvops.pro and halvops.lib belong in the working folder";
    testsupport::WriteFileBytes(std::string(folder) + "halvops.pro", prolog);
    CfgGetCustomDir(folder, sizeof folder);
    testsupport::WriteFileBytes(std::string(folder) + "halvops.lib", library);
    PsSetDateForTests("Wed Dec 16 12:00:00 2026");
    PsProcLibResetForTests();
    file_ = std::make_unique<PrintFile>(config_.file("preview.ps"));
    request_->psToClientFile = 1;
    request_->clientFile = file_->handle();
    request_->pageRect = job_->pageRect;
    request_->layoutKind = 1;
    request_->rows = request_->columns = 1;
    PrintJobFromRequest(job_, request_);
    Pages(1);
    // A page of 1 x 1.4 million units (about 283 x 397 points).
    job_->pageEntries[0].bounds = PsRect{-500000, 700000, 500000, -700000};
    job_->pageEntries[0].placementFlags = 0;
    job_->layoutOptions &= ~(PJ_LAY_FIT | PJ_LAY_PROPORTIONAL | PJ_LAY_CENTRE);
  }
  void TearDown() override {
    file_.reset();
    PsSetDateForTests(nullptr);
    PsProcLibResetForTests();
    PreviewTest::TearDown();
  }
  INT_PTR RunSheet() {
    return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(12290), nullptr, PrintOptionsDlgProc,
                           reinterpret_cast<LPARAM>(job_));
  }
  // The first and last column on the page's middle row that is not white,
  // rendered at 72 dots per inch (one pixel a point).
  void PrintedExtent(int* first, int* last) {
    std::string err;
    std::string out = config_.file("page.ppm");
    std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sPAPERSIZE=letter -sOutputFile=" + out +
                      " " + file_->path() + " > /dev/null 2> " + config_.file("gs.err");
    ASSERT_EQ(std::system(cmd.c_str()), 0) << testsupport::ReadFileBytes(config_.file("gs.err"));
    int width = 0, height = 0;
    std::string pixels;
    ASSERT_TRUE(ReadPpmData(testsupport::ReadFileBytes(out), &width, &height, &pixels));
    *first = *last = -1;
    int y = height / 2;
    for (int x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) + 3 * (y * width + x);
      if (p[0] < 200 || p[1] < 200 || p[2] < 200) {
        if (*first < 0) *first = x;
        *last = x;
      }
    }
  }
  // The print file holds one page whose picture has the left edge and the
  // width of the picture rectangle (the print loop places a plain page by
  // its scale in whole percent of the page's own width, 1000000 units).
  void ExpectPrintedPicture(const PsRect& picture) {
    file_->Close();
    std::string ps = testsupport::ReadFileBytes(file_->path());
    ASSERT_NE(ps.find("%!PS"), std::string::npos) << ps.size() << " bytes";
    int first = 0, last = 0;
    PrintedExtent(&first, &last);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first, picture.left * 72.0 / 254000, 2);
    EXPECT_EQ(job_->scaleX, (picture.right - picture.left) / 10000);
    EXPECT_NEAR(last - first + 1, 1000000 * job_->scaleX / 100 * 72.0 / 254000, 2);
    EXPECT_GT(last - first + 1, 283 + 40);  // 20 pixels of the preview are about 59 points
  }
  std::unique_ptr<PrintFile> file_;
};

