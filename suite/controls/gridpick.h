// The grid picker: a window showing a scrolling grid of equal square cells,
// each standing for a value (0 to count - 1) that the owner paints, from
// which the user picks one with the mouse or the keyboard.  Options: a
// "none" cell (value -2) pinned at the top-left corner, flat or sunken cell
// frames, a magnifier showing the cell under a held button enlarged, drag
// reordering reported to the owner, and a context menu.
//
// Cell numbers: with a none cell, cell number 0 is the none cell and cell
// number n >= 1 holds value n - 1; without it cell number n holds value n.
//
// Notifications of the plain picker: WM_COMMAND to the notify window (the
// parent) with the control id and GRIDN_CLICK, GRIDN_HOVER or
// GRIDN_DOUBLECLICK in the high word (GRIDN_RIGHTCLICK, GRIDN_RIGHTNONE and
// GRIDN_NONECLICK for the right button and the none cell); besides, the
// parent gets GRID_MSG_NOTIFY with GRIDM_CLICKED, GRIDM_HOVER or GRIDM_MOVED
// as wParam (see below).  Derived classes (the drop-down grid's popup)
// replace the WM_COMMAND notifications through the virtual operations.
//
// User-interface thread only.
#pragma once

#include "platform/base/windef.h"
#include "platform/mfc/wnd.h"

#define GRIDPICKER_CLASS "SKT60_GridPicker"

// Flags of a grid (GridPickerDesc::flags).
#define GRIDF_NUMBERS 0x001      // exactly 1 and no draw procedure: each cell shows its number
#define GRIDF_FLAT 0x004         // thin face-coloured grid, the chosen cell framed black
#define GRIDF_BUTTONS 0x008      // sunken cell frames (flat wins when both are set)
#define GRIDF_NONECELL 0x010     // the none cell, value -2, at the top-left corner
#define GRIDF_MAGNIFY 0x020      // the magnifier
#define GRIDF_REORDER 0x080      // a drag onto another cell is reported as a move
#define GRIDF_MOREBUTTON 0x400   // the drop-down popup's More button
#define GRIDF_RIGHTBUTTON 0x800  // right clicks on cells are reported; the menu opens outside them
typedef UINT GRID_FLAGS;

// The private message the grid sends its parent, and its wParam codes.
#define GRID_MSG_NOTIFY 1034  // 0x40A
#define GRIDM_MOVED 1035      // lParam: source value (low word), target value (high word)
#define GRIDM_HOVER 1036      // lParam: the value under the pointer (never the none cell)
#define GRIDM_CLICKED 1037    // lParam: value (low word), 1 left / 0 right (high word)

// WM_COMMAND codes of the plain grid picker.
#define GRIDN_CLICK 1
#define GRIDN_HOVER 2
#define GRIDN_DOUBLECLICK 3
#define GRIDN_RIGHTCLICK 8
#define GRIDN_RIGHTNONE 9
#define GRIDN_NONECLICK 10

// The vertical scroll bar's child id.
#define GRID_SCROLLBAR_ID 201

// The none cell's value and "no cell".
#define GRID_VALUE_NONE (-2)

// Paints one cell: (device context, the cell's inner rectangle, value, the
// descriptor's draw value).
typedef int (*GridDrawProc)(HDC dc, const RECT* rect, int value, LPARAM drawValue);

struct GridPickerDesc {
  GridDrawProc drawProc;  // or null
  LPARAM drawValue;
  int cellSize;     // pixels; cells are square (below 1 counts as 1)
  GRID_FLAGS flags;
  int count;        // number of values
  int rows;         // visible rows wanted; 0: as many as the window holds
  int columns;      // 0: as many as the window's width holds
  int first;        // first visible cell, normally 0
  HMENU menu;       // context menu, or null (not owned)
};

// The longer record: separate cell width and height and the two margins.
struct GridPickerDescEx {
  GridDrawProc drawProc;
  LPARAM drawValue;
  int cellWidth;
  int cellHeight;
  GRID_FLAGS flags;
  int count;
  int rows;
  int columns;
  int first;
  int margin1;
  int margin2;
  HMENU menu;
};

class WGridPicker;

// The magnifier: a bordered popup that never takes the activation and
// shows one cell of its grid enlarged.
class WGridMagnifier : public CWnd {
  DECLARE_DYNAMIC(WGridMagnifier)

 public:
  WGridMagnifier();
  ~WGridMagnifier() override;

  WGridPicker* m_pGrid;  // not owned
  int m_nValue;          // the value shown (-2: the none cell)

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
};

class WGridPicker : public CWnd {
  DECLARE_DYNCREATE(WGridPicker)

 public:
  WGridPicker();
  ~WGridPicker() override;

  // --- Set-up and values ---
  // Copies the descriptor, lays the grid out in the client area and resizes
  // the window to the laid-out size, makes the scroll bar and updates the
  // window.  FALSE for a null descriptor or a window not made.
  BOOL Setup(const GridPickerDesc* desc);
  BOOL Setup(const GridPickerDescEx* desc);
  // Makes the picker's window with the class library's plain class.
  using CWnd::Create;
  virtual BOOL Create(const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle);
  // Current goes to the first cell, first to 0, total to count + none
  // count; rows shrink to the rows the count needs; the scroll bar is set
  // up again.
  virtual void SetCellCount(int count);
  // Moves the mark to the value's cell and pages the grid so it shows.
  // Values outside 0 to total - 1 are ignored.
  void ChooseValue(int value);
  // The current cell's value (-2: the none cell, -1: none).
  int GetCurrentValue() const;
  // The value of a cell number.
  int ValueOfCell(int cell) const { return cell - m_nNoneCount; }
  void SetMagnify(BOOL on, int percent);

  // --- The virtual operations ---
  virtual void PreparePaint(HDC dc);
  virtual void PaintCells(HDC dc, const RECT* update);
  virtual void DrawCell(HDC dc, int value, const RECT* inner);
  virtual void MarkCell(HDC dc, int cell, BOOL on);
  // A drag reorder ended; 1.
  virtual BOOL ReportMove(int from, int to);
  virtual void GetGridClientRect(LPRECT rect) const;
  virtual void OnClickNotify();
  virtual void OnHoverNotify();
  virtual void OnDoubleClickNotify();
  virtual void OnRightClickNotify();
  virtual void OnRightNoneNotify();
  virtual void OnNoneClickNotify();
  // Fits the grid into the rectangle (columns and rows shrink to what
  // fits); the rectangle takes the laid-out size.
  virtual void Layout(LPRECT rect);
  // The cell number at the client point, or -1.
  virtual int HitTest(int x, int y) const;
  // The cell rectangle of a visible index; FALSE when the index shows no
  // cell.
  virtual BOOL CellRect(int visibleIndex, LPRECT rect) const;

  // The visible index of a cell number, or -1 when it is not shown.
  int VisibleIndexOf(int cell) const;
  // The scroll bar, or null.
  HWND ScrollBar() const { return m_hScrollBar; }
  BOOL ScrollBarShown() const;

  // --- State, in order ---
  BOOL m_bMagnifierOpen;
  BOOL m_bAutoDelete;
  BOOL m_bMagnify;
  int m_nMagnifyPercent;
  BOOL m_bScrollBarMade;
  BOOL m_bMovedWhilePressed;
  int m_nMargin1;
  int m_nMargin2;
  int m_nHoverCell;
  RECT m_rcLayout;
  WGridMagnifier* m_pMagnifier;
  HWND m_hNotify;
  int m_nLeftButton;
  HMENU m_hMenu;
  BOOL m_bHasNoneCell;
  BOOL m_bNoneClicked;
  BOOL m_bButtonDown;
  int m_nNoneCount;
  HPEN m_hPenShadow;
  HPEN m_hPenText;
  HPEN m_hPenHighlight;
  HPEN m_hPenFace;
  HPEN m_hPenFace2;  // two pixels wide: the none cell's cross
  HWND m_hScrollBar;
  int m_nCellWidth;
  int m_nCellHeight;
  int m_nRows;
  int m_nColumns;
  int m_nTotal;
  int m_nFirst;
  GRID_FLAGS m_nFlags;
  int m_nFrameStyle;
  LPARAM m_nDrawValue;
  GridDrawProc m_pfnDraw;
  BOOL m_bTracking;
  int m_nCurrent;
  int m_nRightCell;
  int m_nScrollPos;
  int m_nNeedsScrollBar;
  BOOL m_bSetUp;  // a descriptor was taken: relayout and painting run

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  void MakePens();
  void FreePens();
  void MakeScrollBar();
  // Shows or hides the scroll bar with its range for the current layout.
  void SetupScrollBar();
  void Scroll(int code, int thumb);
  void ScrollRows(int step);
  void PaintDisabled(HDC dc);
  void DrawFrame(HDC dc, const RECT& cell);
  void DrawNoneCell(HDC dc, const RECT& inner);
  void DrawFocus(HDC dc);
  void Relayout(WINDOWPOS* pos);
  void OpenMagnifier();
  void CloseMagnifier();
  void MoveMagnifier();
  void Command(int code);
  void OnKey(UINT vk);
  void OnLeftDown(CPoint point);
  void OnMove(UINT flags, CPoint point);
  void OnLeftUp(CPoint point);
  void OnRightDown(CPoint point);
  void OnRightUp(CPoint point);
  void OnMenu(CPoint screen);
  // The inner rectangle of a cell number (the cell less the button frame).
  BOOL InnerRectOfCell(int cell, LPRECT rect) const;
  void MarkCurrent(BOOL on);
  BOOL SetupCommon();

 public:
  // Paints the none cell (a white square crossed out) into the rectangle;
  // the popup strip of the drop-down grid shares it.
  static void PaintNoneCell(HDC dc, const RECT& inner);
  // The placeholder class's procedure: hands the window to DefWindowProcA
  // at its first message.
  static LRESULT CALLBACK PlaceholderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// Registers the placeholder class "SKT60_GridPicker" under the UI library's
// resource instance (WLibGetResourceHandle).  The atom; when the class
// exists, 1 if its procedure is the placeholder's and 0 otherwise.
int GridPickerRegister();
void GridPickerUnregister();

// A window class of the class library's kind, registered on first use
// under the application's instance with DefWindowProcA (the objects made
// on it route their windows themselves); the same name for the same
// arguments.  Null when it cannot be registered.
LPCSTR GridWindowClass(UINT style, HCURSOR cursor, HBRUSH background);
// The plain class for controls made in code: double clicks, redraw on both
// size changes, the arrow cursor, no background.
LPCSTR GridPlainWindowClass();
