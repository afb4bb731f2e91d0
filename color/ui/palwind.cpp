// The palette windows: the palette grid window ("SKT60_PALCLASS"), a
// scrolling grid of one palette type's colours with a selection frame,
// click selection and drag-to-reorder; and the classes of the on-screen
// palette and the palette strip window.
#include "color/ui/palwind.h"

#include <algorithm>
#include <new>

#include "color/clrdevice.h"
#include "color/clrhooks.h"
#include "color/palctx.h"
#include "color/ui/clrui.h"
#include "color/ui/winstate.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/controls.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/errbox.h"

namespace {

// Shows one palette type as a grid of cells and lets the user select an entry, scroll, or drag an
// entry to a new place. PalGridCreate works out the geometry and passes a state record that the
// window procedure copies; later messages find that copy through the window. Entries are numbered
// row by row, and scrolling changes only the first visible row, from which hit testing and drawing
// both start. The drag variables and the 3D look are shared by all grid windows.
constexpr int kMaxSide = 80;

// selection is an entry number, or -1 for none; top is the first visible row. rows and columns are
// at least 1, which the divisions by columns rely on.
struct PaletteGridState {
  PaletteContext* context;
  int type;
  int rows, columns;
  int selection;
  int count;
  int top;
  int limit;
  int cellWidth, cellHeight;
  int dragAllowed;
};

// One set serves all grids because the mouse capture, and so a drag, belongs to one window at a
// time.
bool g_dragging = false;
int g_dragStart = -1;
BOOL g_grid3D = TRUE;

// Null until WM_CREATE has stored the state and again once WM_DESTROY has removed it.
PaletteGridState* StateOf(HWND hwnd) { return static_cast<PaletteGridState*>(ClrUiWindowState(hwnd, 0)); }

// The range lets the view run past the last full row. With 100 entries in 10 columns and 5 visible
// rows it is 100 / 10 - 5 + 2 = 7, so rows 10 and 11 show as empty cells at the end. Short
// palettes give 0.
int RangeMax(const PaletteGridState* s) {
  return std::max(0, std::min(s->count / s->columns - s->rows + 2, s->limit));
}

void SetRange(HWND hwnd, const PaletteGridState* s) {
  SetScrollRange(hwnd, SB_VERT, 0, RangeMax(s), FALSE);
  SetScrollPos(hwnd, SB_VERT, s->top, TRUE);
}

// Answers -1 outside the grid, but the number may lie past the palette's end when an empty cell is
// hit, so callers compare it with count. With 8 columns, 10-pixel cells and top 2, the point (35,
// 12) is column 3, row 1: 3 + 8 * (1 + 2) = 27.
int HitTest(HWND hwnd, const PaletteGridState* s, int x, int y) {
  if (x < 0 || y < 0 || s->cellWidth <= 0 || s->cellHeight <= 0) return -1;
  int row = y / s->cellHeight, column = x / s->cellWidth;
  if (row > s->rows - 1 || column > s->columns - 1) return -1;
  return column + s->columns * (row + s->top);
}

// The reverse of HitTest. An entry scrolled off the view gives a rectangle outside the grid, which
// is why DrawFrame tests for visibility first.
RECT CellRect(const PaletteGridState* s, int entry) {
  int row = entry / s->columns - s->top, column = entry % s->columns;
  return RECT{column * s->cellWidth, row * s->cellHeight, (column + 1) * s->cellWidth, (row + 1) * s->cellHeight};
}

bool SelectionVisible(const PaletteGridState* s) {
  if (s->selection < 0 || s->selection > s->count) return false;
  int row = s->selection / s->columns;
  return row >= s->top && row < s->top + s->rows;
}

// Paint passes its own DC; without one the window's DC is borrowed and released here. The hollow
// brush keeps the rectangles from covering the colour.
void DrawFrame(HWND hwnd, const PaletteGridState* s, HDC given = nullptr) {
  if (!SelectionVisible(s)) return;
  HDC dc = given ? given : GetDC(hwnd);
  RECT r = CellRect(s, s->selection);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  // Two black rings with a white one between them stand out on dark and light colours alike. The
  // outer ring reaches one pixel beyond the cell at the left and bottom.
  if (g_grid3D) {
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, r.left - 1, r.top, r.right, r.bottom + 1);
    Rectangle(dc, r.left + 1, r.top + 2, r.right - 2, r.bottom - 1);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    Rectangle(dc, r.left, r.top + 1, r.right - 1, r.bottom);
    SelectObject(dc, oldPen);
  } else {
    // Inverting the pixels gives contrast without choosing a colour, but a second drawing at the
    // same place would remove the frame, so the cells must be repainted in between.
    int rop = SetROP2(dc, R2_NOT);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    Rectangle(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    SetROP2(dc, rop);
  }
  SelectObject(dc, oldBrush);
  if (!given) ReleaseDC(hwnd, dc);
}

// LineTo leaves out the end point, hence the + 1 on some ends in Paint. The old pen goes back
// first because a pen should not be deleted while selected.
void Line(HDC dc, int x0, int y0, int x1, int y1, int sysColour) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(sysColour));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Paint(HWND hwnd, PaletteGridState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  PaletteEntry* entries = PalLockEntries(s->context, s->type);
  // A null pointer is an error only if the palette has entries; an empty one is drawn as empty
  // cells. EndPaint is needed on this path too, or the window would keep receiving WM_PAINT.
  if (!entries && s->count > 0) {
    RtErrorBox(1001, "palwind", __LINE__, nullptr, FALSE);
    EndPaint(hwnd, &ps);
    return;
  }
  PalSelect(s->context, dc);
  for (int row = 0; row < s->rows; ++row)
    for (int column = 0; column < s->columns; ++column) {
      int entry = column + s->columns * (s->top + row);
      RECT r = {column * s->cellWidth, row * s->cellHeight, (column + 1) * s->cellWidth, (row + 1) * s->cellHeight};
      if (entry >= s->count || !entries) {
        // FillRect takes a system colour in place of a brush when given its index plus one.
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        continue;
      }
      HBRUSH brush = ClrCreateDeviceBrush(s->context, dc, &entries[entry].colour, 0);
      if (g_grid3D) {
        // The fill goes first because the edge lines overlap it. In a 16 by 16 cell at the origin
        // it covers x 2-13 and y 3-14, and the button-face line is then drawn over y 14.
        RECT inner = {r.left + 2, r.top + 3, r.right - 2, r.bottom - 1};
        if (brush) FillRect(dc, &inner, brush);
        int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
        Line(dc, rr, t, rr, b + 1, COLOR_BTNHIGHLIGHT);
        Line(dc, l, b, rr + 1, b, COLOR_BTNHIGHLIGHT);
        Line(dc, l, t, l, b, COLOR_BTNSHADOW);
        Line(dc, l, t, rr, t, COLOR_BTNSHADOW);
        Line(dc, rr - 1, t + 1, rr - 1, b, COLOR_BTNFACE);
        Line(dc, l + 1, b - 1, rr, b - 1, COLOR_BTNFACE);
        Line(dc, l + 1, t + 1, l + 1, b - 1, COLOR_BTNTEXT);
        Line(dc, l + 1, t + 1, rr - 1, t + 1, COLOR_BTNTEXT);
      } else if (brush) {
        FillRect(dc, &r, brush);
      }
      if (brush) DeleteObject(brush);
    }
  if (entries) PalUnlockEntries(s->context, s->type);
  // The frame comes after all cells, since neighbouring cells would paint over the part that
  // reaches outside its own.
  DrawFrame(hwnd, s, dc);
  EndPaint(hwnd, &ps);
}

// Single lines shift the existing pixels and paint the uncovered strip at once; larger jumps
// repaint the whole window. Going from top 3 to 4 with 16-pixel cells gives delta -1 and moves the
// picture up by 16.
void ScrollTo(HWND hwnd, PaletteGridState* s, int top, bool byPixels) {
  if (top == s->top) return;
  int delta = s->top - top;
  s->top = top;
  SetScrollPos(hwnd, SB_VERT, top, TRUE);
  if (byPixels) {
    ScrollWindow(hwnd, 0, delta * s->cellHeight, nullptr, nullptr);
    UpdateWindow(hwnd);
  } else {
    InvalidateRect(hwnd, nullptr, TRUE);
  }
}

void Scroll(HWND hwnd, PaletteGridState* s, int code, int thumb) {
  int m = RangeMax(s);
  switch (code) {
    case SB_LINEUP: if (s->top > 0) ScrollTo(hwnd, s, s->top - 1, true); break;
    case SB_LINEDOWN: if (s->top < m) ScrollTo(hwnd, s, s->top + 1, true); break;
    // A page moves by one row less than is visible, so one row stays in view: with 5 rows, paging
    // down from row 0 goes to row 4.
    case SB_PAGEUP:
      if (s->top != 0) ScrollTo(hwnd, s, std::max(0, std::min(s->top - s->rows + 1, s->limit)), false);
      break;
    case SB_PAGEDOWN:
      if (s->top != m) ScrollTo(hwnd, s, std::max(0, std::min(s->top + s->rows - 1, s->limit)), false);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(hwnd, s, std::max(0, std::min(thumb, s->limit)), false); break;
    default: break;
  }
}

}  // namespace

LRESULT CALLBACK PalGridWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    const PaletteGridState* given = cs ? static_cast<const PaletteGridState*>(cs->lpCreateParams) : nullptr;
    // The record is copied because the one passed in is a local of PalGridCreate. The block stays
    // locked for the window's life, so the stored address remains valid. If allocation fails, the
    // window exists without state and its messages go to DefWindowProcA.
    HGLOBAL block = given ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(PaletteGridState)) : nullptr;
    void* address = block ? GlobalLock(block) : nullptr;
    if (address) ClrUiStoreWindowState(hwnd, 0, new (address) PaletteGridState(*given));
    return 0;
  }
  PaletteGridState* s = StateOf(hwnd);
  if (!s) return DefWindowProcA(hwnd, message, wParam, lParam);
  // Read again for each message, as the palette can grow or shrink between them.
  s->count = PalGetCount(s->context, s->type);
  // The casts keep the sign: during a captured drag the pointer can be left of or above the
  // window.
  int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
  switch (message) {
    case WM_DESTROY: {
      // The state is unregistered before it is freed, so messages that follow WM_DESTROY find
      // none. GlobalHandle recovers the handle from the locked address.
      ClrUiStoreWindowState(hwnd, 0, nullptr);
      HGLOBAL block = GlobalHandle(s);
      if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
      }
      return 0;
    }
    case WM_SHOWWINDOW:
      if (wParam) {
        g_dragging = false;
        // Puts the selection on the last visible row: entry 57 with 10 columns and 4 rows is in
        // row 5, so top becomes 2.
        s->top = std::max(0, s->selection / s->columns - s->rows + 1);
        SetRange(hwnd, s);
      }
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client,
               g_grid3D ? reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1) : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      return 1;
    }
    case WM_PAINT:
      SetRange(hwnd, s);
      Paint(hwnd, s);
      return 0;
    case WM_VSCROLL:
      Scroll(hwnd, s, LOWORD(wParam), short(HIWORD(wParam)));
      return 0;
    case WM_LBUTTONDOWN: {
      // The repaint this queues removes the old frame; the new one is drawn directly below without
      // waiting for it.
      InvalidateRect(hwnd, nullptr, FALSE);
      int entry = HitTest(hwnd, s, x, y);
      bool exists = entry >= 0 && entry < s->count;
      // During this call PalGridSelection still answers the earlier selection, and the clicked
      // entry set afterwards overrides a selection made by the handler.
      if (exists) SendMessageA(GetParent(hwnd), kPalGridNotify, WPARAM(entry), reinterpret_cast<LPARAM>(hwnd));
      g_dragStart = entry;
      s->selection = entry;
      DrawFrame(hwnd, s);
      if (exists && s->dragAllowed) {
        // Capture brings moves and the button release here even outside the window, which
        // scrolling while dragging depends on.
        SetCapture(hwnd);
        g_dragging = true;
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (g_dragging) {
        RECT client;
        GetClientRect(hwnd, &client);
        // Scrolls one row per mouse message, with no timer, so the view moves only while the mouse
        // does.
        if (y >= client.bottom)
          Scroll(hwnd, s, SB_LINEDOWN, 0);
        else if (y < 0)
          Scroll(hwnd, s, SB_LINEUP, 0);
        if (ClrUiDragCursor()) SetCursor(ClrUiDragCursor());
      } else {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      }
      return 0;
    case WM_LBUTTONUP: {
      int entry = HitTest(hwnd, s, x, y);
      // Releasing on the starting entry is a plain click. A drop on an empty cell goes to the last
      // entry: with 20 entries, cell 23 becomes 19.
      if (g_dragging && entry >= 0 && entry != g_dragStart) {
        entry = std::min(entry, s->count - 1);
        // The move tells the context's owner that the palette changed.
        PalMoveEntry(s->context, g_dragStart, entry);
        s->selection = entry;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      if (GetCapture() == hwnd) ReleaseCapture();
      g_dragging = false;
      return 0;
    }
    case kPalGridSelectColour: {
      if (!lParam) return 0;
      int index = PalFindEntryByColour(s->context, s->type, reinterpret_cast<const ColourRecord*>(lParam), nullptr, 0);
      // An unchanged selection causes no scrolling or repaint. A negative index clears the
      // selection and leaves the view where it is.
      if (index != s->selection) {
        s->selection = index;
        if (index >= 0) s->top = std::max(0, std::min(index / s->columns - s->rows + 1, RangeMax(s)));
        SetRange(hwnd, s);
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
      }
      return 0;
    }
    case kPalGridRepaint:
      SetRange(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

HWND PalGridCreate(PaletteContext* context, HWND parent, const RECT* rect, int type, int selection, int rows,
                   int columns, BOOL dragAllowed) {
  if (!context || !rect) return nullptr;
  PaletteGridState s{};
  s.context = context;
  s.type = type;
  s.count = PalGetCount(context, type);
  s.selection = selection >= 0 && selection < s.count ? selection : 0;
  s.rows = std::max(1, std::min(rows, kMaxSide));
  s.columns = std::max(1, std::min(columns, kMaxSide));
  s.limit = ((s.columns + 3005) / s.columns - s.rows) * s.columns;
  s.dragAllowed = dragAllowed;
  int border = GetSystemMetrics(SM_CXBORDER), borderY = GetSystemMetrics(SM_CYBORDER);
  int scroll = GetSystemMetrics(SM_CXVSCROLL);
  int width = rect->right - rect->left, height = rect->bottom - rect->top;
  // Cells get whole pixels and the window shrinks to fit them. For a width of 200, a 17-pixel
  // scroll bar, a 1-pixel border and 10 columns, cells are 18 wide and the window 198, moved right
  // by 1 to centre it.
  s.cellHeight = (height - 2 * borderY) / s.rows;
  s.cellWidth = (width - scroll - border) / s.columns;
  int windowWidth = scroll + border + s.columns * s.cellWidth;
  int windowHeight = s.rows * s.cellHeight + 2 * borderY;
  int x = rect->left + (width - windowWidth) / 2;
  // Passing the address of a local works because WM_CREATE, which copies it, is sent before
  // CreateWindowExA returns.
  return CreateWindowExA(0, CLRUI_PALCLASS, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, x, rect->top,
                         windowWidth, windowHeight, parent, nullptr, nullptr, &s);
}

void PalGridSelectColour(HWND window, const ColourRecord* colour) {
  SendMessageA(window, kPalGridSelectColour, 0, reinterpret_cast<LPARAM>(colour));
}

void PalGridDestroy(HWND window) {
  if (window) DestroyWindow(window);
}

// Affects every grid but repaints none; the result is the new flag, not the former one.
BOOL PalGridSet3DLook(BOOL flag) {
  g_grid3D = flag;
  return flag;
}

void PalNotifyRepaint(PaletteContext* context) {
  if (context && context->owner) SendMessageA(context->owner, 18437, kPalOwnerNotifyCode, 0);
}

// -1 can also come from a grid with state, when no entry is selected.
int PalGridSelection(HWND window) {
  PaletteGridState* s = StateOf(window);
  return s ? s->selection : -1;
}

int PalGridTopRow(HWND window) {
  PaletteGridState* s = StateOf(window);
  return s ? s->top : -1;
}

