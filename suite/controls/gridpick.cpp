// The grid picker: set-up and layout, painting and marking, the mouse, the
// keyboard, scrolling and paging, the magnifier and the placeholder class.
#include "suite/controls/gridpick.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "platform/gdi/rect.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/module.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/uidraw.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/ui/settings.h"

// Shows a scrolling grid of numbered cells, draws each through a caller's procedure and reports
// hovering, clicks and moves to the parent. Three numberings are in use: a position k on screen, a
// cell number, and a value, which is the cell number less m_nNoneCount. An optional none cell is
// cell 0 and stays at position 0 however far the grid scrolls. Setup must run before input is
// handled or cells are painted. m_nFirst and m_nScrollPos move together, and the mark is taken off
// before m_nCurrent or the scroll position changes.
IMPLEMENT_DYNAMIC(WGridMagnifier, CWnd)
IMPLEMENT_DYNCREATE(WGridPicker, CWnd)

namespace {

// Rounds up, so 10 cells in 4 columns need 3 rows. A divisor of zero or less gives 0.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

int ScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The window's frame in each direction (window size less client size).
SIZE FrameSize(HWND hwnd) {
  RECT w{}, c{};
  GetWindowRect(hwnd, &w);
  GetClientRect(hwnd, &c);
  return SIZE{(w.right - w.left) - (c.right - c.left), (w.bottom - w.top) - (c.bottom - c.top)};
}

void Outline(HDC dc, const RECT& r, HPEN pen) {
  HGDIOBJ old = SelectObject(dc, pen);
  // The rectangle's right and bottom are exclusive, so a 10 by 10 box at the origin has corners at
  // 9. The fifth point closes the figure, which Polyline does not do itself.
  POINT pts[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                  {r.left, r.top}};
  Polyline(dc, pts, 5);
  SelectObject(dc, old);
}

void Line(HDC dc, HPEN pen, int x0, int y0, int x1, int y1) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
}

}  // namespace

LPCSTR GridWindowClass(UINT style, HCURSOR cursor, HBRUSH background) {
  // The names live as long as the program: a class is registered again
  // under its old name when the window system was reset meanwhile.
  static std::deque<std::string>* names = new std::deque<std::string>;  // stable addresses
  // The name is built from the attributes, so windows with the same style, cursor and background
  // share one class.
  char name[96];
  std::snprintf(name, sizeof name, "KinraWnd:%x:%p:%p", style, static_cast<void*>(cursor),
                static_cast<void*>(background));
  const std::string* kept = nullptr;
  for (const std::string& n : *names)
    if (n == name) kept = &n;
  if (!kept) {
    names->push_back(name);
    kept = &names->back();
  }
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSA wc{};
  // A class that is still registered is reused. Otherwise it is registered below under the kept
  // name, and a failure leaves that name for a later try.
  if (GetClassInfoA(instance, kept->c_str(), &wc)) return kept->c_str();
  wc = WNDCLASSA{};
  wc.style = style;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = kept->c_str();
  return RegisterClassA(&wc) ? kept->c_str() : nullptr;
}

LPCSTR GridPlainWindowClass() {
  // CS_DBLCLKS is what makes double-click messages arrive. No background brush is given because
  // the grid answers WM_ERASEBKGND itself and fills its area while painting.
  return GridWindowClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

// ---------------------------------------------------------------------------
// The magnifier

WGridMagnifier::WGridMagnifier() : m_pGrid(nullptr), m_nValue(-1) {}
WGridMagnifier::~WGridMagnifier() = default;

LRESULT WGridMagnifier::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEACTIVATE:
      // A click on the magnifier must not take activation away from the window that holds the
      // grid.
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      RECT rc;
      ::GetClientRect(m_hWnd, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      if (m_pGrid) {
        // A value of -1, as set by the constructor, leaves just the face colour. Ordinary cells
        // are drawn by the grid's own DrawCell, stretched to this window's client area.
        if (m_nValue == GRID_VALUE_NONE)
          WGridPicker::PaintNoneCell(dc, rc);
        else if (m_nValue >= 0)
          m_pGrid->DrawCell(dc, m_nValue, &rc);
      }
      EndPaint(m_hWnd, &ps);
      return 0;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void WGridMagnifier::PostNcDestroy() {
  // Also when the window system destroys it with its owner, the grid
  // forgets it.
  if (m_pGrid && m_pGrid->m_pMagnifier == this) {
    // CloseMagnifier clears the pointer before it destroys the window, so this runs when the
    // window goes by another way, such as with its owner.
    m_pGrid->m_pMagnifier = nullptr;
    m_pGrid->m_bMagnifierOpen = FALSE;
  }
  // The magnifier is made with new and frees itself here, so no pointer to it may be used after
  // its window is destroyed.
  delete this;
}

// ---------------------------------------------------------------------------
// Construction and set-up

WGridPicker::WGridPicker()
    : m_bMagnifierOpen(FALSE),
      m_bAutoDelete(FALSE),
      m_bMagnify(FALSE),
      m_nMagnifyPercent(100),
      m_bScrollBarMade(FALSE),
      m_bMovedWhilePressed(TRUE),
      m_nMargin1(0),
      m_nMargin2(0),
      m_nHoverCell(-1),
      m_rcLayout{0, 0, 0, 0},
      m_pMagnifier(nullptr),
      m_hNotify(nullptr),
      m_nLeftButton(-1),
      m_hMenu(nullptr),
      m_bHasNoneCell(FALSE),
      m_bNoneClicked(FALSE),
      m_bButtonDown(FALSE),
      m_nNoneCount(0),
      m_hPenShadow(nullptr),
      m_hPenText(nullptr),
      m_hPenHighlight(nullptr),
      m_hPenFace(nullptr),
      m_hPenFace2(nullptr),
      m_hScrollBar(nullptr),
      m_nCellWidth(1),
      m_nCellHeight(1),
      m_nRows(1),
      m_nColumns(1),
      m_nTotal(0),
      m_nFirst(0),
      m_nFlags(0),
      m_nFrameStyle(0),
      m_nDrawValue(0),
      m_pfnDraw(nullptr),
      m_bTracking(FALSE),
      m_nCurrent(-1),
      m_nRightCell(-1),
      m_nScrollPos(0),
      m_nNeedsScrollBar(0),
      m_bSetUp(FALSE) {
  MakePens();
}

WGridPicker::~WGridPicker() {
  // The magnifier holds a pointer to this grid and paints through it, so it has to go first.
  CloseMagnifier();
  FreePens();
}

void WGridPicker::MakePens() {
  // MakePens runs again on each WM_SYSCOLORCHANGE, so the old pens are freed first. In the
  // constructor this depends on the pen members having been set to null.
  FreePens();
  m_hPenShadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  m_hPenText = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  m_hPenHighlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  m_hPenFace = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  m_hPenFace2 = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_BTNFACE));
}

void WGridPicker::FreePens() {
  for (HPEN* pen : {&m_hPenShadow, &m_hPenText, &m_hPenHighlight, &m_hPenFace, &m_hPenFace2}) {
    if (*pen) DeleteObject(*pen);
    *pen = nullptr;
  }
}

BOOL WGridPicker::Create(const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle) {
  // A notification window chosen earlier is kept; otherwise the parent receives the commands.
  if (m_hNotify == nullptr && pParent) m_hNotify = pParent->m_hWnd;
  LPCSTR cls = GridPlainWindowClass();
  if (!cls) return FALSE;
  return CWnd::CreateEx(0, cls, "", dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, AfxGetSafeHwnd(pParent),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(nID)));
}

BOOL WGridPicker::Setup(const GridPickerDesc* desc) {
  if (!desc) return FALSE;
  // The short description has one cell size, used for both width and height, and no margins.
  GridPickerDescEx ex{desc->drawProc, desc->drawValue, desc->cellSize, desc->cellSize, desc->flags, desc->count,
                      desc->rows,     desc->columns,   desc->first,    0,              0,           desc->menu};
  return Setup(&ex);
}

BOOL WGridPicker::Setup(const GridPickerDescEx* desc) {
  if (!desc || !m_hWnd) return FALSE;
  if (!m_hNotify) m_hNotify = ::GetParent(m_hWnd);
  // A cell of no size would divide every layout by zero.
  m_nCellWidth = std::max(1, desc->cellWidth);
  m_nCellHeight = std::max(1, desc->cellHeight);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // A row or column count of zero or less is worked out from the client area: a height of 100 with
  // cells 24 high gives 4 rows. The limits below keep both counts at 1 or more, even in an empty
  // window.
  m_nRows = desc->rows > 0 ? desc->rows : client.bottom / m_nCellHeight;
  m_nColumns = desc->columns > 0 ? desc->columns : client.right / m_nCellWidth;
  m_nRows = std::max(1, m_nRows);
  m_nColumns = std::max(1, m_nColumns);
  m_nTotal = std::max(0, desc->count);
  m_nFirst = std::max(0, desc->first);
  m_nMargin1 = std::max(0, desc->margin1);
  m_nMargin2 = std::max(0, desc->margin2);
  m_nDrawValue = desc->drawValue;
  m_pfnDraw = desc->drawProc;
  m_hMenu = desc->menu;
  m_nFlags = desc->flags;
  // The flat look wins when both flags are set. DrawFrame and the marking code test for these
  // numbers: 4 is flat, 8 is the button look and 0 has no frame.
  m_nFrameStyle = (m_nFlags & GRIDF_FLAT) ? 4 : (m_nFlags & GRIDF_BUTTONS) ? 8 : 0;
  m_bHasNoneCell = (m_nFlags & GRIDF_NONECELL) != 0;
  m_nNoneCount = m_bHasNoneCell ? 1 : 0;
  // The caller's count leaves out the none cell, while m_nTotal includes it: 20 cells and a none
  // cell make 21.
  m_nTotal += m_nNoneCount;
  m_nCurrent = -1;
  m_nScrollPos = 0;
  return SetupCommon();
}

BOOL WGridPicker::SetupCommon() {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  RECT rect = client;
  Layout(&rect);
  m_rcLayout = rect;
  // Must be set before the resize below, since Relayout ignores size changes until then.
  m_bSetUp = TRUE;
  SIZE frame = FrameSize(m_hWnd);
  // The resize lays the grid out again for the new size (WM_WINDOWPOSCHANGING).
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, (rect.right - rect.left) + frame.cx + 1,
                 (rect.bottom - rect.top) + frame.cy + 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The scroll bar comes after the resize so that its range follows the rows and columns that were
  // finally laid out.
  MakeScrollBar();
  SetupScrollBar();
  if (m_nFlags & GRIDF_MAGNIFY) SetMagnify(TRUE, 100);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  ::UpdateWindow(m_hWnd);
  return TRUE;
}

void WGridPicker::SetMagnify(BOOL on, int percent) {
  m_bMagnify = on ? TRUE : FALSE;
  // The percentage is held at 100 or more, so the magnifier is not smaller than the cell.
  m_nMagnifyPercent = std::max(100, percent);
}

void WGridPicker::MakeScrollBar() {
  // Called on WM_CREATE and again by each set-up; a living scroll bar is kept.
  if (m_hScrollBar && ::IsWindow(m_hScrollBar)) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int sb = ScrollBarWidth();
  // Made without WS_VISIBLE; SetupScrollBar shows it when the cells do not all fit.
  m_hScrollBar = ::CreateWindowExA(0, "ScrollBar", "", WS_CHILD | SBS_VERT, client.right - sb, 0, sb,
                                   client.bottom, m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(GRID_SCROLLBAR_ID)), nullptr, nullptr);
  m_bScrollBarMade = m_hScrollBar != nullptr;
}

BOOL WGridPicker::ScrollBarShown() const {
  // The style bit is read instead of asking whether the window is visible, as that would also
  // depend on the parent being shown.
  return m_hScrollBar && (::GetWindowLongA(m_hScrollBar, GWL_STYLE) & WS_VISIBLE) != 0;
}

void WGridPicker::SetupScrollBar() {
  if (!m_hScrollBar) return;
  m_nScrollPos = 0;
  if (m_nRows * m_nColumns < m_nTotal) {
    int range;
    // With a none cell, position 0 is fixed and each step brings in one cell less than a row. For
    // 21 cells in 5 columns and 2 rows, 20 ordinary cells less the 9 in view leave 11, and 11 over
    // 4 rounds up to 3 steps. Without a none cell the same numbers give 5 rows less 2, also 3. A
    // single column with a none cell has no cells to step by, so its range is 0.
    if (m_bHasNoneCell)
      range = m_nColumns >= 2 ? CeilDiv(m_nTotal - 1 - (m_nColumns * m_nRows - 1), m_nColumns - 1) : 0;
    else
      range = CeilDiv(m_nTotal, m_nColumns) - m_nRows;
    range = std::max(0, range);
    ::SetScrollRange(m_hScrollBar, SB_CTL, 0, range, FALSE);
    ::SetScrollPos(m_hScrollBar, SB_CTL, 0, TRUE);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int sb = ScrollBarWidth();
    ::MoveWindow(m_hScrollBar, client.right - sb, 0, sb, client.bottom, TRUE);
    ::ShowWindow(m_hScrollBar, SW_SHOWNA);
  } else {
    ::ShowWindow(m_hScrollBar, SW_HIDE);
  }
}

void WGridPicker::SetCellCount(int count) {
  // Selects the first ordinary cell. When the count is 0 that number equals m_nTotal, and
  // GetCurrentValue answers -1.
  m_nCurrent = m_nNoneCount;
  m_nFirst = 0;
  m_nTotal = std::max(0, count) + m_nNoneCount;
  // Rows are taken away but not added: 5 rows of 4 columns shrink to 3 for 10 cells, and a later
  // larger count keeps 3. A single-row grid keeps its row.
  if (m_nRows > 1) m_nRows = std::max(1, std::min(m_nRows, CeilDiv(std::max(0, count), m_nColumns)));
  SetupScrollBar();
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

int WGridPicker::GetCurrentValue() const {
  if (m_nCurrent < 0 || m_nCurrent >= m_nTotal) return -1;
  // With a none cell, cell 3 is value 2, and cell 0 has its own code so that it cannot be taken
  // for value 0.
  if (m_bHasNoneCell && m_nCurrent == 0) return GRID_VALUE_NONE;
  return m_nCurrent - m_nNoneCount;
}

// ---------------------------------------------------------------------------
// Layout and geometry

void WGridPicker::Layout(LPRECT rect) {
  m_nNeedsScrollBar = 0;
  int sb = ScrollBarWidth();
  int w = rect->right - rect->left;
  // Room for the scroll bar is set aside before the columns are counted. A single-row grid gives
  // up that width too, and gets it back at the end.
  if (m_nRows * m_nColumns < m_nTotal || m_nRows == 1) w -= sb;
  int b = GetSystemMetrics(SM_CYBORDER);
  // Columns are dropped until they fit beside two borders: in a width of 200 with cells 30 wide
  // and borders of 1, six need 182 and seven would need 212. If not even one fits, m_nColumns
  // stays as it was and the rectangle becomes one cell wide.
  int n = m_nColumns;
  while (n >= 1 && n * m_nCellWidth + 2 * b > w) --n;
  if (n >= 1) {
    m_nColumns = n;
    rect->right = rect->left + n * m_nCellWidth + 2 * b;
  } else {
    rect->right = rect->left + m_nCellWidth + 2 * b;
  }
  int h = rect->bottom - rect->top;
  int m = m_nRows;
  while (m >= 1 && m * m_nCellHeight > h) --m;
  if (m >= 1) {
    m_nRows = m;
    rect->bottom = rect->top + m * m_nCellHeight;
  } else {
    rect->bottom = rect->top + m_nCellHeight;
  }
  // The margins lie along the grid's single line of cells, so they widen a one-row grid and
  // heighten a one-column grid.
  if (m_nRows == 1) rect->right += m_nMargin1 + m_nMargin2;
  if (m_nColumns == 1) rect->bottom += m_nMargin1 + m_nMargin2;
  // Tested again because the fitting above may have reduced the rows or columns, so that cells
  // which fitted before now need scrolling.
  if (m_nRows * m_nColumns >= m_nTotal && m_nRows > 1) return;
  rect->right += sb;
  if (m_nRows > 1) m_nNeedsScrollBar = 2;
}

void WGridPicker::Relayout(WINDOWPOS* pos) {
  // The size is corrected inside the WINDOWPOS itself, so the window goes straight to a size that
  // suits whole cells, with no second resize.
  if (!m_bSetUp || (pos->flags & SWP_NOSIZE)) return;
  RECT now;
  ::GetWindowRect(m_hWnd, &now);
  // An unchanged size must stop here, because going on would send the grid back to its first row.
  if (pos->cx == now.right - now.left && pos->cy == now.bottom - now.top) return;
  SIZE frame = FrameSize(m_hWnd);
  int width = std::max(0, pos->cx - frame.cx), height = std::max(0, pos->cy - frame.cy);
  // The columns are counted in the width the cells had: less the scroll
  // bar when the cells outnumber the positions, so that a grid laid out
  // with a scroll bar keeps its columns.
  int cellsWidth = m_nRows * m_nColumns < m_nTotal ? width - ScrollBarWidth() : width;
  m_nColumns = std::max(1, cellsWidth / m_nCellWidth);
  // At least one row: a window lower than a cell, or no cells, still lays out.
  m_nRows = std::max(1, std::min(height / m_nCellWidth, CeilDiv(m_nTotal - m_nFirst, m_nColumns)));
  RECT rect{0, 0, width, height};
  Layout(&rect);
  m_rcLayout = rect;
  pos->cx = (rect.right - rect.left) + frame.cx + 1;
  pos->cy = (rect.bottom - rect.top) + frame.cy + 1;
  if (m_hScrollBar) {
    int sb = ScrollBarWidth();
    // The window still has its old size, so the scroll bar is placed from the size in pos and not
    // from the client area.
    int right = pos->cx - frame.cx;
    ::MoveWindow(m_hScrollBar, right - sb, 0, sb, pos->cy - frame.cy, FALSE);
  }
  m_nFirst = 0;
  m_nScrollPos = 0;
  // The range is set for the client area the window is about to get.
  if (m_hScrollBar && m_nRows * m_nColumns < m_nTotal) {
    int range = m_bHasNoneCell
                    ? (m_nColumns >= 2 ? CeilDiv(m_nTotal - 1 - (m_nColumns * m_nRows - 1), m_nColumns - 1) : 0)
                    : CeilDiv(m_nTotal, m_nColumns) - m_nRows;
    ::SetScrollRange(m_hScrollBar, SB_CTL, 0, std::max(0, range), FALSE);
    ::SetScrollPos(m_hScrollBar, SB_CTL, 0, FALSE);
    ::ShowWindow(m_hScrollBar, SW_SHOWNA);
  } else if (m_hScrollBar) {
    ::ShowWindow(m_hScrollBar, SW_HIDE);
  }
}

void WGridPicker::GetGridClientRect(LPRECT rect) const {
  ::GetClientRect(m_hWnd, rect);
  // The clamp keeps the rectangle from turning inside out when the window is narrower than the
  // scroll bar.
  if (ScrollBarShown()) rect->right = std::max(rect->left, rect->right - ScrollBarWidth());
}

BOOL WGridPicker::CellRect(int k, LPRECT rect) const {
  int shown = std::min(m_nRows * m_nColumns, m_nTotal - m_nFirst);
  if (k < 0 || k >= shown || m_nColumns < 1) return FALSE;
  int column = k % m_nColumns, row = k / m_nColumns;
  // Takes a position, not a cell number. With 5 columns and cells of 20 by 16, position 7 is
  // column 2, row 1: left 41, right 61, top 17, bottom 32. The bottom has no added pixel, so the
  // rectangle is 15 high.
  rect->left = column * m_nCellWidth + 1;
  rect->right = rect->left + m_nCellWidth;
  rect->top = row * m_nCellHeight + 1;
  rect->bottom = (row + 1) * m_nCellHeight;
  if (m_nRows == 1) OffsetRect(rect, m_nMargin1, 0);
  if (m_nColumns == 1) OffsetRect(rect, 0, m_nMargin1);
  return TRUE;
}

int WGridPicker::VisibleIndexOf(int cell) const {
  if (cell < 0 || cell >= m_nTotal) return -1;
  if (m_bHasNoneCell && cell == 0) return 0;
  int k = cell - m_nFirst;
  int shown = std::min(m_nRows * m_nColumns, m_nTotal - m_nFirst);
  // Position 0 belongs to the none cell. With one present and m_nFirst at 4, cell 4 would fall on
  // position 0 and counts as hidden, while cell 5 is at position 1.
  if (k < m_nNoneCount || k >= shown) return -1;
  return k;
}

BOOL WGridPicker::InnerRectOfCell(int cell, LPRECT rect) const {
  int k = VisibleIndexOf(cell);
  if (k < 0 || !CellRect(k, rect)) return FALSE;
  // The button frame takes two pixels on each side, so the drawing area starts inside it.
  if (m_nFrameStyle == 8) InflateRect(rect, -2, -2);
  return TRUE;
}

int WGridPicker::HitTest(int x, int y) const {
  // Takes off the margin that CellRect adds. A point left of or above the cells still counts as
  // the first column or row, so callers that care about the edge test the client area as well.
  if (m_nRows == 1) x -= m_nMargin1;
  if (m_nColumns == 1) y -= m_nMargin1;
  // The first column (row) whose right (bottom) edge is at or after the
  // point: a point on a boundary belongs to the cell before it.
  int n = 0;
  while (n < m_nColumns && (n + 1) * m_nCellWidth < x) ++n;
  if (n >= m_nColumns) return -1;
  int i = 0;
  while (i < m_nRows && (i + 1) * m_nCellWidth < y) ++i;
  if (i >= m_nRows) return -1;
  int k = i * m_nColumns + n;
  // Position 0 stays the none cell after scrolling; with m_nFirst at 4, position 1 is cell 5.
  int cell = (m_bHasNoneCell && k == 0) ? 0 : k + m_nFirst;
  return cell < m_nTotal ? cell : -1;
}

// ---------------------------------------------------------------------------
// Painting

void WGridPicker::PreparePaint(HDC dc) {
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetStretchBltMode(dc, COLORONCOLOR);
}

void WGridPicker::PaintNoneCell(HDC dc, const RECT& r) {
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Makes its own pens, since the magnifier calls this without a grid object.
  HPEN face2 = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_BTNFACE));
  HPEN text = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  // The cross is drawn twice, first wide in the face colour and then thin in the text colour,
  // which leaves a soft edge around the thin line.
  for (HPEN pen : {face2, text}) {
    Line(dc, pen, r.left + 1, r.top + 1, r.right - 2, r.bottom - 2);
    Line(dc, pen, r.left + 1, r.bottom - 2, r.right - 2, r.top + 1);
  }
  DeleteObject(face2);
  DeleteObject(text);
}

void WGridPicker::DrawNoneCell(HDC dc, const RECT& inner) { PaintNoneCell(dc, inner); }

void WGridPicker::DrawCell(HDC dc, int value, const RECT* inner) {
  // A caller's procedure takes over the whole cell and is handed the m_nDrawValue given at set-up.
  if (m_pfnDraw) {
    m_pfnDraw(dc, inner, value, m_nDrawValue);
    return;
  }
  if (m_nFlags != GRIDF_NUMBERS) return;
  RECT r = *inner;
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  char text[16];
  int n = std::snprintf(text, sizeof text, "%d", value);
  int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, text, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetBkMode(dc, oldMode);
}

void WGridPicker::DrawFrame(HDC dc, const RECT& r) {
  if (m_nFrameStyle == 4) {
    Outline(dc, r, m_hPenFace);
  } else if (m_nFrameStyle == 8) {
    RECT outside = r;
    // The outer ring in the face colour covers what a mark may have left just outside the cell.
    InflateRect(&outside, 1, 1);
    Outline(dc, outside, m_hPenFace);
    HGDIOBJ old = SelectObject(dc, m_hPenShadow);
    // Polyline leaves out its last point, so each of these lines ends one pixel beyond the last
    // one it should paint. Dark colours at the top and left and light ones at the bottom and right
    // make the cell look sunken.
    POINT shadow[3] = {{r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top}};
    Polyline(dc, shadow, 3);
    SelectObject(dc, m_hPenText);
    POINT text[3] = {{r.left + 1, r.bottom - 2}, {r.left + 1, r.top + 1}, {r.right - 1, r.top + 1}};
    Polyline(dc, text, 3);
    SelectObject(dc, m_hPenFace);
    POINT face[3] = {{r.left + 1, r.bottom - 2}, {r.right - 2, r.bottom - 2}, {r.right - 2, r.top}};
    Polyline(dc, face, 3);
    SelectObject(dc, m_hPenHighlight);
    POINT light[3] = {{r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top - 1}};
    Polyline(dc, light, 3);
    SelectObject(dc, old);
  }
}

void WGridPicker::PaintCells(HDC dc, const RECT* update) {
  RECT area;
  GetGridClientRect(&area);
  // Gaps between the cells and the rest of the window show the face colour.
  RECT fill = area;
  if (update) IntersectRect(&fill, &area, update);
  FillRect(dc, &fill, GetSysColorBrush(COLOR_BTNFACE));
  int positions = m_nRows * m_nColumns;
  for (int k = 0; k < positions; ++k) {
    int column = k % m_nColumns, row = k / m_nColumns;
    RECT cell{column * m_nCellWidth + 1, row * m_nCellHeight + 1, column * m_nCellWidth + 1 + m_nCellWidth,
              (row + 1) * m_nCellHeight};
    if (m_nRows == 1) OffsetRect(&cell, m_nMargin1, 0);
    if (m_nColumns == 1) OffsetRect(&cell, 0, m_nMargin1);
    RECT grown = cell, meet;
    // Frames and marks reach a pixel outside the cell, so a cell next to the update area is
    // painted as well.
    InflateRect(&grown, 1, 1);
    if (update && !IntersectRect(&meet, &grown, update)) continue;
    int number = (m_bHasNoneCell && k == 0) ? 0 : k + m_nFirst;
    // Positions after the last cell are blanked, which clears what stood there before scrolling or
    // a change of count.
    if (number >= m_nTotal) {
      FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
      continue;
    }
    RECT inner = cell;
    if (m_nFrameStyle == 8) InflateRect(&inner, -2, -2);
    if (m_bHasNoneCell && number == 0)
      DrawNoneCell(dc, inner);
    else
      DrawCell(dc, number - m_nNoneCount, &inner);
    DrawFrame(dc, cell);
  }
}

void WGridPicker::PaintDisabled(HDC dc) {
  RECT area;
  GetGridClientRect(&area);
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  int shown = std::min(m_nRows * m_nColumns, m_nTotal - m_nFirst);
  RECT cell{};
  for (int k = 0; k < shown; ++k) {
    // A disabled grid shows empty frames, with no cell contents and no mark.
    if (!CellRect(k, &cell)) continue;
    RECT inner = cell;
    if (m_nFrameStyle == 8) InflateRect(&inner, -2, -2);
    FillRect(dc, &inner, GetSysColorBrush(COLOR_BTNFACE));
    DrawFrame(dc, cell);
  }
  // When the last cell leaves positions free, the strip from it to the right edge of its row is
  // filled light grey.
  if (shown > 0 && shown < m_nRows * m_nColumns && CellRect(shown - 1, &cell)) {
    RECT rest{cell.right, cell.top, area.right, cell.bottom};
    if (rest.right > rest.left) FillRect(dc, &rest, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  }
}

void WGridPicker::MarkCell(HDC dc, int cell, BOOL on) {
  int k = VisibleIndexOf(cell);
  RECT r;
  // A cell that is scrolled out of view has nothing to mark, so callers need not check first.
  if (k < 0 || !CellRect(k, &r)) return;
  if (m_nFrameStyle == 8) {
    RECT m{r.left - 1, r.top - 1, r.right, r.bottom + 1};
    // The mark is three nested rings that run over the frame and into the cell. Taking it off
    // therefore means clearing the outer ring and drawing the contents and the frame again.
    if (on) {
      Outline(dc, m, m_hPenText);
      InflateRect(&m, -1, -1);
      Outline(dc, m, m_hPenHighlight);
      InflateRect(&m, -1, -1);
      Outline(dc, m, m_hPenText);
    } else {
      Outline(dc, m, m_hPenFace);
      RECT inner = r;
      InflateRect(&inner, -2, -2);
      if (m_bHasNoneCell && cell == 0)
        DrawNoneCell(dc, inner);
      else
        DrawCell(dc, cell - m_nNoneCount, &inner);
      DrawFrame(dc, r);
    }
    return;
  }
  // The flat look (and the frameless one): a black outline one pixel up
  // with an inverted outline inside it; off draws the cell again.
  RECT m = r;
  OffsetRect(&m, 0, -1);
  if (on) {
    HPEN black = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    Outline(dc, m, black);
    RECT in = m;
    InflateRect(&in, -1, -1);
    // Inverting keeps the inner ring visible on cell contents of any colour. The old mode is put
    // back because the DC goes on to other drawing.
    int old = SetROP2(dc, R2_NOT);
    Outline(dc, in, black);
    SetROP2(dc, old);
  } else {
    Outline(dc, m, m_hPenFace);
    if (m_bHasNoneCell && cell == 0)
      DrawNoneCell(dc, r);
    else
      DrawCell(dc, cell - m_nNoneCount, &r);
    DrawFrame(dc, r);
  }
}

void WGridPicker::MarkCurrent(BOOL on) {
  // Works from the present m_nCurrent and m_nFirst, so callers turn the mark off before they
  // change either and on again afterwards.
  if (!m_hWnd || m_nCurrent < 0) return;
  HDC dc = ::GetDC(m_hWnd);
  PreparePaint(dc);
  MarkCell(dc, m_nCurrent, on);
  ::ReleaseDC(m_hWnd, dc);
}

void WGridPicker::DrawFocus(HDC dc) {
  int k = VisibleIndexOf(m_nCurrent);
  RECT r;
  if (k < 0 || !CellRect(k, &r)) return;
  r.bottom -= 1;
  // DrawFocusRect is an exclusive-or: a second call at the same place erases the first. Calls
  // outside painting must come in pairs.
  DrawFocusRect(dc, &r);
}

// ---------------------------------------------------------------------------
// Notifications

void WGridPicker::Command(int code) {
  if (m_hNotify)
    ::SendMessageA(m_hNotify, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), code), reinterpret_cast<LPARAM>(m_hWnd));
}

// OnLeftUp passes cell numbers here, not values, and ignores the answer.
BOOL WGridPicker::ReportMove(int, int) { return TRUE; }
void WGridPicker::OnClickNotify() { Command(GRIDN_CLICK); }
void WGridPicker::OnHoverNotify() { Command(GRIDN_HOVER); }
void WGridPicker::OnDoubleClickNotify() { Command(GRIDN_DOUBLECLICK); }
void WGridPicker::OnRightClickNotify() { Command(GRIDN_RIGHTCLICK); }
void WGridPicker::OnRightNoneNotify() { Command(GRIDN_RIGHTNONE); }
void WGridPicker::OnNoneClickNotify() { Command(GRIDN_NONECLICK); }

// ---------------------------------------------------------------------------
// Scrolling and paging

void WGridPicker::ScrollRows(int step) {
  int low = 0, high = 0;
  if (m_hScrollBar) ::GetScrollRange(m_hScrollBar, SB_CTL, &low, &high);
  // The step is cut to what the range allows. Without a scroll bar the range is 0 to 0, so the
  // grid stays at its first row.
  if (m_nScrollPos + step > high) step = high - m_nScrollPos;
  if (m_nScrollPos + step < low) step = low - m_nScrollPos;
  if (step == 0) return;
  m_nScrollPos += step;
  // One step moves a row of ordinary cells: 5 columns advance by 5, or by 4 with a none cell,
  // whose position is fixed. This keeps m_nFirst in line with m_nScrollPos.
  m_nFirst += step * (m_nColumns - m_nNoneCount);
  RECT area;
  GetGridClientRect(&area);
  ::ScrollWindow(m_hWnd, m_bHasNoneCell ? -step * m_nCellWidth : 0, -step * m_nCellHeight, &area, &area);
  // The pinned none cell and the shifted rows do not move as one block:
  // the whole grid is painted again.
  ::InvalidateRect(m_hWnd, &area, FALSE);
  if (m_hScrollBar) ::SetScrollPos(m_hScrollBar, SB_CTL, m_nScrollPos, TRUE);
  ::UpdateWindow(m_hWnd);
}

void WGridPicker::Scroll(int code, int thumb) {
  int step = 0;
  int low = 0, high = 0;
  if (m_hScrollBar) ::GetScrollRange(m_hScrollBar, SB_CTL, &low, &high);
  switch (code) {
    case SB_LINEUP: step = -1; break;
    case SB_LINEDOWN: step = 1; break;
    case SB_PAGEUP: step = -std::max(m_nRows, 1); break;
    case SB_PAGEDOWN: step = std::max(m_nRows, 1); break;
    // The thumb gives an absolute position, while ScrollRows wants a difference.
    case SB_THUMBTRACK: step = thumb - m_nScrollPos; break;
    case SB_TOP: step = low - m_nScrollPos; break;
    case SB_BOTTOM: step = high - m_nScrollPos; break;
    default: return;  // SB_ENDSCROLL and the rest move nothing
  }
  // Unmarked before scrolling, because MarkCell finds the cell through m_nFirst and would
  // otherwise clear the wrong place.
  MarkCurrent(FALSE);
  ScrollRows(step);
  MarkCurrent(TRUE);
}

void WGridPicker::ChooseValue(int value) {
  if (value < 0 || value + m_nNoneCount >= m_nTotal) return;
  MarkCurrent(FALSE);
  m_nCurrent = value + m_nNoneCount;
  int c = m_nColumns, r = m_nRows, s = m_nNoneCount;
  // With a single column just the mark moves; the grid does not scroll to the chosen cell.
  if (c <= 1) {
    MarkCurrent(TRUE);
    return;
  }
  // The number of cells in a page of whole rows, not counting the none cell. For 5 columns and 3
  // rows without one, a page is 15.
  int page = (c - s) > 0 ? ((c * r - s) / (c - s)) * (c - s) : 0;
  if (page > 0) {
    int g = (m_nCurrent - s) / page;
    m_nFirst = g * page;
    if (m_nFirst <= 0) {
      m_nFirst = 0;
      m_nScrollPos = 0;
    } else {
      // Rows that would stay empty below the last cell. With 40 cells in 5 columns and 3 rows,
      // value 32 is on page 2, so m_nFirst starts at 30; l is (15 - 40 + 30) / 5 = 1, which moves
      // it back to 25 with scroll position 2 * 3 - 1 = 5. The last page is thus shown full.
      int l = (c * r - m_nTotal + m_nFirst) / (c - s);
      if (l > 0) {
        m_nFirst -= l * (c - s);
        m_nScrollPos = (m_nCurrent / page) * r - l;
      } else {
        m_nScrollPos = g * r;
      }
    }
  }
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  if (m_hScrollBar) ::SetScrollPos(m_hScrollBar, SB_CTL, m_nScrollPos, TRUE);
}

// ---------------------------------------------------------------------------
// Magnifier

void WGridPicker::OpenMagnifier() {
  CloseMagnifier();
  int k = VisibleIndexOf(m_nCurrent);
  RECT r;
  if (k < 0 || !CellRect(k, &r)) return;
  // The part above 100 percent is added on each side: at 150, a cell 20 wide grows by 10 to the
  // left and 10 to the right, to 40.
  int grow = m_nMagnifyPercent - 100;
  int dx = (r.right - r.left) * grow / 100, dy = (r.bottom - r.top) * grow / 100;
  InflateRect(&r, dx, dy);
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r.left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&r.right));
  LPCSTR cls = GridWindowClass(CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS, nullptr, nullptr);
  WGridMagnifier* magnifier = new (std::nothrow) WGridMagnifier;
  // Either half can fail without harm, as deleting a null pointer does nothing.
  if (!cls || !magnifier) {
    delete magnifier;
    return;
  }
  magnifier->m_pGrid = this;
  // Set before the window exists, so that its first paint already shows the right cell.
  magnifier->m_nValue = (m_bHasNoneCell && m_nCurrent == 0) ? GRID_VALUE_NONE : m_nCurrent - m_nNoneCount;
  if (!magnifier->CreateEx(WS_EX_TOPMOST, cls, "", WS_POPUP | WS_BORDER, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, m_hWnd, nullptr)) {
    delete magnifier;
    return;
  }
  // Recorded once the window has been made, so m_pMagnifier does not point at one that failed.
  m_pMagnifier = magnifier;
  m_bMagnifierOpen = TRUE;
  ::ShowWindow(magnifier->m_hWnd, SW_SHOWNOACTIVATE);
  ::UpdateWindow(magnifier->m_hWnd);
}

void WGridPicker::MoveMagnifier() {
  if (!m_pMagnifier) return;
  int value = (m_bHasNoneCell && m_nHoverCell == 0) ? GRID_VALUE_NONE : m_nHoverCell - m_nNoneCount;
  int k = VisibleIndexOf(m_nHoverCell);
  RECT r;
  // While the pointer stays on the same cell nothing is moved or redrawn, which avoids flicker.
  if (k < 0 || !CellRect(k, &r) || value == m_pMagnifier->m_nValue) return;
  RECT now;
  ::GetWindowRect(m_pMagnifier->m_hWnd, &now);
  int grow = m_nMagnifyPercent - 100;
  // Needed just for the new top left corner; the window keeps its size, since all cells are
  // equally large.
  InflateRect(&r, (r.right - r.left) * grow / 100, (r.bottom - r.top) * grow / 100);
  POINT at{r.left, r.top};
  ::ClientToScreen(m_hWnd, &at);
  m_pMagnifier->m_nValue = value;
  ::SetWindowPos(m_pMagnifier->m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(m_pMagnifier->m_hWnd, nullptr, FALSE);
  ::UpdateWindow(m_pMagnifier->m_hWnd);
}

void WGridPicker::CloseMagnifier() {
  WGridMagnifier* magnifier = m_pMagnifier;
  // Cleared first, because destroying the window deletes the object, and a call that comes back
  // here meanwhile finds nothing to close.
  m_pMagnifier = nullptr;
  m_bMagnifierOpen = FALSE;
  if (magnifier && magnifier->m_hWnd) magnifier->DestroyWindow();
}

// ---------------------------------------------------------------------------
// Mouse and keyboard

void WGridPicker::OnLeftDown(CPoint point) {
  int cell = HitTest(point.x, point.y);
  if (cell < 0) return;
  m_nLeftButton = 1;
  // With these flags and the capture set, moves outside the window still arrive and can scroll the
  // grid. The release counts as a click only while m_bButtonDown is set.
  m_bTracking = TRUE;
  m_bButtonDown = TRUE;
  ::SetCapture(m_hWnd);
  m_bMovedWhilePressed = FALSE;
  MarkCurrent(FALSE);
  m_nCurrent = cell;
  MarkCurrent(TRUE);
  m_nHoverCell = cell;
  // Comes last because OpenMagnifier shows m_nCurrent.
  if (m_bMagnify) OpenMagnifier();
}

void WGridPicker::OnMove(UINT flags, CPoint point) {
  m_bMovedWhilePressed = (flags & MK_LBUTTON) ? TRUE : FALSE;
  if (m_nFlags & GRIDF_REORDER)
    ::SetCursor(LoadCursorA(nullptr, IDC_CROSS));
  else if (m_bMagnify && (flags & MK_LBUTTON))
    ::SetCursor(nullptr);
  else
    ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  RECT area;
  GetGridClientRect(&area);
  if (m_bTracking) {
    // Dragging above or below the grid scrolls one row for each mouse message that arrives.
    if (ScrollBarShown()) {
      if (point.y < area.top)
        Scroll(SB_LINEUP, 0);
      else if (point.y >= area.bottom)
        Scroll(SB_LINEDOWN, 0);
    }
    // In a reordering grid the current cell stays where the press was, since OnLeftUp uses it as
    // the source of the move.
    if (!(m_nFlags & GRIDF_REORDER)) {
      int cell = HitTest(point.x, point.y);
      if (cell >= 0 && cell != m_nCurrent) {
        MarkCurrent(FALSE);
        m_nCurrent = cell;
        MarkCurrent(TRUE);
      }
    }
  }
  // Hit-tested again, as scrolling may have put another cell under the pointer.
  int cell = HitTest(point.x, point.y);
  m_nHoverCell = cell;
  if (cell >= 0 && PtInRect(&area, point)) {
    if (m_bMagnify && m_pMagnifier && (flags & MK_LBUTTON)) MoveMagnifier();
    // The none cell sends no hover message with a value, but the hover command still goes out.
    if (!(m_bHasNoneCell && cell == 0))
      ::SendMessageA(::GetParent(m_hWnd), GRID_MSG_NOTIFY, GRIDM_HOVER, LPARAM(cell - m_nNoneCount));
    OnHoverNotify();
  }
}

void WGridPicker::OnLeftUp(CPoint point) {
  // Letting the capture go tells this window it lost it: the press's state
  // is kept over that.
  BOOL buttonDown = m_bButtonDown, tracking = m_bTracking;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bButtonDown = buttonDown;
  m_bTracking = tracking;
  RECT area;
  GetGridClientRect(&area);
  // Letting go outside the grid cancels the press: no click is reported, though the mark stays on
  // the last cell reached.
  if (!PtInRect(&area, point)) {
    m_bTracking = FALSE;
    m_bButtonDown = FALSE;
    CloseMagnifier();
    return;
  }
  int cell = HitTest(point.x, point.y);
  if (cell < 0) return;
  m_bTracking = FALSE;
  HWND parent = ::GetParent(m_hWnd);
  // The message carries the source value in the low word and the target value in the high word.
  if (m_bMovedWhilePressed && (m_nFlags & GRIDF_REORDER) && cell != m_nCurrent && m_nCurrent >= 0) {
    ::SendMessageA(parent, GRID_MSG_NOTIFY, GRIDM_MOVED,
                   MAKELPARAM(WORD(m_nCurrent - m_nNoneCount), WORD(cell - m_nNoneCount)));
    ReportMove(m_nCurrent, cell);
    MarkCurrent(FALSE);
    MarkCurrent(TRUE);
  }
  // A release without a press in this grid reports no click, and a lost capture clears the flag as
  // well.
  if (m_bButtonDown) {
    m_bButtonDown = FALSE;
    MarkCurrent(FALSE);
    m_nCurrent = cell;
    MarkCurrent(TRUE);
    m_bNoneClicked = m_bHasNoneCell && cell == 0;
    if (m_bNoneClicked) OnNoneClickNotify();
    int value = m_bNoneClicked ? GRID_VALUE_NONE : cell - m_nNoneCount;
    // The high word is 1 for the left button and 0 for the right. The parent is checked because
    // the none-cell command just before may have destroyed it.
    if (::IsWindow(parent)) ::SendMessageA(parent, GRID_MSG_NOTIFY, GRIDM_CLICKED, MAKELPARAM(WORD(value), 1));
    if (!m_bNoneClicked) OnClickNotify();
  }
  if (m_bMagnify) CloseMagnifier();
}

void WGridPicker::OnRightDown(CPoint point) {
  m_nLeftButton = 0;
  int cell = HitTest(point.x, point.y);
  if (cell < 0) return;
  // A right press selects the cell too, so a menu or command that follows applies to the cell
  // under the pointer.
  MarkCurrent(FALSE);
  m_nCurrent = cell;
  MarkCurrent(TRUE);
  m_nRightCell = cell;
}

void WGridPicker::OnRightUp(CPoint point) {
  m_nLeftButton = 0;
  int cell = HitTest(point.x, point.y);
  m_nRightCell = cell;
  if (cell < 0) return;
  bool none = m_bHasNoneCell && cell == 0;
  int value = none ? GRID_VALUE_NONE : cell - m_nNoneCount;
  ::SendMessageA(::GetParent(m_hWnd), GRID_MSG_NOTIFY, GRIDM_CLICKED, MAKELPARAM(WORD(value), 0));
  RECT inner;
  // The commands need the pointer inside the frame, while the message above is sent for any hit on
  // the cell.
  if ((m_nFlags & GRIDF_RIGHTBUTTON) && InnerRectOfCell(cell, &inner) && PtInRect(&inner, point)) {
    if (none)
      OnRightNoneNotify();
    else
      OnRightClickNotify();
  }
}

void WGridPicker::OnMenu(CPoint screen) {
  // No menu appears during a drag, which holds the capture.
  if (::GetCapture() == m_hWnd) return;
  if (!m_hMenu) {
    Default();
    return;
  }
  POINT p = screen;
  // A menu asked for from the keyboard has the point -1, -1 and opens at the window's top left
  // corner.
  if (screen.x == -1 && screen.y == -1) {
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    p = POINT{w.left, w.top};
  }
  // With this flag a right click inside a cell is reported by OnRightUp, so the menu is left for
  // the frames and the space around the cells.
  if (m_nFlags & GRIDF_RIGHTBUTTON) {
    POINT c = p;
    ::ScreenToClient(m_hWnd, &c);
    int cell = HitTest(c.x, c.y);
    RECT inner;
    if (cell >= 0 && InnerRectOfCell(cell, &inner) && PtInRect(&inner, c)) {
      Default();
      return;
    }
  }
  ::TrackPopupMenu(m_hMenu, TPM_RIGHTBUTTON, p.x, p.y, 0, m_hNotify ? m_hNotify : m_hWnd, nullptr);
}

void WGridPicker::OnKey(UINT vk) {
  auto focusRect = [this] {
    if (::GetFocus() != m_hWnd) return;
    HDC dc = ::GetDC(m_hWnd);
    DrawFocus(dc);
    ::ReleaseDC(m_hWnd, dc);
  };
  auto visible = [this](int cell) { return VisibleIndexOf(cell) >= 0; };
  int last = m_nTotal - 1;
  if (last < 0) return;
  if (m_nCurrent < 0) m_nCurrent = 0;
  switch (vk) {
    case VK_PRIOR:
      // The paging keys move the view and leave the current cell where it is, possibly out of
      // sight.
      if (m_nFirst > 0) Scroll(SB_PAGEUP, 0);
      return;
    case VK_NEXT:
      if (m_nTotal >= m_nRows * m_nColumns + m_nFirst) Scroll(SB_PAGEDOWN, 0);
      return;
    case VK_HOME:
      Scroll(SB_TOP, 0);
      return;
    case VK_END:
      Scroll(SB_BOTTOM, 0);
      return;
  }
  int next = m_nCurrent;
  int scroll = 0;
  switch (vk) {
    case VK_LEFT:
      next = std::max(0, m_nCurrent - 1);
      if (!visible(next)) scroll = -1;
      break;
    case VK_RIGHT:
      next = std::min(last, m_nCurrent + 1);
      if (!visible(next)) scroll = 1;
      break;
    case VK_UP:
      next = m_nCurrent - m_nColumns;
      if (!visible(next)) {
        // A scroll step moves one cell less than a row when there is a none cell. With 5 columns
        // and m_nFirst at 4, cell 6 is at position 2; going up gives 1, corrected to 2, and after
        // the scroll cell 2 is at position 2, in the same column.
        next += m_nNoneCount;
        scroll = -1;
      }
      next = std::max(0, next);
      break;
    case VK_DOWN:
      next = m_nCurrent + m_nColumns;
      if (!visible(next)) {
        // The same correction downwards: with 5 columns, 2 rows and m_nFirst at 0, cell 7 leads to
        // 12, corrected to 11, which lands on position 7 once m_nFirst is 4.
        next -= m_nNoneCount;
        scroll = 1;
      }
      // Held at the last cell, which may already be in view.
      if (next > last) {
        next = last;
        if (visible(next)) scroll = 0;
      }
      break;
    default:
      return;
  }
  focusRect();  // the old focus rectangle goes (exclusive-or)
  MarkCurrent(FALSE);
  m_nCurrent = next;
  MarkCurrent(TRUE);
  focusRect();
  // Scrolling comes after the change of cell. A target out of view was not marked above, and
  // Scroll marks it and repaints the grid with its focus rectangle.
  if (scroll) {
    Scroll(scroll < 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  }
}

// ---------------------------------------------------------------------------
// Messages

LRESULT WGridPicker::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (r == -1) return -1;
      MakeScrollBar();
      return r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      if (m_bSetUp) {
        // The first paint after set-up makes cell 0 current, so a grid with cells shows a mark
        // from the start.
        if (m_nCurrent == -1) m_nCurrent = 0;
        PreparePaint(dc);
        if (::IsWindowEnabled(m_hWnd)) {
          PaintCells(dc, &ps.rcPaint);
          // The mark and the focus rectangle go on last, since painting the cells would cover
          // them.
          MarkCell(dc, m_nCurrent, TRUE);
          if (::GetFocus() == m_hWnd) DrawFocus(dc);
        } else {
          PaintDisabled(dc);
        }
      } else {
        FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
      }
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Painting fills the whole update area itself, so erasing beforehand would just cause
      // flicker.
      return 1;
    case WM_SYSCOLORCHANGE:
      MakePens();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_WININICHANGE:
    case WM_ENABLE: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
      return r;
    }
    case WM_WINDOWPOSCHANGING:
      // Runs before the default processing so that the corrected size is the one passed on.
      Relayout(reinterpret_cast<WINDOWPOS*>(lParam));
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (message == WM_SETFOCUS && ::GetCapture() == m_hWnd) ::ReleaseCapture();
      if (m_bSetUp) {
        HDC dc = ::GetDC(m_hWnd);
        // The same exclusive-or call serves both messages: it draws the rectangle when focus comes
        // and erases it when focus goes.
        DrawFocus(dc);
        ::ReleaseDC(m_hWnd, dc);
      }
      return r;
    }
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move between its controls.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (m_bSetUp) {
        switch (wParam) {
          case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
          case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
            OnKey(UINT(wParam));
            return 0;
        }
      }
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_VSCROLL:
      if (m_bSetUp) Scroll(LOWORD(wParam), short(HIWORD(wParam)));
      return 0;
    case WM_LBUTTONDOWN:
      if (!m_bSetUp) break;
      // A press on an empty position ends here and does not reach the default processing.
      if (HitTest(short(LOWORD(lParam)), short(HIWORD(lParam))) < 0) return 0;
      OnLeftDown(CPoint(DWORD(lParam)));
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE:
      if (m_bSetUp) OnMove(UINT(wParam), CPoint(DWORD(lParam)));
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_LBUTTONUP:
      if (m_bSetUp) OnLeftUp(CPoint(DWORD(lParam)));
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      if (m_bSetUp) OnDoubleClickNotify();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_RBUTTONDOWN:
      if (m_bSetUp) OnRightDown(CPoint(DWORD(lParam)));
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_RBUTTONUP:
      if (m_bSetUp) OnRightUp(CPoint(DWORD(lParam)));
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_CONTEXTMENU:
      OnMenu(CPoint(DWORD(lParam)));
      return 0;
    case WM_ACTIVATE:
      // Only a top-level grid can be the active window.
      if (lParam && !(::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD)) ::SetActiveWindow(m_hWnd);
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_DESTROY:
      CloseMagnifier();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // For a change of capture, lParam is the window that gets it. If that is the grid itself the
      // press goes on; otherwise the drag is dropped and the magnifier closed.
      if (message == WM_CANCELMODE || reinterpret_cast<HWND>(lParam) != m_hWnd) {
        m_bTracking = FALSE;
        m_bButtonDown = FALSE;
        CloseMagnifier();
      }
      return CWnd::WindowProc(message, wParam, lParam);
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void WGridPicker::PostNcDestroy() {
  CloseMagnifier();
  // The scroll bar is a child window and has been destroyed along with the grid, so its handle is
  // dropped.
  m_hScrollBar = nullptr;
  // Just a grid marked for it frees itself; any other belongs to whoever made it. Nothing may
  // follow this line.
  if (m_bAutoDelete) delete this;
}

// ---------------------------------------------------------------------------
// The placeholder class

LRESULT CALLBACK WGridPicker::PlaceholderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
  // The window's procedure has just been replaced, so this one handles a single message per
  // window, and the window behaves as a plain one until something subclasses it.
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

int GridPickerRegister() {
  HINSTANCE instance = WLibGetResourceHandle();
  WNDCLASSA existing{};
  // Registering twice counts as success if the existing class is the placeholder. A different
  // class under the same name gives 0, the same answer as a failed registration.
  if (::GetClassInfoA(instance, GRIDPICKER_CLASS, &existing))
    return existing.lpfnWndProc == &WGridPicker::PlaceholderProc ? 1 : 0;
  WNDCLASSA wc{};
  wc.style = CS_PARENTDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &WGridPicker::PlaceholderProc;
  wc.hInstance = instance;
  wc.lpszClassName = GRIDPICKER_CLASS;
  return ::RegisterClassA(&wc);
}

// Takes the same module handle as the registration, since a class is found by its name and
// instance together.
void GridPickerUnregister() { ::UnregisterClassA(GRIDPICKER_CLASS, WLibGetResourceHandle()); }
