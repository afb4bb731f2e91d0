// Progress, message box, tiling and current plate.
#include "printman/pmprogress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/user/winuser.h"
#include "suite/runtime/waitcur.h"
#include "udxutils/udxdevice.h"

namespace {

// Turns the objects a job has drawn into a percent, cuts its page into tiles and tells which plate
// is current. PmComputeProgressTotal estimates the work and clears the counters in the job's
// ProgressTexts record, which is allocated on first use and may be null when memory runs out.
// PmUpdateProgress and PmProgressObjectDone then add to unitsDone and go through Report, which
// hands the percent to the request's callback or to PmShowProgress. The total has to be computed
// first, as a total of 0 is reported as 0 percent.
ProgressTexts* Progress(PrintJob* job) {
  if (!job->progress) job->progress = static_cast<ProgressTexts*>(std::calloc(1, sizeof(ProgressTexts)));
  return job->progress;
}

int Report(PrintJob* job) {
  ProgressTexts* p = Progress(job);
  if (!p) return 0;
  // The product is taken in 64 bits because unitsDone times 100 can exceed an int; 150 of 600
  // units give 25.
  int percent = p->totalUnits > 0 ? static_cast<int>(static_cast<long long>(p->unitsDone) * 100 / p->totalUnits) : 0;
  int cap = (job->deviceFlags & PJ_DEV_BANDING) ? 99 : 100;
  if (percent > cap) percent = cap;
  if (job->request && job->request->progress) return job->request->progress(percent, job->request);
  // PmShowProgress answers 1 to go on, while Report answers nonzero to stop, so the result is
  // turned round. A callback's answer is passed on as it is.
  return PmShowProgress(job, percent, job->engine ? job->engine->currentPage : 0, 0, nullptr, nullptr, nullptr) ? 0 : 1;
}

}  // namespace

void PmComputeProgressTotal(PrintJob* job) {
  if (!job) return;
  ProgressTexts* p = Progress(job);
  if (!p) return;
  p->lastPage = 0;
  // No process plate or composite has this number, so the first PmShowProgress writes the plate
  // line.
  p->lastPlate = 999;
  p->unitsDone = 0;
  p->lastObjectCount = 0;
  p->lastTile = p->lastBand = 0;
  long long total = 0;
  if (job->pageEntries)
    for (int i = 0; i < job->pageListCount; ++i) total += job->pageEntries[i].objectCount;
  uint32_t route = job->jobOptions & PJ_ROUTE_MASK;
  // A resource weighs as much as 49 objects on these two routes. With 100 objects, 2 resources and
  // 4 plates the total is (100 + 98) * 4 = 792.
  if (route == PJ_ROUTE_GDI || route == PJ_ROUTE_PSPRINTER) total += 49LL * job->resourceCount;
  if (job->jobOptions & PJ_JOB_SEPARATIONS) total *= job->platesToPrint;
  if (job->nupRepeat) total *= static_cast<long long>(job->rows) * job->columns;
  if (route == PJ_ROUTE_GDI && !(job->deviceFlags & PJ_DEV_COPIES)) total *= job->copies;
  p->totalUnits = static_cast<int32_t>(std::min<long long>(total, 0x7FFFFFFF));
}

int PmUpdateProgress(PrintJob* job) {
  if (!job) {
    RtWaitCursorStep();
    return 0;
  }
  ProgressTexts* p = Progress(job);
  if (!p) return 0;
  // Without a device nothing is added, but Report still runs, so the dialog keeps handling
  // messages.
  int count = job->device ? static_cast<UdxDevice*>(job->device)->GetObjectCount() : p->lastObjectCount;
  if (count != p->lastObjectCount) {
    // A fall in the count adds too: from 5 to 8 adds 3, from 8 to 6 adds 2.
    p->unitsDone += std::abs(count - p->lastObjectCount);
    p->lastObjectCount = count;
  }
  return Report(job);
}

int PmProgressObjectDone(PrintJob* job) {
  if (!job || !job->device || job->deviceType == 1 || job->deviceType == 20) return 0;
  ProgressTexts* p = Progress(job);
  if (!p) return 0;
  p->unitsDone += 1;
  return Report(job);
}

int PmProgressStep(PrintRequest* request) { return request ? PmUpdateProgress(request->job) : 0; }

int PmMessageBox(PrintJob* job, const char* text, UINT type) {
  return MessageBoxA(nullptr, text ? text : "", job ? job->title : "", type | MB_TASKMODAL);
}

BOOL PmComputeTiles(PrintJob* job, double scale) {
  if (!job) return FALSE;
  // A count not yet set is taken as 1, so a first result of one tile is not reported as a change.
  int previous = job->tileCount < 1 ? 1 : job->tileCount;
  // With a margin this wide, physical width less overlap would be no smaller than the printable
  // width, so the overlap would not narrow the tile.
  if (job->physicalWidth - job->printableWidth >= job->tileOverlap) job->tileOverlap = 0;
  // An overlap may not eat more than half of the printable size, or tiles
  // would shrink to nothing (and their count beyond any use).
  int limit = std::min(job->printableWidth, job->printableHeight) / 2;
  if (job->tileOverlap > limit) job->tileOverlap = limit > 0 ? limit : 0;
  if (job->layoutOptions & PJ_LAY_TILING) {
    int overlap = job->tileOverlap;
    job->tileWidth = overlap ? job->physicalWidth - overlap : job->printableWidth;
    job->tileHeight = overlap ? job->physicalHeight - overlap : job->printableHeight;
    if (job->tileWidth > job->printableWidth) job->tileWidth = job->printableWidth;
    if (job->tileHeight > job->printableHeight) job->tileHeight = job->printableHeight;
    double w = std::abs(static_cast<double>(job->pageBounds.right) - job->pageBounds.left);
    double h = std::abs(static_cast<double>(job->pageBounds.top) - job->pageBounds.bottom);
    if (scale != 1.0) {
      w *= scale;
      h *= scale;
    }
    long long across, down;
    if (job->tileWidth <= 0 || job->tileHeight <= 0) {
      across = down = 1;
    } else {
      if (job->printableWidth >= w) {
        job->tileWidth = job->printableWidth;
        across = 1;
      } else {
        // The first tile covers a full printable width and each further one adds tileWidth,
        // rounded up. For a width of 5000, printable 2000 and tileWidth 1800, 4799 / 1800 gives 2,
        // plus 1 is 3 tiles.
        across = static_cast<long long>((w - job->printableWidth + job->tileWidth - 1) / job->tileWidth) + 1;
      }
      if (job->printableHeight >= h) {
        job->tileHeight = job->printableHeight;
        down = 1;
      } else {
        down = static_cast<long long>((h - job->printableHeight + job->tileHeight - 1) / job->tileHeight) + 1;
      }
    }
    long long count = across * down;
    job->tilesAcross = static_cast<int32_t>(std::min<long long>(across, 0x7FFFFFFF));
    job->tileCount = static_cast<int32_t>(std::min<long long>(count, 0x7FFFFFFF));
  } else {
    job->tileWidth = std::min(job->printableWidth, 457200000);
    job->tileHeight = std::min(job->printableHeight, 457200000);
    job->tilesAcross = 1;
    job->tileCount = 1;
  }
  return job->tileCount != previous;
}

int PsGetCurrentPlate(const PrintJob* job, const PsEngineState* engine) {
  if (!job || !(job->jobOptions & PJ_JOB_SEPARATIONS) || !engine) return 5;
  const ColourRecord& c = engine->plateColour;
  // Tested first because c[0] is an ink number on a spot plate, and ink 100 would pass for cyan.
  if (c.model == CLR_MODEL_SPOT) return 4;
  if (c.c[0] == 100) return 0;
  if (c.c[1] == 100) return 1;
  if (c.c[2] == 100) return 2;
  return 3;
}
