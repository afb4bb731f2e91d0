// WGroupTree: the rollup group's tree of its name and its rollups.  Items
// are told apart by their values (the rollups), never by their texts, so
// two rollups of similar titles select and remove the right item.
#include "suite/ui/grouptree.h"

#include <strings.h>

#include "platform/resource/libloader.h"
#include "platform/user/vkeys.h"
#include "suite/ui/rollup.h"
#include "suite/ui/settings.h"

BEGIN_MESSAGE_MAP(WGroupTree, CTreeCtrl)
  KINRA_MSG_ENTRY(WM_KEYDOWN, 0, 0, 0,
                  self->OnKeyDown(UINT(wParam), UINT(LOWORD(lParam)), UINT(HIWORD(lParam))); *pResult = 0;
                  return TRUE;)
  KINRA_MSG_ENTRY(WM_GETDLGCODE, 0, 0, 0, *pResult = LRESULT(self->OnGetDlgCode()); return TRUE;)
END_MESSAGE_MAP()

namespace {

// The tree's images: the root, then a rollup and a selected rollup.
constexpr UINT kTreeBitmap = 0x5407;
// The text that follows a kept rollup's name in its template caption.
constexpr UINT kTxtKeptRollupMarker = 21830;

// The text buffer size the items are inserted with.
constexpr int kItemTextMax = 30;
// Item texts are compared on this many characters.
constexpr int kCompareMax = 31;

}  // namespace

WGroupTree::WGroupTree() : m_pImages(new CImageList), m_hRoot(nullptr) {
  // A missing bitmap leaves the tree without images.
  m_pImages->Create(kTreeBitmap, 16, 1, RGB(255, 255, 255));
}

WGroupTree::~WGroupTree() {
  // The control must not keep a list that is about to go.
  if (m_hWnd && ::IsWindow(m_hWnd)) ::SendMessageA(m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
  delete m_pImages;
  m_pImages = nullptr;
}

HTREEITEM WGroupTree::InsertItem(LPCSTR lpszText, int nImage, WRollup* pValue, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCTA ins{};
  ins.hParent = m_hRoot ? m_hRoot : TVI_ROOT;
  ins.hInsertAfter = hInsertAfter ? hInsertAfter : TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
  ins.item.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
  ins.item.cchTextMax = kItemTextMax;
  ins.item.iImage = nImage == 0 ? 0 : nImage - 1;
  ins.item.iSelectedImage = nImage;
  ins.item.state = 0;
  ins.item.stateMask = 0;
  ins.item.lParam = reinterpret_cast<LPARAM>(pValue);
  return CTreeCtrl::InsertItem(&ins);
}

HTREEITEM WGroupTree::AddRoot(LPCSTR lpszText) {
  m_hRoot = nullptr;
  SetImageList(m_pImages, TVSIL_NORMAL);
  m_hRoot = InsertItem(lpszText, 0, nullptr, TVI_LAST);
  return m_hRoot;
}

int WGroupTree::AddRollupItem(WRollup* pRollup) {
  if (!pRollup) return 1;
  CString title = pRollup->m_strTitle;
  if (title.IsEmpty()) {
    pRollup->LoadTitleFromTemplate();
    title = pRollup->m_strTitle;
    // A kept rollup's caption is its name, a line feed and the marker: the
    // item shows the name only.
    char marker[256];
    int n = ::LoadStringA(WLibGetResourceHandle(), kTxtKeptRollupMarker, marker, int(sizeof marker));
    if (n <= 0) return 0;
    int lf = title.Find('\n');
    CString after = lf >= 0 ? title.Mid(lf + 1) : CString();
    if (after.CompareNoCase(CString(marker, n)) == 0) title = title.Left(lf < 254 ? lf : 254);
  }
  return InsertItem(title, 2, pRollup, TVI_LAST) ? 0 : 1;
}

WRollup* WGroupTree::GetSelectedRollup() const {
  HTREEITEM selected = GetSelectedItem();
  return selected ? reinterpret_cast<WRollup*>(GetItemData(selected)) : nullptr;
}

void WGroupTree::GetItemText(HTREEITEM hItem, LPSTR lpszBuffer, int nSize) const {
  if (!lpszBuffer || nSize <= 0) return;
  lpszBuffer[0] = '\0';
  TVITEMA item{};
  item.mask = TVIF_TEXT;
  item.hItem = hItem;
  item.pszText = lpszBuffer;
  item.cchTextMax = nSize;
  if (!GetItem(&item)) lpszBuffer[0] = '\0';
  lpszBuffer[nSize - 1] = '\0';
}

HTREEITEM WGroupTree::FindChild(LPCSTR lpszText, HTREEITEM hParent) const {
  if (!lpszText) lpszText = "";
  // The top level's children are the tree's roots.
  HTREEITEM first = !hParent || hParent == TVI_ROOT ? GetRootItem() : GetChildItem(hParent);
  for (HTREEITEM child = first; child; child = GetNextSiblingItem(child)) {
    char text[kCompareMax + 1];
    GetItemText(child, text, int(sizeof text));
    if (strcasecmp(text, lpszText) == 0) return child;
  }
  return nullptr;
}

HTREEITEM WGroupTree::FindRollupItem(const WRollup* pRollup) const {
  if (!pRollup || !m_hWnd) return nullptr;
  // Without a root the rollups are at the top level.
  HTREEITEM first = m_hRoot ? GetChildItem(m_hRoot) : GetRootItem();
  for (HTREEITEM child = first; child; child = GetNextSiblingItem(child))
    if (reinterpret_cast<const WRollup*>(GetItemData(child)) == pRollup) return child;
  return nullptr;
}

int WGroupTree::SelectRollup(WRollup* pRollup) {
  if (!pRollup) return 0;
  if (GetSelectedRollup() == pRollup) return 1;
  HTREEITEM item = FindRollupItem(pRollup);
  if (!item) return 0;
  SelectItem(item);
  return 1;
}

int WGroupTree::RemoveRollupItem(WRollup* pRollup) {
  HTREEITEM item = FindRollupItem(pRollup);
  if (!item) return 0;
  DeleteItem(item);
  return 1;
}

BOOL WGroupTree::CanEditLabel(const NMTVDISPINFOA* pInfo) const {
  return pInfo && m_hRoot && pInfo->item.hItem == m_hRoot;
}

LRESULT WGroupTree::EndEditLabel(const NMTVDISPINFOA* pInfo, CString& strOut) {
  // A cancelled edit brings no text.
  if (pInfo && m_hRoot && pInfo->item.hItem == m_hRoot && pInfo->item.pszText) {
    strOut = pInfo->item.pszText;
    SetItemText(m_hRoot, strOut);
  }
  return 0;
}

void WGroupTree::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_TAB) {
    WRollup* rollup = GetSelectedRollup();
    if (rollup && rollup->m_hWnd && ::IsWindow(rollup->m_hWnd)) {
      ::SetFocus(rollup->m_hWnd);
      return;
    }
  }
  Default();
}

UINT WGroupTree::OnGetDlgCode() { return UINT(Default()) | DLGC_WANTTAB; }
