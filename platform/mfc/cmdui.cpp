// The command-update record.
#include "platform/mfc/cmdui.h"

#include <string>

#include "platform/mfc/wnd.h"
#include "platform/user/dialog.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

CCmdUI::CCmdUI()
    : m_nID(0),
      m_nIndex(0),
      m_pMenu(nullptr),
      m_pSubMenu(nullptr),
      m_hMenu(nullptr),
      m_pOther(nullptr),
      m_nIndexMax(0),
      m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE) {}

void CCmdUI::Enable(BOOL bOn) {
  if (m_pOther && m_pOther->m_hWnd) {
    HWND control = m_pOther->m_hWnd;
    // A control that loses its enabling while it has the focus hands the
    // focus on first, or the keyboard would be left on a dead control.
    if (!bOn && ::GetFocus() == control) {
      HWND dialog = ::GetParent(control);
      HWND next = dialog ? ::GetNextDlgTabItem(dialog, control, FALSE) : nullptr;
      // The search can come back to the control itself when the dialog has no other tab stop; the
      // focus then stays where it is.
      if (next && next != control) ::SetFocus(next);
    }
    ::EnableWindow(control, bOn);
  }
  // Set even when there is no window, because DoUpdate reads it to learn whether a handler has
  // already decided.
  m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
  if (m_pOther && m_pOther->m_hWnd) ::SendMessageA(m_pOther->m_hWnd, BM_SETCHECK, WPARAM(nCheck), 0);
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCSTR lpszText) {
  if (!m_pOther || !m_pOther->m_hWnd || !lpszText) return;
  const int len = ::GetWindowTextLengthA(m_pOther->m_hWnd);
  // One extra character takes the terminator, and resize drops it again: for "OK" the buffer is 3
  // long and the compared text 2.
  std::string now(size_t(len) + 1, '\0');
  ::GetWindowTextA(m_pOther->m_hWnd, now.data(), len + 1);
  now.resize(size_t(len));
  if (now != lpszText) ::SetWindowTextA(m_pOther->m_hWnd, lpszText);
}

BOOL CCmdUI::DoUpdate(CWnd* pTarget, BOOL bDisableIfNoHndler) {
  if (!pTarget) return FALSE;
  m_bEnableChanged = FALSE;
  if (pTarget->OnCmdMsg(m_nID, int(CN_UPDATE_COMMAND_UI), this, nullptr)) return TRUE;
  // A handler may call Enable and then ContinueRouting; routing can then answer FALSE although the
  // state is decided, and the default must not overwrite it.
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr};
    // Passing info only asks whether a command handler exists; without it the command itself would
    // run.
    Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
  }
  return FALSE;
}
