// CSplitterWnd: a static splitter.  A child window divided into a grid of
// panes, each pane a child window whose control id names its row and
// column (IdFromRowCol).  Between neighbouring columns and rows run the
// splitter bars; the user drags a bar to resize the panes beside it.
//
// Every row and column has an ideal size and a minimum; the layout
// (RecalcLayout) gives each row and column but the last its ideal size
// (at least its minimum, at most what is left) and the last one whatever
// the splitter bars leave of the client area.  The current sizes are what
// the last layout gave (GetRowInfo / GetColumnInfo).
//
// Geometry: a bar is m_cxSplitter (m_cySplitter) pixels thick with
// m_cxBorderShare (m_cyBorderShare) pixels kept on either side of it, so
// neighbouring panes lie m_cxSplitter + 2 * m_cxBorderShare apart.  The
// bars are painted in the 3D face colour.
#pragma once

#include <vector>

#include "platform/mfc/frame.h"
#include "platform/mfc/view.h"
#include "platform/mfc/wnd.h"

class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)

 public:
  CSplitterWnd();
  ~CSplitterWnd() override;

  // The most rows and columns a splitter can have (ids are 16 per row).
  static constexpr int kMaxPanes = 16;

  // Makes the splitter window as a child of the parent with nRows by nCols
  // panes (each 1 to 16), none made yet.  FALSE for counts out of range, an
  // object that has a window already or a window that is not made.
  BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                    UINT nID = AFX_IDW_PANE_FIRST);
  // Makes the pane at (row, col): an object of the run-time class (a CWnd
  // made by name), its window a visible child of the splitter with the
  // pane's id and the context as creation parameter.  sizeInit becomes the
  // ideal width of the column and the ideal height of the row.  FALSE for
  // a place outside the grid, a pane already there, a class that is not a
  // window class made by name, or a window that is not made (the object is
  // then deleted).
  virtual BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  int GetMaxRowCount() const { return m_nMaxRows; }
  int GetMaxColumnCount() const { return m_nMaxCols; }

  // The current size (from the last layout) and the minimum of a row or
  // column; both 0 for one out of range.
  void GetRowInfo(int row, int& cyCur, int& cyMin) const;
  void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
  // Sets the ideal size and the minimum (a negative value counts as 0);
  // the panes move at the next RecalcLayout.  Out of range: nothing.
  void SetRowInfo(int row, int cyIdeal, int cyMin);
  void SetColumnInfo(int col, int cxIdeal, int cxMin);
  // The ideal size of a row or column (0 out of range).
  int GetRowIdeal(int row) const;
  int GetColumnIdeal(int col) const;

  // The pane window at (row, col): the child of that id, or null.
  CWnd* GetPane(int row, int col) const;
  // The control id of the pane at (row, col).
  int IdFromRowCol(int row, int col) const { return int(AFX_IDW_PANE_FIRST) + row * kMaxPanes + col; }
  // TRUE when the window is a pane of this splitter (a child with a pane
  // id inside the grid); its row and column then go to *pRow and *pCol.
  BOOL IsChildPane(const CWnd* pWnd, int* pRow, int* pCol) const;

  // Lays the panes out in the client area from the ideal sizes and
  // repaints the bars.
  virtual void RecalcLayout();

  // Hit codes of the bars: the vertical bar right of column c is
  // kHitVBar + c, the horizontal bar below row r kHitHBar + r, and where
  // they cross kHitCross + r * 16 + c; kHitNone elsewhere.
  enum { kHitNone = 0, kHitVBar = 101, kHitHBar = 201, kHitCross = 301 };
  // The bar (or crossing) under a point of the client area.
  int HitTest(POINT pt) const;
  // TRUE while a bar is being dragged.
  BOOL IsTracking() const { return m_bTracking; }

 protected:
  struct CRowColInfo {
    int nMinSize = 0;
    int nIdealSize = 0;
    int nCurSize = 0;
  };

  int m_nMaxRows = 0;
  int m_nMaxCols = 0;
  int m_nRows = 0;  // current counts (a derived class may change them)
  int m_nCols = 0;
  int m_cxSplitter = 4;  // bar thickness
  int m_cySplitter = 4;
  int m_cxBorderShare = 1;  // kept on either side of a bar
  int m_cyBorderShare = 1;
  std::vector<CRowColInfo> m_pRowInfo;  // m_nMaxRows entries
  std::vector<CRowColInfo> m_pColInfo;  // m_nMaxCols entries

  // The gap between two neighbouring panes.
  int GapX() const { return m_cxSplitter + 2 * m_cxBorderShare; }
  int GapY() const { return m_cySplitter + 2 * m_cyBorderShare; }
  // The left (top) edge of a column (row) after the last layout.
  int ColumnLeft(int col) const;
  int RowTop(int row) const;

  // A bar drag: the mouse goes to the splitter (capture, keyboard focus)
  // and an inverted tracker follows it; releasing the button sets the
  // ideal size of the column left of (the row above) the bar and lays the
  // panes out again; Esc, a lost capture or WM_CANCELMODE end it unchanged.
  void StartTracking(int ht, POINT pt);
  void StopTracking(BOOL bAccept);

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg LRESULT OnKeyDownMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCancelModeMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCaptureChangedMsg(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // Inverts the tracker rectangle(s) in the splitter's client area.
  void InvertTracker();
  // The cursor of a hit code (null for none).
  static HCURSOR CursorFor(int ht);

  BOOL m_bTracking = FALSE;
  int m_htTrack = kHitNone;
  int m_trackCol = -1;  // the column left of the dragged bar, or -1
  int m_trackRow = -1;  // the row above the dragged bar, or -1
  POINT m_trackOffset{};  // the press point less the bar's top-left corner
  POINT m_trackPos{};     // the tracker's top-left corner (x for columns, y for rows)
  HWND m_hWndFocusBefore = nullptr;
};

// Registers the splitter window class "KinraSplitter" when the window
// system does not know it; FALSE when that fails.
BOOL AfxRegisterSplitterClass();
