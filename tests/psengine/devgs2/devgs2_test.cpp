// Ghostscript against the raster device: a colour and a one-bit image and
// text in DejaVu Sans; and every case of the table on one page, whose job
// converts to PDF.
#include "tests/psengine/devgs/devgsfix.h"

namespace devgs {
namespace {

class PicturesGsTest : public DeviceGsTest, public ::testing::WithParamInterface<int> {};

TEST_P(PicturesGsTest, GhostscriptMatchesTheRasterDevice) { Check(kCases[GetParam()], GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, PicturesGsTest,
                         ::testing::Range(kFirstPictureCase, int(sizeof kCases / sizeof kCases[0])));

class DevicePdfTest : public DeviceGsTest {};

TEST_F(DevicePdfTest, TheWholeJobConvertsToPdf) {
  if (std::system("command -v ps2pdf > /dev/null 2>&1") != 0) GTEST_SKIP() << "ps2pdf is not installed";
  const Case all{"all",
                 [](UdxDeviceHandle* h) {
                   for (const Case& c : kCases) c.draw(h);
                 },
                 kText};
  StartFonts();
  if (HasFatalFailure()) return;
  PrintJob* job = FileJob();
  WriteDeviceJob(job, all);
  if (HasFatalFailure()) return;
  Output();
  const std::string pdf = ConfigFile("job.pdf"), err = ConfigFile("pdf.err");
  const std::string cmd = "ps2pdf " + file_->path() + " " + pdf + " > " + err + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << testsupport::ReadFileBytes(err);
  EXPECT_EQ(testsupport::ReadFileBytes(err), "");
  EXPECT_EQ(testsupport::ReadFileBytes(pdf).substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace devgs
