// The colour grid popup: a modal pop-up (template 20480) showing a grid of
// cells that a caller's callback draws, from which the user picks one with
// the mouse.  Controls: 20481 the vertical scroll bar, 20482 the grid area
// (subclassed here: it paints the cells and takes the mouse), 20483 the
// extra button.  One popup at a time.
#include <algorithm>
#include <cstring>

#include "color/ui/clrui.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/uires.h"

namespace {

// Runs a modal grid picker whose cells a caller's callback draws, and turns the click or command
// that closes it into one integer. GridPopupRun fills a state block on its own stack, and Init
// copies it into the dialog's data, where the dialog procedure and the subclassed grid area both
// work on it. Pressing and dragging move the highlight through Track, Release picks or remembers a
// cell, and Scroll shifts the first visible cell. Cell numbers inside the popup count the optional
// none cell, and they are converted when a cell is drawn or returned. The grid rectangle and the
// static control's old procedure are globals, so a second popup cannot run beside the first.
constexpr UINT kMsgClearValue = 4592;
constexpr UINT kMsgMenuOpen = 20626;

// Lives in the dialog's data from Init until WM_DESTROY. Cell numbers (first, current,
// highlighted, hovered) include the none cell when there is one, so entry 4 is then cell 5. The
// popup ends by setting ended, not by freeing this block.
struct GridPopupState {
  HWND owner;
  HWND preview;
  GridPopupDrawProc draw;
  void* data;
  HMENU menu;
  int gridWidth, gridHeight;
  int columns, rows;
  int cellWidth, cellHeight;
  // Kept at a multiple of columns, because Scroll gets the top row by dividing it by columns.
  int first;
  // The cell that OK, the extra button and menu commands refer to. Dragging does not change it; a
  // release in a popup with a menu and no extra button does.
  int current;
  int count;
  // In the owner's client coordinates until Layout has placed the popup. With previewFlag set,
  // Init then moves it to where Preview draws.
  RECT anchor;
  BOOL previewFlag;
  BOOL extraButton;
  int highlighted, hovered;
  // Set while a scroll request posted by a drag is waiting, so that fast mouse moves cannot pile
  // up more of them.
  BOOL scrollGuard;
  BOOL ended;
  BOOL menuBarPending;
  BOOL look3d;
  BOOL noneCell;
};

// The grid area's client rectangle (one popup at a time).
RECT g_gridRect;
// The static control's procedure from before the subclassing; GridAreaProc passes on to it what it
// does not handle itself.
WNDPROC g_staticProc = nullptr;

GridPopupState* StateOf(HWND dialog) { return static_cast<GridPopupState*>(DlgDataGet(dialog)); }

// Converts a cell to the caller's numbering. With a none cell, cell 0 gives -2 and cell 5 gives 4;
// without one the number is returned as it is.
int ResultOf(const GridPopupState* s, int cell) {
  if (!s->noneCell) return cell;
  return cell == 0 ? -2 : cell - 1;
}

// The first result wins. Closing the dialog can deactivate it, and WM_ACTIVATE would then call End
// again with -1 and replace the choice already made.
void End(HWND dialog, GridPopupState* s, int result) {
  if (s->ended) return;
  s->ended = TRUE;
  EndDialog(dialog, result);
}

// The cell must be visible. With 4 columns, first 8 and cells of 20 by 20, cell 13 has index 5, so
// row 1 and column 1, and gives {20, 20, 39, 39}. The right and bottom edges stop one pixel short,
// which leaves a line between neighbouring cells.
RECT CellRect(const GridPopupState* s, int cell) {
  int index = cell - s->first;
  int r = index / s->columns, c = index % s->columns;
  RECT rect = {c * s->cellWidth, r * s->cellHeight, (c + 1) * s->cellWidth - 1, (r + 1) * s->cellHeight - 1};
  return rect;
}

bool CellVisible(const GridPopupState* s, int cell) {
  return cell >= s->first && cell < s->first + s->columns * s->rows;
}

// The selection frame: 2 pixels, not-XOR, so drawing it twice removes it.
void DrawFrame(HWND grid, const GridPopupState* s, int cell) {
  // A hidden cell or -1 draws nothing. Callers erase the frame before they change highlighted or
  // first; done afterwards, the second drawing would land on another cell and leave the old frame
  // behind.
  if (cell < 0 || !CellVisible(s, cell)) return;
  HDC dc = GetDC(grid);
  RECT r = CellRect(s, cell);
  int old = SetROP2(dc, R2_NOTXORPEN);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  Rectangle(dc, r.left + 1, r.top + 1, r.right + 1, r.bottom + 1);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  // The pen has to be out of the device context before it is deleted, hence the SelectObject calls
  // above.
  DeleteObject(pen);
  SetROP2(dc, old);
  ReleaseDC(grid, dc);
}

void PaintGrid(HWND grid, GridPopupState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(grid, &ps);
  // An empty update rectangle is taken to mean the whole grid, so the intersection test is
  // skipped.
  bool all = IsRectEmpty(&ps.rcPaint);
  for (int r = 0; r < s->rows; ++r)
    for (int c = 0; c < s->columns; ++c) {
      int cell = s->first + r * s->columns + c;
      RECT rect = {c * s->cellWidth, r * s->cellHeight, (c + 1) * s->cellWidth - 1, (r + 1) * s->cellHeight - 1};
      RECT meet;
      if (!all && !IntersectRect(&meet, &rect, &ps.rcPaint)) continue;
      // Places after the last cell are filled with the face colour, because WM_ERASEBKGND erases
      // nothing. For the none cell the callback gets entry -1.
      if (cell < s->count) {
        int entry = s->noneCell ? cell - 1 : cell;
        if (s->draw) s->draw(s->data, dc, &rect, entry, s->data);
      } else {
        FillRect(dc, &rect, UiGetFaceBrush());
      }
    }
  EndPaint(grid, &ps);
  // Drawn after EndPaint through a device context of its own, on top of the fresh cells.
  DrawFrame(grid, s, s->highlighted);
}

// Draws the hovered cell into the preview window at the moved anchor rectangle. It does nothing
// without the preview flag, a window and a callback, or when hovered is outside 0 to count - 1.
void Preview(GridPopupState* s) {
  if (!s->previewFlag || !s->preview || !s->draw || s->hovered < 0 || s->hovered >= s->count) return;
  HDC dc = GetDC(s->preview);
  int entry = s->noneCell ? s->hovered - 1 : s->hovered;
  s->draw(s->data, dc, &s->anchor, entry, s->data);
  ReleaseDC(s->preview, dc);
}

// Moves the highlight to the cell under the pointer. With 4 columns, cells of 20 by 20 and first
// 8, the point (45, 25) gives 1 * 4 + 2 + 8 = 14. Staying on the same cell returns early, so the
// frame does not flicker.
void Track(HWND grid, GridPopupState* s, int x, int y) {
  if (s->cellWidth <= 0 || s->cellHeight <= 0 || x < 0 || y < 0) return;
  int cell = (y / s->cellHeight) * s->columns + x / s->cellWidth + s->first;
  if (cell >= s->count || cell == s->hovered) return;
  DrawFrame(grid, s, s->highlighted);
  s->hovered = s->highlighted = cell;
  DrawFrame(grid, s, s->highlighted);
  Preview(s);
}

void Release(HWND dialog, GridPopupState* s, int x, int y, bool doubleClick) {
  if (s->gridWidth <= 0 || s->gridHeight <= 0 || x < 0 || y < 0) return;
  RECT area = g_gridRect;
  if (x >= area.right || y >= area.bottom) return;
  // Scales the point over the whole area instead of dividing by the cell size, so pixels left over
  // by rounding still belong to the last row or column. In an area 83 pixels wide with 4 columns,
  // x = 82 gives 328 / 83 = 3.
  int cell = s->columns * (y * s->rows / (area.bottom ? area.bottom : 1)) + x * s->columns / (area.right ? area.right : 1) +
             s->first;
  if (cell < 0 || cell >= s->count) return;
  // With a menu and no extra button, a single click just sets the cell that a later menu command
  // refers to, and a double click picks it. Otherwise the first release picks and closes.
  if (s->extraButton || !s->menu || doubleClick) {
    End(dialog, s, ResultOf(s, cell));
  } else {
    s->current = cell;
  }
}

// The highest top row. With 41 cells, 8 columns and 4 rows it is 5 - 4 + 1 = 2, which shows rows 2
// to 5, the last of them holding one cell. A grid that fits gives 0.
int RangeMax(const GridPopupState* s) { return std::max(0, s->count / s->columns - s->rows + 1); }

// Serves both the scroll bar and the requests posted by a drag outside the grid. Positions are
// rows, while first is a cell number.
void Scroll(HWND dialog, GridPopupState* s, int code, int thumb) {
  int b = s->first / s->columns, m = RangeMax(s);
  int position = b;
  switch (code) {
    case SB_LINEUP: position = std::max(b - 1, 0); break;
    case SB_TOP: position = 0; break;
    case SB_LINEDOWN: position = std::min(b + 1, m); break;
    case SB_PAGEUP: position = std::max(b - s->rows, 0); break;
    case SB_PAGEDOWN: position = std::min(b + s->rows, m); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = std::max(0, std::min(thumb, m)); break;
    case SB_BOTTOM: position = m; break;
    default: break;
  }
  if (position != b) {
    HWND grid = GetDlgItem(dialog, kGridPopupGrid);
    // The frame goes at its old place first, since its right and bottom lines reach into the gap
    // that painting the cells leaves alone.
    DrawFrame(grid, s, s->highlighted);
    s->first = position * s->columns;
    SetScrollPos(GetDlgItem(dialog, kGridPopupScroll), SB_CTL, position, TRUE);
    // The whole area is drawn again: the cells and then the frame.
    InvalidateRect(grid, nullptr, FALSE);
    UpdateWindow(grid);
  }
  // Cleared even when nothing moved, so the next mouse move outside the grid may ask for another
  // line.
  s->scrollGuard = FALSE;
}

LRESULT CALLBACK GridAreaProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetParent(grid);
  GridPopupState* s = StateOf(dialog);
  if (!s) return CallWindowProcA(g_staticProc, grid, message, wParam, lParam);
  // Signed, because with the mouse captured the pointer can be left of or above the grid.
  int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  switch (message) {
    case WM_PAINT:
      PaintGrid(grid, s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCHITTEST:
      // A static control may otherwise report itself transparent to the mouse, and the clicks
      // would go to the dialog.
      return HTCLIENT;
    case WM_LBUTTONDOWN:
      s->scrollGuard = FALSE;
      SetCapture(grid);
      Track(grid, s, x, y);
      return 0;
    case WM_MOUSEMOVE:
      if (!(wParam & MK_LBUTTON)) return 0;
      if (y < 0) {
        if (!s->scrollGuard) {
          s->scrollGuard = TRUE;
          PostMessageA(dialog, WM_VSCROLL, SB_LINEUP, 0);
        }
      } else if (y >= g_gridRect.bottom) {
        if (!s->scrollGuard) {
          s->scrollGuard = TRUE;
          PostMessageA(dialog, WM_VSCROLL, SB_LINEDOWN, 0);
        }
      } else {
        Track(grid, s, x, y);
      }
      return 0;
    case WM_LBUTTONUP:
      // Capture is given up first, because Release may end the dialog.
      if (GetCapture() == grid) ReleaseCapture();
      Release(dialog, s, x, y, false);
      return 0;
    case WM_LBUTTONDBLCLK:
      Release(dialog, s, x, y, true);
      return 0;
    default:
      return CallWindowProcA(g_staticProc, grid, message, wParam, lParam);
  }
}

// Sizes the popup around the grid and places it below the anchor, starting at the anchor's
// horizontal middle. A grid width or height of 0 takes the template window's size instead.
void Layout(HWND dialog, GridPopupState* s) {
  HWND scroll = GetDlgItem(dialog, kGridPopupScroll);
  HWND grid = GetDlgItem(dialog, kGridPopupGrid);
  HWND extra = GetDlgItem(dialog, kGridPopupExtra);
  RECT window;
  GetWindowRect(dialog, &window);
  int scrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  int border = GetSystemMetrics(SM_CXBORDER);
  int menuHeight = GetSystemMetrics(SM_CYMENU);
  // Rounded down to whole columns: 130 pixels with 8 columns become 128.
  s->gridWidth = s->columns * (s->gridWidth / s->columns);
  int width = s->gridWidth ? s->gridWidth + scrollWidth : window.right - window.left;
  int gridHeight = s->gridHeight ? s->gridHeight : window.bottom - window.top;
  int height = gridHeight;
  int menuPart = s->menu ? border + menuHeight : 0;
  int buttonPart = s->extraButton ? menuHeight + 3 : 0;
  height += menuPart + buttonPart;

  POINT corner = {(s->anchor.left + s->anchor.right) / 2, s->anchor.bottom};
  POINT anchorTop = {0, s->anchor.top};
  ClientToScreen(s->owner, &corner);
  ClientToScreen(s->owner, &anchorTop);
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  int x = corner.x, y = corner.y;
  int total = height + 2 * border;
  if (x + width + 2 * border > screenW - 1) x = screenW - 1 - (width + 2 * border);
  if (y + total > screenH - 1) y = screenH - 1 - total;
  x = std::max(x, 0);
  y = std::max(y, 0);
  // Having been pushed up, the popup would cover its anchor, so it goes above it. On a screen 1080
  // high, with an anchor from 930 to 950 and a total of 200, y falls from 950 to 879 and then
  // becomes 730.
  if (y < corner.y) y = std::max(0, int(anchorTop.y) - total);
  MoveWindow(dialog, x, y, width + 2 * border, total, FALSE);

  int areaWidth = width - scrollWidth;
  int areaHeight = height - menuPart - buttonPart;
  MoveWindow(grid, 0, 0, areaWidth, areaHeight, FALSE);
  MoveWindow(scroll, areaWidth, 0, scrollWidth, areaHeight, FALSE);
  if (s->extraButton) {
    MoveWindow(extra, 0, areaHeight, width, buttonPart, FALSE);
  } else {
    ShowWindow(extra, SW_HIDE);
    EnableWindow(extra, FALSE);
  }
  // Taken after the move, as Init and Release work with the grid's real client size.
  GetClientRect(grid, &g_gridRect);
}

// Layout must run before the anchor is moved, since it places the popup by the owner's
// coordinates, and before the cell sizes are worked out, since these come from the rectangle it
// stores.
void Init(HWND dialog, const GridPopupState* given) {
  GridPopupState* s = static_cast<GridPopupState*>(DlgDataAlloc(dialog, sizeof(GridPopupState)));
  if (!s) {
    EndDialog(dialog, -1);
    return;
  }
  *s = *given;
  s->ended = FALSE;
  if (s->menu) {
    SetMenu(dialog, s->menu);
    s->menuBarPending = TRUE;
  }
  UiSetDialogFont3d(dialog, RtResourceInstance(), s->look3d);
  Layout(dialog, s);
  if (s->previewFlag) {
    int at = s->look3d ? 3 : 1;
    OffsetRect(&s->anchor, at - s->anchor.left, at - s->anchor.top);
  }
  HWND grid = GetDlgItem(dialog, kGridPopupGrid);
  WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GridAreaProc)));
  // Storing GridAreaProc as the old procedure would make it call itself without end.
  if (old != GridAreaProc) g_staticProc = old;
  SetScrollRange(GetDlgItem(dialog, kGridPopupScroll), SB_CTL, 0, RangeMax(s), FALSE);
  SetScrollPos(GetDlgItem(dialog, kGridPopupScroll), SB_CTL, s->first / s->columns, FALSE);
  s->cellWidth = g_gridRect.right / s->columns;
  s->cellHeight = g_gridRect.bottom / s->rows;
  s->highlighted = s->hovered = s->current;
  // Works together with the FALSE returned for WM_INITDIALOG, which keeps the dialog manager from
  // setting the focus elsewhere.
  SetFocus(dialog);
}

INT_PTR CALLBACK GridPopupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  GridPopupState* s = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      Init(dialog, reinterpret_cast<const GridPopupState*>(lParam));
      return FALSE;
    case WM_COMMAND: {
      if (!s) return FALSE;
      int id = LOWORD(wParam);
      if (id == IDOK) {
        End(dialog, s, ResultOf(s, s->current));
      } else if (id == IDCANCEL) {
        End(dialog, s, -1);
      } else if (id == kGridPopupExtra) {
        // Packs the current cell below the other results: -1 gives -3, 0 gives -4 and 3 gives -7.
        End(dialog, s, -s->current - 4);
      } else if (s->menu) {
        // A menu command goes to the owner, with the current cell in the high word, where it has
        // 16 bits. It is posted, so the popup can end without waiting for the owner's handler.
        PostMessageA(s->owner, WM_COMMAND, MAKEWPARAM(id, s->current), reinterpret_cast<LPARAM>(GetDlgItem(s->owner, id)));
        End(dialog, s, -1);
      }
      return TRUE;
    }
    case WM_VSCROLL:
      if (s) Scroll(dialog, s, LOWORD(wParam), short(HIWORD(wParam)));
      return TRUE;
    case WM_ACTIVATE:
      // Activating another window cancels the popup.
      if (s && LOWORD(wParam) == WA_INACTIVE && !s->ended) End(dialog, s, -1);
      return FALSE;
    case WM_NCPAINT:
      // The menu bar's area gets the menu colour once, before the frame
      // and the menu are drawn over it.
      if (s && s->menuBarPending) {
        s->menuBarPending = FALSE;
        RECT window;
        GetWindowRect(dialog, &window);
        HDC dc = GetWindowDC(dialog);
        if (dc) {
          const RECT bar{0, 0, window.right - window.left,
                         2 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYMENU)};
          FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
          ReleaseDC(dialog, dc);
        }
      }
      return FALSE;
    case WM_INITMENUPOPUP:
      // Sent rather than posted, so the owner has handled it before the menu appears.
      if (s) SendMessageA(s->owner, kMsgMenuOpen, wParam, s->hovered);
      return FALSE;
    case kMsgClearValue:
      if (lParam) *reinterpret_cast<LONG*>(lParam) = 0;
      return TRUE;
    case WM_CTLCOLORDLG:
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, kGridPopupGrid))
        return reinterpret_cast<INT_PTR>(GetStockObject(HOLLOW_BRUSH));
      return reinterpret_cast<INT_PTR>(UiCtlColor3d(message, wParam, lParam, s ? s->look3d : FALSE));
    case WM_DESTROY:
      // Destroying a window also destroys its menu, and this one came from the caller, so it is
      // detached first.
      if (s && s->menu) SetMenu(dialog, nullptr);
      DlgDataFree(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// Puts the current cell in the bottom visible row where it can. With 8 columns and 4 rows, cell 45
// gives 45 - 5 - 24 = 16, which shows cells 16 to 47; cell 10 gives 0.
int GridPopupFirstVisible(int current, int columns, int rows) {
  return std::max(0, current - current % columns - (rows - 1) * columns);
}

// Returns the chosen entry from 0 up, -2 for the none cell, -1 when the popup was cancelled or did
// not open, and lower values for the extra button.
int GridPopupRun(HWND owner, HWND preview, const RECT* anchor, int gridWidth, int gridHeight, int columns, int rows,
                 GridPopupDrawProc draw, void* data, int count, int current, BOOL previewFlag, BOOL extraButton,
                 HMENU menu, DWORD flags, BOOL look3d) {
  GridPopupState s{};
  s.owner = owner;
  s.preview = preview;
  s.draw = draw;
  s.data = data;
  s.menu = menu;
  s.gridWidth = gridWidth;
  s.gridHeight = gridHeight;
  s.columns = columns > 0 ? columns : 4;
  s.rows = rows > 0 ? rows : 4;
  // The top bit of flags adds a none cell in front. Count and current both move up by one, so a
  // current of -1 selects the none cell.
  s.noneCell = (flags & 0x80000000u) != 0;
  s.count = count + (s.noneCell ? 1 : 0);
  s.current = current + (s.noneCell ? 1 : 0);
  s.first = GridPopupFirstVisible(s.current, s.columns, s.rows);
  if (anchor) s.anchor = *anchor;
  s.previewFlag = previewFlag;
  s.extraButton = extraButton;
  s.look3d = look3d;
  s.highlighted = s.hovered = -1;
  INT_PTR result = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kGridPopupTemplate), owner, GridPopupProc,
                                   reinterpret_cast<LPARAM>(&s));
  return int(result);
}
