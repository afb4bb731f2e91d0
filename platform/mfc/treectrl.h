// CTreeCtrl: an object over a tree-view control of the common controls.
// Each call is the control's message on m_hWnd; the object's destructor
// destroys the control when it still has one.  Image lists given to the
// control stay owned by their objects (the control never destroys them).
#pragma once

#include "platform/comctl/commctrl.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/imagelist.h"
#include "platform/mfc/wnd.h"

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)

 public:
  CTreeCtrl();
  ~CTreeCtrl() override;

  // Makes the control (dwStyle: WS_ and TVS_ styles) as child nID of the
  // parent, rect in the parent's client coordinates.  FALSE when it cannot
  // be made or the object already has a window.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Inserting: the item's handle, or null when the control refuses.
  HTREEITEM InsertItem(LPTVINSERTSTRUCTA lpInsertStruct);
  HTREEITEM InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                       LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST);
  // Deletes the item and its children.
  BOOL DeleteItem(HTREEITEM hItem);
  BOOL DeleteAllItems();

  // Walking: null where there is no such item.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM hItem) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetParentItem(HTREEITEM hItem) const;
  HTREEITEM GetFirstVisibleItem() const;
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const;
  HTREEITEM GetSelectedItem() const;
  HTREEITEM GetDropHilightItem() const;
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  UINT GetCount() const;
  UINT GetVisibleCount() const;

  // Selecting (the caret item; null takes the selection away).
  BOOL SelectItem(HTREEITEM hItem);
  BOOL Select(HTREEITEM hItem, UINT nCode);
  BOOL SelectDropTarget(HTREEITEM hItem);
  // nCode TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE.
  BOOL Expand(HTREEITEM hItem, UINT nCode);
  BOOL EnsureVisible(HTREEITEM hItem);

  // Item fields.
  BOOL GetItem(TVITEMA* pItem) const;
  BOOL SetItem(TVITEMA* pItem);
  // The whole text, at any length (empty for an unknown item).
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCSTR lpszItem);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);

  // The image lists (TVSIL_NORMAL or TVSIL_STATE).  SetImageList answers
  // the previous list as an object (FromHandle: a temporary object when no
  // object owns it), null when there was none.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageListType) const;

  // Opens the label editor of the item; its edit window as an object (a
  // temporary one), null when editing is refused.
  CWnd* EditLabel(HTREEITEM hItem);
  // The open label editor, null when none.
  CWnd* GetEditControl() const;
  BOOL EndEditLabelNow(BOOL bCancel);

  // The item under a point of the client area; *pFlags gets the TVHT_ part.
  HTREEITEM HitTest(POINT pt, UINT* pFlags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const;
  // The item's rectangle in client coordinates (the label only with
  // bTextOnly); FALSE when the item is not shown.
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;

  // Sorts the item's children by text (TVI_ROOT: the top level), or by
  // the callback's order of item values.
  BOOL SortChildren(HTREEITEM hItem);
  BOOL SortChildrenCB(LPTVSORTCB pSort);

 private:
  // A control is made by its own Create only.
  using CWnd::Create;
};
