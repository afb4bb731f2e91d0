// The numbox's spin arrows, drag strip, keys, auto-repeat, context menu,
// unit commands and wide edit.
#include "suite/controls/numbox.h"

void WNumbox::Layout() {
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  m_rcEdit = {c.left, c.top, c.right - 14, c.bottom};
  m_rcSpin = {c.right - 14, c.top + 3, c.right - 2, c.bottom - 3};
}

BOOL WNumbox::CreateEditField() {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;
  if (!(m_nStyle & NBXS_NOAUTOSCROLL)) style |= ES_AUTOHSCROLL;
  m_edit.SetOwner(this);
  if (!m_edit.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", style, m_rcEdit.left, m_rcEdit.top,
                        m_rcEdit.right - m_rcEdit.left, m_rcEdit.bottom - m_rcEdit.top, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(NBX_EDIT_ID))))
    return FALSE;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Stand-ins until written: each does nothing.
void WNumbox::SpinRects(RECT* up, RECT* strip, RECT* down) const {
  *up = *strip = *down = RECT{0, 0, 0, 0};
}
void WNumbox::Step(int) {}
void WNumbox::FullEditRect(RECT* rect) const { *rect = RECT{0, 0, 0, 0}; }
void WNumbox::BuildUnitMenu(HMENU) {}
LRESULT WNumbox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return CWnd::WindowProc(message, wParam, lParam); }
LRESULT WNumbox::OnUnitCommand(WPARAM wParam, LPARAM lParam) { return CWnd::WindowProc(WM_COMMAND, wParam, lParam); }
void WNumbox::OnPaint() { Default(); }
void WNumbox::OnLButtonDown(UINT, CPoint) { Default(); }
void WNumbox::OnMouseMove(UINT, CPoint) { Default(); }
void WNumbox::OnLButtonUp(UINT, CPoint) { Default(); }
void WNumbox::OnTimer(UINT_PTR) { Default(); }
LRESULT WNumbox::OnKeyDownMsg(WPARAM, LPARAM) { return Default(); }
LRESULT WNumbox::OnKeyUpMsg(WPARAM, LPARAM) { return Default(); }
void WNumbox::OnContextMenu(CWnd*, CPoint) {}
void WNumbox::OnFullEdit() {}
void WNumbox::OnNumboxHelp() {}
void WNumbox::OnOptions() {}
WFullEdit::WFullEdit() : m_bCommit(TRUE) {}
WFullEdit::~WFullEdit() = default;
LRESULT WFullEdit::OnKillFocus(WPARAM, LPARAM) { return Default(); }
LRESULT WFullEdit::OnKeyDown(WPARAM, LPARAM) { return Default(); }
