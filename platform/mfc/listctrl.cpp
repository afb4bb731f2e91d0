// CListCtrl: the list-view control's messages on the object's window.
#include "platform/mfc/listctrl.h"

#include <cstring>
#include <vector>

#include "platform/mfc/ctlpriv.h"

// Wraps the list-view control: each call packs its arguments into wParam, lParam or a zeroed
// LVITEMA or LVCOLUMNA, sends one LVM_ message to m_hWnd and casts the reply. Items and columns
// live in the control, so the object caches nothing. Convenience overloads fill a structure and
// end in the overload that sends it. Handles in replies become objects through FromHandle.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

namespace {
// Keeps the full LRESULT, since some replies are image-list or window handles; callers narrow it
// to int or BOOL themselves.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return ::SendMessageA(hwnd, message, wParam, lParam);
}
// Accepts pointers to const as well, so the const structures of InsertItem, SetItem and
// InsertColumn need no const_cast.
template <typename T>
LPARAM Ptr(T* p) {
  return reinterpret_cast<LPARAM>(p);
}
}  // namespace

CListCtrl::CListCtrl() = default;

CListCtrl::~CListCtrl() { AfxDestroyControl(this); }

// WS_CHILD is added here, so callers may leave it out of dwStyle.
BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(this, WC_LISTVIEWA, "", 0, dwStyle | WS_CHILD, rect, AfxGetSafeHwnd(pParentWnd), nID);
}

int CListCtrl::GetItemCount() const { return int(Send(m_hWnd, LVM_GETITEMCOUNT)); }

int CListCtrl::InsertItem(const LVITEMA* pItem) { return int(Send(m_hWnd, LVM_INSERTITEMA, 0, Ptr(pItem))); }

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem) {
  return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem, int nImage) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

// The mask tells the control which fields to read; the shorter overloads pass 0 for the fields
// their mask leaves out. iSubItem stays 0 because an insertion makes a whole item, and sub-item
// texts are set afterwards with SetItemText.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
  LVITEMA item{};
  item.mask = nMask;
  item.iItem = nItem;
  item.pszText = const_cast<LPSTR>(lpszItem);
  item.state = nState;
  item.stateMask = nStateMask;
  item.iImage = nImage;
  item.lParam = lParam;
  return InsertItem(&item);
}

BOOL CListCtrl::DeleteItem(int nItem) { return BOOL(Send(m_hWnd, LVM_DELETEITEM, WPARAM(nItem))); }
BOOL CListCtrl::DeleteAllItems() { return BOOL(Send(m_hWnd, LVM_DELETEALLITEMS)); }
BOOL CListCtrl::GetItem(LVITEMA* pItem) const { return BOOL(Send(m_hWnd, LVM_GETITEMA, 0, Ptr(pItem))); }
BOOL CListCtrl::SetItem(const LVITEMA* pItem) { return BOOL(Send(m_hWnd, LVM_SETITEMA, 0, Ptr(pItem))); }

// The item index travels in wParam and only the sub-item in the structure. nLen is the buffer's
// full size including the terminator, so 128 leaves room for 127 characters.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const {
  LVITEMA item{};
  item.iSubItem = nSubItem;
  item.pszText = lpszText;
  item.cchTextMax = nLen;
  return int(Send(m_hWnd, LVM_GETITEMTEXTA, WPARAM(nItem), Ptr(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // Grow the buffer until the text no longer fills it.
  std::vector<char> buffer(128);
  for (;;) {
    // Clearing first leaves an empty string to return when the control writes nothing, as for an
    // unknown item.
    buffer.assign(buffer.size(), 0);
    const int n = GetItemText(nItem, nSubItem, buffer.data(), int(buffer.size()));
    // A text that exactly fills the buffer looks the same as a cut one, so it is read again. With
    // 128 bytes, n = 126 is accepted, while n = 127 doubles the buffer to 256. The limit of 2^24
    // bytes ends the loop, and whatever was read by then is returned.
    if (n + 1 < int(buffer.size()) || buffer.size() >= (size_t(1) << 24)) return CString(buffer.data());
    buffer.resize(buffer.size() * 2);
  }
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText) {
  LVITEMA item{};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPSTR>(lpszText);
  return BOOL(Send(m_hWnd, LVM_SETITEMTEXTA, WPARAM(nItem), Ptr(&item)));
}

// The answer 0 means either that the item could not be read or that its stored value is 0; use
// GetItem to tell them apart.
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  return GetItem(&item) ? DWORD_PTR(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  LVITEMA item{};
  // With only LVIF_PARAM set, the item's text, image and state are left alone.
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  item.lParam = LPARAM(dwData);
  return SetItem(&item);
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
  return UINT(Send(m_hWnd, LVM_GETITEMSTATE, WPARAM(nItem), LPARAM(nMask)));
}

// Only the bits in nMask change, each to its value in nState. For example, nState LVIS_SELECTED
// with nMask LVIS_SELECTED | LVIS_FOCUSED selects the item and takes its focus away.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEMA item{};
  item.state = nState;
  item.stateMask = nMask;
  return BOOL(Send(m_hWnd, LVM_SETITEMSTATE, WPARAM(nItem), Ptr(&item)));
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const {
  return int(Send(m_hWnd, LVM_GETNEXTITEM, WPARAM(nItem), MAKELPARAM(nFlags, 0)));
}

int CListCtrl::GetSelectedCount() const { return int(Send(m_hWnd, LVM_GETSELECTEDCOUNT)); }

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
  // The message reads the wanted part of the item (an LVIR_ code) from left before it overwrites
  // the rectangle, so this must precede the send. lpRect must not be null.
  lpRect->left = LONG(nCode);
  return BOOL(Send(m_hWnd, LVM_GETITEMRECT, WPARAM(nItem), Ptr(lpRect)));
}

// The flags come back even when the result is -1, so a caller can learn where outside the items
// the point lies.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  LVHITTESTINFO info{};
  info.pt = pt;
  const int item = HitTest(&info);
  if (pFlags) *pFlags = info.flags;
  return item;
}

int CListCtrl::HitTest(LVHITTESTINFO* pHitTestInfo) const {
  return int(Send(m_hWnd, LVM_HITTEST, 0, Ptr(pHitTestInfo)));
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
  return BOOL(Send(m_hWnd, LVM_ENSUREVISIBLE, WPARAM(nItem), LPARAM(bPartialOK)));
}

BOOL CListCtrl::Update(int nItem) { return BOOL(Send(m_hWnd, LVM_UPDATE, WPARAM(nItem))); }

BOOL CListCtrl::RedrawItems(int nFirst, int nLast) {
  return BOOL(Send(m_hWnd, LVM_REDRAWITEMS, WPARAM(nFirst), LPARAM(nLast)));
}

int CListCtrl::FindItem(LVFINDINFOA* pFindInfo, int nStart) const {
  return int(Send(m_hWnd, LVM_FINDITEMA, WPARAM(nStart), Ptr(pFindInfo)));
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMNA* pColumn) {
  return int(Send(m_hWnd, LVM_INSERTCOLUMNA, WPARAM(nCol), Ptr(pColumn)));
}

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_FMT;
  column.fmt = nFormat;
  column.pszText = const_cast<LPSTR>(lpszColumnHeading);
  // Here -1 means not given: the mask bit stays clear and the control uses its default. 0 is a
  // real width or sub-item and is passed on.
  if (nWidth != -1) {
    column.mask |= LVCF_WIDTH;
    column.cx = nWidth;
  }
  if (nSubItem != -1) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &column);
}

BOOL CListCtrl::DeleteColumn(int nCol) { return BOOL(Send(m_hWnd, LVM_DELETECOLUMN, WPARAM(nCol))); }
int CListCtrl::GetColumnWidth(int nCol) const { return int(Send(m_hWnd, LVM_GETCOLUMNWIDTH, WPARAM(nCol))); }
// The width travels in the low 16 bits of lParam, so -1 arrives as 0xFFFF.
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
  return BOOL(Send(m_hWnd, LVM_SETCOLUMNWIDTH, WPARAM(nCol), MAKELPARAM(cx, 0)));
}

int CListCtrl::GetStringWidth(LPCSTR lpsz) const {
  return int(Send(m_hWnd, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(lpsz)));
}

// A null pImageList sends a null handle, which takes the current list off the control. The
// returned object may be a temporary one, so don't keep it beyond the next emptying of the
// temporary map.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  HIMAGELIST list = pImageList ? pImageList->m_hImageList : nullptr;
  return CImageList::FromHandle(
      reinterpret_cast<HIMAGELIST>(Send(m_hWnd, LVM_SETIMAGELIST, WPARAM(nImageListType), Ptr(list))));
}

CImageList* CListCtrl::GetImageList(int nImageList) const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(Send(m_hWnd, LVM_GETIMAGELIST, WPARAM(nImageList))));
}

DWORD CListCtrl::GetExtendedStyle() const { return DWORD(Send(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE)); }

// The 0 in wParam means no mask, so dwNewStyle replaces the whole extended style. To change one
// bit, combine it with GetExtendedStyle first.
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
  return DWORD(Send(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(dwNewStyle)));
}

CWnd* CListCtrl::EditLabel(int nItem) {
  return CWnd::FromHandle(reinterpret_cast<HWND>(Send(m_hWnd, LVM_EDITLABELA, WPARAM(nItem))));
}

CWnd* CListCtrl::GetEditControl() const {
  return CWnd::FromHandle(reinterpret_cast<HWND>(Send(m_hWnd, LVM_GETEDITCONTROL)));
}
