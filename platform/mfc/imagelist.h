// CImageList: an object wrapping one image-list handle of the common
// controls (m_hImageList).  The object owns the list it made or was given
// by Attach: DeleteImageList and the destructor destroy it; Detach hands it
// back without destroying it.
//
// FromHandle answers a temporary object for a handle no object was attached
// to, kept in the calling thread's temporary map until
// AfxDeleteTempImageListMap runs (the application's idle step calls it).
// Temporary objects never destroy their list.
#pragma once

#include "platform/base/windef.h"
#include "platform/comctl/commctrl.h"
#include "platform/mfc/object.h"

class CWnd;

class CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)

 public:
  CImageList();
  ~CImageList() override;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST m_hImageList;

  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }

  // The object attached to the handle, else a temporary one (the same one
  // until the temporary map is emptied); null for a null handle.
  static CImageList* FromHandle(HIMAGELIST hImageList);
  // The attached object of the handle only; null when none.
  static CImageList* FromHandlePermanent(HIMAGELIST hImageList);

  // An empty list of cx x cy images (ImageList_Create); FALSE when the list
  // cannot be made or this object already holds one.
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  // A list from bitmap resource nBitmapID of the current resource handle
  // (AfxGetResourceHandle): images cx wide and as high as the bitmap, the
  // pixels of crMask transparent (CLR_NONE: no mask).  FALSE when the
  // bitmap is missing or this object already holds a list.
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
  BOOL Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);

  // Takes ownership of the handle; FALSE for a null handle, when this object
  // already holds a list, or when another object is attached to the handle.
  BOOL Attach(HIMAGELIST hImageList);
  // Ends ownership and returns the handle (null when none); the list stays.
  HIMAGELIST Detach();
  // Destroys the list this object holds; FALSE when it holds none.
  BOOL DeleteImageList();

  int GetImageCount() const;
  BOOL GetImageSize(int* cx, int* cy) const;
  // Appends the bitmap's images (its width / cx of them), the 1 bits of
  // hMask transparent; the index of the first new image, or -1.
  int Add(HBITMAP hBitmap, HBITMAP hMask);
  // Appends the images with the pixels of crMask transparent; first index or -1.
  int Add(HBITMAP hBitmap, COLORREF crMask);
  // Appends an icon; its index or -1.
  int Add(HICON hIcon);
  BOOL Replace(int nImage, HBITMAP hBitmap, HBITMAP hMask);
  // Removes image nImage (-1: every image).
  BOOL Remove(int nImage);
  // The colour behind masked pixels in ILD_NORMAL drawing; the previous one.
  COLORREF SetBkColor(COLORREF cr);
  COLORREF GetBkColor() const;
  // Draws image nImage with its top-left corner at pt (ImageList_Draw styles).
  BOOL Draw(HDC hDC, int nImage, POINT pt, UINT nStyle);

  // The drag image of the common controls (one for the process); the
  // static calls act on whichever drag runs.
  BOOL BeginDrag(int nImage, POINT ptHotSpot);
  // The lock window null is the screen.
  static BOOL DragEnter(CWnd* pWndLock, POINT point);
  static BOOL DragMove(POINT pt);
  static BOOL DragLeave(CWnd* pWndLock);
  static BOOL DragShowNolock(BOOL bShow);
  static void EndDrag();
};

// Deletes the calling thread's temporary image-list objects (never their lists).
void AfxDeleteTempImageListMap();
