// The printer list, states and jobs against a private print server.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <ctime>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdifont.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/profile.h"
#include "platform/winspool/wspcups.h"
#include "tests/platform/winspool/pngpages.h"
#include "tests/support/cupsd.h"
#include "tests/support/testsupport.h"

using testsupport::CupsdServer;
using testsupport::Decode;
using testsupport::Decoded;

namespace {

// The system profile goes to a folder of the binary's own.
class ConfigEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = new testsupport::ScratchDir;
    setenv("KINRA3D_CONFIG", dir_->path().c_str(), 1);
  }
  void TearDown() override { delete dir_; }

 private:
  testsupport::ScratchDir* dir_ = nullptr;
};

const auto* kConfig = ::testing::AddGlobalTestEnvironment(new ConfigEnvironment);
const auto* kServer = ::testing::AddGlobalTestEnvironment(new testsupport::CupsdEnvironment);

class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = testsupport::Cupsd();
    if (!server_) GTEST_SKIP() << "no private print server";
    cupsSetServer(server_->socket().c_str());
    ASSERT_TRUE(WspConnectCups());
  }
  void TearDown() override {
    WspDisconnectCups();
    GdiSetPrinters({});
  }

  std::vector<std::pair<std::string, std::string>> Listed() {
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed + 1);
    std::vector<std::pair<std::string, std::string>> out;
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &count)) return out;
    const auto* p = reinterpret_cast<const PRINTER_INFO_5A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) out.emplace_back(p[i].pPrinterName, p[i].pPortName);
    return out;
  }

  // Status and queued jobs of level 2.
  bool Level2(const char* name, DWORD* status, DWORD* jobs, std::string* driver = nullptr) {
    HANDLE h = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>(name), &h, nullptr)) return false;
    DWORD needed = 0;
    GetPrinterA(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    bool ok = GetPrinterA(h, 2, buffer.data(), needed, &needed);
    if (ok) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
      *status = info->Status;
      *jobs = info->cJobs;
      if (driver) *driver = info->pDriverName;
    }
    ClosePrinter(h);
    return ok;
  }

  static int PassThrough(HDC dc, const std::string& bytes) {
    std::string input(2, '\0');
    input[0] = static_cast<char>(bytes.size() & 0xFF);
    input[1] = static_cast<char>(bytes.size() >> 8);
    input += bytes;
    return ExtEscape(dc, PASSTHROUGH, static_cast<int>(input.size()), input.data(), 0, nullptr);
  }

  CupsdServer* server_ = nullptr;
};

std::string Profile(const char* section, const char* key) {
  char value[256] = "";
  GetProfileStringA(section, key, "", value, sizeof value);
  return value;
}

// A one-page PostScript job: a black square an inch from the sheet's lower
// left corner, an inch wide.
std::string PostScriptJob(bool ownFirstLine) {
  std::string ps = ownFirstLine ? "%!PS-Adobe-3.0\n" : "";
  ps += "%%Pages: 1\n%%EndComments\n%%Page: 1 1\n0 setgray 72 72 72 72 rectfill showpage\n";
  if (ownFirstLine) ps += "%%EOF\n";
  return ps;
}

// The square of PostScriptJob on a page drawn at 72 dots per inch (y down
// from the top of the sheet, whose size is the queue's default paper).
void ExpectSquare(const Decoded& page, const std::string& what) {
  const int h = page.height;
  ASSERT_GT(h, 200) << what;
  EXPECT_TRUE(page.Black(80, h - 80)) << what;
  EXPECT_TRUE(page.Black(140, h - 140)) << what;
  EXPECT_TRUE(page.White(60, h - 80)) << what;
  EXPECT_TRUE(page.White(150, h - 80)) << what;
  EXPECT_TRUE(page.White(80, h - 150)) << what;
}

}  // namespace

TEST_F(Server, QueuesAreThePrintersAndThePortsAndTheProfile) {
  auto listed = Listed();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0], std::make_pair(std::string(CupsdServer::kPostScriptQueue), std::string("KinraPS")));
  EXPECT_EQ(listed[1], std::make_pair(std::string(CupsdServer::kRasterQueue), std::string("KinraRaster")));
  // The file printer of the program's own comes after the queues.
  EXPECT_EQ(listed[2], std::make_pair(std::string(kWspFilePrinterName), std::string("FILE:")));
  EXPECT_EQ(Profile("Windows", "device"), "KinraPS,Generic_PostScript_Printer,KinraPS");
  EXPECT_EQ(Profile("Devices", "KinraPS"), "Generic_PostScript_Printer,KinraPS");
  EXPECT_EQ(Profile("Devices", "KinraRaster"), "Epson_9_Pin_Series,KinraRaster");
  GdiPrinter ps;
  ASSERT_TRUE(GdiFindPrinter("KinraPS", &ps));
  EXPECT_EQ(ps.driverPath, "/cups/drivers/Generic_PostScript_Printer.ppd");
  EXPECT_EQ(ps.physicalWidth, ps.dpiX * 17 / 2);  // the sample driver's Letter
  // The queue's PPD stands for the driver file: its size and a last change
  // not in the future.
  EXPECT_GT(ps.driverFileSize, 1000u);
  EXPECT_GT(ps.driverFileTime, 1000000000);
  EXPECT_LE(ps.driverFileTime, static_cast<int64_t>(std::time(nullptr)) + 60);
  GdiPrinter file;
  ASSERT_TRUE(GdiFindPrinter(kWspFilePrinterName, &file));
  EXPECT_GT(file.driverFileSize, 0u) << "the program's file stands for the file printer's driver";
  EXPECT_GT(file.driverFileTime, 0);
}

// The server's default destination is the default printer: it leads the
// list (the print dialog's first choice and EnumPrintersA's default) and
// is the profile's device, whichever queue it is.
TEST_F(Server, TheServersDefaultDestinationLeadsTheList) {
  ASSERT_EQ(server_->Run(std::string("lpadmin -d ") + CupsdServer::kRasterQueue), 0);
  WspRefreshPrinters();
  auto listed = Listed();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].first, CupsdServer::kRasterQueue);
  EXPECT_EQ(listed[1].first, CupsdServer::kPostScriptQueue);
  EXPECT_EQ(Profile("Windows", "device"), "KinraRaster,Epson_9_Pin_Series,KinraRaster");
  DWORD needed = 0, count = 0;
  EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed + 1);
  ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 4, buffer.data(), needed, &needed, &count));
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data())->pPrinterName, CupsdServer::kRasterQueue);
  ASSERT_EQ(server_->Run(std::string("lpadmin -d ") + CupsdServer::kPostScriptQueue), 0);
  WspRefreshPrinters();
  EXPECT_EQ(Listed()[0].first, CupsdServer::kPostScriptQueue);
}

TEST_F(Server, OnlyThePostScriptQueueTakesPostScript) {
  for (const char* queue : {CupsdServer::kPostScriptQueue, CupsdServer::kRasterQueue}) {
    HDC ic = CreateICA(nullptr, queue, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    int asked = POSTSCRIPT_PASSTHROUGH;
    int expected = std::string(queue) == CupsdServer::kPostScriptQueue ? 1 : 0;
    EXPECT_EQ(Escape(ic, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr), expected) << queue;
    DeleteDC(ic);
  }
}

TEST_F(Server, StatusOfIdleAndStoppedQueues) {
  DWORD status = 99, jobs = 99;
  std::string driver;
  ASSERT_TRUE(Level2(CupsdServer::kRasterQueue, &status, &jobs, &driver));
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(jobs, 0u);
  EXPECT_EQ(driver, "Epson_9_Pin_Series");
  // Stopped, two jobs wait.
  ASSERT_EQ(server_->Run(std::string("cupsdisable ") + CupsdServer::kRasterQueue), 0);
  ASSERT_EQ(server_->Run(std::string("echo one | lp -o raw -d ") + CupsdServer::kRasterQueue), 0);
  ASSERT_EQ(server_->Run(std::string("echo two | lp -o raw -d ") + CupsdServer::kRasterQueue), 0);
  ASSERT_TRUE(Level2(CupsdServer::kRasterQueue, &status, &jobs));
  EXPECT_EQ(status, static_cast<DWORD>(PRINTER_STATUS_PAUSED));
  EXPECT_EQ(jobs, 2u);
  ASSERT_EQ(server_->Run(std::string("cancel -a ") + CupsdServer::kRasterQueue), 0);
  ASSERT_EQ(server_->Run(std::string("cupsenable ") + CupsdServer::kRasterQueue), 0);
  ASSERT_TRUE(Level2(CupsdServer::kRasterQueue, &status, &jobs));
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(jobs, 0u);
  server_->ClearOutput(CupsdServer::kRasterQueue);
}

// The queue is a stock one: its device receives what the server's filters
// make of the document, so a document sent with the wrong type (raw) would
// leave the device file empty and the page log without a page.
TEST_F(Server, PassThroughPostScriptIsFilteredAndPrintsAsLpPrintsIt) {
  for (bool ownFirstLine : {true, false}) {
    const std::string job = PostScriptJob(ownFirstLine);
    const std::string what = ownFirstLine ? "a whole job" : "a job framed for a driver";
    server_->ClearOutput(CupsdServer::kPostScriptQueue);
    HDC dc = CreateDCA(nullptr, CupsdServer::kPostScriptQueue, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA info{sizeof(DOCINFOA), "pass-through", nullptr, nullptr, 0};
    int id = StartDocA(dc, &info);
    ASSERT_GT(id, 0);
    ASSERT_GT(StartPage(dc), 0);
    // In pieces, as the PostScript route writes.
    for (size_t at = 0; at < job.size(); at += 20)
      ASSERT_EQ(PassThrough(dc, job.substr(at, 20)), static_cast<int>(std::min<size_t>(20, job.size() - at)));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    ASSERT_EQ(server_->WaitForJob(id), IPP_JSTATE_COMPLETED) << what;
    EXPECT_EQ(server_->PagesLogged(id), 1) << what;
    const std::string device = server_->folder() + "/ours.ps";
    testsupport::WriteFileBytes(device, testsupport::ReadFileBytes(server_->OutputOf(CupsdServer::kPostScriptQueue)));
    EXPECT_EQ(testsupport::ReadFileBytes(device).compare(0, 4, "%!PS"), 0) << what;
    std::vector<Decoded> pages;
    ASSERT_TRUE(testsupport::RenderPages(device, 72, &pages)) << what;
    ASSERT_EQ(pages.size(), 1u) << what;
    ExpectSquare(pages[0], what);
  }
  // The same job through the command-line client prints the same page.
  server_->ClearOutput(CupsdServer::kPostScriptQueue);
  std::string file = server_->folder() + "/job.ps";
  testsupport::WriteFileBytes(file, PostScriptJob(true));
  ASSERT_EQ(server_->Run("lp -d " + std::string(CupsdServer::kPostScriptQueue) + " '" + file + "'"), 0);
  const int last = server_->LastJob(CupsdServer::kPostScriptQueue);
  ASSERT_EQ(server_->WaitForJob(last), IPP_JSTATE_COMPLETED);
  EXPECT_EQ(server_->PagesLogged(last), 1);
  const std::string device = server_->folder() + "/lp.ps";
  testsupport::WriteFileBytes(device, testsupport::ReadFileBytes(server_->OutputOf(CupsdServer::kPostScriptQueue)));
  std::vector<Decoded> pages;
  ASSERT_TRUE(testsupport::RenderPages(device, 72, &pages));
  ASSERT_EQ(pages.size(), 1u);
  ExpectSquare(pages[0], "lp");
}

// Two pages drawn through a context of the queue at 300 dots per inch,
// each a black rectangle; the job's number and the printable area's corner.
const RECT kPageRects[2] = {{300, 300, 600, 450}, {900, 1200, 1500, 1800}};

int PrintTwoPages(const char* queue, int* offsetX, int* offsetY) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_PRINTQUALITY | DM_YRESOLUTION;
  mode.dmPrintQuality = 300;
  mode.dmYResolution = 300;
  HDC dc = CreateDCA(nullptr, queue, nullptr, &mode);
  if (!dc) {
    ADD_FAILURE() << "no context of " << queue;
    return 0;
  }
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300) << queue;
  *offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
  *offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  DOCINFOA info{sizeof(DOCINFOA), "two pages", nullptr, nullptr, 0};
  int id = StartDocA(dc, &info);
  EXPECT_GT(id, 0) << "StartDoc on " << queue;
  HGDIOBJ black = GetStockObject(BLACK_BRUSH);
  for (const RECT& r : kPageRects) {
    if (id <= 0 || StartPage(dc) <= 0) break;
    RECT fill = r;
    FillRect(dc, &fill, static_cast<HBRUSH>(black));
    if (EndPage(dc) <= 0) {
      ADD_FAILURE() << "EndPage on " << queue;
      id = 0;
    }
  }
  if (id > 0 && EndDoc(dc) <= 0) {
    ADD_FAILURE() << "EndDoc on " << queue;
    id = 0;
  }
  DeleteDC(dc);
  return id;
}

// The device's file (PostScript or PDF) drawn at 300 dots per inch: two
// Letter sheets, each with its own rectangle where it was drawn, at its
// size, and nothing of the other.
void ExpectTwoPages(const std::string& device, int offsetX, int offsetY, const std::string& what) {
  std::vector<Decoded> pages;
  ASSERT_TRUE(testsupport::RenderPages(device, 300, &pages)) << what;
  ASSERT_EQ(pages.size(), 2u) << what;
  for (int i = 0; i < 2; ++i) {
    const Decoded& page = pages[i];
    EXPECT_EQ(page.width, 2550) << what;  // Letter at 300 dots per inch
    EXPECT_EQ(page.height, 3300) << what;
    if (page.width != 2550 || page.height != 3300) continue;
    const RECT& r = kPageRects[i];
    EXPECT_TRUE(page.Black(r.left + offsetX + 1, r.top + offsetY + 1)) << what << " " << i;
    EXPECT_TRUE(page.Black(r.right - 2 + offsetX, r.bottom - 2 + offsetY)) << what << " " << i;
    EXPECT_TRUE(page.White(r.left - 2 + offsetX, r.top + offsetY)) << what << " " << i;
    EXPECT_TRUE(page.White(r.right + 1 + offsetX, r.bottom + 1 + offsetY)) << what << " " << i;
    // The other page's rectangle is not on this one: each page starts white.
    const RECT& o = kPageRects[1 - i];
    EXPECT_TRUE(page.White(o.left + offsetX + 10, o.top + offsetY + 10)) << what << " " << i;
  }
}

// Pages drawn through the context go as one PostScript document of their
// pictures: every stock queue filters it for its printer and logs each page,
// and on the PostScript queue the rendered sheet shows each picture where
// it was drawn, at its size.
TEST_F(Server, GdiPagesArePostScriptPagesThatKeepTheirPlace) {
  for (const char* queue : {CupsdServer::kPostScriptQueue, CupsdServer::kRasterQueue}) {
    server_->ClearOutput(queue);
    int offsetX = 0, offsetY = 0;
    const int id = PrintTwoPages(queue, &offsetX, &offsetY);
    ASSERT_GT(id, 0) << queue;
    ASSERT_EQ(server_->WaitForJob(id), IPP_JSTATE_COMPLETED) << queue;
    EXPECT_EQ(server_->PagesLogged(id), 2) << queue;
    const std::string output = testsupport::ReadFileBytes(server_->OutputOf(queue));
    ASSERT_FALSE(output.empty()) << queue;
    if (std::string(queue) != CupsdServer::kPostScriptQueue) continue;  // the 9-pin printer's own language
    ASSERT_EQ(output.compare(0, 4, "%!PS"), 0);
    const std::string device = server_->folder() + "/pages.ps";
    testsupport::WriteFileBytes(device, output);
    ExpectTwoPages(device, offsetX, offsetY, queue);
  }
}

// A driverless queue (the PPD the server makes for an IPP Everywhere
// printer, which takes PDF): the same pages reach its device as PDF that
// shows them where they were drawn, and the server logs both.
TEST_F(Server, ADriverlessQueuePrintsThePagesAsPdf) {
  std::string why;
  ASSERT_TRUE(server_->AddDriverlessQueue(&why)) << why;
  struct Remove {
    CupsdServer* server;
    ~Remove() { server->Run(std::string("lpadmin -x ") + CupsdServer::kDriverlessQueue); }
  } remove{server_};
  WspRefreshPrinters();
  const char* queue = CupsdServer::kDriverlessQueue;
  GdiPrinter entry;
  ASSERT_TRUE(GdiFindPrinter(queue, &entry));
  EXPECT_FALSE(entry.postScript);  // its filters take PDF, raster and JPEG, not PostScript
  server_->ClearOutput(queue);
  int offsetX = 0, offsetY = 0;
  const int id = PrintTwoPages(queue, &offsetX, &offsetY);
  ASSERT_GT(id, 0);
  ASSERT_EQ(server_->WaitForJob(id), IPP_JSTATE_COMPLETED);
  EXPECT_EQ(server_->PagesLogged(id), 2);
  const std::string output = testsupport::ReadFileBytes(server_->OutputOf(queue));
  ASSERT_EQ(output.compare(0, 5, "%PDF-"), 0) << output.size() << " bytes at the device";
  const std::string device = server_->folder() + "/pages.pdf";
  testsupport::WriteFileBytes(device, output);
  ExpectTwoPages(device, offsetX, offsetY, queue);
}

TEST_F(Server, AbortAndDeleteCancelTheJob) {
  server_->ClearOutput(CupsdServer::kPostScriptQueue);
  for (bool viaDelete : {false, true}) {
    HDC dc = CreateDCA(nullptr, CupsdServer::kPostScriptQueue, nullptr, nullptr);
    DOCINFOA info{sizeof(DOCINFOA), "given up", nullptr, nullptr, 0};
    int id = StartDocA(dc, &info);
    ASSERT_GT(id, 0);
    ASSERT_GT(PassThrough(dc, "%!PS\n"), 0);
    if (!viaDelete) {
      EXPECT_GT(AbortDoc(dc), 0);
      EXPECT_EQ(EndDoc(dc), SP_ERROR);  // nothing open any more
    }
    DeleteDC(dc);
    EXPECT_EQ(server_->WaitForJob(id), IPP_JSTATE_CANCELED) << viaDelete;
  }
  EXPECT_EQ(testsupport::ReadFileBytes(server_->OutputOf(CupsdServer::kPostScriptQueue)), "");
}

TEST_F(Server, WithoutAnAnsweringServerTheTableStands) {
  cupsSetServer((server_->folder() + "/nobody.sock").c_str());
  WspRefreshPrinters();
  // Only the file printer is left.
  auto listed = Listed();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].first, kWspFilePrinterName);
  GdiSetPrinters({{"Table", "lp0", "tabledrv", "/drivers/tabledrv.drv", 1, true}});
  listed = Listed();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].first, "Table");
  EXPECT_EQ(listed[1].first, kWspFilePrinterName);
  // Its documents go nowhere, and nothing breaks.
  HDC dc = CreateDCA(nullptr, "Table", nullptr, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "nowhere", nullptr, nullptr, 0};
  EXPECT_GT(StartDocA(dc, &info), 0);
  EXPECT_GT(StartPage(dc), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  cupsSetServer(server_->socket().c_str());
}

TEST(WspNoServer, DocumentCallsOnOtherContextsFail) {
  HDC screen = CreateCompatibleDC(nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "x", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocA(screen, &info), SP_ERROR);
  EXPECT_EQ(EndPage(screen), SP_ERROR);
  DeleteDC(screen);
  HDC printer = CreateDCA("PRINTER", "stand-in", nullptr, nullptr);
  EXPECT_EQ(EndDoc(printer), SP_ERROR);
  EXPECT_GT(StartDocA(printer, &info), 0);
  EXPECT_EQ(StartDocA(printer, &info), SP_ERROR);  // one document at a time
  EXPECT_GT(EndDoc(printer), 0);
  DeleteDC(printer);
}

TEST_F(Server, PrintToFileStaysOffTheQueue) {
  server_->ClearOutput(CupsdServer::kPostScriptQueue);
  std::string file = server_->folder() + "/tofile.prn";
  HDC dc = CreateDCA(nullptr, CupsdServer::kPostScriptQueue, nullptr, nullptr);
  DOCINFOA info{sizeof(DOCINFOA), "to a file", file.c_str(), nullptr, 0};
  ASSERT_GT(StartDocA(dc, &info), 0);
  ASSERT_EQ(PassThrough(dc, "%!PS\nshowpage\n"), 14);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  EXPECT_EQ(testsupport::ReadFileBytes(file), "%!PS\nshowpage\n");
  DWORD status = 0, jobs = 99;
  ASSERT_TRUE(Level2(CupsdServer::kPostScriptQueue, &status, &jobs));
  EXPECT_EQ(jobs, 0u);
  EXPECT_EQ(testsupport::ReadFileBytes(server_->OutputOf(CupsdServer::kPostScriptQueue)), "");
}
