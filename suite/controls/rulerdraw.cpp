// The tab ruler's painting: frames, scales with ticks and labels, the unit
// label, the corner box, the page field with column gaps, tab stops,
// indent markers and the fourth marker, and the dotted XOR tracking lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/winuser.h"
#include "suite/controls/rulerpriv.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/uires.h"

namespace {

// The four colours are asked of the system at each call and not kept, so lines and text drawn with
// them follow a changed colour scheme at the next paint.
COLORREF Face() { return GetSysColor(COLOR_BTNFACE); }
COLORREF Shadow() { return GetSysColor(COLOR_BTNSHADOW); }
COLORREF Light() { return GetSysColor(COLOR_BTNHIGHLIGHT); }
COLORREF Text() { return GetSysColor(COLOR_BTNTEXT); }
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A polyline in a solid one-pixel pen made for it (the last point is not
// drawn, as LineTo leaves it).
void Lines(HDC dc, COLORREF colour, std::initializer_list<POINT> points) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  bool first = true;
  for (const POINT& p : points) {
    if (first)
      MoveToEx(dc, p.x, p.y, nullptr);
    else
      LineTo(dc, p.x, p.y);
    first = false;
  }
  // The old pen goes back first, because a pen must not be deleted while a device context still
  // has it selected.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// An empty or reversed rectangle is skipped, which callers count on: HorizontalGap fills from x +
// 2 to xr - 1, so a gap of 3 pixels or less gets no fill instead of a reversed one.
void Fill(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
  RECT r{left, top, right, bottom};
  if (right > left && bottom > top) FillRect(dc, &r, brush);
}

void FillColour(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  Fill(dc, left, top, right, bottom, b);
  DeleteObject(b);
}

// The brush of UiGetFaceBrush is shared and must not be deleted here. When there is none, a brush
// is made and also stored in *made, which then belongs to the caller. *made is left alone
// otherwise, so the caller sets it to null first and deletes it, if set, after its last use of the
// returned brush.
HBRUSH FaceBrush(HBRUSH* made) {
  HBRUSH b = UiGetFaceBrush();
  if (!b) b = *made = CreateSolidBrush(Face());
  return b;
}

// A null picture list draws nothing. The zero width and height ask for the picture at its full
// size.
void DrawPicture(HIMAGELIST list, int index, HDC dc, int x, int y) {
  if (list) ImageList_DrawEx(list, index, dc, x, y, 0, 0, Face(), CLR_NONE, ILD_NORMAL);
}

// Guards the interval in Ticks: a value of 0 would be divided by, and a length of 0 pixels would
// put all ticks on one spot.
bool Usable(double v) { return std::isfinite(v) && v != 0; }

// Rounds a pixel half away from zero; false when it lies far off.
bool ToPixel(double p, int* out) {
  // The limit keeps the conversion to int in range. Callers skip a tick whose position is refused
  // here.
  if (!std::isfinite(p) || std::fabs(p) > 1e7) return false;
  *out = int(std::lround(p));
  return true;
}

// A scale label split at the decimal point, the separator put in its place.
struct Label {
  std::string before, separator, after;
  bool split = false;
  std::string Whole() const { return before + separator + after; }
};

// The sign is dropped, so -2 and 2 get the same label, and the space flag of the format puts one
// blank in front. 2.5 gives before " 2" and after "5"; 12 gives before " 12" and no split. Six
// significant digits are kept. VerticalScale allows for the leading blank when it centres a label.
Label MakeLabel(double value, UNIT_KIND unit) {
  char text[64];
  std::snprintf(text, sizeof text, "% .6g", std::fabs(value));
  Label l;
  const char* dot = std::strchr(text, '.');
  if (!dot) {
    l.before = text;
    return l;
  }
  l.split = true;
  l.before.assign(text, size_t(dot - text));
  l.after = dot + 1;
  char sep[UNIT_SEPARATOR_SIZE + 1] = {};
  if (UnitGetSeparatorText(unit, sep) > 0) l.separator = sep;
  return l;
}

// Measures with the font selected in dc at the time, so the ruler font has to be selected before
// the call. An empty text is 0 wide.
int TextWidth(HDC dc, const std::string& s) {
  SIZE size{};
  if (!s.empty()) GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
  return size.cx;
}

// The major ticks k (as doubles) to draw, in pixel order, bounded by the
// window's pixels; empty when the scale cannot be drawn.
struct TickRange {
  double first = 0, last = -1, step = 1;
  bool ok = false;
};

// Turns the two pixel edges into values and divides by the interval, which gives the range of tick
// numbers k. Rounding outward keeps the ticks just beyond each edge, whose minor ticks can still
// be visible. With an interval of 0.5 and edges at 0.3 and 2.2 the quotients are 0.6 and 4.4, so k
// runs from 0 to 5.
TickRange Ticks(const RulerSet* set, UINT flag, const RulerInterval& iv, double lowPixel, double highPixel) {
  TickRange t;
  if (!Usable(iv.value) || !Usable(iv.pixels)) return t;
  const double a = RulerPixelToValue(set, flag, lowPixel) / iv.value;
  const double b = RulerPixelToValue(set, flag, highPixel) / iv.value;
  if (!std::isfinite(a) || !std::isfinite(b)) return t;
  double first = std::floor(std::min(a, b)), last = std::ceil(std::max(a, b));
  // Keeps k well inside the range where a double can still be counted up by 1 exactly; with much
  // larger numbers k += step would stop changing k and the loops would not end.
  if (std::fabs(first) > 1e12 || std::fabs(last) > 1e12) return t;
  // No more major ticks than the window has pixels (and a few beyond).
  const double most = std::fabs(highPixel - lowPixel) + 4;
  if (last - first > most) last = first + most;
  t.first = first;
  t.last = last;
  t.step = 1;
  if (iv.pixels < 0) {  // values grow toward the start: walk them back
    t.first = last;
    t.last = first;
    t.step = -1;
  }
  t.ok = true;
  return t;
}

// ---------------------------------------------------------------------------
// Scales

void HorizontalScale(RulerSet* set, HWND window, HDC dc, const RECT& rc) {
  // Without a view there is no window to map the ruler's origin to, so the frame stays without a
  // scale.
  if (!set->view) return;
  const RulerMetrics& m = RulerGlobals().metrics;
  int a = 0;
  // a is the ruler's left edge in view coordinates. It is added to the window edges for Ticks and
  // taken off each pixel from RulerValuePixel. In the page layout it stays 0, so those pixels are
  // used directly as ruler coordinates.
  if (set->layout != 1) {
    POINT o{0, 0};
    MapWindowPoints(window, set->view, &o, 1);
    a = o.x;
  }
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldBk = SetBkColor(dc, Face());
  const COLORREF oldText = SetTextColor(dc, Text());
  if (oldBk == CLR_INVALID || oldText == CLR_INVALID) return;
  HGDIOBJ oldFont = RulerGlobals().font ? SelectObject(dc, RulerGlobals().font) : nullptr;
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);

  // Ticks stand on the first row above the shadow and black lines that PaintHorizontal draws at
  // bottom - 2 and bottom - 1.
  const int y = rc.bottom - 3;
  const int textTop = set->layout == 2 ? rc.top : rc.top + 3;
  std::string unitLabel = std::string(" ") + UnitGetName(set->horzUnit, UNIT_NAME_LIST) + " ";
  // j is the left edge of the unit label at the right end, and scale labels must end before it. In
  // a window too narrow for the unit label, that label is left out and the scale gets the whole
  // width.
  int j = rc.right - TextWidth(dc, unitLabel);
  const bool hasUnitLabel = j > rc.left;
  if (!hasUnitLabel) j = rc.right;

  const RulerInterval iv = RulerMajorInterval(set, 1);
  const int n = iv.subdivisions;
  const int major = set->layout == 2 ? m.majorTick - 1 : m.majorTick;
  // In the page layout the ticks stop at the unit label as well; in the other layouts they run on
  // to the right edge.
  const int limit = set->layout == 1 ? j : rc.right;
  int nextFree = rc.left;
  const TickRange t = Ticks(set, 1, iv, rc.left + a, rc.right + a);
  // Each position is computed afresh from k instead of adding up pixel lengths, so rounding errors
  // do not build up along the ruler. A range that is not ok skips the loop.
  for (double k = t.first; t.ok && (t.step > 0 ? k <= t.last : k >= t.last); k += t.step) {
    int x;
    if (!ToPixel(RulerValuePixel(set, 1, k * iv.value) - a, &x)) continue;
    if (rc.left < x && x < limit) Lines(dc, Text(), {{x, y}, {x, y - major}});
    for (int u = 1; u < n; ++u) {
      int xu;
      if (!ToPixel(RulerValuePixel(set, 1, (k + double(u) / n) * iv.value) - a, &xu)) continue;
      if (!(rc.left < xu && xu < limit)) continue;
      // The pattern gives the length in sixteenths of a major tick. With a major length of 10 and
      // four subdivisions the pattern 5, 8, 5 gives ticks of 3, 5 and 3 pixels.
      const int length = major * RulerTickPattern(n, u) / 16;
      const int from = set->layout == 1 ? rc.top + m.f / 2 + 2 : y;
      Lines(dc, Text(), {{xu, from}, {xu, from - length}});
    }
    if (x < j) {
      const Label l = MakeLabel(k * iv.value, set->horzUnit);
      const std::string whole = l.Whole();
      const int width = TextWidth(dc, whole);
      // w is the distance from the start of the text to its tick. A label with decimals is set so
      // that its separator falls at the tick: if " 2" is 12 wide and the separator one character,
      // the text starts 13 pixels before x. Other labels are centred.
      const int w = l.split ? TextWidth(dc, l.before) + (int(l.separator.size()) + 1) / 2 : width / 2 + 1;
      const int start = x - w;
      // A label that would touch the one before it or the unit label is dropped while its tick
      // stays. This works because Ticks delivers k in pixel order, even when values grow toward
      // the start; in another order nextFree would reject good labels.
      if (start > nextFree && start + width < j) {
        TextOutA(dc, start, textTop, whole.c_str(), int(whole.size()));
        nextFree = start + width + m.labelGap;
      }
    }
  }
  if (hasUnitLabel) {
    SetTextAlign(dc, TA_RIGHT | TA_TOP);
    TextOutA(dc, rc.right, textTop, unitLabel.c_str(), int(unitLabel.size()));
  }
  SetTextAlign(dc, oldAlign);
  if (oldFont) SelectObject(dc, oldFont);
  SetBkMode(dc, oldMode);
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
}

// The counterpart of HorizontalScale for the vertical ruler, with flag 2. It maps the window
// origin in every layout, shows no unit label, and writes its labels as a column of single
// characters because the ruler is narrow.
void VerticalScale(RulerSet* set, HWND window, HDC dc, const RECT& rc) {
  if (!set->view) return;
  const RulerMetrics& m = RulerGlobals().metrics;
  POINT o{0, 0};
  MapWindowPoints(window, set->view, &o, 1);
  const int a = o.y;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldBk = SetBkColor(dc, Face());
  const COLORREF oldText = SetTextColor(dc, Text());
  if (oldBk == CLR_INVALID || oldText == CLR_INVALID) return;
  HGDIOBJ oldFont = RulerGlobals().font ? SelectObject(dc, RulerGlobals().font) : nullptr;
  // Bottom alignment makes cy the lower edge of each character, which suits the loop that writes a
  // label from its last character upward.
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // At least 1, so that the characters still move upward if the metrics could not be read.
  const int th = std::max<int>(tm.tmHeight, 1);

  const int x0 = rc.right - 3;
  const RulerInterval iv = RulerMajorInterval(set, 2);
  const int n = iv.subdivisions;
  const int major = set->layout == 2 ? m.majorTick - 1 : m.majorTick;
  int previousBottom = rc.top;
  const TickRange t = Ticks(set, 2, iv, rc.top + a, rc.bottom + a);
  for (double k = t.first; t.ok && (t.step > 0 ? k <= t.last : k >= t.last); k += t.step) {
    int y;
    if (!ToPixel(RulerValuePixel(set, 2, k * iv.value) - a, &y)) continue;
    if (rc.top < y && y < rc.bottom) Lines(dc, Text(), {{x0, y}, {rc.right - major, y}});
    for (int u = 1; u < n; ++u) {
      int yu;
      if (!ToPixel(RulerValuePixel(set, 2, (k + double(u) / n) * iv.value) - a, &yu)) continue;
      if (!(rc.top < yu && yu < rc.bottom)) continue;
      const int length = major * RulerTickPattern(n, u) / 16;
      Lines(dc, Text(), {{x0, yu}, {x0 - length, yu}});
    }
    // One character a line, from the last upward.
    const Label l = MakeLabel(k * iv.value, set->vertUnit);
    const std::string whole = l.Whole();
    if (whole.empty()) continue;
    // bottom is the lower edge of the column. Decimals hang below the tick and the whole part
    // stands above it: with th 10 and y 100, " 2.5" ends at 110 and its 5 fills 100 to 110.
    // Without decimals the digits are centred, not counting the leading blank: " 12" also ends at
    // 110 and its two digits fill 90 to 110.
    const int bottom = !l.after.empty() ? y + int(l.after.size()) * th : y + (int(l.before.size()) - 1) * th / 2;
    const int top = bottom - int(whole.size()) * th;
    // top allows a full line for each character, blank and separator included, so the test asks
    // for at least the room the text takes. Labels that would overlap the previous one or reach
    // the window's end are left out.
    if (!(bottom < rc.bottom && top > previousBottom)) continue;
    int cy = bottom;
    // The index is unsigned, so it is tested before it is decremented; a test for i >= 0 would
    // never end the loop. A point moves up by less than a full line, to keep it close to the digit
    // above it.
    for (size_t i = whole.size(); i-- > 0;) {
      TextOutA(dc, rc.left + 5, cy, &whole[i], 1);
      cy -= whole[i] == '.' ? 2 * tm.tmDescent + 1 : th;
    }
    previousBottom = bottom;
  }
  SetTextAlign(dc, oldAlign);
  if (oldFont) SelectObject(dc, oldFont);
  SetBkMode(dc, oldMode);
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
}

// ---------------------------------------------------------------------------
// Page field, gaps, tabs and markers

void PageField(HDC dc, const RECT& p) {
  // Dark lines at the left and top and light ones at the right and bottom make the white field
  // look sunken. The left edge is drawn at p.left - 2 and p.left - 1, outside the rectangle, and
  // later lines overwrite the ends of earlier ones, so their order matters.
  FillColour(dc, p.left, p.top, p.right + 1, p.bottom, kWhite);
  Lines(dc, Shadow(), {{p.left - 2, p.bottom - 2}, {p.left - 2, p.top}, {p.right, p.top}});
  Lines(dc, kBlack,
        {{p.right - 2, p.bottom - 3}, {p.right - 2, p.top + 1}, {p.left - 1, p.top + 1}, {p.left - 1, p.bottom - 2}});
  Lines(dc, Face(), {{p.left - 1, p.bottom - 3}, {p.right - 1, p.bottom - 3}});
  Lines(dc, Light(), {{p.left - 1, p.bottom - 2}, {p.right - 1, p.bottom - 2}, {p.right - 1, p.top}});
}

// A raised grip 4 wide and 9 tall (horizontal) or 9 wide and 4 tall.
void Grip(HDC dc, int x, int y, bool horizontal) {
  const int w = horizontal ? 4 : 9, h = horizontal ? 9 : 4;
  Lines(dc, Shadow(), {{x, y + h - 1}, {x, y}, {x + w - 1, y}});
  Lines(dc, Light(), {{x + w - 1, y + 1}, {x + w - 1, y + h - 1}, {x, y + h - 1}});
  if (horizontal)
    Lines(dc, Face(), {{x + 1, y + 1}, {x + 1, y + h - 1}});
  else
    Lines(dc, Face(), {{x + 1, y + 1}, {x + w - 1, y + 1}});
}

// Cuts the page field between two columns. The second fill reaches two rows above y, which is
// page.top + 2 as Gaps passes it, and so wipes out the field's two top edge lines; the black,
// shadow and light lines then give each column its own side edge.
void HorizontalGap(HDC dc, HBRUSH face, int x, int xr, int y, int yb, bool uniform) {
  Fill(dc, x + 2, y, xr - 1, yb, face);
  Fill(dc, x + 2, y - 2, xr - 1, y, face);
  Lines(dc, kBlack, {{xr, y}, {xr, yb - 1}});
  Lines(dc, kBlack, {{x, y}, {x, yb - 1}});
  Lines(dc, Shadow(), {{xr - 1, y - 1}, {xr - 1, yb}});
  Lines(dc, Light(), {{x + 1, y - 1}, {x + 1, yb}});
  const int width = xr - x, height = yb - y;
  // Narrow gaps stay bare so that the grips do not crowd each other. A gap from 100 to 140 has
  // grips at 103 and 133 and, between them, the 12 pixel wide picture at 114. The picture is left
  // out for uniform gaps, which cannot be dragged as a whole.
  if (width > 24) {
    const int gy = y + (height - 9) / 2;
    Grip(dc, x + 3, gy, true);
    Grip(dc, xr - 7, gy, true);
    if (!uniform && width >= 37)
      DrawPicture(RulerGlobals().markers, 0, dc, x + (width - 12) / 2, y + (height - 10) / 2);
  }
}

// HorizontalGap with the axes exchanged: y to yb is the gap, x to xr the width of the field. The
// fill two columns left of x interrupts the field's black left edge, which lies at page.left - 1.
void VerticalGap(HDC dc, HBRUSH face, int y, int yb, int x, int xr, bool uniform) {
  Fill(dc, x, y + 2, xr, yb - 1, face);
  Fill(dc, x - 2, y + 2, x, yb - 1, face);
  Lines(dc, kBlack, {{x, yb}, {xr - 1, yb}});
  Lines(dc, kBlack, {{x, y}, {xr - 1, y}});
  Lines(dc, Shadow(), {{x - 1, yb - 1}, {xr, yb - 1}});
  Lines(dc, Light(), {{x - 1, y + 1}, {xr, y + 1}});
  const int height = yb - y, width = xr - x;
  if (height >= 25) {
    const int gx = x + (width - 9) / 2;
    // Both grips lie 3 pixels inside their end of the gap: they are 4 tall, so one starts at yb -
    // 7 and the other at y + 3.
    Grip(dc, gx, yb - 3 - 4, false);
    Grip(dc, gx, y + 7 - 4, false);
    if (!uniform && width > 36)
      DrawPicture(RulerGlobals().markers, 0, dc, x + (width - 12) / 2, y + (height - 10) / 2);
  }
}

// The pixel length of one size or gap (truncated) on the ruler.
int Truncated(const RulerSet* set, UINT flag, double length) {
  const bool h = flag == 1;
  const double v = UnitFromInternal(UNIT_PIXEL, h ? set->horzResolution : set->vertResolution,
                                    length * (h ? set->horzScale : set->vertScale));
  // The clamp keeps the conversion to int in range, and a length that is not finite counts as 0.
  return std::isfinite(v) ? int(std::trunc(std::clamp(v, -1e7, 1e7))) : 0;
}

// Walks from the page edge and adds the truncated size and gap of each column. With the page at
// 20, a size of 100 pixels and a gap of 30.7, the gap is drawn from 120 to 150 and the next column
// starts at 150. The loop ends before the last column, whose gap is not counted.
void Gaps(RulerSet* set, HDC dc, HBRUSH face, UINT flag) {
  const bool h = flag == 1;
  const RulerColumnList& l = h ? set->content.horzColumns : set->content.vertColumns;
  const RECT& page = h ? set->horzPage : set->vertPage;
  int running = h ? page.left : page.top;
  for (int i = 0; i + 1 < l.count && i + 1 < RULER_MAX_COLUMNS; ++i) {
    const int start = running + Truncated(set, flag, l.columns[i].size);
    const int end = start + Truncated(set, flag, l.columns[i].gap);
    if (h)
      HorizontalGap(dc, face, start, end, page.top + 2, page.bottom - 1, l.uniform != 0);
    else
      VerticalGap(dc, face, start, end, page.left + 1, page.right - 1, l.uniform != 0);
    running = end;
  }
}

void TabStops(RulerSet* set, HDC dc) {
  const RulerTabBlock& t = set->content.tabs;
  // A count outside 1 to 64 draws no stops at all, so the array is not read past its end.
  if (t.count < 1 || t.count > RULER_MAX_TABS) return;
  for (int i = 0; i < t.count; ++i) {
    const int x = RulerPosToPixel(set, t.stops[i].position);
    // The stops are sorted by position, so the first one at or beyond the end of the text area
    // ends the loop. An unsorted block would lose stops here.
    if (x >= set->textArea.right) break;
    DrawPicture(RulerGlobals().tabs, RulerTabPicture(t.stops[i].kind), dc, x - 3, set->horzPage.bottom - 9);
  }
}

// Besides drawing, this stores each marker's rectangle in the set's content, even when the picture
// list is missing. A marker that is hidden or masked out is passed over, and its rectangle keeps
// the value of an earlier paint. Where pictures overlap, the one drawn later lies on top.
void Markers(RulerSet* set, HDC dc) {
  HIMAGELIST list = RulerGlobals().markers;
  RulerIndentBlock& in = set->content.indents;
  const RECT& text = set->textArea;
  const int b = set->horzPage.bottom;
  if (set->fourthEnabled && set->content.fourthShown) {
    const int x = text.left + RulerLengthToPixels(set, in.fourth) - 6;
    const int y = text.top + (text.bottom - text.top) / 2 - 5;
    set->content.fourthRect = RECT{x, y, x + 12, y + 10};
    DrawPicture(list, 4, dc, x, y);
  }
  if (!set->indentsShown) return;
  // Mask bits: 1 first line, 2 left indent, 4 right indent. The rectangle is 9 wide and starts 4
  // pixels before the position, so its middle column lies on it.
  if (set->indentMask & 1) {
    const int x = text.left + RulerLengthToPixels(set, in.firstIndent) - 4;
    in.firstRect = RECT{x, text.top - 1, x + 9, text.top + 7};
    DrawPicture(list, 3, dc, x, text.top - 1);
  }
  if (set->indentMask & 4) {
    // The right indent counts back from the column's end, so it is subtracted before the change to
    // pixels. A column of 1000000 units with an indent of 254000 (one inch) puts the marker 746000
    // units after the start of the text area.
    const int c = text.left + RulerLengthToPixels(set, double(RulerCurrentColumnSize(set)) - in.rightIndent);
    in.rightRect = RECT{c - 4, b - 9, c + 5, b - 1};
    DrawPicture(list, 2, dc, c - 4, b - 9);
  }
  if (set->indentMask & 2) {
    const int x = text.left + RulerLengthToPixels(set, in.leftIndent) - 4;
    in.leftRect = RECT{x, b - 9, x + 9, text.bottom};
    DrawPicture(list, 1, dc, x, b - 9);
  }
}

// ---------------------------------------------------------------------------
// The three windows

void PaintHorizontal(RulerSet* set, HWND window, HDC dc) {
  RECT rc{};
  GetClientRect(window, &rc);
  HBRUSH made = nullptr;
  HBRUSH face = FaceBrush(&made);
  FillRect(dc, &rc, face);
  Lines(dc, kBlack, {{rc.left, rc.bottom - 1}, {rc.right, rc.bottom - 1}});
  Lines(dc, Shadow(), {{rc.left, rc.bottom - 2}, {rc.right, rc.bottom - 2}});
  Lines(dc, Light(), {{rc.left, rc.top}, {rc.right, rc.top}});
  // The order of the following layers matters. The field's white fill would hide the scale if it
  // came later; the gaps come after scale and tab stops to cover what falls between columns; the
  // markers come last so that nothing covers them.
  if (set->layout == 1) PageField(dc, set->horzPage);
  HorizontalScale(set, window, dc, rc);
  if (set->layout == 1) {
    if (set->tabsEnabled) TabStops(set, dc);
    Gaps(set, dc, face, 1);
    Markers(set, dc);
  }
  // Waits until Gaps has used the brush, and deletes it only if FaceBrush made it; the shared one
  // stays.
  if (made) DeleteObject(made);
}

// Same layering as PaintHorizontal, with the frame lines on the right edge. Tab stops and markers
// are not drawn on this ruler.
void PaintVertical(RulerSet* set, HWND window, HDC dc) {
  RECT rc{};
  GetClientRect(window, &rc);
  HBRUSH made = nullptr;
  HBRUSH face = FaceBrush(&made);
  FillRect(dc, &rc, face);
  Lines(dc, kBlack, {{rc.right - 1, rc.top}, {rc.right - 1, rc.bottom}});
  Lines(dc, Shadow(), {{rc.right - 2, rc.top}, {rc.right - 2, rc.bottom}});
  Lines(dc, Light(), {{rc.left, rc.top}, {rc.left, rc.bottom}});
  if (set->layout == 1) PageField(dc, set->vertPage);
  VerticalScale(set, window, dc, rc);
  if (set->layout == 1) Gaps(set, dc, face, 2);
  if (made) DeleteObject(made);
}

void PaintCorner(RulerSet* set, HWND window, HDC dc) {
  RECT rc{};
  GetClientRect(window, &rc);
  HBRUSH made = nullptr;
  FillRect(dc, &rc, FaceBrush(&made));
  if (made) DeleteObject(made);
  // These four pixels carry the black and shadow frame lines of the two rulers on into the corner
  // box, so that the lines meet.
  SetPixel(dc, rc.right - 1, rc.bottom - 1, kBlack);
  SetPixel(dc, rc.right - 1, rc.bottom - 2, Shadow());
  SetPixel(dc, rc.right - 2, rc.bottom - 2, Shadow());
  SetPixel(dc, rc.right - 2, rc.bottom - 1, Shadow());
  Lines(dc, Light(), {{rc.left, rc.bottom}, {rc.left, rc.top}, {rc.right, rc.top}});
  if (!set->cornerContent) return;
  const COLORREF oldBk = SetBkColor(dc, Face());
  const COLORREF oldText = SetTextColor(dc, Text());
  if (oldBk == CLR_INVALID || oldText == CLR_INVALID) return;
  InflateRect(&rc, -1, -1);
  // A bitmap set by the caller takes precedence over the pictures for the kind. If it is too large
  // in either direction it is stretched to fill the box, without keeping its proportions;
  // otherwise it is centred, so 16 x 16 in a box of 20 x 20 starts 2 pixels in.
  if (set->cornerBitmap) {
    InflateRect(&rc, -1, -1);
    BITMAP bm{};
    GetObjectA(set->cornerBitmap, sizeof bm, &bm);
    const int bw = bm.bmWidth, bh = std::abs(bm.bmHeight);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, set->cornerBitmap);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (bw > w || bh > h)
      StretchBlt(dc, rc.left, rc.top, w, h, mem, 0, 0, bw, bh, SRCCOPY);
    else
      BitBlt(dc, rc.left + (w - bw) / 2, rc.top + (h - bh) / 2, bw, bh, mem, 0, 0, SRCCOPY);
    // The bitmap belongs to the set and has to be released from the memory context, since it
    // cannot be selected into another one while it is still held here.
    SelectObject(mem, old);
    DeleteDC(mem);
  } else if (set->kind == 1 || set->kind == 30) {
    RECT sq = rc;
    // Centres a button 19 wide and 18 high. In a smaller box the differences are negative and the
    // button extends past the edges.
    const int dx = (rc.right - rc.left) - 19, dy = (rc.bottom - rc.top) - 18;
    sq.left += dx / 2;
    sq.top += dy / 2;
    sq.right = sq.left + 19;
    sq.bottom = sq.top + 18;
    if (set->kind == 1 && RulerGlobals().corner) {
      RECT inner{};
      BtnDrawBorder(dc, &sq, &inner, 0);
      DrawPicture(RulerGlobals().corner, 0, dc, sq.left + 2, sq.top + 2);
    } else if (set->kind == 30 && RulerGlobals().tabs) {
      RECT inner{};
      BtnDrawBorder(dc, &sq, &inner, 0);
      // cornerTabKind is used directly as the picture index, whereas TabStops turns a stop's kind
      // into a picture with RulerTabPicture. The two numberings differ and must not be mixed.
      DrawPicture(RulerGlobals().tabs, set->cornerTabKind, dc, sq.left + (19 - 8) / 2, sq.top + (18 - 8) / 2);
    }
  }
  SetBkColor(dc, oldBk);
  SetTextColor(dc, oldText);
}

// One tracking line in XOR, in ruler coordinates.
void TrackingLine(RulerSet* set, int index, int coordinate) {
  // A coordinate of -1 stands for no line. Since the line is drawn in XOR, a second call with the
  // same coordinate removes it again and restores the pixels below.
  HWND w = set->windows[index];
  if (!w || coordinate == -1) return;
  // The coordinate goes into both members, as one call handles either axis; after mapping from the
  // view to the ruler, x is used for window 1 and y for window 0.
  POINT p{coordinate, coordinate};
  if (set->view) MapWindowPoints(set->view, w, &p, 1);
  RECT rc{};
  GetClientRect(w, &rc);
  HDC dc = GetDC(w);
  if (!dc) return;
  HGDIOBJ oldPen = SelectObject(dc, RulerGlobals().dotPen ? RulerGlobals().dotPen : GetStockObject(WHITE_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const int oldRop = SetROP2(dc, R2_XORPEN);
  // With an opaque background the spaces between the dots would be drawn too.
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  if (index == 1) {
    MoveToEx(dc, p.x, rc.top + 1, nullptr);
    LineTo(dc, p.x, rc.bottom - 1);
  } else {
    MoveToEx(dc, rc.left + 1, p.y, nullptr);
    LineTo(dc, rc.right - 1, p.y);
  }
  SetBkMode(dc, oldMode);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  ReleaseDC(w, dc);
}

}  // namespace

// ---------------------------------------------------------------------------
// Scale arithmetic

double RulerNiceStep(double x, BOOL binary) {
  if (!(x > 0)) return 0;
  if (x > 1) return std::ceil(x);
  // Multiplied in turn these factors give 0.5, 0.2, 0.1, 0.05, 0.02 and so on. The loop stops
  // before the value falls below x: 0.3 gives 0.5, as the next step would be 0.2. In binary steps
  // 0.2 gives 0.25.
  static const double decimalSteps[3] = {0.5, 0.4, 0.5};
  double value = 1, next = 1;
  // Each step at least halves the value: a double reaches 0 in ~1100.
  for (int i = 0; i < 2000; ++i) {
    next = value * (binary ? 0.5 : decimalSteps[i % 3]);
    if (next < x) break;
    value = next;
  }
  return value;
}

RulerInterval RulerMajorInterval(const RulerSet* set, UINT flag) {
  const bool h = flag == 1;
  const UNIT_KIND u = h ? set->horzUnit : set->vertUnit;
  const double r = h ? set->horzResolution : set->vertResolution;
  const double s = h ? set->horzScale : set->vertScale;
  double f = h ? set->horzStepFactor : set->vertStepFactor;
  // A step factor of 0 or one that is not finite counts as 1.
  if (f == 0 || !std::isfinite(f)) f = 1.0;
  RulerInterval iv{};
  // A scale near 0, negative or not a number must not reach the division below. The rounded step
  // factor is the interval then; a factor of 0.3 becomes 0, and Ticks draws nothing for it.
  if (s >= 1e-8) {
    // b is the value that covers 50 pixels, the least distance wanted between major ticks. Where
    // 96 pixels make an inch, scale 1 gives 0.52, which becomes a step of 1 inch; scale 2 gives
    // 0.26 and a step of half an inch. Both are 96 pixels on screen. The step factor is divided
    // out here and multiplied back after rounding, so steps are round multiples of it.
    const double b = UnitConvert(u, UNIT_PIXEL, r, 50.0 / (std::fabs(f) * s));
    const bool binary = u == UNIT_INCH && !set->decimalInches;
    iv.value = RulerNiceStep(b, binary) * std::fabs(f);
  } else {
    iv.value = std::round(f);
  }
  iv.pixels = UnitConvert(UNIT_PIXEL, u, r, s * iv.value);
  iv.subdivisions = RulerSubdivisions(set, flag, iv.value, iv.pixels);
  return iv;
}

// A fixed count is taken as it is, however dense the ticks become. Otherwise the count usual for
// the unit is halved until the ticks are at least 5 pixels apart or one part is left: 16 parts in
// 50 pixels would be 3.1 apart, so 8 are used at 6.25.
int RulerSubdivisions(const RulerSet* set, UINT flag, double v, double p) {
  const bool h = flag == 1;
  const UNIT_KIND u = h ? set->horzUnit : set->vertUnit;
  const int fixed = h ? set->horzSubdivisions : set->vertSubdivisions;
  int n;
  if (fixed >= 1) {
    n = fixed;
  } else {
    switch (u) {
      case UNIT_INCH:
        n = set->decimalInches && v * 0.1 * 10 == v ? 10 : 16;
        break;
      case UNIT_PICA:
      case UNIT_FOOT:
      case UNIT_CICERO:
        n = 12;
        break;
      case UNIT_MILE:
        n = v * 0.1 * 10 == v ? 10 : v * 0.2 * 5 == v ? 5 : 16;
        break;
      default:
        n = 10;
    }
    while (n > 1 && std::fabs(p) / n < 5.0) n /= 2;
  }
  return n;
}

int RulerTickPattern(int n, int u) {
  static const int p4[] = {5, 8, 5};
  static const int p6[] = {3, 5, 8, 5, 3};
  static const int p8[] = {3, 5, 3, 8, 3, 5, 3};
  static const int p12[] = {2, 3, 2, 5, 2, 8, 2, 5, 2, 3, 2};
  static const int p16[] = {2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2};
  static const int p10[] = {5, 5, 5, 5, 8, 5, 5, 5, 5};
  // Keeps the index u - 1 inside the tables. Counts without a table of their own use p10, where
  // ticks after the ninth get length 0 and so are not drawn.
  if (n < 2 || u < 1 || u >= n) return 0;
  switch (n) {
    case 2:
    case 3:
    case 5:
      return 8;
    case 4:
      return p4[u - 1];
    case 6:
      return p6[u - 1];
    case 8:
      return p8[u - 1];
    case 12:
      return p12[u - 1];
    case 16:
      return p16[u - 1];
    default:
      return u <= 9 ? p10[u - 1] : 0;
  }
}

// ---------------------------------------------------------------------------
// Painting

void RulerDrawTracking(RulerSet* set) {
  // Tracking lines belong to the plain rulers. For other kinds the record of drawn lines is just
  // cleared, without touching the screen.
  if (set->kind != 1) {
    set->drawnTracking = POINT{-1, -1};
    return;
  }
  // The first call removes the old line by drawing it again in XOR, the second draws the new one.
  // An axis that has not moved is skipped to avoid flicker.
  if (set->tracking.x != set->drawnTracking.x) {
    TrackingLine(set, 1, set->drawnTracking.x);
    TrackingLine(set, 1, set->tracking.x);
  }
  if (set->tracking.y != set->drawnTracking.y) {
    TrackingLine(set, 0, set->drawnTracking.y);
    TrackingLine(set, 0, set->tracking.y);
  }
  // Must match what is on the screen, because the next call erases at these coordinates; a wrong
  // value would leave one line behind and draw another.
  set->drawnTracking = set->tracking;
}

// Takes the tracking lines off both rulers before painting and puts them back afterwards. If a
// line stayed, painting would overwrite part of it, and the next XOR at that place would make that
// part reappear instead of erasing it.
void RulerPaint(RulerSet* set, HWND window, int index) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  const POINT keep = set->tracking;
  set->tracking = POINT{-1, -1};
  RulerDrawTracking(set);
  if (dc) {
    // The areas are computed afresh before each page paint, since the field, gaps, tab stops and
    // markers are all placed from them.
    if (set->layout == 1 && index != 2) {
      RulerComputePageArea(set, index == 1 ? 1 : 2);
      RulerComputeTextArea(set);
    }
    if (index == 0)
      PaintVertical(set, window, dc);
    else if (index == 1)
      PaintHorizontal(set, window, dc);
    else
      PaintCorner(set, window, dc);
  }
  // The wanted position is restored before this second call, which finds no lines drawn and so
  // just draws the new ones.
  set->tracking = keep;
  RulerDrawTracking(set);
  EndPaint(window, &ps);
}
