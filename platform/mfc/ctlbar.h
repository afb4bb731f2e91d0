// Control bars: windows that stand along the edges of a frame window or
// float in small frames of their own (toolbars, status bars, dialog bars).
//
// A frame that enables docking (frame.h) gets four dock bars, one per edge
// (ids AFX_IDW_DOCKBAR_TOP ... _RIGHT).  A docked control bar is a child of
// its dock bar, which arranges its bars in rows; a floating bar is a child
// of the dock bar (id AFX_IDW_DOCKBAR_FLOAT) of a CMiniDockFrameWnd
// (miniframe.h), a popup owned by the frame.  Every control bar made under
// a frame (the dock bars too) is in that frame's bar list; m_pDockSite
// names the frame for the bar's whole life, m_pDockBar the dock bar that
// holds it (null while it is in none).
//
// Layout: the frame's RecalcLayout offers each bar its part of the client
// area with WM_SIZEPARENT; a bar answers from CalcFixedLayout.  Idle update:
// WM_IDLEUPDATECMDUI makes a visible bar call OnUpdateCmdUI with its
// target frame.  Tips: every bar of the process shares one tip state
// (AfxGetControlBarTipState) under one lock.
#pragma once

#include <string>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/geom.h"
#include "platform/mfc/wnd.h"

class CFrameWnd;
class CDockBar;
struct AFX_SIZEPARENTPARAMS;

// Bar styles (CControlBar::m_dwStyle; the low 16 bits of a bar's creation style).
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_FLOAT_MULTI 0x0040L
#define CBRS_BORDER_3D 0x0080L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_FLOATING 0x0001L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)
#define CBRS_ALL 0x0040FFFFL
#define CBRS_NOALIGN 0x00000000L
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)

// Docking styles (EnableDocking).
#define CBRS_ALIGN_DOCKING CBRS_ALIGN_ANY

// Child ids of the dock bars.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;
// The first control bar id (toolbars), the status bar.
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;

// The status text: wParam a string id (lParam 0), or lParam the text
// itself.  AFX_IDS_IDLEMESSAGE is the id of the idle text ("Ready").
#define WM_SETMESSAGESTRING 0x0362
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;
// The help hit test: lParam the client point; the answer a help id or 0.
#define WM_HELPHITTEST 0x0366

// CalcDynamicLayout modes.
#define LM_STRETCH 0x01
#define LM_HORZ 0x02
#define LM_MRUWIDTH 0x04
#define LM_HORZDOCK 0x08
#define LM_VERTDOCK 0x10
#define LM_LENGTHY 0x20
#define LM_COMMIT 0x40

// The window class of control bars ("AfxControlBar"): registered on first
// use by CControlBar::PreCreateWindow, so CWnd::Create with this name
// makes a bar window.  Double clicks, arrow cursor, button-face background.
#define AFX_WNDCONTROLBAR "AfxControlBar"
BOOL AfxRegisterControlBarClass();

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)

 public:
  CControlBar();
  // Destroys the bar's window when it still has one.
  ~CControlBar() override;

  // Attributes (public, as the docking code of frames and bars reads them).
  DWORD m_dwStyle;      // CBRS_ bits: alignment, borders, floating
  DWORD m_dwDockStyle;  // the sides the bar may dock on (EnableDocking), 0 none
  CFrameWnd* m_pDockSite;  // the frame whose bar list holds the bar
  CDockBar* m_pDockBar;    // the dock bar holding the bar, or null
  void* m_pDockContext;    // no drag context of the platform's own: null
  BOOL m_bAutoDelete;      // PostNcDestroy deletes the object
  int m_cxLeftBorder, m_cxRightBorder, m_cyTopBorder, m_cyBottomBorder;
  int m_nMRUWidth;  // the floating width last used

  // Delayed showing (frame.h ShowControlBar with bDelay): applied by the
  // frame's next RecalcLayout.  tempHide marks bars that print preview hid.
  enum StateFlags { delayHide = 1, delayShow = 2, tempHide = 4 };
  UINT m_nStateFlags;

  DWORD GetBarStyle() const { return m_dwStyle; }
  // Sets the bar style; a change of borders or alignment repaints the bar.
  virtual void SetBarStyle(DWORD dwStyle);
  // The sides the bar may dock on (CBRS_ALIGN_ bits, CBRS_FLOAT_MULTI).
  void EnableDocking(DWORD dwDockStyle);
  // Floating: held by a floating dock bar.
  BOOL IsFloating() const;
  // The frame the bar lies in: its floating frame when it floats, else the dock site.
  CFrameWnd* GetDockingFrame() const;
  // The number of elements (0 here).
  virtual int GetCount() const;
  // Visible: the window's own visible style, or the delayed state pending.
  virtual BOOL IsVisible() const;
  virtual BOOL IsDockBar() const;
  void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0);
  // The window that gets the bar's commands and notifications: its owner
  // (GW_OWNER of a popup; for a child the owner set with SetOwner), else
  // the dock site.
  CWnd* GetBarOwner() const;
  void SetBarOwner(CWnd* pOwner) { m_pOwner = pOwner; }

  // The size the bar wants: bStretch to the frame's width (bHorz) or height.
  // The base answers its borders, stretched over the free area's length
  // when asked (the frame passes that length in m_sizeAvail before it asks).
  virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
  // For bars of dynamic size; the base answers CalcFixedLayout by the mode.
  virtual CSize CalcDynamicLayout(int nLength, DWORD nMode);
  // Brings the bar's elements up to date against the target (idle update).
  virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
  // Paints the bar; the base draws the borders.
  virtual void DoPaint(CDC* pDC);
  // Draws the borders of m_dwStyle inside rect and takes them out of it.
  virtual void DrawBorders(CDC* pDC, CRect& rect);
  // The command under the client point, filling pTI when given; -1 none.
  virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const;
  // Marks the bar to be shown or hidden by the frame's next layout.
  virtual void DelayShow(BOOL bShow);
  // Applies a delayed show or hide now (the frame's layout calls it).
  virtual void RecalcDelayShow(AFX_SIZEPARENTPARAMS* lpLayout);
  // Reflected messages of the bar's owner (WM_NOTIFY from the bar's own
  // records, e.g. tip texts); TRUE when the bar took it.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  void PostNcDestroy() override;

  // The free length along the bar's side during a layout (set by the
  // frame's layout before CalcFixedLayout is asked with bStretch).
  CSize m_sizeAvail;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // WM_SIZEPARENT: takes the bar's part of the free area (see frame.h).
  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  // WM_IDLEUPDATECMDUI: OnUpdateCmdUI(the owner frame, wParam) when visible.
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg int OnCreate(LPCREATESTRUCTA lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

  CWnd* m_pOwner;  // SetBarOwner, or null
};

// A dock bar: one edge of a frame (or the inside of a floating frame) that
// holds control bars in rows.  The bars stand in rows along the edge (top
// and bottom dock bars: rows from the top down, bars from the left; left
// and right dock bars the same, turned: rows from the left, bars from the
// top); consecutive rows and neighbouring bars overlap by 2 pixels, and the
// first row and first bar of a row start at -2, so the bars' shared
// borders are drawn once.
//
// DockControlBar with a rectangle (screen coordinates) puts the bar in the
// row its top names (the first row whose top + half its thickness lies
// below the rectangle's top, or a new row after the last) at the
// rectangle's left, before the first bar of the row that stands further
// along; without a rectangle the bar gets a new row after the last.  A bar
// never moves back over the bar before it in its row: it is pushed along.
class CDockBar : public CControlBar {
  DECLARE_DYNAMIC(CDockBar)

 public:
  explicit CDockBar(BOOL bFloating = FALSE);
  ~CDockBar() override;

  BOOL m_bFloating;  // the dock bar of a floating frame

  // Makes the dock bar window as child nID of the parent; dwStyle's
  // CBRS_ALIGN_ bit tells the edge.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);

  // Takes the bar: out of its former dock bar, made a child of this one,
  // its alignment bits set to this edge (and CBRS_FLOATING when this one
  // floats), then placed as described above.
  void DockControlBar(CControlBar* pBar, LPCRECT lpRect = nullptr);
  // Lets the bar go; an emptied row disappears.  A floating dock bar left
  // without visible bars hides its frame, and one left without bars
  // destroys it.  FALSE when the bar was not here.
  BOOL RemoveControlBar(CControlBar* pBar);
  int GetDockedCount() const;
  int GetDockedVisibleCount() const;
  // The bars, rows in order, each row from its start along the edge.
  std::vector<std::vector<CControlBar*>> GetRows() const;
  // The row holding the bar (index), -1 when it is not here.
  int RowOf(const CControlBar* pBar) const;
  // Shows or hides every bar through the dock site (a floating frame's Close).
  void ShowAll(BOOL bShow);
  // Moves the bars to their places and answers the dock bar's size: across
  // the edge, the rows' extent (0 without visible bars); along it, the
  // stretch length when bStretch, else the longest row.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
  BOOL IsDockBar() const override;
  // Horizontal: a top, bottom or floating-top dock bar (rows run across).
  BOOL IsHorzDock() const;

  // Lays the bars out in the dock bar's client area (moves their windows)
  // and answers the extent of the rows across the edge; *pLongest gets
  // the longest row's length along it.
  // With bMove FALSE nothing moves (a layout in query mode).
  int LayoutBars(int* pLongest = nullptr, BOOL bMove = TRUE);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  using CWnd::Create;
  struct Slot {
    CControlBar* bar;
    int pos;  // wanted start along the edge (client coordinates)
  };
  std::vector<std::vector<Slot>> m_rows;
  BOOL m_bQuery = FALSE;  // answering a layout in query mode
  // The laid-out top and thickness of each row (across the edge).
  void RowExtents(std::vector<int>& tops, std::vector<int>& thick) const;
  CSize BarSize(CControlBar* pBar) const;
  void DetachBar(CControlBar* pBar);
};

// The tip state that all control bars of the process share, guarded by the
// control-bar tip lock (a re-entrant lock: the holder may take it again).
struct AFX_CTLBAR_TIPSTATE {
  CWnd* pTipWnd;        // the tip window showing, or null
  BOOL bTipsShowing;    // tips come fast (one was shown, the cursor stays on the bar)
  BOOL bPromptShown;    // a prompt replaced the frame's idle status text
  INT_PTR nLastHit;     // the command hit of the tool under the cursor, -1 none
  CControlBar* pLastBar;  // the bar of that hit
  POINT ptLast;           // the last cursor point (screen)
};
AFX_CTLBAR_TIPSTATE* AfxGetControlBarTipState();
void AfxLockControlBarTips();
void AfxUnlockControlBarTips();
// Holds the tip lock for its scope.
class CControlBarTipLock {
 public:
  CControlBarTipLock() { AfxLockControlBarTips(); }
  ~CControlBarTipLock() { AfxUnlockControlBarTips(); }
  CControlBarTipLock(const CControlBarTipLock&) = delete;
  CControlBarTipLock& operator=(const CControlBarTipLock&) = delete;
};
// Whether the calling thread holds the tip lock (for tests and checks).
BOOL AfxControlBarTipsLocked();

// The tip window of control bars: a bordered popup (topmost, never
// activated) that shows one line of text in the info colours and sizes
// itself to it.  Made by CControlBarTip::CreateTip; the maker deletes it
// (DestroyTip).
class CControlBarTip : public CWnd {
  DECLARE_DYNAMIC(CControlBarTip)

 public:
  // A new tip window owned by pOwner (hidden, empty); null on failure.
  static CControlBarTip* CreateTip(CWnd* pOwner);
  // Destroys the window and deletes the object (null is ignored).
  static void DestroyTip(CWnd* pTip);
  // Sets the text and sizes the window to it (3 pixels around the text).
  void SetTipText(LPCSTR lpszText);
  const std::string& GetTipText() const { return m_text; }

 protected:
  afx_msg void OnPaint();
  // The tip lies over the item it names: the pointer's presses go through
  // it to the item (HTTRANSPARENT), so a click on a button whose tip shows
  // presses the button and never activates the tip.
  afx_msg LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  std::string m_text;
};

// The button entries of CToolBar::SetButtons: ID_SEPARATOR stands for a
// separator.
#define ID_SEPARATOR 0

// CToolBar: a control bar holding a common-controls toolbar
// ("ToolbarWindow32") that fills it.  Buttons are set by command id; the
// bar's idle update enables and checks them from their handlers, and their
// clicks reach the bar's owner as WM_COMMAND.  The fixed layout is one row
// (horizontal) or one column (vertical) of the buttons' rectangles plus
// the bar's borders.
class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)

 public:
  CToolBar();
  ~CToolBar() override;

  // Makes the bar (dwStyle: WS_ and CBRS_ bits) as child nID of the parent
  // frame with its toolbar control inside.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
  // The button size (default 23 x 22) and image size (16 x 15).
  void SetSizes(SIZE sizeButton, SIZE sizeImage);
  // Replaces the buttons: one per id, ID_SEPARATOR a separator; image i
  // for the i-th non-separator.
  BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
  int GetCount() const override;
  UINT GetItemID(int nIndex) const;
  int CommandToIndex(UINT nIDFind) const;
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  UINT GetButtonStyle(int nIndex) const;  // TBSTYLE_ bits
  // The control's TBSTATE_ bits of the button.
  UINT GetButtonState(int nIndex) const;
  HWND GetToolBarCtrl() const { return m_hWndToolBar; }

  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  CSize m_sizeButton;
  CSize m_sizeImage;
  HWND m_hWndToolBar;
  std::vector<UINT> m_ids;

 private:
  using CWnd::Create;
};
