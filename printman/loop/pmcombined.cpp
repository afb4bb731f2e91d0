// Manual duplex in the print loop and the combined print file.
#include "printman/loop/pmcombined.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/savefile.h"
#include "platform/kernel/spawn.h"
#include "platform/mmio/mmio.h"
#include "platform/user/winuser.h"
#include "printman/loop/pmprint.h"
#include "printman/loop/pmroute.h"
#include "printman/pmlayout.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"

namespace {

// Prints two-sided layouts on a one-sided printer by pausing between two passes, and gathers the
// parts of a print job in one file. The test sheet and the blank sheet are documents of their own
// on a separate device context, so the running job is ended before each and started again after
// it. Callers of the duplex functions therefore get the job back in the started state, also after
// a cancel, and can end it as usual. The combined file grows by one part per call and takes the
// name of the normal print file after the last.
bool PsPrinter(const PrintJob* job) { return PmRoute(job) == PM_ROUTE_PSPRINTER; }
HWND Owner(const PrintJob* job) { return job->engine ? job->engine->progressWindow : nullptr; }

// Anything but OK counts as a refusal, including a box that could not be shown.
int Ask(PrintJob* job, UINT text) {
  return MessageBoxA(Owner(job), RtLoadString(text), RtLoadString(13016), MB_OKCANCEL) == IDOK;
}

// One page on its own document of the printer.
template <typename Draw>
int OneSheet(PrintJob* job, int copies, bool portrait, Draw draw) {
  // The job's own device mode is changed for this sheet and put back below, so later documents
  // keep their copies and orientation. The drawing function receives the saved orientation because
  // the mode may already say portrait.
  DEVMODEA* mode = job->deviceMode;
  short savedCopies = mode ? mode->dmCopies : 0, savedOrientation = mode ? mode->dmOrientation : 0;
  if (mode) {
    mode->dmCopies = static_cast<short>(copies);
    if (portrait) mode->dmOrientation = 1;
  }
  HDC dc = CreateDCA(job->driverName, job->printerName, nullptr, mode);
  int ok = 0;
  if (dc) {
    DOCINFOA info{20, "", nullptr, nullptr, 0};
    if (StartDocA(dc, &info) > 0) {
      StartPage(dc);
      draw(dc, savedOrientation);
      EndPage(dc);
      ok = EndDoc(dc) > 0;
    }
    DeleteDC(dc);
  }
  if (mode) {
    mode->dmCopies = savedCopies;
    mode->dmOrientation = savedOrientation;
  }
  return ok;
}

void Restart(PrintJob* job) {
  PmJobStart(nullptr, job);
  if (PsPrinter(job)) PsCancelJob(job, job->engine);
}

}  // namespace

int PmRunPrintWizard(const PrintJob* job) {
  if (!job || !job->printerName) return -1;
  char folder[101];
  if (!CfgGetProgramsDir(folder, sizeof folder)) return -1;
  std::string program = folder;
  // The separator is added only when the folder does not end in one.
  if (!program.empty() && program.back() != '/') program += '/';
  program += PM_WIZARD_PROGRAM;
  return KrnRunProgramAndWait(program.c_str(), job->printerName);
}

int PmPrintDuplexTestSheet(PrintJob* job, const PmDuplexDigits* digits) {
  if (!job || !digits) return 0;
  return OneSheet(job, 1, true, [&](HDC dc, short orientation) {
    SetMapMode(dc, MM_ANISOTROPIC);
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    // The arrow points down for landscape with d[4] zero, and for any other orientation with d[4]
    // set; the sheet itself is portrait in both cases.
    bool down = (orientation == 2) == (digits->d[4] == 0);
    PmDrawDuplexArrow(dc, w / 3, h / 3, w - w / 3, h - h / 3, down);
    // A pen must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
    char lines[3][61];
    std::snprintf(lines[0], 61, "%.60s", RtLoadString(12935));
    std::snprintf(lines[1], 21, "%.20s", RtLoadString(digits->d[5] ? 12936 : 12937));
    std::snprintf(lines[2], 51, "%.50s", RtLoadString(12934));
    SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int y = h;
    // The lines are stacked from the bottom edge upwards, so lines[0] ends up lowest.
    for (int i = 0; i < 3; ++i, y -= tm.tmHeight) TextOutA(dc, w / 2, y, lines[i], static_cast<int>(std::strlen(lines[i])));
  });
}

int PmPrintBlankSheet(PrintJob* job) {
  if (!job) return 0;
  return OneSheet(job, 1, false, [&](HDC dc, short) {
    SetTextAlign(dc, TA_BOTTOM);
    // Four spaces leave no mark but give the page some output.
    TextOutA(dc, 0, GetDeviceCaps(dc, VERTRES), "    ", 4);
  });
}

int PmDuplexPause(const PmDuplexDigits* d, PrintJob* job) {
  // d[3] sets when the test sheet is printed: zero means here at the pause, nonzero means before
  // the first pass.
  if (d->d[3] == 0) {
    PmJobEnd(job);
    PmPrintDuplexTestSheet(job, d);
    Restart(job);
  }
  PmJobEnd(job);
  // The first pass is closed as a document before the question. On a cancel the job is still
  // started again, because the caller goes on to end it.
  if (!Ask(job, 12944)) {
    PmJobStart(nullptr, job);
    return 0;
  }
  PmJobStart(nullptr, job);
  if (d->d[6]) {
    if (PsPrinter(job)) PsCancelJob(job, job->engine);
    PmJobEnd(job);
    PmPrintBlankSheet(job);
    PmJobStart(nullptr, job);
  }
  return 1;
}

int PmPrintSheetsDuplex(PrintJob* job) {
  PmDuplexDigits d{};
  // Without settings the wizard runs once and the settings are read again. The job is running
  // again by then, so -1 lets the caller print straight on in plain order.
  if (!PmReadDuplexSettings(job, &d)) {
    if (PsPrinter(job)) PsCancelJob(job, job->engine);
    PmJobEnd(job);
    PmRunPrintWizard(job);
    PmJobStart(nullptr, job);
    if (!PmReadDuplexSettings(job, &d)) return -1;
  }
  // A cancel answers 1 and not -1, since a negative result would make the caller print all sheets
  // after all.
  if (!Ask(job, 13017)) return 1;
  PrintLayout* layout = static_cast<PrintLayout*>(job->layout);
  PrintLayoutStartDuplex(layout, &d);
  if (d.d[3]) {
    if (PsPrinter(job)) PsCancelJob(job, job->engine);
    job->abortFlag = 0;
    PmJobEnd(job);
    PmPrintDuplexTestSheet(job, &d);
    PmJobStart(nullptr, job);
  }
  int firstSide = layout->side;
  bool paused = false;
  int result = 1;
  while (result && PrintLayoutNextSheetDuplex(layout, job->layoutPass, &d)) {
    // The pause comes once, before the first sheet whose side differs from the starting side.
    if (!paused && layout->side != firstSide) {
      paused = true;
      if (!PmDuplexPause(&d, job)) break;
    }
    result = PmPrintSheet(job);
  }
  // d[6] zero puts the blank sheet after the last pass; nonzero puts it at the pause.
  if (!d.d[6]) {
    PmJobEnd(job);
    PmPrintBlankSheet(job);
    Restart(job);
  }
  return result;
}

int PmPrintCombined(PrintRequest* request) {
  if (!request || !request->job) return 0;
  int first = request->firstPart, last = request->lastPart;
  int printed = PmPrint(request);
  PrintJob* job = request->job;
  if (!(job->jobOptions & PJ_JOB_TOFILE)) return printed;
  if (!printed) return 0;
  char printFile[600], combined[600];
  PmJobPrintFile(job, printFile, sizeof printFile);
  // A folder "out" gives "out/multi.prn", "out/" gives the same, and an empty folder gives
  // "multi.prn".
  std::snprintf(combined, sizeof combined, "%s%s%s", job->outputFolder,
                job->outputFolder[0] && job->outputFolder[std::strlen(job->outputFolder) - 1] != '/' ? "/" : "",
                "multi.prn");
  bool psPrinter = (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSPRINTER;
  if (psPrinter && !(job->jobOptions & PJ_JOB_STRIP_EOJ)) PmStripEndOfJobFile(job, printFile);
  if (first) {
    // The first part creates the file empty, so nothing of an earlier run stays in front.
    HMMIO f = mmioOpenA(combined, nullptr, MMIO_CREATE | MMIO_READWRITE);
    if (!f) return 0;
    mmioClose(f, 0);
  }
  int ok = 0;
  HMMIO source = mmioOpenA(printFile, nullptr, MMIO_READ);
  HMMIO target = source ? mmioOpenA(combined, nullptr, MMIO_READWRITE) : nullptr;
  if (source && target) {
    LONG size = mmioSeek(source, 0, SEEK_END);
    mmioSeek(source, 0, SEEK_SET);
    mmioSeek(target, 0, SEEK_END);
    ok = size >= 0;
    char buffer[8192];
    // Copies in blocks of at most 8192 bytes: 20000 bytes go as 8192, 8192 and 3616. An empty part
    // succeeds without a pass through the loop.
    for (LONG left = size; ok && left > 0;) {
      LONG n = left < static_cast<LONG>(sizeof buffer) ? left : static_cast<LONG>(sizeof buffer);
      ok = mmioRead(source, buffer, n) == n && mmioWrite(target, buffer, n) == n;
      left -= n;
    }
    // The byte 4 ends a PostScript job. It is stripped from each part above and written once after
    // the last, so that the printer does not stop between parts.
    if (ok && last && psPrinter && !(job->jobOptions & PJ_JOB_STRIP_EOJ)) ok = mmioWrite(target, "\x04", 1) == 1;
  }
  // The target's close counts towards success, since buffered data may be written only then.
  if (target) ok = mmioClose(target, 0) == 0 && ok;
  if (source) mmioClose(source, 0);
  if (!ok) return 0;
  // The part is removed only once it is in the combined file; this also frees its name for the
  // rename after the last part.
  std::remove(kernel::HostPath(printFile).c_str());
  if (last) return std::rename(kernel::HostPath(combined).c_str(), kernel::HostPath(printFile).c_str()) == 0;
  return 1;
}
