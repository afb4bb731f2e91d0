// The colour control's palette strip (mode 4): a palette shown as a grid of
// swatches (or a list with names) that scrolls by rows (vertical layout) or
// columns (horizontal), selects an entry, moves entries of the custom
// palette by dragging, takes colours its parent drops or sends, and can
// show a slider with arrow buttons (the whole palette in miniature) and a
// check box that switches list mode.
#include <algorithm>
#include <cstring>

#include "color/clrhooks.h"
#include "color/palctx.h"
#include "color/ui/clrctlint.h"
#include "color/ui/clrui.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "raster/rbbitmap.h"
#include "raster/rbdisplay.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

// Upper limit for the rows and for the columns that a setup can ask for.
constexpr int kMaxSide = 80;

struct Defaults {
  int rows, columns;
};

// Used where a setup gives no positive rows or columns. In list mode the columns value serves as
// the number of rows, so type 2 lists 9 names at a time.
Defaults DefaultsOf(int type) {
  if (type == 0) return {1, 1};
  if (type == 2) return {8, 9};
  if (type == 3) return {6, 7};
  return {8, 8};
}

// The auto-repeat interval shared by every strip (0, 400 or 50 ms).
int g_repeatInterval = 0;
// String resource used as the caption of the list mode check box.
constexpr UINT kListText = 14645;

bool Horizontal(const ClrCtlState* s) { return s->strip.horizontal != 0; }
bool List(const ClrCtlState* s) { return s->strip.listMode != 0; }
// The slider is shown only when the setup asks for it without scroll bar.
bool Slider(const ClrCtlState* s) { return s->strip.showSlider && s->strip.noScrollBar; }
// The first visible line as the cells use it: in vertical list mode
// snapped down to a multiple of the rows (the list pages).
int ShownFirst(const ClrCtlState* s) {
  if (List(s) && !Horizontal(s) && s->stripRows > 0) return s->stripFirst / s->stripRows * s->stripRows;
  return s->stripFirst;
}
// A line is the unit of scrolling: a row in the vertical layout, a column in the horizontal one.
// This is the number of entries in it, and it turns line numbers into entry numbers and back.
int PerLine(const ClrCtlState* s) { return Horizontal(s) ? s->stripRows : s->stripColumns; }
int FirstEntry(const ClrCtlState* s) { return ShownFirst(s) * PerLine(s); }
// The slider counts downward: its value equals the count when entry 0 is at the top and falls as
// the strip scrolls. With 100 entries and entry 24 first it is 76.
void RenewSlider(ClrCtlState* s) { s->sliderValue = s->stripCount - FirstEntry(s); }
bool IsCustom(const ClrCtlState* s) { return s->stripType == PAL_TYPE_CUSTOM; }
// Division rounded to the nearest whole number, halves going up: 100 by 8 gives 104 / 8 = 13. A
// divisor of 0 or less gives 0.
int Round(int a, int b) { return b > 0 ? (a + b / 2) / b : 0; }

// The largest first line: the maximum first, or with a slider the last
// row (its arrows scroll the last row to the top).
int FirstLimit(const ClrCtlState* s) {
  if (s->strip.showSlider && s->strip.noScrollBar && s->stripColumns > 0)
    return std::max(s->stripMaxFirst, std::max(0, (s->stripCount - 1) / s->stripColumns));
  return s->stripMaxFirst;
}

// Has to run after any change to the palette's contents. The count comes first because the scroll
// range is computed from it, and the range comes before the first line, which is clamped to it.
// The selection is not touched, so callers that remove entries clamp it themselves.
void Renew(ClrCtlState* s) {
  s->stripCount = s->stripPalette ? PalGetCount(s->stripPalette, s->stripType) : 0;
  s->stripMaxFirst = ClrCtlStripScrollRange(s);
  s->stripFirst = std::max(0, std::min(s->stripFirst, FirstLimit(s)));
}

void SetScrollPosition(ClrCtlState* s) {
  if (s->strip.noScrollBar) return;
  SetScrollPos(s->window, Horizontal(s) ? SB_HORZ : SB_VERT, ShownFirst(s), TRUE);
}

void ScrollToSelection(ClrCtlState* s, bool centre) {
  int per = PerLine(s);
  int half = Horizontal(s) ? s->stripColumns / 2 : s->stripRows / 2;
  int first = per ? s->stripSelection / per - (centre ? half : 0) : 0;
  s->stripFirst = std::max(0, std::min(first, s->stripMaxFirst));
  RenewSlider(s);
}

int EntryAt(const ClrCtlState* s, int row, int column) {
  if (Horizontal(s)) return row + (ShownFirst(s) + column) * s->stripRows;
  return column + (ShownFirst(s) + row) * s->stripColumns;
}

// Pixel 0 is kept for the frame, and each cell gives up its last pixel as a dividing line. With a
// cell width of 20, column 2 covers 41 to 59 and the next cell starts at 61.
RECT CellRect(const ClrCtlState* s, int row, int column) {
  int x = 1 + column * s->stripCellWidth, y = 1 + row * s->stripCellHeight;
  return RECT{x, y, x + s->stripCellWidth - 1, y + s->stripCellHeight - 1};
}

// The cell of an entry when it is visible.
bool VisibleCell(const ClrCtlState* s, int entry, RECT* out) {
  for (int r = 0; r < s->stripRows; ++r)
    for (int c = 0; c < s->stripColumns; ++c)
      if (EntryAt(s, r, c) == entry) {
        *out = CellRect(s, r, c);
        return true;
      }
  return false;
}

void InvalidateEntry(ClrCtlState* s, int entry) {
  // In this layout the whole window is repainted, not just the one cell.
  if (List(s) && Slider(s) && !Horizontal(s)) {
    InvalidateRect(s->window, nullptr, FALSE);
    return;
  }
  RECT r;
  if (!VisibleCell(s, entry, &r)) return;
  // Two extra pixels on each side take in the dividing lines round the cell.
  InflateRect(&r, 2, 2);
  InvalidateRect(s->window, &r, FALSE);
}

// The parent's colour and name.
PaletteEntry ParentEntry(ClrCtlState* s) {
  PaletteEntry entry{};
  SendMessageA(GetParent(s->window), CCM_GETENTRY, 0, reinterpret_cast<LPARAM>(&entry));
  entry.name[kPalNameBytes - 1] = 0;
  entry.colour.paletteType = PAL_TYPE_CUSTOM;
  return entry;
}

bool InCellArea(const ClrCtlState* s, int x, int y) {
  return x >= 1 && y >= 1 && x < 1 + s->stripColumns * s->stripCellWidth && y < 1 + s->stripRows * s->stripCellHeight;
}

// Moves the selected custom entry to the cell under the point (the last
// entry when none is there); 1 when it moved.
int MoveEntry(ClrCtlState* s, int x, int y) {
  if (!IsCustom(s) || !InCellArea(s, x, y)) return 0;
  int target = ClrCtlStripHit(s, x, y);
  // ClrCtlStripHit gives -1 for an empty cell, and the entry then goes to the end. In an empty
  // palette the target becomes -1 and nothing is moved.
  if (target < 0 || target >= s->stripCount) target = s->stripCount - 1;
  int moved = 0;
  if (target >= 0 && target != s->stripSelection) {
    moved = PalMoveEntry(s->stripPalette, s->stripSelection, target) ? 1 : 0;
    s->stripSelection = target;
  }
  Renew(s);
  SetScrollPosition(s);
  InvalidateRect(s->window, nullptr, FALSE);
  return moved;
}

// Does nothing for other palettes, for a colour already held under the same name, or when the
// palette refuses the entry. Renew has to come before the selection is set, because the new
// entry's index is the new count less one.
void Append(ClrCtlState* s) {
  if (!IsCustom(s)) return;
  PaletteEntry entry = ParentEntry(s);
  if (PalFindColourAndName(s->stripPalette, PAL_TYPE_CUSTOM, &entry.colour, entry.name) >= 0) return;
  if (PalAppendEntry(s->stripPalette, &entry.colour, entry.name) < 0) return;
  Renew(s);
  s->stripSelection = s->stripCount - 1;
  ScrollToSelection(s, true);
  SetScrollPosition(s);
  InvalidateRect(s->window, nullptr, TRUE);
}

// Takes screen coordinates. Returns 1 for a palette that is not custom, and 0 otherwise, also when
// the point lies outside the window.
int Drop(ClrCtlState* s, int screenX, int screenY) {
  if (!IsCustom(s)) return 1;
  POINT p = {screenX, screenY};
  ScreenToClient(s->window, &p);
  RECT client;
  GetClientRect(s->window, &client);
  if (!PtInRect(&client, p)) return 0;
  PaletteEntry entry = ParentEntry(s);
  int hit = ClrCtlStripHit(s, p.x, p.y);
  int held = PalFindColourAndName(s->stripPalette, PAL_TYPE_CUSTOM, &entry.colour, entry.name);
  if (held < 0) {
    // No entry lies under the point, so the colour goes to the end. The message leads to Append,
    // which asks the parent for the entry again, selects it and scrolls to it.
    if (hit < 0 || hit >= s->stripCount) {
      SendMessageA(s->window, CCM_APPENDENTRY, 0, 0);
      return 0;
    }
    PalInsertEntry(s->stripPalette, &entry.colour, entry.name, hit);
    s->stripSelection = hit;
    Renew(s);
    SetScrollPosition(s);
    InvalidateRect(s->window, nullptr, FALSE);
    return 0;
  }
  // A colour the palette already holds is not inserted twice. Its entry is selected and moved to
  // the point.
  s->stripSelection = held;
  MoveEntry(s, p.x, p.y);
  return 0;
}

}  // namespace

// Returns the largest first line that still fills the strip and sets up the scroll bar to match.
// Needs an up-to-date stripCount. In an 8 by 8 vertical strip 100 entries end in row 12, so the
// result is 12 - 8 + 1 = 5.
int ClrCtlStripScrollRange(ClrCtlState* s) {
  int count = s->stripCount, maxFirst = 0;
  if (!Horizontal(s)) {
    int lastRow = std::max(0, s->stripColumns ? (count - 1) / s->stripColumns : 0);
    if (lastRow < s->stripRows) {
      maxFirst = 0;
      if (!s->strip.noScrollBar) {
        // The range is 0 to 1 although there is nothing to scroll, because Windows hides a scroll
        // bar whose two ends are equal. Disabling it keeps it in place, and the layout unchanged.
        SetScrollRange(s->window, SB_VERT, 0, 1, FALSE);
        EnableScrollBar(s->window, SB_VERT, ESB_DISABLE_BOTH);
      }
    } else {
      maxFirst = lastRow - s->stripRows + 1;
      if (!s->strip.noScrollBar) {
        EnableScrollBar(s->window, SB_VERT, ESB_ENABLE_BOTH);
        SetScrollRange(s->window, SB_VERT, 0, maxFirst, FALSE);
      }
    }
  } else {
    // Rounded up so that a part-filled last column counts: 100 entries in 6 rows need 17 columns,
    // and with 10 visible the largest first column is 7.
    int columns = s->stripRows ? (count + s->stripRows - 1) / s->stripRows : 0;
    maxFirst = std::max(0, columns - s->stripColumns);
    if (!s->strip.noScrollBar) {
      SetScrollRange(s->window, SB_HORZ, 0, std::max(1, maxFirst), FALSE);
      EnableScrollBar(s->window, SB_HORZ, maxFirst ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    }
  }
  return maxFirst;
}

namespace {

// The window size a strip of the setup's shape needs; with recompute the
// rows, columns and cells are first laid out in the client area.
void LayoutStrip(ClrCtlState* s, const ClrCtlStripSetup& u, int* width, int* height, bool recompute) {
  RECT client;
  GetClientRect(s->window, &client);
  const bool list = u.listMode != 0, slider = u.showSlider && u.noScrollBar;
  // When only measuring, the setup's own rows and columns are used with the control's present cell
  // size. Otherwise the rows and columns already stored in the state are kept and the cell size is
  // fitted to the window.
  int rows = recompute ? s->stripRows : std::max(1, std::min(u.rows, kMaxSide));
  int columns = recompute ? s->stripColumns : std::max(1, std::min(u.columns, kMaxSide));
  if (list) columns = 1;
  if (recompute) {
    int w = client.right, h = client.bottom;
    // Keeps 30 pixels at the right for the slider, its arrows and the thumb beside it.
    if (slider) w -= 30;
    if (!u.noScrollBar) {
      if (u.horizontal)
        h -= GetSystemMetrics(SM_CYVTHUMB);
      else
        w -= GetSystemMetrics(SM_CXHTHUMB);
    }
    if (u.showCheckBox) h -= UiGetDialogCharHeight();
    s->stripColumns = columns;
    if (list) {
      s->stripCellHeight = std::max(1, Round(h, rows));
      s->stripCellWidth = std::max(1, w - 2);
    } else {
      // One pixel is taken off for the frame line at the top or left before dividing: a height of
      // 161 with 8 rows gives cells of 20. The lower limit of 1 keeps later divisions by the cell
      // size valid.
      s->stripCellHeight = std::max(1, Round(h - 1, rows));
      s->stripCellWidth = std::max(1, Round(w - 1, columns));
    }
  }
  // The track leaves 17 pixels above for the up arrow and ends 17 pixels above the bottom of the
  // cells for the down arrow. This is written in a measuring call too, so ClrCtlMeasureStrip saves
  // and restores it.
  s->sliderTrack = RECT{client.right - 24, 17, client.right - 9, rows * s->stripCellHeight - 17};
  *width = (slider ? client.right : columns * s->stripCellWidth) +
           (!u.horizontal && !u.noScrollBar ? GetSystemMetrics(SM_CYVTHUMB) : 0);
  *height = rows * s->stripCellHeight + (u.horizontal && !u.noScrollBar ? GetSystemMetrics(SM_CXHTHUMB) : 0) +
            (list ? 1 : 0);
}

void MakeCheckBox(ClrCtlState* s) {
  // The toggle message is sent from within the box's own window procedure, so destroying the box
  // here would remove a window that is still handling its click.
  if (s->checkBox && s->stripReapply) return;  // the box that asked for it stays
  ClrCtlDestroyCheckBox(s);
  // The box is a child of the strip's parent, not of the strip. It starts hidden at 1 by 1 pixel,
  // and PlaceCheckBox gives it its place once the layout is known.
  HWND box = CreateWindowExA(0, "BUTTON", RtLoadString(kListText), WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 1, 1,
                             GetParent(s->window), nullptr, nullptr, nullptr);
  if (!box) return;
  // Links the box to its strip; ClrCtlCheckBoxProc reads this property to find out where to send
  // the toggle.
  SetPropA(box, "CTRLPROP", reinterpret_cast<HANDLE>(s->window));
  // The procedure is replaced only when the system's button procedure is known, since the
  // replacement passes its messages on to it.
  if (ClrUiButtonProc()) SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ClrCtlCheckBoxProc));
  UiSubclassCtl3d(box);
  SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(UiGetDialogFont()), FALSE);
  s->checkBox = box;
}

void PlaceCheckBox(ClrCtlState* s) {
  if (!s->checkBox) return;
  RECT client;
  GetClientRect(s->window, &client);
  const int line = UiGetDialogCharHeight();
  // Lies on the bottom text line of the control's rectangle, the height LayoutStrip took off for
  // it.
  MoveWindow(s->checkBox, s->rect.left, s->rect.bottom - line, client.right, line, FALSE);
  SendMessageA(s->checkBox, BM_SETCHECK, s->strip.listMode ? BST_CHECKED : BST_UNCHECKED, 0);
  ShowWindow(s->checkBox, SW_SHOW);
}

// Slider parts (client pixels, y down).
bool Overflows(const ClrCtlState* s) {
  const RECT& t = s->sliderTrack;
  return t.bottom - t.top + 1 < s->stripCount || s->stripRows * s->stripColumns < s->stripCount;
}
RECT UpArrow(const ClrCtlState* s) {
  const RECT& t = s->sliderTrack;
  return RECT{t.left - 1, t.top - 17, t.left + 18, t.top};
}
RECT DownArrow(const ClrCtlState* s) {
  const RECT& t = s->sliderTrack;
  return RECT{t.left - 1, t.bottom + 2, t.left + 18, t.bottom + 19};
}
// Maps the value 0 to the track's bottom and the full count to one pixel above its top. For a
// track from 17 to 143 and 100 entries, value 50 gives 143 - 63 = 80. An empty palette puts the
// thumb at the bottom and avoids a division by zero.
int ThumbY(const ClrCtlState* s, int value) {
  const RECT& t = s->sliderTrack;
  return s->stripCount > 0 ? t.bottom + value * (t.top - t.bottom - 1) / s->stripCount : t.bottom;
}

// A small triangle right of the track, pointing left at it. Erasing draws the same shape in the
// face colour, so it must be given the value the thumb was last drawn with. The brushes are shared
// and stay; the pen is made here and has to be deleted.
void DrawThumb(ClrCtlState* s, HDC dc, int value, bool erase) {
  const int y = ThumbY(s, value), tip = s->sliderTrack.right + 4;
  const POINT p[3] = {{tip, y + 1}, {tip + 5, y - 3}, {tip + 5, y + 5}};
  HBRUSH brush = erase ? UiGetFaceBrush() : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  HPEN pen = CreatePen(PS_SOLID, 1, erase ? GetSysColor(COLOR_BTNFACE) : RGB(0, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Polygon(dc, p, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
}

void DrawArrow(ClrCtlState* s, HDC dc, bool up) {
  RECT r = up ? UpArrow(s) : DownArrow(s);
  DWORD flags = up ? BTN_ARROW_UP : BTN_ARROW_DOWN;
  if (!Overflows(s)) flags |= BTN_DISABLED;
  // The pressed look comes from the drag state: 3 means the up arrow is held, 4 the down arrow.
  if (s->drag == (up ? 3 : 4)) flags |= BTN_PRESSED;
  BtnDrawArrowButton(dc, &r, flags);
}

// Repaints the arrows at once, outside WM_PAINT, when one is pressed or let go.
void DrawArrows(ClrCtlState* s) {
  HDC dc = GetDC(s->window);
  DrawArrow(s, dc, true);
  DrawArrow(s, dc, false);
  ReleaseDC(s->window, dc);
}

// The track shows the whole palette, row k the entry k x count / height;
// without overflow it shows the background.
void DrawSlider(ClrCtlState* s, HDC dc) {
  // The old thumb is wiped at the value remembered from the last drawing. The new value is stored
  // at the end, so the next call knows what to wipe.
  DrawThumb(s, dc, s->sliderPrevious, true);
  DrawArrow(s, dc, true);
  DrawArrow(s, dc, false);
  const RECT& t = s->sliderTrack;
  // The track's bottom row belongs to it, hence the + 1 here and in the rectangles below.
  const int rows = t.bottom - t.top + 1;
  if (rows > 0 && t.right >= t.left) {
    if (!Overflows(s) || !s->context) {
      RECT all{t.left, t.top, t.right + 1, t.bottom + 1};
      FillRect(dc, &all, UiGetFaceBrush());
    } else {
      for (int k = 0; k < rows; ++k) {
        ColourRecord colour{};
        // The product is formed in 64 bits so that a tall track and a long palette cannot overflow
        // it. With 200 entries on 100 rows, row 50 shows entry 100.
        const int entry = int(int64_t(k) * s->stripCount / rows);
        if (!PalGetEntry(s->stripPalette, s->stripType, entry, &colour, nullptr, 0)) continue;
        RECT row{t.left, t.top + k, t.right + 1, t.top + k + 1};
        ClrUiDrawSwatch(dc, &row, &colour, s->context);
      }
    }
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, t.left - 1, t.top, nullptr);
    LineTo(dc, t.left - 1, t.bottom + 1);
    MoveToEx(dc, t.right + 1, t.top, nullptr);
    LineTo(dc, t.right + 1, t.bottom + 1);
    SelectObject(dc, oldPen);
  }
  DrawThumb(s, dc, s->sliderValue, false);
  s->sliderPrevious = s->sliderValue;
}

// One-pixel outline just inside a rectangle (right and bottom exclusive).
void Outline(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

// A line of a system colour (from, to exclusive, as LineTo draws it).
void Line(HDC dc, int colour, int x0, int y0, int x1, int y1) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The sunken frame in the two outer rings of a rectangle: the outer ring
// shadow on the top and left and highlight on the bottom and right, the
// inner ring button text on the top and left and button face on the bottom
// and right.
void SunkenFrame(HDC dc, const RECT& r) {
  const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  // Two rings need at least 4 pixels each way; anything smaller gets no frame.
  if (rr - l < 3 || b - t < 3) return;
  // LineTo leaves out its end point, so each line starts at the corner where the previous one
  // stopped. The last line of the outer ring runs to l - 1 to include the bottom left corner,
  // which thereby becomes highlight and not shadow.
  Line(dc, COLOR_BTNSHADOW, l, b, l, t);
  Line(dc, COLOR_BTNSHADOW, l, t, rr, t);
  Line(dc, COLOR_BTNHIGHLIGHT, rr, t, rr, b);
  Line(dc, COLOR_BTNHIGHLIGHT, rr, b, l - 1, b);
  Line(dc, COLOR_BTNTEXT, l + 1, b - 1, l + 1, t + 1);
  Line(dc, COLOR_BTNTEXT, l + 1, t + 1, rr - 1, t + 1);
  Line(dc, COLOR_BTNFACE, rr - 1, t + 1, rr - 1, b - 1);
  Line(dc, COLOR_BTNFACE, rr - 1, b - 1, l, b - 1);
}

// A swatch in the cell style: flat, the colour over the whole rectangle;
// 3D, the colour two pixels in and (with the separator) the sunken frame
// in the two rings it leaves.
void DrawSwatch3D(ClrCtlState* s, HDC dc, const RECT& r, const ColourRecord& colour, bool separator) {
  RECT inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  // A cell of 4 pixels or less has no room inside the two rings, so no colour is drawn.
  if (inner.right > inner.left && inner.bottom > inner.top) ClrUiDrawSwatch(dc, &inner, &colour, s->context);
  if (separator) SunkenFrame(dc, r);
}

// A grid cell (its rectangle leaves the one-pixel line to the next cell
// at its right and bottom).
void DrawGridCell(ClrCtlState* s, HDC dc, const RECT& cell, const ColourRecord& colour, bool selected,
                  bool separator) {
  const bool frame = selected && !s->strip.noFrame;
  if (!ClrCtlCellStyle3D()) {
    ClrUiDrawSwatch(dc, &cell, &colour, s->context);
    if (separator) {
      // The dividing lines lie on cell.right and cell.bottom, just outside the cell. The vertical
      // one runs a pixel further to fill the corner where they meet.
      Line(dc, COLOR_BTNFACE, cell.right, cell.top, cell.right, cell.bottom + 1);
      Line(dc, COLOR_BTNFACE, cell.left, cell.bottom, cell.right, cell.bottom);
    }
    // The frame is drawn over the swatch, so it has to come after it.
    if (frame) Outline(dc, cell, RGB(0, 0, 0));
    return;
  }
  DrawSwatch3D(s, dc, cell, colour, separator);
  if (separator) {
    // The line to the next cells keeps the face colour under the frames.
    Line(dc, COLOR_BTNFACE, cell.right, cell.top, cell.right, cell.bottom + 1);
    Line(dc, COLOR_BTNFACE, cell.left, cell.bottom, cell.right, cell.bottom);
  }
  if (frame) {
    // Three rings: black at the cell's edge and two pixels inside it (the
    // colour's own edge), white between them.
    Outline(dc, cell, RGB(0, 0, 0));
    RECT white{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
    Outline(dc, white, RGB(255, 255, 255));
    RECT black{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    if (black.right > black.left && black.bottom > black.top) Outline(dc, black, RGB(0, 0, 0));
  }
}

// A list cell: white, a 10-pixel swatch (in 3D style with the sunken
// frame), the entry's name cut to fit.
void DrawListCell(ClrCtlState* s, HDC dc, const RECT& cell, const ColourRecord& colour, int entry) {
  // One pixel larger than the cell, so the dividing line turns white as well and the list has no
  // gaps.
  RECT white{cell.left, cell.top, cell.right + 1, cell.bottom + 1};
  FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT swatch{cell.left + 4, cell.top + 3, cell.left + 14, cell.bottom - 4};
  if (swatch.bottom > swatch.top) {
    if (ClrCtlCellStyle3D())
      DrawSwatch3D(s, dc, swatch, colour, true);
    else
      ClrUiDrawSwatch(dc, &swatch, &colour, s->context);
  }
  char name[kPalNameBytes] = {};
  // Fetches just the name; the caller has already read the colour.
  PalGetEntry(s->stripPalette, s->stripType, entry, nullptr, name, kPalNameBytes);
  const int x = cell.left + 18, room = cell.right - x;
  // The length is cut one character at a time until the text fits between the swatch and the
  // cell's right edge. If nothing fits, no text is drawn.
  int n = int(std::strlen(name));
  SIZE size{};
  while (n > 0 && GetTextExtentPoint32A(dc, name, n, &size) && size.cx > room) --n;
  if (n > 0) {
    const int y = cell.top + (cell.bottom - cell.top + 1 - UiGetDialogCharHeight()) / 2;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, x, y, name, n);
    SetBkMode(dc, oldMode);
  }
  if (entry == s->stripSelection && !s->strip.noFrame) {
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, cell.left, cell.top, cell.right + 1, cell.bottom + 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
  }
}

// The first visible line for the entry at the top of the slider value.
void FirstFromSlider(ClrCtlState* s, int y) {
  const RECT& t = s->sliderTrack;
  // Both cases would divide by zero or have nothing to show.
  if (t.top == t.bottom || s->stripCount <= 0) return;
  y = std::max(int(t.top), std::min(y, int(t.bottom)));
  const int value = s->stripCount * (y - t.bottom) / (t.top - t.bottom);
  const int entry = s->stripCount - value;
  int first = PerLine(s) ? entry / PerLine(s) : 0;
  first = std::max(0, std::min(first, s->stripMaxFirst));
  if (List(s) && !Horizontal(s) && s->stripRows > 0) first = first / s->stripRows * s->stripRows;
  s->stripFirst = first;
  // The value is taken again from the line chosen, so the thumb settles on the start of a line and
  // not on the exact pixel pressed.
  RenewSlider(s);
  SetScrollPosition(s);
  InvalidateRect(s->window, nullptr, FALSE);
}

// Setting the interval back to 0 makes the next press start with the long 400 ms delay again.
void StopRepeat(ClrCtlState* s) {
  KillTimer(s->window, kClrCtlRepeatTimer);
  g_repeatInterval = 0;
}

}  // namespace

void ClrCtlDestroyCheckBox(ClrCtlState* s) {
  if (!s->checkBox) return;
  // The system procedure goes back in and the property is removed before the window is destroyed,
  // so messages sent during destruction no longer reach the strip.
  if (ClrUiButtonProc()) SetWindowLongPtrA(s->checkBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ClrUiButtonProc()));
  RemovePropA(s->checkBox, "CTRLPROP");
  DestroyWindow(s->checkBox);
  s->checkBox = nullptr;
}

LRESULT CALLBACK ClrCtlCheckBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC system = ClrUiButtonProc();
  // The button handles the message first. On release the automatic check box has then already
  // changed its state, which the strip reads when CCM_LISTTOGGLED arrives.
  const LRESULT result = system ? CallWindowProcA(system, hwnd, message, wParam, lParam)
                                : DefWindowProcA(hwnd, message, wParam, lParam);
  if (message == WM_LBUTTONUP) {
    HWND control = reinterpret_cast<HWND>(GetPropA(hwnd, "CTRLPROP"));
    if (control) SendMessageA(control, CCM_LISTTOGGLED, 0, 0);
  }
  return result;
}

// Stores the setup, or applies the stored one again when none is given, then picks the palette,
// lays out the cells and restores selection and scroll position. The order matters: the scroll
// range needs the layout and the count, and the first line needs the range. Returns false for an
// unsupported type or a custom palette without a source.
bool ClrCtlSetupStrip(ClrCtlState* s, const ClrCtlStripSetup* setup, int* width, int* height) {
  if (setup) s->strip = *setup;
  const ClrCtlStripSetup& u = s->strip;
  int type = u.type;
  if (type == PAL_TYPE_CUSTOM) {
    if (!u.source) return false;
    // A custom strip works directly on the palette set it is given, so moves, inserts and deletes
    // change the owner's data, and that set has to outlive the strip. The other types use the
    // control's own set.
    s->stripPalette = u.source;
  } else if ((type >= 1 && type <= 3) || (type >= 7 && type <= 11)) {
    s->stripPalette = &s->palettes;
    PalSetCurrentType(&s->palettes, type);
  } else if (type == 6) {
    // The working list, filled with the setup's colours (not again when
    // the check box applies the stored setup).
    s->stripPalette = &s->palettes;
    if (!s->stripReapply) {
      PalSetCurrentType(&s->palettes, type);
      if (u.type6Colours && u.type6Second > 0) PalAppendWorkingColours(&s->palettes, u.type6Colours, u.type6Second);
    }
  } else {
    return false;
  }
  s->stripType = type;
  Defaults d = DefaultsOf(type);
  s->stripRows = std::max(1, std::min(u.rows > 0 ? u.rows : d.rows, kMaxSide));
  s->stripColumns = std::max(1, std::min(u.columns > 0 ? u.columns : d.columns, kMaxSide));
  if (u.listMode) {
    // A list: B rows of the table, one column.
    s->stripRows = std::min(d.columns, kMaxSide);
    s->stripColumns = 1;
  }
  s->convert = 0;
  if (u.showCheckBox)
    MakeCheckBox(s);
  else
    ClrCtlDestroyCheckBox(s);

  LayoutStrip(s, u, width, height, true);
  s->stripCount = PalGetCount(s->stripPalette, type);
  s->stripMaxFirst = ClrCtlStripScrollRange(s);
  // A negative value keeps the present selection. The limits then bring it into the palette, and
  // an empty palette gives 0.
  int selection = u.initialSelection >= 0 ? u.initialSelection : s->stripSelection;
  s->stripSelection = std::max(0, std::min(selection, s->stripCount - 1));
  if (u.initialFirst < 0) {
    ScrollToSelection(s, false);
  } else {
    int per = PerLine(s);
    s->stripFirst = std::max(0, std::min(u.initialFirst / per, s->stripMaxFirst));
    if (List(s) && !Horizontal(s)) s->stripFirst = s->stripFirst / s->stripRows * s->stripRows;
  }
  RenewSlider(s);
  // Makes the first drawing wipe the thumb where it is about to appear, not at a value left from
  // an earlier setup.
  s->sliderPrevious = s->sliderValue;
  SetScrollPosition(s);
  PlaceCheckBox(s);
  if (s->stripCount > 0) PalGetEntry(s->stripPalette, type, s->stripSelection, &s->current, nullptr, 0);
  return true;
}

int ClrCtlStripHit(const ClrCtlState* s, int x, int y) {
  if (y < 1 || x <= 0 || s->stripCellWidth <= 0 || s->stripCellHeight <= 0) return -1;
  int column = (x - 1) / s->stripCellWidth;
  if (column >= s->stripColumns) return -1;
  int row = (y - 1) / s->stripCellHeight;
  if (row >= s->stripRows) return s->stripCount;
  int index = EntryAt(s, row, column);
  return index < s->stripCount ? index : -1;
}

void ClrCtlDrawStrip(ClrCtlState* s, HDC dc) {
  // The palette can change outside this control, so the count and the scroll limits are renewed
  // before each drawing.
  Renew(s);
  SetScrollPosition(s);
  HGDIOBJ oldFont = SelectObject(dc, UiGetDialogFont());
  if (s->context) PalSelect(s->context, dc);
  for (int r = 0; r < s->stripRows; ++r)
    for (int c = 0; c < s->stripColumns; ++c) {
      int entry = EntryAt(s, r, c);
      RECT rect = CellRect(s, r, c);
      ColourRecord colour{};
      if (entry >= s->stripCount || !PalGetEntry(s->stripPalette, s->stripType, entry, &colour, nullptr, 0)) {
        // An empty cell is cleared together with its dividing line, so nothing stays behind when
        // the palette shrinks.
        RECT grown = {rect.left, rect.top, rect.right + 1, rect.bottom + 1};
        FillRect(dc, &grown, UiGetFaceBrush());
        continue;
      }
      if (List(s)) {
        DrawListCell(s, dc, rect, colour, entry);
        continue;
      }
      DrawGridCell(s, dc, rect, colour, entry == s->stripSelection, true);
    }
  // The button-face rectangle round the cell area.
  RECT area{0, 0, s->stripColumns * s->stripCellWidth + 1, s->stripRows * s->stripCellHeight + 1};
  FrameRect(dc, &area, UiGetFaceBrush());
  if (Slider(s)) DrawSlider(s, dc);
  SelectObject(dc, oldFont);
}

void ClrCtlStripPress(ClrCtlState* s, int x, int y, WPARAM keys) {
  const POINT p{x, y};
  if (Slider(s)) {
    const RECT& t = s->sliderTrack;
    const RECT track{t.left, t.top, t.right + 1, t.bottom + 1};
    const bool overflow = Overflows(s);
    // The track is tested first. A press on it jumps to that place and starts no drag.
    if (overflow && PtInRect(&track, p)) {
      FirstFromSlider(s, y);
      return;
    }
    const int ty = ThumbY(s, s->sliderValue);
    if (y >= ty - 4 && y <= ty + 4 && x >= t.left - 7 && x <= t.right + 7) {
      // Drag state 2 makes ClrCtlStripDrag follow the thumb. The test allows 4 pixels above and
      // below it and 7 on either side of the track.
      s->drag = 2;
      return;
    }
    const RECT up = UpArrow(s), down = DownArrow(s);
    if (overflow && (PtInRect(&up, p) || PtInRect(&down, p))) {
      s->drag = PtInRect(&up, p) ? 3 : 4;
      DrawArrows(s);
      g_repeatInterval = 0;
      // Sending the timer message directly scrolls one step at once. With the interval at 0, that
      // call then also starts the 400 ms timer.
      SendMessageA(s->window, WM_TIMER, kClrCtlRepeatTimer, 0);
      return;
    }
  }
  int index = ClrCtlStripHit(s, x, y);
  // An index equal to the count, from a press below the rows, is let through and selects the last
  // entry.
  if (index < 0 || index > s->stripCount || s->stripCount == 0) return;
  s->stripPressed = index;
  if (index != s->stripSelection) {
    // Called for the old entry before the selection changes and for the new one after it, so both
    // cells are repainted.
    InvalidateEntry(s, s->stripSelection);
    s->stripSelection = index == s->stripCount ? s->stripCount - 1 : index;
    s->sliderValue = s->stripCount - index;
    InvalidateEntry(s, s->stripSelection);
  }
  ColourRecord colour{};
  if (PalGetEntry(s->stripPalette, s->stripType, s->stripSelection, &colour, nullptr, 0))
    ClrCtlSetColourRecord(s, &colour, TRUE, LPARAM(keys), 1, 0);
  // In a custom palette a press below the rows selects the last entry but starts no drag, so it
  // cannot move that entry.
  if (!(IsCustom(s) && index == s->stripCount)) s->drag = 1;
}

void ClrCtlStripDrag(ClrCtlState* s, int x, int y) {
  if (s->drag == 2) {
    FirstFromSlider(s, y);
    return;
  }
  if (s->drag == 3 || s->drag == 4) {
    const RECT held = s->drag == 3 ? UpArrow(s) : DownArrow(s);
    const POINT p{x, y};
    if (!PtInRect(&held, p)) {
      StopRepeat(s);
      // The state is set to 0 just while drawing, so the arrow shows as released. It is then put
      // back because the button is still held and ClrCtlStripRelease has to recognise it.
      const int state = s->drag;
      s->drag = 0;  // drawn released
      DrawArrows(s);
      s->drag = state;
    }
    return;
  }
  if (s->drag != 1) return;
  if (!IsCustom(s)) {
    if (s->handleCursor) SetCursor(s->handleCursor);
    return;
  }
  if (ClrUiDragCursor()) SetCursor(ClrUiDragCursor());
  RECT client;
  GetClientRect(s->window, &client);
  // Dragging past the bottom or top scrolls one step per call, so an entry can be carried to a
  // part of the palette that is not visible.
  if (y >= client.bottom)
    ClrCtlStripScroll(s, SB_LINEDOWN, 0);
  else if (y < 0)
    ClrCtlStripScroll(s, SB_LINEUP, 0);
}

void ClrCtlStripRelease(ClrCtlState* s, int x, int y) {
  if (s->drag == 3 || s->drag == 4) {
    StopRepeat(s);
    // Cleared before the arrows are drawn, since their pressed look depends on it.
    s->drag = 0;
    DrawArrows(s);
    return;
  }
  if (s->drag != 1) return;
  RECT client;
  GetClientRect(s->window, &client);
  // Inside the window the entry is moved within the palette first, and the parent then gets the
  // point in client coordinates. Outside, nothing is moved and the parent gets screen coordinates.
  if (x >= 0 && y >= 0 && x <= client.right && y <= client.bottom) {
    MoveEntry(s, x, y);
    SendMessageA(GetParent(s->window), CCM_DROPCOLOUR, WPARAM(x), LPARAM(y));
  } else {
    POINT p = {x, y};
    ClientToScreen(s->window, &p);
    SendMessageA(GetParent(s->window), CCM_DROPCOLOUR, WPARAM(p.x), LPARAM(p.y));
  }
}

void ClrCtlStripScroll(ClrCtlState* s, int code, int thumb) {
  Renew(s);
  int first = s->stripFirst;
  // A horizontal page keeps one column of the previous view; a vertical one moves by all visible
  // rows.
  int page = Horizontal(s) ? s->stripColumns - 1 : s->stripRows;
  const bool listPages = List(s) && !Horizontal(s);
  switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN: {
      // One line, or a page of rows in list mode; with a slider the limit
      // is the last row.
      const int step = listPages ? s->stripRows : 1;
      const int limit = FirstLimit(s);
      first = code == SB_LINEUP ? std::max(0, first - step) : std::min(std::max(0, limit), first + step);
      // At either end nothing changes, so the repaint is skipped and a held arrow does not
      // flicker.
      if (first == s->stripFirst) return;
      s->stripFirst = first;
      RenewSlider(s);
      SetScrollPosition(s);
      InvalidateRect(s->window, nullptr, FALSE);
      // Paints at once, so each step is visible while an arrow is held or an entry is dragged.
      UpdateWindow(s->window);
      return;
    }
    case SB_PAGEUP: first = std::max(0, first - page); break;
    case SB_PAGEDOWN: first = std::min(s->stripMaxFirst, first + page); break;
    case SB_THUMBPOSITION:
      first = std::max(0, std::min(thumb, s->stripMaxFirst));
      if (listPages && s->stripRows > 0) first = first / s->stripRows * s->stripRows;
      break;
    case SB_ENDSCROLL:
      StopRepeat(s);
      return;
    default: return;
  }
  if (first == s->stripFirst) return;
  s->stripFirst = first;
  RenewSlider(s);
  SetScrollPosition(s);
  InvalidateRect(s->window, nullptr, FALSE);
}

// Each tick scrolls one step in the direction of the held arrow. The first call sets a 400 ms
// timer, the next replaces it with one of 50 ms under the same id, and from then on it stays at
// 50. Ticks that arrive after release find another drag state and are ignored.
void ClrCtlStripTimer(ClrCtlState* s, UINT_PTR id) {
  if (id != kClrCtlRepeatTimer || (s->drag != 3 && s->drag != 4)) return;
  SendMessageA(s->window, WM_VSCROLL, s->drag == 3 ? SB_LINEUP : SB_LINEDOWN, 0);
  if (g_repeatInterval == 0) {
    g_repeatInterval = 400;
    SetTimer(s->window, kClrCtlRepeatTimer, 400, nullptr);
  } else if (g_repeatInterval == 400) {
    g_repeatInterval = 50;
    SetTimer(s->window, kClrCtlRepeatTimer, 50, nullptr);
  }
}

void ClrCtlStripChanged(ClrCtlState* s) {
  SetScrollPosition(s);
  InvalidateRect(s->window, nullptr, FALSE);
}

bool ClrCtlStripMessage(ClrCtlState* s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  // Returning false tells the caller that the message was not handled here. The cases below can
  // therefore rely on a palette being present.
  if (s->mode != CLRCTL_STRIP || !s->stripPalette) return false;
  switch (message) {
    case CCM_DROPCOLOUR:
      *result = Drop(s, int(wParam), int(lParam));
      return true;
    case CCM_APPENDENTRY:
      Append(s);
      return true;
    case CCM_DELETEENTRY:
      if (!IsCustom(s) || s->stripCount == 0) return true;
      PalDeleteEntry(s->stripPalette, s->stripSelection);
      Renew(s);
      // The selection keeps its index and so passes to the entry that followed. When the last
      // entry is deleted it moves back by one, and in an empty palette it becomes 0.
      s->stripSelection = std::max(0, std::min(s->stripSelection, s->stripCount - 1));
      SetScrollPosition(s);
      InvalidateRect(s->window, nullptr, FALSE);
      return true;
    case CCM_REPLACEENTRY:
      if (!IsCustom(s) || s->stripCount == 0) return true;
      {
        PaletteEntry entry = ParentEntry(s);
        PalSetEntry(s->stripPalette, s->stripSelection, &entry.colour, entry.name);
        InvalidateEntry(s, s->stripSelection);
      }
      return true;
    case CCM_GETENTRY:
      if (lParam) {
        PaletteEntry* out = reinterpret_cast<PaletteEntry*>(lParam);
        // Brings the selection back into range before it is used, since the palette may have
        // become shorter. When there is no entry the name is returned empty.
        s->stripSelection = std::max(0, std::min(s->stripSelection, s->stripCount - 1));
        if (!PalGetEntry(s->stripPalette, s->stripType, s->stripSelection, &out->colour, out->name, kPalNameBytes))
          out->name[0] = 0;
      }
      return true;
    case CCM_SELECTENTRY: {
      int index = int(wParam);
      Renew(s);
      if (index < 0 || index >= s->stripCount) return true;
      Palette* loaded = s->stripType == PAL_TYPE_CUSTOM ? &s->stripPalette->custom : &s->stripPalette->shared;
      // Choosing the selected entry again is skipped, except for entry 0 or when the palette's
      // loadResult is 1; then the colour is loaded into current again.
      if (index == s->stripSelection && index != 0 && loaded->loadResult != 1) return true;
      s->stripSelection = index;
      PalGetEntry(s->stripPalette, s->stripType, index, &s->current, nullptr, 0);
      // Grid layouts centre the selection's line. List mode puts it first, and ShownFirst then
      // snaps it to the start of a page.
      ScrollToSelection(s, !s->strip.listMode);
      SetScrollPosition(s);
      InvalidateRect(s->window, nullptr, FALSE);
      return true;
    }
    case CCM_GETSELECTION:
      *result = s->stripSelection;
      return true;
    case CCM_LISTTOGGLED: {
      if (!s->checkBox) return true;
      const int checked = SendMessageA(s->checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
      // The box agrees with the present mode, so there is nothing to switch and no new setup is
      // needed.
      if (checked == (s->strip.listMode != 0)) return true;
      // The first visible entry stays.
      s->strip.listMode = checked;
      s->strip.initialFirst = FirstEntry(s);
      // A copy is passed because applying a setup writes to s->strip itself.
      ClrCtlStripSetup again = s->strip;
      // While this is set the check box is kept and the colours of type 6 are not appended a
      // second time. It has to be cleared afterwards, or later setups would skip those steps too.
      s->stripReapply = 1;
      HWND parent = GetParent(s->window);
      ClrCtlSetMode(parent, GetDlgCtrlID(s->window), CLRCTL_STRIP, &again);
      s->stripReapply = 0;
      return true;
    }
    case CCM_REFRESHSTRIP:
      InvalidateRect(s->window, nullptr, FALSE);
      return true;
    case CCM_SETTOPINDEX: {
      // The message takes an entry number and stores the line that holds it. The result is the
      // first entry of the line that was stored before the change.
      int per = Horizontal(s) ? s->stripRows : s->stripColumns;
      *result = s->stripFirst * per;
      Renew(s);
      s->stripFirst = std::max(0, std::min(int(wParam) / per, s->stripMaxFirst));
      SetScrollPosition(s);
      InvalidateRect(s->window, nullptr, FALSE);
      return true;
    }
    case CCM_GETTOPINDEX:
      *result = s->stripFirst * (Horizontal(s) ? s->stripRows : s->stripColumns);
      return true;
    case CCM_GETENTRYATCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(s->window, &p);
      RECT client;
      GetClientRect(s->window, &client);
      int hit = PtInRect(&client, p) ? ClrCtlStripHit(s, p.x, p.y) : -1;
      // Nothing is written when the cursor is outside the window or over an empty cell, so the
      // caller should prepare the entry before asking.
      if (lParam && hit >= 0 && hit < s->stripCount) {
        PaletteEntry* out = reinterpret_cast<PaletteEntry*>(lParam);
        PalGetEntry(s->stripPalette, s->stripType, hit, &out->colour, out->name, kPalNameBytes);
      }
      return true;
    }
    default:
      return false;
  }
}

// Renews the count and the limits first, so the values match the palette as it is now. All four
// pointers are written without a test.
int ClrCtlGetStripShape(HWND control, int* rows, int* columns, int* maxFirst, int* count) {
  ClrCtlState* s = ClrCtlStateOf(control);
  if (!s || !s->stripPalette) return 0;
  Renew(s);
  *rows = s->stripRows;
  *columns = s->stripColumns;
  *maxFirst = s->stripMaxFirst;
  *count = s->stripCount;
  return 1;
}

// Works out the window size a setup would need with the control's present cell size, without
// applying it. Fields left at 0, or negative for the selection and the first entry, are filled in
// from the control, so the caller's setup is changed.
int ClrCtlMeasureStrip(HWND control, ClrCtlStripSetup* setup, RECT* out) {
  ClrCtlState* s = ClrCtlStateOf(control);
  if (!s || !setup || !out) return 0;
  if (setup->type == 0) setup->type = s->stripType;
  // A custom setup without a source borrows the palette set the control shows now.
  if (setup->type == PAL_TYPE_CUSTOM && !setup->source) setup->source = s->stripPalette;
  if (setup->columns == 0) setup->columns = s->stripColumns;
  if (setup->rows == 0) setup->rows = s->stripRows;
  if (setup->initialSelection < 0) setup->initialSelection = s->stripSelection;
  if (setup->initialFirst < 0) setup->initialFirst = s->stripPalette ? FirstEntry(s) : 0;
  int width = 0, height = 0;
  const RECT track = s->sliderTrack;
  LayoutStrip(s, *setup, &width, &height, false);
  s->sliderTrack = track;  // the control's own slider stays
  *out = RECT{0, 0, width, height};
  return 1;
}

// Either output may be null when the caller does not need it. Returns 0 when the control has no
// strip palette.
int ClrCtlGetStripSlider(HWND control, RECT* track, int* value) {
  ClrCtlState* s = ClrCtlStateOf(control);
  if (!s || !s->stripPalette) return 0;
  if (track) *track = s->sliderTrack;
  if (value) *value = s->sliderValue;
  return 1;
}

// The shared interval: 0 when no repeat is running, 400 after the first step and 50 from the
// second on.
int ClrCtlStripRepeatInterval() { return g_repeatInterval; }
