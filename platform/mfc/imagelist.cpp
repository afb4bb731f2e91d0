// Image-list objects over the common controls' image lists, and the calling
// thread's handle maps that find the object of a list.
#include "platform/mfc/imagelist.h"

#include "platform/mfc/handlemap.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"

// Wraps image lists in objects and finds the object for a handle through the calling thread's
// HandleMap. An attached object owns its list and destroys it at its end; a temporary one, made by
// FromHandle, only borrows it. Both Create paths end in Attach, and destruction goes through
// Detach, so the map and m_hImageList change together. The remaining methods hand the stored
// handle to the common controls.
IMPLEMENT_DYNAMIC(CImageList, CObject)

namespace {
using ListMap = HandleMap<HIMAGELIST, CImageList, &CImageList::m_hImageList>;
}  // namespace

CImageList::CImageList() : m_hImageList(nullptr) {}

// Does nothing for temporary objects, because the map clears their handle before deleting them.
CImageList::~CImageList() { DeleteImageList(); }

CImageList* CImageList::FromHandlePermanent(HIMAGELIST hImageList) {
  ListMap* maps = ListMap::Current();
  return hImageList && maps ? maps->FindPermanent(hImageList) : nullptr;
}

// Prefers the attached object, then an existing temporary one, and makes a new one last, so
// repeated calls give the same object. A temporary result must not be kept: it dies with
// AfxDeleteTempImageListMap or when another object attaches the handle.
CImageList* CImageList::FromHandle(HIMAGELIST hImageList) {
  ListMap* maps = ListMap::Current();
  if (!hImageList || !maps) return nullptr;
  if (CImageList* attached = maps->FindPermanent(hImageList)) return attached;
  if (CImageList* temporary = maps->FindTemporary(hImageList)) return temporary;
  auto* temp = new CImageList;
  temp->m_hImageList = hImageList;
  maps->AddTemporary(hImageList, temp);
  return temp;
}

void AfxDeleteTempImageListMap() {
  if (ListMap* maps = ListMap::Current()) maps->DeleteTemporaries();
}

// Refuses a null handle, an object that already has a list and a handle attached elsewhere on this
// thread. The permanent entry is made first, so a refusal leaves the temporary object intact.
BOOL CImageList::Attach(HIMAGELIST hImageList) {
  ListMap* maps = ListMap::Current();
  if (!hImageList || m_hImageList || !maps) return FALSE;
  if (!maps->AddPermanent(hImageList, this)) return FALSE;
  // A temporary object of the handle gives way to the owner.
  maps->DropTemporary(hImageList);
  m_hImageList = hImageList;
  return TRUE;
}

// Hands the list to the caller, who must then destroy it. It works without a map too, for objects
// that outlive the thread's maps.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST handle = m_hImageList;
  if (!handle) return nullptr;
  if (ListMap* maps = ListMap::Current()) maps->RemovePermanent(handle, this);
  m_hImageList = nullptr;
  return handle;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  // Detach runs first, so the map holds no entry for a handle that is already destroyed and might
  // be given out again.
  return ImageList_Destroy(Detach());
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  if (m_hImageList) return FALSE;
  HIMAGELIST list = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
  if (!list) return FALSE;
  // If Attach refuses, nobody would own the new list, so it is destroyed here and the result is
  // FALSE.
  return Attach(list) || (ImageList_Destroy(list), FALSE);
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  return Create(MAKEINTRESOURCEA(nBitmapID), cx, nGrow, crMask);
}

// The bitmap comes from the module that AfxGetResourceHandle names, and the image count follows
// from its width divided by cx.
BOOL CImageList::Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
  if (m_hImageList) return FALSE;
  HIMAGELIST list = ImageList_LoadBitmap(AfxGetResourceHandle(), lpszBitmapID, cx, nGrow, crMask);
  if (!list) return FALSE;
  return Attach(list) || (ImageList_Destroy(list), FALSE);
}

// An object without a list counts as having no images.
int CImageList::GetImageCount() const { return m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0; }

BOOL CImageList::GetImageSize(int* cx, int* cy) const { return ImageList_GetIconSize(m_hImageList, cx, cy); }

int CImageList::Add(HBITMAP hBitmap, HBITMAP hMask) { return ImageList_Add(m_hImageList, hBitmap, hMask); }

int CImageList::Add(HBITMAP hBitmap, COLORREF crMask) { return ImageList_AddMasked(m_hImageList, hBitmap, crMask); }

int CImageList::Add(HICON hIcon) { return ImageList_AddIcon(m_hImageList, hIcon); }

BOOL CImageList::Replace(int nImage, HBITMAP hBitmap, HBITMAP hMask) {
  return ImageList_Replace(m_hImageList, nImage, hBitmap, hMask);
}

BOOL CImageList::Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }

COLORREF CImageList::SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }

COLORREF CImageList::GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }

BOOL CImageList::Draw(HDC hDC, int nImage, POINT pt, UINT nStyle) {
  return ImageList_Draw(m_hImageList, nImage, hDC, pt.x, pt.y, nStyle);
}

// Only this step uses the object's list. The later drag calls act on the one drag image in
// progress, whichever object they are made through, until EndDrag.
BOOL CImageList::BeginDrag(int nImage, POINT ptHotSpot) {
  return ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y);
}

// The point counts from the window's upper left corner, borders and caption included, and not from
// its client area.
BOOL CImageList::DragEnter(CWnd* pWndLock, POINT point) {
  return ImageList_DragEnter(AfxGetSafeHwnd(pWndLock), point.x, point.y);
}

BOOL CImageList::DragMove(POINT pt) { return ImageList_DragMove(pt.x, pt.y); }

BOOL CImageList::DragLeave(CWnd* pWndLock) { return ImageList_DragLeave(AfxGetSafeHwnd(pWndLock)); }

BOOL CImageList::DragShowNolock(BOOL bShow) { return ImageList_DragShowNolock(bShow); }

void CImageList::EndDrag() { ImageList_EndDrag(); }
