// Window objects and the calling thread's handle maps.
#include "platform/mfc/wnd.h"

#include "platform/mfc/handlemap.h"

// Ties window handles to CWnd objects and passes most window operations straight on to the window
// system. Attach enters an object in the permanent map and Detach takes it out, each changing
// m_hWnd to match. FromHandle goes from a handle back to an object and makes a temporary one when
// none exists; those last until AfxDeleteTempWindowMap. The forwarding methods hand over m_hWnd
// unchecked, so a window has to be attached or created before they are useful.
IMPLEMENT_DYNAMIC(CWnd, CObject)

namespace {
using WindowMap = HandleMap<HWND, CWnd, &CWnd::m_hWnd>;
}  // namespace

CWnd::CWnd() : m_hWnd(nullptr), m_pfnSuper(nullptr) {}

CWnd::~CWnd() {
  // A subclassed window gets its own procedure back, so that it does not
  // route to an object that is gone.
  if (m_hWnd && m_pfnSuper && FromHandlePermanent(m_hWnd) == this && ::IsWindow(m_hWnd)) UnsubclassWindow();
  // Takes the object out of the map so that a later lookup of the handle cannot return a deleted
  // object. The window itself is not destroyed here.
  if (m_hWnd && WindowMap::Current()) Detach();
}

// Only looks up: a handle known just through a temporary object gives null, which lets callers
// test whether an object is really attached.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  WindowMap* maps = WindowMap::Current();
  return hWnd && maps ? maps->FindPermanent(hWnd) : nullptr;
}

// The caller does not own the result and should not keep it, since it may be a temporary object.
CWnd* CWnd::FromHandle(HWND hWnd) {
  WindowMap* maps = WindowMap::Current();
  if (!hWnd || !maps) return nullptr;
  if (CWnd* permanent = maps->FindPermanent(hWnd)) return permanent;
  if (CWnd* temporary = maps->FindTemporary(hWnd)) return temporary;
  // Checked only before a new object is made; a handle already in either map is answered without
  // asking whether its window still exists.
  if (!::IsWindow(hWnd)) return nullptr;
  CWnd* wnd = new CWnd;
  wnd->m_hWnd = hWnd;
  maps->AddTemporary(hWnd, wnd);
  return wnd;
}

BOOL CWnd::Attach(HWND hWndNew) {
  WindowMap* maps = WindowMap::Current();
  if (!hWndNew || m_hWnd || !maps || !::IsWindow(hWndNew)) return FALSE;
  // The map comes first: if it refuses the entry, m_hWnd is still null and the object can be
  // attached again.
  if (!maps->AddPermanent(hWndNew, this)) return FALSE;
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (!hwnd) return nullptr;
  if (WindowMap* maps = WindowMap::Current()) maps->RemovePermanent(hwnd, this);
  m_hWnd = nullptr;
  return hwnd;
}

void AfxDeleteTempWindowMap() {
  if (WindowMap* maps = WindowMap::Current()) maps->DeleteTemporaries();
}

size_t AfxTempWindowCount() {
  WindowMap* maps = WindowMap::Current();
  return maps ? maps->TemporaryCount() : 0;
}

CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
// A RECT is converted as two points, its corners. With the client origin at screen (100,50), left
// 110 and top 70 become 10 and 20.
void CWnd::ScreenToClient(LPRECT lpRect) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
void CWnd::ClientToScreen(LPRECT lpRect) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, AfxGetSafeHwnd(pWndInsertAfter), x, y, cx, cy, nFlags);
}
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}

BOOL CWnd::DestroyWindow() {
  // Copied because Detach clears m_hWnd. No member is used after the final call, as an object may
  // delete itself while its window goes (CView does).
  HWND hwnd = m_hWnd;
  if (!hwnd) return FALSE;
  // An attached object lets go first: the window's destruction may reach
  // code that asks for the object of the handle.  A temporary object keeps
  // its handle until the temporary map is emptied.
  // A routed object (subclassed or made through the creation hook) stays
  // attached: it handles WM_DESTROY, and WM_NCDESTROY detaches it.
  bool routed = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) == &AfxWndProc;
  if (!routed && FromHandlePermanent(hwnd) == this) Detach();
  return ::DestroyWindow(hwnd);
}
