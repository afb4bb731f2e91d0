// The job router over the three routes.  What a document start took (the
// printer surface, the current folder, the engine's lists and the library
// references) is recorded per job, so that the end gives back exactly that
// and a job whose start failed is never ended.
#include "printman/loop/pmroute.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "color/clrdevice.h"
#include "platform/base/winbase.h"
#include "fontman/fontman.h"
#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/savefile.h"
#include "platform/mmio/mmio.h"
#include "printman/colsep.h"
#include "printman/pmfilename.h"
#include "printman/pmini.h"
#include "printman/pmlayout.h"
#include "printman/pmprogress.h"
#include "psengine/psdsc.h"
#include "psengine/psframe.h"
#include "psengine/psmarks.h"
#include "psengine/pspage.h"
#include "psengine/psproclib.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/xform.h"

namespace {

// One job's record of what its start took. PmJobStart fills a local one and stores it only once
// everything has worked; PmJobEnd or the failed start hands it to ReleaseStart, which undoes just
// the parts marked here. previousTransforms has a meaning only while transformsOff is set.
struct Started {
  DrawSurface* surface = nullptr;
  bool directorySaved = false;
  bool transformsOff = false;
  int previousTransforms = 0;
  bool documentOpen = false;  // StartDoc succeeded
};

// A job counts as started exactly while its address is a key here, so a job must stay at the same
// address from PmJobStart to PmJobEnd.
std::map<const PrintJob*, Started> g_started;
int g_previousBands = 0;

// A null job counts as aborted, so the entry points that test this first can use the job freely
// afterwards.
bool Aborted(const PrintJob* job) { return !job || job->abortFlag; }
bool ToFile(const PrintJob* job) { return (job->jobOptions & PJ_JOB_TOFILE) != 0; }
// Null until PmJobStart has recorded the job and again once PmJobEnd has erased it. Code running
// outside that span has to take the device context from job->output instead.
DrawSurface* Surface(const PrintJob* job) {
  auto it = g_started.find(job);
  return it == g_started.end() ? nullptr : it->second.surface;
}
HDC Dc(const PrintJob* job) {
  DrawSurface* s = Surface(job);
  return s ? s->hdc : nullptr;
}
bool Banding(const PrintJob* job) { return (job->deviceFlags & PJ_DEV_BANDING) != 0; }

// The escape number travels as four bytes, low byte first, with the upper two zero: 33 becomes 33,
// 0, 0, 0. An answer above zero means the driver supports it.
bool QueryEscape(HDC dc, int escape) {
  char in[4] = {static_cast<char>(escape & 0xFF), static_cast<char>((escape >> 8) & 0xFF), 0, 0};
  return ExtEscape(dc, QUERYESCSUPPORT, 4, in, 0, nullptr) > 0;
}

// Returns a pointer into the argument, not a copy: "C:\jobs\a.pub" gives "a.pub". A path that ends
// in a separator gives an empty name.
const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// Gives the references back in the reverse of the order in which PmJobStart took them. Each
// successful start needs this once, and so does a start that fails after taking them.
void ReleaseLibraries(PrintJob* job) {
  PsUnlockDocumentLists(job);
  PsProcLibShutdown();
  FmShutdown();
  HmExit();
}

// Gives back what a start took; the document itself is ended or aborted by
// the caller.
void ReleaseStart(PrintJob* job, Started& st) {
  // job->output and the engine's surface pointer refer to this surface, so they are cleared along
  // with it. When the start created no surface, an output that the job brought along is left
  // alone.
  if (st.surface) {
    SurfDelete(st.surface);
    st.surface = nullptr;
    if (job->engine) job->engine->params.surface = nullptr;
    job->output = nullptr;
  }
  if (st.directorySaved && job->engine) {
    if (chdir(job->engine->savedDirectory) != 0) {
      // The folder went away while printing; the current folder stays.
    }
    st.directorySaved = false;
  }
  if (st.transformsOff) ClrSetPrinterTransforms(job->colourContext, st.previousTransforms);
}

void SaveMapping(DrawSurface* s, int* mode, POINT* wo, SIZE* we, POINT* vo, SIZE* ve) {
  *mode = SurfGetMapMode(s);
  SurfGetWindowOrg(s, wo);
  SurfGetWindowExt(s, we);
  SurfGetViewportOrg(s, vo);
  SurfGetViewportExt(s, ve);
}
// The mode goes first, because in GDI a change of map mode can replace the extents. The window
// extent goes before the viewport extent, the order an isotropic mode needs.
void RestoreMapping(DrawSurface* s, int mode, POINT wo, SIZE we, POINT vo, SIZE ve) {
  SurfSetMapMode(s, mode);
  SurfSetWindowExt(s, we.cx, we.cy, nullptr);
  SurfSetViewportExt(s, ve.cx, ve.cy, nullptr);
  SurfSetWindowOrg(s, wo.x, wo.y, nullptr);
  SurfSetViewportOrg(s, vo.x, vo.y, nullptr);
}

// Limits a coordinate to 1800 times 254000, the window extent used by the mappings below. The
// parameter is 64 bits wide so that a large sum can arrive whole and be cut here rather than
// overflow an int.
int Cap(long long v) { return static_cast<int>(std::max<long long>(-457200000, std::min<long long>(457200000, v))); }

}  // namespace

// The route is a small number held in jobOptions from bit 7 up, so the shift turns the masked bits
// into the value compared with the PM_ROUTE constants. A null job answers 3.
int PmRoute(const PrintJob* job) { return job ? static_cast<int>((job->jobOptions & PJ_ROUTE_MASK) >> 7) : 3; }

BOOL PmRouteIsOpen(const PrintJob* job) { return job && !job->abortFlag && PmRoute(job) != PM_ROUTE_NONE; }

BOOL PmJobIsStarted(const PrintJob* job) { return g_started.count(job) != 0; }

// Folder "out" and name "a.prn" give "out/a.prn"; a folder that already ends in a slash or
// backslash gets no second one. Only a leading '/' marks a full path. A null job gives an empty
// string, and a result too long for the buffer is cut.
void PmJobPrintFile(const PrintJob* job, char* out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (!job) return;
  const char* name = job->outputFileName;
  // A full path stays as it is; a bare name goes into the output folder.
  if (name[0] == '/' || !job->outputFolder[0])
    std::snprintf(out, static_cast<size_t>(size), "%s", name);
  else {
    size_t n = std::strlen(job->outputFolder);
    bool sep = n && (job->outputFolder[n - 1] == '/' || job->outputFolder[n - 1] == '\\');
    std::snprintf(out, static_cast<size_t>(size), "%s%s%s", job->outputFolder, sep ? "" : "/", name);
  }
}

// The early returns happen before anything is taken. After HmInit a failure only clears ok, and
// the remaining steps are skipped until the block near the end gives everything back, so a new
// step must not return directly.
int PmJobStart(HWND, PrintJob* job) {
  if (Aborted(job) || !job->engine || PmJobIsStarted(job)) return 0;
  int route = PmRoute(job);
  if (route == PM_ROUTE_NONE) return 0;
  PsEngineState* engine = job->engine;
  HmInit();
  FmStartup();
  PsProcLibStartup();
  PsLockDocumentLists(job);
  Started st;
  bool ok = engine->plates && engine->fonts;
  char printFile[600];
  PmJobPrintFile(job, printFile, sizeof printFile);
  char docName[400];
  std::snprintf(docName, sizeof docName, "%s", FileNamePart(job->documentName));
  // Only a composite job going through a printer driver to a device without colour runs with the
  // printer transforms off. The old setting is kept for ReleaseStart.
  if (ok && route != PM_ROUTE_PSFILE && !(job->jobOptions & PJ_JOB_SEPARATIONS) &&
      !(job->deviceFlags & PJ_DEV_COLOUR)) {
    st.previousTransforms = ClrSetPrinterTransforms(job->colourContext, 0);
    st.transformsOff = true;
  }
  if (ok && !(engine->engineFlags & PS_ENGINE_NOOUTPUT) && route != PM_ROUTE_PSFILE) {
    // Saved before the driver may take over the copies below; PmJobEnd puts the count back from
    // here.
    engine->savedCopies = job->copies;
    if (ToFile(job) && job->outputFolder[0]) {
      // The old folder must be known before the current one changes, otherwise there would be no
      // way back. The flag is set only when both calls worked.
      if (getcwd(engine->savedDirectory, sizeof engine->savedDirectory) &&
          chdir(job->outputFolder) == 0)
        st.directorySaved = true;
    }
    // The driver makes the copies here, and this must come before SurfCreateDC because a device
    // context takes its settings from the device mode when it is created. Five copies become
    // dmCopies 5 and job->copies 1. The limit of 32767 is the largest value a short holds.
    if (route == PM_ROUTE_GDI && (job->deviceFlags & PJ_DEV_COPIES) && !(job->jobOptions & PJ_JOB_COLLATE) &&
        job->copies > 1 && job->deviceMode) {
      job->deviceMode->dmCopies = static_cast<short>(std::min(job->copies, 32767));
      job->deviceMode->dmFields |= DM_COPIES;
      job->copies = 1;
    }
    st.surface = SurfCreateDC(job->driverName, job->printerName, nullptr, job->deviceMode);
    if (st.surface) {
      GdiConnectPrinterDC(st.surface->hdc, job->printerName);
      job->output = st.surface->hdc;
      engine->params.surface = st.surface;
    }
  }
  // On the PostScript file route, or with PS_ENGINE_NOOUTPUT set, no surface was created above, so
  // the job must already have brought its own output.
  if (!job->output) ok = false;
  // The structure holds a pointer to docName rather than its text, so the title appended to the
  // buffer below still reaches StartDoc.
  DOCINFOA info{20, docName, nullptr, nullptr, 0};
  if (ok && route != PM_ROUTE_PSFILE) {
    if (st.surface) SurfSetMapMode(st.surface, MM_ANISOTROPIC);
    HDC dc = static_cast<HDC>(job->output);
    if ((job->deviceFlags & PJ_DEV_POSTSCRIPT) && QueryEscape(dc, EPSPRINTING)) {
      short one = 1;
      Escape(dc, EPSPRINTING, sizeof one, reinterpret_cast<LPCSTR>(&one), nullptr);
    }
    size_t n = std::strlen(docName);
    // The loaded string is a printf format that takes the title. Its result is written over the
    // terminator of the file name, within what is left of the buffer.
    std::snprintf(docName + n, sizeof docName - n, RtLoadString(13076), job->title);
    if (ToFile(job)) {
      // The output opens here: only now does a file the user chose to
      // replace give way.
      PmReplaceOutputFile(job);
      info.lpszOutput = printFile;
    }
  }
  if (ok) {
    HDC dc = static_cast<HDC>(job->output);
    if (route == PM_ROUTE_GDI) {
      // Sets or clears the bit from the setting, so a value left from an earlier run does not
      // survive.
      auto set = [&](uint32_t bit, bool on) { job->outputOptions = on ? job->outputOptions | bit : job->outputOptions & ~bit; };
      set(0x400000, PmGetIniIntDef(12506, 0) != 0);
      set(0x800000, PmGetIniIntDef(12500, 0) != 0);
      // Bit 0 of the setting decides, and the device flag is overwritten either way. Banding()
      // therefore agrees with what StartDoc is told, which PmNextBand and PmEndTile depend on.
      bool banding = (PmGetIniIntDef(12519, 0) & 1) != 0;
      job->deviceFlags = banding ? job->deviceFlags | PJ_DEV_BANDING : job->deviceFlags & ~PJ_DEV_BANDING;
      if (banding) info.fwType = DI_APPBANDING;
      ok = StartDocA(dc, &info) != SP_ERROR;
      st.documentOpen = ok;
    } else if (route == PM_ROUTE_PSPRINTER) {
      if (job->copies > 1 && !(job->jobOptions & PJ_JOB_COLLATE)) {
        short copies = static_cast<short>(std::min(job->copies, 32767));
        Escape(dc, SETCOPYCOUNT, sizeof copies, reinterpret_cast<LPCSTR>(&copies), nullptr);
      }
      // The engine produces the PostScript itself, so the spooler has to pass the bytes on
      // unchanged.
      info.lpszDatatype = "RAW";
      ok = StartDocA(dc, &info) > 0;
      // Noted before PsBeginJob runs, so that a failure there still aborts the document that is
      // already open.
      st.documentOpen = ok;
      if (ok) ok = PsBeginJob(job) != 0;
    } else {
      ok = PsBeginJob(job) != 0;
    }
    if (ok) {
      // The record must be in place before PmInitDeviceParams, which finds the surface through it.
      g_started[job] = st;
      PmInitDeviceParams(job);
    }
  }
  if (!ok) {
    // The abort has to come before ReleaseStart, which deletes the device context and clears
    // job->output.
    if (st.documentOpen) AbortDoc(static_cast<HDC>(job->output));
    ReleaseStart(job, st);
    ReleaseLibraries(job);
    return 0;
  }
  job->bandsPrinted = 0;
  job->tilesStarted = job->platesStarted = job->sheetsStarted = 0;
  XfSetIdentity(&engine->pageTransform);
  engine->pageOffsetX = engine->pageOffsetY = 0;
  return 1;
}

// Ends a started job once: a second call, or a call for a job whose start failed, returns 0. An
// aborted job is still released in full but also answers 0, whatever its route reported.
int PmJobEnd(PrintJob* job) {
  if (!job || !PmJobIsStarted(job)) return 0;
  // Copied and erased first, so from here the job counts as not started and Surface() finds
  // nothing. That is why the context below comes from job->output.
  Started st = g_started[job];
  g_started.erase(job);
  int route = PmRoute(job);
  HDC dc = static_cast<HDC>(job->output);
  int result = 0;
  if (route == PM_ROUTE_GDI) {
    if (job->abortFlag)
      AbortDoc(dc);
    else if (EndDoc(dc) == SP_ERROR)
      job->abortFlag = 1;
    g_previousBands = job->bandsPrinted;
    result = 1;
  } else if (route == PM_ROUTE_PSPRINTER) {
    if (job->abortFlag) {
      AbortDoc(dc);
      result = 1;
    } else {
      // The engine finishes before EndDoc, so that whatever it still writes can go into the open
      // document. A failing EndDoc raises the abort flag, which makes the code below treat the
      // output file as incomplete.
      result = PsEndJob(job);
      if (EndDoc(dc) == SP_ERROR) {
        job->abortFlag = 1;
        result = 0;
      }
    }
  } else {
    result = PsEndJob(job);
  }
  bool suppressed = job->engine && (job->engine->engineFlags & PS_ENGINE_NOOUTPUT);
  bool printerRoute = route != PM_ROUTE_PSFILE;
  bool failed = job->abortFlag || suppressed;
  ReleaseStart(job, st);
  // Tested with the conditions under which the start saved the count; in other cases savedCopies
  // holds nothing from this job. A count that was lowered from 5 to 1 becomes 5 again.
  if (printerRoute && job->engine && !suppressed) job->copies = job->engine->savedCopies;
  if (failed) {
    // A failed print to file leaves a partial file, which is removed. With suppressed output the
    // start opened no file, so whatever lies at that path stays.
    if (printerRoute && ToFile(job) && !suppressed) {
      char file[600];
      PmJobPrintFile(job, file, sizeof file);
      std::remove(kernel::HostPath(file).c_str());
    }
  } else if (printerRoute && ToFile(job)) {
    if (job->jobOptions & PJ_JOB_STRIP_EOJ) PmStripEndOfJob(job);
    if (PmGetIniIntDef(12499, 0)) PsRewriteDsc(job);
  }
  ReleaseLibraries(job);
  if (job->abortFlag) result = 0;
  return result;
}

int PmBeginSheet(PrintJob* job) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  job->sheetsStarted++;
  // The turn must come first: it can make the job read a new page size, which PmComputeTiles then
  // works from, and GDI accepts ResetDC only between pages, so before PmBeginPlate calls
  // StartPage.
  if (PmSheetNeedsRotation(job, PmFirstPageOfSheet(job))) PmRotateSheet(job);
  if (PmRoute(job) == PM_ROUTE_GDI) {
    PmComputeTiles(job, 1.0);
    return 1;
  }
  return PsBeginPage(job);
}

// Nothing to do on the GDI route, where a printer page belongs to a plate and is closed by
// PmEndPlate.
int PmEndSheet(PrintJob* job, int) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  if (PmRoute(job) != PM_ROUTE_GDI) PsEndPage(job);
  return 1;
}

// On the GDI route each plate is a printer page of its own, so a sheet with four printing plates
// takes four StartPage and EndPage pairs. The plate record is given default values first, which a
// composite job keeps when the list has no nth printing plate.
int PmBeginPlate(PrintJob* job, int n) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE || !job->engine) return 0;
  job->platesStarted++;
  ColourRecord& plate = job->engine->plateColour;
  std::memset(&plate, 0, sizeof plate);
  plate.model = 2;
  plate.paletteType = 5;
  ColourRecord found;
  if (PlateListNthPrinting(n, job->engine->plates, &found))
    plate = found;
  else if (job->jobOptions & PJ_JOB_SEPARATIONS)
    return 0;  // a composite pass needs no printing plate
  if (PmRoute(job) == PM_ROUTE_GDI) return StartPage(Dc(job)) > 0;
  PsResetPlateState(job);
  return PsBeginPlate(job);
}

int PmEndPlate(PrintJob* job) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  if (PmRoute(job) == PM_ROUTE_GDI) return EndPage(Dc(job)) > 0;
  return PsEndPlate(job);
}

int PmBeginTile(PrintJob* job, int tile, PsRect* rectangle) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  job->tilesStarted++;
  if (PmRoute(job) == PM_ROUTE_GDI) {
    DrawSurface* s = Surface(job);
    if (!s) return 0;
    // PmEndTile restores this state, which takes off the tile's mapping and any raster operation
    // PmNextBand left behind.
    SurfSaveDC(s);
    PsRect r{};
    PmSetTileMapping(tile, job, &r);
    if (rectangle) *rectangle = r;
    return 1;
  }
  return PsBeginTile(job, tile, rectangle);
}

int PmEndTile(PrintJob* job, int tile, int) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  if (PmRoute(job) == PM_ROUTE_GDI) {
    DrawSurface* s = Surface(job);
    if (!s) return 0;
    // A banding printer finishes its page through the NEXTBAND calls instead, so the frame is sent
    // only without banding.
    if (!Banding(job)) Escape(s->hdc, NEWFRAME, 0, nullptr, nullptr);
    SurfRestoreDC(s, -1);
    return 1;
  }
  return PsEndTile(job, tile);
}

// With banding, each call gives one band and sets more to 1, until an empty band gives more 0 and
// an empty rectangle. Without banding, and on the PostScript routes, a single call answers 1 with
// more 0 and leaves the rectangle as it was, which stands for the whole tile.
int PmNextBand(PrintJob* job, int* more, PsRect* rectangle) {
  if (more) *more = 0;
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  if (PmRoute(job) != PM_ROUTE_GDI) return 1;
  DrawSurface* s = Surface(job);
  if (!s) return 0;
  int mode;
  POINT wo, vo;
  SIZE we, ve;
  SaveMapping(s, &mode, &wo, &we, &vo, &ve);
  RECT band{0, 0, 0, 0};
  if (Banding(job)) {
    // A printer that cannot band answers no band, which ends the page as
    // an all-zero band does.
    if (Escape(s->hdc, NEXTBAND, 0, nullptr, &band) <= 0) band = RECT{0, 0, 0, 0};
    // NEXTBAND may disturb the mapping, and the conversion to logical units below has to use the
    // tile's own.
    RestoreMapping(s, mode, wo, we, vo, ve);
    if (band.left == 0 && band.top == 0 && band.right == 0 && band.bottom == 0) {
      if (rectangle) *rectangle = PsRect{0, 0, 0, 0};
      job->engine->params.bandRect = band;
      return 1;
    }
    if (more) *more = 1;
    POINT pts[2] = {{band.left, band.top}, {band.right, band.bottom}};
    SurfDPtoLP(s, pts, pts, 2);
    // Logical y grows upwards, so top is the larger value. Taking the minimum and maximum also
    // keeps left below right when a mirrored mapping swaps the corners.
    PsRect b{std::min(pts[0].x, pts[1].x), std::max(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
             std::min(pts[0].y, pts[1].y)};
    if (rectangle) {
      // The overlap of band and tile: a band from -50 to 900 across and 1200 down to 600, in a
      // tile from 0 to 800 and 1000 down to 0, gives 0 to 800 and 1000 down to 600. The rectangle
      // is narrowed in place and stays unchanged without an overlap, so the caller must pass the
      // full tile again for each band.
      PsRect r{std::max(b.left, rectangle->left), std::min(b.top, rectangle->top), std::min(b.right, rectangle->right),
               std::max(b.bottom, rectangle->bottom)};
      if (r.left < r.right && r.bottom < r.top) *rectangle = r;
    }
    job->engine->params.bandRect = RECT{b.left, b.top, b.right, b.bottom};
  } else {
    RECT clip{};
    GetClipBox(s->hdc, &clip);
    job->engine->params.bandRect = clip;
  }
  // A negative starts from black paper: the white brush under R2_NOTCOPYPEN paints its inverse.
  // The temporary mapping has its origin at the top left with y downwards, so the rectangle covers
  // the physical page. The raster operation stays set, so later pen and brush drawing in this tile
  // is inverted as well.
  if (job->layoutOptions & PJ_LAY_NEGATIVE) {
    SurfSetWindowExt(s, 254000, 254000, nullptr);
    SurfSetViewportExt(s, job->resolutionX, job->resolutionY, nullptr);
    SurfSetWindowOrg(s, 0, 0, nullptr);
    SurfSetViewportOrg(s, 0, 0, nullptr);
    SetROP2(s->hdc, R2_NOTCOPYPEN);
    SelectObject(s->hdc, GetStockObject(WHITE_BRUSH));
    Rectangle(s->hdc, 0, 0, job->physicalWidth, job->physicalHeight);
    RestoreMapping(s, mode, wo, we, vo, ve);
  }
  return 1;
}

// A negative percentage mirrors. With -100 across, a window origin of -1000 becomes 1000 while the
// viewport extent changes sign, so on a page from -1000 to 1000 the point 1000 now lands on device
// 0, where -1000 was. The picture flips within the same page.
int PmScaleSheet(PrintJob* job, int dx, int dy, int xPercent, int yPercent) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  if (PmRoute(job) != PM_ROUTE_GDI) {
    PsWritePageTransform(job, dx, dy, xPercent, yPercent);
    return 1;
  }
  DrawSurface* s = Surface(job);
  if (!s) return 0;
  job->engine->pageOffsetX += dx;
  job->engine->pageOffsetY += dy;
  SurfOffsetWindowOrg(s, xPercent >= 1 ? -dx : dx, yPercent >= 1 ? -dy : dy, nullptr);
  POINT origin;
  SurfGetWindowOrg(s, &origin);
  SurfScaleViewportExt(s, xPercent, 100, yPercent, 100, nullptr);
  if (xPercent < 0) origin.x = -origin.x;
  if (yPercent < 0) origin.y = -origin.y;
  SurfSetWindowOrg(s, origin.x, origin.y, nullptr);
  return 1;
}

// Marks are drawn on the GDI and PostScript printer routes; the PostScript file route answers 1
// without drawing. The same holds for the crop marks, page numbers and tile crop lines below.
int PmRouteSheetMarks(PrintJob* job, int cellValue, int plate) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  if (!(job->layoutOptions & (0x10000 | 0x20000 | 0x80000 | 0x100000 | 0x200000))) return 1;
  if (PmRoute(job) == PM_ROUTE_GDI)
    PmDrawSheetMarks(job, cellValue, plate);
  else if (PmRoute(job) == PM_ROUTE_PSPRINTER)
    PsDrawMarks(job, cellValue, plate);
  return 1;
}

int PmRouteCropMarks(PrintJob* job) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  if (!(job->layoutOptions & PJ_MARK_CROP)) return 1;
  if (PmRoute(job) == PM_ROUTE_GDI)
    PmDrawCropMarks(job);
  else if (PmRoute(job) == PM_ROUTE_PSPRINTER)
    PsDrawCropMarks(job);
  return 1;
}

int PmRoutePageNumbers(PrintJob* job) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  if (!(job->layoutOptions & PJ_MARK_PAGENUMBER)) return 1;
  if (PmRoute(job) == PM_ROUTE_GDI)
    PmDrawPageNumber(job);
  else if (PmRoute(job) == PM_ROUTE_PSPRINTER)
    PsDrawPageNumber(job);
  return 1;
}

// Only an exactly vertical or horizontal line gets marks at its two ends; a slanted one answers 1
// and draws nothing.
int PmRouteTileCropLine(PrintJob* job, int x1, int y1, int x2, int y2) {
  if (Aborted(job) || PmRoute(job) == PM_ROUTE_NONE) return 0;
  if (!(job->layoutOptions & PJ_MARK_CROP)) return 1;
  int a1, a2;
  if (x1 == x2) {
    int d = y1 < y2 ? 12700 : -12700;
    y1 += d;
    y2 -= d;
    a1 = 180;
    a2 = 0;
  } else if (y1 == y2) {
    int d = x1 < x2 ? 12700 : -12700;
    x1 -= d;
    x2 += d;
    a1 = 270;
    a2 = 90;
  } else {
    return 1;
  }
  if (PmRoute(job) == PM_ROUTE_GDI) {
    PmDrawCropMark(job, x1, y1, a1, TRUE, 20320);
    PmDrawCropMark(job, x2, y2, a2, TRUE, 20320);
  } else if (PmRoute(job) == PM_ROUTE_PSPRINTER) {
    PsDrawTileCropMarks(job, x1, y1, x2, y2, a1, a2, 20320);
  }
  return 1;
}

void PmInitDeviceParams(PrintJob* job) {
  if (!job || !job->engine || PmRoute(job) != PM_ROUTE_GDI) return;
  UdxGdiParams& p = job->engine->params;
  // The initialiser runs first because the lines after it set individual fields. The finished
  // block lives inside the engine, and job->deviceParameters only points at it, so the engine must
  // outlive its use.
  UdxGdiParamsInit(&p, Surface(job), job->colourContext);
  p.colourMode = 2;
  p.outlineDetail = 1;
  p.postScriptFill = (job->deviceFlags & PJ_DEV_8) ? 1 : 0;
  p.word3 = p.word4 = 0;
  p.bandActive = Banding(job) ? 1 : 0;
  p.flattenLevel = 1;
  p.miterLimit = job->miterAngle;
  p.fillClipping = CfgGetUseClippingForFills();
  p.fountainSteps = job->fountainSteps;
  // Long pictures on the printer move the progress dialog and can be
  // cancelled there.
  p.progress = [](void* data) { return PmProgressObjectDone(static_cast<PrintJob*>(data)); };
  p.progressData = job;
  job->deviceParameters = &p;
}

// Logical 0,0 is the middle of the paper and y grows upwards. With resolution 600, a page 2159000
// wide, a physical offset of 63500 and no page offset, the window origin is -1016000, so the
// middle falls on pixel 1016000 * 600 / 254000 = 2400 from the first printable one.
void PmSetPageMapping(PrintJob* job) {
  DrawSurface* s = Surface(job);
  if (!s) return;
  SurfSetMapMode(s, MM_ANISOTROPIC);
  SurfSetWindowExt(s, 254000, 254000, nullptr);
  SurfSetViewportExt(s, job->resolutionX, -job->resolutionY, nullptr);
  SurfSetWindowOrg(s, -job->physicalWidth / 2 - job->pageOffsetX + job->physicalOffsetX,
                   job->physicalHeight / 2 - job->physicalOffsetY - job->pageOffsetY, nullptr);
  SurfSetViewportOrg(s, 0, 0, nullptr);
}

// The tile's rectangle is worked out even when the job has no surface; only the mapping needs one.
void PmSetTileMapping(int tile, PrintJob* job, PsRect* out) {
  DrawSurface* s = Surface(job);
  if (!job) return;
  // At least one tile across, so the division below cannot fail. With 3 across, tile 5 is row 1,
  // column 2.
  int across = std::max(1, job->tilesAcross);
  int row = tile / across, column = tile % across;
  long long ox, oy;
  PsRect r{};
  if (job->layoutOptions & PJ_LAY_TILING) {
    const PsRect& b = job->pageBounds;
    // The physical offset taken off here cancels the one taken off the viewport origin below.
    // Without marks, the tile's left edge thus lands 25400 units inside the printable area, which
    // is 60 pixels at resolution 600.
    ox = static_cast<long long>(column) * job->tileWidth - job->physicalOffsetX - 25400 + b.left;
    oy = b.top - (static_cast<long long>(row) * job->tileHeight - job->physicalOffsetY - 25400);
    uint32_t lo = job->layoutOptions;
    if ((lo & (0x8000 | 0x80000 | 0x100000 | 0x200000)) || ((lo & 0x10000) && !(lo & 0x40000))) {
      ox -= 152400;
      oy -= 152400;
    }
    long long w = job->tileWidth, h = job->tileHeight;
    // A negative or oversized tile dimension is replaced by the coordinate limit, so the rectangle
    // keeps its edges in order.
    if (w < 0 || w > 457200000) w = 457200000;
    if (h < 0 || h > 457200000) h = 457200000;
    r.left = Cap(static_cast<long long>(column) * w + b.left);
    r.right = Cap(r.left + w);
    r.top = Cap(b.top - static_cast<long long>(row) * h);
    r.bottom = Cap(r.top - h);
  } else {
    ox = -job->physicalWidth / 2 - job->pageOffsetX;
    oy = job->physicalHeight / 2 - job->pageOffsetY;
    r.left = Cap(-job->physicalWidth / 2 + job->pageOffsetX);
    r.right = Cap(job->physicalWidth / 2 + job->pageOffsetX);
    r.top = Cap(job->physicalHeight / 2 + job->pageOffsetY);
    r.bottom = Cap(-job->physicalHeight / 2 + job->pageOffsetY);
  }
  if (out) *out = r;
  if (!s) return;
  // An origin too far for the context's coordinates moves into the viewport.
  long long moveX = 0, moveY = 0;
  // The shift is turned into pixels, with 127000 as half the divisor for rounding: an origin of
  // 508000000 at resolution 600 becomes a viewport shift of -1200000. The vertical shift keeps its
  // sign because the y extent is negative.
  if (std::llabs(ox) + job->physicalWidth > 457200000) {
    moveX = -(ox * job->resolutionX + 127000) / 254000;
    ox = 0;
  }
  if (std::llabs(oy) + job->physicalHeight > 457200000) {
    moveY = (oy * job->resolutionY + 127000) / 254000;
    oy = 0;
  }
  SurfSetMapMode(s, MM_ANISOTROPIC);
  SurfSetWindowExt(s, 254000, 254000, nullptr);
  SurfSetViewportExt(s, job->resolutionX, -job->resolutionY, nullptr);
  SurfSetWindowOrg(s, static_cast<int>(ox), static_cast<int>(oy), nullptr);
  SurfSetViewportOrg(s, static_cast<int>(moveX - MulDiv(job->physicalOffsetX, job->resolutionX, 254000)),
                     static_cast<int>(moveY - MulDiv(job->physicalOffsetY, job->resolutionY, 254000)), nullptr);
  // Comes last because PmScaleSheet flips the mapping that is already set.
  if (job->layoutOptions & PJ_LAY_MIRROR) PmScaleSheet(job, 0, 0, -100, 100);
}

// Walks on from the current item in copies of the layout and the item, so the job's own place does
// not move. Items with a negative pageIndex are passed over; -1 means that none was found or the
// layout could not be copied.
int PmFirstItemOfSheet(PrintJob* job) {
  if (!job || !job->layout || !job->layoutItem) return -1;
  PrintLayout copy{};
  if (!PrintLayoutCopy(&copy, static_cast<PrintLayout*>(job->layout))) return -1;
  LayoutItem item = *job->layoutItem;
  int index = -1;
  while (PrintLayoutNextItem(&copy, &item))
    if (item.pageIndex >= 0) {
      index = item.pageIndex;
      break;
    }
  PrintLayout empty{};
  PrintLayoutCopy(&copy, &empty);  // releases the copy's arrays
  return index;
}

// Turns the item's index into a page number through the page list. 0 stands for no page, which
// PmSheetNeedsRotation answers with FALSE.
int PmFirstPageOfSheet(PrintJob* job) {
  if (!job || !PrintJobIsPlainLayout(job)) return 0;
  int index = PmFirstItemOfSheet(job);
  return index >= 0 && job->pageList && index < job->pageListCount ? job->pageList[index] : 0;
}

BOOL PmSheetNeedsRotation(PrintJob* job, int page) {
  if (!job || !job->orientationCallback || page < 1) return FALSE;
  int answer = job->orientationCallback(page, job->device, page, job->request);
  // Both sides are reduced to yes or no before they are compared, so any non-zero answer counts
  // the same. An answer of 0 for a landscape job means the sheet must turn.
  return (answer != 0) != ((job->jobOptions & PJ_JOB_LANDSCAPE) != 0);
}

void PmRotateSheet(PrintJob* job) {
  if (!job || !PrintJobIsPlainLayout(job)) return;
  int route = PmRoute(job);
  if (route == PM_ROUTE_GDI && job->deviceMode) {
    // Picks the opposite of the job's present orientation: 1 is portrait and 2 is landscape in a
    // device mode.
    job->deviceMode->dmOrientation = (job->jobOptions & PJ_JOB_LANDSCAPE) ? 1 : 2;
    job->deviceMode->dmFields |= DM_ORIENTATION;
    // The printer's context takes the turned paper from the next page on;
    // the job reads the device again for its new page size.
    DrawSurface* surface = job->engine ? job->engine->params.surface : nullptr;
    if (surface && surface->hdc && ResetDC(surface->hdc, job->deviceMode)) PrintJobReadDevice(job, FALSE, FALSE);
  } else if (route == PM_ROUTE_PSPRINTER) {
    PsWriteOrientation(job);
  }
}

// Overwrites each byte 4, the Ctrl-D that ends a job on a PostScript printer, with a space. The
// file keeps its length, so positions within it stay valid. An empty file counts as a failure and
// shows the message.
int PmStripEndOfJobFile(PrintJob* job, const char* path) {
  char message[400];
  auto fail = [&]() {
    std::snprintf(message, sizeof message, RtLoadString(12461), path ? path : "");
    PmMessageBox(job, message);
    return 0;
  };
  FILE* f = path ? std::fopen(kernel::HostPath(path).c_str(), "r+b") : nullptr;
  if (!f) return fail();
  char buffer[1024];
  long at = 0;
  bool any = false;
  for (;;) {
    size_t got = std::fread(buffer, 1, sizeof buffer, f);
    if (got == 0) break;
    any = true;
    for (size_t i = 0; i < got; ++i)
      if (buffer[i] == 4) buffer[i] = ' ';
    // C requires a seek between reading and writing on the same stream, hence one before the block
    // is written back and another before the next read. A file of 1500 bytes is handled as 1024 at
    // position 0 and 476 at 1024, and the short block ends the loop.
    if (std::fseek(f, at, SEEK_SET) != 0 || std::fwrite(buffer, 1, got, f) != got) {
      std::fclose(f);
      return fail();
    }
    at += static_cast<long>(got);
    if (std::fseek(f, at, SEEK_SET) != 0 || got < sizeof buffer) break;
  }
  if (std::fclose(f) != 0 || !any) return fail();
  return 1;
}

int PmStripEndOfJob(PrintJob* job) {
  char file[600];
  PmJobPrintFile(job, file, sizeof file);
  return PmStripEndOfJobFile(job, file);
}

void PmIdentityScale(PrintJob*, double* out) {
  if (out) *out = 1.0;
}
