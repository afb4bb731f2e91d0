// Tab objects: thin calls on the tab control through its handle.
#include "platform/mfc/tabctrl.h"

#include "platform/mfc/ctlpriv.h"

// Wraps the tab control so that callers use typed arguments while the tabs, the selection and the
// images stay in the control behind m_hWnd. Create has to succeed before the other calls have a
// control to talk to. Record and rectangle pointers are tested first, so a null one gives a
// failure answer or no call at all. The text forms of InsertItem build a TCITEMA and end in the
// record form.
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

CTabCtrl::CTabCtrl() = default;

CTabCtrl::~CTabCtrl() { AfxDestroyControl(this); }

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(this, WC_TABCONTROLA, "", 0, dwStyle, rect, AfxGetSafeHwnd(pParentWnd), nID);
}

LONG CTabCtrl::InsertItem(int nItem, TCITEMA* pTabCtrlItem) {
  return pTabCtrlItem ? TabCtrl_InsertItem(m_hWnd, nItem, pTabCtrlItem) : -1;
}

LONG CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPSTR>(lpszItem);
  return InsertItem(nItem, &item);
}

// The mask tells the control which fields to read: iImage counts here because TCIF_IMAGE is set,
// and the text-only form leaves that bit out.
LONG CTabCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage) {
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(nItem, &item);
}

BOOL CTabCtrl::DeleteItem(int nItem) { return TabCtrl_DeleteItem(m_hWnd, nItem); }
BOOL CTabCtrl::DeleteAllItems() { return TabCtrl_DeleteAllItems(m_hWnd); }
int CTabCtrl::GetItemCount() const { return TabCtrl_GetItemCount(m_hWnd); }
// The caller sets the mask before the call, and for text also pszText and cchTextMax, since the
// control fills in what the mask asks for.
BOOL CTabCtrl::GetItem(int nItem, TCITEMA* pTabCtrlItem) const {
  return pTabCtrlItem && TabCtrl_GetItem(m_hWnd, nItem, pTabCtrlItem);
}
BOOL CTabCtrl::SetItem(int nItem, TCITEMA* pTabCtrlItem) {
  return pTabCtrlItem && TabCtrl_SetItem(m_hWnd, nItem, pTabCtrlItem);
}
int CTabCtrl::GetCurSel() const { return TabCtrl_GetCurSel(m_hWnd); }
int CTabCtrl::SetCurSel(int nItem) { return TabCtrl_SetCurSel(m_hWnd, nItem); }
BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
  return lpRect && TabCtrl_GetItemRect(m_hWnd, nItem, lpRect);
}
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) {
  if (lpRect) TabCtrl_AdjustRect(m_hWnd, bLarger, lpRect);
}
int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const {
  return pHitTestInfo ? TabCtrl_HitTest(m_hWnd, pHitTestInfo) : -1;
}
int CTabCtrl::GetRowCount() const { return TabCtrl_GetRowCount(m_hWnd); }

// A null pImageList takes the images away by sending a null handle. The previous list is handed
// back, not destroyed.
CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
  HIMAGELIST list = pImageList ? pImageList->m_hImageList : nullptr;
  return CImageList::FromHandle(TabCtrl_SetImageList(m_hWnd, list));
}

CImageList* CTabCtrl::GetImageList() const { return CImageList::FromHandle(TabCtrl_GetImageList(m_hWnd)); }
