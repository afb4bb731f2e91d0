// The print entry with the dialog: the request's job is prepared on a
// duplicate, the print dialog edits the duplicate, and only its OK makes the
// request's job that duplicate, prepared, for PmPrint to print.
#include <algorithm>
#include <cstdlib>

#include "printman/loop/pmprint.h"
#include "printman/pmpages.h"
#include "printman/pmstyle.h"
#include "platform/user/winuser.h"
#include "printman/ui/printui.h"

int PmRunPrintDialog(PrintRequest* request) {
  if (!request || !request->job) return 0;
  PrintJob* job = request->job;
  PrintJobFromRequest(job, request);
  PrintJob* dup = PrintJobDuplicate(job);
  if (!dup) return 0;
  // A label layout prints its rows and columns of labels.
  PmConvertLabelLayout(dup, request);
  if (!PmPrepareJob(dup)) {
    PrintJobDestroy(dup);
    return 0;
  }
  // The document's pages, each with its entry, for the dialog's list and
  // the resource pass of its Options.
  PmBuildPageList(dup);
  std::free(dup->pageEntries);
  dup->pageEntries = static_cast<PageEntry*>(
      std::calloc(static_cast<size_t>(std::max(dup->pageListCount, 1)), sizeof(PageEntry)));
  if (!dup->pageEntries) {
    PmUnprepareJob(dup);
    PrintJobDestroy(dup);
    return 0;
  }
  for (int i = 0; i < dup->pageListCount; ++i)
    dup->pageEntries[i].pageNumber = dup->pageList ? dup->pageList[i] : dup->firstPage + i;
  job->abortFlag = 0;
  PmCheckOrientation(dup);
  PrintStyleEnsureCurrent(dup);
  if (request->requestFlags & 0x100) dup->layoutOptions |= PJ_LAY_FIT;
  int result = 0;
  if (PrintDialogRun(request->parent, dup) == IDOK) {
    PrintRequestFromJob(request, dup);
    PrintJobCopy(job, dup);
    job->prepared = 1;
    result = 1;
  } else {
    PmReleaseResources(dup);
    PmUnprepareJob(dup);
  }
  PrintJobDestroy(dup);
  return result;
}
