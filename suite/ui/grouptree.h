// WGroupTree: the tree inside a rollup group: one root item with the
// group's name and one child per rollup, whose item value is the rollup.
// The group binds it to its dialog control 101.
#pragma once

#include "platform/mfc/imagelist.h"
#include "platform/mfc/treectrl.h"

class WRollup;

class WGroupTree : public CTreeCtrl {
 public:
  // Makes the image list from the tree bitmap (16-pixel images, white mask).
  WGroupTree();
  ~WGroupTree() override;

  using CTreeCtrl::InsertItem;
  // Inserts under the root (or at the top level without one): image
  // number 0 gives image 0 selected 0, n gives image n-1 selected n.
  virtual HTREEITEM InsertItem(LPCSTR lpszText, int nImage, WRollup* pValue, HTREEITEM hInsertAfter);

  // A new root with the text (image 0, no value).
  HTREEITEM AddRoot(LPCSTR lpszText);
  // 0 when an item was made, 1 when the insertion failed; 0 and no item
  // when the title had to come from the template and the kept-rollup
  // marker text cannot be loaded.
  int AddRollupItem(WRollup* pRollup);
  WRollup* GetSelectedRollup() const;
  using CTreeCtrl::GetItemText;
  void GetItemText(HTREEITEM hItem, LPSTR lpszBuffer, int nSize) const;
  // The first child of the parent whose text equals lpszText (no case).
  HTREEITEM FindChild(LPCSTR lpszText, HTREEITEM hParent) const;
  // The root's child whose value is the rollup.
  HTREEITEM FindRollupItem(const WRollup* pRollup) const;
  int SelectRollup(WRollup* pRollup);
  int RemoveRollupItem(WRollup* pRollup);
  // Label editing: the root only.
  BOOL CanEditLabel(const NMTVDISPINFOA* pInfo) const;
  // The root's new text is copied out and set; answers 0.
  LRESULT EndEditLabel(const NMTVDISPINFOA* pInfo, CString& strOut);

  CImageList* m_pImages;
  HTREEITEM m_hRoot;

 protected:
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  DECLARE_MESSAGE_MAP()
};
