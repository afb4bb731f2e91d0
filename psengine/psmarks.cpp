// Printer's marks: the PostScript form.
#include "psengine/psmarks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "color/clrcms.h"
#include "color/clrdevice.h"
#include "printman/colsep.h"
#include "printman/pmprogress.h"
#include "printman/psemit.h"
#include "psengine/psframe.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"

namespace {

// Writes printer's marks into the job as PostScript text, placing each one relative to the current
// cell or, without a layout item, the page rectangle. PsDrawMarks opens one graphics frame and
// calls the registration, file information and meter writers inside it, so these emit no frame of
// their own; crop marks, tile marks and page numbers open and close a frame for themselves. The
// Ps...Origin, Column and LinePoint functions only compute positions, in units of 1/254000 inch
// with y upwards, and X and Y turn these into points as the text is written. The job carries all
// state, so the order of the emitted operators is what has to be kept.
constexpr int kRegOffset = 50800;
// A tenth of an inch, or 7.2 points, from one text line to the next.
constexpr int kLineStep = 25400;

bool Separated(const PrintJob* job) { return (job->jobOptions & PJ_JOB_SEPARATIONS) != 0; }
bool NUp(const PrintJob* job) { return job->rows > 1 || job->columns > 1; }
int Depth(const PrintJob* job) { return job->engine ? job->engine->patternDepth : 0; }

PsRect Cell(const PrintJob* job) { return job->layoutItem ? job->layoutItem->cell : job->pageRect; }

double X(const PrintJob* job, int x) { return PsPointX(x, 1.0, job); }
double Y(const PrintJob* job, int y) { return PsPointY(y, 1.0, job); }

// Page coordinates have their origin in the middle of the sheet, while the offset counts from the
// sheet's edge. A sheet 2159000 wide with an offset of 63500 gives 63500 - 1079500 = -1016000.
int PrintableLeft(const PrintJob* job) { return job->physicalOffsetX - job->physicalWidth / 2; }
int PrintableTop(const PrintJob* job) { return job->physicalHeight / 2 - job->physicalOffsetY; }
int PrintableBottom(const PrintJob* job) { return PrintableTop(job) - job->printableHeight; }

// The frame every PostScript mark stands in: out of the page's save, into
// a state of its own, and back.
void Open(PrintJob* job) {
  // Each emitted restore here is answered by the save in Close. The pattern bracket depends on the
  // depth, which both functions read anew, so the depth must be the same at both calls or the
  // brackets do not balance.
  PsEmit(job, "@rs\r\n");
  if (Depth(job) > 0) PsEmit(job, "@sax [{");
  PsEmit(job, " @gs\r\n");
}
void Close(PrintJob* job, bool blank) {
  PsEmit(job, blank ? "@gr \r\n" : "@gr\r\n");
  PsEmit(job, "@sv\r\n");
  if (Depth(job) > 0) PsEmit(job, "}] @eax");
}

void Crop(PrintJob* job, int angle, int x, int y, int length) {
  // The coordinates go out in points, but the length goes out as the plain integer that @crop
  // takes.
  PsEmit(job, "%d %.5lf %.5lf %d @crop\r\n", angle, X(job, x), Y(job, y), length);
}

// The text lands between the parentheses of a PostScript string as it is, so text that may hold a
// parenthesis or backslash has to pass through PsMarkText first. It is sent through "%s" so that a
// percent sign in it is not read as a conversion.
void Show(PrintJob* job, int x, int y, const std::string& text) {
  PsEmit(job, "%lf %lf moveto ", X(job, x), Y(job, y));
  PsEmit(job, "(");
  PsEmit(job, "%s", text.c_str());
  PsEmit(job, ") show\r\n");
}

// A resource text used as a format of the given conversions, or the
// engine's own when the library's does not take them.
std::string Format(UINT id, const char* kinds, const char* fallback) {
  // The result becomes a snprintf format, so a text whose conversions differ from the arguments
  // would make snprintf read the wrong types. For "ff" the callers pass two doubles.
  const char* text = RtLoadString(id);
  return text && *text && PsFormatTakes(text, kinds) ? text : fallback;
}

// The file information's plate text and screen text.
void PlateTexts(PrintJob* job, std::string* plate, std::string* screen) {
  // A separated job with an engine names its plate and shows the screen of that plate. Any other
  // job gets the fixed text 13137, with either the overriding frequency or the fixed text 13136
  // for the screen.
  char text[120] = "";
  if (Separated(job) && job->engine) {
    ColSepPlateDisplayName(&job->engine->plateColour, text, sizeof text);
    double angle = 0, frequency = 0;
    PlateScreenForColour(job, &job->engine->plateColour, nullptr, &angle, &frequency);
    *plate = text;
    char s[80];
    std::snprintf(s, sizeof s, Format(13134, "ff", "%.1f lpi at %.1f degrees").c_str(), frequency, angle);
    *screen = s;
    return;
  }
  *plate = RtLoadString(13137);
  // An override of zero means none. The override has no angle of its own, so 45 degrees is shown
  // with it.
  if (job->screenFrequencyOverride) {
    char s[80];
    std::snprintf(s, sizeof s, Format(13134, "ff", "%.1f lpi at %.1f degrees").c_str(),
                  static_cast<double>(job->screenFrequencyOverride), 45.0);
    *screen = s;
  } else {
    *screen = RtLoadString(13136);
  }
}

// The document name the file information shows.
std::string DocumentName(const PrintJob* job) {
  // With flag 0x80 the name belongs to the page on the sheet: sheet index 2 with a page list of 4,
  // 5, 9 picks documentNames[9]. A missing table or an index out of range gives an empty name here
  // and does not fall back to the job's name.
  const PrintRequest* r = job->request;
  if (r && (r->requestFlags & 0x80)) {
    if (!PrintJobIsPlainLayout(job) || !r->documentNames || !job->pageList || !job->layoutPass) return "";
    int sheet = job->layoutPass->sheetIndex;
    if (sheet < 0 || sheet >= job->pageListCount) return "";
    int page = job->pageList[sheet];
    if (page < 0 || page >= r->documentCount || !r->documentNames[page]) return "";
    return r->documentNames[page];
  }
  return job->documentName;
}

}  // namespace

POINT PsMeterOrigin(const PrintJob* job, int meter) {
  const PsRect c = Cell(job);
  switch (meter) {
    // Lower meters are measured up from the cell's bottom and upper ones down from its top: with
    // bottom 0 and top 2794000 the origins lie at y 101600 and 2198116. The default case also
    // takes plates beyond the fourth, which therefore share the lower right place.
    case 0: return POINT{c.left - 50800, c.bottom + 101600};
    case 1: return POINT{c.left - 50800, c.top - 595884};
    case 2: return POINT{c.right + 121412, c.top - 595884};
    default: return POINT{c.right + 121412, c.bottom + 101600};
  }
}

POINT PsFileInfoOrigin(const PrintJob* job, int below) {
  const PsRect c = Cell(job);
  POINT p{c.left + 38100, c.bottom - below};
  // Inside placement ignores `below`. The 76200 leaves room for the three lines PsDrawFileInfo
  // writes downwards, which end up 76200, 50800 and 25400 above the higher of the cell's and the
  // printable area's bottom.
  if (job->layoutOptions & PJ_MARK_INSIDE) {
    if (p.x < PrintableLeft(job)) p.x = PrintableLeft(job) + 38100;
    p.y = std::max(c.bottom, PrintableBottom(job)) + 76200;
  }
  return p;
}

POINT PsFileInfoColumn(const PrintJob* job) {
  const PsRect c = Cell(job);
  POINT p{c.left + 38100, c.top + 50800};
  if (job->layoutOptions & PJ_MARK_INSIDE) {
    if (p.x < PrintableLeft(job)) p.x = PrintableLeft(job) + 38100;
    p.y = std::min(c.top, PrintableTop(job)) - 76200;
  }
  return p;
}

POINT PsPlateLinePoint(const PrintJob* job, int plate) {
  const PsRect c = Cell(job);
  POINT p = PsFileInfoColumn(job);
  // The plates' lines form two columns of two, so that those of the first four plates do not fall
  // on each other: 0 and 1 on the left, 2 and 3 half a cell further right, with 0 and 2 one line
  // higher. Later plates share the place of 3.
  const int half = (c.right - c.left) / 2;
  if (plate >= 2) p.x += half;
  if (plate == 0 || plate == 2) p.y += kLineStep;
  return p;
}

// Cells count row by row from the top left. In a grid of 2 rows and 3 columns, sequence 10 is cell
// 10 % 6 = 4, in the middle of the lower row, and gets PS_CELL_BOTTOM alone. A single cell gets
// all four sides.
uint32_t PsCellFlags(const PrintJob* job) {
  const int rows = std::max(1, job->rows), columns = std::max(1, job->columns);
  int k = 0;
  if (job->layoutItem) {
    int sequence = job->layoutItem->sequence;
    // Negative sequences count from -1, so -1 is cell 0 and -3 is cell 2. The remainder starts the
    // grid again for each new sheet.
    k = (sequence < 0 ? -sequence - 1 : sequence) % (rows * columns);
  }
  uint32_t flags = 0;
  if (k < columns) flags |= PS_CELL_TOP;
  if (k >= (rows - 1) * columns) flags |= PS_CELL_BOTTOM;
  if (k % columns == 0) flags |= PS_CELL_LEFT;
  if ((k + 1) % columns == 0) flags |= PS_CELL_RIGHT;
  return flags;
}

std::string PsMarkText(const char* text) {
  std::string out;
  // The bytes are read unsigned, because a negative char would be widened and printed as a long
  // octal number. A null text gives an empty result.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    unsigned char c = *p;
    if ((c >= ' ' && c <= '\'') || (c >= '*' && c <= 'Z') || (c >= '^' && c <= 'z')) {
      out += static_cast<char>(c);
    } else {
      char e[8];
      // Three digits are always written, so a digit that follows in the text cannot join the
      // escape: "A(1)" becomes "A\0501\051".
      std::snprintf(e, sizeof e, "\\%.3o", c);
      out += e;
    }
  }
  return out;
}

// The return value depends on the style alone, so the buffer may be null. Styles 0 and 5 upwards
// take the standard procedure.
int PsRegMarkProcName(const PrintJob* job, char* buffer, int size) {
  const char* name;
  switch (job->outputOptions & PJ_OUT_REGSTYLE) {
    case 1: name = "@reg_inv"; break;
    case 2: name = "@reg_sqr"; break;
    case 3: name = "@reg_lng"; break;
    case 4: name = "@reg_cor"; break;
    default: name = "@reg_std"; break;
  }
  if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%s", name);
  return (job->outputOptions & PJ_OUT_REGSTYLE) == 3;
}

void PsDrawCropMarks(PrintJob* job) {
  if (!job) return;
  const PsRect c = Cell(job);
  // N-up cells have neighbours close by, so their marks start 0.05 inch from the cell instead of
  // 0.15 and are a third as long.
  const int g = NUp(job) ? 12700 : 38100;
  const int length = NUp(job) ? 80 : 240;
  Open(job);
  PsEmit(job, "@unscale\r\n0 SetGry\r\n0.3 setlinewidth\r\n");
  PsEmit(job, "0 J 0 j [] 0 d 0 R 0 @G\r\n");
  // With outer edge marks a cell draws the two marks of each side that lies on the grid's rim, and
  // an inner cell draws none. Otherwise all eight marks are drawn, two at each corner. The angles
  // point away from the cell.
  if (job->outerEdgeMarks) {
    uint32_t flags = PsCellFlags(job);
    if (flags & PS_CELL_BOTTOM) {
      Crop(job, 0, c.left, c.bottom - g, length);
      Crop(job, 0, c.right, c.bottom - g, length);
    }
    if (flags & PS_CELL_LEFT) {
      Crop(job, 270, c.left - g, c.bottom, length);
      Crop(job, 270, c.left - g, c.top, length);
    }
    if (flags & PS_CELL_RIGHT) {
      Crop(job, 90, c.right + g, c.top, length);
      Crop(job, 90, c.right + g, c.bottom, length);
    }
    if (flags & PS_CELL_TOP) {
      Crop(job, 180, c.left, c.top + g, length);
      Crop(job, 180, c.right, c.top + g, length);
    }
  } else {
    Crop(job, 0, c.left, c.bottom - g, length);
    Crop(job, 270, c.left - g, c.bottom, length);
    Crop(job, 180, c.left, c.top + g, length);
    Crop(job, 270, c.left - g, c.top, length);
    Crop(job, 180, c.right, c.top + g, length);
    Crop(job, 90, c.right + g, c.top, length);
    Crop(job, 0, c.right, c.bottom - g, length);
    Crop(job, 90, c.right + g, c.bottom, length);
  }
  Close(job, false);
}

int PsTileEdgeMarks(int x1, int y1, int x2, int y2, POINT* a, POINT* b, int* angle1, int* angle2, int* length) {
  // The marks start 12700 beyond the edge's ends and point outwards, provided (x1, y1) is the
  // upper or left end. A vertical edge from y 254000 to 0 gives points at 266700 and -12700. An
  // edge of no length counts as vertical, and a slanted one leaves the outputs untouched.
  if (x1 == x2) {
    *a = POINT{x1, y1 + 12700};
    *b = POINT{x2, y2 - 12700};
    *angle1 = 180;
    *angle2 = 0;
  } else if (y1 == y2) {
    *a = POINT{x1 - 12700, y1};
    *b = POINT{x2 + 12700, y2};
    *angle1 = 270;
    *angle2 = 90;
  } else {
    return 0;
  }
  *length = 20320;
  return 1;
}

void PsDrawTileCropMarks(PrintJob* job, int x1, int y1, int x2, int y2, int angle1, int angle2, int length) {
  if (!job) return;
  Open(job);
  PsEmit(job, "@unscale\r\n");
  PsEmit(job, "0 J 0 j [1] 0 d 0 R 0 @G\r\n");
  // The 20320 from PsTileEdgeMarks becomes 80 for @crop, the length an N-up crop mark has.
  Crop(job, angle1, x1, y1, length / 254);
  Crop(job, angle2, x2, y2, length / 254);
  Close(job, false);
}

// Needs the frame, line settings and "0 @smc" that PsDrawMarks has already written, and ends by
// writing "0 @smc" again so that the marks after it start from the same state.
void PsDrawRegistrationMarks(PrintJob* job) {
  const PsRect c = Cell(job);
  const int r = kRegOffset;
  char proc[16];
  const bool longStyle = PsRegMarkProcName(job, proc, sizeof proc) != 0;
  PsEmit(job, "%%%%Registration marks\r\n");
  auto mark = [&](int x, int y) { PsEmit(job, "%.5lf %.5lf %s\r\n", X(job, x), Y(job, y), proc); };
  if (longStyle) {
    // The centre is the left or bottom edge plus half the extent, which avoids adding two large
    // coordinates. The extra argument of the long style is 0 for the marks above and below the
    // cell and 1 for those at its sides.
    const int cx = c.left + (c.right - c.left) / 2, cy = c.bottom + (c.top - c.bottom) / 2;
    PsEmit(job, "%.5lf %.5lf 0 %s\r\n", X(job, cx), Y(job, c.top + r), proc);
    PsEmit(job, "%.5lf %.5lf 0 %s\r\n", X(job, cx), Y(job, c.bottom - r), proc);
    PsEmit(job, "%.5lf %.5lf 1 %s\r\n", X(job, c.left - r), Y(job, cy), proc);
    PsEmit(job, "%.5lf %.5lf 1 %s\r\n", X(job, c.right + r), Y(job, cy), proc);
  } else {
    mark(c.left - r, c.bottom - r);
    mark(c.left - r, c.top + r);
    mark(c.right + r, c.top + r);
    mark(c.right + r, c.bottom - r);
    // The second set stands at the same x but on the other side of each corner's height, and is
    // drawn with @smc at 1. It has to follow the positive set, because the mode stays until it is
    // changed.
    PsEmit(job, "%%%%Negative registration marks\r\n1 @smc\r\n");
    mark(c.left - r, c.bottom + r);
    mark(c.left - r, c.top - r);
    mark(c.right + r, c.top - r);
    mark(c.right + r, c.bottom + r);
  }
  PsEmit(job, "0 @smc\r\n");
}

void PsDrawFileInfo(PrintJob* job, int, int plate) {
  std::string plateText, screenText;
  PlateTexts(job, &plateText, &screenText);
  // Name, date and plate number run downwards from this point, while the colour setting and the
  // plate line go to the second column.
  const POINT first = PsFileInfoOrigin(job, 71120);
  const int x = first.x, y = first.y;
  char name[300];
  std::snprintf(name, sizeof name, "%s", DocumentName(job).c_str());
  // The name is shortened before it is escaped. Doing it afterwards would count each escape as
  // four characters and could cut one in half.
  PathCompactForDisplay(name, 35);
  Show(job, x, y, PsMarkText(name));
  char date[32];
  PsGetJobDate(date, sizeof date);
  Show(job, x, y - kLineStep, date);
  if (Separated(job)) {
    char line[120];
    // Plates count from 0 in the job but from 1 in the text, so plate 0 of four reads "Plate 1 of
    // 4".
    std::snprintf(line, sizeof line, Format(13131, "dd", "Plate %d of %d").c_str(), plate + 1, job->platesToPrint);
    Show(job, x, y - 2 * kLineStep, PsMarkText(line));
  }
  const POINT column = PsFileInfoColumn(job);
  const int x2 = column.x, y2 = column.y;
  char setting[128] = "";
  // The call returns the previous state, so switching the transforms off is the way to read them.
  // The next line puts the state back and must follow before any other colour work.
  const int transforms = ClrSetPrinterTransforms(job->colourContext, 0);
  ClrSetPrinterTransforms(job->colourContext, transforms);
  if (ClrCmsReadSetting(setting, sizeof setting)) {
    // The string is written in pieces: both branches open the parenthesis, and the common ") show"
    // after them closes it. If the setting cannot be read, no piece is written and the line is
    // left out.
    PsEmit(job, "%lf %lf moveto ", X(job, x2), Y(job, y2 + 50800));
    if (transforms) {
      // The cast is needed because toupper is undefined for negative char values.
      for (char* p = setting; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
      PsEmit(job, "(%s %s", PsMarkText(RtLoadString(13133)).c_str(), PsMarkText(setting).c_str());
      char profile[260] = "";
      if (ClrCmsGetProfileName(profile, sizeof profile) && *profile) PsEmit(job, " - %s", PsMarkText(profile).c_str());
    } else {
      PsEmit(job, "(%s %s", PsMarkText(RtLoadString(13133)).c_str(), PsMarkText(RtLoadString(12300)).c_str());
    }
    PsEmit(job, ") show\r\n");
  }
  const POINT platePoint = PsPlateLinePoint(job, plate);
  char line[300];
  std::snprintf(line, sizeof line, "%s  %s", plateText.c_str(), screenText.c_str());
  Show(job, platePoint.x, platePoint.y, PsMarkText(line));
}

void PsDrawColourMeter(PrintJob* job, int meter) {
  const POINT o = PsMeterOrigin(job, meter);
  PsEmit(job, "%.5lf %.5lf @colormeter\r\n", X(job, o.x), Y(job, o.y));
}

void PsDrawCalibrationBar(PrintJob* job) {
  const PsRect c = Cell(job);
  PsEmit(job, "%.5lf %.5lf @calbar\r\n", X(job, c.right - 545084), Y(job, c.bottom - 121412));
}

// The frame is written out here instead of calling Open, because the calibration bar has to come
// between "@rs" and "@gs". Close still ends it.
void PsDrawMarks(PrintJob* job, int cellValue, int plate) {
  if (!job) return;
  // The sheet frame's "@rs" comes first, the calibration bar under it; a
  // second "@rs" would restore past the page's matrix.
  PsEmit(job, "@rs\r\n");
  if (job->layoutOptions & PJ_MARK_CALIBRATION) PsDrawCalibrationBar(job);
  if (Depth(job) > 0) PsEmit(job, "@sax [{");
  PsEmit(job, " @gs\r\n");
  PsEmit(job, "@unscale\r\n0 @smc\r\n0.3 setlinewidth\r\n");
  // This selects the font for the file information, so it has to come before PsDrawFileInfo.
  PsEmit(job, "/%s 6 z\r\n", RtLoadString(13129));
  PsEmit(job, "0 J 0 j [] 0 d 0 R 0 @G\r\n");
  if (job->layoutOptions & PJ_MARK_REGISTRATION) PsDrawRegistrationMarks(job);
  if (job->layoutOptions & PJ_MARK_FILEINFO) PsDrawFileInfo(job, cellValue, plate);
  if (job->layoutOptions & PJ_MARK_METER) {
    if (Separated(job)) {
      // A separation prints one meter at its plate's corner. The colour index is that of the first
      // of cyan, magenta and yellow at exactly 100, so a plate colour of 0/100/0/0 gives 1. Spot
      // plates, black and jobs without PJ_JOB_SEPCOLOUR keep 3.
      int index = 3;
      const ColourRecord* colour = job->engine ? &job->engine->plateColour : nullptr;
      if ((job->jobOptions & PJ_JOB_SEPCOLOUR) && colour && colour->model == CLR_MODEL_CMYK) {
        if (colour->c[0] == 100) index = 0;
        else if (colour->c[1] == 100) index = 1;
        else if (colour->c[2] == 100) index = 2;
      }
      PsEmit(job, "/$dcol %d def\r\n", index);
      PsDrawColourMeter(job, plate);
    } else {
      // A composite job prints all four meters, with the loop index serving as both colour and
      // corner.
      for (int i = 0; i < 4; ++i) {
        PsEmit(job, "/$dcol %d def\r\n", i);
        PsDrawColourMeter(job, i);
      }
    }
  }
  Close(job, true);
}

void PsDrawPageNumber(PrintJob* job) {
  if (!job || !job->layoutItem) return;
  const PsRect c = Cell(job);
  int index = job->layoutItem->pageIndex;
  // With a page list of 5, 7, 9 the page index 2 prints 9; without a list, or beyond its end, it
  // prints index + 1, here 3.
  int number = job->pageList && index >= 0 && index < job->pageListCount ? job->pageList[index] : index + 1;
  Open(job);
  PsEmit(job, "@unscale\r\n0 SetGry\r\n0.3 setlinewidth\r\n");
  PsEmit(job, "/%s 6 z\r\n", RtLoadString(13129));
  PsEmit(job, "0 J 0 j [] 0 d 0 R 0 @G\r\n");
  // The edges are added in 64 bits so that their sum cannot overflow. Taking the smaller of top
  // and bottom keeps the number below the cell whichever way up the rectangle is.
  PsEmit(job, "%lf %lf moveto ", X(job, static_cast<int>((static_cast<int64_t>(c.left) + c.right) / 2)),
         Y(job, std::min(c.top, c.bottom) - kLineStep));
  PsEmit(job, "(");
  PsEmit(job, "%d", number);
  PsEmit(job, ") show\r\n");
  Close(job, true);
}
