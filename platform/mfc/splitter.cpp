// The static splitter: panes in a grid, the layout from ideal sizes, the
// bars' painting and their drag.
#include "platform/mfc/splitter.h"

#include <algorithm>

#include "platform/gdi/wingdi.h"
#include "platform/mfc/module.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

// Divides a child window into a grid of panes and lets the user drag the bars between them.
// Creating panes and setting sizes only records ideals and minimums; RecalcLayout turns them into
// current sizes and moves the pane windows, and the hit test, the painting and the tracker all
// work from those current sizes. A drag goes from OnLButtonDown through StartTracking and
// OnMouseMove to StopTracking, which stores a new ideal size and lays out again, or leaves the
// sizes alone when cancelled. CreateStatic has to come first, since it sizes the two arrays that
// the layout indexes.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_SETCURSOR()
  ON_MESSAGE(WM_KEYDOWN, OnKeyDownMsg)
  ON_MESSAGE(WM_CANCELMODE, OnCancelModeMsg)
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChangedMsg)
END_MESSAGE_MAP()

namespace {

constexpr const char kSplitterClass[] = "KinraSplitter";
constexpr int kMaxPaneExtent = 0x7FFF;

}  // namespace

BOOL AfxRegisterSplitterClass() {
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSA wc{};
  // Registering the same class name twice fails, so a class already known counts as success.
  if (::GetClassInfoA(instance, kSplitterClass, &wc)) return TRUE;
  wc = WNDCLASSA{};
  // With CS_DBLCLKS the second press of a double click arrives as WM_LBUTTONDBLCLK, which the map
  // above has no entry for, so it starts no drag.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  // A class brush given as a system colour is the colour's index plus one, which keeps index 0
  // distinct from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
  wc.lpszClassName = kSplitterClass;
  return ::RegisterClassA(&wc) != 0;
}

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd() = default;

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
  if (m_hWnd || nRows < 1 || nCols < 1 || nRows > kMaxPanes || nCols > kMaxPanes) return FALSE;
  if (!AfxRegisterSplitterClass()) return FALSE;
  m_nMaxRows = m_nRows = nRows;
  m_nMaxCols = m_nCols = nCols;
  // The arrays get their entries before the window is made, so that a WM_SIZE reaching
  // RecalcLayout finds one for every row and column.
  m_pRowInfo.assign(size_t(nRows), CRowColInfo{});
  m_pColInfo.assign(size_t(nCols), CRowColInfo{});
  const RECT empty{0, 0, 0, 0};
  return CWnd::Create(kSplitterClass, "", dwStyle | WS_CHILD, empty, pParentWnd, nID);
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext) {
  if (!m_hWnd || row < 0 || col < 0 || row >= m_nMaxRows || col >= m_nMaxCols) return FALSE;
  // An occupied place is refused: two children with the same id would leave GetPane able to find
  // only one of them.
  if (GetPane(row, col) || !pViewClass) return FALSE;
  CObject* object = pViewClass->CreateObject();
  if (!object) return FALSE;
  // The kind is checked before the static_cast below, which checks nothing itself.
  if (!object->IsKindOf(RUNTIME_CLASS(CWnd))) {
    delete object;
    return FALSE;
  }
  auto* pane = static_cast<CWnd*>(object);
  // The sizes belong to the whole column and row, so the last pane made decides. Making (0, 0)
  // with width 100 and then (1, 0) with width 150 leaves column 0 with the ideal 150. No layout is
  // run here.
  m_pColInfo[size_t(col)].nIdealSize = std::max(0, int(sizeInit.cx));
  m_pRowInfo[size_t(row)].nIdealSize = std::max(0, int(sizeInit.cy));
  // The window starts at its ideal size, kept to what window coordinates
  // hold (a size read from a damaged file would overflow the edges); the
  // layout gives it its place.
  const RECT r{0, 0, std::clamp(int(sizeInit.cx), 0, kMaxPaneExtent), std::clamp(int(sizeInit.cy), 0, kMaxPaneExtent)};
  if (!pane->Create(nullptr, "", WS_CHILD | WS_VISIBLE, r, this, UINT(IdFromRowCol(row, col)), pContext)) {
    // No window keeps the object: it is ours to delete.
    if (pane->m_hWnd) pane->DestroyWindow();
    else delete pane;
    return FALSE;
  }
  return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
  cyCur = cyMin = 0;
  if (row < 0 || row >= m_nMaxRows) return;
  cyCur = m_pRowInfo[size_t(row)].nCurSize;
  cyMin = m_pRowInfo[size_t(row)].nMinSize;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
  cxCur = cxMin = 0;
  if (col < 0 || col >= m_nMaxCols) return;
  cxCur = m_pColInfo[size_t(col)].nCurSize;
  cxMin = m_pColInfo[size_t(col)].nMinSize;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
  if (row < 0 || row >= m_nMaxRows) return;
  m_pRowInfo[size_t(row)].nIdealSize = std::max(0, cyIdeal);
  m_pRowInfo[size_t(row)].nMinSize = std::max(0, cyMin);
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
  if (col < 0 || col >= m_nMaxCols) return;
  m_pColInfo[size_t(col)].nIdealSize = std::max(0, cxIdeal);
  m_pColInfo[size_t(col)].nMinSize = std::max(0, cxMin);
}

int CSplitterWnd::GetRowIdeal(int row) const {
  return row >= 0 && row < m_nMaxRows ? m_pRowInfo[size_t(row)].nIdealSize : 0;
}

int CSplitterWnd::GetColumnIdeal(int col) const {
  return col >= 0 && col < m_nMaxCols ? m_pColInfo[size_t(col)].nIdealSize : 0;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
  // The range check also keeps ids unique: a column of 16 in row 0 would otherwise give the id of
  // row 1, column 0.
  if (!m_hWnd || row < 0 || col < 0 || row >= m_nMaxRows || col >= m_nMaxCols) return nullptr;
  return GetDlgItem(IdFromRowCol(row, col));
}

// Undoes IdFromRowCol: an id 18 above the first pane id is row 18 / 16 = 1, column 18 % 16 = 2.
// Only direct children count, and the outputs are left untouched on FALSE.
BOOL CSplitterWnd::IsChildPane(const CWnd* pWnd, int* pRow, int* pCol) const {
  if (!m_hWnd || !pWnd || !pWnd->m_hWnd || ::GetParent(pWnd->m_hWnd) != m_hWnd) return FALSE;
  const int id = ::GetDlgCtrlID(pWnd->m_hWnd) - int(AFX_IDW_PANE_FIRST);
  // A negative difference must stop here: -5 / 16 is 0 and -5 % 16 is -5, which would pass the
  // upper limits tested below.
  if (id < 0) return FALSE;
  const int row = id / kMaxPanes, col = id % kMaxPanes;
  if (row >= m_nMaxRows || col >= m_nMaxCols) return FALSE;
  if (pRow) *pRow = row;
  if (pCol) *pCol = col;
  return TRUE;
}

namespace {

// One dimension of the layout: every entry but the last gets its ideal size
// raised to its minimum and cut to what is left; the last gets the rest.
template <typename Info>
void LayoutSizes(std::vector<Info>& infos, int count, int total, int gap) {
  int left = std::max(0, total);
  for (int i = 0; i < count; ++i) {
    Info& info = infos[size_t(i)];
    // The last entry ignores its ideal and its minimum, so it can shrink to 0.
    if (i == count - 1) {
      info.nCurSize = left;
      break;
    }
    // With a total of 300, a gap of 6 and two entries, an ideal of 100 gives 100 and 194. An ideal
    // of 400 is cut to 300 and the last entry gets 0.
    info.nCurSize = std::min(std::max(info.nIdealSize, info.nMinSize), left);
    left = std::max(0, left - info.nCurSize - gap);
  }
}

}  // namespace

// Adds up the columns before this one, each with the gap after it: with a first column of 100 and
// a gap of 6, column 1 starts at 106. The answer is only as fresh as the last layout.
int CSplitterWnd::ColumnLeft(int col) const {
  int x = 0;
  for (int c = 0; c < col && c < m_nCols; ++c) x += m_pColInfo[size_t(c)].nCurSize + GapX();
  return x;
}

int CSplitterWnd::RowTop(int row) const {
  int y = 0;
  for (int r = 0; r < row && r < m_nRows; ++r) y += m_pRowInfo[size_t(r)].nCurSize + GapY();
  return y;
}

void CSplitterWnd::RecalcLayout() {
  if (!m_hWnd) return;
  // The counts can be changed by a derived class, so they are brought back within the arrays
  // before anything is indexed by them. The inner max keeps the upper limit of clamp from falling
  // below its lower one.
  m_nRows = std::clamp(m_nRows, 1, std::max(1, m_nMaxRows));
  m_nCols = std::clamp(m_nCols, 1, std::max(1, m_nMaxCols));
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  LayoutSizes(m_pColInfo, m_nCols, client.right - client.left, GapX());
  LayoutSizes(m_pRowInfo, m_nRows, client.bottom - client.top, GapY());
  // The moves are collected and applied together, so the panes change place in one step.
  // DeferWindowPos may return a different handle, or null on failure; after a null the batch is
  // lost, so the loop defers nothing more and EndDeferWindowPos is not called.
  HDWP moves = ::BeginDeferWindowPos(m_nRows * m_nCols);
  for (int row = 0; row < m_nRows; ++row) {
    for (int col = 0; col < m_nCols; ++col) {
      CWnd* pane = GetPane(row, col);
      if (!pane || !moves) continue;
      moves = ::DeferWindowPos(moves, pane->m_hWnd, nullptr, ColumnLeft(col), RowTop(row),
                               m_pColInfo[size_t(col)].nCurSize, m_pRowInfo[size_t(row)].nCurSize,
                               SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (moves) ::EndDeferWindowPos(moves);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The whole gap counts as the bar, border shares included: after a first column of 100, x from 100
// to 105 hits bar 0. A crossing is tested before the single bars because both are hit there.
int CSplitterWnd::HitTest(POINT pt) const {
  if (!m_hWnd) return kHitNone;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  if (pt.x < 0 || pt.y < 0 || pt.x >= client.right || pt.y >= client.bottom) return kHitNone;
  int col = -1, row = -1;
  for (int c = 0; c + 1 < m_nCols; ++c) {
    const int left = ColumnLeft(c) + m_pColInfo[size_t(c)].nCurSize;
    if (pt.x >= left && pt.x < left + GapX()) col = c;
  }
  for (int r = 0; r + 1 < m_nRows; ++r) {
    const int top = RowTop(r) + m_pRowInfo[size_t(r)].nCurSize;
    if (pt.y >= top && pt.y < top + GapY()) row = r;
  }
  if (col >= 0 && row >= 0) return kHitCross + row * kMaxPanes + col;
  if (col >= 0) return kHitVBar + col;
  if (row >= 0) return kHitHBar + row;
  return kHitNone;
}

HCURSOR CSplitterWnd::CursorFor(int ht) {
  // The codes are tested from the highest range down. With at most 16 panes a bar index ends at
  // 14, so vertical bars stop at 115 and never reach 201.
  if (ht >= kHitCross) return ::LoadCursorA(nullptr, IDC_SIZEALL);
  if (ht >= kHitHBar) return ::LoadCursorA(nullptr, IDC_SIZENS);
  if (ht >= kHitVBar) return ::LoadCursorA(nullptr, IDC_SIZEWE);
  return nullptr;
}

void CSplitterWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (dc) {
    // The bars, and the places of panes not made, in the face colour; the
    // panes paint themselves (the splitter's context would draw over them).
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // A system colour brush belongs to the system and is not deleted here.
    HBRUSH face = ::GetSysColorBrush(COLOR_3DFACE);
    for (int c = 0; c + 1 < m_nCols; ++c) {
      const int left = ColumnLeft(c) + m_pColInfo[size_t(c)].nCurSize;
      const RECT bar{left, client.top, left + GapX(), client.bottom};
      ::FillRect(dc, &bar, face);
    }
    for (int r = 0; r + 1 < m_nRows; ++r) {
      const int top = RowTop(r) + m_pRowInfo[size_t(r)].nCurSize;
      const RECT bar{client.left, top, client.right, top + GapY()};
      ::FillRect(dc, &bar, face);
    }
    for (int r = 0; r < m_nRows; ++r) {
      for (int c = 0; c < m_nCols; ++c) {
        if (GetPane(r, c)) continue;
        const RECT place{ColumnLeft(c), RowTop(r), ColumnLeft(c) + m_pColInfo[size_t(c)].nCurSize,
                         RowTop(r) + m_pRowInfo[size_t(r)].nCurSize};
        ::FillRect(dc, &place, face);
      }
    }
  }
  ::EndPaint(m_hWnd, &ps);
}

void CSplitterWnd::OnSize(UINT nType, int, int) {
  Default();
  // A minimised window has no client area, and a layout then would shrink the panes to nothing.
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

BOOL CSplitterWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  // Panes pass WM_SETCURSOR up to their parent, so the window is compared to leave the cursor over
  // a pane to the default handling.
  if (pWnd == this && nHitTest == HTCLIENT) {
    POINT pt;
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    if (HCURSOR cursor = CursorFor(HitTest(pt))) {
      ::SetCursor(cursor);
      return TRUE;
    }
  }
  return BOOL(Default());
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point) {
  if (m_bTracking) return;
  const int ht = HitTest(point);
  if (ht != kHitNone) StartTracking(ht, point);
}

// Decodes the hit code into the row and column being sized: 319 is 301 + 18, so row 1 and column
// 2. An index of -1 means that direction is not dragged.
void CSplitterWnd::StartTracking(int ht, POINT pt) {
  m_htTrack = ht;
  m_trackCol = m_trackRow = -1;
  if (ht >= kHitCross) {
    m_trackRow = (ht - kHitCross) / kMaxPanes;
    m_trackCol = (ht - kHitCross) % kMaxPanes;
  } else if (ht >= kHitHBar) {
    m_trackRow = ht - kHitHBar;
  } else {
    m_trackCol = ht - kHitVBar;
  }
  m_trackPos.x = m_trackCol >= 0 ? ColumnLeft(m_trackCol) + m_pColInfo[size_t(m_trackCol)].nCurSize : 0;
  m_trackPos.y = m_trackRow >= 0 ? RowTop(m_trackRow) + m_pRowInfo[size_t(m_trackRow)].nCurSize : 0;
  // The offset keeps the bar from jumping to the mouse: a press at 103 on a bar starting at 100
  // gives 3, and a move to 153 puts the tracker at 150.
  m_trackOffset.x = pt.x - m_trackPos.x;
  m_trackOffset.y = pt.y - m_trackPos.y;
  m_bTracking = TRUE;
  // Has to be read before SetFocus below, or it would name the splitter itself.
  m_hWndFocusBefore = ::GetFocus();
  ::SetCapture(m_hWnd);
  ::SetFocus(m_hWnd);  // Esc reaches the splitter
  // No WM_SETCURSOR comes while the mouse is captured, so the drag's cursor is set here once.
  if (HCURSOR cursor = CursorFor(ht)) ::SetCursor(cursor);
  InvertTracker();
}

// Inverting the same place twice restores it, so this both draws and erases the tracker. Calls
// must come in pairs with m_trackPos unchanged between them.
void CSplitterWnd::InvertTracker() {
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  if (m_trackCol >= 0) {
    const RECT r{m_trackPos.x, client.top, m_trackPos.x + GapX(), client.bottom};
    ::InvertRect(dc, &r);
  }
  if (m_trackRow >= 0) {
    RECT r{client.left, m_trackPos.y, client.right, m_trackPos.y + GapY()};
    ::InvertRect(dc, &r);
    if (m_trackCol >= 0) {
      // The crossing was inverted twice: invert it back once more.
      const RECT cross{m_trackPos.x, m_trackPos.y, m_trackPos.x + GapX(), m_trackPos.y + GapY()};
      ::InvertRect(dc, &cross);
    }
  }
  ::ReleaseDC(m_hWnd, dc);
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point) {
  if (!m_bTracking) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  POINT pos = m_trackPos;
  // The bar stays between the start of the column (row) it sizes and the
  // far edge of the client area.
  if (m_trackCol >= 0)
    pos.x = std::clamp(int(point.x - m_trackOffset.x), ColumnLeft(m_trackCol),
                       std::max(ColumnLeft(m_trackCol), int(client.right) - GapX()));
  // The max keeps clamp's limits in order when the client area is too small. In a height of 200
  // with a gap of 6, the bar below row 0 moves between 0 and 194.
  if (m_trackRow >= 0)
    pos.y = std::clamp(int(point.y - m_trackOffset.y), RowTop(m_trackRow),
                       std::max(RowTop(m_trackRow), int(client.bottom) - GapY()));
  if (pos.x == m_trackPos.x && pos.y == m_trackPos.y) return;
  // The old tracker is erased before m_trackPos changes; the other order would leave its inverted
  // trace on the screen.
  InvertTracker();
  m_trackPos = pos;
  InvertTracker();
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint) {
  if (m_bTracking) StopTracking(TRUE);
}

void CSplitterWnd::StopTracking(BOOL bAccept) {
  if (!m_bTracking) return;
  InvertTracker();
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; with the flag still set,
  // OnCaptureChangedMsg would start a second, cancelling stop.
  m_bTracking = FALSE;
  // When another window has already taken the capture, it is left with that window.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  HWND focus = m_hWndFocusBefore;
  m_hWndFocusBefore = nullptr;
  // The window that had the focus may have been destroyed during the drag.
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  if (!bAccept) return;
  if (m_trackCol >= 0) {
    CRowColInfo& info = m_pColInfo[size_t(m_trackCol)];
    // The tracker may be dropped below the minimum, which is applied only now: a minimum of 50 and
    // a drop at 20 store 50.
    info.nIdealSize = std::max(info.nMinSize, int(m_trackPos.x) - ColumnLeft(m_trackCol));
  }
  if (m_trackRow >= 0) {
    CRowColInfo& info = m_pRowInfo[size_t(m_trackRow)];
    info.nIdealSize = std::max(info.nMinSize, int(m_trackPos.y) - RowTop(m_trackRow));
  }
  RecalcLayout();
}

LRESULT CSplitterWnd::OnKeyDownMsg(WPARAM wParam, LPARAM) {
  // The key arrives here because StartTracking took the focus. Other keys, and Esc without a drag,
  // get the default handling.
  if (m_bTracking && wParam == VK_ESCAPE) {
    StopTracking(FALSE);
    return 0;
  }
  return Default();
}

LRESULT CSplitterWnd::OnCancelModeMsg(WPARAM, LPARAM) {
  // Does nothing when no drag is running, so no test is needed here.
  StopTracking(FALSE);
  return Default();
}

LRESULT CSplitterWnd::OnCaptureChangedMsg(WPARAM, LPARAM lParam) {
  // Another window took the mouse: the drag ends where it started.
  if (m_bTracking && reinterpret_cast<HWND>(lParam) != m_hWnd) StopTracking(FALSE);
  return Default();
}
