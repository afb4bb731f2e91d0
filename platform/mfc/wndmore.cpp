// CWnd's relatives, style changes, descendants and the dialog-control
// update, and the standard handlers of the focus, position and
// non-client messages.
#include "platform/mfc/cmdui.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/wnd.h"
#include "platform/user/dialog.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

CWnd* CWnd::GetOwner() const {
  if (!m_hWnd) return nullptr;
  return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}

// A null pWndNewParent becomes a null handle through AfxGetSafeHwnd. The old parent may come back
// as a temporary object, so use it at once and don't keep it.
CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  if (!m_hWnd) return nullptr;
  return FromHandle(::SetParent(m_hWnd, AfxGetSafeHwnd(pWndNewParent)));
}

BOOL CWnd::IsChild(const CWnd* pWnd) const {
  return m_hWnd && pWnd && pWnd->m_hWnd && ::IsChild(m_hWnd, pWnd->m_hWnd);
}

void CWnd::Invalidate(BOOL bErase) {
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::UpdateWindow() {
  if (m_hWnd) ::UpdateWindow(m_hWnd);
}

// Removal comes before addition, so a bit named in both ends up set: style 0x5 with dwRemove 0x1
// and dwAdd 0x3 gives 0x4, then 0x7.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  if (!m_hWnd) return FALSE;
  const DWORD style = DWORD(::GetWindowLongA(m_hWnd, GWL_STYLE));
  const DWORD next = (style & ~dwRemove) | dwAdd;
  // An unchanged style also skips the SetWindowPos below, whatever nFlags holds.
  if (next == style) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, LONG(next));
  if (nFlags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, nFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

CFrameWnd* CWnd::GetParentFrame() const {
  if (!m_hWnd) return nullptr;
  // The walk starts above this window, so a frame never finds itself here. For a popup ::GetParent
  // gives the owner, so the search also crosses from a dialog to its owner.
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
    // The permanent map is enough, and looking there makes no temporary objects for the windows
    // passed on the way.
    CWnd* w = FromHandlePermanent(h);
    if (w && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
  }
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  if (!m_hWnd) return nullptr;
  CFrameWnd* top = nullptr;
  CWnd* self = FromHandlePermanent(m_hWnd);
  if (self && self->IsKindOf(RUNTIME_CLASS(CFrameWnd))) top = static_cast<CFrameWnd*>(self);
  // Each step resumes from the frame just found, so the last one stored is the outermost; with no
  // frame above, top keeps this window or null.
  for (CFrameWnd* f = GetParentFrame(); f; f = f->GetParentFrame()) top = f;
  return top;
}

namespace {

void SendToDescendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
  // The next sibling is read before the send, so a child that goes away
  // in its handler does not end the walk.
  for (HWND child = ::GetWindow(parent, GW_CHILD); child;) {
    HWND next = ::GetWindow(child, GW_HWNDNEXT);
    ::SendMessageA(child, message, wParam, lParam);
    // The handler may have destroyed the child, so its handle is tested before descending.
    if (deep && ::IsWindow(child)) SendToDescendants(child, message, wParam, lParam, deep);
    child = next;
  }
}

// The update record of one dialog control.
class CDialogControlCmdUI : public CCmdUI {
 public:
  void SetCheck(int nCheck) override {
    // Only buttons take a check; other controls ignore it.
    if (::SendMessageA(m_pOther->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)
      ::SendMessageA(m_pOther->m_hWnd, BM_SETCHECK, WPARAM(nCheck), 0);
  }
};

}  // namespace

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
  if (m_hWnd) SendToDescendants(m_hWnd, message, wParam, lParam, bDeep);
}

void CWnd::UpdateDialogControls(CWnd* pTarget, BOOL bDisableIfNoHndler) {
  if (!m_hWnd || !pTarget) return;
  // One record serves all the controls; its id and control are set anew before each update.
  CDialogControlCmdUI state;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const int id = ::GetDlgCtrlID(child);
    if (id == 0 || id == -1) continue;
    state.m_nID = UINT(id);
    state.m_pOther = FromHandle(child);
    // Buttons that keep their own state, and controls that are no buttons,
    // are never disabled for want of a handler.
    BOOL disable = bDisableIfNoHndler;
    if (disable) {
      const bool button = (::SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0;
      // The button type is a number in the low bits, not a set of flags, so it is masked out and
      // compared whole: 0x50010003 gives 3, BS_AUTOCHECKBOX. Other control classes use these bits
      // differently, hence the button test first.
      const DWORD type = DWORD(::GetWindowLongA(child, GWL_STYLE)) & BS_TYPEMASK;
      if (!button || type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_GROUPBOX ||
          type == BS_AUTORADIOBUTTON)
        disable = FALSE;
    }
    state.DoUpdate(pTarget, disable);
  }
}

// FALSE lets OnNotify go on to the parent's own map entries.
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

// Default reads the current-message record, not the arguments, so these handlers depend on a
// message being dispatched, and altered arguments don't reach the default handling.
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return BOOL(Default()); }
