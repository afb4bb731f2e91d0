// The file printer: in the list whether a print server answers or not, and
// its documents as PDF (through Ghostscript) or PostScript files that
// Ghostscript draws with the pages' pictures on them.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/comdlg/commdlg.h"
#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/globalmem.h"
#include "platform/winspool/wspcups.h"
#include "tests/platform/winspool/pngpages.h"
#include "tests/support/cupsd.h"
#include "tests/support/testsupport.h"

namespace {

// No print server answers: CUPS_SERVER names a socket nobody listens on.
class FilePrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cupsSetServer((dir_.path() + "/nobody.sock").c_str());
    WspConnectCups();
  }
  void TearDown() override {
    WspDisconnectCups();
    GdiSetPrinters({});
    if (testsupport::CupsdServer* server = testsupport::Cupsd()) cupsSetServer(server->socket().c_str());
  }

  // Prints pages (each a black rectangle at 300 dots per inch) to the file
  // printer's `file`; EndDoc's answer.
  int PrintRects(const std::string& file, const std::vector<RECT>& rects, const DEVMODEA* mode = nullptr) {
    HDC dc = CreateDCA(nullptr, kWspFilePrinterName, nullptr, mode);
    if (!dc) return -2;
    DOCINFOA info{sizeof(DOCINFOA), "rects\n(two lines)", file.c_str(), nullptr, 0};
    if (StartDocA(dc, &info) <= 0) {
      DeleteDC(dc);
      return -3;
    }
    for (const RECT& r : rects) {
      StartPage(dc);
      RECT fill = r;
      FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      EndPage(dc);
    }
    int ended = EndDoc(dc);
    DeleteDC(dc);
    return ended;
  }

  testsupport::ScratchDir dir_;
};

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const GdiPrinter& p : GdiGetPrinters()) names.push_back(p.name);
  return names;
}

TEST_F(FilePrinterTest, WithNoServerTheFilePrinterIsTheDefaultPrinter) {
  EXPECT_EQ(Names(), std::vector<std::string>{kWspFilePrinterName});
  GdiPrinter p;
  ASSERT_TRUE(GdiFindPrinter(kWspFilePrinterName, &p));
  ASSERT_EQ(p.fileFormats.size(), 2u);  // Ghostscript is installed with the project's tools
  EXPECT_EQ(p.fileFormats[0].extension, "pdf");
  EXPECT_EQ(p.fileFormats[1].extension, "ps");
  // The print dialog's default printer.
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDEFAULT;
  ASSERT_TRUE(PrintDlgA(&pd));
  const auto* names = static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames));
  EXPECT_STREQ(reinterpret_cast<const char*>(names) + names->wDeviceOffset, kWspFilePrinterName);
  GlobalUnlock(pd.hDevNames);
  GlobalFree(pd.hDevNames);
  GlobalFree(pd.hDevMode);
  // A configured printer comes first, the file printer after it.
  GdiSetPrinters({{"Table", "lp0", "tabledrv", "/drivers/tabledrv.drv", 1, true}});
  EXPECT_EQ(Names(), (std::vector<std::string>{"Table", kWspFilePrinterName}));
  // Gone with the spooler's side.
  WspDisconnectCups();
  EXPECT_EQ(Names(), std::vector<std::string>{"Table"});
}

// By the file's extension: PDF or PostScript, each drawn by Ghostscript
// with the rectangle where the page had it and white elsewhere.  A '%' in
// the name stays a '%'.
TEST_F(FilePrinterTest, PagesBecomeAPdfOrAPostScriptFileWithThePicturesOnThem) {
  const RECT rect{600, 900, 1500, 1500};
  for (const char* name : {"page 100%d.pdf", "page.ps", "PAGE.PDF"}) {
    const std::string file = dir_.file(name);
    ASSERT_EQ(PrintRects(file, {rect, {0, 0, 10, 10}}), 1) << name;
    const std::string bytes = testsupport::ReadFileBytes(file);
    const bool pdf = std::string(name).find(".ps") == std::string::npos;
    EXPECT_EQ(bytes.substr(0, pdf ? 5 : 14), pdf ? "%PDF-" : "%!PS-Adobe-3.0") << name;
    if (!pdf) EXPECT_NE(bytes.find("%%Title: rects (two lines)\n"), std::string::npos);
    testsupport::Decoded page;
    ASSERT_TRUE(testsupport::RenderFirstPage(file, 60, &page)) << name;
    // A4: 8.27 x 11.69 inches.
    EXPECT_NEAR(page.width, 496, 2) << name;
    EXPECT_NEAR(page.height, 701, 2) << name;
    auto at = [](int x) { return x * 60 / 300; };
    EXPECT_TRUE(page.Black(at(1050), at(1200))) << name;
    EXPECT_TRUE(page.Black(at(610), at(910))) << name;
    EXPECT_TRUE(page.White(at(1600), at(1200))) << name;
    EXPECT_TRUE(page.White(at(1050), at(1600))) << name;
  }
}

// The paper and turn of the DEVMODE make the file's page.
TEST_F(FilePrinterTest, TheModesPaperAndOrientationMakeThePage) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
  mode.dmPaperWidth = 1480;  // A5
  mode.dmPaperLength = 2100;
  mode.dmOrientation = 2;
  const std::string file = dir_.file("a5.pdf");
  ASSERT_EQ(PrintRects(file, {{100, 100, 200, 200}}, &mode), 1);
  testsupport::Decoded page;
  ASSERT_TRUE(testsupport::RenderFirstPage(file, 60, &page));
  EXPECT_NEAR(page.width, 496, 2);  // 210 mm across
  EXPECT_NEAR(page.height, 350, 2);
  EXPECT_TRUE(page.Black(30, 30));
}

// Pass-through PostScript is the file as it came (framed when it starts
// with a structuring comment); a PDF is made of it.
TEST_F(FilePrinterTest, PassThroughPostScriptIsTheDocument) {
  const std::string job = "%%BoundingBox: 0 0 595 842\n0 0 0 setrgbcolor 100 100 200 200 rectfill showpage\n";
  for (const char* name : {"raw.ps", "raw.pdf"}) {
    const std::string file = dir_.file(name);
    HDC dc = CreateDCA(nullptr, kWspFilePrinterName, nullptr, nullptr);
    DOCINFOA info{sizeof(DOCINFOA), "raw", file.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    StartPage(dc);
    std::string input(2, '\0');
    input[0] = char(job.size() & 0xFF);
    input[1] = char(job.size() >> 8);
    input += job;
    ASSERT_EQ(ExtEscape(dc, PASSTHROUGH, int(input.size()), input.data(), 0, nullptr), int(job.size()));
    EndPage(dc);
    ASSERT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    const std::string bytes = testsupport::ReadFileBytes(file);
    if (std::string(name) == "raw.ps") {
      EXPECT_EQ(bytes, "%!PS-Adobe-3.0\n" + job + "%%EOF\n");
    } else {
      EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    }
    testsupport::Decoded page;
    ASSERT_TRUE(testsupport::RenderFirstPage(file, 72, &page)) << name;
    EXPECT_TRUE(page.Black(200, page.height - 200)) << name;
    EXPECT_TRUE(page.White(400, page.height - 400)) << name;
  }
}

// A file that cannot be written fails the document and leaves nothing.
TEST_F(FilePrinterTest, AFileThatCannotBeWrittenFailsTheDocument) {
  const std::string file = dir_.file("no such folder/out.pdf");
  EXPECT_EQ(PrintRects(file, {{0, 0, 50, 50}}), SP_ERROR);
  struct stat st;
  EXPECT_NE(stat(file.c_str(), &st), 0);
}

}  // namespace
