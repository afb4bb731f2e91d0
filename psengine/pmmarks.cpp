// Printer's marks: the GDI form, drawn on the job's output surface on the
// GDI route and in the preview.  The surface's logical units are the
// page's (1/254000 inch, y up); each mark maps its own units onto the
// device around its point.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "color/clrmodel.h"
#include "fontman/fmcodes.h"
#include "fontman/fmmetrics.h"
#include "fontman/fontman.h"
#include "gdiutils/gdufill.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/resload.h"
#include "printman/colsep.h"
#include "printman/psemit.h"
#include "psengine/psframe.h"
#include "psengine/psmarks.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/surfdraw.h"
#include "suite/runtime/sysutil.h"
#include "udxutils/gduglyphs.h"

namespace {

constexpr int kRegOffset = 50800;
constexpr int kLineStep = 25400;
constexpr int kMeterSquare = 70612;
constexpr int kTextHeight = 22860;

// Null without a job or device parameters; the drawing functions test for that and leave without
// drawing.
DrawSurface* Surface(const PrintJob* job) {
  return job && job->deviceParameters ? job->deviceParameters->surface : nullptr;
}
// Reads the job without testing it, as do the helpers below, so callers must have a job in hand
// first.
bool Preview(const PrintJob* job) { return job->engine && (job->engine->engineFlags & 0x2); }
bool Negative(const PrintJob* job) { return (job->layoutOptions & PJ_LAY_NEGATIVE) != 0; }
bool Mirrored(const PrintJob* job) { return (job->layoutOptions & PJ_LAY_MIRROR) != 0; }
bool Separated(const PrintJob* job) { return (job->jobOptions & PJ_JOB_SEPARATIONS) != 0; }
bool NUp(const PrintJob* job) { return job->rows > 1 || job->columns > 1; }
PsRect Cell(const PrintJob* job) { return job->layoutItem ? job->layoutItem->cell : job->pageRect; }
// A resolution of zero or less counts as 300, which keeps the viewport extents in LocalMapping
// from becoming zero.
int Resolution(const PrintJob* job, bool y) {
  int r = y ? job->resolutionY : job->resolutionX;
  return r > 0 ? r : 300;
}

// The surface's state saved, and a mapping of `perInch` units to the inch
// (y up, x mirrored with the job) centred on the page point (x, y).
class LocalMapping {
 public:
  LocalMapping(PrintJob* job, int x, int y, int perInch) : s_(Surface(job)) {
    if (!s_) return;
    POINT p{x, y};
    // The point must be converted while the page's mapping is still in force; after the calls
    // below the same x and y would mean the mark's own units.
    SurfLPtoDP(s_, &p, &p, 1);
    level_ = SurfSaveDC(s_);
    SurfSetMapMode(s_, MM_ANISOTROPIC);
    SurfSetWindowOrg(s_, 0, 0, nullptr);
    SurfSetWindowExt(s_, perInch, perInch, nullptr);
    // One inch of window extent covers one inch of device pixels: with 288 units to the inch on a
    // 600 dpi device, 36 units give 75 pixels. The negative y extent turns y upwards, and a
    // negative x extent mirrors the mark around its point.
    SurfSetViewportExt(s_, Mirrored(job) ? -Resolution(job, false) : Resolution(job, false), -Resolution(job, true),
                       nullptr);
    SurfSetViewportOrg(s_, p.x, p.y, nullptr);
  }
  ~LocalMapping() {
    // -1 restores the most recently saved state, so saves made while the mapping lives must be
    // undone before it ends. Pens and brushes declared after the mapping are destroyed first and
    // are already deselected here.
    if (s_ && level_) SurfRestoreDC(s_, -1);
  }
  DrawSurface* surface() const { return s_; }

 private:
  DrawSurface* s_;
  int level_ = 0;
};

// A pen or brush selected for a scope and deleted after.
class Selected {
 public:
  // Takes ownership of the object: it is deleted at the end of the scope even if there was no
  // surface to select it into.
  Selected(DrawSurface* s, HGDIOBJ object) : dc_(s ? s->hdc : nullptr), object_(object) {
    if (dc_ && object_) previous_ = SelectObject(dc_, object_);
  }
  ~Selected() {
    // The previous object goes back first, because GDI objects must not be deleted while they are
    // selected in a device context.
    if (dc_ && previous_) SelectObject(dc_, previous_);
    if (object_) DeleteObject(object_);
  }

 private:
  HDC dc_;
  HGDIOBJ object_;
  HGDIOBJ previous_ = nullptr;
};

// Gives the end point of a line from the mark's origin, with y up: 0 runs down, 180 up, 270 to the
// left, and other angles, 90 among them, to the right.
void MarkOfAngle(int angle, int length, int* dx, int* dy) {
  switch (angle) {
    case 0: *dx = 0; *dy = -length; break;
    case 180: *dx = 0; *dy = length; break;
    case 270: *dx = -length; *dy = 0; break;
    default: *dx = length; *dy = 0; break;
  }
}

void FillBox(DrawSurface* s, int left, int top, int right, int bottom, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r{left, top, right, bottom};
  SurfFillRect(s, &r, brush);
  DeleteObject(brush);
}

// The text font of the marks: "Courier New", 22860 units high.
FontHandle MarkFont(DrawSurface* surface) {
  LOGFONTA lf{};
  lf.lfHeight = kTextHeight;
  lf.lfWeight = 400;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Courier New");
  // The caller owns the handle and gives it back with FmReleaseFont, as MarkText does.
  return FmSelectFont(surface, &lf, FALSE);
}

void MarkText(PrintJob* job, int x, int y, const std::string& text) {
  DrawSurface* s = Surface(job);
  if (!s || text.empty()) return;
  FontHandle font = MarkFont(s);
  if (!font) return;
  // 0 is not a valid ROP2 mode, so it can stand for "nothing to restore" on a positive job.
  const int rop = Negative(job) ? SetROP2(s->hdc, R2_NOTCOPYPEN) : 0;
  PmDrawMarkText(job->deviceParameters, font, x, y, text.c_str(), static_cast<int>(text.size()));
  if (rop) SetROP2(s->hdc, rop);
  FmReleaseFont(font);
}

// The preview's bitmaps of the marks: the registration-mark symbol dark on
// white and inverted, and the grey pattern of the text placeholders.
constexpr UINT kRegSymbolDark = 12290;
constexpr UINT kRegSymbolInverted = 12291;
constexpr UINT kGreyPattern = 12292;

// Loads a fresh bitmap at each call; the caller deletes it.
HBITMAP MarkBitmap(UINT id) { return LoadBitmapA(RtResourceInstance(), MAKEINTRESOURCEA(id)); }

// A grey bar standing in for a text line in the preview, `pixels` long and
// four pixels high, `row` bars below the point: the grey pattern, drawn
// transparently without a pen.
void PreviewBar(PrintJob* job, int x, int y, int pixels, int row) {
  DrawSurface* s = Surface(job);
  if (!s) return;
  POINT p{x, y};
  SurfLPtoDP(s, &p, &p, 1);
  int level = SurfSaveDC(s);
  // From here on the bar is laid out in device pixels, which is why the point was converted
  // beforehand. Device y grows downwards, so row 1 covers the pixels 4 to 7 below the point,
  // directly under row 0.
  SurfInitMapping(s);
  HBITMAP pattern = MarkBitmap(kGreyPattern);
  HBRUSH brush = pattern ? CreatePatternBrush(pattern) : nullptr;
  // Without the pattern bitmap or its brush, a solid mid-grey brush still shows the bar.
  if (!brush) brush = CreateSolidBrush(RGB(128, 128, 128));
  const int mode = SetBkMode(s->hdc, TRANSPARENT);
  RECT r{p.x, p.y + 4 * row, p.x + pixels, p.y + 4 * row + 4};
  SurfFillRect(s, &r, brush);
  SetBkMode(s->hdc, mode);
  DeleteObject(brush);
  if (pattern) DeleteObject(pattern);
  if (level) SurfRestoreDC(s, -1);
}

// The preview's registration mark: the symbol bitmap centred on the page
// point, copied at its device size.  The dark symbol when the marks draw
// as they are on a positive job, or inverted on a negative one.
void PreviewRegSymbol(PrintJob* job, int x, int y) {
  DrawSurface* s = Surface(job);
  if (!s) return;
  // BitBlt with SRCCOPY ignores the ROP2 mode, so the inversion is made by choosing the bitmap. A
  // positive job with R2_COPYPEN gives the dark symbol, with R2_NOTCOPYPEN the inverted one; on a
  // negative job the two change places.
  const bool dark = (GetROP2(s->hdc) == R2_COPYPEN) != Negative(job);
  HBITMAP symbol = MarkBitmap(dark ? kRegSymbolDark : kRegSymbolInverted);
  if (!symbol) return;
  BITMAP info{};
  HDC memory = GetObjectA(symbol, sizeof info, &info) ? CreateCompatibleDC(s->hdc) : nullptr;
  if (memory) {
    HGDIOBJ previous = SelectObject(memory, symbol);
    POINT p{x, y};
    SurfLPtoDP(s, &p, &p, 1);
    int level = SurfSaveDC(s);
    SurfInitMapping(s);
    BitBlt(s->hdc, p.x - info.bmWidth / 2, p.y - info.bmHeight / 2, info.bmWidth, info.bmHeight, memory, 0, 0,
           SRCCOPY);
    if (level) SurfRestoreDC(s, -1);
    // The symbol has to leave the memory context before that context and the bitmap are deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
  DeleteObject(symbol);
}

}  // namespace

// Converts the text to font codes, places each code by summing the advances from x, and draws them
// all in black in one call. Answers 0 when there is nothing to draw, or the conversion or the
// measuring fails.
int PmDrawMarkText(UdxGdiParams* params, int font, int x, int y, const char* text, int length) {
  if (!params || !params->surface || !text || length <= 0) return 0;
  std::vector<WORD> codes(static_cast<size_t>(length) + 1);
  std::string copy(text, static_cast<size_t>(length));
  const int count = FmStringToCodesN(copy.c_str(), codes.data(), length) ? FmCodesLength(codes.data()) : 0;
  if (count <= 0) return 0;
  std::vector<LONG> advances(static_cast<size_t>(count));
  std::vector<FmCharBox> boxes(static_cast<size_t>(count));
  if (!FmGetTextAdvance(font, codes.data(), count, advances.data())) return 0;
  // The boxes only widen the bounds; without them the text is still drawn, with bounds that stay
  // the single point (x, y).
  const bool haveBoxes = FmGetCharBoxes(font, codes.data(), count, boxes.data()) != 0;
  WORD space = ' ';
  LONG spaceAdvance = 0;
  FmGetTextAdvance(font, &space, 1, &spaceAdvance);
  std::vector<POINT> positions(static_cast<size_t>(count));
  RECT bounds{x, y, x, y};
  int pen = x;
  for (int i = 0; i < count; ++i) {
    positions[i] = POINT{pen, y};
    if (haveBoxes) {
      // With y up, the ascent is added and the descent subtracted, so the bounds' top grows with
      // max and its bottom with min.
      RECT r{pen + boxes[i].left, y + boxes[i].ascent, pen + boxes[i].advance, y - boxes[i].descent};
      bounds.left = std::min(bounds.left, std::min(r.left, r.right));
      bounds.right = std::max(bounds.right, std::max(r.left, r.right));
      bounds.top = std::max(bounds.top, std::max(r.top, r.bottom));
      bounds.bottom = std::min(bounds.bottom, std::min(r.top, r.bottom));
    }
    // A space moves the pen by the separately measured space advance. A carriage return moves it
    // by its own advance and a space's: with 100 for each, by 200.
    if (codes[i] == ' ' || codes[i] == '\r')
      pen += spaceAdvance + (codes[i] == '\r' ? advances[i] : 0);
    else
      pen += advances[i];
  }
  ColourRecord black;
  ClrInitBlack(&black);
  FillRecord fill{};
  FillSetI16(&fill, 0, FILL_UNIFORM);
  ClrRecordStore(&black, fill.bytes + 4);
  UdxCharSettings settings{};
  settings.font = font;
  // The same height that MarkFont asks for; the two have to change together.
  settings.size = kTextHeight;
  return GduDrawGlyphs(params, font, &settings, codes.data(), count, positions.data(), nullptr, nullptr, &fill, nullptr,
                       0, &bounds, nullptr);
}

// The point is in page units, but `length` counts 182880 to the inch: 60960 is a third of an inch.
void PmDrawCropMark(PrintJob* job, int x, int y, int angle, BOOL dotted, int length) {
  LocalMapping m(job, x, y, 182880);
  DrawSurface* s = m.surface();
  if (!s) return;
  // Width 0 draws a line one pixel wide at any mapping. GDI draws a dotted pen only at widths up
  // to one device unit, which width 1 stays within at this fine scale.
  Selected pen(s, CreatePen(dotted ? PS_DOT : PS_SOLID, dotted ? 1 : 0, RGB(0, 0, 0)));
  // The preview draws crop marks in plain black even for a negative job.
  int rop = SetROP2(s->hdc, Negative(job) && !Preview(job) ? R2_NOTCOPYPEN : R2_COPYPEN);
  int dx, dy;
  MarkOfAngle(angle, length, &dx, &dy);
  SurfMoveTo(s, 0, 0, nullptr);
  SurfLineTo(s, dx, dy);
  SetROP2(s->hdc, rop);
}

void PmDrawCropMarks(PrintJob* job) {
  if (!Surface(job)) return;
  const PsRect c = Cell(job);
  // The gap from the cell is in page units, the length in the crop mark's own: 0.05 and 1/9 inch
  // for several cells on a sheet, otherwise 0.15 and 1/3 inch.
  const int g = NUp(job) ? 12700 : 38100;
  const int L = NUp(job) ? 20320 : 60960;
  auto mark = [&](int angle, int x, int y) { PmDrawCropMark(job, x, y, angle, FALSE, L); };
  if (job->outerEdgeMarks) {
    // Only the sides that PsCellFlags reports get marks, two for each side. A cell flagged only
    // PS_CELL_BOTTOM gets one below its left and one below its right corner, and none elsewhere.
    uint32_t flags = PsCellFlags(job);
    if (flags & PS_CELL_BOTTOM) mark(0, c.left, c.bottom - g), mark(0, c.right, c.bottom - g);
    if (flags & PS_CELL_LEFT) mark(270, c.left - g, c.bottom), mark(270, c.left - g, c.top);
    if (flags & PS_CELL_RIGHT) mark(90, c.right + g, c.top), mark(90, c.right + g, c.bottom);
    if (flags & PS_CELL_TOP) mark(180, c.left, c.top + g), mark(180, c.right, c.top + g);
    return;
  }
  mark(0, c.left, c.bottom - g);
  mark(270, c.left - g, c.bottom);
  mark(180, c.left, c.top + g);
  mark(270, c.left - g, c.top);
  mark(180, c.right, c.top + g);
  mark(90, c.right + g, c.top);
  mark(0, c.right, c.bottom - g);
  mark(90, c.right + g, c.bottom);
}

void PmDrawRegMark(PrintJob* job, int x, int y) {
  if (job && Preview(job)) {
    PreviewRegSymbol(job, x, y);
    return;
  }
  // At 288 units to the inch the cross arms of 32 reach 1/9 inch from the centre.
  LocalMapping m(job, x, y, 288);
  DrawSurface* s = m.surface();
  if (!s) return;
  Selected pen(s, CreatePen(PS_SOLID, 0, RGB(0, 0, 0)));
  Selected brush(s, CreateSolidBrush(RGB(255, 255, 255)));
  // The circle is filled, so it must come before the cross lines or it would cover them. The ROP2
  // mode the caller set applies to the fill as well as the lines: R2_NOTCOPYPEN gives a black disc
  // with white lines.
  SurfEllipse(s, -20, 20, 20, -20);
  SurfMoveTo(s, 0, -32, nullptr);
  SurfLineTo(s, 0, 32);
  SurfMoveTo(s, 32, 0, nullptr);
  SurfLineTo(s, -32, 0);
}

// Each corner gets two marks beside the cell, one 0.2 inch beyond the top or bottom edge and one
// 0.2 inch within it, the second drawn in the opposite mode. For a corner at (0, 0), bottom left,
// they are at (-50800, -50800) and (-50800, 50800).
void PmDrawRegistrationMarks(PrintJob* job) {
  DrawSurface* s = Surface(job);
  if (!s) return;
  const PsRect c = Cell(job);
  const int r = kRegOffset;
  int rop = SetROP2(s->hdc, Negative(job) ? R2_NOTCOPYPEN : R2_COPYPEN);
  PmDrawRegMark(job, c.left - r, c.bottom - r);
  PmDrawRegMark(job, c.left - r, c.top + r);
  PmDrawRegMark(job, c.right + r, c.top + r);
  PmDrawRegMark(job, c.right + r, c.bottom - r);
  // The result is dropped on purpose of order: `rop` already holds the mode from before the first
  // change, and that one is restored at the end.
  SetROP2(s->hdc, Negative(job) ? R2_COPYPEN : R2_NOTCOPYPEN);
  PmDrawRegMark(job, c.left - r, c.bottom + r);
  PmDrawRegMark(job, c.left - r, c.top - r);
  PmDrawRegMark(job, c.right + r, c.top - r);
  PmDrawRegMark(job, c.right + r, c.bottom + r);
  SetROP2(s->hdc, rop);
}

void PmDrawColourMeter(PrintJob* job, int meter, int kind) {
  const POINT o = PsMeterOrigin(job, meter);
  const int x = o.x, y = o.y;
  LocalMapping m(job, x, y, 254000);
  DrawSurface* s = m.surface();
  if (!s) return;
  const bool grey = Negative(job) || !(job->layoutOptions & PJ_MARK_METERCOLOUR);
  // Negative jobs and meters without the colour option use black tints, whatever kind was asked
  // for.
  if (grey) kind = 3;
  static const int kTints[7] = {0, 5, 25, 50, 75, 95, 100};
  static const COLORREF kPens[4] = {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0), RGB(0, 0, 0)};
  int rop = SetROP2(s->hdc, Negative(job) ? R2_NOTCOPYPEN : R2_COPYPEN);
  for (int i = 0; i < 7; ++i) {
    // The tint becomes the level of the channels that the ink absorbs: 25 percent gives 75 * 255 /
    // 100 = 191, so cyan is RGB(191, 255, 255). A kind above 2 takes the grey form.
    const int v = (100 - kTints[i]) * 255 / 100;
    COLORREF fill = kind == 0 ? RGB(v, 255, 255) : kind == 1 ? RGB(255, v, 255) : kind == 2 ? RGB(255, 255, v)
                                                                                         : RGB(v, v, v);
    // From the 75 percent square on, the outline is white so that it shows against the dark fill.
    // The limit of 3 keeps kind 4 inside the pen table.
    COLORREF line = i >= 4 ? RGB(255, 255, 255) : grey ? RGB(0, 0, 0) : kPens[std::min(kind, 3)];
    Selected pen(s, CreatePen(PS_SOLID, 0, line));
    Selected brush(s, CreateSolidBrush(fill));
    // The squares stack upwards from the origin and extend to its left, lightest at the bottom; on
    // a mirrored job they extend to the right.
    SurfRectangle(s, -kMeterSquare, (i + 1) * kMeterSquare, 0, i * kMeterSquare);
  }
  SetROP2(s->hdc, rop);
}

void PmDrawPreviewCalibrationBar(PrintJob* job) {
  DrawSurface* s = Surface(job);
  if (!s) return;
  const PsRect c = Cell(job);
  static const COLORREF kColours[7] = {0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFF0000, 0x000000};
  // The plate the preview shows alone (preview mode 0-4; 5 all plates).
  COLORREF mask = 0;
  // COLORREF holds blue, green, red from the high byte down. OR-ing the mask sets the channels of
  // the other inks to full: in mode 0 green 0x00FF00 becomes 0xFFFF00, cyan, and red 0x0000FF
  // becomes white.
  switch (job->previewMode) {
    case 0: mask = 0xFFFF00; break;
    case 1: mask = 0xFF00FF; break;
    case 2: mask = 0x00FFFF; break;
    case 3:
    case 4: mask = 0xFFFFFF; break;
    default: break;
  }
  for (int i = 0; i < 7; ++i) {
    COLORREF colour = kColours[i] | mask;
    // The mask of mode 3 turns every square white, so the black one is set back here; in mode 4
    // all seven stay white.
    if (job->previewMode == 3 && i == 6) colour = 0;
    // Seven squares take 494284 units, so the bar ends 50800 units, 0.2 inch, before the cell's
    // right edge.
    const int x = c.right - 545084 + i * kMeterSquare;
    FillBox(s, x, c.bottom - 50800, x + kMeterSquare, c.bottom - 121412, colour);
  }
}

void PmDrawCalibrationBar(PrintJob* job) {
  DrawSurface* s = Surface(job);
  if (!s) return;
  const PsRect c = Cell(job);
  // The process colours of the squares in order, as the printer shows them.
  static const COLORREF kColours[7] = {RGB(0, 255, 255), RGB(0, 255, 0),   RGB(255, 255, 0), RGB(255, 0, 0),
                                       RGB(255, 0, 255), RGB(0, 0, 255),   RGB(0, 0, 0)};
  for (int i = 0; i < 7; ++i) {
    // Here x is the right edge of a square: the bar runs from 615696 to 121412 units left of the
    // cell's right edge.
    const int x = c.right - 545084 + i * kMeterSquare;
    FillBox(s, x - kMeterSquare, c.bottom - 50800, x, c.bottom - 50800 - kMeterSquare, kColours[i]);
  }
}

void PmDrawFileInfo(PrintJob* job, int, int plate) {
  if (!Surface(job)) return;
  const POINT first = PsFileInfoOrigin(job, 50880);
  const int x = first.x, y = first.y;
  char name[300];
  // Works on a copy because the path is shortened in place.
  std::snprintf(name, sizeof name, "%s", job->documentName);
  PathCompactForDisplay(name, 35);
  MarkText(job, x, y, name);
  char date[32];
  PsGetJobDate(date, sizeof date);
  MarkText(job, x, y - kLineStep, date);
  // This text serves as the plate line of an unseparated job; for separations the plate's display
  // name replaces it below.
  std::string plateText = RtLoadString(13137);
  if (Separated(job) && job->engine) {
    char line[120];
    const char* format = RtLoadString(13131);
    // The loaded text is used as a format only if it takes two integers, since a mismatch with the
    // arguments would be undefined behaviour. Plates count from 0, so plate 1 of 4 prints as
    // "Plate 2 of 4".
    std::snprintf(line, sizeof line, format && PsFormatTakes(format, "dd") ? format : "Plate %d of %d", plate + 1,
                  job->platesToPrint);
    MarkText(job, x, y - 2 * kLineStep, line);
    char text[120] = "";
    ColSepPlateDisplayName(&job->engine->plateColour, text, sizeof text);
    plateText = text;
  }
  const POINT platePoint = PsPlateLinePoint(job, plate);
  MarkText(job, platePoint.x, platePoint.y, plateText);
}

void PmDrawPreviewFileInfo(PrintJob* job) {
  const PsRect c = Cell(job);
  // Bar lengths are device pixels, a tenth of an inch at a time: at 300 dpi the first bar is 8 *
  // 30 = 240 pixels long.
  const int tenth = Resolution(job, false) / 10;
  const POINT first = PsFileInfoOrigin(job, 50880);
  const int x = first.x, y = first.y;
  PreviewBar(job, x, y, 8 * tenth, 0);
  PreviewBar(job, x, y, 6 * tenth, 1);
  if (Separated(job)) PreviewBar(job, x, y, 2 * tenth, 2);
  // Two more pairs of bars stand 0.3 inch above the cell's top, one near its left edge and one
  // half a cell width further right.
  const int x2 = c.left + 38100, y2 = c.top + 50800 + kLineStep;
  for (int dx : {0, (c.right - c.left) / 2}) {
    PreviewBar(job, x2 + dx, y2, 7 * tenth, 0);
    PreviewBar(job, x2 + dx, y2, 7 * tenth, 1);
  }
}

void PmDrawPageNumber(PrintJob* job) {
  if (!Surface(job) || !job->layoutItem) return;
  const PsRect c = Cell(job);
  const int index = job->layoutItem->pageIndex;
  // The page list, if it covers the index, gives the printed number: for a list of 3 and 7, index
  // 1 prints 7. Otherwise the number is the index plus one, here 2.
  const int number = job->pageList && index >= 0 && index < job->pageListCount ? job->pageList[index] : index + 1;
  const std::string text = std::to_string(number);
  // The sum is made in 64 bits because two large coordinates could overflow an int.
  const int x = static_cast<int>((static_cast<int64_t>(c.left) + c.right) / 2);
  const int y = std::min(c.top, c.bottom) - kLineStep;
  if (Preview(job)) {
    // The placeholder is three pixels long for each character of the number.
    PreviewBar(job, x, y, 3 * static_cast<int>(text.size()), 0);
    return;
  }
  MarkText(job, x, y, text);
}

// Draws the marks that the layout options switch on, with placeholder forms in the preview. Crop
// marks and the page number are not drawn from here; callers ask for them separately.
void PmDrawSheetMarks(PrintJob* job, int cellValue, int plate) {
  if (!Surface(job)) return;
  if (job->layoutOptions & PJ_MARK_REGISTRATION) PmDrawRegistrationMarks(job);
  const bool colourSeps = (job->jobOptions & PJ_JOB_SEPCOLOUR) != 0;
  if (Preview(job)) {
    if (job->layoutOptions & PJ_MARK_FILEINFO) PmDrawPreviewFileInfo(job);
    if (job->layoutOptions & PJ_MARK_METER) {
      // Mode 5 draws five meters, the index giving both place and colour; index 4 comes out in
      // grey tints.
      if (job->previewMode == 5)
        for (int i = 0; i <= 4; ++i) PmDrawColourMeter(job, i, i);
      else
        PmDrawColourMeter(job, plate, plate);
    }
    if (job->layoutOptions & PJ_MARK_CALIBRATION) PmDrawPreviewCalibrationBar(job);
    return;
  }
  if (job->layoutOptions & PJ_MARK_FILEINFO) PmDrawFileInfo(job, cellValue, plate);
  if (job->layoutOptions & PJ_MARK_METER) {
    if (Separated(job)) {
      int kind = 3;
      if (colourSeps && job->engine) {
        const ColourRecord& c = job->engine->plateColour;
        // Kind 4 stays for a plate that is no full process ink and gives grey tints. In a CMYK
        // colour the first component at exactly 100 decides: 0, 100, 0, 0 gives kind 1, magenta.
        kind = 4;
        if (c.model == CLR_MODEL_CMYK)
          for (int i = 0; i < 4; ++i)
            if (c.c[i] == 100) {
              kind = i;
              break;
            }
      }
      PmDrawColourMeter(job, plate, kind);
    } else {
      for (int i = 0; i < 4; ++i) PmDrawColourMeter(job, i, i);
    }
  }
  if (job->layoutOptions & PJ_MARK_CALIBRATION) PmDrawCalibrationBar(job);
}
