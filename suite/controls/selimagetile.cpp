// The tile mode of the selection image control: the tile rectangle (the
// state's previous-selection field) may hang over the picture; the shown
// cell (the selection) is its part inside the picture, at least 20 pixels a
// side.  Without editing clicks move the tile by whole cells and the cell
// blinks; with editing the tile takes the crop selection's handles.
#include <cstdlib>

#include "platform/gdi/wingdi.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/selimagepriv.h"

namespace selimage {

// Position and size are rounded separately, so the window size does not depend on the offset. With
// xScale 2, ox 5, selLeft 100 and selWidth 40 the tile spans 55 to 74, 20 pixels inclusive.
// Nothing is clipped here, and a size that rounds to 0 gives right = left - 1, which Width reports
// as 0.
RECT TileToWindow(const SelImageState* s) {
  RECT r;
  r.left = Round(s->selLeft / s->xScale) + s->ox;
  r.top = Round(s->selTop / s->yScale) + s->oy;
  r.right = r.left + Round(s->selWidth / s->xScale) - 1;
  r.bottom = r.top + Round(s->selHeight / s->yScale) - 1;
  return r;
}

// Handles each overhanging side in turn: the cell's edge is set to the picture's edge, MinSize
// adjusts the cell, and the tile then follows the cell's opposite edge with its extent unchanged.
// If area.top is 10, the tile runs from -30 to 15 and MinSize moves the cell's bottom to 29, the
// tile becomes -16 to 29.
void TileConstrain(SelImageState* s) {
  RECT& t = s->prev;
  RECT& c = s->sel;
  const RECT& a = s->area;
  if (t.top < a.top) {
    const int extent = std::abs(t.bottom - t.top);
    c.top = a.top;
    MinSize(s, 6);
    t.bottom = c.bottom;
    t.top = t.bottom - extent;
  }
  if (t.bottom > a.bottom) {
    const int extent = std::abs(t.bottom - t.top);
    c.bottom = a.bottom;
    MinSize(s, 2);
    t.top = c.top;
    t.bottom = t.top + extent;
  }
  if (t.left < a.left) {
    const int extent = std::abs(t.right - t.left);
    c.left = a.left;
    MinSize(s, 8);
    t.right = c.right;
    t.left = t.right - extent;
  }
  if (t.right > a.right) {
    const int extent = std::abs(t.right - t.left);
    c.right = a.right;
    MinSize(s, 4);
    t.left = c.left;
    t.right = t.left + extent;
  }
}

void TileJumpTo(HWND hwnd, SelImageState* s, POINT p) {
  RECT& t = s->prev;
  const int tw = Width(t), th = Height(t);
  // A tile without extent has no cells to step by.
  if (tw < 1 || th < 1) return;
  const RECT oldSel = s->sel, oldTile = t;
  // Division truncates toward zero, so a point before the tile is measured from the far edge. For
  // a tile from 100 to 119, x = 99 gives -20 / 20 = -1 and x = 120 gives 20 / 20 = 1, while points
  // inside give 0.
  const int dx = p.x < t.left ? p.x - t.right : p.x - t.left;
  const int dy = p.y < t.top ? p.y - t.bottom : p.y - t.top;
  const int k = dx / tw, l = dy / th;
  // The stored offset moves by whole tile sizes in picture pixels, so it is not recomputed from
  // rounded window pixels.
  s->selLeft += k * s->selWidth;
  s->selTop += l * s->selHeight;
  OffsetRect(&t, k * tw, l * th);
  s->sel = t;
  if (s->tileEdit) {
    Constrain(s, oldSel, kMove);
  } else {
    RECT& c = s->sel;
    if (c.left < s->area.left) c.left = s->area.left;
    if (c.top < s->area.top) c.top = s->area.top;
    if (c.right > s->area.right) c.right = s->area.right;
    if (c.bottom > s->area.bottom) c.bottom = s->area.bottom;
  }
  MoveTileOverlay(hwnd, s, oldSel, oldTile);
}

void DrawGrid(HDC dc, const RECT& tile, const RECT& area) {
  const int tw = Width(tile), th = Height(tile);
  if (tw < 1 || th < 1) return;
  // The start line can fall before the area and is then skipped, hence the spare rows. With an
  // area from 10 to 109, a tile height of 30 and a tile top of -15, the five rows are -15
  // (skipped), 15, 45, 75 and 105.
  const int rows = Height(area) / th + 2, columns = Width(area) / tw + 2;
  const int y0 = tile.top + th * ((area.top - tile.top) / th);
  for (int i = 0; i < rows; ++i) {
    const int y = y0 + i * th;
    if (y < area.top || y > area.bottom) continue;
    MoveToEx(dc, area.left, y, nullptr);
    LineTo(dc, area.right, y);
  }
  const int x0 = tile.left + tw * ((area.left - tile.left) / tw);
  for (int i = 0; i < columns; ++i) {
    const int x = x0 + i * tw;
    if (x < area.left || x > area.right) continue;
    MoveToEx(dc, x, area.top, nullptr);
    LineTo(dc, x, area.bottom);
  }
}

namespace {

void FillCell(HDC dc, const RECT& sel) {
  HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
  // With a null pen Rectangle fills one pixel less each way, so a cell from 100 to 119 is filled
  // from 101 to 119. The grid lines at 100 and 120 stay untouched.
  Rectangle(dc, sel.left + 1, sel.top + 1, sel.right + 2, sel.bottom + 2);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
}

}  // namespace

// A second call with the same rectangle restores the pixels. The blink field is not changed here,
// so the caller has to keep it in step.
void InvertCell(HWND hwnd, const RECT& sel) {
  HDC dc = BeginXor(hwnd);
  if (!dc) return;
  FillCell(dc, sel);
  EndXor(hwnd, dc);
}

// XORs the grid, so a second call removes it. Outside tile editing the cell is inverted only when
// flag, the wanted fill state, differs from blink; blink itself is left to the caller.
void DrawTileOverlay(HWND hwnd, SelImageState* s, int flag) {
  HDC dc = BeginXor(hwnd);
  if (!dc) return;
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  DrawGrid(dc, s->prev, s->area);
  if (s->tileEdit)
    FrameLines(dc, s->sel, false);
  else if (flag != s->blink)
    FillCell(dc, s->sel);
  EndXor(hwnd, dc);
}

// Outside editing the grid is not redrawn, because a jump by whole cells leaves its lines where
// they were.
void MoveTileOverlay(HWND hwnd, SelImageState* s, const RECT& oldSel, const RECT& oldTile) {
  HDC dc = BeginXor(hwnd);
  if (!dc) return;
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (s->tileEdit) {
    FrameLines(dc, oldSel, false);
    DrawGrid(dc, oldTile, s->area);
    DrawGrid(dc, s->prev, s->area);
    FrameLines(dc, s->sel, false);
  } else {
    // The old cell is inverted back only if its fill is showing; otherwise this would draw it.
    if (s->blink == 1) FillCell(dc, oldSel);
    FillCell(dc, s->sel);
    s->blink = 1;
  }
  EndXor(hwnd, dc);
}

}  // namespace selimage

using namespace selimage;

void SelImageSetTile(HWND dialog, int id, int tileWidth, int tileHeight, POINT offset) {
  HWND hwnd = ControlOf(dialog, id);
  if (!hwnd) return;
  SelImageState* s = StateOf(hwnd);
  s->selWidth = tileWidth;
  s->selHeight = tileHeight;
  s->selLeft = offset.x;
  s->selTop = offset.y;
  // The numbers are already stored, so a tile set before there is a picture is kept.
  if (!s->display) return;
  const RECT oldSel = s->sel, oldTile = s->prev;
  s->prev = TileToWindow(s);
  s->sel = s->prev;
  Constrain(s, oldSel, kMove);
  if (!s->tileMode || s->tileEdit)
    KillTimer(hwnd, SELIMAGE_BLINK_TIMER);
  else
    SetTimer(hwnd, SELIMAGE_BLINK_TIMER, SELIMAGE_BLINK_MS, nullptr);
  s->blink = 0;
  MoveTileOverlay(hwnd, s, oldSel, oldTile);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

namespace {

// Inverse of TileToWindow, exact only to window pixels: at scale 2.5 a width of 51 shows as 20
// pixels and reads back as 50.
void TileFromWindow(const SelImageState* s, int* width, int* height, POINT* offset) {
  const RECT& t = s->prev;
  *width = Round(Width(t) * s->xScale);
  *height = Round(Height(t) * s->yScale);
  offset->x = Round((t.left - s->ox) * s->xScale);
  offset->y = Round((t.top - s->oy) * s->yScale);
}

}  // namespace

void SelImageSetTileEdit(HWND dialog, int id, BOOL on) {
  HWND hwnd = ControlOf(dialog, id);
  if (!hwnd) return;
  SelImageState* s = StateOf(hwnd);
  if (!s->tileMode || !s->display) return;
  // Must run before tileEdit and the rectangles change, since they decide what was drawn and so
  // what the XOR removes.
  DrawTileOverlay(hwnd, s, 0);
  s->tileEdit = on ? 1 : 0;
  if (!on) {
    POINT offset;
    TileFromWindow(s, &s->selWidth, &s->selHeight, &offset);
    s->selLeft = offset.x;
    s->selTop = offset.y;
    SetTimer(hwnd, SELIMAGE_BLINK_TIMER, SELIMAGE_BLINK_MS, nullptr);
  } else {
    s->prev = TileToWindow(s);
    s->sel = s->prev;
    s->limitOn = 0;
    const RECT before = s->sel;
    MinSize(s, 7);
    ByteLimit(s, before, 7);
    // The tile takes over the cell as adjusted by the size limits. tileEdit is already set, so a
    // dialog that calls SelImageGetTile on the notification gets this adjusted tile.
    s->prev = s->sel;
    if (before.left != s->sel.left || before.top != s->sel.top || before.right != s->sel.right ||
        before.bottom != s->sel.bottom)
      Notify(hwnd, dialog);
    KillTimer(hwnd, SELIMAGE_BLINK_TIMER);
  }
  s->blink = 0;
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
}

void SelImageGetTile(HWND dialog, int id, int* width, int* height, POINT* offset) {
  HWND hwnd = ControlOf(dialog, id);
  if (!hwnd || !width || !height || !offset) return;
  const SelImageState* s = StateOf(hwnd);
  // During editing the window rectangle is the current tile; otherwise the stored numbers are
  // returned without a rounding trip through window pixels.
  if (s->tileEdit && s->display) {
    TileFromWindow(s, width, height, offset);
  } else {
    *width = s->selWidth;
    *height = s->selHeight;
    *offset = {s->selLeft, s->selTop};
  }
  UpdateWindow(hwnd);
}
