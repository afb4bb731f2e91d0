// A three-page job, one rectangle a page, printed to the print server's
// PostScript queue: the queue's device receives what the print-file route
// writes for the same job, a file that passes the DSC check and that
// Ghostscript renders to three pages with the rectangles in place.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "platform/winspool/wspcups.h"
#include "printman/loop/pmprint.h"
#include "printman/loop/pmroute.h"
#include "psengine/psframe.h"
#include "psengine/psproclib.h"
#include "tests/printman/pmfix.h"
#include "tests/support/cupsd.h"
#include "tests/support/ppmread.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"

using testsupport::CupsdServer;

namespace {

const auto* kServer = ::testing::AddGlobalTestEnvironment(new testsupport::CupsdEnvironment);

constexpr int kPages = 3;
constexpr long kInch = 254000;  // job units

// Page p's rectangle in job units (y up, the page's centre at 0): an inch
// square, one inch further right on every page.
RECT PageRect(int page) {
  long left = -3 * kInch + page * kInch;
  long top = 2 * kInch;
  return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + kInch),
              static_cast<LONG>(top - kInch)};
}

int DrawRectangle(void* device, void*, int page, int, PrintRequest*) {
  RECT r = PageRect(page - 1);
  POINT pts[5] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
  BYTE types[5] = {0x0A, 0x40, 0x40, 0x40, 0x48};
  ColourRecord black = Cmyk(0, 0, 0, 100);
  FillRecord fill;
  FillRecordCopy(&fill, nullptr);
  UdxUniformFill(&fill, &black);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  UdxDrawPath(static_cast<UdxDeviceHandle*>(device), &style, 5, pts, types, &r, nullptr);
  return 0;
}

class CupsJob : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    if (HasFatalFailure()) return;
    server_ = testsupport::Cupsd();
    if (!server_) GTEST_SKIP() << "no private print server";
    char folder[260];
    CfgGetDataDir(folder, sizeof folder);
    testsupport::WriteFileBytes(std::string(folder) + "halvops.pro", testsupport::ReadFileBytes("halvops.pro"));
    CfgGetCustomDir(folder, sizeof folder);
    testsupport::WriteFileBytes(std::string(folder) + "halvops.lib", testsupport::ReadFileBytes("halvops.lib"));
    PsSetDateForTests("Wed Dec 16 12:00:00 2026");
    PsProcLibResetForTests();
    cupsSetServer(server_->socket().c_str());
  }
  void TearDown() override {
    WspDisconnectCups();
    PsSetDateForTests(nullptr);
    PsProcLibResetForTests();
    PrintTest::TearDown();
  }

  PrintRequest* Request(PrintFile* file) {
    PrintRequest* r = PmCreateRequest();
    r->alreadyPrepared = 0;
    r->pageCallback = DrawRectangle;
    r->pageCount = kPages;
    r->firstPage = 1;
    r->lastPage = kPages;
    r->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
    r->layoutKind = 1;
    r->rows = r->columns = 1;
    r->title = title_;
    r->documentName = document_;
    if (file) {
      r->psToClientFile = 1;
      r->clientFile = file->handle();
    }
    return r;
  }

  CupsdServer* server_ = nullptr;
  char title_[16] = "Poster";
  char document_[32] = "C:\\DOCS\\POSTER.DRW";
};

using testsupport::Ppm;
using testsupport::ReadPpm;

// Renders a PostScript file to 72-dpi pages; false when Ghostscript fails.
bool Render(const std::string& ps, const std::string& folder, const std::string& name, std::vector<Ppm>* pages) {
  std::string path = folder + "/" + name + ".ps";
  testsupport::WriteFileBytes(path, ps);
  std::string out = folder + "/" + name + "-%d.ppm";
  std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sPAPERSIZE=letter -dFIXEDMEDIA -sOutputFile=" + out + " " + path + " > " +
                   folder + "/" + name + ".gs 2>&1";
  if (std::system(gs.c_str()) != 0) return false;
  for (int p = 1;; ++p) {
    std::string data = testsupport::ReadFileBytes(folder + "/" + name + "-" + std::to_string(p) + ".ppm");
    Ppm page;
    if (data.empty() || !ReadPpm(data, &page)) break;
    pages->push_back(page);
  }
  return true;
}

// Each page shows its own rectangle where the job placed it, and nothing
// of the others.
void ExpectRectangles(const std::vector<Ppm>& pages, const char* what) {
  ASSERT_EQ(pages.size(), static_cast<size_t>(kPages)) << what;
  auto x = [](long v) { return static_cast<int>((v + 1079500) * 72 / kInch); };
  auto y = [](long v) { return static_cast<int>((1397000 - v) * 72 / kInch); };
  for (int p = 0; p < kPages; ++p) {
    const Ppm& page = pages[p];
    ASSERT_EQ(page.width, 612) << what;
    ASSERT_EQ(page.height, 792) << what;
    for (int q = 0; q < kPages; ++q) {
      RECT r = PageRect(q);
      int cx = (x(r.left) + x(r.right)) / 2, cy = (y(r.top) + y(r.bottom)) / 2;
      EXPECT_EQ(page.Dark(cx, cy), p == q) << what << " page " << p << " rectangle " << q;
    }
    RECT r = PageRect(p);
    int cy = (y(r.top) + y(r.bottom)) / 2;
    EXPECT_TRUE(page.Dark(x(r.left) + 3, y(r.top) + 3)) << what << " " << p;
    EXPECT_TRUE(page.Dark(x(r.right) - 3, y(r.bottom) - 3)) << what << " " << p;
    EXPECT_FALSE(page.Dark(x(r.left) - 3, cy)) << what << " " << p;
    EXPECT_FALSE(page.Dark(x(r.right) + 3, cy)) << what << " " << p;
    EXPECT_FALSE(page.Dark(x(r.left) + 3, y(r.top) - 3)) << what << " " << p;
  }
}

}  // namespace

TEST_F(CupsJob, ThreePagesThroughTheQueue) {
  // The print-file route of the job: a conforming DSC file.
  PrintFile file(ConfigFile("job.ps"));
  PrintRequest* toFile = Request(&file);
  ASSERT_EQ(PmPrint(toFile), 1);
  PmDestroyRequest(toFile);
  const std::string printFile = file.Text();
  ASSERT_FALSE(printFile.empty());
  std::string check = "python3 dsccheck.py " + file.path() + " > " + ConfigFile("check.out") + " 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << testsupport::ReadFileBytes(ConfigFile("check.out"));

  // The same job on a configured PostScript printer of the same paper:
  // the bytes it takes through the pass-through escape.
  AddPrinter("Laser PS", "PostScript=1;DpiX=300;Driver=PSCRIPT;Port=LPT1:");
  GdiPrinterClearReceived("Laser PS");
  PrintRequest* toTable = Request(nullptr);
  ASSERT_EQ(PmPrint(toTable), 1);
  PmDestroyRequest(toTable);
  const std::string tableBytes = GdiPrinterReceived("Laser PS");
  ASSERT_FALSE(tableBytes.empty());

  // And on the default printer once the print server answers: its stock
  // PostScript queue, which takes those bytes as a PostScript document
  // (given the first and last lines a driver adds) and prints them through
  // its own filters: the server logs the three pages.
  ASSERT_TRUE(WspConnectCups());
  server_->ClearOutput(CupsdServer::kPostScriptQueue);
  int before = server_->LastJob(CupsdServer::kPostScriptQueue);
  PrintRequest* toQueue = Request(nullptr);
  ASSERT_EQ(PmPrint(toQueue), 1);
  PmDestroyRequest(toQueue);
  int job = server_->LastJob(CupsdServer::kPostScriptQueue);
  ASSERT_GT(job, before);
  ASSERT_EQ(server_->WaitForJob(job), IPP_JSTATE_COMPLETED);
  const std::string device = testsupport::ReadFileBytes(server_->OutputOf(CupsdServer::kPostScriptQueue));
  ASSERT_EQ(tableBytes.compare(0, 2, "%%"), 0);
  EXPECT_EQ(server_->PagesLogged(job), kPages);
  ASSERT_EQ(device.compare(0, 4, "%!PS"), 0);

  // Both render to the same three pages.
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "gs is not installed";
  std::vector<Ppm> filePages, devicePages;
  ASSERT_TRUE(Render(printFile, config_.path(), "file", &filePages)) << testsupport::ReadFileBytes(ConfigFile("file.gs"));
  ASSERT_TRUE(Render(device, config_.path(), "device", &devicePages)) << testsupport::ReadFileBytes(ConfigFile("device.gs"));
  ExpectRectangles(filePages, "print file");
  ExpectRectangles(devicePages, "queue");
  ASSERT_EQ(filePages.size(), devicePages.size());
  for (size_t p = 0; p < filePages.size(); ++p) EXPECT_TRUE(filePages[p].pixels == devicePages[p].pixels) << p;
}
