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
#pragma once

#include "platform/base/windef.h"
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
  BOOL DestroyWindow();
};

// The handle of an object that may be null.
inline HWND AfxGetSafeHwnd(const CWnd* pWnd) { return pWnd ? pWnd->m_hWnd : nullptr; }

// Deletes the calling thread's temporary window objects; pointers handed
// out by FromHandle before are no longer valid.
void AfxDeleteTempWindowMap();
// The number of temporary window objects the calling thread holds.
size_t AfxTempWindowCount();
