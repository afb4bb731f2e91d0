// A PostScript job ready to write: the print-manager test start, the
// engine's procedure set and library in the configuration's folders, and
// a job with its engine state on the print-file route (or the route of a
// PostScript printer of the table).
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "printman/psemit.h"
#include "printman/reslist.h"
#include "psengine/psframe.h"
#include "psengine/pspage.h"
#include "psengine/psproclib.h"
#include "tests/printman/pmfix.h"

class PsTest : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    if (HasFatalFailure()) return;
    char folder[260];
    CfgGetDataDir(folder, sizeof folder);
    data_ = folder;
    CfgGetCustomDir(folder, sizeof folder);
    custom_ = folder;
    InstallProlog(testsupport::ReadFileBytes(SourceFile("halvops.pro")));
    testsupport::WriteFileBytes(custom_ + "halvops.lib",
                                testsupport::ReadFileBytes(SourceFile("halvops.lib")));
    PsSetDateForTests("Wed Dec 16 12:00:00 2026");
    PsProcLibResetForTests();
  }
  void TearDown() override {
    if (job_) {
      PsUnlockDocumentLists(job_);
      PrintJobDestroy(job_);
    }
    job_ = nullptr;
    if (ic_) DeleteDC(ic_);
    PsSetDateForTests(nullptr);
    PsProcLibResetForTests();
    PrintTest::TearDown();
  }

  // The data files lie beside the test binary, in its working folder.
  static std::string SourceFile(const std::string& name) { return name; }
  void InstallProlog(const std::string& text) { testsupport::WriteFileBytes(data_ + "halvops.pro", text); }

  // A letter page (612 x 792 points) on a letter sheet, printed into a file.
  PrintJob* FileJob() {
    job_ = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
    PrintJobInit(job_);
    job_->jobOptions = (job_->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSFILE;
    file_ = std::make_unique<PrintFile>(ConfigFile("job.ps"));
    job_->output = file_->handle();
    Letter(job_);
    std::strcpy(job_->title, "Poster");
    std::strcpy(job_->outputFileName, "C:\\work\\poster.prn");
    PrintJobCreateEngine(job_);
    PsLockDocumentLists(job_);
    return job_;
  }
  // The same on a PostScript printer of the table, through its pass-through.
  PrintJob* PrinterJob() {
    AddPrinter("Laser PS", "PostScript=1;DpiX=300");
    job_ = PrintJobCreate();
    ic_ = CreateICA("PSCRIPT", "Laser PS", "LPT1:", nullptr);
    job_->output = ic_;
    Letter(job_);
    std::strcpy(job_->title, "Poster");
    PrintJobCreateEngine(job_);
    PsLockDocumentLists(job_);
    GdiPrinterClearReceived("Laser PS");
    return job_;
  }
  static void Letter(PrintJob* job) {
    job->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
    job->pageBounds = job->pageRect;
    job->physicalWidth = 2159000;
    job->physicalHeight = 2794000;
    job->printableWidth = 2159000 - 50800;
    job->printableHeight = 2794000 - 50800;
  }
  std::string Output() {
    if (file_) return file_->Text();
    return GdiPrinterReceived("Laser PS");
  }
  // Separations with the four process plates printing.
  void Separate(PrintJob* job) {
    job->jobOptions |= PJ_JOB_SEPARATIONS;
    PlateList* plates = job->engine->plates;
    for (int i = 0; i < 4; ++i) plates->plates[i].flags = PLATE_PRINT | PLATE_SELECTED;
  }

  // A whole job: the frame, then one plate per printing plate (or one
  // composite plate), each with the body, the page eject between plates
  // and the plate end, then the trailer.
  void WriteJob(PrintJob* job, const std::string& body, int pages = 1) {
    ASSERT_TRUE(PsBeginJob(job));
    bool seps = job->jobOptions & PJ_JOB_SEPARATIONS;
    int plates = 0;
    if (seps)
      for (int i = 0; i < job->engine->plates->count; ++i)
        if (job->engine->plates->plates[i].flags & PLATE_PRINT) ++plates;
    if (!seps) plates = 1;
    for (int page = 0; page < pages; ++page) {
      job->sheetsStarted++;
      ASSERT_TRUE(PsBeginPage(job));
      int done = 0;
      for (int i = 0; i < (seps ? job->engine->plates->count : 1); ++i) {
        if (seps && !(job->engine->plates->plates[i].flags & PLATE_PRINT)) continue;
        job->engine->plateColour = job->engine->plates->plates[i].colour;
        job->platesStarted++;
        PsResetPlateState(job);
        PsBeginPlate(job);
        PsBeginTile(job, 0, nullptr);
        PsEmitRaw(job, body.data(), static_cast<int>(body.size()));  // bodies may pass one line's limit
        PsEndTile(job, 0);
        ++done;
        if (!(page == pages - 1 && done == plates)) PsEmit(job, " @gs spg @gr\r\n");
        PsEndPlate(job);
      }
    }
    ASSERT_TRUE(PsEndJob(job));
  }

  std::string data_, custom_;
  PrintJob* job_ = nullptr;
  HDC ic_ = nullptr;
  std::unique_ptr<PrintFile> file_;
};

// Lines of a job's output (the engine ends its lines in CR LF, the
// procedure set in LF).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// Ghostscript's 72-dpi rendering of a file on a letter page through
// "pgmraw" (a byte a pixel) or "ppmraw" (three), rows top first; empty
// when it fails.  errors gets what it printed, and its exit status when
// that is not 0.
inline std::string GsRender(const std::string& ps, const std::string& device, const std::string& out,
                            std::string* errors) {
  const std::string err = out + ".err";
  const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=" + device +
                          " -r72 -sPAPERSIZE=letter -sOutputFile=" + out + " " + ps + " > " + err + " 2>&1";
  const int rc = std::system(cmd.c_str());
  *errors = testsupport::ReadFileBytes(err);
  if (rc != 0) *errors += " (exit " + std::to_string(rc) + ")";
  const size_t bytes = (device == "ppmraw" ? 3u : 1u) * 612 * 792;
  std::string data = testsupport::ReadFileBytes(out);
  return rc == 0 && data.size() >= bytes ? data.substr(data.size() - bytes) : std::string();
}

inline int Find(const std::vector<std::string>& lines, const std::string& line, int from = 0) {
  for (int i = from; i < (int)lines.size(); ++i)
    if (lines[i] == line) return i;
  return -1;
}
