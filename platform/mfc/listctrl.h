// CListCtrl: an object over a list-view control of the common controls.
// Each call is the control's message on m_hWnd (docs/platform-user.md and
// platform/comctl/commctrl.h tell the control's behaviour); the object's
// destructor destroys the control when it still has one.  Image lists set
// on the control stay owned by their objects.
#pragma once

#include "platform/comctl/commctrl.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/imagelist.h"
#include "platform/mfc/wnd.h"

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

 public:
  CListCtrl();
  ~CListCtrl() override;

  // Makes the control (WS_ and LVS_ styles) as child nID of the parent.
  // FALSE when it cannot be made or the object already has a window.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetItemCount() const;
  // Items: the new index, or -1.
  int InsertItem(const LVITEMA* pItem);
  int InsertItem(int nItem, LPCSTR lpszItem);
  int InsertItem(int nItem, LPCSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  BOOL GetItem(LVITEMA* pItem) const;
  BOOL SetItem(const LVITEMA* pItem);
  // The text of the item (or sub-item) at any length.
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  UINT GetItemState(int nItem, UINT nMask) const;
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  // The next item from nItem (-1: from the start) with the LVNI_ flags, or -1.
  int GetNextItem(int nItem, int nFlags) const;
  int GetSelectedCount() const;
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  // The item at the client point (and the LVHT_ flags in *pFlags), or -1.
  int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  int HitTest(LVHITTESTINFO* pHitTestInfo) const;
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL Update(int nItem);
  BOOL RedrawItems(int nFirst, int nLast);
  // Finds from nStart (-1: the start) an item by LVFINDINFO; -1 when none.
  int FindItem(LVFINDINFOA* pFindInfo, int nStart = -1) const;

  // Columns.
  int InsertColumn(int nCol, const LVCOLUMNA* pColumn);
  int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);
  // The width the text would take in the control's font.
  int GetStringWidth(LPCSTR lpsz) const;

  // Image lists: the object of the list set before (FromHandle), or null.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageList) const;

  DWORD GetExtendedStyle() const;
  DWORD SetExtendedStyle(DWORD dwNewStyle);

  // Label editing: the editor as a temporary CWnd, or null.
  CWnd* EditLabel(int nItem);
  CWnd* GetEditControl() const;

 private:
  using CWnd::Create;
};
