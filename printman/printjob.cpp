// Print job and print request: creation, defaults, copies and mirroring.
#include "printman/printjob.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/globalmem.h"
#include "printman/jobinfoopts.h"
#include "printman/pmimpose.h"
#include "printman/pmini.h"
#include "printman/pmlayout.h"
#include "printman/reslist.h"

namespace {

// Process-wide hooks for copying and freeing a job's opaque previewState block. PmFreePreviewState
// and PrintJobCopy both consult them; with empty hooks the block is released with free() and a
// copied job gets no preview state.
PmPreviewStateOps g_previewOps{};

// Returns a malloc'ed byte copy that the caller must free. A null source, a zero size and a failed
// allocation give the same null result, so callers cannot tell "nothing to copy" from "out of
// memory".
void* Duplicate(const void* source, size_t size) {
  if (!source || !size) return nullptr;
  void* copy = std::malloc(size);
  if (copy) std::memcpy(copy, source, size);
  return copy;
}

// A DEVMODE is followed in memory by the driver's private bytes, so its full length is the sum of
// both fields: dmSize 156 with dmDriverExtra 500 gives 656. Copying sizeof(DEVMODEA) alone would
// lose the driver's part.
size_t DevModeBytes(const DEVMODEA* mode) { return mode ? mode->dmSize + mode->dmDriverExtra : 0; }

// Releases the plate and font blocks and drops the pointers into them, which are dangling once the
// handles are freed. The name list is not touched here; callers release it separately with
// ResListFreeNames.
void FreeLists(PsEngineState* engine) {
  if (!engine) return;
  if (engine->plateList) HmFree(engine->plateList);
  if (engine->fontList) HmFree(engine->fontList);
  engine->plateList = engine->fontList = 0;
  engine->plates = nullptr;
  engine->fonts = nullptr;
}

// Frees the blocks hanging off the job and nulls their pointers. Only the engine's own memory is
// freed, so its list handles must be released beforehand or they are lost. Despite its name,
// entries decides only whether jobInfo goes too; the page entries are left to the caller in both
// cases.
void FreeOwned(PrintJob* job, bool entries) {
  std::free(job->pageRangeText);
  job->pageRangeText = nullptr;
  std::free(job->deviceMode);
  job->deviceMode = nullptr;
  std::free(job->engine);
  job->engine = nullptr;
  job->deviceParameters = nullptr;
  PmFreePreviewState(job->previewState);
  job->previewState = nullptr;
  std::free(job->pageList);
  job->pageList = nullptr;
  PrintLayoutFree(static_cast<PrintLayout*>(job->layout));
  job->layout = nullptr;
  CustomLayoutFree(job->customLayout);
  job->customLayout = nullptr;
  std::free(job->layoutItem);
  job->layoutItem = nullptr;
  std::free(job->layoutPass);
  job->layoutPass = nullptr;
  if (entries) {
    JobInfoOptionsFree(static_cast<JobInfoOptions*>(job->jobInfo));
    job->jobInfo = nullptr;
  }
}

// Forgets the image handles without freeing them, for entries whose handles still belong to
// another job. Use PmFreePreviewImages where the job owns the images.
void ClearImages(PageEntry& e) {
  for (HANDLE& h : e.compositeImages) h = nullptr;
  for (HANDLE& h : e.plateImages) h = nullptr;
  for (HANDLE& h : e.greyImages) h = nullptr;
}

}  // namespace

// The hooks are copied by value, so the caller's struct need not outlive the call. Passing null
// restores the defaults. Set them before preview states are made, because a block is released
// through whichever hook is current at that time.
void PmSetPreviewStateOps(const PmPreviewStateOps* ops) { g_previewOps = ops ? *ops : PmPreviewStateOps{}; }

void PmFreePreviewState(void* state) {
  if (!state) return;
  if (g_previewOps.release)
    g_previewOps.release(state);
  else
    std::free(state);
}

// A slot can hold either a GDI bitmap or a global memory block, and each needs its own release
// call, so the object type decides. The slot is emptied afterwards, which makes a second call on
// it do nothing.
void PmFreePreviewImage(HANDLE* image) {
  if (!image || !*image) return;
  if (GetObjectType(static_cast<HGDIOBJ>(*image)) == OBJ_BITMAP)
    DeleteObject(static_cast<HGDIOBJ>(*image));
  else
    GlobalFree(*image);
  *image = nullptr;
}

// The loop trusts pageListCount to be the length of pageEntries, so the two must agree when this
// is called.
void PmFreePreviewImages(PrintJob* job) {
  if (!job || !job->pageEntries) return;
  for (int i = 0; i < job->pageListCount; ++i) {
    PageEntry& e = job->pageEntries[i];
    for (HANDLE& h : e.compositeImages) PmFreePreviewImage(&h);
    for (HANDLE& h : e.plateImages) PmFreePreviewImage(&h);
    for (HANDLE& h : e.greyImages) PmFreePreviewImage(&h);
  }
}

// Splits in place: separators become zeros and the three names point into profileLine, so they are
// valid only while that buffer is unchanged. "Office Laser,winspool,LPT1:" gives "Office Laser",
// "winspool" and "LPT1:". Parts that are absent stay null.
void PmSplitProfileLine(PrintJob* job) {
  // Forces a terminator, since strchr and strtok_r below would otherwise run past a completely
  // filled buffer.
  job->profileLine[sizeof job->profileLine - 1] = 0;
  job->printerName = job->driverName = job->portName = nullptr;
  char* line = job->profileLine;
  if (!*line) return;
  job->printerName = line;
  // The printer name ends at the first comma only, so it may contain spaces. The driver and port
  // are split at commas and spaces alike.
  char* comma = std::strchr(line, ',');
  if (!comma) return;
  *comma = 0;
  char* rest = comma + 1;
  char* save = nullptr;
  job->driverName = strtok_r(rest, ", ", &save);
  if (job->driverName) job->portName = strtok_r(nullptr, ", ", &save);
}

// Builds a fresh engine state, first releasing one the job already has. The job's colourContext
// must be set beforehand because the device parameters are initialised with it. If the plate or
// font list cannot be made the result is FALSE, but the new engine stays attached to the job and
// is released with it.
BOOL PrintJobCreateEngine(PrintJob* job) {
  if (!job) return FALSE;
  if (job->engine) {
    FreeLists(job->engine);
    // The name list is the engine's own: a replaced engine takes it along.
    if (job->engine->nameList) ResListFreeNames(job->engine->nameList);
    std::free(job->engine);
  }
  job->engine = static_cast<PsEngineState*>(std::calloc(1, sizeof(PsEngineState)));
  // The old pointer aimed inside the engine just freed, so it is cleared before the allocation
  // result is tested; a failure then leaves no dangling address.
  job->deviceParameters = nullptr;
  if (!job->engine) return FALSE;
  UdxGdiParamsInit(&job->engine->params, nullptr, job->colourContext);
  job->deviceParameters = &job->engine->params;
  job->engine->plateList = ResListCreatePlates();
  job->engine->fontList = ResListCreateFonts();
  job->engine->nameList = ResListCreateNames();
  job->engine->blackOverprintLimit = 95;
  return job->engine->plateList && job->engine->fontList ? TRUE : FALSE;
}

// The zeroed allocation matters: PrintJobInit sets no owned pointers except through the device
// read, and it merges its flags into the option words already there.
PrintJob* PrintJobCreate() {
  PrintJob* job = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
  if (job) PrintJobInit(job);
  return job;
}

// Resets a job to its defaults and reads the printer. It also runs on jobs already in use, so
// option words are edited bit by bit: the route and landscape bits of jobOptions, for example, are
// not cleared here.
void PrintJobInit(PrintJob* job) {
  if (!job) return;
  job->miterAngle = 45000000;
  job->pageListCount = 1;
  job->interactive = 1;
  job->orientationAnswer = 0;
  job->clientA = 0;
  job->firstPage = job->lastPage = 1;
  job->layoutKind = 1;
  job->rows = job->columns = 1;
  job->nupRepeat = 0;
  // A quarter of an inch: 63500 / 254000 = 0.25.
  job->gapX = job->gapY = 63500;
  job->jobOptions = (job->jobOptions | PJ_JOB_INIT) &
                    ~(PJ_JOB_CALLBACK | PJ_JOB_TOFILE | PJ_JOB_STRIP_EOJ | PJ_JOB_COLLATE | PJ_JOB_SEPARATIONS |
                      PJ_JOB_SEPCOLOUR | PJ_JOB_CUSTOMSCREENS);
  job->previewMode = 5;
  job->previewPlate = 100;
  // The masks clear chosen bits and leave the rest as they were: PJ_LAY_JOBINFO (0x4000),
  // PJ_LAY_COLOURIMAGES and PJ_LAY_RESOURCESDONE, among others, survive a second initialisation.
  // The last three bits set below follow the stored user options.
  uint32_t lay = job->layoutOptions;
  lay |= PJ_LAY_PROPORTIONAL;
  lay &= ~0x2Eu;               // 0x2-0x8 and 0x20
  lay &= ~0x1FC0u;             // 0x40-0x1000
  lay &= ~0x2000u;
  lay &= ~0x3F8000u;           // 0x8000-0x200000
  lay = (lay & ~0x800000u) | (PmGetPreviewImages() ? 0x800000u : 0);
  lay = (lay & ~0x4000000u) | (PmGetOption4000000() ? 0x4000000u : 0);
  lay = (lay & ~0x8000000u) | (PmGetOption8000000() ? 0x8000000u : 0);
  job->layoutOptions = lay;
  job->outputOptions = (job->outputOptions & ~(0x40u | PJ_OUT_AUTOSTEPS2)) | (PmGetOutput40() ? 0x40u : 0);
  job->pageOffsetX = job->pageOffsetY = 0;
  job->copies = 1;
  job->scaleX = job->scaleY = 100;
  job->flatness = 100;
  job->clientD = 2;
  job->pathPointLimit = PmGetPathPointLimit();
  // Default screen at 45 degrees (45000000 millionths); frequency 0 leaves the choice to the
  // device.
  job->screen = HalftoneScreen{0, 0, 45000000, 0, 0};
  job->platesToPrint = 1;
  job->maxSpreadWidth = 1763;
  job->spreadTextLimit = 63500;
  job->tilesAcross = 1;
  for (auto& t : job->textArea) t[0] = 0;
  job->printerName = job->driverName = job->portName = nullptr;
  job->profileLine[0] = 0;
  // Must come before the fountain step choice, which depends on deviceFlags. The names and profile
  // line were emptied just above so that no earlier printer is carried into the read.
  PrintJobReadDevice(job, FALSE, FALSE);
  bool ps = (job->deviceFlags & PJ_DEV_POSTSCRIPT) != 0;
  job->fountainSteps = ps ? 128 : 64;
  if ((job->jobOptions & PJ_ROUTE_MASK) != PJ_ROUTE_PSFILE)
    job->outputOptions |= PJ_OUT_LEVEL1CHECKS | PJ_OUT_400;
}

// Order matters: the handles stored inside the engine and the page entries are released before the
// blocks that hold them. The linked request is not freed, and job->output is not closed, so
// whoever opened the output must close it.
void PrintJobDestroy(PrintJob* job) {
  if (!job) return;
  PmFreePreviewImages(job);
  FreeLists(job->engine);
  if (job->pageEntries)
    for (int i = 0; i < job->pageListCount; ++i)
      if (job->pageEntries[i].pagePlates) HmFree(job->pageEntries[i].pagePlates);
  // The resource-name list is the engine's own copy (see PrintJobCopy).
  if (job->engine && job->engine->nameList) ResListFreeNames(job->engine->nameList);
  FreeOwned(job, true);
  if (job->progress) {
    for (char* t : job->progress->texts) std::free(t);
    std::free(job->progress->buffer);
    std::free(job->progress);
  }
  std::free(job->pageEntries);
  std::free(job);
}

// Makes dst an independent copy. dst must be a valid or zeroed job, because its old contents are
// released first; copying a job onto itself would destroy the data to be copied, hence the early
// return. Failed allocations are not reported: the affected pointer is simply null in the copy.
void PrintJobCopy(PrintJob* dst, const PrintJob* src) {
  if (!dst || !src || dst == src) return;
  if (dst->engine) {
    FreeLists(dst->engine);
    if (dst->engine->nameList) ResListFreeNames(dst->engine->nameList);
  }
  PmFreePreviewImages(dst);
  if (dst->pageEntries)
    for (int i = 0; i < dst->pageListCount; ++i)
      if (dst->pageEntries[i].pagePlates) HmFree(dst->pageEntries[i].pagePlates);
  std::free(dst->pageEntries);
  JobInfoOptionsFree(static_cast<JobInfoOptions*>(dst->jobInfo));
  FreeOwned(dst, false);
  // The progress record stays with its own job: dst keeps what it had, and the source's record is
  // not shared.
  ProgressTexts* keptProgress = dst->progress;
  // From here until the pointers are replaced below, dst aliases the source's blocks. An owned
  // pointer newly added to PrintJob needs its own step here, or both jobs would free the same
  // block.
  std::memcpy(dst, src, sizeof *dst);
  dst->progress = keptProgress;
  if (src->pageRangeText) {
    size_t n = std::strlen(src->pageRangeText) + 1;
    dst->pageRangeText = static_cast<char*>(Duplicate(src->pageRangeText, n));
  }
  dst->deviceMode = static_cast<DEVMODEA*>(Duplicate(src->deviceMode, DevModeBytes(src->deviceMode)));
  dst->engine = static_cast<PsEngineState*>(Duplicate(src->engine, sizeof(PsEngineState)));
  dst->deviceParameters = nullptr;
  if (dst->engine) {
    // The copied address would still point into the source's engine, so it is aimed at the params
    // inside the copy.
    dst->deviceParameters = &dst->engine->params;
    dst->engine->plateList = src->engine->plateList ? HmDuplicate(0, src->engine->plateList) : 0;
    dst->engine->fontList = src->engine->fontList ? HmDuplicate(0, src->engine->fontList) : 0;
    // A private copy: releasing the copy's resources must leave the
    // source's list alone.
    dst->engine->nameList = ResListDuplicateNames(src->engine->nameList);
    // These are addresses inside the source's locked blocks. The copy has new handles that it has
    // not locked, so it starts with none.
    dst->engine->plates = nullptr;
    dst->engine->fonts = nullptr;
    dst->engine->names = nullptr;
  }
  // The preview state is copied with its frames; the page images stay
  // with the job that rendered them (the copy renders its own).
  dst->previewState = src->previewState && g_previewOps.copy ? g_previewOps.copy(src->previewState) : nullptr;
  dst->jobInfo = JobInfoOptionsDuplicate(static_cast<const JobInfoOptions*>(src->jobInfo));
  if (src->pageList) dst->pageList = static_cast<int32_t*>(Duplicate(src->pageList, sizeof(int32_t) * src->pageListCount));
  dst->layout = nullptr;
  if (src->layout) {
    PrintLayout* layout = PrintLayoutAlloc();
    // A layout that cannot be copied in full is discarded and the copy is left without one.
    if (layout && PrintLayoutCopy(layout, static_cast<const PrintLayout*>(src->layout))) {
      dst->layout = layout;
    } else {
      PrintLayoutFree(layout);
    }
  }
  dst->customLayout = CustomLayoutDuplicate(src->customLayout);
  dst->layoutItem = static_cast<LayoutItem*>(Duplicate(src->layoutItem, sizeof(LayoutItem)));
  dst->layoutPass = static_cast<LayoutPass*>(Duplicate(src->layoutPass, sizeof(LayoutPass)));
  dst->pageEntries = nullptr;
  if (src->pageEntries && src->pageListCount > 0) {
    dst->pageEntries =
        static_cast<PageEntry*>(Duplicate(src->pageEntries, sizeof(PageEntry) * src->pageListCount));
    // If this allocation failed, pageListCount is still the source's count, so code walking the
    // entries must test pageEntries first, as the release functions do.
    if (dst->pageEntries)
      for (int i = 0; i < src->pageListCount; ++i) {
        dst->pageEntries[i].pagePlates =
            src->pageEntries[i].pagePlates ? HmDuplicate(0, src->pageEntries[i].pagePlates) : 0;
        // Keeping the handles would let PmFreePreviewImages release the same images once for each
        // job.
        ClearImages(dst->pageEntries[i]);
      }
  }
  // The names point into the copy's own profile line.
  auto aim = [&](char* p) -> char* {
    if (!p) return nullptr;
    // Pointers are carried over as offsets. With "Office Laser,winspool,LPT1:" the driver name
    // sits at offset 13, so the copy's points at dst->profileLine + 13. A pointer outside the
    // source's line becomes null.
    ptrdiff_t at = p - src->profileLine;
    return at >= 0 && at < (ptrdiff_t)sizeof src->profileLine ? dst->profileLine + at : nullptr;
  };
  dst->printerName = aim(src->printerName);
  dst->driverName = aim(src->driverName);
  dst->portName = aim(src->portName);
}

// The zeroed block is a valid empty target, so the release steps in PrintJobCopy find nothing to
// free.
PrintJob* PrintJobDuplicate(const PrintJob* src) {
  if (!src) return nullptr;
  PrintJob* job = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
  if (!job) return nullptr;
  PrintJobCopy(job, src);
  return job;
}

// Returns a request already linked to an initialised job and mirroring its defaults, or null with
// nothing left allocated. Release it with PmDestroyRequest.
PrintRequest* PmCreateRequest() {
  PrintRequest* request = static_cast<PrintRequest*>(std::calloc(1, sizeof(PrintRequest)));
  if (!request) return nullptr;
  request->job = PrintJobCreate();
  if (!request->job) {
    std::free(request);
    return nullptr;
  }
  PrintRequestInit(request);
  return request;
}

// Frees the request and its job. The text pointers such as title and outputFile refer to the
// client's buffers and are not freed.
void PmDestroyRequest(PrintRequest* request) {
  if (!request) return;
  PrintJobDestroy(request->job);
  std::free(request);
}

// Resets the request, then the job, and finally mirrors the job's defaults back, so zeros such as
// layoutKind and rows end up as the job's 1. The text pointers become null, so a client supplies
// its buffers after this call.
void PrintRequestInit(PrintRequest* request) {
  if (!request) return;
  request->alreadyPrepared = 1;
  request->showProgress = 0;
  request->callbackFlag = 0;
  request->firstPart = request->lastPart = 1;
  request->requestFlags = 0;
  request->styleValue = PmGetStyleValue();
  request->nounIndex = 0;
  request->progress = nullptr;
  request->pageCallback = nullptr;
  request->orientationCallback = nullptr;
  request->clientB = 0;
  request->clientKind = 0;
  request->miterAngle = 0;
  request->clientD = 0;
  request->layoutKind = 0;
  request->rows = request->columns = 0;
  request->reserved3 = 1;
  request->pageCount = request->firstPage = request->lastPage = 0;
  request->title = request->documentName = request->outputFolder = request->outputFile = nullptr;
  request->psToClientFile = 0;
  request->singlePage = 1;
  request->listedCount = 1;
  request->listedPages = nullptr;
  if (request->job)
    PrintJobInit(request->job);
  else
    request->job = PrintJobCreate();
  if (request->job) {
    // The link is made before mirroring: PrintRequestFromJob takes requestFlags from a different
    // linked request, which would undo the 0 set above.
    request->job->request = request;
    PrintRequestFromJob(request, request->job);
  }
}

namespace {

// A null source keeps the job's present text instead of emptying it. Longer text is cut to fit,
// for example to 53 characters for the 54-byte title.
void CopyText(char* to, size_t size, const char* from) {
  if (!from) return;
  std::snprintf(to, size, "%s", from);
}

}  // namespace

void PrintJobFromRequest(PrintJob* job, PrintRequest* request) {
  if (!job || !request) return;
  // A job is linked to one request; the earlier link is only dropped,
  // never released (it may be this job's own request).
  job->request = request;
  job->pageCallback = request->pageCallback;
  job->orientationCallback = request->orientationCallback;
  job->clientB = request->clientB;
  std::memcpy(job->callbackBlock, request->callbackBlock, sizeof job->callbackBlock);
  job->clientKind = request->clientKind;
  job->clientA = request->clientA;
  job->miterAngle = request->miterAngle;
  job->clientD = request->clientD;
  job->pageRect = request->pageRect;
  job->pageBounds = request->pageRect;
  // A count of 0, as PrintRequestInit leaves it, means "not given" and keeps the job's own count.
  job->pageListCount = request->pageCount > 0 ? request->pageCount : job->pageListCount;
  job->firstPage = request->firstPage;
  job->lastPage = request->lastPage;
  job->clientC = request->clientC;
  job->layoutKind = request->layoutKind;
  job->rows = request->rows;
  job->columns = request->columns;
  job->colourContext = request->colourContext;
  CopyText(job->title, sizeof job->title, request->title);
  CopyText(job->documentName, sizeof job->documentName, request->documentName);
  CopyText(job->outputFolder, sizeof job->outputFolder, request->outputFolder);
  CopyText(job->outputFileName, sizeof job->outputFileName, request->outputFile);
  // The two low bits of optionPair map to 0x4000000 and 0x8000000, so 3 sets both and 0 clears
  // both. PrintRequestFromJob does the reverse.
  job->layoutOptions = (job->layoutOptions & ~0xC000000u) | ((request->optionPair & 1) ? 0x4000000u : 0) |
                       ((request->optionPair & 2) ? 0x8000000u : 0);
  if (request->psToClientFile) {
    job->layoutOptions |= PJ_LAY_AUTOFLAT;
    job->jobOptions = (job->jobOptions & ~PJ_JOB_CALLBACK) | (request->callbackFlag ? PJ_JOB_CALLBACK : 0);
    job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSFILE;
    // The job only borrows the client's open file; PrintJobDestroy does not close it.
    job->output = request->clientFile;
    job->fountainSteps = request->outputValue;
    // Each bit is written both ways, so a clear bit also switches its option off. 0x21, for
    // example, selects landscape and PJ_OUT_AUTOSTEPS1 and clears the other five. Keep this
    // mapping in step with the one in PrintRequestFromJob.
    uint32_t b = request->outputBits;
    auto set = [](uint32_t& word, uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; };
    set(job->jobOptions, PJ_JOB_LANDSCAPE, b & 0x1);
    set(job->layoutOptions, 0x80, b & 0x2);
    set(job->layoutOptions, 0x200, b & 0x4);
    set(job->layoutOptions, 0x10000000, b & 0x8);
    set(job->layoutOptions, 0x20000000, b & 0x10);
    set(job->outputOptions, 0x1000, b & 0x20);
    set(job->outputOptions, 0x100, b & 0x40);
  }
  if (job->layoutKind == 8) {
    job->labelLayout = 1;
    job->autoNupMargins = 0;
  } else {
    job->autoNupMargins = 1;
    job->nupMargins = PsRect{0, 0, 0, 0};  // the N-up margins come with page placement
  }
}

// The reverse of PrintJobFromRequest, except that pageCount is not written back. Null text
// pointers are skipped, and the output fields are filled only if the request itself has
// psToClientFile set.
void PrintRequestFromJob(PrintRequest* request, const PrintJob* job) {
  if (!request || !job) return;
  request->pageCallback = job->pageCallback;
  request->orientationCallback = job->orientationCallback;
  request->clientB = job->clientB;
  std::memcpy(request->callbackBlock, job->callbackBlock, sizeof request->callbackBlock);
  request->clientKind = job->clientKind;
  request->clientA = job->clientA;
  request->miterAngle = job->miterAngle;
  request->clientD = static_cast<int16_t>(job->clientD);
  request->pageRect = job->pageRect;
  request->firstPage = job->firstPage;
  request->lastPage = job->lastPage;
  request->clientC = job->clientC;
  request->layoutKind = job->layoutKind;
  request->rows = job->rows;
  request->columns = job->columns;
  request->colourContext = job->colourContext;
  if (job->request && job->request != request) request->requestFlags = job->request->requestFlags;
  // The client's buffers are as long as the job's texts.
  if (request->title) std::snprintf(request->title, sizeof job->title, "%s", job->title);
  if (request->documentName) std::snprintf(request->documentName, sizeof job->documentName, "%s", job->documentName);
  if (request->outputFolder) std::snprintf(request->outputFolder, sizeof job->outputFolder, "%s", job->outputFolder);
  if (request->outputFile) std::snprintf(request->outputFile, sizeof job->outputFileName, "%s", job->outputFileName);
  request->optionPair = ((job->layoutOptions & 0x4000000) ? 1 : 0) | ((job->layoutOptions & 0x8000000) ? 2 : 0);
  if (request->psToClientFile) {
    request->clientFile = job->output;
    request->outputValue = job->fountainSteps;
    uint32_t b = 0;
    if (job->jobOptions & PJ_JOB_LANDSCAPE) b |= 0x1;
    if (job->layoutOptions & 0x80) b |= 0x2;
    if (job->layoutOptions & 0x200) b |= 0x4;
    if (job->layoutOptions & 0x10000000) b |= 0x8;
    if (job->layoutOptions & 0x20000000) b |= 0x10;
    if (job->outputOptions & 0x1000) b |= 0x20;
    if (job->outputOptions & 0x100) b |= 0x40;
    request->outputBits = b;
  }
}

// True for a single page per sheet in layout kind 1, which is what PrintJobInit sets up; a null
// job answers FALSE.
BOOL PrintJobIsPlainLayout(const PrintJob* job) {
  return job && job->layoutKind == 1 && job->rows == 1 && job->columns == 1;
}

// Returns the job's own handle, an HDC or HMMIO depending on the route, without passing on
// ownership.
void* PmGetOutput(const PrintRequest* request) { return request && request->job ? request->job->output : nullptr; }

BOOL PmIsComposite(const PrintRequest* request) {
  return request && request->job ? !(request->job->jobOptions & PJ_JOB_SEPARATIONS) : TRUE;
}

BOOL PmGetAbortFlag(const PrintRequest* request) {
  return request && request->job ? request->job->abortFlag != 0 : FALSE;
}

// GDI output uses the device's horizontal resolution. On a PostScript printer the value is twice
// the screen frequency: separations take the highest plate frequency, composites the override, so
// 133 lines per inch gives 266. The file route, and cases with no usable value, get 120.
int PmGetRasterResolution(const PrintRequest* request) {
  if (!request || !request->job) return 120;
  PrintJob* job = request->job;
  uint32_t route = job->jobOptions & PJ_ROUTE_MASK;
  if (route == PJ_ROUTE_GDI) return job->resolutionX > 0 ? job->resolutionX : 120;
  if (route == PJ_ROUTE_PSPRINTER) {
    if (job->jobOptions & PJ_JOB_SEPARATIONS) {
      int f = ResListMaxPlateFrequency(job);
      if (f > 0) return 2 * f;
    } else if (job->screenFrequencyOverride) {
      return 2 * job->screenFrequencyOverride;
    }
  }
  return 120;
}

// The output is zeroed before the job is looked up, so a FALSE result with a non-null out still
// leaves defined values.
BOOL PmGetLayoutValues(const PrintRequest* request, PmLayoutValues* out) {
  if (!out) return FALSE;
  *out = PmLayoutValues{};
  if (!request || !request->job) return FALSE;
  const PrintJob* job = request->job;
  *out = PmLayoutValues{job->layoutKind, job->rows, job->columns, job->gapX, job->gapY};
  return TRUE;
}

namespace {

// A job that has not read its printer yet describes the default one.
PrintJob* JobWithPrinter(PrintRequest* request) {
  if (!request || !request->job) return nullptr;
  // A null deviceMode marks a printer that has not been read. The full initialisation runs, so
  // copies, scale and layout return to their defaults as well; change job settings only after this
  // has happened.
  if (!request->job->deviceMode) PrintJobInit(request->job);
  return request->job;
}

}  // namespace

// Takes a non-const request because it may initialise the job. FALSE also covers a paper size that
// is not positive, in which case out holds the job's values rather than zeros.
BOOL PmGetPaperInfo(PrintRequest* request, PmPaperInfo* out) {
  if (!out) return FALSE;
  *out = PmPaperInfo{};
  PrintJob* job = JobWithPrinter(request);
  if (!job) return FALSE;
  *out = PmPaperInfo{job->physicalWidth,   job->physicalHeight,  job->printableWidth,
                     job->printableHeight, job->physicalOffsetX, job->physicalOffsetY,
                     (job->jobOptions & PJ_JOB_LANDSCAPE) ? 1 : 0};
  return job->physicalWidth > 0 && job->physicalHeight > 0;
}

int PmGetPrinterName(PrintRequest* request, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  PrintJob* job = JobWithPrinter(request);
  if (!job || !buffer || size <= 0 || !job->printerName || !job->printerName[0]) return 0;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", job->printerName);
  // Counts what was stored, not the full name: "Office Laser" with size 5 stores "Offi" and
  // returns 4.
  return static_cast<int>(std::strlen(buffer));
}

BOOL PmSetPrinter(PrintRequest* request, LPCSTR profileName) {
  if (!request || !request->job || !profileName) return FALSE;
  PrintJob* job = request->job;
  // Both names may point into profileLine, which is about to be overwritten, so they are dropped
  // first. The new text is cut to 79 characters.
  job->driverName = job->portName = nullptr;
  std::snprintf(job->profileLine, sizeof job->profileLine, "%s", profileName);
  job->printerName = job->profileLine;
  return PrintJobReadDevice(job, FALSE, FALSE);
}
