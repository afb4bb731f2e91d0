// The bar layout of CWnd and the least frame window.
#include "platform/mfc/frame.h"

#include "platform/mfc/ctlbar.h"

#include "platform/mfc/module.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch) {
  if (!m_hWnd) return;
  const bool query = (nFlag & reposQuery) != 0;
  AFX_SIZEPARENTPARAMS layout{};
  layout.bStretch = bStretch;
  if (lpRectClient)
    layout.rect = *lpRectClient;
  else
    ::GetClientRect(m_hWnd, &layout.rect);
  // In query mode nothing may move: the children see no move list.
  layout.hDWP = query ? nullptr : ::BeginDeferWindowPos(8);

  HWND leftOver = nullptr;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const UINT id = UINT(::GetDlgCtrlID(child));
    if (id == nIDLeftOver) leftOver = child;
    if (id >= nIDFirst && id <= nIDLast && id != nIDLeftOver)
      ::SendMessageA(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }

  if (query) {
    if (lpRectParam) *lpRectParam = layout.rect;
    return;
  }
  RECT free = layout.rect;
  if ((nFlag & reposExtra) && lpRectParam) {
    free.left += lpRectParam->left;
    free.top += lpRectParam->top;
    free.right -= lpRectParam->right;
    free.bottom -= lpRectParam->bottom;
  }
  // A bar may have refused the move list (a bad window frees it).
  if (leftOver && layout.hDWP) {
    layout.hDWP = ::DeferWindowPos(layout.hDWP, leftOver, nullptr, free.left, free.top, free.right - free.left,
                                   free.bottom - free.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (layout.hDWP) ::EndDeferWindowPos(layout.hDWP);
}

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_INITMENUPOPUP()
  ON_WM_MENUSELECT()
  ON_WM_SETFOCUS()
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUIMsg)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd()
    : m_pFloatingFrameClass(nullptr),
      m_dwDockStyle(0),
      m_hMenuDefault(nullptr),
      m_hAccelTable(nullptr),
      m_bAutoMenuEnable(TRUE),
      m_bAutoDelete(FALSE),
      m_nIDHelp(0),
      m_nIDTracking(0),
      m_nShowCount(0),
      m_bLayoutPending(FALSE),
      m_bInRecalcLayout(FALSE),
      m_bPreview(FALSE),
      m_nIDLastMessage(0),
      m_pViewActive(nullptr) {}

CFrameWnd::~CFrameWnd() {
  // Bars that outlive the frame object no longer name it.
  for (CControlBar* bar : m_listControlBars)
    if (bar->m_pDockSite == this) bar->m_pDockSite = nullptr;
}

BOOL AfxRegisterFrameClass() {
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSA wc{};
  // The window system may have been reset since the last frame: look.
  if (::GetClassInfoA(instance, CFrameWnd::kFrameClassName, &wc)) return TRUE;
  wc = WNDCLASSA{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = CFrameWnd::kFrameClassName;
  return ::RegisterClassA(&wc) != 0;
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, DWORD dwExStyle) {
  if (!lpszClassName) {
    if (!AfxRegisterFrameClass()) return FALSE;
    lpszClassName = kFrameClassName;
  }
  const bool byDefault = rect.left == CW_USEDEFAULT;
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                  byDefault ? CW_USEDEFAULT : rect.right - rect.left,
                  byDefault ? CW_USEDEFAULT : rect.bottom - rect.top, AfxGetSafeHwnd(pParentWnd), nullptr);
}

CWnd* CFrameWnd::GetViewPane() const { return GetDlgItem(int(AFX_IDW_PANE_FIRST)); }

void CFrameWnd::OnSize(UINT nType, int, int) {
  Default();
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}
