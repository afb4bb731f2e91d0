// CTabCtrl: an object over a tab control of the common controls.  Each call
// is the control's message on m_hWnd; the object's destructor destroys the
// control when it still has one.  The image list stays owned by its object.
#pragma once

#include "platform/comctl/commctrl.h"
#include "platform/mfc/imagelist.h"
#include "platform/mfc/wnd.h"

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)

 public:
  CTabCtrl();
  ~CTabCtrl() override;

  // Makes the control (WS_ and TCS_ styles) as child nID of the parent;
  // FALSE when it cannot be made or the object already has a window.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Inserting before tab nItem (past the end: appends); the new index or -1.
  LONG InsertItem(int nItem, TCITEMA* pTabCtrlItem);
  LONG InsertItem(int nItem, LPCSTR lpszItem);
  LONG InsertItem(int nItem, LPCSTR lpszItem, int nImage);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL GetItem(int nItem, TCITEMA* pTabCtrlItem) const;
  BOOL SetItem(int nItem, TCITEMA* pTabCtrlItem);

  // The selected tab, -1 when none; SetCurSel answers the previous one
  // (-1 for an index out of range, which changes nothing).
  int GetCurSel() const;
  int SetCurSel(int nItem);
  // The tab's rectangle in client coordinates; FALSE for an unknown tab.
  BOOL GetItemRect(int nItem, LPRECT lpRect) const;
  // bLarger FALSE: the display area inside a window rectangle; TRUE: the
  // window rectangle around a display area.
  void AdjustRect(BOOL bLarger, LPRECT lpRect);
  // The tab under a point, -1 when none.
  int HitTest(TCHITTESTINFO* pHitTestInfo) const;
  int GetRowCount() const;

  // The tabs' images; SetImageList answers the previous list as an object
  // (a temporary one when no object owns it), null when there was none.
  CImageList* SetImageList(CImageList* pImageList);
  CImageList* GetImageList() const;

 private:
  // A control is made by its own Create only.
  using CWnd::Create;
};
