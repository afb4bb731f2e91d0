// File > Print in the running program on the desktop, as a user prints:
// the program started on the virtual X server (KINRA_TEST_DISPLAY; skipped
// without one) with this binary's private print server, File > New,
// File > Print..., Alt+P and Home choose the first queue of the printer list
// (the PostScript test queue: the stock generic PostScript driver, nothing
// added), Return (OK).  The job arrives at that queue, completes, the
// server logs one page, and its device holds PostScript that Ghostscript
// draws as one sheet with the current view's picture at its top-left corner.
// Then File > Print... again, End (the last printer: Print to File (PDF)),
// Return, the file's name typed in the save dialog, Return: the file is a PDF
// that Ghostscript draws as the same sheet.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/platform/winspool/pngpages.h"
#include "tests/support/cupsd.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;
using testsupport::CupsdServer;

const auto* kServer = ::testing::AddGlobalTestEnvironment(new testsupport::CupsdEnvironment);

constexpr UINT kCmdFilePrint = 57607;
constexpr unsigned long kHome = 0xFF50;
constexpr unsigned long kEnd = 0xFF57;
const char kDialogCaption[] = "Print";
const char kFileDialogCaption[] = "Print to File";

struct PrintRun : desktop::Road {
  int job = 0, jobState = 0, pagesLogged = -1;
  std::string device;  // what the queue's device wrote
  std::string pdfPath, pdf;  // the file printer's file and what it holds

  PrintRun() { services = false; }

  bool Configure(std::map<std::string, std::string>* env) override {
    CupsdServer* server = testsupport::Cupsd();
    if (!server) return Fail("the private print server");
    (*env)["CUPS_SERVER"] = server->socket();
    server->ClearOutput(CupsdServer::kPostScriptQueue);
    return true;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views)) return;
    CupsdServer* server = testsupport::Cupsd();
    const int before = server->LastJob(CupsdServer::kPostScriptQueue);
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdFilePrint, frame.id, true, &why)) return (void)Fail(why);
    auto dialogShown = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == x.Focus() && w.name == kDialogCaption) return true;
      return false;
    };
    if (!xdrive::Driver::WaitFor(dialogShown, kStepWait)) return (void)Fail("the print dialog with the focus");
    x.KeyWith(desktop::keys::kAlt, 'p');
    x.Key(kHome);
    x.Key(desktop::keys::kReturn);
    auto jobArrived = [&] {
      job = server->LastJob(CupsdServer::kPostScriptQueue);
      return job > before;
    };
    if (!xdrive::Driver::WaitFor(jobArrived, kStepWait)) return (void)Fail("a job at the PostScript queue");
    jobState = server->WaitForJob(job);
    pagesLogged = server->PagesLogged(job);
    device = testsupport::ReadFileBytes(server->OutputOf(CupsdServer::kPostScriptQueue));

    // The same to the file printer, which writes PDF.
    if (!desktop::RunMenuCommand(x, bar, kCmdFilePrint, frame.id, true, &why)) return (void)Fail(why);
    if (!xdrive::Driver::WaitFor(dialogShown, kStepWait)) return (void)Fail("the print dialog again");
    x.KeyWith(desktop::keys::kAlt, 'p');
    x.Key(kEnd);
    x.Key(desktop::keys::kReturn);
    auto fileDialogShown = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == x.Focus() && w.name == kFileDialogCaption) return true;
      return false;
    };
    if (!xdrive::Driver::WaitFor(fileDialogShown, kStepWait)) return (void)Fail("the file printer's file dialog");
    pdfPath = dir.file("printed.pdf");
    x.Type(pdfPath);
    x.Key(desktop::keys::kReturn);
    auto written = [&] {
      pdf = testsupport::ReadFileBytes(pdfPath);
      return pdf.size() > 8 && pdf.find("%%EOF") != std::string::npos && x.Focus() == frame.id;
    };
    if (!xdrive::Driver::WaitFor(written, kStepWait)) return (void)Fail("the PDF of the file printer");
    Exit(x, program, bar, frame.id);
  }
};

#define PRINT_RUN(run) DESKTOP_ROAD(PrintRun, run)

TEST(DesktopPrint, TheJobArrivesAtTheChosenQueueAndCompletes) {
  PRINT_RUN(run);
  EXPECT_GT(run->job, 0);
  EXPECT_EQ(run->jobState, IPP_JSTATE_COMPLETED);
}

// One page: the sheet, white where the picture is not, the picture's
// pixels (the view's dark background) at the printable area's corner.
void ExpectPictureAtTheCorner(const std::string& file, const std::string& what) {
  std::vector<testsupport::Decoded> pages;
  ASSERT_TRUE(testsupport::RenderPages(file, 72, &pages)) << what;
  ASSERT_EQ(pages.size(), 1u) << what;
  const testsupport::Decoded& page = pages[0];
  ASSERT_GT(page.width, 200) << what;
  ASSERT_GT(page.height, 200) << what;
  EXPECT_TRUE(page.White(page.width - 20, page.height - 20)) << what;
  int notWhite = 0;
  for (int y = page.height / 20; y < page.height / 10; y += 4)
    for (int x = page.width / 20; x < page.width / 10; x += 4) notWhite += page.White(x, y) ? 0 : 1;
  EXPECT_GT(notWhite, 0) << what << ": nothing drawn near the page's top-left corner";
}

TEST(DesktopPrint, ThePageHoldsTheViewsPictureAtItsCorner) {
  PRINT_RUN(run);
  EXPECT_EQ(run->pagesLogged, 1);
  ASSERT_EQ(run->device.compare(0, 4, "%!PS"), 0) << run->device.size() << " bytes at the device";
  testsupport::ScratchDir dir;
  const std::string file = dir.path() + "/device.ps";
  testsupport::WriteFileBytes(file, run->device);
  ExpectPictureAtTheCorner(file, "the queue's device");
}

TEST(DesktopPrint, PrintToFileWritesAPdfOfTheSamePage) {
  PRINT_RUN(run);
  ASSERT_EQ(run->pdf.compare(0, 5, "%PDF-"), 0) << run->pdf.size() << " bytes in " << run->pdfPath;
  ExpectPictureAtTheCorner(run->pdfPath, "the file printer's PDF");
}

TEST(DesktopPrint, TheProgramEndsWithStatusZero) {
  PRINT_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
