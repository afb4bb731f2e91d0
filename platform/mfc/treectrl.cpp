// Tree objects: thin calls on the tree-view control through its handle.
#include "platform/mfc/treectrl.h"

#include <cstring>
#include <vector>

#include "platform/mfc/ctlpriv.h"

// Gives a tree-view control a typed interface in which items are named by HTREEITEM and all tree
// state stays in the control. The field accessors share one pattern: a zeroed TVITEMA gets the
// item's handle and a mask naming the wanted fields, then goes through GetItem or SetItem. The
// InsertItem forms likewise fill one record and end in the form that takes it. Image lists and
// edit windows come back as objects looked up from their handles.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

CTreeCtrl::CTreeCtrl() = default;

CTreeCtrl::~CTreeCtrl() { AfxDestroyControl(this); }

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(this, WC_TREEVIEWA, "", 0, dwStyle, rect, AfxGetSafeHwnd(pParentWnd), nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCTA lpInsertStruct) {
  return lpInsertStruct ? TreeView_InsertItem(m_hWnd, lpInsertStruct) : nullptr;
}

// Every field is copied, but the control reads the ones nMask names, so a value without its TVIF_
// bit has no effect. The two shorter forms below rely on this and pass 0 for what they leave out.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCTA is{};
  is.hParent = hParent;
  is.hInsertAfter = hInsertAfter;
  is.item.mask = nMask;
  is.item.pszText = const_cast<LPSTR>(lpszItem);
  is.item.iImage = nImage;
  is.item.iSelectedImage = nSelectedImage;
  is.item.state = nState;
  is.item.stateMask = nStateMask;
  is.item.lParam = lParam;
  return InsertItem(&is);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                    hInsertAfter);
}

// The handle and those of the items below it are dead after this, so a loop that deletes siblings
// must fetch the next one first.
BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) { return TreeView_DeleteItem(m_hWnd, hItem); }
BOOL CTreeCtrl::DeleteAllItems() { return TreeView_DeleteAllItems(m_hWnd); }

// nCode is a TVGN_ relation, and the named walkers below are the same request with the relation
// fixed. GetChildItem followed by GetNextSiblingItem until null visits the children of one item.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const { return TreeView_GetNextItem(m_hWnd, hItem, nCode); }
HTREEITEM CTreeCtrl::GetRootItem() const { return TreeView_GetRoot(m_hWnd); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const { return TreeView_GetChild(m_hWnd, hItem); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const { return TreeView_GetNextSibling(m_hWnd, hItem); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const { return TreeView_GetPrevSibling(m_hWnd, hItem); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const { return TreeView_GetParent(m_hWnd, hItem); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return TreeView_GetFirstVisible(m_hWnd); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const { return TreeView_GetNextVisible(m_hWnd, hItem); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return TreeView_GetSelection(m_hWnd); }
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return TreeView_GetDropHilight(m_hWnd); }

// Reads the item's cChildren field and does not look for a child. An item may declare children
// that have not been inserted yet, and then this is TRUE while GetChildItem gives null.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEMA item{};
  item.mask = TVIF_HANDLE | TVIF_CHILDREN;
  item.hItem = hItem;
  if (!GetItem(&item)) return FALSE;
  return item.cChildren != 0;
}

UINT CTreeCtrl::GetCount() const { return TreeView_GetCount(m_hWnd); }
// Counts the items that fit fully in the window, not the ones now showing, so it can exceed
// GetCount in a short tree.
UINT CTreeCtrl::GetVisibleCount() const { return TreeView_GetVisibleCount(m_hWnd); }

// SelectItem and SelectDropTarget are Select with the code fixed to TVGN_CARET and
// TVGN_DROPHILITE; the drop target is a highlight and leaves the selection alone.
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) { return TreeView_SelectItem(m_hWnd, hItem); }
BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) { return TreeView_Select(m_hWnd, hItem, nCode); }
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) { return TreeView_SelectDropTarget(m_hWnd, hItem); }
BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) { return TreeView_Expand(m_hWnd, hItem, nCode); }
BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) { return TreeView_EnsureVisible(m_hWnd, hItem); }

BOOL CTreeCtrl::GetItem(TVITEMA* pItem) const { return pItem && TreeView_GetItem(m_hWnd, pItem); }
BOOL CTreeCtrl::SetItem(TVITEMA* pItem) { return pItem && TreeView_SetItem(m_hWnd, pItem); }

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  // Grow the buffer until the text no longer fills it.
  std::vector<char> buffer(128);
  for (;;) {
    // Resizing may move the storage and the control may replace pszText, so the buffer is cleared
    // and the record is built anew on each round.
    buffer.assign(buffer.size(), 0);
    TVITEMA item{};
    item.mask = TVIF_HANDLE | TVIF_TEXT;
    item.hItem = hItem;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    if (!GetItem(&item)) return CString();
    // The control may answer with a pointer of its own (a callback item).
    if (item.pszText != buffer.data()) return CString(item.pszText);
    size_t length = std::strlen(buffer.data());
    // A text that exactly fills the buffer may have been cut, so one spare byte is required. With
    // 128 bytes, 126 characters return at once (127 < 128), while 127 characters fail the test and
    // are read again with 256. Doubling ends at 16777216 bytes, where the text is returned as far
    // as it fits.
    if (length + 1 < buffer.size() || buffer.size() >= (size_t(1) << 24)) return CString(buffer.data());
    buffer.resize(buffer.size() * 2);
  }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem) {
  TVITEMA item{};
  item.mask = TVIF_HANDLE | TVIF_TEXT;
  item.hItem = hItem;
  // The record's pointer is not const because reads use it as a buffer; when an item is set, the
  // control only reads from it.
  item.pszText = const_cast<LPSTR>(lpszItem);
  return SetItem(&item);
}

// The answer 0 means either an unknown item or a stored 0; callers that must tell them apart use
// GetItem.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEMA item{};
  item.mask = TVIF_HANDLE | TVIF_PARAM;
  item.hItem = hItem;
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

// The value is opaque to the control. If it is a pointer, the caller frees what it points to.
BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  TVITEMA item{};
  item.mask = TVIF_HANDLE | TVIF_PARAM;
  item.hItem = hItem;
  item.lParam = static_cast<LPARAM>(dwData);
  return SetItem(&item);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  TVITEMA item{};
  item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  item.hItem = hItem;
  // On failure both outputs keep the values the caller gave them.
  if (!GetItem(&item)) return FALSE;
  nImage = item.iImage;
  nSelectedImage = item.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
  TVITEMA item{};
  item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  item.hItem = hItem;
  item.iImage = nImage;
  item.iSelectedImage = nSelectedImage;
  return SetItem(&item);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
  return TreeView_GetItemState(m_hWnd, hItem, nStateMask);
}

// nStateMask chooses the bits that change and nState gives their new values: 0 with TVIS_BOLD as
// the mask removes bold and leaves the other bits as they were.
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
  TVITEMA item{};
  item.mask = TVIF_HANDLE | TVIF_STATE;
  item.hItem = hItem;
  item.state = nState;
  item.stateMask = nStateMask;
  return SetItem(&item);
}

// A null pImageList detaches the list of that type. Since the control does not own a list it is
// given, the list must stay alive while the tree draws with it.
CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  HIMAGELIST list = pImageList ? pImageList->m_hImageList : nullptr;
  return CImageList::FromHandle(TreeView_SetImageList(m_hWnd, list, nImageListType));
}

CImageList* CTreeCtrl::GetImageList(int nImageListType) const {
  return CImageList::FromHandle(TreeView_GetImageList(m_hWnd, nImageListType));
}

// The edit window goes away when editing ends, so the returned pointer is for immediate use and
// should not be stored.
CWnd* CTreeCtrl::EditLabel(HTREEITEM hItem) { return CWnd::FromHandle(TreeView_EditLabel(m_hWnd, hItem)); }
CWnd* CTreeCtrl::GetEditControl() const { return CWnd::FromHandle(TreeView_GetEditControl(m_hWnd)); }
// TRUE drops the typed text, FALSE keeps it.
BOOL CTreeCtrl::EndEditLabelNow(BOOL bCancel) { return TreeView_EndEditLabelNow(m_hWnd, bCancel); }

HTREEITEM CTreeCtrl::HitTest(POINT pt, UINT* pFlags) const {
  TVHITTESTINFO info{};
  info.pt = pt;
  HTREEITEM hit = HitTest(&info);
  // Copied even when no item was hit, since the flags then tell where the point lies.
  if (pFlags) *pFlags = info.flags;
  return hit;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const {
  return pHitTestInfo ? TreeView_HitTest(m_hWnd, pHitTestInfo) : nullptr;
}

// The message receives the item handle through the rectangle's own memory, so lpRect must be
// tested before the call, and its old contents do not survive.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
  return lpRect && TreeView_GetItemRect(m_hWnd, hItem, lpRect, bTextOnly);
}

// The last argument asks for recursion; with FALSE the grandchildren keep their order.
BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) { return TreeView_SortChildren(m_hWnd, hItem, FALSE); }
// pSort names the parent item, the callback and a value passed on to it. The callback compares the
// lParam values of two items, so these must have been set by InsertItem or SetItemData.
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB pSort) { return pSort && TreeView_SortChildrenCB(m_hWnd, pSort, FALSE); }
