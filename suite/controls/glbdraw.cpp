// The graphic list box's row layout, painting, hit tests and drop line.
//
// A row from left to right: the left icon columns (0 to L), the label cell
// (L to LR), the swatch cell (with GLBS_SWATCH), the text columns, the right
// icon columns (RS to the client's right edge).  Everything is recomputed
// from the current client width at every use.
#include <algorithm>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/controls.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "suite/controls/glbctl.h"

namespace {

// Draws a graphic list box's rows with GDI and maps mouse points back to rows and columns, both
// from one set of cell edges worked out from the client width. A full paint walks the visible rows
// and hands each to DrawItem, which passes it to PaintRow and so to the icon, label, swatch and
// text steps; RepaintRow enters at PaintRow to refresh part of a row between paints. The painters
// expect a context that already holds the control's font and window colours. Drag state is shared:
// highlights and focus are held back while m_dragging is set, and the drop line remembers where it
// was last drawn.
RECT ClientOf(HWND h) {
  RECT c{};
  GetClientRect(h, &c);
  return c;
}

// An empty or inverted rectangle returns before a brush is made, so callers may pass cells that a
// narrow window has squeezed to nothing.
void FillColour(HDC dc, const RECT& r, COLORREF colour) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void FrameColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FrameRect(dc, &r, b);
  DeleteObject(b);
}

// LineTo leaves out the end pixel, so callers pass an end one step past the last pixel they want
// set.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// Text written opaquely over the cell, clipped to it, vertically centred
// at y.
void CellText(HDC dc, int x, int y, const RECT& cell, const char* text) {
  ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &cell, text, UINT(std::strlen(text)), nullptr);
}

}  // namespace

// Example with grid lines, two left columns and one right column of 15, no text columns and a
// swatch of 15: at client width 200, L is 32, RS is 184, C is 19 and LR is 165.
GlbLayout WGraphicListBox::Layout() const {
  GlbLayout g{};
  g.G = (m_style & GLBS_GRIDLINES) ? 1 : 0;
  for (int i = 0; i < m_leftCount; ++i) g.L += m_columns[size_t(i)].width + g.G;
  for (size_t i = size_t(m_leftCount); i < m_columns.size(); ++i) g.R += m_columns[i].width + g.G;
  g.RS = ClientOf(m_hWnd).right - g.R;
  g.T = m_textWidth + ((m_style & GLBS_TEXTSEPARATORS) ? int(m_textWidths.size()) : 0);
  const int s0 = m_swatchWidth;
  const int a = g.RS - g.T - s0 - g.L - 4;
  // a is the room left for the label beside a full-width swatch. Once it is used up the swatch
  // gives way instead: at client width 60 in the same example RS is 44, a is -7, S is 8 and C is
  // 12, so LR equals L and the label has no width.
  g.S = std::max(0, a > 0 ? s0 : s0 + a);
  g.C = g.S + 4;
  g.LR = g.RS - g.T - ((m_style & GLBS_SWATCH) ? g.C : 0);
  return g;
}

int WGraphicListBox::ItemAtPoint(POINT pt) const {
  const int top = int(::SendMessageA(m_hWnd, LB_GETTOPINDEX, 0, 0));
  RECT first{};
  if (::SendMessageA(m_hWnd, LB_GETITEMRECT, WPARAM(top), LPARAM(&first)) == LB_ERR) return -1;
  // Rows are taken to be of one height, counted from the top visible row: with top 3, height 14
  // and its edge at 0, y 30 gives 30 / 14 + 3 = 5. The max keeps a zero height from dividing by
  // zero, and the next line turns the space below the last row into -1.
  const int index = (pt.y - first.top) / std::max(1, m_itemHeight) + top;
  return index >= 0 && index < Count() ? index : -1;
}

// The result is a 1-based position in m_columns, left columns first, so callers subtract 1 before
// indexing. A column's grid pixel counts as part of it: with two left columns of 15 and grid
// lines, x 15 gives 1 and x 16 gives 2.
int WGraphicListBox::ColumnAtX(int x) const {
  const GlbLayout lay = Layout();
  if (m_leftCount > 0 && x < lay.L) {
    int edge = 0;
    for (int i = 0; i < m_leftCount; ++i) {
      edge += m_columns[size_t(i)].width + lay.G;
      if (edge > x) return i + 1;
    }
    return 0;
  }
  int edge = lay.RS;
  for (size_t i = size_t(m_leftCount); i < m_columns.size(); ++i) {
    edge += m_columns[i].width + lay.G;
    if (edge > x) return int(i) + 1;
  }
  return 0;
}

void WGraphicListBox::Separator(HDC dc, int x) {
  const RECT c = ClientOf(m_hWnd);
  if (x < c.left || x >= c.right) return;
  const int saved = SaveDC(dc);
  // The line spans the whole client height, not just the row being painted, so the caller's clip
  // region is dropped here. RestoreDC brings it back, along with the rest of the context's state.
  SelectClipRgn(dc, nullptr);
  IntersectClipRect(dc, c.left, c.top, c.right, c.bottom);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  Line(dc, x, c.top, x, c.bottom);
  SelectObject(dc, old);
  DeleteObject(pen);
  RestoreDC(dc, saved);
}

void WGraphicListBox::PaintIcons(HDC dc, const RECT& row, int index, bool right, const GlbLayout& lay) {
  GlbItem* item = ItemOf(index);
  const bool grid = (m_style & GLBS_GRIDLINES) != 0;
  int x = right ? lay.RS : 0;
  const size_t first = right ? size_t(m_leftCount) : 0;
  const size_t end = right ? m_columns.size() : size_t(m_leftCount);
  for (size_t i = first; i < end; ++i) {
    GlbColumn& col = m_columns[i];
    const int cellX = x;
    x += col.width + lay.G;
    if (right && grid && col.separator) Separator(dc, cellX);
    if (!right && grid && col.separator) Separator(dc, cellX + col.width);
    // A cell the item lacks (a column defined after it) is not painted.
    if (!item || i >= item->cells.size()) continue;
    HBITMAP owned = nullptr;
    // A column without a resource asks the parent for a bitmap at every paint of the cell. The
    // handle stays the parent's, so it is only selected and deselected below and not deleted. Its
    // size is read afresh each time, since rows may be given bitmaps of different sizes.
    if (!col.bitmap) {
      Notify(GLBN_GETBITMAP, index, col.key, 0, 0, nullptr, &owned);
      if (!owned) continue;
      BITMAP info{};
      if (!GetObjectA(owned, sizeof info, &info)) continue;
      col.info = info;
    }
    // Half the bitmap height is one picture: a bitmap 26 high gives h 13, and a value of 0 copies
    // from source y 13, any other value from 0.
    const int h = col.info.bmHeight / 2;
    const int top = row.top + (row.bottom - row.top - h) / 2;
    int width = col.info.bmWidth, offset = (col.width - col.info.bmWidth) / 2;
    // A picture narrower than the column is centred (13 in 15 starts 1 pixel in); a wider one is
    // cut to the column width, which also keeps a shared strip from spilling its neighbours'
    // pictures into this cell.
    if (col.width < col.info.bmWidth) {
      width = col.width;
      offset = 0;
    }
    // Right columns have their separator on the left edge of the cell, so the picture moves over
    // by that pixel; left columns have it after the picture.
    const int px = cellX + offset + ((right && grid) ? 1 : 0);
    const int srcY = item->cells[i].value ? 0 : h;
    if (owned) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, owned);
      BitBlt(dc, px, top, width, h, mem, 0, srcY, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    } else if (m_cache) {
      BtnBlitCachedBitmap(m_cache, dc, px, top, width, h, col.bitmap, col.srcX, srcY, RGB(128, 0, 128),
                          COLOR_WINDOW);
    }
  }
}

void WGraphicListBox::PaintRow(HDC dc, const RECT& row, int index, bool selectedLook, unsigned parts) {
  GlbItem* item = ItemOf(index);
  if (!item) return;
  const GlbLayout lay = Layout();
  const int caret = int(::SendMessageA(m_hWnd, LB_GETCARETINDEX, 0, 0));
  // While the label editor is open on the caret row, rows are painted without the selection
  // colours.
  const bool editing = m_editor.m_hWnd && m_editor.m_item == caret;
  const bool look = selectedLook && !editing;
  const int rowH = row.bottom - row.top;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const int textY = row.top + (rowH - tm.tmHeight) / 2;

  if (parts & kLeft) PaintIcons(dc, row, index, false, lay);
  if (lay.L >= row.right) return;

  int x = lay.L;
  // With no room for a label x stays at L, so the swatch and text cells follow the left icons
  // directly.
  if (lay.L < lay.LR) {
    if (parts & kLabel) {
      const int saved = SaveDC(dc);
      if (look) {
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      }
      const RECT cell{lay.L, row.top, lay.LR, row.bottom};
      CellText(dc, lay.L + 5, textY, cell, item->label);
      RestoreDC(dc, saved);
    }
    x = lay.LR;
  }

  if (m_style & GLBS_SWATCH) {
    const bool sep = (m_style & GLBS_SWATCHSEPARATOR) != 0;
    // A swatch separator ends the highlight at the label unless GLBS_FULLHIGHLIGHT is set. The
    // text columns below and the edge in PaintFocus follow the same style bits, so change the
    // three together.
    const bool high = look && (!sep || (m_style & GLBS_FULLHIGHLIGHT));
    // The swatch is centred in the row: height 12 in a row of 14 runs from 1 to 13 below the row's
    // top. With a separator it starts one pixel further right, because the line takes the pixel at
    // x.
    const RECT rect{x + (sep ? 3 : 2), row.top + (rowH - m_swatchHeight) / 2, x + (sep ? 3 : 2) + lay.S,
                    row.top + (rowH - m_swatchHeight) / 2 + m_swatchHeight};
    if (parts & kSwatch) {
      FillColour(dc, RECT{x, row.top, x + lay.C, row.bottom}, GetSysColor(high ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      const COLORREF frame = GetSysColor(high ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
      // A swatch narrowed for lack of room loses its separator.
      if (sep && lay.S == m_swatchWidth) Separator(dc, x);
      if (rect.right > rect.left) {
        // The clip keeps the owner's procedure inside the rectangle, and the save and restore pair
        // undoes context settings it may leave changed. The frame is drawn after it so that it
        // stays on top.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
        if (m_swatchProc && item->hasSwatch) {
          m_swatchProc(dc, &rect, item->swatch.data(), int(item->swatch.size()), m_swatchValue);
        } else {
          // Without a procedure or data for the row, the swatch is an empty box crossed by two
          // diagonals.
          FillColour(dc, rect, GetSysColor(COLOR_WINDOW));
          HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
          HGDIOBJ old = SelectObject(dc, pen);
          Line(dc, rect.left, rect.top, rect.right, rect.bottom);
          Line(dc, rect.left, rect.bottom - 1, rect.right, rect.top - 1);
          SelectObject(dc, old);
          DeleteObject(pen);
        }
        FrameColour(dc, rect, frame);
        RestoreDC(dc, saved);
      }
    }
    x = rect.right + 2;
  }

  if (!m_textWidths.empty()) {
    const bool tsep = (m_style & GLBS_TEXTSEPARATORS) != 0;
    const bool high = look && ((m_style & GLBS_FULLHIGHLIGHT) || !(m_style & (GLBS_TEXTSEPARATORS | GLBS_SWATCHSEPARATOR)));
    for (size_t i = 0; i < m_textWidths.size(); ++i) {
      if (tsep) {
        if (parts & kText) Separator(dc, x);
        x += 1;
      }
      // x moves on even when the text part is not asked for, so the cell positions do not depend
      // on which parts are painted.
      const RECT cell{x, row.top, x + m_textWidths[i], row.bottom};
      x = cell.right;
      if (!(parts & kText)) continue;
      const int saved = SaveDC(dc);
      if (high) {
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      }
      // An item may hold fewer text cells than there are columns, and a cell has no text until it
      // is first set; both end in the plain fill below, which uses the highlight colour if that
      // was just selected.
      const char* text = i < item->textCells.size() ? item->textCells[i].text.get() : nullptr;
      if (text) {
        SIZE size{};
        GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
        // Text is centred, but text too wide for the cell starts at its left edge so that its
        // beginning stays readable: 20 wide in a cell of 40 starts 10 in, 50 wide starts at 0.
        const int tx = size.cx > cell.right - cell.left ? cell.left : cell.left + (cell.right - cell.left - size.cx) / 2;
        CellText(dc, tx, row.top + (rowH - size.cy) / 2, cell, text);
      } else {
        FillColour(dc, cell, GetBkColor(dc));
      }
      RestoreDC(dc, saved);
    }
  }

  if ((parts & kRight) && m_rightCount > 0) PaintIcons(dc, row, index, true, lay);
}

void WGraphicListBox::PaintFocus(HDC dc, const RECT& row) {
  // The focus rectangle is drawn by exclusive-or, so a second call at the same place removes it.
  // Call this once on a freshly painted row.
  if (m_editor.m_hWnd) return;
  const GlbLayout lay = Layout();
  int edge = lay.RS;
  if (m_style & GLBS_FULLHIGHLIGHT)
    edge = lay.RS;
  else if (m_style & GLBS_SWATCHSEPARATOR)
    edge = lay.RS - lay.C - lay.T;
  else if (m_style & GLBS_TEXTSEPARATORS)
    edge = lay.RS - lay.T;
  const RECT r{lay.L, row.top, edge, row.bottom};
  if (r.right > r.left && RectVisible(dc, &r)) DrawFocusRect(dc, &r);
}

void WGraphicListBox::DrawItem(LPDRAWITEMSTRUCT d) {
  // An item number of -1 is how owner drawing reports an empty list, so there is no row to paint.
  if (!d || int(d->itemID) < 0) return;
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  switch (d->itemAction) {
    case ODA_DRAWENTIRE:
      PaintRow(d->hDC, d->rcItem, int(d->itemID), selected && !m_dragging, kAll);
      break;
    case ODA_SELECT:
      if (!m_dragging) PaintRow(d->hDC, d->rcItem, int(d->itemID), selected, kAll);
      break;
    case ODA_FOCUS:
      if (selected && !m_dragging) PaintFocus(d->hDC, d->rcItem);
      break;
  }
}

// The whole client area: every visible row through DrawItem, then the
// window colour below the last one.  The control paints its own rows, so
// that it needs no parent that passes owner-draw requests back to it.
void WGraphicListBox::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (!dc) {
    ::EndPaint(m_hWnd, &ps);
    return;
  }
  const RECT c = ClientOf(m_hWnd);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  // This must come before the rows: PaintRow centres labels by the metrics of the selected font,
  // and unselected cells are filled with the background colour set on the next line.
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  const int top = int(::SendMessageA(m_hWnd, LB_GETTOPINDEX, 0, 0));
  const int caret = int(::SendMessageA(m_hWnd, LB_GETCARETINDEX, 0, 0));
  const bool focused = ::GetFocus() == m_hWnd;
  const bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
  // The background first: the rows' grid lines run on below the last row.
  {
    RECT first{};
    const int n = Count();
    // The rectangle read here is the last item's. An empty list leaves below at 0, so the whole
    // client area is filled; a last row reaching past the client bottom leaves nothing to fill.
    const int below = n > top && ::SendMessageA(m_hWnd, LB_GETITEMRECT, WPARAM(n - 1), LPARAM(&first)) != LB_ERR
                          ? std::max(0, int(first.bottom)) : 0;
    if (below < c.bottom) FillColour(dc, RECT{c.left, below, c.right, c.bottom}, GetSysColor(COLOR_WINDOW));
  }
  int y = 0;
  for (int i = top; i < Count() && y < c.bottom; ++i) {
    RECT r{};
    ::SendMessageA(m_hWnd, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
    y = r.bottom;
    FillColour(dc, r, GetSysColor(COLOR_WINDOW));
    // LB_GETSEL answers -1 on error, so only a positive result counts as selected.
    const bool sel = ::SendMessageA(m_hWnd, LB_GETSEL, WPARAM(i), 0) > 0;
    DRAWITEMSTRUCT d{ODT_LISTBOX, UINT(::GetDlgCtrlID(m_hWnd)), UINT(i), ODA_DRAWENTIRE,
                     UINT((sel ? ODS_SELECTED : 0) | (focused && i == caret ? ODS_FOCUS : 0) |
                          (enabled ? 0 : ODS_DISABLED)),
                     m_hWnd, dc, r, ULONG_PTR(::SendMessageA(m_hWnd, LB_GETITEMDATA, WPARAM(i), 0))};
    DrawItem(&d);
    // Drawing the entire item does not include the focus rectangle, so the caret row goes through
    // DrawItem a second time with the focus action.
    if (focused && i == caret) {
      d.itemAction = ODA_FOCUS;
      DrawItem(&d);
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
  ::EndPaint(m_hWnd, &ps);
}

// Draws at once without invalidating anything, and does nothing for a row outside the client area.
// A negative highlight takes the look from the row's selection; 0 or 1 forces it. The focus
// rectangle is not redrawn.
void WGraphicListBox::RepaintRow(int index, unsigned parts, int highlight) {
  if (!m_hWnd || !ItemOf(index)) return;
  RECT row{};
  if (::SendMessageA(m_hWnd, LB_GETITEMRECT, WPARAM(index), LPARAM(&row)) == LB_ERR) return;
  const RECT c = ClientOf(m_hWnd);
  if (row.bottom <= c.top || row.top >= c.bottom) return;
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  IntersectClipRect(dc, c.left, c.top, c.right, c.bottom);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  if (font) SelectObject(dc, font);
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  const bool look = highlight < 0 ? ::SendMessageA(m_hWnd, LB_GETSEL, WPARAM(index), 0) > 0 : highlight != 0;
  PaintRow(dc, row, index, look && !m_dragging, parts);
  ::ReleaseDC(m_hWnd, dc);
}

// The drop line at an item's top or bottom edge, in exclusive-or mode
// (drawing it twice leaves the pixels as they were).
void WGraphicListBox::DrawDropLine(HDC dc, int item, int above) {
  RECT r{};
  // A negative item stands for no line on screen, so DropLine can call this to erase without
  // checking first.
  if (item < 0 || ::SendMessageA(m_hWnd, LB_GETITEMRECT, WPARAM(item), LPARAM(&r)) == LB_ERR) return;
  const RECT c = ClientOf(m_hWnd);
  const int y = above ? r.top : r.bottom;
  if (y == -1 || y >= c.bottom) return;
  const int mode = SetROP2(dc, R2_NOTXORPEN);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  Line(dc, c.left, y, c.right, y);
  SelectObject(dc, old);
  DeleteObject(pen);
  SetROP2(dc, mode);
}

void WGraphicListBox::DropLine(POINT pt) {
  const int caret = int(::SendMessageA(m_hWnd, LB_GETCARETINDEX, 0, 0));
  RECT r{};
  if (caret < 0 || ::SendMessageA(m_hWnd, LB_GETITEMRECT, WPARAM(caret), LPARAM(&r)) == LB_ERR) return;
  // The line shows the side on which the row would land: dragging row 2 over row 5 marks the
  // bottom of 5, over row 1 the top of 1. Over the source row itself the pointer decides: with its
  // top at 28 and height 14, y 35 and below marks the bottom edge.
  const bool below = m_dragSource < caret || (caret == m_dragSource && pt.y >= r.top + (r.bottom - r.top) / 2);
  const int above = below ? 0 : 1;
  // Drawing again at an unchanged place would erase the line, because of the exclusive-or mode.
  if (caret == m_dropItem && above == m_dropAbove) return;
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  // The old line is removed by drawing it again at the remembered item and edge, so m_dropItem and
  // m_dropAbove must describe what is on screen. They are set only after a line is really drawn.
  DrawDropLine(dc, m_dropItem, m_dropAbove);
  const RECT c = ClientOf(m_hWnd);
  const int y = above ? r.top : r.bottom;
  if (y != -1 && y < c.bottom) {
    DrawDropLine(dc, caret, above);
    m_dropItem = caret;
    m_dropAbove = above;
  } else {
    // The edge lies outside the client area and nothing was drawn, so the next call must find no
    // old line to erase.
    m_dropItem = -1;
  }
  ::ReleaseDC(m_hWnd, dc);
}
