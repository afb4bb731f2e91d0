// Job information: the report of a print job built in memory, then shown
// in the dialog's list, written into a text file and printed on a page.
#include "printman/ui/jobinfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "color/clrcms.h"
#include "fontman/fmfaces.h"
#include "fontman/fontman.h"
#include "platform/comdlg/commdlg.h"
#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/savefile.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "printman/colsep.h"
#include "printman/pmstyle.h"
#include "printman/reslist.h"
#include "printman/ui/prncommon.h"
#include "printman/ui/prnstate.h"
#include "printman/ui/pvhooks.h"
#include "suite/controls/units.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/paper.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/surfdraw.h"
#include "suite/runtime/uires.h"
#include "suite/ui/opendlg.h"

namespace {

// Builds a report of a print job as titled sections of text lines, and sends that one report to a
// list box, a text file or a printed page. JobInfoBuild fills the sections from the job, its
// DEVMODE and the engine's lists, and JobInfoIncludes then decides which of the built sections an
// output shows. The dialog builds the report when it opens, keeps it in its DWLP_USER data until
// WM_DESTROY, and changes the options held by the job. JobInfoRun reads those options later,
// builds the report afresh and writes the outputs they ask for. JobInfoConnect hooks both paths
// into the rest of the program.
constexpr char kModule[] = "printman\\ui\\jobinfo";
constexpr char kProduct[] = "Halvo Print Engine";
constexpr int kTemplate = 12304;
constexpr int kHelp = 9;
constexpr int kList = 6024;
constexpr int kPrintPage = 6025;
constexpr int kChoosePrinter = 1015;
constexpr int kChooseFile = 1016;
constexpr char kIndent[] = "     ";
constexpr int kLineGap = 10;         // logical units between page lines
constexpr int kPageTextHeight = 30480;  // 0.12 inch

// Check boxes and their flag bits, in the order JobInfoReadChecks reads.
constexpr struct {
  int id;
  uint32_t bit;
} kChecks[] = {{1008, JI_DOCUMENT}, {1009, JI_PRINTER},   {1010, JI_OPTIONS},  {1011, JI_SEPARATIONS},
               {1012, JI_FONTS},    {1013, JI_RESOURCES}, {1014, JI_TEXTFILE}, {kPrintPage, JI_PAGE}};

// Per-window state of the dialog, allocated in InitDialog and deleted in WM_DESTROY. The text
// belongs to this struct, the job to the caller of JobInfoDialog. The text stays null when its
// allocation fails.
struct DialogData {
  PrintJob* job;
  JobInfoText* text;
};

std::string T(UINT id) { return PrnText(id); }

// Keeps a line within kJobInfoLine bytes counting a terminator, so a string of 300 bytes is
// shortened to 255. The cut is by bytes and takes no account of multibyte characters.
std::string Cut(std::string s) {
  if (s.size() >= kJobInfoLine) s.resize(kJobInfoLine - 1);
  return s;
}

// The format is often a resource string, so its conversions must match the arguments in number,
// order and type. Strings go in as c_str() because snprintf cannot take a std::string. Longer
// results are cut at 255 bytes.
template <typename... Args>
std::string Format(const std::string& format, Args... args) {
  char line[kJobInfoLine];
  std::snprintf(line, sizeof line, format.c_str(), args...);
  return line;
}

bool Separations(const PrintJob* job) { return (job->jobOptions & PJ_JOB_SEPARATIONS) != 0; }
bool PostScript(const PrintJob* job) { return (job->deviceFlags & PJ_DEV_POSTSCRIPT) != 0; }

// Gives inches when the job has no dialog fields or their unit is zero or out of range, so the
// result can go straight to the unit functions.
UNIT_KIND Unit(PrintJob* job) {
  PrintDlgFields* fields = PrnFields(job);
  return fields && fields->unitKind > 0 && fields->unitKind < UNIT_KIND_COUNT ? fields->unitKind : UNIT_INCH;
}

std::string UnitName(UNIT_KIND unit) {
  LPCSTR name = UnitGetName(unit, UNIT_NAME_LIST);
  return name ? name : "";
}

// Uses the inch formatter for plain numbers: the value goes to internal units as if it were inches
// and is formatted back in inches. Angles, screen frequencies and the flatness are shown this way.
std::string Decimals4(double value) {
  LPCSTR text = UnitFormatValue(UnitToInternal(UNIT_INCH, 0, value), UNIT_INCH, 0, 4);
  return text ? text : "";
}

std::string YesNo(bool yes) { return T(yes ? 12603 : 12604); }

void Add(JobInfoSection& s, UINT label, const std::string& value) { s.lines.push_back(Cut(T(label) + value)); }

// Text 13291 serves as the printf format here and takes the label, the width, the height and the
// unit name in that order. Width and height come in internal units.
std::string SizeText(UINT label, double width, double height, UNIT_KIND unit) {
  return Format(T(13291), T(label).c_str(), UnitFromInternal(unit, 0, width), UnitFromInternal(unit, 0, height),
                UnitName(unit).c_str());
}

// Points into the path given, so the result lives only as long as that path. Slash, backslash and
// colon all end a folder: "C:\drv\ps.dll" gives "ps.dll", and a path ending in a separator gives
// an empty string.
const char* FileNamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
  return name;
}

void BuildDocument(JobInfoSection& s, PrintJob* job) {
  s.title = Cut(T(12562));
  Add(s, 12563, job->documentName);
  // The title is a fixed array that may be filled to its last byte, so the length is bounded by
  // the array and not by a terminator.
  Add(s, 12564, std::string(job->title, strnlen(job->title, sizeof job->title)));
  Add(s, 12565, "Version 6.0");
  int kind = job->request ? job->request->nounIndex : 0;
  // The index is added to the text numbers 13272 and 13280 below, so it has to stay within 0 to 4.
  // Index 2, for example, takes the labels 13274 and 13282.
  if (kind < 0 || kind > 4) kind = 0;
  UNIT_KIND unit = Unit(job);
  // The edges are subtracted as doubles so that the difference cannot overflow an integer, and the
  // absolute value makes the order of the edges irrelevant.
  double width = std::abs(double(job->pageRect.right) - job->pageRect.left);
  double height = std::abs(double(job->pageRect.top) - job->pageRect.bottom);
  // The request keeps no paper format of its own: the size is given.
  s.lines.push_back(Cut(SizeText(UINT(13272 + kind), width, height, unit)));
  // There is no orientation field for the page, so it is told from the shape. A square page gets
  // 12614, the text BuildPrinter uses for DEVMODE orientation 2.
  Add(s, UINT(13280 + kind), T(width >= height ? 12614 : 12615));
}

void BuildPrinter(JobInfoSection& s, PrintJob* job) {
  s.title = Cut(T(12568));
  Add(s, 12569, job->printerName ? job->printerName : "");
  // The job's own driver name stands unless the spooler supplies a driver path below. A printer
  // that cannot be opened therefore still gets a driver line.
  std::string driver = job->driverName ? job->driverName : "";
  HANDLE printer = nullptr;
  if (job->printerName && OpenPrinterA(job->printerName, &printer, nullptr)) {
    DWORD needed = 0;
    // The first call passes no buffer and only yields the size needed; the second fills a buffer
    // of that size.
    GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    if (needed && GetPrinterDriverA(printer, nullptr, 2, buffer.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
      // pDriverPath points into the buffer, so the name has to be copied into the string before
      // the buffer goes out of scope.
      if (info->pDriverPath) driver = FileNamePart(info->pDriverPath);
    }
    ClosePrinter(printer);
  }
  Add(s, 12570, driver);
  const DEVMODEA* mode = job->deviceMode;
  UNIT_KIND unit = Unit(job);
  // A DEVMODE member counts only when its bit in dmFields is set. The same test guards the
  // orientation and the print quality below.
  if (mode && (mode->dmFields & DM_PAPERSIZE) && mode->dmPaperSize) {
    PaperFormat paper{};
    PaperGetFormatByCode(mode->dmPaperSize, &paper);
    // A paper the table knows by name is shown by that name alone, otherwise by the size in its
    // entry. The entry starts zeroed, so an unfilled one has code 0 and takes the second way.
    if (paper.code && paper.name[0])
      Add(s, 13272, paper.name);
    else
      s.lines.push_back(Cut(SizeText(13272, paper.width, paper.height, unit)));
  } else {
    s.lines.push_back(Cut(SizeText(13272, job->physicalWidth, job->physicalHeight, unit)));
  }
  int orientation = mode && (mode->dmFields & DM_ORIENTATION) ? mode->dmOrientation : 0;
  Add(s, 13280, T(orientation == 1 ? 12615 : orientation == 2 ? 12614 : 12613));
  int quality = mode && (mode->dmFields & DM_PRINTQUALITY) ? mode->dmPrintQuality : 0;
  // In a DEVMODE a positive quality is a resolution in dots per inch, and -1 to -4 are the named
  // qualities. These map to consecutive texts: -4 gives 12473 and -1 gives 12476. Zero and
  // anything below -4 give 12613.
  if (quality > 0)
    s.lines.push_back(Cut(Format(T(12489), T(12571).c_str(), quality)));
  else
    Add(s, 12571, quality >= -4 && quality <= -1 ? T(UINT(12473 + quality + 4)) : T(12613));
}

void BuildOptions(JobInfoSection& s, PrintJob* job) {
  s.title = Cut(T(12572));
  const uint32_t lay = job->layoutOptions, out = job->outputOptions;
  const bool sep = Separations(job), ps = PostScript(job);
  char profile[260] = "";
  ClrCmsGetProfileName(profile, sizeof profile);
  Add(s, 12580, profile);
  Add(s, 12573, T(sep ? 12605 : 12297));
  Add(s, 12574, T((lay & PJ_LAY_NEGATIVE) ? 12607 : 12606));
  Add(s, 12575, T((lay & PJ_LAY_MIRROR) ? 12609 : 12608));
  Add(s, 12593, Decimals4(job->flatness / 100.0));
  Add(s, 12576, YesNo(lay & PJ_LAY_AUTOFLAT));
  // Spreading is reported only for a separated job, even if the layout bit is set. The two limits
  // that follow depend on this combined value and show text 12616 when it is false.
  const bool spread = (lay & PJ_LAY_AUTOSPREAD) && sep;
  Add(s, 12577, YesNo(spread));
  for (auto [label, value] : {std::pair<UINT, int>{12594, job->maxSpreadWidth}, {12595, job->spreadTextLimit}}) {
    if (spread)
      s.lines.push_back(Cut(Format(T(12492), T(label).c_str(), UnitFromInternal(UNIT_POINT, 0, value))));
    else
      Add(s, label, T(12616));
  }
  s.lines.push_back(Cut(Format(std::string("%s%d"), T(12578).c_str(), job->fountainSteps)));
  Add(s, 12621, ps ? YesNo(out & PJ_OUT_AUTOSTEPS1) : T(12616));
  Add(s, 12622, ps ? YesNo(out & PJ_OUT_AUTOSTEPS2) : T(12616));
  // Both bits must be set for 12601: stripping counts only when the job also goes to a file.
  // Testing the mask for non-zero would accept either bit alone.
  Add(s, 12579, T((job->jobOptions & (PJ_JOB_TOFILE | PJ_JOB_STRIP_EOJ)) == (PJ_JOB_TOFILE | PJ_JOB_STRIP_EOJ) ? 12601
                                                                                                               : 12602));
  // A separated job has a frequency for each plate, listed by BuildPlates, so no single number is
  // given here. Otherwise an override of 0 means none is set, and 12618 is shown.
  if (sep)
    Add(s, 12581, T(12610));
  else if (job->screenFrequencyOverride)
    s.lines.push_back(Cut(Format(std::string("%s%d"), T(12581).c_str(), job->screenFrequencyOverride)));
  else
    Add(s, 12581, T(12618));
  if (job->bleedClipping) {
    UNIT_KIND unit = Unit(job);
    s.lines.push_back(Cut(Format(T(13290), T(12582).c_str(), UnitFromInternal(unit, 0, job->bleedWidth),
                                 UnitName(unit).c_str())));
  } else {
    Add(s, 12582, YesNo(false));
  }
  // Each pair joins a label with the layout bit it reports. The order of the pairs is the order of
  // the lines in the report.
  for (auto [label, bit] : {std::pair<UINT, uint32_t>{12583, 0x8000}, {12584, 0x80000}, {12585, 0x10000},
                            {12962, 0x20000}, {12586, 0x100000}, {12587, 0x200000}})
    Add(s, label, YesNo(lay & bit));
  s.lines.push_back(Cut(Format(std::string("%s%d"), T(12588).c_str(), job->copies)));
  Add(s, 12619, ps ? T((out & PJ_OUT_LEVEL2) ? 12601 : 12602) : T(12616));
  Add(s, 12620, ps ? T((out & PJ_OUT_NOCMS) ? 12960 : 12961) : T(12616));
}

// Lists the plates marked for printing, with angle, frequency and name in the column order of
// JobInfoPlateHeader. If the plate list cannot be had, an error box appears and the section keeps
// its title without lines.
void BuildPlates(JobInfoSection& s, PrintJob* job) {
  s.title = Cut(T(12589));
  HmHandle handle = job->engine ? job->engine->plateList : HmHandle{0};
  auto* list = handle ? static_cast<PlateList*>(HmLock(handle, 0)) : nullptr;
  if (!list) {
    RtErrorBox(1001, kModule, 1754, kProduct, TRUE);
    return;
  }
  for (int i = 0; i < list->count; ++i) {
    const PlateEntry& plate = list->plates[i];
    // Plates that will not be printed stay in the engine's list but are left out of the report.
    if (!(plate.flags & PLATE_PRINT)) continue;
    char name[128] = "";
    ColSepPlateDisplayName(&plate.colour, name, sizeof name);
    std::string angle = Decimals4(plate.angle), frequency = Decimals4(plate.frequency);
    s.lines.push_back(Cut(Format(std::string("%s         \t%s           \t%s"), angle.c_str(), frequency.c_str(), name)));
  }
  // Each successful HmLock needs its HmUnlock. The early return above is reached only when nothing
  // was locked.
  HmUnlock(handle);
}

// Prefers the second name and falls back to the first. The result may be empty, which BuildFonts
// tests before adding it.
const char* ResourceName(const FontEntry& e) { return e.names[1][0] ? e.names[1] : e.names[0]; }

// Compares the shortened lines, so two names that agree in their first 255 bytes become one entry.
// The first occurrence fixes the position, which keeps the order of the engine's list.
void AddOnce(JobInfoSection& s, const std::string& name) {
  std::string line = Cut(name);
  for (const std::string& l : s.lines)
    if (l == line) return;
  s.lines.push_back(line);
}

// The fonts of the engine's list whose resource class is the one given
// (sections 4 and 5), or every font's face name (section 6).
void BuildFonts(JobInfoSection& s, PrintJob* job, int section) {
  s.title = Cut(T(section == 4 ? 12597 : section == 5 ? 12598 : 12596));
  HmHandle handle = job->engine ? job->engine->fontList : HmHandle{0};
  auto* list = handle ? static_cast<FontList*>(HmLock(handle, 0)) : nullptr;
  if (list) {
    for (int i = 0; i < list->count; ++i) {
      const FontEntry& e = list->entries[i];
      if (section == 6) {
        // The face the font manager selects for the entry (a substitute
        // when the face itself is gone).
        FontHandle font = FmSelectFace(nullptr, e.faceIndex, e.style, 1000, nullptr, 0, FALSE);
        int faceIndex = 0;
        FM_STYLE style = 0;
        // The face is read back from the selected font instead of being taken from the entry, so
        // the report names what will really be used.
        if (font && FmGetFontFace(font, &faceIndex, &style)) {
          char face[LF_FACESIZE + 64] = "";
          FmFaceDisplayRequest request{faceIndex, style, face, int(sizeof face), nullptr, 0, nullptr};
          if (FmGetFaceDisplayName(&request) && face[0]) AddOnce(s, face);
        }
        // Released whether or not a name was found, since the selection succeeded either way.
        if (font) FmReleaseFont(font);
      } else if (e.resourceClass == section - 3 && ResourceName(e)[0]) {
        AddOnce(s, ResourceName(e));
      }
    }
    HmUnlock(handle);
  }
  // An empty section says so on its title line, after a tab. A missing font list ends here too,
  // without the error box that BuildPlates and BuildNames show.
  if (s.lines.empty()) s.title = Cut(s.title + "\t" + T(12600));
}

void BuildNames(JobInfoSection& s, PrintJob* job) {
  s.title = Cut(T(12599));
  HmHandle handle = job->engine ? job->engine->nameList : HmHandle{0};
  auto* list = handle ? static_cast<NameList*>(HmLock(handle, 0)) : nullptr;
  if (!list) {
    RtErrorBox(1001, kModule, 2061, kProduct, TRUE);
    return;
  }
  for (int i = 0; i < list->count; ++i)
    if (list->slots && list->slots[i]) AddOnce(s, list->slots[i]);
  HmUnlock(handle);
  if (s.lines.empty()) s.title = Cut(s.title + "\t" + T(12600));
}

// Gives null for a null job or one without options attached. The file and page writers then use
// JI_SECTIONS as their flags, while JobInfoRun does nothing.
JobInfoOptions* Options(const PrintJob* job) { return job ? static_cast<JobInfoOptions*>(job->jobInfo) : nullptr; }

// A path: the name as it is when it holds a folder, else in the folder.
std::string InFolder(const char* folder, const char* name) {
  std::string path = name ? name : "";
  // Only a leading slash marks a whole path. The name "out/a.txt" in the folder "/tmp" becomes
  // "/tmp/out/a.txt", and an empty name stays empty whatever the folder.
  if (path.empty() || path[0] == '/' || !folder || !*folder) return path;
  std::string f = folder;
  if (f.back() != '/' && f.back() != '\\') f += '/';
  return f + path;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return "";
  // Keeps the slash when it is the first character: "/a.txt" gives "/" and "/home/a.txt" gives
  // "/home".
  return path.substr(0, slash ? slash : 1);
}

void CopyText(char* out, int size, const std::string& text) {
  if (!out || size <= 0) return;
  std::snprintf(out, size_t(size), "%s", text.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// The report

bool JobInfoIncludes(const PrintJob* job, uint32_t flags, int section, JobInfoOutput output) {
  // The job is read at once, so it must not be null. Flags count for the File output only; the
  // list shows what the job has, whatever is ticked.
  const bool sep = Separations(job), ps = PostScript(job), list = output == JobInfoOutput::List;
  switch (section) {
    case 0:
    case 1:
    // Relies on the flag bits of the first three sections being equal to their section numbers.
    case 2: return list || (flags & (1u << section));
    case 3: return sep && (list || (flags & JI_SEPARATIONS));
    case 4:
    // One flag, JI_FONTS, governs three sections. In a file or on a page a PostScript job gets
    // sections 4 and 5 and other jobs get section 6, while the list shows section 6 for every job.
    case 5: return !list && ps && (flags & JI_FONTS);
    case 6: return list || (!ps && (flags & JI_FONTS));
    case 7: return ps && (list || (flags & JI_RESOURCES));
    default: return false;
  }
}

// Starts from an empty report, so it can be called again on the same text. It does not look at the
// options' flags: sections are chosen at output time, which lets one report serve several outputs.
void JobInfoBuild(JobInfoText* text, PrintJob* job) {
  if (!text || !job) return;
  *text = JobInfoText{};
  text->title = Cut(Format(std::string("%s: %s"), T(12561).c_str(), job->documentName));
  auto build = [&](int n, auto&& fill) {
    // Set before the section is filled, so a section whose list was missing still counts as built
    // and appears with its title.
    text->sections[n].built = true;
    fill(text->sections[n]);
  };
  build(0, [&](JobInfoSection& s) { BuildDocument(s, job); });
  build(1, [&](JobInfoSection& s) { BuildPrinter(s, job); });
  build(2, [&](JobInfoSection& s) { BuildOptions(s, job); });
  if (Separations(job)) build(3, [&](JobInfoSection& s) { BuildPlates(s, job); });
  // The font manager must be running while BuildFonts selects faces, and the shutdown after
  // section 6 pairs with this start.
  FmStartup();
  if (PostScript(job)) {
    build(4, [&](JobInfoSection& s) { BuildFonts(s, job, 4); });
    build(5, [&](JobInfoSection& s) { BuildFonts(s, job, 5); });
  }
  build(6, [&](JobInfoSection& s) { BuildFonts(s, job, 6); });
  FmShutdown();
  if (PostScript(job)) build(7, [&](JobInfoSection& s) { BuildNames(s, job); });
}

// Empties the report but does not delete the object. A report made with new, as in the dialog,
// still needs its delete.
void JobInfoFree(JobInfoText* text, PrintJob*) {
  if (text) *text = JobInfoText{};
}

std::string JobInfoPlateHeader() { return kIndent + T(12591) + T(12592) + T(12590); }

// Applies the same choice of sections as the text file and the page. A change to the order or the
// indent there has to be made here too.
std::vector<std::string> JobInfoReportLines(const PrintJob* job, const JobInfoText* text, uint32_t flags) {
  std::vector<std::string> lines;
  if (!job || !text) return lines;
  lines.push_back(text->title);
  for (int n = 0; n < kJobInfoSections; ++n) {
    const JobInfoSection& s = text->sections[n];
    if (!s.built || !JobInfoIncludes(job, flags, n, JobInfoOutput::File)) continue;
    lines.push_back(s.title);
    if (n == 3) lines.push_back(JobInfoPlateHeader());
    for (const std::string& line : s.lines) lines.push_back(kIndent + line);
  }
  return lines;
}

void JobInfoFillList(HWND dialog, PrintJob* job, const JobInfoText* text) {
  HWND list = GetDlgItem(dialog, kList);
  if (!list || !text) return;
  // List boxes take tab stops in dialog units. They line up the text after the tabs in the plate
  // lines and in the titles of empty sections.
  const INT stops[2] = {120, 160};
  SendMessageA(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  auto add = [&](const std::string& line) {
    // Index -1 with LB_INSERTSTRING appends at the end and does not sort, so the report keeps its
    // order even in a sorted list box.
    SendMessageA(list, LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(line.c_str()));
  };
  for (int n = 0; n < kJobInfoSections; ++n) {
    const JobInfoSection& s = text->sections[n];
    // Flags of 0 are enough because JobInfoIncludes ignores them for the list.
    if (!s.built || !JobInfoIncludes(job, 0, n, JobInfoOutput::List)) continue;
    add(s.title);
    if (n == 3) add(JobInfoPlateHeader());
    for (const std::string& line : s.lines) add(kIndent + line);
    add(" ");
  }
}

int JobInfoWriteTextFile(PrintJob* job, const JobInfoText* text, const char* name, const char* folder) {
  JobInfoOptions* options = Options(job);
  if (!job || !text || !name || !*name) return 0;
  std::string path = InFolder(folder, name);
  // Written beside the file under a name of its own, then put in its
  // place: a file of the name stays as it was until the report is whole.
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return 0;
  FILE* file = fdopen(fd, "w");
  // Once fdopen succeeds the stream owns the descriptor and fclose closes it. Only on this failing
  // path must it be closed by hand.
  if (!file) {
    close(fd);
    unlink(kernel::HostPath(temporary.c_str()).c_str());
    return 0;
  }
  uint32_t flags = options ? options->flags : JI_SECTIONS;
  // From here on ok holds the result so far: after the first failed write nothing more is written,
  // and the temporary file is removed at the end.
  bool ok = std::fprintf(file, "%s\n\n\n", text->title.c_str()) >= 0;
  for (int n = 0; n < kJobInfoSections && ok; ++n) {
    const JobInfoSection& s = text->sections[n];
    if (!s.built || !JobInfoIncludes(job, flags, n, JobInfoOutput::File)) continue;
    ok = std::fprintf(file, "%s\n", s.title.c_str()) >= 0;
    if (ok && n == 3) ok = std::fprintf(file, "%s\n", JobInfoPlateHeader().c_str()) >= 0;
    for (const std::string& line : s.lines)
      if (ok) ok = std::fprintf(file, "%s%s\n", kIndent, line.c_str()) >= 0;
    if (ok) ok = std::fputs("\n", file) >= 0;
  }
  // The new file keeps the mode of the one it replaces.
  struct stat old {};
  // mkstemp creates the file readable and writable by its owner alone. The mode is set while the
  // descriptor is still open: that of the existing file, or 0644 for a new name.
  fchmod(fileno(file), stat(kernel::HostPath(path.c_str()).c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  // Buffered output may reach the disk only now, so a full disk can first show here. The old file
  // must not be replaced before this result is known.
  if (std::fclose(file) != 0) ok = false;
  if (!ok || std::rename(kernel::HostPath(temporary.c_str()).c_str(), kernel::HostPath(path.c_str()).c_str()) != 0) {
    unlink(kernel::HostPath(temporary.c_str()).c_str());
    return 0;
  }
  return 1;
}

namespace {

// Writes lines down a page and remembers where the next one goes. Setup must run before the first
// Draw and again after each page break; the last font is left for the caller to release.
struct PageWriter {
  DrawSurface* surface;
  PrintJob* job;
  SIZE page;  // logical units
  POINT start;
  int y = 0;
  FontHandle font = 0;
  int resolutionX = 0, resolutionY = 0;

  void Setup() {
    // Maps 254000 logical units to one inch on both axes, whatever the device's resolution. The
    // mode comes first because GDI ignores extents set in a mode with a fixed scale.
    SurfSetMapMode(surface, MM_ANISOTROPIC);
    SurfSetWindowExt(surface, 254000, 254000, nullptr);
    SurfSetWindowOrg(surface, 0, 0, nullptr);
    SurfSetViewportExt(surface, resolutionX, resolutionY, nullptr);
    // Setup runs once for each page, so the font of the page before is released before a new one
    // is selected.
    if (font > 0) FmReleaseFont(font);
    LOGFONTA request{};
    request.lfHeight = kPageTextHeight;
    request.lfWeight = 400;
    request.lfPitchAndFamily = 0x31;
    std::snprintf(request.lfFaceName, sizeof request.lfFaceName, "Courier New");
    font = FmSelectFont(surface, &request, FALSE);
    SetTextAlign(surface->hdc, TA_LEFT | TA_TOP);
    y = start.y;
  }
  void Draw(const std::string& line) {
    int length = int(line.size());
    if (SurfGetPlatformHooks().tabbedTextOut) {
      SurfTabbedTextOut(surface, start.x, y, line.c_str(), length, 0, nullptr, 0);
    } else {
      // Without the platform's tabbed output the tabs become blanks to
      // the next multiple of eight characters (the font is fixed pitch).
      std::string plain;
      for (char c : line) {
        if (c == '\t')
          plain.append(8 - plain.size() % 8, ' ');
        else
          plain += c;
      }
      SurfTextOut(surface, start.x, y, plain.c_str(), int(plain.size()));
    }
    SIZE extent{0, 0};
    // An empty line is measured as one blank, so it still takes up height. If measuring fails, the
    // nominal text height keeps y moving and the lines from overprinting each other.
    if (!SurfGetTextExtent(surface, line.empty() ? " " : line.c_str(), line.empty() ? 1 : length, &extent) ||
        extent.cy <= 0)
      extent.cy = kPageTextHeight;
    y += extent.cy + kLineGap;
  }
};

}  // namespace

// The caller must have started the first page and must end the last one; only the breaks in
// between are made here.
void JobInfoDrawPage(DrawSurface* surface, SIZE pageSize, PrintJob* job, const JobInfoText* text) {
  if (!surface || !job || !text) return;
  HDC dc = surface->hdc;
  PageWriter w{surface, job, {0, 0}, {0, 0}};
  w.resolutionX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
  w.resolutionY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  // Falls back from the device to the job and then to 300. The resolution is a divisor below, so
  // it must never be zero.
  if (w.resolutionX <= 0) w.resolutionX = job->resolutionX > 0 ? job->resolutionX : 300;
  if (w.resolutionY <= 0) w.resolutionY = job->resolutionY > 0 ? job->resolutionY : 300;
  // Converts pixels to logical units: 10200 pixels at 1200 dpi give 2159000 units, or 8.5 inches.
  // The product before the division is 2590800000, too large for 32 bits, hence int64_t.
  w.page.cx = LONG(int64_t(pageSize.cx) * 254000 / w.resolutionX);
  w.page.cy = LONG(int64_t(pageSize.cy) * 254000 / w.resolutionY);
  // The margin is 100 device pixels on each axis, so its size on paper depends on the resolution:
  // at 300 dpi it is 84666 units, a third of an inch.
  w.start = POINT{LONG(100LL * 254000 / w.resolutionX), LONG(100LL * 254000 / w.resolutionY)};
  w.Setup();
  w.Draw(text->title);
  JobInfoOptions* options = Options(job);
  uint32_t flags = options ? options->flags : JI_SECTIONS;
  auto sectionLine = [&](const std::string& line) {
    w.Draw(line);
    // Tested after the line is drawn, so it is the following line that lands on the new page,
    // below the repeated title.
    if (w.y >= w.page.cy) {
      EndPage(dc);
      StartPage(dc);
      w.Setup();
      w.Draw(text->title);
    }
  };
  for (int n = 0; n < kJobInfoSections; ++n) {
    const JobInfoSection& s = text->sections[n];
    if (!s.built || !JobInfoIncludes(job, flags, n, JobInfoOutput::File)) continue;
    // The blank line between sections goes through Draw directly and so does not itself start a
    // new page.
    w.Draw("");
    sectionLine(s.title);
    if (n == 3) sectionLine(JobInfoPlateHeader());
    for (const std::string& line : s.lines) sectionLine(kIndent + line);
  }
  if (w.font > 0) FmReleaseFont(w.font);
}

int JobInfoPrintPage(PrintJob* job, const JobInfoText* text) {
  JobInfoOptions* options = Options(job);
  if (!job || !text || !options) {
    RtErrorBox(1001, kModule, 882, kProduct, TRUE);
    return 0;
  }
  // The options' printer is used only when both its names are set. The job's device mode describes
  // the job's own printer and is passed only with that one.
  const bool own = options->printerName && options->driverName;
  HDC dc = own ? CreateDCA(options->driverName, options->printerName, nullptr, nullptr)
               : CreateDCA(job->driverName, job->printerName, nullptr, job->deviceMode);
  if (!dc) {
    RtErrorBox(1000, kModule, 876, kProduct, TRUE);
    return 0;
  }
  SIZE page{GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT)};
  std::string name = T(12561);
  // The print file (a whole path, or one in the options' folder) is
  // replaced when the document is written, never before.
  std::string output = options->printFile ? InFolder(options->folder, options->printFile) : "";
  DOCINFOA info{};
  info.cbSize = sizeof info;
  info.lpszDocName = name.c_str();
  // A null output name sends the document to the printer; a name sends it to that file. info only
  // points at name and output, so both strings must outlive StartDocA.
  info.lpszOutput = output.empty() ? nullptr : output.c_str();
  int result = 0;
  if (StartDocA(dc, &info) > 0) {
    DrawSurface* surface = SurfWrapDC(dc);
    if (surface) {
      StartPage(dc);
      FmStartup();
      JobInfoDrawPage(surface, page, job, text);
      FmShutdown();
      EndPage(dc);
      result = EndDoc(dc) > 0 ? 1 : 0;
      // The surface wraps the device context, so it is let go before DeleteDC destroys the
      // context.
      SurfUnwrapDC(surface);
    } else {
      // Without a surface nothing can be drawn, so the document is dropped instead of printing an
      // empty page.
      AbortDoc(dc);
    }
  }
  DeleteDC(dc);
  return result;
}

// ---------------------------------------------------------------------------
// File names

bool JobInfoDefaultFileNames(const PrintJob* job, bool textFile, char* name, int nameSize, char* folder,
                             int folderSize) {
  std::string n, f;
  if (job) {
    std::string document = FileNamePart(job->documentName);
    std::string kind = T(textFile ? 12472 : 12471);
    size_t dot = document.rfind('.'), kindDot = kind.rfind('.');
    // Swaps the extension after the last dot for the one in the resource text: with a text ending
    // in ".txt", "plan.v2.abc" becomes "plan.v2.txt". If either has no dot the name stays empty,
    // and the result then depends on the folder alone.
    if (!document.empty() && dot != std::string::npos && kindDot != std::string::npos)
      n = document.substr(0, dot) + kind.substr(kindDot);
    f = job->outputFolder;
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  }
  CopyText(name, nameSize, n);
  CopyText(folder, folderSize, f);
  return !n.empty() || !f.empty();
}

bool JobInfoFileDialog(HWND dialog, PrintJob* job, char* name, bool textFile) {
  std::string filter = T(textFile ? 12467 : 12470).substr(0, 80);
  // The common dialog wants strings separated by zero bytes with an extra one at the end.
  // "Text|*.txt" becomes two such strings, and the byte pushed below, together with the string's
  // own terminator, closes the list.
  for (char& c : filter)
    if (c == '|') c = 0;
  filter.push_back(0);
  std::string title = T(textFile ? 12465 : 12468);
  std::string extension = T(textFile ? 12466 : 12469).substr(0, 4);
  char file[kJobInfoPath] = "";
  // The dialog works on a copy, so on Cancel the caller's name is unchanged. The caller's buffer
  // must hold kJobInfoPath bytes.
  std::snprintf(file, sizeof file, "%s", name);
  std::string initial = job ? job->outputFolder : "";
  while (initial.size() > 1 && (initial.back() == '/' || initial.back() == '\\')) initial.pop_back();
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = extension.c_str();
  ofn.Flags = 0x880E;
  bool look3d = job && job->engine && (job->engine->engineFlags & 0x1);
  if (!OpenDlgRun(&ofn, look3d)) return false;
  std::snprintf(name, kJobInfoPath, "%s", file);
  return true;
}

bool JobInfoAskFileName(HWND dialog, PrintJob* job, bool textFile, char* folder, char* name) {
  char defaultFolder[kJobInfoPath];
  // Puts the default into name as the dialog's proposal. After a Cancel that default is still in
  // name, while folder is untouched, so callers must go by the result.
  JobInfoDefaultFileNames(job, textFile, name, kJobInfoPath, defaultFolder, sizeof defaultFolder);
  if (!JobInfoFileDialog(dialog, job, name, textFile)) return false;
  // The chosen file is left alone here: it is replaced when the report is
  // written (a later Cancel keeps it).
  CopyText(folder, kJobInfoPath, FolderOf(name));
  return true;
}

void JobInfoReadChecks(HWND dialog, PrintJob* job) {
  JobInfoOptions* options = JobInfoOptionsOf(job);
  if (!options) return;
  for (const auto& c : kChecks)
    options->flags = PrnChecked(dialog, c.id) ? options->flags | c.bit : options->flags & ~c.bit;
}

// ---------------------------------------------------------------------------
// Running

int JobInfoRun(PrintJob* job) {
  JobInfoOptions* options = Options(job);
  if (!options) return 0;
  JobInfoText text;
  // Built once and shared by both outputs, so the file and the page show the same state of the
  // job.
  JobInfoBuild(&text, job);
  int result = 0;
  if (options->flags & JI_TEXTFILE) {
    // Without a chosen file the report goes to the default name in the job's output folder. An
    // empty default name makes JobInfoWriteTextFile return 0.
    if (options->textFileName && options->folder) {
      result = JobInfoWriteTextFile(job, &text, options->textFileName, options->folder);
    } else {
      char name[kJobInfoPath], folder[kJobInfoPath];
      JobInfoDefaultFileNames(job, true, name, sizeof name, folder, sizeof folder);
      result = JobInfoWriteTextFile(job, &text, name, folder);
    }
  }
  // When both outputs are asked for, the page's result replaces the file's.
  if (options->flags & JI_PAGE) result = JobInfoPrintPage(job, &text);
  JobInfoFree(&text, job);
  return result;
}

uint32_t JobInfoOutputFlags(const PrintJob* job) {
  const JobInfoOptions* options = Options(job);
  return options ? options->flags & (JI_TEXTFILE | JI_PAGE) : 0;
}

namespace {

void InitDialog(HWND dialog, PrintJob* job) {
  UiSetDialogFont(dialog, RtResourceInstance(), job->engine && (job->engine->engineFlags & 0x1));
  RtCenterWindow(dialog);
  if (HMENU menu = GetSystemMenu(dialog, FALSE)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    std::string help = T(12671);
    // The command number 2 is what JobInfoDlgProc looks for in WM_SYSCOMMAND to open the help.
    AppendMenuA(menu, MF_STRING, 2, help.empty() ? "&Help" : help.c_str());
  }
  JobInfoOptions* options = JobInfoOptionsOf(job);
  if (!options) {
    RtErrorBox(1000, kModule, 215, kProduct, TRUE);
    return;
  }
  // Sections the job cannot have lose their flag before the boxes are set, so a disabled box is
  // never shown ticked.
  if (!Separations(job)) options->flags &= ~JI_SEPARATIONS;
  if (!PostScript(job)) options->flags &= ~JI_RESOURCES;
  for (const auto& c : kChecks) PrnCheck(dialog, c.id, (options->flags & c.bit) != 0);
  PrnEnable(dialog, 1011, Separations(job));
  PrnEnable(dialog, 1013, PostScript(job));
  PrnEnable(dialog, kChoosePrinter, (options->flags & JI_PAGE) != 0);
  PrnEnable(dialog, kChooseFile, (options->flags & JI_TEXTFILE) != 0);
  auto* data = new (std::nothrow) DialogData{job, nullptr};
  if (!data) {
    RtErrorBox(1000, kModule, 215, kProduct, TRUE);
    return;
  }
  // From here on JobInfoDlgProc finds the job and WM_DESTROY frees the data, even if a later step
  // fails. When an earlier return was taken, the buttons that need a job do nothing.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(data));
  data->text = new (std::nothrow) JobInfoText;
  if (!data->text) {
    RtErrorBox(1000, kModule, 212, kProduct, TRUE);
    return;
  }
  JobInfoBuild(data->text, job);
  JobInfoFillList(dialog, job, data->text);
  SetWindowTextA(dialog, data->text->title.c_str());
  char helpFile[260];
  RtGetHelpFilePath(helpFile, sizeof helpFile);
  PrnNotifyParent(dialog, 8502);
}

void ChoosePrinter(HWND dialog, PrintJob* job) {
  JobInfoOptions* options = JobInfoOptionsOf(job);
  if (!options) return;
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = dialog;
  pd.Flags = PD_RETURNDC | PD_NOWARNING | PD_NOPAGENUMS | PD_NOSELECTION;
  pd.nCopies = 1;
  if (!PrintDlgA(&pd)) return;
  // PD_RETURNDC makes the dialog hand over a device context. Only the names are wanted, so it is
  // deleted at once; JobInfoPrintPage creates its own from them.
  if (pd.hDC) DeleteDC(pd.hDC);
  if (pd.hDevNames) {
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(pd.hDevNames));
    if (names) {
      const char* base = reinterpret_cast<const char*>(names);
      // The offsets in DEVNAMES count from the start of the block, so the names can be read only
      // while it is locked.
      JobInfoOptionsSetText(&options->printerName, base + names->wDeviceOffset);
      JobInfoOptionsSetText(&options->driverName, base + names->wDriverOffset);
      GlobalUnlock(pd.hDevNames);
    }
    GlobalFree(pd.hDevNames);
  }
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  // Forgets the print file of an earlier choice. It is set again only if "print to file" is ticked
  // and a name is confirmed; otherwise the page goes to the printer.
  JobInfoOptionsSetText(&options->printFile, nullptr);
  if (pd.Flags & PD_PRINTTOFILE) {
    char name[kJobInfoPath] = "", folder[kJobInfoPath] = "";
    if (JobInfoAskFileName(dialog, job, false, folder, name)) {
      JobInfoOptionsSetText(&options->printFile, name);
      JobInfoOptionsSetText(&options->folder, folder);
    }
  }
}

void ChooseFile(HWND dialog, PrintJob* job) {
  JobInfoOptions* options = JobInfoOptionsOf(job);
  if (!options) return;
  char name[kJobInfoPath] = "", folder[kJobInfoPath] = "";
  if (!JobInfoAskFileName(dialog, job, true, folder, name)) return;
  JobInfoOptionsSetText(&options->textFileName, name);
  // The options have one folder, which ChoosePrinter sets as well for a print file, so the later
  // choice replaces the earlier.
  JobInfoOptionsSetText(&options->folder, folder);
}

}  // namespace

INT_PTR CALLBACK JobInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The data is null before InitDialog has stored it and again after WM_DESTROY, so each use of
  // the job below is guarded.
  auto* data = reinterpret_cast<DialogData*>(GetWindowLongPtrA(dialog, DWLP_USER));
  PrintJob* job = data ? data->job : nullptr;
  switch (message) {
    case WM_INITDIALOG:
      if (lParam) InitDialog(dialog, reinterpret_cast<PrintJob*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // The boxes are read on OK only, so Cancel leaves the flags as they were when the dialog
          // opened. A printer or file chosen with the buttons is stored at once and is not undone
          // by Cancel.
          if (job) JobInfoReadChecks(dialog, job);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kHelp: PrnHelpTopic(dialog, kTemplate); return TRUE;
        case 1014: PrnEnable(dialog, kChooseFile, PrnChecked(dialog, 1014)); return TRUE;
        case kPrintPage: PrnEnable(dialog, kChoosePrinter, PrnChecked(dialog, kPrintPage)); return TRUE;
        case kChoosePrinter:
          if (job) ChoosePrinter(dialog, job);
          return TRUE;
        case kChooseFile:
          if (job) ChooseFile(dialog, job);
          return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      if (wParam == 2) {
        // Sent on as the help button's command, so the menu item and the button share one path.
        SendMessageA(dialog, WM_COMMAND, kHelp, 0);
        return TRUE;
      }
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU: PrnHelp(dialog, message, wParam, lParam, kTemplate); return TRUE;
    case WM_DESTROY:
      if (data) {
        if (data->text) JobInfoFree(data->text, job);
        delete data->text;
        delete data;
        // Cleared after the delete so that a message arriving later does not find a dangling
        // pointer.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
      }
      PrnNotifyParent(dialog, 0);
      return FALSE;
    default: {
      INT_PTR result = 0;
      // The result counts only when PrnCommonMessage says it handled the message; it is then
      // returned as the procedure's own value.
      if (message >= 0x132 && message <= 0x138 && PrnCommonMessage(dialog, message, wParam, lParam, kTemplate, &result))
        return result;
      return FALSE;
    }
  }
}

INT_PTR JobInfoDialog(HWND owner, PrintJob* job) {
  // Without a job there is nothing to report, and callers see the same answer as for a Cancel.
  if (!job) return IDCANCEL;
  return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kTemplate), owner, JobInfoDlgProc,
                         reinterpret_cast<LPARAM>(job));
}

void JobInfoConnect() {
  gPmPreviewHooks.runJobInfo = JobInfoDialog;
  gPmPreviewHooks.jobInfoOutputBits = JobInfoOutputFlags;
  JobInfoSetRunner(JobInfoRun);
  // Print styles keep the options' flags (items 1 and 2).
  PrintStyleHooks styles = PrintStyleGetHooks();
  // The hooks were read first and only this one is changed, so the other print style hooks stay
  // connected. It returns a pointer to the live flags, through which a style can read and write
  // them, or null when there are no options.
  styles.jobInfoFlags = [](PrintJob* job) -> uint32_t* {
    JobInfoOptions* options = JobInfoOptionsOf(job);
    return options ? &options->flags : nullptr;
  };
  PrintStyleSetHooks(&styles);
}
