// The "ListBox" control as an object: thin calls on the handle.
#include "platform/mfc/listbox.h"

#include "platform/mfc/ctlpriv.h"

// Turns method calls into LB_ messages sent to m_hWnd and hands back the control's answer, keeping
// no list state in the object. m_hWnd must hold a control, as after Create, before the calls have
// anything to reach. Owner drawing runs the other way: OnChildNotify takes the draw or measure
// message and passes its structure to a virtual method.
IMPLEMENT_DYNAMIC(CListBox, CWnd)

CListBox::CListBox() = default;
CListBox::~CListBox() { AfxDestroyControl(this); }

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(this, "ListBox", "", 0, dwStyle, rect, AfxGetSafeHwnd(pParentWnd), nID);
}

namespace {
// Narrows the answer to int, which suits counts, indexes and LB_ERR but not item data.
int Send(HWND h, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return int(::SendMessageA(h, message, wParam, lParam));
}
}  // namespace

int CListBox::GetCount() const { return Send(m_hWnd, LB_GETCOUNT); }
int CListBox::AddString(LPCSTR lpszItem) { return Send(m_hWnd, LB_ADDSTRING, 0, LPARAM(lpszItem)); }
int CListBox::InsertString(int nIndex, LPCSTR lpszItem) {
  return Send(m_hWnd, LB_INSERTSTRING, WPARAM(nIndex), LPARAM(lpszItem));
}
int CListBox::DeleteString(UINT nIndex) { return Send(m_hWnd, LB_DELETESTRING, nIndex); }
void CListBox::ResetContent() { Send(m_hWnd, LB_RESETCONTENT); }
// Sends directly instead of through Send, because item data is pointer-wide and a cast to int
// would cut it. An LB_ERR answer arrives here as DWORD_PTR(-1), the same value as stored data with
// all bits set.
DWORD_PTR CListBox::GetItemData(int nIndex) const {
  return DWORD_PTR(::SendMessageA(m_hWnd, LB_GETITEMDATA, WPARAM(nIndex), 0));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  return Send(m_hWnd, LB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData));
}
int CListBox::GetTopIndex() const { return Send(m_hWnd, LB_GETTOPINDEX); }
int CListBox::SetTopIndex(int nIndex) { return Send(m_hWnd, LB_SETTOPINDEX, WPARAM(nIndex)); }
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
  return Send(m_hWnd, LB_GETITEMRECT, WPARAM(nIndex), LPARAM(lpRect));
}
int CListBox::GetItemHeight(int nIndex) const { return Send(m_hWnd, LB_GETITEMHEIGHT, WPARAM(nIndex)); }
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
  return Send(m_hWnd, LB_SETITEMHEIGHT, WPARAM(nIndex), LPARAM(cyItemHeight));
}
int CListBox::GetCurSel() const { return Send(m_hWnd, LB_GETCURSEL); }
int CListBox::SetCurSel(int nSelect) { return Send(m_hWnd, LB_SETCURSEL, WPARAM(nSelect)); }
int CListBox::GetSel(int nIndex) const { return Send(m_hWnd, LB_GETSEL, WPARAM(nIndex)); }
// This message takes the new state in wParam and the index in lParam, the reverse of the other
// indexed calls here.
int CListBox::SetSel(int nIndex, BOOL bSelect) { return Send(m_hWnd, LB_SETSEL, WPARAM(bSelect), LPARAM(nIndex)); }
int CListBox::GetSelCount() const { return Send(m_hWnd, LB_GETSELCOUNT); }
int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const {
  return Send(m_hWnd, LB_GETSELITEMS, WPARAM(nMaxItems), LPARAM(rgIndex));
}
int CListBox::GetCaretIndex() const { return Send(m_hWnd, LB_GETCARETINDEX); }
int CListBox::SetCaretIndex(int nIndex, BOOL bScroll) {
  return Send(m_hWnd, LB_SETCARETINDEX, WPARAM(nIndex), MAKELPARAM(bScroll, 0));
}
int CListBox::GetAnchorIndex() const { return Send(m_hWnd, LB_GETANCHORINDEX); }
void CListBox::SetAnchorIndex(int nIndex) { Send(m_hWnd, LB_SETANCHORINDEX, WPARAM(nIndex)); }
int CListBox::GetHorizontalExtent() const { return Send(m_hWnd, LB_GETHORIZONTALEXTENT); }
void CListBox::SetHorizontalExtent(int cxExtent) { Send(m_hWnd, LB_SETHORIZONTALEXTENT, WPARAM(cxExtent)); }

// Empty bodies let a list without owner drawing use the class directly; an unoverridden
// MeasureItem leaves the structure as the sender filled it.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  } else if (message == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
  } else {
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  }
  // Reached only for the two owner-draw messages. The caller may pass a null pResult, so the
  // return value alone also says that the message was taken.
  if (pResult) *pResult = TRUE;
  return TRUE;
}
