// CWnd: a window object wrapping a window handle, and the handle maps that
// find the object of a handle.
//
// An object is attached to at most one window and a window to at most one
// object at a time (the permanent map).  FromHandle answers the attached
// object, or else a temporary one made for the handle and kept in the
// temporary map; temporary objects live until AfxDeleteTempWindowMap runs
// (the application's idle step calls it), so callers use them at once and
// never keep or delete them.  Both maps belong to the calling thread, as
// window objects do.
//
// Destroying an object detaches it; it never destroys the window.  The
// dialog framework that owns windows through their objects destroys them
// itself.
//
// Routing (wndproc.cpp): an object made with Create/CreateEx, or that
// subclassed its window, gets the window's messages through AfxWndProc:
// WindowProc -> OnWndMsg (the message maps, msgmap.h) -> DefWindowProc
// (the window's own procedure from before the subclassing).  On
// WM_NCDESTROY the object is detached and PostNcDestroy is called, the last
// call on the object (it may delete itself there).
#pragma once

#include "platform/base/windef.h"
#include "platform/mfc/msgmap.h"
#include "platform/mfc/object.h"
#include "platform/user/winuser.h"

class CWnd : public CObject {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd;

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The object of the handle: the attached one, else a temporary one (made
  // on first ask, the same one until the temporary map is emptied).  Null
  // for a null handle or one that names no window.
  static CWnd* FromHandle(HWND hWnd);
  // The attached object of the handle, never a temporary one; null when
  // none is attached.
  static CWnd* FromHandlePermanent(HWND hWnd);

  // Attaches the handle to this object: FALSE when the handle is null or
  // names no window, when this object already has a window, or when the
  // window already has another attached object.
  BOOL Attach(HWND hWndNew);
  // Ends the attachment and returns the handle (null when none); the window
  // stays.
  HWND Detach();

  // Relatives as objects (FromHandle); null where the handle call gives null.
  // (GetNextWindow is the window system's macro for GetWindow, so the next
  // sibling is GetWindow(GW_HWNDNEXT).)
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetParent() const;
  CWnd* GetTopWindow() const;
  CWnd* GetDlgItem(int nID) const;

  // Thin calls on the handle.
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL IsIconic() const;
  int GetDlgCtrlID() const;
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  BOOL ShowWindow(int nCmdShow);
  BOOL EnableWindow(BOOL bEnable = TRUE);
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void SetWindowText(LPCSTR lpszString);
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
  // The bar layout (frame.h): every child with an id from nIDFirst to
  // nIDLast is sent WM_SIZEPARENT with the layout record, whose rect starts
  // as lpRectClient (else the client rectangle) and loses what each child
  // takes.  reposDefault then moves the child nIDLeftOver into what is left;
  // reposExtra does the same after adding lpRectParam's left, top, right
  // and bottom to that rectangle as insets; reposQuery moves nothing and
  // writes what is left into *lpRectParam.
  enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                      LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);
  // Relatives and state for the frames and control bars (wndmore.cpp).
  // The owner window (GW_OWNER), else null.
  CWnd* GetOwner() const;
  // Makes pWndNewParent (null: the desktop) the parent; the old parent.
  CWnd* SetParent(CWnd* pWndNewParent);
  BOOL IsChild(const CWnd* pWnd) const;
  void Invalidate(BOOL bErase = TRUE);
  void UpdateWindow();
  // Removes and adds style bits; with nFlags also SetWindowPos(nFlags |
  // SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE).  TRUE when
  // the style changed.
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  // The nearest ancestor (parent chain) that is a CFrameWnd, else null.
  class CFrameWnd* GetParentFrame() const;
  // The frame that is not a child: this window's own when it is a frame
  // and no frame is above it, else the topmost frame of the parent chain.
  class CFrameWnd* GetTopLevelFrame() const;
  // Sends the message to every child (with bDeep every descendant),
  // parents before their children.
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);
  // Brings this dialog's (or window's) child controls up to date from the
  // target's update handlers: each control with an id gets a CCmdUI with
  // the id and m_pOther = the control.  With bDisableIfNoHndler a control
  // without a handler is disabled, except buttons that keep their own
  // state (automatic check boxes and radio buttons, three-state boxes,
  // group boxes) and controls that are no buttons.
  void UpdateDialogControls(CWnd* pTarget, BOOL bDisableIfNoHndler);
  // A message of a child control that its parent passes back to the
  // child's object first (WM_NOTIFY from a control with an object);
  // TRUE when the child took it.  The base takes nothing.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Destroys the window.  A plain attached object is detached first; a
  // routed one stays attached through WM_DESTROY until WM_NCDESTROY.
  // Virtual, so that a frame's own destruction steps run whoever destroys it.
  virtual BOOL DestroyWindow();

  // Creation through the creation hook: the object is attached to the new
  // window before its first message, so every message reaches the maps.
  // FALSE (the object without a window) when the window is not made.
  virtual BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                        int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  // A child window (WS_CHILD added) of the parent with control id nID.
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  // May change the creation parameters; FALSE stops the creation.
  virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);

  // Attaches the object to an existing window and routes its messages
  // through the object; the window's procedure is kept for DefWindowProc.
  // FALSE as Attach fails.
  BOOL SubclassWindow(HWND hWnd);
  // SubclassWindow on the parent's control of that id.
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  // Puts the window's own procedure back and detaches; the handle.
  HWND UnsubclassWindow();

  // The message the calling thread's window objects are handling (the
  // innermost one), with its time and cursor position; all zero outside a
  // handler.
  static const MSG* GetCurrentMessage();
  // Makes msg the calling thread's current-message record and answers the
  // record it replaces (for a dialog procedure that is not reached through
  // AfxWndProc; the caller puts the old record back).
  static MSG ExchangeCurrentMessage(const MSG& msg);

  // Filters a message before the loop translates and dispatches it; TRUE
  // when it was handled.  The dialog loop calls it for the dialog's
  // window and its ancestors' objects, from the target up.
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  // The route of one message (see above).  DefWindowProc calls the window's
  // procedure from before the subclassing, else DefWindowProcA.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // WM_COMMAND: the maps' WM_COMMAND entries (OnCmdMsg); TRUE when handled.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_NOTIFY: the maps' WM_NOTIFY entries; TRUE when handled.
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Finds the WM_COMMAND entry of the id and code (CN_COMMAND for menus and
  // accelerators) in the maps and calls it; TRUE when one was found.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);
  // Called after WM_NCDESTROY, the object already detached.
  virtual void PostNcDestroy();

  // The default handling of the current message.
  LRESULT Default();

  // The procedure the object's window had before it was subclassed.
  WNDPROC m_pfnSuper;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // The standard handlers: each does the default handling of its message,
  // so a map entry of a class that does not define its own still works.
  afx_msg int OnCreate(LPCREATESTRUCTA lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnClose();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg HBRUSH OnCtlColor(HDC hDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg BOOL OnEraseBkgnd(HDC hDC);

 private:
  // Walks the maps for an entry of the message (and, for WM_COMMAND and
  // WM_NOTIFY, of the code and id); TRUE when its handler ran.
  BOOL DispatchEntry(UINT message, UINT nCode, UINT nID, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
};

// The window procedure of subclassed windows and of windows made through
// the creation hook: finds the attached object and calls its WindowProc
// with the current-message record set.  A handler that throws while
// WM_INITDIALOG is handled ends the dialog with IDABORT (3); at any other
// message the exception is passed to the handler-exception hook and the
// message answers 0.
LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class CException;
// Called with an exception a message handler threw (null for one that is
// no CException); the exception is deleted after it returns.  Unset: the
// exception is dropped.
typedef void (*AfxHandlerExceptionHook)(HWND hWnd, UINT message, CException* e);
void AfxSetHandlerExceptionHook(AfxHandlerExceptionHook hook);

// The creation hook: the next window the calling thread makes is attached
// to pWnd (and subclassed) before its first message.  AfxUnhookWindowCreate
// ends the wait; TRUE when a window was attached meanwhile.
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();

// The handle of an object that may be null.
inline HWND AfxGetSafeHwnd(const CWnd* pWnd) { return pWnd ? pWnd->m_hWnd : nullptr; }

// Deletes the calling thread's temporary window objects; pointers handed
// out by FromHandle before are no longer valid.
void AfxDeleteTempWindowMap();
// The number of temporary window objects the calling thread holds.
size_t AfxTempWindowCount();
