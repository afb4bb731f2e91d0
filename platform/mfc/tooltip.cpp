// Tool-tip objects: thin calls on the control through its handle.
#include "platform/mfc/tooltip.h"

#include <cstring>

#include "platform/mfc/ctlpriv.h"
#include "platform/mfc/module.h"

// Turns calls about a window and a tool id into messages to a tool-tip control. FillInToolInfo
// builds the record that names a tool, and the calls that add, change, query or delete one start
// from it, so they agree on which tool is meant. They then add a text, a rectangle or a buffer and
// send the record. The tools themselves are kept by the control, not by this object.
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

CToolTipCtrl::CToolTipCtrl() = default;

CToolTipCtrl::~CToolTipCtrl() { AfxDestroyControl(this); }

// The window is a pop-up, so the parent acts as its owner and the last argument, a child id, is 0.
BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  RECT none{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  return AfxCreateControl(this, TOOLTIPS_CLASSA, nullptr, 0, WS_POPUP | dwStyle, none, AfxGetSafeHwnd(pParentWnd), 0);
}

// Fills the pair (hwnd, uId) by which the control finds a tool. For a child window C of parent P,
// id 0 gives (P, C) with TTF_IDISHWND, and id 7 gives (C, 7). As the parent is looked up on each
// call, a window tool given a new parent after AddTool is no longer named by the same pair.
void CToolTipCtrl::FillInToolInfo(TOOLINFOA& ti, CWnd* pWnd, UINT_PTR nIDTool) {
  std::memset(&ti, 0, sizeof ti);
  // The control tells the layout of the record by its size, so this has to follow the clearing.
  ti.cbSize = sizeof ti;
  HWND hwnd = AfxGetSafeHwnd(pWnd);
  if (nIDTool == 0) {
    // The window itself is the tool; the control keeps it under its parent.
    HWND parent = ::GetParent(hwnd);
    // A window without a parent stands in for it, so hwnd is still a valid window.
    ti.hwnd = parent ? parent : hwnd;
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
  } else {
    ti.hwnd = hwnd;
    ti.uId = nIDTool;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  if (!pWnd || !pWnd->m_hWnd) return FALSE;
  TOOLINFOA ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  // Only a rectangle tool needs a rectangle; with id 0 the one passed in is not looked at.
  if (nIDTool != 0) {
    if (lpRectTool)
      ti.rect = *lpRectTool;
    else
      ::GetClientRect(pWnd->m_hWnd, &ti.rect);
  }
  ti.lpszText = const_cast<LPSTR>(lpszText);
  // A value below 65536 is a string id and not a pointer, and the control needs the module to load
  // it from. Null would also pass IS_INTRESOURCE, so it is ruled out first.
  if (lpszText && lpszText != LPSTR_TEXTCALLBACKA && IS_INTRESOURCE(lpszText)) ti.hinst = AfxGetResourceHandle();
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
}

// The id travels inside the text pointer, and the text form recognises it there. MAKEINTRESOURCEA
// keeps 16 bits, so ids must stay below 65536.
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  return AddTool(pWnd, MAKEINTRESOURCEA(nIDText), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  if (!pWnd) return;
  TOOLINFOA ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  if (!pWnd) return;
  TOOLINFOA ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = const_cast<LPSTR>(lpszText);
  if (lpszText && lpszText != LPSTR_TEXTCALLBACKA && IS_INTRESOURCE(lpszText)) ti.hinst = AfxGetResourceHandle();
  SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool) {
  UpdateTipText(MAKEINTRESOURCEA(nIDText), pWnd, nIDTool);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  if (!pWnd || !lpRect || nIDTool == 0) return;
  TOOLINFOA ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.rect = *lpRect;
  SendMessage(TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
}

// FillInToolInfo clears the whole record first, so a text buffer the caller put into toolInfo is
// lost; GetText is the way to the text.
BOOL CToolTipCtrl::GetToolInfo(TOOLINFOA& toolInfo, CWnd* pWnd, UINT_PTR nIDTool) const {
  if (!pWnd) return FALSE;
  FillInToolInfo(toolInfo, pWnd, nIDTool);
  return static_cast<BOOL>(SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&toolInfo)));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  str.Empty();
  if (!pWnd) return;
  TOOLINFOA ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  // Zeroed so that a tool the control does not know reads as an empty string. The size goes along
  // as the message's WPARAM, which limits the text to 255 characters and the terminator.
  char text[256] = {};
  ti.lpszText = text;
  SendMessage(TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
  str = text;
}

int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }

// Does nothing before Create, so a message loop may call it without testing for the control.
void CToolTipCtrl::RelayEvent(LPMSG lpMsg) {
  if (lpMsg && m_hWnd) SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg));
}

void CToolTipCtrl::Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(bActivate)); }

void CToolTipCtrl::SetDelayTime(UINT nDelay) {
  SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(nDelay));
}

// The time travels in the low word, so just 16 bits of iTime arrive: 70000 would be sent as 4464.
void CToolTipCtrl::SetDelayTime(DWORD dwDuration, int iTime) {
  SendMessage(TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0));
}

int CToolTipCtrl::GetDelayTime(DWORD dwDuration) const {
  return static_cast<int>(SendMessage(TTM_GETDELAYTIME, dwDuration));
}

void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }
