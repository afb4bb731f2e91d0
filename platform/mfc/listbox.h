// CListBox: an object over the window system's "ListBox" control.  Each
// call is the control's message on m_hWnd; the destructor destroys the
// control when it still has one.  Owner-drawn lists derive from it and
// answer DrawItem and MeasureItem, which OnChildNotify calls when the
// parent passes its owner-draw messages back to the control's object.
#pragma once

#include "platform/mfc/wnd.h"
#include "platform/user/controls.h"

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)

 public:
  CListBox();
  ~CListBox() override;

  // Makes a "ListBox" control (WS_ and LBS_ styles) as child nID.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Items, as the control answers: LB_ERR (-1) for an unknown item.
  int GetCount() const;
  int AddString(LPCSTR lpszItem);
  int InsertString(int nIndex, LPCSTR lpszItem);
  int DeleteString(UINT nIndex);
  void ResetContent();
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  int GetItemRect(int nIndex, LPRECT lpRect) const;
  int GetItemHeight(int nIndex) const;
  int SetItemHeight(int nIndex, UINT cyItemHeight);

  // Selection.  GetSel answers a positive number for a selected item.
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetSel(int nIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetSelCount() const;
  int GetSelItems(int nMaxItems, int* rgIndex) const;
  int GetCaretIndex() const;
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE);
  int GetAnchorIndex() const;
  void SetAnchorIndex(int nIndex);
  int GetHorizontalExtent() const;
  void SetHorizontalExtent(int cxExtent);

  // Owner drawing: the default draws and measures nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  // WM_DRAWITEM and WM_MEASUREITEM of this control go to the two calls
  // above; TRUE when taken.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  using CWnd::Create;
};
