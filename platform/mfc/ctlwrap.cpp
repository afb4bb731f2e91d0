// The window system's own controls as objects: thin calls on the handles.
#include "platform/mfc/ctlwrap.h"

#include "platform/mfc/ctlpriv.h"

// Wraps the edit, combo box, static and button controls, turning method calls into messages to
// m_hWnd and converting arguments and results on the way. The Create methods go through
// AfxCreateControl, and the destructors through AfxDestroyControl, so an object takes its control
// with it. Apart from the handle the wrappers keep no state here: text, selection and check state
// live in the control and are asked for anew. A window must therefore be created or attached
// before the other calls mean anything.
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)

// ---------------------------------------------------------------------------
// Edit

CEdit::CEdit() = default;
// Done here, before the CWnd part is torn down. A live window is destroyed, also one taken over
// from a dialog; a handle whose window is already gone is only detached.
CEdit::~CEdit() { AfxDestroyControl(this); }

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(this, "Edit", "", 0, dwStyle, rect, AfxGetSafeHwnd(pParentWnd), nID);
}

// The packed result has 16 bits for each position; EM_GETSEL answers -1 when a position exceeds
// 65535. The overload with two references gets full 32-bit values.
DWORD CEdit::GetSel() const { return DWORD(::SendMessageA(m_hWnd, EM_GETSEL, 0, 0)); }

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  DWORD start = 0, end = 0;
  ::SendMessageA(m_hWnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  nStartChar = int(start);
  nEndChar = int(end);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  ::SendMessageA(m_hWnd, EM_SETSEL, WPARAM(nStartChar), LPARAM(nEndChar));
  // EM_SETSEL moves the selection without scrolling, so the caret is brought into view by a
  // message of its own.
  if (!bNoScroll) ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
  // Going through short extends the sign, so a word of 0xffff becomes -1. 0xffff0000 thus gives
  // start 0 and end -1, which selects the whole text.
  SetSel(int(short(LOWORD(dwSelection))), int(short(HIWORD(dwSelection))), bNoScroll);
}

// With an empty selection the text is inserted at the caret. Null counts as "", which deletes the
// selected text.
void CEdit::ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo) {
  ::SendMessageA(m_hWnd, EM_REPLACESEL, WPARAM(bCanUndo), LPARAM(lpszNewText ? lpszNewText : ""));
}

void CEdit::Clear() { ::SendMessageA(m_hWnd, WM_CLEAR, 0, 0); }
// Limits typing only: text already there or set by the program may be longer.
void CEdit::LimitText(int nChars) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, WPARAM(nChars), 0); }
void CEdit::SetLimitText(UINT nMax) { ::SendMessageA(m_hWnd, EM_SETLIMITTEXT, WPARAM(nMax), 0); }
UINT CEdit::GetLimitText() const { return UINT(::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
BOOL CEdit::GetModify() const { return ::SendMessageA(m_hWnd, EM_GETMODIFY, 0, 0) != 0; }
void CEdit::SetModify(BOOL bModified) { ::SendMessageA(m_hWnd, EM_SETMODIFY, WPARAM(bModified), 0); }
BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return ::SendMessageA(m_hWnd, EM_SETREADONLY, WPARAM(bReadOnly), 0) != 0; }
BOOL CEdit::CanUndo() const { return ::SendMessageA(m_hWnd, EM_CANUNDO, 0, 0) != 0; }
BOOL CEdit::Undo() { return ::SendMessageA(m_hWnd, EM_UNDO, 0, 0) != 0; }

// ---------------------------------------------------------------------------
// Combo box

CComboBox::CComboBox() = default;
CComboBox::~CComboBox() { AfxDestroyControl(this); }

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(this, "ComboBox", "", 0, dwStyle, rect, AfxGetSafeHwnd(pParentWnd), nID);
}

int CComboBox::GetCount() const { return int(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
int CComboBox::AddString(LPCSTR lpszString) {
  return int(::SendMessageA(m_hWnd, CB_ADDSTRING, 0, LPARAM(lpszString ? lpszString : "")));
}
// Puts the item at nIndex even in a CBS_SORT list, which AddString would sort; -1 appends it.
int CComboBox::InsertString(int nIndex, LPCSTR lpszString) {
  return int(::SendMessageA(m_hWnd, CB_INSERTSTRING, WPARAM(nIndex), LPARAM(lpszString ? lpszString : "")));
}
// Answers the number of items left, and the items behind the deleted one move down by one index.
int CComboBox::DeleteString(UINT nIndex) { return int(::SendMessageA(m_hWnd, CB_DELETESTRING, nIndex, 0)); }
void CComboBox::ResetContent() { ::SendMessageA(m_hWnd, CB_RESETCONTENT, 0, 0); }

// The caller's buffer must hold GetLBTextLen(nIndex) + 1 characters, as no size is passed to the
// control.
int CComboBox::GetLBText(int nIndex, LPSTR lpszText) const {
  if (!lpszText) return CB_ERR;
  return int(::SendMessageA(m_hWnd, CB_GETLBTEXT, WPARAM(nIndex), LPARAM(lpszText)));
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
  int n = GetLBTextLen(nIndex);
  // CB_ERR is negative, so an unknown index ends here before it can serve as a buffer size.
  if (n < 0) {
    rString.Empty();
    return;
  }
  LPSTR buf = rString.GetBuffer(n + 1);
  // Leaves a terminated empty string in case the message writes nothing, since ReleaseBuffer finds
  // the length by the terminator.
  buf[0] = '\0';
  ::SendMessageA(m_hWnd, CB_GETLBTEXT, WPARAM(nIndex), LPARAM(buf));
  rString.ReleaseBuffer();
}

int CComboBox::GetLBTextLen(int nIndex) const {
  return int(::SendMessageA(m_hWnd, CB_GETLBTEXTLEN, WPARAM(nIndex), 0));
}
// A stored value of -1 cannot be told from CB_ERR by the result alone.
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
  return DWORD_PTR(::SendMessageA(m_hWnd, CB_GETITEMDATA, WPARAM(nIndex), 0));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  return int(::SendMessageA(m_hWnd, CB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData)));
}
int CComboBox::FindString(int nStartAfter, LPCSTR lpszString) const {
  return int(::SendMessageA(m_hWnd, CB_FINDSTRING, WPARAM(nStartAfter), LPARAM(lpszString ? lpszString : "")));
}
int CComboBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
  return int(::SendMessageA(m_hWnd, CB_FINDSTRINGEXACT, WPARAM(nIndexStart), LPARAM(lpszFind ? lpszFind : "")));
}
int CComboBox::GetCurSel() const { return int(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
int CComboBox::SetCurSel(int nSelect) { return int(::SendMessageA(m_hWnd, CB_SETCURSEL, WPARAM(nSelect), 0)); }
// Unlike FindString, this also makes the prefix match the current selection; without a match the
// selection stays.
int CComboBox::SelectString(int nStartAfter, LPCSTR lpszString) {
  return int(::SendMessageA(m_hWnd, CB_SELECTSTRING, WPARAM(nStartAfter), LPARAM(lpszString ? lpszString : "")));
}
BOOL CComboBox::LimitText(int nMaxChars) {
  return ::SendMessageA(m_hWnd, CB_LIMITTEXT, WPARAM(nMaxChars), 0) != CB_ERR;
}
DWORD CComboBox::GetEditSel() const { return DWORD(::SendMessageA(m_hWnd, CB_GETEDITSEL, 0, 0)); }
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
  // Both positions are packed into 16 bits: start 0 and end -1 become 0xffff0000, which selects
  // all the text. CB_ERR comes from a CBS_DROPDOWNLIST box, which has no edit field.
  return ::SendMessageA(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)) != CB_ERR;
}
void CComboBox::ShowDropDown(BOOL bShowIt) { ::SendMessageA(m_hWnd, CB_SHOWDROPDOWN, WPARAM(bShowIt), 0); }
BOOL CComboBox::GetDroppedState() const { return ::SendMessageA(m_hWnd, CB_GETDROPPEDSTATE, 0, 0) != 0; }

// ---------------------------------------------------------------------------
// Static

CStatic::CStatic() = default;
CStatic::~CStatic() { AfxDestroyControl(this); }

BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(this, "Static", lpszText ? lpszText : "", 0, dwStyle, rect, AfxGetSafeHwnd(pParentWnd),
                          nID);
}

// Hands back the previous icon, or null when there was none; the control does not destroy it.
HICON CStatic::SetIcon(HICON hIcon) {
  return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, STM_SETICON, WPARAM(hIcon), 0));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, STM_GETICON, 0, 0)); }

// ---------------------------------------------------------------------------
// Button

CButton::CButton() = default;
CButton::~CButton() { AfxDestroyControl(this); }

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(this, "Button", lpszCaption ? lpszCaption : "", 0, dwStyle, rect,
                          AfxGetSafeHwnd(pParentWnd), nID);
}

int CButton::GetCheck() const { return int(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
void CButton::SetCheck(int nCheck) { ::SendMessageA(m_hWnd, BM_SETCHECK, WPARAM(nCheck), 0); }
UINT CButton::GetState() const { return UINT(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0)); }
// Changes only the pushed look; the check state stays and no click is reported.
void CButton::SetState(BOOL bHighlight) { ::SendMessageA(m_hWnd, BM_SETSTATE, WPARAM(bHighlight), 0); }
// A style of 0x50000003 (WS_CHILD, WS_VISIBLE, BS_AUTOCHECKBOX) gives 3.
UINT CButton::GetButtonStyle() const { return UINT(::GetWindowLongA(m_hWnd, GWL_STYLE)) & 0xffffu; }
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
  ::SendMessageA(m_hWnd, BM_SETSTYLE, WPARAM(nStyle & 0xffffu), LPARAM(bRedraw));
}
