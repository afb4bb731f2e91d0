// CFrameWnd: the least frame window the rollup manager needs.  A frame is
// a top-level window whose client area is shared by control bars along its
// edges and the view pane (the child with id AFX_IDW_PANE_FIRST) in what
// the bars leave free.  The bar layout is CWnd::RepositionBars (wnd.h): every
// child in an id range is offered the parent-size message so that it can
// take its part of the client area, and the leftover child gets the rest.
//
// A frame answers the free client area (RepositionBars in query mode) and
// keeps its view pane in that area when it is sized (RecalcLayout).
//
// Docking (EnableDocking and the calls after it): the frame gets four dock
// bars (ctlbar.h) and keeps the list of its control bars; bars dock on its
// edges or float in CMiniDockFrameWnd frames (miniframe.h) that it owns.
// Its layout gives the dock bars their part first (top and bottom across
// the whole width, then left and right in the height they leave), then the
// other bars in child order, then the view pane.  The frame shows status
// prompts sent to it with WM_SETMESSAGESTRING in its status bar and keeps
// the last text.
//
// Documents (framedoc.cpp): LoadFrame makes the frame from one resource
// number (its title text, menu and accelerators) and hands a creation
// context to OnCreateClient, which makes the view; the frame keeps its
// active view, routes commands through it (view, its document, the frame,
// the application), brings menu items up to date when their popup opens,
// shows menu prompts in the status bar and closes through the document.
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/geom.h"
#include "platform/mfc/wnd.h"
#include "platform/user/menu.h"

class CControlBar;
class CDockBar;
class CDocument;
class CMiniDockFrameWnd;
class CView;
struct CCreateContext;
struct CRuntimeClass;

// Frame styles kept in the window style's free bits: the title is
// "<document> - <title>" (FWS_ADDTOTITLE), the document's name first
// (FWS_PREFIXTITLE, set by PreCreateWindow with FWS_ADDTOTITLE).
#define FWS_ADDTOTITLE 0x00008000L
#define FWS_PREFIXTITLE 0x00040000L

// Sent to every descendant of a frame when its document is ready; views
// answer with OnInitialUpdate.
#define WM_INITIALUPDATE 0x0364

// What a print preview keeps of the frame while it runs.  Nothing here
// makes a preview; the record is the frame's to fill.
struct CPrintPreviewState {
  UINT nIDMainPane = 0xE900;
  HMENU hMenu = nullptr;
  DWORD dwStates = 0;
  HWND hWndFocus = nullptr;
};

// Child ids the frame's layout knows.  The view pane is the leftover child.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
// The range of control bars the frame offers the layout to.
constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;
constexpr UINT AFX_IDW_CONTROLBAR_LAST = 0xE8FF;

// Sent by RepositionBars to each child in its id range; lParam points to
// the layout record.  A child that takes room moves itself (through the
// record's deferred-move list when it is not null; in query mode it is
// null and nothing may move) and takes its part out of the record's rect.
constexpr UINT WM_SIZEPARENT = 0x0361;

struct AFX_SIZEPARENTPARAMS {
  HDWP hDWP;        // the deferred moves of this layout, or null (query mode)
  RECT rect;        // the part of the parent's client area still free
  SIZE sizeTotal;   // the room the children took so far (for their use)
  BOOL bStretch;    // children stretch along the free edge
};

class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)

 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // Makes the frame window through the creation hook.  A null class name
  // takes the framework's frame class (registered on first use with the
  // instance handle).  The parent, when given, owns the frame.  FALSE when
  // the window is not made.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, DWORD dwExStyle = 0);

  // Lays the bars out and puts the view pane in what they leave free.
  virtual void RecalcLayout(BOOL bNotify = TRUE);

  // The window that is the view area of the frame: its child with id
  // AFX_IDW_PANE_FIRST, or null.
  CWnd* GetViewPane() const;

  // The default position and size of a frame: the window system's default.
  static const RECT rectDefault;

  // The class a null class name stands for.
  static constexpr const char* kFrameClassName = "KinraFrameWnd";

  // --- Docking ---
  // Makes the dock bars of the sides named by CBRS_ALIGN_ bits (once each;
  // a later call adds the missing ones) and sets the floating-frame class
  // to CMiniDockFrameWnd.  Order: top, bottom, left, right.
  void EnableDocking(DWORD dwDockStyle);
  // Docks the bar on the dock bar nDockBarID (0: the first of top, bottom,
  // left, right that the bar's docking style and the frame allow) at lpRect
  // (screen coordinates; null: a new row at the end).  Nothing happens
  // when there is no such dock bar.  The frame's layout is marked to be
  // redone (DelayRecalcLayout), the bars of the dock bar are placed at once.
  void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
  void DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect = nullptr);
  // Floats the bar with its floating frame's top-left at point (screen).
  // A bar that is already alone in a floating frame whose dock bar shares
  // an alignment bit with dwStyle only moves that frame; otherwise a new
  // floating frame (CreateFloatingFrame) takes the bar, is laid out, and is
  // shown (without activation) when the bar's window is visible.
  void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = 0x2000L /* CBRS_ALIGN_TOP */);
  // Shows or hides the bar; with bDelay only marks it for the next layout
  // (DelayShow, DelayRecalcLayout), else at once and the layout of the
  // frame that holds it (its floating frame or this one) is redone.
  void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
  // The first bar of the list with that child id, else null.
  CControlBar* GetControlBar(UINT nID) const;
  // The bar list (the bars made under the frame; the dock bars of floating
  // frames too), in creation order.  Bars add and remove themselves.
  void AddControlBar(CControlBar* pBar);
  void RemoveControlBar(CControlBar* pBar);
  std::vector<CControlBar*> m_listControlBars;
  // The class of floating frames (CMiniDockFrameWnd unless changed); its
  // objects must derive from CMiniDockFrameWnd.
  const CRuntimeClass* m_pFloatingFrameClass;
  // A new floating frame of m_pFloatingFrameClass made by Create(this,
  // dwStyle).  Throws the memory exception when the object cannot be made
  // and the resource exception when its window cannot.
  virtual CMiniDockFrameWnd* CreateFloatingFrame(DWORD dwStyle);
  // The docking sides enabled so far (CBRS_ALIGN_ bits).
  DWORD m_dwDockStyle;

  // --- Layout and idle ---
  // Marks the layout to be redone at the next idle update.
  void DelayRecalcLayout(BOOL bNotify = TRUE);
  BOOL IsLayoutPending() const { return m_bLayoutPending; }
  // The frame's idle update: a pending layout is done, then every window
  // under the frame and every bar of its list (floating ones included) gets
  // WM_IDLEUPDATECMDUI with the flag, so visible bars update their
  // elements against this frame.
  void SendIdleUpdate(BOOL bDisableIfNoHndler = TRUE);
  // The frame of the active document: this one here.
  virtual CFrameWnd* GetActiveFrame();
  // Routes a command: the active view (which asks its document after its
  // own map), else the view pane's object; then the frame's own map; then
  // the application (CWinApp::OnCmdMsg).  TRUE when one took it.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  // --- Documents and views (framedoc.cpp) ---
  // Makes the frame from resource nIDResource: the title is the first
  // field (up to '\n') of text nIDResource, the menu resource nIDResource
  // becomes its menu when there is one, the accelerator table nIDResource
  // its accelerators when there is one.  PreCreateWindow runs first (through
  // CreateEx); the context travels as the creation parameter to OnCreate,
  // which passes it to OnCreateClient.  A context that names a template
  // makes the frame delete itself when its window goes (m_bAutoDelete).
  // FALSE when the window is not made (the menu loaded here is destroyed).
  virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
  // A null class becomes the frame class; FWS_ADDTOTITLE adds FWS_PREFIXTITLE.
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  // Makes the client area's windows from the context: the base makes one
  // view of the context's view class as pane AFX_IDW_PANE_FIRST (nothing
  // without a context or a class).  FALSE stops the frame's creation.
  virtual BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext* pContext);
  // An object of the context's view class (a CWnd made by name), its window
  // a visible child with id nID and the context as creation parameter.
  // Null, with no object left behind, when any of it fails.
  CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
  // The view that gets commands first; null when none was made active.
  CView* GetActiveView() const;
  // Makes the view the active one; with bNotify the old view gets
  // OnActivateView(FALSE, new, old) and the new one
  // OnActivateView(TRUE, new, old).  Null leaves no active view.
  void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
  // The active view's document, else null.
  virtual CDocument* GetActiveDocument();
  // The document is ready: WM_INITIALUPDATE to every descendant (views run
  // OnInitialUpdate), the first view made active when none is, the frame
  // shown (ActivateFrame) when bMakeVisible, and the title brought up to
  // date.
  void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible = TRUE);
  // Shows the frame: nCmdShow -1 takes SW_SHOW, or for the application's
  // main window at its first showing the application's m_nCmdShow; the
  // frame is brought to the top.
  virtual void ActivateFrame(int nCmdShow = -1);
  // With FWS_ADDTOTITLE the window text is "<document title> - <title>",
  // else the title alone (also without a document).
  virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
  // The frame's own title (the first field of the LoadFrame text).
  void SetTitle(LPCSTR lpszTitle) { m_strTitle = lpszTitle; }
  const CString& GetTitle() const { return m_strTitle; }
  // The accelerators of LoadFrame (or set by the caller), null when none.
  HACCEL GetDefaultAccelerator() const { return m_hAccelTable; }
  // Keyboard messages through the frame's accelerators; TRUE when one
  // matched (its command was sent).
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // A command from a menu or an accelerator (lParam 0) that its update
  // handler disables does not run; then CWnd's handling (OnCmdMsg).
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The status bar (child AFX_IDW_STATUS_BAR) shows the text of the id
  // (its prompt) or the idle text for 0.
  void SetMessageText(UINT nID);
  void SetMessageText(LPCSTR lpszText);
  // The frame object goes with its window when m_bAutoDelete is set.
  void PostNcDestroy() override;

  HMENU m_hMenuDefault;     // the menu of LoadFrame (destroyed with the frame)
  HACCEL m_hAccelTable;     // the accelerators of LoadFrame
  BOOL m_bAutoMenuEnable;   // items without a handler are disabled (TRUE)
  BOOL m_bAutoDelete;       // delete the object after WM_NCDESTROY
  UINT m_nIDHelp;           // the resource number of LoadFrame
  UINT m_nIDTracking;       // the menu item whose prompt shows, 0 none
  int m_nShowCount;         // how often ActivateFrame showed the frame

  // --- Print preview ---
  // Entering: every visible bar of the list (not the dock bars) is hidden
  // and marked; leaving: the marked bars are shown again.  The layout is
  // redone either way.
  virtual void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState);
  BOOL IsInPreviewMode() const { return m_bPreview; }

  // --- Status prompts ---
  // The text of a message id: the string of that id up to its first line
  // break (empty when there is none).
  virtual void GetMessageString(UINT nID, CString& rMessage) const;
  // The last status text set (WM_SETMESSAGESTRING) and its id (0 for a text).
  const CString& GetLastMessageText() const { return m_strMessage; }
  UINT GetLastMessageID() const { return m_nIDLastMessage; }

 protected:
  // The layout follows every size change except minimising.
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUIMsg(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDestroy();
  // The context of the creation parameter goes to OnCreateClient; -1 when it fails.
  afx_msg int OnCreate(LPCREATESTRUCTA lpcs);
  // The active document's CanCloseFrame (FALSE keeps the frame); then the
  // document is closed when this was its last frame or the application's
  // main window (OnCloseDocument destroys its frames), else the frame is
  // destroyed.
  afx_msg void OnClose();
  // One CCmdUI per item of the opening popup (not the system menu), routed
  // through OnCmdMsg; with m_bAutoMenuEnable an item without a handler is
  // disabled.  Popups and separators are left alone.
  afx_msg void OnInitMenuPopup(HMENU hPopup, UINT nIndex, BOOL bSysMenu);
  // The prompt of the selected item to the status bar; the idle text when
  // the menu closes.
  afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hMenu);
  // The focus goes on to the active view.
  afx_msg void OnSetFocus(CWnd* pOldWnd);

  DECLARE_MESSAGE_MAP()

  BOOL m_bLayoutPending;
  BOOL m_bInRecalcLayout;
  BOOL m_bPreview;
  CString m_strMessage;
  UINT m_nIDLastMessage;
  CString m_strTitle;
  CView* m_pViewActive;

 private:
  using CWnd::Create;
};

// Registers the framework's frame class (kFrameClassName) with the
// instance handle when the window system does not know it; FALSE when that fails.
BOOL AfxRegisterFrameClass();

// The multiple-document frame, as far as docking needs it: a CFrameWnd
// with no MDI client window (nothing here makes child frames), so its
// active child is always none.
class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(CMDIFrameWnd)

 public:
  CMDIFrameWnd();
  ~CMDIFrameWnd() override;
  HWND m_hWndMDIClient;  // null: no client
  // The active child frame: none.
  CFrameWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
  // The active child frame, else the frame itself.
  CFrameWnd* GetActiveFrame() override;
};
