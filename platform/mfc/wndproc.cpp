// The route of messages to window objects: the window procedure of
// subclassed windows, the message-map walk, the creation hook and
// subclassing.
#include "platform/mfc/exceptions.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"
#include "platform/mfc/cmdui.h"
#include "platform/user/dialog.h"
#include "platform/user/winhook.h"

namespace {

// The message being handled by the thread's window objects (innermost).
thread_local MSG tCurrent{};

// The object waiting for the next window the thread makes, and the hook
// that attaches it.
thread_local CWnd* tCreating = nullptr;
// The object inside CreateEx on this thread (the innermost one), and
// whether its window ended (WM_NCDESTROY) before CreateEx returned: its
// PostNcDestroy may have deleted it, so CreateEx must not touch it.
thread_local CWnd* tInCreateEx = nullptr;
thread_local bool tInCreateExEnded = false;
thread_local HHOOK tCbtHook = nullptr;

AfxHandlerExceptionHook gExceptionHook = nullptr;

LRESULT CbtProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && tCreating) {
    CWnd* wnd = tCreating;
    tCreating = nullptr;
    wnd->SubclassWindow(reinterpret_cast<HWND>(wParam));
  }
  return CallNextHookEx(tCbtHook, code, wParam, lParam);
}

void ReportException(HWND hWnd, UINT message, CException* e) {
  if (gExceptionHook) gExceptionHook(hWnd, message, e);
  if (e) e->Delete();
}

// After WM_NCDESTROY: the window's own procedure back, the object detached,
// then its last call.
void EndOfWindow(HWND hWnd, CWnd* wnd) {
  if (wnd->m_pfnSuper) {
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->m_pfnSuper));
    wnd->m_pfnSuper = nullptr;
  }
  wnd->Detach();
  if (wnd == tInCreateEx) tInCreateExEnded = true;
  wnd->PostNcDestroy();
}

}  // namespace

LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  // A window whose object let go without putting its procedure back (a
  // plain Detach) gets the default handling.
  if (!wnd) return ::DefWindowProcA(hWnd, message, wParam, lParam);

  MSG saved = tCurrent;
  tCurrent.hwnd = hWnd;
  tCurrent.message = message;
  tCurrent.wParam = wParam;
  tCurrent.lParam = lParam;
  tCurrent.time = DWORD(::GetMessageTime());
  DWORD pos = ::GetMessagePos();
  tCurrent.pt = {short(LOWORD(pos)), short(HIWORD(pos))};

  LRESULT result = 0;
  try {
    // The handler may delete the object: nothing touches it afterwards
    // except through the permanent map.
    result = wnd->WindowProc(message, wParam, lParam);
  } catch (CException* e) {
    result = 0;
    if (message == WM_INITDIALOG) {
      e->Delete();
      ::EndDialog(hWnd, IDABORT);
    } else {
      ReportException(hWnd, message, e);
    }
  } catch (...) {
    result = 0;
    if (message == WM_INITDIALOG)
      ::EndDialog(hWnd, IDABORT);
    else
      ReportException(hWnd, message, nullptr);
  }
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == wnd) EndOfWindow(hWnd, wnd);
  tCurrent = saved;
  return result;
}

void AfxSetHandlerExceptionHook(AfxHandlerExceptionHook hook) { gExceptionHook = hook; }

void AfxHookWindowCreate(CWnd* pWnd) {
  if (!tCbtHook) tCbtHook = ::SetWindowsHookExA(WH_CBT, CbtProc, nullptr, 0);
  tCreating = pWnd;
}

BOOL AfxUnhookWindowCreate() {
  if (tCbtHook) {
    ::UnhookWindowsHookEx(tCbtHook);
    tCbtHook = nullptr;
  }
  BOOL attached = tCreating == nullptr;
  tCreating = nullptr;
  return attached;
}

// The root map: no entries, no base.
const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY kEntries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP kMap = {nullptr, &kEntries[0]};
  return &kMap;
}
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CWnd::DispatchEntry(UINT message, UINT nCode, UINT nID, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  bool byId = message == WM_COMMAND || message == WM_NOTIFY;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->nMessage != message) continue;
      if (byId && (e->nCode != nCode || nID < e->nID || nID > e->nLastID)) continue;
      return e->pfn(this, message, nID, wParam, lParam, pResult);
    }
  }
  return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  BOOL handled;
  if (message == WM_COMMAND) {
    handled = OnCommand(wParam, lParam);
    if (handled) result = 1;
  } else if (message == WM_NOTIFY) {
    handled = OnNotify(wParam, lParam, &result);
  } else {
    handled = DispatchEntry(message, 0, 0, wParam, lParam, &result);
    // An owner-drawn control the window's own map leaves alone draws
    // itself: its object gets the message back (reflection).
    if (!handled && message == WM_DRAWITEM && lParam) {
      const DRAWITEMSTRUCT* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      CWnd* child = dis->hwndItem && dis->hwndItem != m_hWnd ? FromHandlePermanent(dis->hwndItem) : nullptr;
      if (child) handled = child->OnChildNotify(message, wParam, lParam, &result);
    }
  }
  if (handled && pResult) *pResult = result;
  return handled;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Menus and accelerators (no control) both come as CN_COMMAND.
  int code = lParam ? int(HIWORD(wParam)) : CN_COMMAND;
  return OnCmdMsg(LOWORD(wParam), code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (!hdr) return FALSE;
  LRESULT result = 0;
  // The sender's own object sees its notification first (reflection).
  if (hdr->hwndFrom && hdr->hwndFrom != m_hWnd) {
    CWnd* child = FromHandlePermanent(hdr->hwndFrom);
    if (child && child->OnChildNotify(WM_NOTIFY, wParam, lParam, &result)) {
      if (pResult) *pResult = result;
      return TRUE;
    }
  }
  BOOL handled = DispatchEntry(WM_NOTIFY, hdr->code, UINT(hdr->idFrom), wParam, lParam, &result);
  if (handled && pResult) *pResult = result;
  return handled;
}

BOOL CWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (pHandlerInfo) {
    // A query: is there an entry for the command (never called)?
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
      for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
        if (e->nMessage == WM_COMMAND && e->nCode == UINT(nCode) && nID >= e->nID && nID <= e->nLastID) {
          static_cast<AFX_CMDHANDLERINFO*>(pHandlerInfo)->pTarget = this;
          return TRUE;
        }
      }
    }
    return FALSE;
  }
  LRESULT ignored = 0;
  // Update handlers get their CCmdUI record as lParam.
  if (UINT(nCode) == CN_UPDATE_COMMAND_UI)
    return DispatchEntry(WM_COMMAND, UINT(nCode), nID, 0, reinterpret_cast<LPARAM>(pExtra), &ignored);
  return DispatchEntry(WM_COMMAND, UINT(nCode), nID, tCurrent.wParam, tCurrent.lParam, &ignored);
}

void CWnd::PostNcDestroy() {}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

const MSG* CWnd::GetCurrentMessage() { return &tCurrent; }

MSG CWnd::ExchangeCurrentMessage(const MSG& msg) {
  MSG old = tCurrent;
  tCurrent = msg;
  return old;
}

LRESULT CWnd::Default() { return DefWindowProc(tCurrent.message, tCurrent.wParam, tCurrent.lParam); }

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!Attach(hWnd)) return FALSE;
  WNDPROC old = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
  // A window already routed here keeps no super procedure (it would call
  // itself); its default handling is DefWindowProcA.
  if (old != AfxWndProc) {
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    m_pfnSuper = old;
  }
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, int(nID)) : nullptr;
  return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  if (m_pfnSuper) {
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
  }
  return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA&) { return TRUE; }

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  CREATESTRUCTA cs{};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = LONG(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) return FALSE;
  CWnd* outerObject = tInCreateEx;
  bool outerEnded = tInCreateExEnded;
  tInCreateEx = this;
  tInCreateExEnded = false;
  AfxHookWindowCreate(this);
  HWND hwnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  AfxUnhookWindowCreate();
  bool ended = tInCreateExEnded;
  tInCreateEx = outerObject;
  tInCreateExEnded = outerEnded;
  // A window destroyed during its creation (WM_CREATE answered -1) has had
  // its last call; an object that deleted itself there is gone.
  if (!hwnd && ended) return FALSE;
  if (!hwnd) {
    // A creation refused at WM_NCCREATE leaves the object attached to a
    // handle that is gone.
    if (m_hWnd && !::IsWindow(m_hWnd)) {
      m_pfnSuper = nullptr;
      Detach();
    }
    return FALSE;
  }
  return TRUE;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, LPVOID lpParam) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, AfxGetSafeHwnd(pParentWnd),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

// The standard handlers: the default handling of the current message.
int CWnd::OnCreate(LPCREATESTRUCTA) { return int(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return BOOL(Default()); }
HBRUSH CWnd::OnCtlColor(HDC, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return BOOL(Default()); }
