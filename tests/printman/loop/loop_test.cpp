// The print loop into the print file and on the printers of the table.
#include <algorithm>
#include <deque>
#include <functional>

#include "filters/fltinternal.h"
#include "filters/fltmanager.h"
#include "platform/user/wincalls.h"
#include "printman/jobinfoopts.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"
#include "suite/runtime/progress.h"

#include "tests/printman/loop/loopfix.h"
#include "tests/support/fakespool.h"

namespace {

class PrintLoopTest : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    AddPrinter("Laser PS", "PostScript=1");
  }
};

TEST_F(PrintLoopTest, FilePrintsEveryPageOnceAfterTheResourcePass) {
  PrintRequest* r = Request(3);
  EXPECT_EQ(PmPrint(r), 1);
  ASSERT_EQ(calls_.size(), 6u);
  EXPECT_EQ(Printed(), (std::vector<int>{1, 2, 3}));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(calls_[i].printing);
  std::string text = FileText();
  EXPECT_EQ(text.rfind("%!PS", 0), 0u);
  EXPECT_EQ(Count(text, " @gs spg @gr\r\n"), 2);  // the last eject comes with the trailer
  EXPECT_FALSE(PmGetAbortFlag(r));
  EXPECT_EQ(r->job->engine, nullptr);  // released after the run
}

TEST_F(PrintLoopTest, SeparatedPagesEjectAfterEveryPlateButTheLastOfTheJob) {
  PrintRequest* r = Request(2);
  inks_ = true;
  r->job->jobOptions |= PJ_JOB_SEPARATIONS;
  EXPECT_EQ(PmPrint(r), 1);
  EXPECT_EQ(Printed(), (std::vector<int>{1, 1, 1, 1, 2, 2, 2, 2}));
  EXPECT_EQ(Count(FileText(), " @gs spg @gr\r\n"), 7);
}

TEST_F(PrintLoopTest, EveryPageOfAnNUpSheetPrintsOnItsOwnPlates) {
  // Two pages side by side on one sheet: page 1 in cyan, page 2 in magenta.
  // The sheet prints a cyan and a magenta plate, each with both pages.
  PrintRequest* r = Request(2);
  r->rows = 1;
  r->columns = 2;
  pageInks_ = [](int page) { return std::vector<ColourRecord>{page == 1 ? Cmyk(100, 0, 0, 0) : Cmyk(0, 100, 0, 0)}; };
  r->job->jobOptions |= PJ_JOB_SEPARATIONS;
  EXPECT_EQ(PmPrint(r), 1);
  EXPECT_EQ(Printed(), (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(Count(FileText(), " @gs spg @gr\r\n"), 1);  // between the two plates
}

TEST_F(PrintLoopTest, ALabelSheetPrintsItsRowsAndColumnsWithItsMarginsAndGaps) {
  // Six labels of 2 x 1 inches, two across and three down, half an inch
  // from the sheet's left and top, a quarter and an eighth of an inch apart.
  PrintRequest* r = Request(6);
  r->layoutKind = 8;
  r->pageRect = PsRect{-254000, 127000, 254000, -127000};
  const int16_t label[15] = {7, 8, 500, 500, 0, 0, 2, 3, 0, 250, 125, 9, 10, 0, 0};
  std::memcpy(r->labelLayout, label, sizeof label);
  std::vector<PsRect> cells;
  during_ = [&](PrintJob* job, bool printing) {
    if (printing && job->layoutItem) cells.push_back(job->layoutItem->cell);
  };
  EXPECT_EQ(PmPrint(r), 1);
  EXPECT_EQ(Printed(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Count(FileText(), " @gs spg @gr\r\n"), 0) << "one sheet";
  ASSERT_EQ(cells.size(), 6u);
  const int left = -r->job->physicalWidth / 2 + 127000, top = r->job->physicalHeight / 2 - 127000;
  EXPECT_EQ(cells[0].left, left);
  EXPECT_EQ(cells[0].top, top);
  EXPECT_EQ(cells[0].right - cells[0].left, 508000);
  EXPECT_EQ(cells[1].left, cells[0].right + 63500);
  EXPECT_EQ(cells[2].top, cells[0].bottom - 31750);
  EXPECT_EQ(r->job->labelConverted, 1);
  EXPECT_EQ(r->job->labelDrawing[2], 9);
}

TEST_F(PrintLoopTest, RouteThreeFailsEveryStepAndPrintsNothing) {
  PrintRequest* r = Request(2);
  PrintJob* job = r->job;
  PrintJobFromRequest(job, r);
  job->jobOptions |= PJ_ROUTE_MASK;
  r->psToClientFile = 0;
  r->alreadyPrepared = 1;  // keep the route the test set
  ASSERT_TRUE(PmPrepareJob(job));
  EXPECT_EQ(PmJobStart(nullptr, job), 0);
  EXPECT_EQ(PmBeginSheet(job), 0);
  EXPECT_EQ(PmBeginPlate(job, 0), 0);
  int more = 1;
  PsRect band{};
  EXPECT_EQ(PmNextBand(job, &more, &band), 0);
  EXPECT_EQ(PmScaleSheet(job, 0, 0, -100, 100), 0);
  EXPECT_EQ(PmRouteCropMarks(job), 0);
  EXPECT_EQ(PmEndSheet(job, 9999), 0);
  EXPECT_EQ(PmJobEnd(job), 0);
  PmUnprepareJob(job);
  EXPECT_EQ(FileText(), "");
}

// A start that fails gives back what it took and leaves nothing to end.
TEST_F(PrintLoopTest, AFailedStartLeavesNothingToEnd) {
  PrintRequest* r = Request(1, false);
  PrintJob* job = r->job;
  PrintJobFromRequest(job, r);
  ASSERT_TRUE(PmPrepareJob(job));
  job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSFILE;
  job->output = nullptr;  // no print file
  EXPECT_EQ(PmJobStart(nullptr, job), 0);
  EXPECT_FALSE(PmJobIsStarted(job));
  EXPECT_EQ(job->engine->plates, nullptr);  // the lists are unlocked again
  EXPECT_EQ(PmJobEnd(job), 0);
  EXPECT_TRUE(GdiDocumentLog().empty());
  PmUnprepareJob(job);
}

TEST_F(PrintLoopTest, PrintAnswersZeroWhenTheJobWasCancelled) {
  PrintRequest* r = Request(3);
  during_ = [](PrintJob* job, bool printing) {
    if (printing && job->engine->currentPage == 2) job->abortFlag = 1;
  };
  EXPECT_EQ(PmPrint(r), 0);
  EXPECT_EQ(Printed(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(PmGetAbortFlag(r));
}

TEST_F(PrintLoopTest, ASecondPrintWhileOneRunsIsRefusedAndLeftAlone) {
  PrintRequest* r = Request(2);
  PrintRequest* other = PmCreateRequest();
  requests_.push_back(other);
  other->job->abortFlag = 0;
  int answer = -1;
  during_ = [&](PrintJob*, bool printing) {
    if (printing && answer < 0) answer = PmPrint(other);
  };
  EXPECT_EQ(PmPrint(r), 1);
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(other->job->abortFlag);
  EXPECT_FALSE(PmIsPrinting());
}

// A job with the report bit makes its report once printing is done, while
// its resource lists are still there; a cancelled job and a job without
// the bit make none.
int g_reports = 0;
bool g_listsThere = false;
int CountReport(PrintJob* job) {
  ++g_reports;
  g_listsThere = job->engine && job->engine->fontList && job->engine->plateList;
  return 1;
}

TEST_F(PrintLoopTest, TheReportFollowsAPrintedJobWithItsBit) {
  JobInfoSetRunner(CountReport);
  for (bool bit : {true, false}) {
    for (bool cancelled : {false, true}) {
      SCOPED_TRACE(testing::Message() << bit << cancelled);
      g_reports = 0;
      g_listsThere = false;
      PrintRequest* r = Request(2);
      if (bit) r->job->layoutOptions |= PJ_LAY_JOBINFO;
      during_ = [cancelled](PrintJob* job, bool printing) {
        if (cancelled && printing) job->abortFlag = 1;
      };
      EXPECT_EQ(PmPrint(r), cancelled ? 0 : 1);
      EXPECT_EQ(g_reports, bit && !cancelled ? 1 : 0);
      EXPECT_EQ(g_listsThere, bit && !cancelled);
    }
  }
  JobInfoSetRunner(nullptr);
}

int StopAtOnce(int, PrintRequest*) { return 1; }
int g_percents = 0;
int CountPercents(int, PrintRequest*) {
  ++g_percents;
  return 0;
}

TEST_F(PrintLoopTest, AProgressCallbackGetsNoDialogAndItsStopEndsTheJob) {
  PrintRequest* r = Request(3);
  r->showProgress = 1;
  r->progress = CountPercents;
  bool dialog = false;
  during_ = [&](PrintJob* job, bool printing) {
    if (printing && job->engine->progressWindow) dialog = true;
  };
  g_percents = 0;
  EXPECT_EQ(PmPrint(r), 1);
  EXPECT_FALSE(dialog);
  EXPECT_GE(g_percents, 3);

  calls_.clear();
  PrintRequest* s = Request(3);
  s->showProgress = 1;
  s->progress = StopAtOnce;
  EXPECT_EQ(PmPrint(s), 0);
  EXPECT_EQ(Printed(), (std::vector<int>{1}));
}

// While a job runs only the progress dialog's own messages (and paint and
// timer messages) are dispatched: a message for the owner stays queued.
TEST_F(PrintLoopTest, TheProgressDialogLeavesTheOwnersMessagesQueued) {
  HWND owner = CreateWindowExA(0, "Static", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  PrintRequest* r = Request(2);
  r->parent = owner;
  r->showProgress = 1;
  bool dialog = false, ownerDisabled = false;
  during_ = [&](PrintJob* job, bool printing) {
    if (!printing) return;
    dialog = dialog || (job->engine->progressWindow && IsWindow(job->engine->progressWindow));
    ownerDisabled = ownerDisabled || !IsWindowEnabled(owner);
    PostMessageA(owner, WM_USER + 7, 0, 0);
    PmShowProgress(job, 50, 1, 0, nullptr, nullptr, nullptr);
  };
  EXPECT_EQ(PmPrint(r), 1);
  EXPECT_TRUE(dialog);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  MSG msg;
  int waiting = 0;
  while (PeekMessageA(&msg, owner, WM_USER + 7, WM_USER + 7, PM_REMOVE)) ++waiting;
  EXPECT_EQ(waiting, 2);
  DestroyWindow(owner);
}

TEST_F(PrintLoopTest, HelpOnTheProgressDialogGoesThroughItsHelpTable) {
  PrintRequest* r = Request(1);
  r->showProgress = 1;
  bool asked = false;
  std::vector<DWORD> ids;
  during_ = [&](PrintJob* job, bool printing) {
    HWND dialog = printing && job->engine ? job->engine->progressWindow : nullptr;
    if (!dialog || asked) return;
    asked = true;
    UserClearHelpRequests();
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = IDCANCEL;
    info.hItemHandle = cancel;
    SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    if (!UserHelpRequests().empty()) ids = UserHelpRequests()[0].ids;
  };
  EXPECT_EQ(PmPrint(r), 1);
  ASSERT_TRUE(asked);
  // The table's pairs: Cancel is among them with the dialog's topic.
  bool cancelTopic = false;
  for (size_t i = 0; i + 1 < ids.size(); i += 2) cancelTopic |= ids[i] == IDCANCEL && ids[i + 1] == 12294;
  EXPECT_TRUE(cancelTopic);
}

TEST_F(PrintLoopTest, CancelOnTheProgressDialogAbortsTheJob) {
  PrintRequest* r = Request(3);
  r->showProgress = 1;
  during_ = [&](PrintJob* job, bool printing) {
    if (printing && job->engine->progressWindow) {
      PostMessageA(job->engine->progressWindow, WM_COMMAND, IDCANCEL, 0);
      PmShowProgress(job, 10, 1, 0, nullptr, nullptr, nullptr);
    }
  };
  EXPECT_EQ(PmPrint(r), 0);
  EXPECT_EQ(Printed(), (std::vector<int>{1}));
  EXPECT_TRUE(PmGetAbortFlag(r));
}

TEST_F(PrintLoopTest, TheProgressBarNeverMovesBack) {
  PrintRequest* r = Request(1);
  PrintJob* job = r->job;
  PrintJobFromRequest(job, r);
  ASSERT_TRUE(PmPrepareJob(job));
  ASSERT_EQ(PmOpenProgress(nullptr, job), 1);
  HWND dialog = job->engine->progressWindow;
  ASSERT_NE(dialog, nullptr);
  auto shown = [&]() { return static_cast<int>(reinterpret_cast<intptr_t>(GetPropA(dialog, "PercentDone"))); };
  PmShowProgress(job, 40, 1, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(shown(), 40);
  PmShowProgress(job, 25, 1, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(shown(), 40);
  PmShowProgress(job, 250, 1, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(shown(), 100);
  char text[64];
  GetDlgItemTextA(dialog, PM_PROGRESS_LINE1, text, sizeof text);
  EXPECT_STREQ(text, "Printing page 1");
  EXPECT_EQ(PmCloseProgress(job), 1);
  EXPECT_EQ(PmCloseProgress(job), 0);
  PmUnprepareJob(job);
}

// The PostScript printer, printing to a file through its driver.
class PrinterRouteTest : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    AddPrinter("Laser PS", "PostScript=1");
    GdiPrinterClearReceived("Laser PS");
  }
  PrintRequest* ToFile(int pages, const char* name) {
    PrintRequest* r = Request(pages, false);
    folder_ = config_.path();
    r->outputFolder = folder_.data();
    names_.push_back(name);
    r->outputFile = names_.back().data();
    r->job->jobOptions |= PJ_JOB_TOFILE;
    return r;
  }
  std::string folder_;
  std::deque<std::string> names_;  // the request points at them
};

TEST_F(PrinterRouteTest, APrinterJobGoesThroughItsDocument) {
  PrintRequest* r = Request(2, false);
  ASSERT_EQ(r->job->jobOptions & PJ_ROUTE_MASK, PJ_ROUTE_PSPRINTER);
  EXPECT_EQ(PmPrint(r), 1);
  std::vector<std::string> log = GdiDocumentLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "start POSTER.DRW - Poster");
  EXPECT_EQ(log.back(), "end");
  std::string bytes = GdiPrinterReceived("Laser PS");
  EXPECT_EQ(bytes.rfind("%%BeginDocument: HalvoJob\r\n", 0), 0u);  // the printer driver writes its own header
  EXPECT_EQ(Count(bytes, " @gs spg @gr\r\n"), 1);
}

TEST_F(PrinterRouteTest, ACancelledPrintToFileLeavesNoPartialFile) {
  PrintRequest* r = ToFile(2, "out.prn");
  std::string path = ConfigFile("out.prn");
  testsupport::WriteFileBytes(path, "partial");
  during_ = [](PrintJob* job, bool printing) {
    if (printing) job->abortFlag = 1;
  };
  EXPECT_EQ(PmPrint(r), 0);
  EXPECT_EQ(GdiDocumentLog().back(), "abort");
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) std::fclose(f);
}

// A file the user chose to replace stays until the job's output opens: a job
// stopped before that leaves it as it was, and one that prints replaces it.
TEST_F(PrinterRouteTest, AFileChosenToReplaceGivesWayOnlyWhenTheOutputOpens) {
  PrintRequest* r = ToFile(1, "keep.prn");
  std::string path = ConfigFile("keep.prn");
  testsupport::WriteFileBytes(path, "old");
  r->job->replaceOutputFile = 1;
  during_ = [](PrintJob* job, bool printing) {
    if (!printing) job->abortFlag = 1;  // in the resource pass, before the document
  };
  EXPECT_EQ(PmPrint(r), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path), "old");

  PrintRequest* again = ToFile(1, "keep.prn");
  again->job->replaceOutputFile = 1;
  during_ = nullptr;
  EXPECT_EQ(PmPrint(again), 1);
  EXPECT_EQ(again->job->replaceOutputFile, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(path), GdiPrinterReceived("Laser PS"));
}

TEST_F(PrinterRouteTest, PrintToFileThroughThePrinterWritesTheFile) {
  PrintRequest* r = ToFile(1, "one.prn");
  EXPECT_EQ(PmPrint(r), 1);
  std::string text = testsupport::ReadFileBytes(ConfigFile("one.prn"));
  EXPECT_EQ(text, GdiPrinterReceived("Laser PS"));
  EXPECT_NE(text.find("%%EndDocument"), std::string::npos);
}

// The print-file route deletes nothing, even when the job is cancelled.
TEST_F(PrintLoopTest, TheFileRouteKeepsItsFileWhenCancelled) {
  PrintRequest* r = Request(2);
  during_ = [](PrintJob* job, bool printing) {
    if (printing) job->abortFlag = 1;
  };
  EXPECT_EQ(PmPrint(r), 0);
  FILE* f = std::fopen(file_->path().c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (f) std::fclose(f);
}

// More than four pages to the printer: the suite's progress window runs the
// resource pass, and Cancel there ends the job before its document starts.
TEST_F(PrinterRouteTest, CancellingTheResourcePassStartsNoDocument) {
  HWND owner = CreateWindowExA(0, "Static", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  PrintRequest* r = Request(6, false);
  r->parent = owner;
  bool window = false;
  during_ = [&](PrintJob*, bool printing) {
    if (printing) return;
    HWND progress = PrgGetDialog();
    window = window || progress;
    if (progress) SendMessageA(progress, WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_EQ(PmPrint(r), 0);
  EXPECT_TRUE(window);
  EXPECT_TRUE(Printed().empty());
  EXPECT_TRUE(GdiDocumentLog().empty());
  DestroyWindow(owner);
}

// The GDI printer route with application banding: a printer that gives no
// band (an all-zero rectangle) ends each page without drawing on it.
class GdiRouteTest : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    AddPrinter("Raster", "Driver=RASTER;PostScript=0");
  }
};

TEST_F(GdiRouteTest, PagesAreDrawnOnceEach) {
  PrintRequest* r = Request(2, false);
  ASSERT_EQ(r->job->jobOptions & PJ_ROUTE_MASK, PJ_ROUTE_GDI);
  EXPECT_EQ(PmPrint(r), 1);
  EXPECT_EQ(Printed(), (std::vector<int>{1, 2}));
  std::vector<std::string> log = GdiDocumentLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "page"), 2);
  EXPECT_EQ(log.back(), "end");
}

// A large picture on the GDI printer moves the job's progress while it is
// drawn (about fifty reports a picture), and a stop answered there stops
// the picture and the job.
TEST_F(GdiRouteTest, ALargePictureReportsProgressWhileItIsDrawn) {
  struct Case {
    bool stop;
  };
  for (Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.stop ? "stopped" : "to the end");
    calls_.clear();
    PrintRequest* r = Request(1, false);
    ASSERT_EQ(r->job->jobOptions & PJ_ROUTE_MASK, PJ_ROUTE_GDI);
    r->showProgress = 1;
    static int reports, stopAt;
    reports = 0;
    stopAt = -1;
    r->progress = [](int, PrintRequest*) {
      ++reports;
      return stopAt >= 0 && reports >= stopAt ? 1 : 0;
    };
    int duringPicture = -1;
    during_ = [&](PrintJob* job, bool printing) {
      if (!printing || !job->device) return;
      ImageObject* image = ImgCreate(RASTER_RGB, nullptr, 600, 600, 0, 0);
      ASSERT_NE(image, nullptr);
      const RECT rect{-500000, 500000, 500000, -500000};
      const int before = reports;
      if (c.stop) stopAt = reports + 2;  // the second report inside the picture
      UdxDrawBitmap(static_cast<UdxDeviceHandle*>(job->device), nullptr, image, 3, &rect, nullptr, &rect, 0, 0);
      duringPicture = reports - before;
      ImgRelease(image);
    };
    const int printed = PmPrint(r);
    if (c.stop) {
      EXPECT_EQ(printed, 0);
      EXPECT_GE(duringPicture, 1);
      EXPECT_LE(duringPicture, 3) << "the picture went on after the stop";
    } else {
      EXPECT_EQ(printed, 1);
      EXPECT_GE(duringPicture, 20);
    }
  }
}

// A raster printer of the print server: a page that wants the other
// orientation turns the sheet, and the server gets that page turned.
TEST_F(LoopTest, ASheetThatNeedsTurningReachesTheServersQueueTurned) {
  struct Restore {
    ~Restore() {
      GdiSetSpoolHooks(nullptr);
      GdiSetPrinters({});
    }
  } restore;
  AddPrinter("Colour", "Driver=RASTER;PostScript=0");
  GdiSetPrinters({testsupport::SpooledColourPrinter("Colour")});
  GdiSetSpoolHooks(testsupport::FakeSpool::Hooks());
  testsupport::FakeSpool::Reset();
  PrintRequest* r = Request(3, false);
  ASSERT_EQ(r->job->jobOptions & PJ_ROUTE_MASK, PJ_ROUTE_GDI);
  // Page 2 is a landscape page; the others upright.
  r->orientationCallback = [](int page, void*, int, PrintRequest*) { return page == 2 ? 1 : 0; };
  std::vector<int> widths;
  during_ = [&](PrintJob* job, bool printing) {
    if (printing) widths.push_back(job->physicalWidth);
  };
  EXPECT_EQ(PmPrint(r), 1);
  const std::vector<GdiPageImage>& pages = testsupport::FakeSpool::Current().pages;
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_LT(pages[0].width, pages[0].height);
  EXPECT_GT(pages[1].width, pages[1].height);
  EXPECT_EQ(pages[1].width, pages[0].height);
  EXPECT_LT(pages[2].width, pages[2].height);
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_GT(widths[1], widths[0]) << "the job drew page 2 on the turned paper";
}

TEST_F(GdiRouteTest, AnAllZeroBandEndsThePage) {
  PmSetIniInt(12519, 1);
  PrintRequest* r = Request(2, false);
  EXPECT_EQ(PmPrint(r), 1);
  EXPECT_TRUE(Printed().empty());
  std::vector<std::string> log = GdiDocumentLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "page"), 2);
}

// A page wider than the printable area, without overlap, tiles into
// ceil((page - printable) / printable) + 1 columns on the GDI route too.
TEST_F(GdiRouteTest, AWidePageIsPrintedOnTiles) {
  PrintRequest* r = Request(1, false);
  PrintJob* job = r->job;
  ASSERT_GT(job->printableWidth, 0);
  int w = job->printableWidth * 5 / 2, h = job->printableHeight / 2;
  r->pageRect = PsRect{-w / 2, h / 2, w - w / 2, h / 2 - h};
  job->layoutOptions |= PJ_LAY_TILING;
  job->tileOverlap = 0;
  EXPECT_EQ(PmPrint(r), 1);
  EXPECT_EQ(job->tilesAcross, 3);
  EXPECT_EQ(job->tileCount, 3);
  EXPECT_EQ(Printed(), (std::vector<int>{1, 1, 1}));
}

// Crop marks go to a PostScript printer but never into the print file.
TEST_F(PrintLoopTest, ThePrintFileGetsNoPrintersMarks) {
  PrintRequest* r = Request(1);
  EXPECT_EQ(PmPrint(r), 1);
  std::string plain = FileText();
  PrintRequest* s = Request(1);
  s->job->layoutOptions |= 0x8000;
  EXPECT_EQ(PmPrint(s), 1);
  EXPECT_EQ(FileText(), plain);

  GdiPrinterClearReceived("Laser PS");
  PrintRequest* t = Request(1, false);
  EXPECT_EQ(PmPrint(t), 1);
  int without = Count(GdiPrinterReceived("Laser PS"), "@crop");
  GdiPrinterClearReceived("Laser PS");
  PrintRequest* u = Request(1, false);
  u->job->layoutOptions |= 0x8000;
  EXPECT_EQ(PmPrint(u), 1);
  EXPECT_GT(Count(GdiPrinterReceived("Laser PS"), "@crop"), without);
}

// Print from preview: a prepared job prints exactly its current sheet and
// keeps what it was prepared with.
TEST_F(PrintLoopTest, APreparedJobPrintsOneSheetAndKeepsItsEngine) {
  PrintRequest* r = Request(3);
  PrintJob* job = r->job;
  PrintJobFromRequest(job, r);
  ASSERT_TRUE(PmPrepareJob(job));
  PmBuildPageList(job);
  ASSERT_EQ(job->pageListCount, 3);
  job->pageEntries = static_cast<PageEntry*>(std::calloc(3, sizeof(PageEntry)));
  for (int i = 0; i < 3; ++i) {
    job->pageEntries[i].pageNumber = i + 1;
    job->pageEntries[i].bounds = job->pageRect;
  }
  PmRebuildLayout(job);
  job->prepared = 1;
  PsEngineState* engine = job->engine;
  EXPECT_EQ(PmPrint(r), 1);
  EXPECT_EQ(Printed().size(), 1u);
  EXPECT_EQ(job->engine, engine);
  EXPECT_NE(job->layout, nullptr);
  job->prepared = 0;
  PmReleaseResources(job);
  PmUnprepareJob(job);
}

}  // namespace

// A filter's print request through the host's print slot, connected as the
// program's start-up connects it: the loop prints it and answers its
// outcome; unconnected, the slot prints nothing.
TEST_F(PrintLoopTest, TheFilterHostsPrintSlotRunsTheLoop) {
  ASSERT_EQ(flt::BuildHostTables(), 1);
  typedef int32_t (*Slot)(void* request);
  Slot slot = reinterpret_cast<Slot>(FltGetHostTable()->slot[32]);
  ASSERT_NE(slot, nullptr);
  PrintRequest* unconnected = Request(2);
  EXPECT_EQ(slot(unconnected), 0);
  EXPECT_TRUE(Printed().empty());
  gFltServiceHooks.pmPrint = [](void* request) -> int32_t { return PmPrint(static_cast<PrintRequest*>(request)); };
  PrintRequest* r = Request(2);
  EXPECT_EQ(slot(r), 1);
  EXPECT_EQ(Printed(), (std::vector<int>{1, 2}));
  PrintRequest* cancelled = Request(2);
  during_ = [](PrintJob* job, bool printing) {
    if (printing) job->abortFlag = 1;
  };
  EXPECT_EQ(slot(cancelled), 0);
  gFltServiceHooks = FltServiceHooks{};
}

namespace {

// The colour effect a page is drawn under: pushed as the job's options (or
// the grey decision) say, and taken off again, so the device holds no tint
// after the pop, whatever the push did.
TEST(PrintColourEffect, ThePopTakesOffWhatThePushPutOn) {
  // A back end without tints of its own: the handle puts a tint filter in
  // front of it.
  struct NoTints : UdxDevice {
    int32_t QueryCapability(int32_t, const void*) override { return 0; }
  };
  struct Case {
    uint32_t outputOptions;
    int grey;
    bool tinted;
  };
  const Case cases[] = {
      {0, 0, false},
      {0, 1, true},
      {0x8000, 0, true},
      {0x10000, 0, true},
  };
  for (const Case& c : cases) {
    UdxDeviceHandle device;
    device.SetNext(new NoTints());
    PrintJob job{};
    job.outputOptions = c.outputOptions;
    PmPushColourEffect(&job, &device, c.grey);
    EXPECT_EQ(device.FindTintFilter() != nullptr, c.tinted) << std::hex << c.outputOptions << " " << c.grey;
    PmPopColourEffect(&job, &device);
    EXPECT_EQ(device.FindTintFilter(), nullptr) << std::hex << c.outputOptions << " " << c.grey;
  }
}

}  // namespace
