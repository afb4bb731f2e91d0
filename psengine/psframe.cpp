// PostScript job frame.
#include "psengine/psframe.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "color/clrcms.h"
#include "color/clrdevice.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/savefile.h"
#include "printman/colsep.h"
#include "printman/pmini.h"
#include "printman/psemit.h"
#include "psengine/psfontsetup.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"

namespace {

// Writes what surrounds the pages of a PostScript job, from text resources, job settings and a
// procedure set copied from disk. PsBeginJob runs the steps in order: header comments (file route
// only), options with the procedure set, prolog, job defaults, then the font set-up hook; PsEndJob
// writes the trailer, which closes what the prolog opened. The steps share the job, and its
// abortFlag stops the later ones. PsLockDocumentLists must run first, because PsBeginJob fails
// without locked plates and the trailer reads both lists again.
constexpr double k = 72.0 / 254000.0;

char g_date[32];
bool g_dateFixed = false;
// The font set-up is the engine's own unless a caller replaces it.
PsFrameHooks g_hooks{PsSetupFonts};

std::string S(UINT id) { return RtLoadString(id); }

// The route is a value inside a mask, so it is compared whole instead of tested as a bit; on a
// route that is neither of these two, both helpers are false.
bool FileRoute(const PrintJob* job) { return (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSFILE; }
bool PrinterRoute(const PrintJob* job) { return (job->jobOptions & PJ_ROUTE_MASK) == PJ_ROUTE_PSPRINTER; }

// The text goes in as an argument, not as the format, so percent signs in the resource are written
// as they stand.
void Line(PrintJob* job, UINT id) { PsEmit(job, "%s\r\n", S(id).c_str()); }

std::string Dsc(const char* text) {
  char out[600];
  PsCleanDscValue(text, out, sizeof out);
  return out;
}

std::string Str(const char* text) {
  char out[300];
  PsEscapeString(text, out, sizeof out);
  return out;
}

// The fields add up to the 24 characters the callers cut to: 3+1+3+1+2+1+8+1+4. SYSTEMTIME months
// start at 1, so January gives (1 + 11) % 12 = 0; the remainders also keep both table indexes in
// range.
std::string Date() {
  if (g_dateFixed) return g_date;
  SYSTEMTIME t;
  GetLocalTime(&t);
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %4d", days[t.wDayOfWeek % 7],
                months[(t.wMonth + 11) % 12], t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
  return text;
}

// Prefers the bounds of the listed page that is current in the engine and falls back to the job's
// bounds when there is no list, no engine or no match. The reference points into the job's own
// data, so it must not outlive it.
const PsRect& CurrentBounds(const PrintJob* job) {
  if (job->pageEntries && job->engine)
    for (int i = 0; i < job->pageListCount; ++i)
      if (job->pageEntries[i].pageNumber == job->engine->currentPage) return job->pageEntries[i].bounds;
  return job->pageBounds;
}

int PageWidth(const PrintJob* job) { return std::abs(job->pageRect.right - job->pageRect.left); }
int PageHeight(const PrintJob* job) { return std::abs(job->pageRect.top - job->pageRect.bottom); }

}  // namespace

void PsSetDateForTests(const char* date24) {
  g_dateFixed = date24 != nullptr;
  if (date24) std::snprintf(g_date, sizeof g_date, "%.24s", date24);
}

void PsGetJobDate(char* out, int size) {
  if (out && size > 0) std::snprintf(out, static_cast<size_t>(size), "%.24s", Date().c_str());
}

// Null brings back PsSetupFonts, while a hook structure with a null setupFonts turns the font
// set-up off, since PsBeginJob tests the pointer.
void PsSetFrameHooks(const PsFrameHooks* hooks) { g_hooks = hooks ? *hooks : PsFrameHooks{PsSetupFonts}; }
const PsFrameHooks& PsGetFrameHooks() { return g_hooks; }

void PsLockDocumentLists(PrintJob* job) {
  if (!job || !job->engine) return;
  job->engine->plates = job->engine->plateList ? static_cast<PlateList*>(HmLock(job->engine->plateList, 0)) : nullptr;
  job->engine->fonts = job->engine->fontList ? HmLock(job->engine->fontList, 0) : nullptr;
}

// Call this after PsEndJob: with the pointers cleared, the trailer leaves out the colour comments
// and the font list without reporting an error.
void PsUnlockDocumentLists(PrintJob* job) {
  if (!job || !job->engine) return;
  job->engine->plates = nullptr;
  job->engine->fonts = nullptr;
}

// Splits the list at the first plate that is not CMYK. With C, M, Y, K and one spot colour, i
// stops at 4 and only the spot goes through the two loops below. A CMYK plate that follows a spot
// is handled as a spot too, so the order of the list matters.
void PsWriteColourComments(PrintJob* job, const PlateList* plates) {
  if (!plates || plates->count <= 0) return;
  int i = 0;
  if (plates->plates[0].colour.model == CLR_MODEL_CMYK) {
    PsEmit(job, "%s ", S(13068).c_str());
    for (; i < plates->count && plates->plates[i].colour.model == CLR_MODEL_CMYK; ++i) {
      char name[64] = "";
      // Only process plates marked for printing are named; the loops for the remaining plates do
      // not look at this flag.
      if ((plates->plates[i].flags & PLATE_PRINT) && ColSepPlateName(&plates->plates[i].colour, name, sizeof name))
        PsEmit(job, "%s ", Dsc(name).c_str());
    }
    PsEmit(job, "\r\n");
  }
  if (i >= plates->count) return;
  PsEmit(job, "%s ", S(13069).c_str());
  for (int j = i; j < plates->count; ++j) {
    char name[64] = "";
    ColSepPlateName(&plates->plates[j].colour, name, sizeof name);
    if (j > i) PsEmit(job, "%s ", S(13071).c_str());
    PsEmit(job, "(%s)\r\n", Str(name).c_str());
  }
  // A second pass is needed because the names form one complete comment and the CMYK equivalents
  // another. Components are scaled by 0.01, so 35 is written as 0.35.
  for (int j = i; j < plates->count; ++j) {
    char name[64] = "";
    ColourRecord cmyk;
    ColSepPlateColour(job->colourContext, &plates->plates[j].colour, name, sizeof name, &cmyk);
    PsEmit(job, "%s ", S(j == i ? 13070 : 13071).c_str());
    PsEmit(job, "%.3g %.3g %.3g %.3g (%s)\r\n", cmyk.c[0] * 0.01, cmyk.c[1] * 0.01, cmyk.c[2] * 0.01,
           cmyk.c[3] * 0.01, Str(name).c_str());
  }
}

void PsWriteHeaderComments(PrintJob* job, const PlateList* plates) {
  Line(job, 13056);
  const PsRect& b = CurrentBounds(job);
  double hw = PageWidth(job) / 2.0, hh = PageHeight(job) / 2.0;
  // Bounds are measured from the page centre, so half the page size moves the origin to the lower
  // left corner. The factor k turns units of 1/254000 inch into points. The casts cut off
  // fractions, which the extra point on each side makes up for: 100000 to 500000 gives 28 to 141,
  // written as 27 to 142.
  int left = static_cast<int>((b.left + hw) * k), right = static_cast<int>((b.right + hw) * k);
  int bottom = static_cast<int>((b.bottom + hh) * k), top = static_cast<int>((b.top + hh) * k);
  PsEmit(job, "%s %d %d %d %d \r\n", S(13057).c_str(), left - 1, bottom - 1, right + 1, top + 1);
  PsEmit(job, "%s %s\r\n", S(13058).c_str(), Dsc(job->title).c_str());
  const char* file = std::strrchr(job->outputFileName, '\\');
  const char* slash = std::strrchr(job->outputFileName, '/');
  // Either separator may come last, so the later one wins; a name without separators is used
  // whole.
  if (slash && (!file || slash > file)) file = slash;
  file = file ? file + 1 : job->outputFileName;
  // The format is a text of the resource library: it must take exactly
  // the one text it is given.
  std::string format = S(13059);
  if (!PsFormatTakes(format.c_str(), "s")) format = "%%%%DocumentFile: %s";
  PsEmit(job, format.c_str(), Dsc(file).c_str());  // NOLINT: checked format
  PsEmit(job, "\r\n");
  PsEmit(job, "%s %s\r\n", S(13060).c_str(), Date().c_str());
  PsWriteColourComments(job, plates);
  PsEmit(job, "%s %s\r\n", S(13087).c_str(), S(13089).c_str());
  Line(job, 13061);
}

int PsWriteOptions(PrintJob* job) {
  bool file = FileRoute(job), printer = PrinterRoute(job);
  if (file) Line(job, 13062);
  PsEmit(job, (job->layoutOptions & PJ_LAY_AUTOFLAT) ? "/AutoFlatness true def\r\n" : "/AutoFlatness false def\r\n");
  // The two flags form a number from 0 to 3, the first counting 2 and the second 1.
  int steps = ((job->outputOptions & PJ_OUT_AUTOSTEPS1) ? 2 : 0) + ((job->outputOptions & PJ_OUT_AUTOSTEPS2) ? 1 : 0);
  PsEmit(job, "/AutoSteps %d def\r\n", steps);
  bool cmykMarks = PmGetCmykMarks() && !(job->jobOptions & PJ_JOB_SEPARATIONS);
  PsEmit(job, cmykMarks ? "/CMYKMarks true def\r\n" : "/CMYKMarks false def\r\n");
  PsEmit(job, (job->outputOptions & PJ_OUT_LEVEL2) ? "/UseLevel2 true def\r\n" : "/UseLevel2 false def\r\n");
  PsEmit(job, "%%%%Color profile: ");
  // The value in force is learned by setting 0 and taking the returned one; the second call must
  // follow at once, or the job would go on with 0.
  int transforms = ClrSetPrinterTransforms(job->colourContext, 0);
  ClrSetPrinterTransforms(job->colourContext, transforms);
  char setting[128] = "";
  if (!transforms) {
    PsEmit(job, "%s", Dsc(S(12300).c_str()).c_str());
  } else if (ClrCmsReadSetting(setting, sizeof setting)) {
    for (char* p = setting; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    PsEmit(job, "%s", Dsc(setting).c_str());
    char profile[260] = "";
    if (ClrCmsGetProfileName(profile, sizeof profile)) PsEmit(job, " - %s", Dsc(profile).c_str());
  }
  PsEmit(job, "\r\n");
  if (printer) {
    if (job->jobOptions & PJ_JOB_SEPARATIONS) {
      PsEmit(job, "%%%%Option: Separations\r\n");
      PsEmit(job, (job->layoutOptions & PJ_LAY_MIRROR) ? "%%%%Option: Emulsion down\r\n" : "%%%%Option: Emulsion up\r\n");
      PsEmit(job, (job->layoutOptions & PJ_LAY_NEGATIVE) ? "%%%%Option: Negative\r\n" : "%%%%Option: Positive\r\n");
      if (job->layoutOptions & PJ_LAY_OVERPRINTBLACK) PsEmit(job, "%%%%Option: Always overprint black\r\n");
      if (job->layoutOptions & PJ_LAY_AUTOSPREAD) PsEmit(job, "%%%%Option: Automatic spreading\r\n");
      PsEmit(job, (job->jobOptions & PJ_JOB_SEPCOLOUR) ? "/SepsColor true def\r\n" : "/SepsColor false def\r\n");
    } else {
      PsEmit(job, "%%%%Option: Composite\r\n");
    }
    PsEmit(job, "/SepMode_5 0 def /CurrentInkName_5 (Composite) def /$ink_5 -1 def \r\n");
  }
  PsEmit(job, "%s %s ", S(13077).c_str(), S(13080).c_str());
  PsEmit(job, "%s 6.0 0\r\n", S(13130).c_str());
  // The 500 bytes are 2 left free at the front plus the 498 of each read. Each exit below frees
  // the block.
  HmHandle block = HmAlloc(1, 0, 500);
  char* chunk = block ? static_cast<char*>(HmLock(block, 0)) : nullptr;
  if (!chunk) {
    if (block) HmFree(block);
    job->abortFlag = 1;
    return 0;
  }
  char folder[260] = "";
  CfgGetDataDir(folder, sizeof folder);
  std::string path = std::string(folder) + S(13127);
  // An empty file name is caught first, since otherwise the bare folder path would be opened.
  std::FILE* f = S(13127).empty() ? nullptr : std::fopen(kernel::HostPath(path.c_str()).c_str(), "rb");
  if (!f) {
    // Without its procedure set the job cannot run: it stops here.
    job->abortFlag = 1;
    HmFree(block);
    return 0;
  }
  // Starting with a line end means that an empty file adds no extra line break after the loop.
  char last = '\n';
  for (;;) {
    size_t n = std::fread(chunk + 2, 1, 498, f);
    if (n < 1) break;
    last = chunk[2 + n - 1];
    // Only a short read, the end of the file, has byte 26 (the DOS end-of-file mark) blanked. A
    // file of 1000 bytes is read as 498, 498 and 4, and just the last 4 are searched.
    if (n < 498)
      for (size_t i = 0; i < n; ++i)
        if (chunk[2 + i] == 26) chunk[2 + i] = ' ';
    if (!PsEmitRaw(job, chunk + 2, static_cast<int>(n))) break;
  }
  std::fclose(f);
  HmFree(block);
  // The comment after the procedure set starts a line of its own.
  if (last != '\n' && last != '\r') PsEmit(job, "\r\n");
  Line(job, 13078);
  if (file) Line(job, 13063);
  return job->abortFlag ? 0 : 1;
}

void PsWriteProlog(PrintJob* job) {
  bool printer = PrinterRoute(job);
  if (FileRoute(job)) Line(job, 13064);
  if (printer && !(job->jobOptions & PJ_JOB_COLLATE)) {
    PsEmit(job, "/#copies %d def\r\n", job->copies);
    // The printer now repeats the pages itself. With the count back at 1, the separations test in
    // PsWriteJobDefaults does not write it a second time.
    job->copies = 1;
  }
  if (job->deviceMode && job->deviceMode->dmDefaultSource == DMBIN_MANUAL)
    PsEmit(job, "statusdict /manualfeed true put\r\n");
  // This dictionary stays open across the pages until the trailer writes the matching end.
  PsEmit(job, "%s begin\r\n", S(13130).c_str());
  PsEmit(job, "@BeginSysHalvoDict\r\n");
  // Mirroring, negative, rotation and placement on the sheet are written for the printer route
  // only.
  if (!printer) return;
  if (job->layoutOptions & PJ_LAY_MIRROR) PsEmit(job, "%.5lf 0 Tl -1 1 scale\r\n", job->physicalWidth * k);
  if (job->layoutOptions & PJ_LAY_NEGATIVE) PsEmit(job, "@neg\r\n");
  if (job->physicalWidth > job->physicalHeight) PsEmit(job, "/$Scra -90.0 def\r\n");
  long x, y;
  if (job->layoutOptions & PJ_LAY_TILING) {
    const PsRect& b = job->pageBounds;
    // Tiling places the lower left corner of the bounds, not the page centre, 0.1 inch across and
    // 0.2 inch up from the physical offset. With x0 = 100000 and no offset, x is -74600, about
    // -21.15 points.
    long x0 = static_cast<long>((PageWidth(job) / 2.0 + b.left) * 1.0);
    long y0 = static_cast<long>((PageHeight(job) / 2.0 + b.bottom) * 1.0);
    x = -(x0 - job->physicalOffsetX - 25400);
    y = -(y0 - job->physicalOffsetY - 50800);
  } else {
    // Centres the page on the sheet: 2100000 wide with a page of 1500000 gives 300000, about 85.04
    // points. A page larger than the sheet gives a negative shift.
    x = job->physicalWidth / 2 - PageWidth(job) / 2;
    y = job->physicalHeight / 2 - PageHeight(job) / 2;
  }
  PsEmit(job, "%.5lf %.5lf Tl\r\n", x * k, y * k);
}

int PsWriteJobDefaults(PrintJob* job) {
  if ((job->outputOptions & PJ_OUT_LEVEL2) && PmGetLevel2Setting()) PsEmit(job, "@ssa\r\n");
  // Zero would divide by zero in the next line, so it becomes 45 degrees, and the job keeps that
  // value. The angle is in millionths of a degree and the factor also halves it: 45000000 gives 1
  // / sin(22.5 degrees), about 2.6131.
  if (job->miterAngle == 0) job->miterAngle = 45000000;
  PsEmit(job, "%3.4f setmiterlimit\r\n", 1.0 / std::sin(job->miterAngle * 8.7266462599715e-9));
  if (job->screenFrequencyOverride) PsEmit(job, "%d %d /@dot @D\r\n", job->screenFrequencyOverride, 45);
  PsEmit(job, "%3.2f setflat\r\n", job->flatness * 0.01);
  PsEmit(job, "/$fst %d def\r\n", job->fountainSteps);
  if (((job->jobOptions & PJ_JOB_SEPARATIONS) && job->copies > 1) || (job->layoutOptions & PJ_LAY_TILING))
    PsEmit(job, "/#copies %d def\r\n", job->copies);
  return 1;
}

BOOL PsBeginJob(PrintJob* job) {
  if (!job || !job->engine) return FALSE;
  PsEngineState* e = job->engine;
  e->type3FontLimit = PmGetType3FontLimit();
  e->type3SizeLimit = PmGetType3SizeLimit();
  e->blackOverprintLimit = PmGetBlackOverprintLimit();
  e->patternDepth = 0;
  // Replaces the low six bits and keeps the rest: mark style 3 with the 0x20 setting on gives
  // 0x23.
  job->outputOptions = (job->outputOptions & ~0x3Fu) | (PmGetRegMarkStyle() & 0x1F) | (PmGetOutput20() ? 0x20 : 0);
  // Without plates the main steps are skipped and the result is FALSE, yet the font set-up and
  // closing lines below are still written.
  bool ok = e->plates != nullptr;
  if (ok) {
    if (FileRoute(job)) PsWriteHeaderComments(job, e->plates);
    if (PrinterRoute(job)) Line(job, 13093);
    if (!job->abortFlag) PsWriteOptions(job);
    if (!job->abortFlag) PsWriteProlog(job);
    if (!job->abortFlag) PsWriteJobDefaults(job);
  }
  // Definitions made during the font set-up land in userdict; the end after the hook must stay
  // paired with this begin.
  if (PrinterRoute(job)) PsEmit(job, "userdict begin\r\n");
  if (e->fonts && g_hooks.setupFonts) g_hooks.setupFonts(job, 1);
  if (PrinterRoute(job)) {
    PsEmit(job, "end\r\n");
    PsEmit(job, "%s\r\n\r\n", S(13094).c_str());
  }
  if (FileRoute(job)) Line(job, 13065);
  return ok && !job->abortFlag;
}

// Compares class and first name with the earlier entries, so a font used by several entries is
// listed once. An index outside the list gives FALSE.
BOOL PsIsFirstResourceOfName(const FontList* fonts, int index) {
  if (!fonts || index < 0 || index >= fonts->count) return FALSE;
  const FontEntry& e = fonts->entries[index];
  for (int i = 0; i < index; ++i)
    if (fonts->entries[i].resourceClass == e.resourceClass && std::strcmp(fonts->entries[i].names[0], e.names[0]) == 0)
      return FALSE;
  return TRUE;
}

// Fonts are listed by their first name, the font resource itself (the
// second is the job's re-encoded copy of it, which no printer holds).
void PsWriteResourceList(PrintJob* job, const FontList* fonts) {
  if (!fonts) return;
  // These entries come first because they continue the resource comment that the trailer has just
  // begun.
  for (int i = 0; i < fonts->count; ++i)
    if (fonts->entries[i].resourceClass == 2 && PsIsFirstResourceOfName(fonts, i))
      PsEmit(job, "%s %s %s\r\n", S(13071).c_str(), S(13079).c_str(), Dsc(fonts->entries[i].names[0]).c_str());
  bool first = true;
  for (int i = 0; i < fonts->count; ++i) {
    if (fonts->entries[i].resourceClass != 1) continue;
    // The first entry of this class cannot have an earlier duplicate, so it needs no test and
    // carries the keyword. Names A, A, B give a keyword line for A and a continuation line for B.
    if (first) {
      PsEmit(job, "%s ", S(13088).c_str());
      PsEmit(job, "%s %s\r\n", S(13079).c_str(), Dsc(fonts->entries[i].names[0]).c_str());
      first = false;
    } else if (PsIsFirstResourceOfName(fonts, i)) {
      PsEmit(job, "%s %s %s\r\n", S(13071).c_str(), S(13079).c_str(), Dsc(fonts->entries[i].names[0]).c_str());
    }
  }
}

void PsWriteTrailer(PrintJob* job) {
  bool printer = PrinterRoute(job);
  if (printer && (job->jobOptions & PJ_JOB_TOFILE) && PmGetDscRewrite()) Line(job, 13098);
  Line(job, 13066);
  PsEmit(job, "@EndSysHalvoDict\r\n");
  PsEmit(job, "end\r\n");
  // The printer route gets its colour comments here because PsBeginJob writes no header comments
  // for it.
  if (printer && job->engine) PsWriteColourComments(job, job->engine->plates);
  PsEmit(job, "%s %s ", S(13087).c_str(), S(13080).c_str());
  PsEmit(job, "%s\r\n", S(13130).c_str());
  if (job->engine) PsWriteResourceList(job, static_cast<const FontList*>(job->engine->fonts));
  if (FileRoute(job)) PsEmit(job, "%%%%EOF\r\n");
}

BOOL PsEndJob(PrintJob* job) {
  if (!job) return FALSE;
  PsWriteTrailer(job);
  return !job->abortFlag;
}
