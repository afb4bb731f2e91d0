// The print loop over the router, the layout walk and the client's page
// callback.
#include "printman/loop/pmprint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "color/clrdevice.h"
#include "platform/base/winbase.h"
#include "color/clreffect.h"
#include "gdiutils/gduclipregion.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/user/winuser.h"
#include "printman/loop/pmcombined.h"
#include "printman/loop/pmroute.h"
#include "printman/jobinfoopts.h"
#include "printman/pmimpose.h"
#include "printman/pmini.h"
#include "printman/pmlayout.h"
#include "printman/pmoptfilter.h"
#include "printman/pmpages.h"
#include "printman/pmprintdev.h"
#include "printman/pmprintdlg.h"
#include "printman/pmprogress.h"
#include "printman/psemit.h"
#include "printman/reslist.h"
#include "psengine/pmrescollect.h"
#include "psengine/psdevice.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/progress.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/waitcur.h"
#include "suite/runtime/wlib.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace {

// Runs a print job from the request to the last sheet. PmPrint prepares the job, draws each page
// once on a collecting device to learn its plates and bounds, then opens the job and draws the
// pages again on the real device. That second drawing goes down through sheets, plates and bands
// to PmDrawSheet, which places each layout item and calls the client's page callback. The levels
// share the job record: the current device, the page bounds and the abort flag travel in it.
// Resources must be collected before sheets are drawn, and one flag keeps a second job out while
// one runs.
bool g_printing = false;
// The request handed to the page callback, one per job: PmDrawSheet makes it and PmPrint destroys
// it.
std::map<PrintJob*, PrintRequest*> g_carriers;
// PmPrepareJob saves the printer transforms here and PmUnprepareJob puts them back. There is one
// slot, so a second prepare before the unprepare would overwrite the saved value.
int g_previousTransforms = 1;

UdxDeviceHandle* Device(PrintJob* job) { return static_cast<UdxDeviceHandle*>(job->device); }
PrintLayout* Layout(PrintJob* job) { return static_cast<PrintLayout*>(job->layout); }
bool Separations(const PrintJob* job) { return (job->jobOptions & PJ_JOB_SEPARATIONS) != 0; }
bool Tiling(const PrintJob* job) { return (job->layoutOptions & PJ_LAY_TILING) != 0; }

// Must run before a device is created. PmCollectResources does not call it and relies on its
// caller having done so.
void RegisterDevices() {
  static bool done = false;
  if (done) return;
  done = true;
  PmRegisterPrintDevices();
  PsRegisterDevice();
  PsRegisterResourceDevices();
}

// Four zeros stand for "not set"; a rectangle without area elsewhere is not empty in this sense.
bool EmptyRect(const PsRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// The page's drawing bounds (y down from the paper's corner) in the
// centred y-up system.
PsRect Centred(const PrintJob* job, const PsRect& placement) {
  // On paper of 2000 by 3000, the placement {100, 200, 900, 1200} becomes {-900, 1300, -100, 300}.
  return PsRect{placement.left - job->physicalWidth / 2, job->physicalHeight / 2 - placement.top,
                placement.right - job->physicalWidth / 2, job->physicalHeight / 2 - placement.bottom};
}

// Gives 1 for a mapping that was really pushed, so callers can add up the results and pop exactly
// that many.
int PushMapping(PrintJob* job, const PsRect& from, const PsRect& to) {
  RECT window{from.left, from.top, from.right, from.bottom};
  POINT corners[2] = {{to.left, to.top}, {to.right, to.bottom}};
  return UdxPushMappingMode(Device(job), &window, corners) == 0 ? 1 : 0;
}

void FreePageEntries(PrintJob* job) {
  if (!job->pageEntries) return;
  for (int i = 0; i < job->pageListCount; ++i)
    if (job->pageEntries[i].pagePlates) HmFree(job->pageEntries[i].pagePlates);
  std::free(job->pageEntries);
  job->pageEntries = nullptr;
}

bool MakePageEntries(PrintJob* job) {
  FreePageEntries(job);
  // At least one entry is allocated even for an empty page list, and the zeroed placement marks
  // each entry as not yet placed.
  int count = std::max(job->pageListCount, 1);
  job->pageEntries = static_cast<PageEntry*>(std::calloc(static_cast<size_t>(count), sizeof(PageEntry)));
  if (!job->pageEntries) return false;
  // Without a page list the numbers run on from the first page: 5, 6, 7 for a first page of 5.
  for (int i = 0; i < job->pageListCount; ++i)
    job->pageEntries[i].pageNumber = job->pageList ? job->pageList[i] : job->firstPage + i;
  return true;
}

void ComputePlacement(PrintJob* job, PageEntry& entry) {
  // PmDrawSheet tests these bits again: 1 for centre, 2 for fit, 4 for proportional.
  entry.placementFlags = ((job->layoutOptions & PJ_LAY_CENTRE) ? 1 : 0) | ((job->layoutOptions & PJ_LAY_FIT) ? 2 : 0) |
                         ((job->layoutOptions & PJ_LAY_PROPORTIONAL) ? 4 : 0);
  const PsRect& b = entry.bounds;
  // The sums are made in 64 bits and limited before they are narrowed, so extreme bounds or scales
  // cannot overflow the rectangle.
  auto clamp = [](long long v) { return static_cast<int32_t>(std::clamp<long long>(v, -457200000, 457200000)); };
  long long left = job->physicalWidth / 2 + static_cast<long long>(b.left);
  long long top = job->physicalHeight / 2 - static_cast<long long>(b.top);
  long long width = static_cast<long long>(b.right) - b.left, height = static_cast<long long>(b.top) - b.bottom;
  // Scaling keeps the top left corner. Bounds {-500, 700, 500, -700} on paper of 2000 by 3000 at
  // 50 percent give {500, 800, 1000, 1500}. A scale of 0 counts as 100.
  width = width * (job->scaleX ? job->scaleX : 100) / 100;
  height = height * (job->scaleY ? job->scaleY : 100) / 100;
  PsRect p{clamp(left), clamp(top), clamp(left + width), clamp(top + height)};
  // Fitting wins over centring when both are set. Centring the 500 by 700 example above moves it
  // to {750, 1150, 1250, 1850}.
  if (job->layoutOptions & PJ_LAY_FIT) {
    PmFitToPrintable(job, &b, &p, (job->layoutOptions & PJ_LAY_PROPORTIONAL) != 0);
  } else if (job->layoutOptions & PJ_LAY_CENTRE) {
    int w = p.right - p.left, h = p.bottom - p.top;
    p.left = (job->physicalWidth - w) / 2;
    p.right = p.left + w;
    p.top = (job->physicalHeight - h) / 2;
    p.bottom = p.top + h;
  }
  entry.placement = p;
}

}  // namespace

void PmPushColourEffect(PrintJob* job, UdxDeviceHandle* device, int grey) {
  if (!job || !device) return;
  // Everything black (a brightness of -1000), or grey.
  ColourEffect effect{};
  bool tint = false;
  // Black wins over grey when both are asked for, and at most one tint is pushed.
  if (job->outputOptions & 0x10000) {
    effect.kind = CLR_FX_BRIGHTEN;
    effect.strength = -1000;
    tint = true;
  } else if ((job->outputOptions & 0x8000) || grey) {
    effect.kind = CLR_FX_TINT_GREY;
    effect.strength = 0;
    tint = true;
  }
  if (tint) UdxPushTint(device, &effect);
  // No bitmaps, no vectors, no text, text in black: the option filter drops
  // or blackens the drawing calls on the device's way.
  if (job->outputOptions & (0x20000 | 0x40000 | 0x80000 | 0x200000))
    device->InsertAfter(new UdxOptionFilter(nullptr, nullptr, job));
}

// Takes off the tint the push put on (a device without one answers that
// there is nothing to take, which changes nothing); the option filter goes
// with the device when it is destroyed.
void PmPopColourEffect(PrintJob* job, UdxDeviceHandle* device) {
  if (!job || !device) return;
  UdxPopTint(device);
}

BOOL PmIsPrinting() { return g_printing; }

int PmCountPlates(PrintJob* job) {
  if (!job || !job->engine || !job->engine->plateList) return 0;
  PlateList* list = static_cast<PlateList*>(HmLock(job->engine->plateList, 1));
  if (!list) return 0;
  int count = 0;
  // This branch changes the list as well as counting: the first four plates are switched on and
  // all later ones off. The answer is then 4, whatever the list holds.
  if (job->layoutOptions & PJ_LAY_SPOTTOPROCESS) {
    for (int i = 0; i < list->count; ++i) {
      if (i < 4)
        list->plates[i].flags |= PLATE_PRINT;
      else
        list->plates[i].flags &= ~PLATE_PRINT;
    }
    count = 4;
  } else {
    for (int i = 0; i < list->count; ++i)
      if (list->plates[i].flags & PLATE_PRINT) ++count;
  }
  HmUnlock(job->engine->plateList);
  return count;
}

void PmApplyLabelLayout(PrintJob* job, const PrintRequest* request) {
  if (!job || !request) return;
  // Thousandths of an inch: the values kept for drawing the labels, left,
  // top, right and bottom margins, columns, rows, a reserved word, the
  // horizontal and vertical gaps, two more values kept.
  const int16_t* l = request->labelLayout;
  // Thousandths become job units by a factor of 254, so 250 gives 63500; zero and negative lengths
  // become 0.
  auto length = [](int16_t v) { return v > 0 ? static_cast<int32_t>(v) * 254 : 0; };
  job->columns = PlGridSide(l[6], kPlMaxGridSide);
  job->rows = PlGridSide(l[7], kPlMaxGridSide);
  job->nupMargins = PsRect{length(l[2]), length(l[3]), length(l[4]), length(l[5])};
  job->gapX = length(l[9]);
  job->gapY = length(l[10]);
  job->labelDrawing[0] = l[0];
  job->labelDrawing[1] = l[1];
  job->labelDrawing[2] = l[11];
  job->labelDrawing[3] = l[12];
}

void PmConvertLabelLayout(PrintJob* job, const PrintRequest* request) {
  if (!job) return;
  if (job->layoutKind == 8) {
    // From here on the job looks like kind 1, and labelConverted is the only trace that it began
    // as labels.
    job->layoutKind = 1;
    job->labelConverted = 1;
    PmApplyLabelLayout(job, request);
  } else {
    job->labelConverted = 0;
  }
}

void PmCheckOrientation(PrintJob* job) {
  if (!job || job->rows != 1 || job->columns != 1) return;
  long long w = static_cast<long long>(job->pageRect.right) - job->pageRect.left;
  long long h = static_cast<long long>(job->pageRect.top) - job->pageRect.bottom;
  // The comparison uses the space the layout needs, not one page. Kind 2 with a page of 1000 by
  // 1400 needs 2000 by 1400, which is wide although the page is tall.
  if (job->layoutKind == 2 || job->layoutKind == 3) w *= 2;
  if (job->layoutKind == 7) w *= 3;
  if (job->layoutKind == 4) h *= 2;
  if (w == h) return;
  bool paperTall = job->physicalWidth < job->physicalHeight;
  if ((w < h) == paperTall) return;
  int yes = 1;
  // With the setting off the paper is turned without asking. With it on, a job that is not
  // interactive goes by the answer stored in the job; PmPrint calls this only for such jobs.
  if (PmGetIniIntDef(12515, 1)) {
    if (job->interactive) {
      job->orientationAnswer = MessageBoxA(GetActiveWindow(), RtLoadString(12291), job->title, MB_YESNO) == IDYES;
    }
    yes = job->orientationAnswer;
  }
  if (yes && job->deviceMode) {
    job->deviceMode->dmFields |= DM_ORIENTATION;
    job->deviceMode->dmOrientation = w < h ? 1 : 2;
    // The device is read again because the paper size in the job still belongs to the old
    // orientation.
    PrintJobReadDevice(job, FALSE, FALSE);
  }
}

int PmPrepareJob(PrintJob* job) {
  if (!job) return 0;
  if (!HmInit()) return 0;
  // Each failure from here undoes the initialisations already made, in reverse order.
  if (!WLibInit()) {
    HmExit();
    return 0;
  }
  if (!job->profileLine[0]) {
    // No printer yet: the defaults, with the request's values over them again.
    PrintJobInit(job);
    if (job->request) PrintJobFromRequest(job, job->request);
  }
  if (!job->engine && !PrintJobCreateEngine(job)) {
    WLibExit();
    HmExit();
    return 0;
  }
  job->bleedWidth = 25400;
  // Only missing blocks are allocated, so those the job already has are kept.
  if (!job->layout) job->layout = PrintLayoutAlloc();
  if (!job->layoutPass) job->layoutPass = static_cast<LayoutPass*>(std::calloc(1, sizeof(LayoutPass)));
  if (!job->layoutItem) job->layoutItem = static_cast<LayoutItem*>(std::calloc(1, sizeof(LayoutItem)));
  // On the PostScript file route the request decides about the colour transforms; on the others
  // the general setting does.
  int flag = (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSFILE ? ((job->request && (job->request->outputValue & 4)) ? 1 : 0)
                                                                   : PmGetColourTransforms();
  g_previousTransforms = ClrSetPrinterTransforms(job->colourContext, flag);
  job->jobOptions = (job->jobOptions & ~PJ_JOB_PAGESEL) | PJ_JOB_INIT;
  // The callback option survives only on the PostScript file route.
  if ((job->jobOptions & PJ_ROUTE_MASK) != PJ_ROUTE_PSFILE) job->jobOptions &= ~PJ_JOB_CALLBACK;
  // A request marked as first part is printed in one copy, whatever number was asked for.
  if (job->request && job->request->firstPart) job->copies = 1;
  if (!job->jobInfo) job->jobInfo = JobInfoOptionsCreate();
  if (!job->progress) job->progress = static_cast<ProgressTexts*>(std::calloc(1, sizeof(ProgressTexts)));
  job->jobOptions &= ~PJ_JOB_CUSTOMSCREENS;
  job->layoutOptions &= ~PJ_LAY_SPOTTOPROCESS;
  if (job->request && (job->request->requestFlags & 0x100)) job->layoutOptions |= PJ_LAY_FIT;
  // The job information and the progress texts may be missing without failing the job; the three
  // layout blocks may not.
  return job->layout && job->layoutPass && job->layoutItem ? 1 : 0;
}

void PmUnprepareJob(PrintJob* job) {
  if (!job) return;
  // PmReleaseResources has to run before this, since it needs both the engine and the page entries
  // that are freed here. The job information and progress texts stay with the job.
  PrintLayoutFree(Layout(job));
  job->layout = nullptr;
  std::free(job->layoutItem);
  job->layoutItem = nullptr;
  std::free(job->layoutPass);
  job->layoutPass = nullptr;
  FreePageEntries(job);
  if (job->engine) {
    if (job->engine->plateList) HmFree(job->engine->plateList);
    if (job->engine->fontList) HmFree(job->engine->fontList);
    if (job->engine->nameList) ResListFreeNames(job->engine->nameList);
    std::free(job->engine);
    job->engine = nullptr;
    job->deviceParameters = nullptr;
  }
  ClrSetPrinterTransforms(job->colourContext, g_previousTransforms);
  WLibExit();
  HmExit();
}

int PmCollectResources(PrintJob* job, int collect, HWND parent, int recomputePlacement) {
  // The flag makes a repeated call free of cost; a caller who wants a new collection must clear it
  // first.
  if (!job || (job->layoutOptions & PJ_LAY_RESOURCESDONE)) return 1;
  PsEngineState* engine = job->engine;
  if (!engine) {
    PmMessageBox(job, RtLoadString(12294));
    return 1;
  }
  // Old lists are freed here, so a caller who wants to keep one must take its handle out of the
  // engine beforehand.
  if (engine->plateList) HmFree(engine->plateList);
  if (engine->fontList) HmFree(engine->fontList);
  if (engine->nameList) ResListFreeNames(engine->nameList);
  engine->plateList = ResListCreatePlates();
  engine->fontList = ResListCreateFonts();
  engine->nameList = ResListCreateNames();
  job->resourceCount = 0;
  if (!engine->plateList || !engine->fontList || !engine->nameList) PmMessageBox(job, RtLoadString(12292));
  int result = 1;
  // The progress bar appears from five pages on, and not on the PostScript file route.
  bool bar = job->pageListCount > 4 && (job->jobOptions & PJ_ROUTE_MASK) != PJ_ROUTE_PSFILE;
  if (bar) bar = PrgRun(parent, job->title, RtLoadString(12301), nullptr, 0, job->pageListCount, TRUE) != 0;
  // The engine's plate handle is pointed at a fresh list for each page, so what a page draws is
  // recorded apart from the others. The job's list is held here and put back after each page.
  HmHandle jobPlates = engine->plateList;
  for (int i = 0; i < job->pageListCount && job->pageList && job->pageEntries; ++i) {
    HmHandle pagePlates = ResListCreatePlates();
    engine->plateList = pagePlates;
    UdxDeviceHandle* device = UdxCreateDevice(collect ? 14 : 18, job);
    int page = job->pageList[i];
    PageEntry& entry = job->pageEntries[PmFindPageEntry(job, page)];
    // Starts from the client's page, so that a page whose device could not be made still has
    // bounds.
    job->pageBounds = job->pageRect;
    if (device) {
      job->device = device;
      job->deviceType = collect ? 14 : 18;
      RtWaitCursorBegin();
      if (job->pageCallback)
        job->pageCallback(device, device, page, (job->jobOptions & PJ_JOB_CALLBACK) ? 1 : 0, job->request);
      entry.objectCount = UdxGetObjectCount(device);
      UdxDestroyDevice(device);
      job->device = nullptr;
      RtWaitCursorEnd();
      // A page that drew nothing reports no box: the client's page stays.
      if (job->pageBounds.left > job->pageBounds.right || job->pageBounds.bottom > job->pageBounds.top)
        job->pageBounds = job->pageRect;
    }
    engine->plateList = jobPlates;
    // An entry that was filled before gives up its old list first.
    if (entry.pagePlates) HmFree(entry.pagePlates);
    entry.pagePlates = pagePlates;
    if (pagePlates) {
      // Only plates that print are carried over to the job's list; the page keeps its full list.
      PlateList* list = static_cast<PlateList*>(HmLock(pagePlates, 1));
      if (list) {
        for (int p = 0; p < list->count; ++p)
          if (list->plates[p].flags & PLATE_PRINT)
            ResListAddColourPlate(jobPlates, &list->plates[p].colour, job->colourContext, nullptr);
        HmUnlock(pagePlates);
      }
    }
    entry.bounds = job->pageBounds;
    if (recomputePlacement || EmptyRect(entry.placement)) ComputePlacement(job, entry);
    // A zero answer means the user stopped. The flag below is then cleared, so a later call
    // collects again from the start.
    if (bar && !PrgSetPos(i + 1)) {
      job->abortFlag = 1;
      result = 0;
      break;
    }
  }
  ResListResetScreens(job);
  if (bar) PrgEnd();
  if (result)
    job->layoutOptions |= PJ_LAY_RESOURCESDONE;
  else
    job->layoutOptions &= ~PJ_LAY_RESOURCESDONE;
  return result;
}

void PmReleaseResources(PrintJob* job) {
  if (!job || !job->engine || !(job->layoutOptions & PJ_LAY_RESOURCESDONE)) return;
  PsEngineState* engine = job->engine;
  if (engine->plateList) HmFree(engine->plateList);
  if (engine->fontList) HmFree(engine->fontList);
  if (engine->nameList) ResListFreeNames(engine->nameList);
  // Cleared handles keep PmUnprepareJob, which may follow, from freeing the lists a second time.
  engine->plateList = engine->fontList = engine->nameList = 0;
  engine->plates = nullptr;
  engine->fonts = nullptr;
  if (job->pageEntries)
    for (int i = 0; i < job->pageListCount; ++i) {
      PageEntry& e = job->pageEntries[i];
      // The preview's images may be bitmaps or packed DIBs.
      for (HANDLE& image : e.compositeImages) PmFreePreviewImage(&image);
      if (e.pagePlates) HmFree(e.pagePlates);
      e.pagePlates = 0;
    }
  job->layoutOptions &= ~PJ_LAY_RESOURCESDONE;
}

int PmDrawSheet(PrintJob* job, PsRect*, int plate) {
  PrintLayout* layout = job ? Layout(job) : nullptr;
  if (!layout || !job->layoutItem || !job->pageEntries) return 0;
  // One carrier request per job, made at the first sheet and re-aimed at
  // each page; PmPrint destroys it when the job ends.
  PrintRequest*& carrier = g_carriers[job];
  if (!carrier) carrier = PmCreateRequest();
  if (!carrier) return 0;
  bool gdi = PmRoute(job) == PM_ROUTE_GDI;
  bool plain = PrintJobIsPlainLayout(job);
  LayoutItem& item = *job->layoutItem;
  // Marks have no page of their own and use the page drawn last; before any page is drawn, that is
  // the first in the list.
  int lastPage = job->pageList && job->pageListCount > 0 ? job->pageList[0] : 1;
  while (PrintLayoutNextItem(layout, &item) && !job->abortFlag) {
    if (gdi && !Tiling(job)) {
      PmSetPageMapping(job);
      // A horizontal scale of -100 percent turns the sheet into its mirror image.
      if (job->layoutOptions & PJ_LAY_MIRROR) PmScaleSheet(job, 0, 0, -100, 100);
    }
    if (item.pageIndex == PL_SHEETMARKS || item.pageIndex == PL_CELLMARKS) {
      if (plain) {
        PageEntry& e = job->pageEntries[PmFindPageEntry(job, lastPage)];
        // In a plain layout the marks follow the page, not the layout's cell: the whole paper for
        // a fitted page, or the page's placement for clients of kind 5 or when the setting asks
        // for it.
        if (e.placementFlags & 0x2)
          item.cell = PsRect{-job->physicalWidth / 2, job->physicalHeight / 2, job->physicalWidth / 2,
                             -job->physicalHeight / 2};
        else if (job->clientKind == 5 || PmGetIniIntDef(12508, 0))
          item.cell = EmptyRect(e.placement) ? e.bounds : Centred(job, e.placement);
      }
      if (item.pageIndex == PL_SHEETMARKS) {
        PmRouteSheetMarks(job, 0, plate);
      } else {
        PmRouteCropMarks(job);
        PmRoutePageNumbers(job);
      }
      continue;
    }
    if (item.pageIndex < 0 || !job->pageList) continue;
    if (!Tiling(job) && item.pageIndex >= job->pageListCount) continue;  // tiles all show page 1
    int page = Tiling(job) ? 1 : job->pageList[item.pageIndex];
    lastPage = page;
    job->engine->currentPage = page;
    PageEntry& entry = job->pageEntries[PmFindPageEntry(job, page)];
    // For tiles the bounds were set by PmPrint and must not be overwritten here.
    if (!Tiling(job)) job->pageBounds = entry.bounds;
    int pushed = 0;
    bool clipped = false;
    PsRect target;
    if (plain) {
      target = Centred(job, entry.placement);
      // A page without a placement is fitted now if its flags ask for it; otherwise it is mapped
      // onto its own bounds, which changes nothing.
      if (EmptyRect(entry.placement)) {
        if (entry.placementFlags & 0x2) {
          PsRect fit{};
          PmFitToPrintable(job, &entry.bounds, &fit, (entry.placementFlags & 0x4) != 0);
          target = Centred(job, fit);
        } else {
          target = job->pageBounds;
        }
      }
      if (job->bleedClipping) {
        UdxClipRegion clip{};
        clip.kind = 3;
        // The clip grows by the bleed on all four sides; y runs upwards, so the top is raised and
        // the bottom lowered.
        clip.left = item.cell.left - job->bleedWidth;
        clip.top = item.cell.top + job->bleedWidth;
        clip.right = item.cell.right + job->bleedWidth;
        clip.bottom = item.cell.bottom - job->bleedWidth;
        clipped = UdxAddClipRegion(Device(job), &clip, 1) == 0;
      }
      pushed += PushMapping(job, job->pageBounds, target);
    } else if (!Tiling(job)) {
      // These layouts cut exactly at the cell, even when bleed clipping is on; for the others the
      // clip is the cell widened by the bleed.
      bool cellClip = job->layoutKind == 3 || job->layoutKind == 5 ||
                      (job->layoutKind == 4096 && (job->request->requestFlags & 0x200));
      if (cellClip || job->bleedClipping) {
        int widen = cellClip ? 0 : job->bleedWidth;
        UdxClipRegion clip{};
        clip.kind = 3;
        clip.left = item.cell.left - widen;
        clip.top = item.cell.top + widen;
        clip.right = item.cell.right + widen;
        clip.bottom = item.cell.bottom - widen;
        clipped = UdxAddClipRegion(Device(job), &clip, 1) == 0;
      }
      // Two mappings work as a chain: page bounds to the page rectangle, then page rectangle to
      // cell. With fit, bounds of -100 to 100 stretch to a page of -500 to 500, which lands in a
      // cell of 0 to 250. Without fit the second push maps the bounds onto themselves.
      pushed += PushMapping(job, job->pageRect, item.cell);
      target = (job->layoutOptions & PJ_LAY_FIT) ? job->pageRect : job->pageBounds;
      pushed += PushMapping(job, job->pageBounds, target);
    }
    PrintRequestFromJob(carrier, job);
    PrintJob* own = carrier->job;
    // The callback must see the running job, so it is lent to the carrier for the call. The
    // carrier's own job is put back afterwards, so that destroying the carrier later does not
    // involve the running one.
    carrier->job = job;
    if (job->pageCallback)
      job->pageCallback(Device(job), Device(job), page, (job->jobOptions & PJ_JOB_CALLBACK) ? 1 : 0, carrier);
    carrier->job = own;
    while (pushed-- > 0) UdxPopMappingMode(Device(job));
    // The clip was added before the mappings and goes after them, in reverse order.
    if (clipped) UdxRemoveLastClipRegion(Device(job));
    if (PmUpdateProgress(job)) job->abortFlag = 1;  // the client's progress asked to stop
  }
  // An abort also ends with 1; PmPrintPlate checks the abort flag itself.
  return 1;
}

int PmPrintPlate(PrintJob* job, int plate, int lastSheet) {
  bool gdi = PmRoute(job) == PM_ROUTE_GDI;
  DrawSurface* surface = job->engine ? job->engine->params.surface : nullptr;
  bool saved = false;
  // The saved state brings back the device context's mapping after the plate; tiles keep the
  // mapping they have.
  if (gdi && !Tiling(job) && surface) {
    saved = SurfSaveDC(surface) != 0;
    PmSetPageMapping(job);
  }
  int result = 1;
  int bands = 0;
  // The page is drawn completely once per band. The loop ends when no band is left or when a
  // banding printer answers with an empty rectangle.
  for (;;) {
    PsRect rect = Tiling(job) ? PsRect{} : job->layoutPass->sheet;
    int more = 0;
    if (!PmNextBand(job, &more, &rect)) {
      result = 0;
      break;
    }
    if (EmptyRect(rect) && gdi && (job->deviceFlags & PJ_DEV_BANDING)) break;  // the printer's page is done
    job->bandsPrinted = ++bands;
    if (!PmDrawSheet(job, &rect, plate)) {
      result = 0;
      break;
    }
    if (!more) break;
  }
  if (!gdi && !job->abortFlag) {
    bool lastPlate = !Separations(job) || plate == job->platesToPrint - 1;
    // The page break is left out after the last plate of the last sheet and after an abort. Three
    // sheets of four plates each give eleven breaks.
    if (!(lastSheet && lastPlate)) PsEmit(job, " @gs spg @gr\r\n");
  }
  if (gdi && surface) {
    // On a banding device the band loop has already finished the page, so a new frame would be one
    // too many.
    if (!(job->deviceFlags & PJ_DEV_BANDING)) Escape(surface->hdc, NEWFRAME, 0, nullptr, nullptr);
    if (saved) SurfRestoreDC(surface, -1);
  }
  return result && !job->abortFlag;
}

int PmPrintPlates(PrintJob* job) {
  int result = 1;
  for (int i = 0; i < job->platesToPrint && result; ++i) {
    result = PmBeginPlate(job, i);
    PsRect tile{};
    if (result && Tiling(job)) result = PmBeginTile(job, job->layoutPass->sheetIndex, &tile);
    if (result) result = PmPrintPlate(job, i, job->layoutPass->lastSheet);
    // The tile and the plate are closed even when drawing failed, so each begin has its end.
    if (Tiling(job)) PmEndTile(job, job->layoutPass->sheetIndex, i);
    int ended = PmEndPlate(job);
    // The end's result is fetched first, since a call placed behind && would be skipped after a
    // failure.
    result = result && ended;
  }
  return result;
}

int PmPrintSheet(PrintJob* job) {
  if (!PmBeginSheet(job)) return 0;
  int result;
  if (Separations(job)) {
    // The plates the pages of this sheet use.
    job->platesToPrint = PmMarkSheetPlates(job);
    result = PmPrintPlates(job);
  } else {
    result = PmBeginPlate(job, 0);
    PsRect tile{};
    if (result && Tiling(job)) result = PmBeginTile(job, job->layoutPass->sheetIndex, &tile);
    if (result) result = PmPrintPlate(job, 0, job->layoutPass->lastSheet);
    if (Tiling(job)) PmEndTile(job, job->layoutPass->sheetIndex, 0);
    int ended = PmEndPlate(job);
    result = result && ended;
  }
  int ended = PmEndSheet(job, 9999);
  return result && ended;
}

int PmPrintSheets(PrintJob* job) {
  RegisterDevices();
  UdxDeviceHandle* device;
  if (PmRoute(job) == PM_ROUTE_GDI) {
    // The GDI device takes the engine's parameters along with the job; the other device takes the
    // job alone.
    UdxPrintParams params{job, &job->engine->params};
    device = UdxCreateDevice(16, &params);
  } else {
    device = UdxCreateDevice(15, job);
  }
  if (!device) return 0;
  job->device = device;
  job->deviceType = PmRoute(job) == PM_ROUTE_GDI ? 16 : 15;
  PmPushColourEffect(job, device, 0);
  int result = 1;
  PrintLayout* layout = Layout(job);
  // A prepared job is one sheet and needs no layout walk; marking it as the last keeps a page
  // break from following it.
  if (job->prepared) {
    job->layoutPass->lastSheet = 1;
    result = PmPrintSheet(job);
  } else if (layout) {
    PrintLayoutParams params{};
    PrintLayoutParamsFromJob(&params, job);
    if (Tiling(job)) {
      // One layout page per tile; the tile is the sheet's index.
      if (job->progress) job->progress->totalUnits *= std::max(1, job->tileCount);
      params.pageCount = std::max(1, job->tileCount);
    }
    if (job->layoutKind == 4096 && job->customLayout) CustomLayoutToParams(job->customLayout, &params);
    PrintLayoutSetKind(&params, job->layoutKind, job->rows, job->columns);
    if (!PrintLayoutBuild(layout, &params)) {
      result = 0;
    } else {
      // Manual duplex is used only when the printer does not turn the paper itself and the output
      // does not go to a file.
      bool duplex = layout->twoSided && !(layout->flags & PL_PRINTERDUPLEX) && !(job->jobOptions & PJ_JOB_TOFILE);
      // -1 stands for "nothing printed", so both one-sided layouts and printers without duplex
      // settings go through the plain loop.
      int done = duplex ? PmPrintSheetsDuplex(job) : -1;
      if (done >= 0) {
        result = done;
      } else {
        while (result && PrintLayoutNextSheet(layout, job->layoutPass)) result = PmPrintSheet(job);
      }
    }
  }
  PmPopColourEffect(job, device);
  UdxDestroyDevice(device);
  job->device = nullptr;
  // Leaves the layout at its beginning for another walk.
  if (layout) layout->currentSheet = 0;
  return result;
}

int PmPrint(PrintRequest* request) {
  if (!request || !request->job) return 0;
  if (g_printing) return 0;  // one job at a time; the running job is left alone
  g_printing = true;
  RegisterDevices();
  PrintJob* job = request->job;
  job->interactive = request->firstPart;
  // Either mark skips the whole set-up, so the engine, layout blocks and page entries must already
  // exist; the check below refuses the job otherwise.
  bool prepared = job->prepared || request->alreadyPrepared;
  bool ok = true;
  if (!prepared) {
    PrintJobFromRequest(job, request);
    PmConvertLabelLayout(job, request);
    ok = PmPrepareJob(job) != 0;
    if (ok && !job->interactive) PmCheckOrientation(job);
    if (ok) {
      PmBuildPageList(job);
      ok = MakePageEntries(job);
    }
  }
  if (ok && (!job->engine || !job->layoutPass || !job->layoutItem || !job->pageEntries)) ok = false;
  // Cleared before collecting, because a cancel during the collection sets it and must stop the
  // printing below.
  job->abortFlag = 0;
  bool started = false, ended = false;
  if (ok) {
    // For this kind of client the plate list already there is kept with its flags. It is taken out
    // of the engine so the new collection cannot free it, then put back in place of the fresh one.
    // Existing placements stay too.
    if ((job->layoutOptions & PJ_LAY_RESOURCESDONE) && job->clientKind == 3) {
      HmHandle kept = job->engine->plateList;
      job->engine->plateList = 0;
      job->layoutOptions &= ~PJ_LAY_RESOURCESDONE;
      PmCollectResources(job, 1, request->parent, 0);
      if (job->engine->plateList) HmFree(job->engine->plateList);
      job->engine->plateList = kept;
    } else {
      PmCollectResources(job, 1, request->parent, 1);
    }
  }
  if (ok && !job->abortFlag) {
    if (job->engine->plateList) {
      PlateList* list = static_cast<PlateList*>(HmLock(job->engine->plateList, 1));
      if (list) {
        // The selected mark is made to match the print flag on each plate, so marks left from an
        // earlier run do not count.
        for (int i = 0; i < list->count; ++i)
          list->plates[i].flags = (list->plates[i].flags & PLATE_PRINT) ? list->plates[i].flags | PLATE_SELECTED
                                                                        : list->plates[i].flags & ~PLATE_SELECTED;
        HmUnlock(job->engine->plateList);
      }
    }
    if (!request->firstPart) job->platesToPrint = PmCountPlates(job);
    job->engine->progressWindow = nullptr;
    job->engine->engineFlags &= ~PS_ENGINE_NOOUTPUT;
    bool progress = request->alreadyPrepared || request->showProgress;
    if (progress) PmOpenProgress(request->parent, job);
    job->engine->currentPage = job->firstPage;
    if (Tiling(job) && job->pageEntries) {
      PageEntry& e = job->pageEntries[0];
      PsRect b = EmptyRect(e.placement) ? e.bounds : e.placement;
      if (!EmptyRect(e.placement)) {
        // The placement gives only the size here; the position is the corner of the printable
        // area. On paper of 2000 by 3000 with offsets of 50, a page of 1000 by 1400 becomes {-950,
        // 1450, 50, 50}.
        int w = b.right - b.left, h = b.bottom - b.top;
        int left = job->physicalOffsetX - job->physicalWidth / 2;
        int top = job->physicalHeight / 2 - job->physicalOffsetY;
        b = PsRect{left, top, left + w, top - h};
      }
      job->pageBounds = b;
      PmComputeTiles(job, 1.0);
    }
    started = PmJobStart(request->parent, job) != 0;
    if (started) {
      PmPrintSheets(job);
      // A job that did not start is not ended.
      ended = PmJobEnd(job) != 0;
    }
    if (progress) {
      PmShowProgress(job, 100, job->firstPage, 0, " ", " ", " ");
      PmCloseProgress(job);
    }
  }
  // The carrier belongs to this run; left in the map, it would be found again by a later job at
  // the same address.
  auto carrier = g_carriers.find(job);
  if (carrier != g_carriers.end()) {
    PmDestroyRequest(carrier->second);
    g_carriers.erase(carrier);
  }
  bool printed = ok && started && ended && !job->abortFlag;
  // The job report, while the job's resource lists are still there.
  if (printed && (job->layoutOptions & PJ_LAY_JOBINFO)) JobInfoRunAfterPrint(job);
  // A job marked as prepared keeps its lists for its owner. One prepared only through the request
  // loses its lists but stays set up; one prepared here is taken down completely.
  if (!job->prepared) {
    PmReleaseResources(job);
    if (!prepared) PmUnprepareJob(job);
  }
  // Every path after the flag was set comes through here, and a new early return would block all
  // later printing.
  g_printing = false;
  return printed ? 1 : 0;
}
